#pragma once
// A framed box: a nine-slice frame cut from one image around its transparent
// hole, whose corners keep their size while the edges and the body stretch,
// a title strip along the top edge and one content object in the body. The
// notice boxes and the safe-box dialogs derive from it and draw their own
// titles.
#include <cstdint>
#include <string>

#include "engine/core/resources/image_data.h"
#include "engine/core/util/make_rect.h"
#include "engine/objects/control.h"

class Canvas;

class PanelObject : public Control {
 public:
  // The order of the ten rectangles.
  enum Slice { kWhole, kTopLeft, kTop, kTopRight, kLeft, kCentre, kRight, kBottomLeft, kBottom, kBottomRight };

  PanelObject() = default;
  ~PanelObject() override = default;

  // With a body image stretched over the body.
  virtual void Create(const ImageDesc* frame, const ImageDesc* body, int32_t body_width, int32_t body_height);
  // With the body filled with a colour; the colour key leaves it transparent.
  virtual void CreateSurfaces(const ImageDesc* frame, uint32_t fill_colour, int32_t body_width,
                              int32_t body_height);
  virtual void SetTitle(const char* text);
  // Keeps the outer size when the surfaces exist.
  virtual void SetFrameImage(const ImageDesc* frame);
  virtual void SetBodySize(int32_t width, int32_t height);
  virtual void Resize(int32_t width, int32_t height) { SetBodySize(width, height); }
  using GameObject::Resize;
  virtual void DrawTitle();
  virtual void Layout();

  // The old content is destroyed (hidden now, deleted later).
  void SetContent(GameObject* object);
  Rect* GetBodyRect(Rect* out) const;
  // Made on first use, the body's size; null when the content is no canvas.
  Canvas* GetBodyCanvas();

  Canvas* GetFrameSurface();
  Canvas* GetTitleSurface();
  GameObject* GetContent();
  const std::string& GetTitle() const { return title_; }
  const Rect& GetSourceSlice(int slice) const { return source_[slice]; }
  const Rect& GetDestSlice(int slice) const { return dest_[slice]; }

 private:
  void MakeSurfaces(const ImageDesc* frame, int32_t body_width, int32_t body_height);
  // Puts a child of the frame surface just above it and links it.
  void AttachToFrame(GameObject* object);

  std::string title_;
  ImageDesc frame_desc_{};
  ImageDesc body_desc_{};
  uint32_t fill_colour_ = kNoColor;
  uint32_t frame_id_ = 0;
  uint32_t title_id_ = 0;
  uint32_t content_id_ = 0;
  Rect source_[10]{};
  Rect dest_[10]{};
};
