/*
 * Measures a frame image into nine source slices, computes nine matching destination slices from
 * the body size, and paints one onto the other on a frame canvas. Data runs one way: SetFrameImage
 * fills source_, SetBodySize reads its border widths to fill dest_, and Layout uses both to size,
 * place and paint. The frame, title and content are held by id and looked up on use, so the
 * methods that need one return early while it does not exist. That lets the measuring steps run
 * before the canvases are made.
 */
#include "engine/objects/panel_object.h"

#include <algorithm>

#include "engine/objects/canvas.h"

Canvas* PanelObject::GetFrameSurface() { return FindObjectAs<Canvas>(frame_id_); }
Canvas* PanelObject::GetTitleSurface() { return FindObjectAs<Canvas>(title_id_); }
GameObject* PanelObject::GetContent() { return FindObjectAs<GameObject>(content_id_); }

// The colour is stored first because the Layout at the end of MakeSurfaces already paints with it.
// A body image that has been set takes precedence over it.
void PanelObject::CreateSurfaces(const ImageDesc* frame, uint32_t fill_colour, int32_t body_width,
                                 int32_t body_height) {
  fill_colour_ = fill_colour;
  MakeSurfaces(frame, body_width, body_height);
}

void PanelObject::Create(const ImageDesc* frame, const ImageDesc* body, int32_t body_width, int32_t body_height) {
  body_desc_ = body ? *body : ImageDesc{};
  MakeSurfaces(frame, body_width, body_height);
}

// The frame is measured before the body size is set, since the outer size is the body plus the
// measured borders. Both steps reach Layout before the canvases of a new panel exist, where it
// does nothing; the explicit call below does the first real painting.
void PanelObject::MakeSurfaces(const ImageDesc* frame, int32_t body_width, int32_t body_height) {
  SetFrameImage(frame);
  SetBodySize(body_width, body_height);
  // These sizes are placeholders: Layout gives both canvases their size from dest_.
  auto* surface = dynamic_cast<Canvas*>(NewCanvas(100, 100, kNoColor));
  auto* title = dynamic_cast<Canvas*>(NewCanvas(0, 0, kNoColor));
  if (!surface || !title) return;
  frame_id_ = surface->GetID();
  title_id_ = title->GetID();
  surface->SetTopLayer();
  title->SetTopLayer();
  Layout();
  title->SetZ(surface->GetZ() + 0.01);
  surface->AddChild(title, LINK_FACE_DEFAULT);
  SetFace(surface, LINK_FACE_DEFAULT);
}

// The text is kept in title_ so that Layout can draw it again after resizing the title canvas.
void PanelObject::SetTitle(const char* text) {
  title_ = text ? text : "";
  DrawTitle();
}

void PanelObject::DrawTitle() {
  Canvas* title = GetTitleSurface();
  if (!title) return;
  title->Clear();
  title->SetFont(14, 400, "宋体");
  title->DrawText(7, 5, title_.c_str());
  title->Refresh();
}

// Finds the borders by probing alpha along the centre column and then along one row through the
// hole. For a 30 x 30 image at 0, 0 with a solid border of 5, the probe enters the hole at row 5
// and the cuts fall at 0, 5, 25 and 30 both ways.
void PanelObject::SetFrameImage(const ImageDesc* frame) {
  frame_desc_ = frame ? *frame : ImageDesc{};
  const ImageDesc& d = frame_desc_;
  const int32_t X = d.left, Y = d.top, W = std::max(d.width, 0), H = std::max(d.height, 0);
  ImageFrame image;
  image.SetDesc(d);
  const int32_t cx = X + W / 2;
  auto clear = [&](int32_t x, int32_t y) { return image.GetAlphaAt(x, y) == 0; };
  // Transparent margins outside the border are skipped at both ends, or they would be taken for
  // the hole.
  int32_t top = Y;
  while (top < Y + H && clear(cx, top)) ++top;
  int32_t bottom = Y + H;
  while (top < bottom - 1 && clear(cx, bottom - 1)) --bottom;
  int32_t cy = top;
  while (cy < bottom && !clear(cx, cy)) ++cy;
  // A centre column without a gap falls back to the middle row. If that point is opaque, the four
  // loops below stop at once and the centre slice is empty.
  if (cy >= bottom) cy = Y + H / 2;
  // The hole grows from the first transparent point below the top border.
  int32_t l = cx, r = cx, t = cy, b = cy;
  while (l - 1 >= X && clear(l - 1, cy)) --l;
  while (r < X + W && clear(r, cy)) ++r;
  while (t - 1 >= Y && clear(cx, t - 1)) --t;
  while (b < Y + H && clear(cx, b)) ++b;
  // l and t are the first clear pixels, r and b the first ones past the hole, so neighbouring
  // slices share a cut and no pixel belongs to two.
  const int32_t cols[4] = {X, l, r, X + W};
  const int32_t rows[4] = {Y, t, b, Y + H};
  source_[kWhole] = Rect{X, Y, X + W, Y + H};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      source_[1 + row * 3 + col] = Rect{cols[col], rows[row], cols[col + 1], rows[row + 1]};
  // With the outer size kept, new borders change the body: a surface 200 wide with side borders of
  // 5 and 5 gets a body of 190. Borders wider than the surface give a negative body, which
  // SetBodySize raises to 0.
  if (Canvas* surface = GetFrameSurface()) {
    const GameObject* s = surface;
    const int32_t body_w =
        static_cast<int32_t>(s->GetWidth()) - RectWidth(source_[kTopLeft]) - RectWidth(source_[kTopRight]);
    const int32_t body_h = static_cast<int32_t>(s->GetHeight()) - RectHeight(source_[kTopLeft]) -
                           RectHeight(source_[kBottomLeft]);
    SetBodySize(body_w, body_h);
  }
}

