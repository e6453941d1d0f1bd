/*
 * Draws a captioned button on a canvas and turns input on that canvas into looks and one outgoing
 * event. Create makes the canvas, installs it as the face and routes its mouse events back to the
 * button, where OnEvent offers them to HandlePressEvent before it handles enabling and disabling.
 * DrawState repaints from the stored caption, font size and frame colour, so a setter stores its
 * value first and redraws after.
 */
#include "engine/objects/text_button.h"

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/press_events.h"

Canvas* TextButton::GetCaptionCanvas() {
  GameObject* face = GetFace();
  return face == this ? nullptr : dynamic_cast<Canvas*>(face);
}

Canvas* TextButton::Create(const char* caption, int32_t width, int32_t height, int32_t font_size,
                           uint32_t colour_key, uint32_t frame_colour, const EngineEvent* click) {
  colour_key_ = colour_key;
  frame_colour_ = frame_colour;
  caption_ = caption ? caption : "";
  font_size_ = font_size;
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(width, height, colour_key));
  if (!canvas) return nullptr;
  canvas->DrawBorder(frame_colour, 1);
  canvas->SetTopLayer();
  canvas->SetInputEnabled(1);
  canvas->Refresh();
  SetFace(canvas, LINK_FACE_DEFAULT);
  // Input reaches the canvas, not the button: each code is passed on unchanged to the button's id,
  // so that OnEvent can treat it as the button's own.
  for (uint32_t code : {EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE, EVENT_LBUTTON_DOWN, EVENT_LBUTTON_CLICK})
    canvas->RouteEvent(code, GetID(), code, 0, 0);
  if (click) click_ = *click;
  DrawState(kStateNormal);
  return canvas;
}

void TextButton::DrawState(int state) {
  Canvas* c = GetCaptionCanvas();
  if (!c || state < kStateNormal || state > kStateDisabled) return;
  c->Clear();
  auto caption = [&] { c->DrawFittedText(caption_.c_str(), font_size_, 0, 0); };
  switch (state) {
    case kStateNormal:
      c->DrawBorder(frame_colour_, 1);
      caption();
      break;
    case kStateHover:
      c->DrawBorder(InvertColour(frame_colour_), 1);
      caption();
      break;
    case kStatePressed:
      caption();
      // Tinted before the border, so the inverted frame keeps its full colour; the disabled state
      // tints last and mutes its frame too. A frame of 0x102030 inverts to 0xEFDFCF.
      c->Tint(0, 0.5);
      c->DrawBorder(InvertColour(frame_colour_), 1);
      break;
    case kStateDisabled:
      caption();
      c->DrawBorder(frame_colour_, 1);
      c->Tint(0, 0.2);
      break;
  }
  c->Refresh();
}

int TextButton::OnEvent(const EngineEvent* event) {
  if (HandlePressEvent(*this, event, [this](int32_t x, int32_t y) { return HitCanvas(x, y); })) return 0;
  switch (event->code) {
    case EVENT_ENABLED: {
      InputSnapshot s;
      GetInputState(&s);
      Canvas* c = GetCaptionCanvas();
      // The pointer may already rest on the canvas when input comes back, so the look follows the
      // current hover id, which is compared with the canvas's id, not the button's.
      DrawState(c && s.hover_id == c->GetID() ? kStateHover : kStateNormal);
      if (c) {
        c->SetInputEnabled(1);
        c->Refresh();
      }
      return 0;
    }
    case EVENT_DISABLED:
      if (Canvas* c = GetCaptionCanvas()) c->SetInputEnabled(0);
      DrawState(kStateDisabled);
      return 0;
    default:
      return GameObject::OnEvent(event);
  }
}

void TextButton::OnMouseEnter() {
  // Without this test a pointer passing over a disabled button would replace its disabled look.
  if (!IsInputEnabled()) return;
  DrawState(kStateHover);
  if (hover_cursor_) ShowHoverCursor();
}

void TextButton::OnMouseLeave() {
  if (!IsInputEnabled()) return;
  DrawState(kStateNormal);
  if (hover_cursor_) HideHoverCursor();
}

void TextButton::OnPress() {
  if (IsInputEnabled()) DrawState(kStatePressed);
}

void TextButton::OnClick() {
  DrawState(kStateHover);
  if (!click_.code) return;
  // A copy, and nothing after it: the receiver may destroy this button.
  EngineEvent event = click_;
  SendEvent(&event);
}

// Null keeps the present event; an event with code 0 makes OnClick send nothing.
void TextButton::SetClickEvent(const EngineEvent* event) {
  if (event) click_ = *event;
}

int TextButton::HitCanvas(int32_t x, int32_t y) {
  Canvas* c = GetCaptionCanvas();
  return c && c->HitTest(x, y);
}

void TextButton::SetTextColour(uint32_t colour) {
  if (Canvas* c = GetCaptionCanvas()) c->SetTextColour(colour, 1.0);
  DrawState(kStateNormal);
}

void TextButton::SetCaption(const char* text) {
  caption_ = text ? text : "";
  DrawState(kStateNormal);
}

void TextButton::ShowHoverCursor() { ShowHoverCursorFor(this, true); }

void TextButton::HideHoverCursor() { ShowHoverCursorFor(this, false); }
