#pragma once
// How ObjectModule makes the objects it is asked for. Canvases (and the
// mark-up renderer they borrow) join when that class exists; until then the
// module answers null for them.
#include "engine/core/scene_object.h"

class GameObjectFactory : public SceneObjectFactory {
 public:
  SceneObject* NewObject() override;
  SceneObject* NewPicture(const ImageDesc& desc) override;
};