// Takes the size of the body alone. A body of 100 x 60 inside borders of 5 gives an outer size of
// 110 x 70 and column cuts at 0, 5, 105 and 110.
void PanelObject::SetBodySize(int32_t width, int32_t height) {
  width = std::clamp(width, 0, Canvas::kMaxSide);
  height = std::clamp(height, 0, Canvas::kMaxSide);
  const int32_t lw = RectWidth(source_[kTopLeft]), rw = RectWidth(source_[kTopRight]);
  const int32_t th = RectHeight(source_[kTopLeft]), bh = RectHeight(source_[kBottomLeft]);
  const int32_t wt = width + lw + rw, ht = height + th + bh;
  const int32_t cols[4] = {0, lw, wt - rw, wt};
  const int32_t rows[4] = {0, th, ht - bh, ht};
  dest_[kWhole] = Rect{0, 0, wt, ht};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) dest_[1 + row * 3 + col] = Rect{cols[col], rows[row], cols[col + 1], rows[row + 1]};
  Layout();
}

// The surface is resized before its left and top are read, because content and title are placed
// relative to them.
void PanelObject::Layout() {
  Canvas* surface = GetFrameSurface();
  Canvas* title = GetTitleSurface();
  if (!surface || !title) return;
  const Rect& whole = dest_[kWhole];
  const Rect& top = dest_[kTop];
  const Rect& body = dest_[kCentre];
  surface->SetSize(RectWidth(whole), RectHeight(whole));
  surface->Resize(RectWidth(whole), RectHeight(whole));
  title->SetSize(RectWidth(top), RectHeight(top));
  title->Resize(RectWidth(top), RectHeight(top));
  const double left = surface->GetLeft(), upper = surface->GetTop();
  if (GameObject* content = GetContent()) {
    content->SetSize(RectWidth(body), RectHeight(body));
    if (auto* canvas = dynamic_cast<Canvas*>(content)) canvas->Resize(RectWidth(body), RectHeight(body));
    // MoveTo takes the centre, hence the half sizes: a body starting at 5 and 100 wide puts the
    // content's centre 55 right of the surface's left edge.
    content->MoveTo(left + body.left + RectWidth(body) / 2.0, upper + body.top + RectHeight(body) / 2.0);
  }
  DrawTitle();
  title->MoveTo(left + top.left + RectWidth(top) / 2.0, upper + top.top + RectHeight(top) / 2.0);
  surface->Clear();
  for (int slice = kTopLeft; slice <= kBottomRight; ++slice) {
    // The centre is left to the body image or the fill colour below.
    if (slice == kCentre) continue;
    const Rect& from = source_[slice];
    const Rect& to = dest_[slice];
    // A width or height of 0 would mean the whole surface to DrawImage.
    if (RectWidth(from) <= 0 || RectHeight(from) <= 0 || RectWidth(to) <= 0 || RectHeight(to) <= 0) continue;
    ImageDesc piece = frame_desc_;
    piece.left = from.left;
    piece.top = from.top;
    piece.width = RectWidth(from);
    piece.height = RectHeight(from);
    surface->DrawImage(&piece, to.left, to.top, RectWidth(to), RectHeight(to), 0, 1.0);
  }
  if (RectWidth(body) > 0 && RectHeight(body) > 0) {
    if (body_desc_.image) {
      surface->DrawImage(&body_desc_, body.left, body.top, RectWidth(body), RectHeight(body), 0, 1.0);
    } else {
      // DrawRect paints in the text colour, so the canvas's colour is saved here and put back
      // after the fill, with the same alpha.
      const uint32_t colour = surface->GetTextColour();
      TextStyle style;
      surface->GetTextStyle(&style);
      surface->SetTextColour(fill_colour_, style.alpha / 255.0);
      // Slices exclude their right and bottom edge; the last pixel inside is one less.
      surface->DrawRect(body.left, body.top, body.right - 1, body.bottom - 1, 1);
      surface->SetTextColour(colour, style.alpha / 255.0);
    }
  }
  surface->Refresh();
}

void PanelObject::AttachToFrame(GameObject* object) {
  Canvas* surface = GetFrameSurface();
  if (!surface) return;
  object->SetZ(surface->GetZ() + 0.01);
  if (IsShown()) object->Show();
  object->Refresh();
  surface->AddChild(object, LINK_FACE_DEFAULT);
}

// Passing the present content again must return early, or it would be destroyed and then linked.
// Null just empties the body. The new object is not sized or centred here; Layout does that when
// it next runs.
void PanelObject::SetContent(GameObject* object) {
  GameObject* old = GetContent();
  if (old == object) return;
  if (old) DestroyObject(old, 1);
  content_id_ = object ? object->GetID() : 0;
  if (object) AttachToFrame(object);
}

Rect* PanelObject::GetBodyRect(Rect* out) const {
  if (out) *out = dest_[kCentre];
  return out;
}

// The id can be stored directly, without SetContent, because this point is reached only when there
// is no old content to destroy.
Canvas* PanelObject::GetBodyCanvas() {
  if (GameObject* content = GetContent()) return dynamic_cast<Canvas*>(content);
  Canvas* surface = GetFrameSurface();
  if (!surface) return nullptr;
  const Rect& body = dest_[kCentre];
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(RectWidth(body), RectHeight(body), kNoColor));
  if (!canvas) return nullptr;
  canvas->SetTopLayer();
  canvas->MoveTo(surface->GetLeft() + body.left + RectWidth(body) / 2.0,
                 surface->GetTop() + body.top + RectHeight(body) / 2.0);
  content_id_ = canvas->GetID();
  AttachToFrame(canvas);
  return canvas;
}
