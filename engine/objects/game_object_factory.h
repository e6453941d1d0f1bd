#pragma once
// How ObjectModule makes the objects it is asked for. The factory also owns
// the mark-up renderer every canvas borrows, so it lives and dies with the
// module.
#include "engine/core/modules/scene_object.h"
#include "engine/objects/markup_text_renderer.h"

class GameObjectFactory : public SceneObjectFactory {
 public:
  SceneObject* NewObject() override;
  SceneObject* NewPicture(const ImageDesc& desc) override;
  // `background` doubles as the colour key test of Canvas::Clear: the
  // engine's key colour makes a transparent canvas.
  SceneObject* NewCanvas(int32_t width, int32_t height, uint32_t background) override;
  MarkupTextRenderer* GetMarkupTextRenderer() override { return &renderer_; }

 private:
  MarkupTextRenderer renderer_;
};
