/*
 * Builds framed text fields and stretches their skin picture to the size asked for.
 * BuildInputField makes the face, the frame and the edit for InputBox and ComboInput alike, and
 * each of them then does its own layout. InputBox keeps its size in box_width_ and box_height_,
 * and its size setters end in Layout, which resizes and redraws the parts. The slicing functions
 * cut the picture up and rely on DrawImagePiece to skip pieces that are empty or reach outside it.
 */
#include "frame/ui/safe_box/input_box.h"

#include <algorithm>

#include "engine/objects/canvas.h"
#include "frame/ui/chat/input_edit.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kFrameLinks = 0x1980A2;
constexpr uint32_t kEditStyle = 0x42000;

}  // namespace

void DrawImagePiece(Canvas* canvas, const ImageDesc& image, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
  if (!canvas || !image.image || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // A source rectangle that leaves the image is dropped whole, not clipped: sx 20 with sw 12 in an
  // image 30 wide draws nothing.
  if (sx < 0 || sy < 0 || sx + sw > image.width || sy + sh > image.height) return;
  // Works on a copy, so the caller's descriptor keeps its origin; the offsets are added because
  // left and top may already point into a larger picture.
  ImageDesc piece = image;
  piece.left += sx;
  piece.top += sy;
  piece.width = sw;
  piece.height = sh;
  canvas->DrawImage(&piece, dx, dy, dw, dh, 0, 1.0);
}

void DrawNineSlice(Canvas* canvas, const ImageDesc& img, int32_t w, int32_t h) {
  if (!canvas || !img.image) return;
  // Corners are a third of the smaller of target and image, so they cannot overlap in a small
  // field. An image of 30 x 24 drawn at 100 x 40 gives a = 10 and b = 8, and its 10 x 8 middle is
  // stretched to 80 x 24.
  const int32_t a = std::min(w, img.width) / 3, b = std::min(h, img.height) / 3;
  const int32_t iw = img.width, ih = img.height;
  const int32_t mw = iw - 2 * a, mh = ih - 2 * b;
  DrawImagePiece(canvas, img, 0, 0, a, b, 0, 0, a, b);
  DrawImagePiece(canvas, img, iw - a, 0, a, b, w - a, 0, a, b);
  DrawImagePiece(canvas, img, 0, ih - b, a, b, 0, h - b, a, b);
  DrawImagePiece(canvas, img, iw - a, ih - b, a, b, w - a, h - b, a, b);
  DrawImagePiece(canvas, img, a, 0, mw, b, a, 0, w - 2 * a, b);
  DrawImagePiece(canvas, img, a, ih - b, mw, b, a, h - b, w - 2 * a, b);
  DrawImagePiece(canvas, img, 0, b, a, mh, 0, b, a, h - 2 * b);
  DrawImagePiece(canvas, img, iw - a, b, a, mh, w - a, b, a, h - 2 * b);
  DrawImagePiece(canvas, img, a, b, mw, mh, a, b, w - 2 * a, h - 2 * b);
}

void DrawThreeSlice(Canvas* canvas, const ImageDesc& img, int32_t w, int32_t h) {
  if (!canvas || !img.image || img.width <= 0) return;
  if (w > img.width) {
    // An image 31 wide drawn at 100 gives half = 15: columns 0 to 14 at the left, columns 15 and
    // 16 stretched over 70, and columns 16 to 30 from x = 85. For an image one column wide half is
    // 0, the ends are skipped and that column fills the whole width.
    const int32_t half = img.width / 2;
    DrawImagePiece(canvas, img, 0, 0, half, img.height, 0, 0, half, h);
    DrawImagePiece(canvas, img, half, 0, std::min(2, img.width - half), img.height, half, 0, w - 2 * half, h);
    DrawImagePiece(canvas, img, img.width - half, 0, half, img.height, w - half, 0, half, h);
  } else {
    // An odd width gives its extra column to the left: 25 out of 31 takes 13 columns from the left
    // end and the last 12, starting at column 19.
    const int32_t left = (w + 1) / 2;
    DrawImagePiece(canvas, img, 0, 0, left, img.height, 0, 0, left, h);
    DrawImagePiece(canvas, img, img.width - (w - left), 0, w - left, img.height, left, 0, w - left, h);
  }
}

InputEdit* BuildInputField(Control* owner, int32_t min_width, int32_t edit_margin, uint32_t* frame_id) {
  ImageDesc img;
  owner->GetImageDesc(&img, "InputBoxBkg", 0);
  const int32_t w = std::max(img.width, min_width), h = std::max(img.height, 4);
  if (auto* face = dynamic_cast<Canvas*>(owner->NewCanvas(w, h, kKey))) {
    face->Show();
    face->Refresh();
    owner->SetFace(face, LINK_FACE_DEFAULT);
  }
  // *frame_id is written only when the canvas was made, so the caller's own starting value remains
  // otherwise.
  if (auto* frame = dynamic_cast<Canvas*>(owner->NewCanvas(w, h, kKey))) {
    *frame_id = frame->GetID();
    if (img.image) frame->DrawImage(&img, 0, 0, w, h, 0, 1.0);
    // Has to stay below the edit's offset of 0.2, so that the edit lies over its frame.
    frame->SetZ(owner->GetZ() + 0.1);
    frame->Refresh();
    owner->AddChild(frame, kFrameLinks);
  }
  auto* edit = new InputEdit;
  owner->Register(edit);
  // An edit that did not register is still owned here and is deleted; the face and frame made
  // before it stay with the owner.
  if (!edit->IsRegistered()) {
    delete edit;
    return nullptr;
  }
  edit->Create(std::max(w - edit_margin, 1), h - 4, kEditStyle);
  edit->SetBackgroundColour(InputBox::kEditColour);
  edit->SetTextColour(0);
  edit->SetZ(owner->GetZ() + 0.2);
  edit->Refresh();
  owner->AddChild(edit, kFrameLinks);
  return edit;
}

void InputBox::OnCreate() {
  if (InputEdit* edit = BuildInputField(this, 4, 4, &frame_id_)) edit_id_ = edit->GetID();
  Layout();
}

InputEdit* InputBox::GetEdit() { return FindObjectAs<InputEdit>(edit_id_); }
Canvas* InputBox::GetFrameCanvas() { return FindObjectAs<Canvas>(frame_id_); }

void InputBox::SetBoxSize(int32_t width, int32_t height) {
  // One negative value rejects both, so the size never changes by half.
  if (width < 0 || height < 0) return;
  box_width_ = width;
  box_height_ = height;
  Layout();
}

void InputBox::SetBoxWidth(int32_t width) {
  if (width < 0) return;
  box_width_ = width;
  Layout();
}

void InputBox::SetBoxHeight(int32_t height) {
  if (height < 0) return;
  box_height_ = height;
  Layout();
}

void InputBox::Layout() {
  ImageDesc img;
  GetImageDesc(&img, "InputBoxBkg", 0);
  // Zero is replaced and stored here, so after the first layout GetBoxWidth and GetBoxHeight
  // report real sizes.
  if (box_width_ == 0) box_width_ = std::max(img.width, 4);
  if (box_height_ == 0) box_height_ = std::max(img.height, 4);
  const int32_t w = box_width_, h = box_height_;
  if (auto* face = GetFaceAs<Canvas>()) {
    face->Resize(w, h);
    face->SetSize(w, h);
    face->Clear();
    face->Refresh();
  }
  Canvas* frame = GetFrameCanvas();
  if (frame) {
    frame->Resize(w, h);
    frame->SetSize(w, h);
    frame->Clear();
    DrawNineSlice(frame, img, w, h);
    frame->MoveTo(GetLeft() + w / 2, GetTop() + h / 2);
    frame->Show();
    frame->Refresh();
  }
  if (InputEdit* edit = GetEdit()) {
    // One text line, centred in the frame.
    const int32_t eh = std::min(h - 4, 14);
    // A box 32 high gives the edit 14; a box 4 high would give 0, which is raised to 1.
    edit->SetSize(w - 4, std::max(eh, 1));
    edit->ResizeView(w - 4, std::max(eh, 1));
    edit->MoveTo(frame ? frame->GetX() : GetX(), frame ? frame->GetY() : GetY());
    edit->Show();
    edit->Refresh();
  }
  // Has to follow DrawNineSlice, which would otherwise paint over the fill. Two pixels of the
  // frame stay visible on each side: at 166 x 32, columns 2 to 163 and rows 2 to 29 are filled.
  FillFrameRect(2, 2, w - 2, h - 2, kEditColour);
}

void InputBox::Focus() {
  if (InputEdit* edit = GetEdit()) edit->TakeFocus();
}

void InputBox::ClearText() {
  if (InputEdit* edit = GetEdit()) edit->Clear();
}

void InputBox::SetText(const char* text) {
  InputEdit* edit = GetEdit();
  if (!edit) return;
  // Adds through AppendText; callers clear the field first when they mean to replace its content.
  edit->AppendText(text);
  edit->TakeFocus();
}

std::string InputBox::GetText() {
  InputEdit* edit = GetEdit();
  return edit ? edit->GetText() : std::string();
}

void InputBox::FillFrameRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  Canvas* frame = GetFrameCanvas();
  if (!frame || colour == kKey) return;
  // Clamped to the canvas, so a rectangle wholly outside it, or one with its ends swapped, paints
  // nothing.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, frame->GetWidth());
  y1 = std::min(y1, frame->GetHeight());
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) frame->SetPixel(x, y, colour);
  frame->Refresh();
}

void InputBox::SetMaxLength(int32_t bytes) {
  if (InputEdit* edit = GetEdit()) edit->SetMaxLength(bytes);
}

void InputBox::SetEditFlags(uint32_t flags) {
  if (InputEdit* edit = GetEdit()) edit->SetFlags(flags);
}

uint32_t InputBox::GetEditFlags() {
  InputEdit* edit = GetEdit();
  return edit ? edit->GetFlags() : 0;
}
