/*
 * Turns pointer and key events into face frames, sounds, cursor changes and a click event. Create
 * links a picture as the face and has it route its mouse events to the button; OnEvent offers each
 * event to HandlePressEvent first and handles keys, enabling and disabling itself. OnPress or
 * OnClick then sends click_, depending on kFireOnPress in style_. The same field holds the
 * held-down flag, which keeps hover changes off the face until SetDown clears it.
 */
#include "engine/objects/button.h"

#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/press_events.h"
#include "platform/input/cursor.h"

namespace {

// GetSound returns a reference, so an index out of range needs a string that outlives the call.
const std::string kNoSound;

const InputSnapshot* SnapshotOf(const EngineEvent* event) {
  return reinterpret_cast<const InputSnapshot*>(event->param2);
}

}  // namespace

void ShowHoverCursorFor(EngineObject* owner, bool on) {
  if (GameObject* cursor = owner->FindObjectByName("object_cursor")) {
    EngineEvent event{cursor->GetID(), on ? EVENT_HOVER_ON : EVENT_HOVER_OFF, 0, 0};
    owner->SendEvent(&event);
    return;
  }
  owner->SetCursor(plat::LoadCursor(on ? plat::SystemCursor::kHand : plat::SystemCursor::kArrow));
}

// A face equal to the button itself counts as none, and so does one that is not a Picture. Every
// caller tests for null.
Picture* Button::Face() {
  GameObject* face = GetFace();
  return face == this ? nullptr : dynamic_cast<Picture*>(face);
}

void Button::Create(const ImageDesc* desc, const EngineEvent* click, uint32_t style, uint32_t face_flags) {
  Picture* face = NewPicture(desc);
  if (face) {
    face->SetFrame(kFrameNormal);
    face->SetTopLayer();
    face->AddFlags(face_flags);
    SetFace(face, LINK_FACE_DEFAULT);
    for (uint32_t code : {EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE, EVENT_LBUTTON_DOWN, EVENT_LBUTTON_CLICK})
      face->RouteEvent(code, GetID(), code, 0, 0);
  }
  // Runs without a face too: a button whose picture could not be made still takes its keys, style
  // and click event.
  if (style & kKeyboard) {
    SetFocusable(1);
    RouteEvent(EVENT_KEY_DOWN, GetID(), EVENT_KEY_DOWN, 0, 0);
  }
  style_ |= style;
  if (click) click_ = *click;
}

void Button::SetClickEvent(const EngineEvent* event) {
  if (event) click_ = *event;
}

void Button::SetImage(const ImageDesc* desc, int resize) {
  if (Picture* face = Face()) face->SetImageDesc(desc, resize);
}

Canvas* Button::GetCaptionCanvas() {
  // Looked up by id: a canvas someone else destroyed is made again.
  if (caption_id_) {
    if (auto* canvas = FindObjectAs<Canvas>(caption_id_)) return canvas;
    caption_id_ = 0;
  }
  Picture* face = Face();
  if (!face) return nullptr;
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(static_cast<int32_t>(face->GetWidth()),
                                                 static_cast<int32_t>(face->GetHeight()), 0xFF00FF));
  if (!canvas) return nullptr;
  canvas->SetTopLayer();
  canvas->MoveTo(face->GetX(), face->GetY());
  // A small step from the face's z, so that caption and face do not share one depth.
  canvas->SetZ(face->GetZ() + 0.01);
  face->AddChild(canvas, LINK_FACE_DEFAULT);
  caption_id_ = canvas->GetID();
  return canvas;
}

void Button::SetSound(int index, const char* name) {
  if (index < 0 || index >= kSoundCount) return;
  sounds_[index] = name ? name : "";
}

const std::string& Button::GetSound(int index) const {
  return index >= 0 && index < kSoundCount ? sounds_[index] : kNoSound;
}

// The index is not checked here; the mouse and press handlers pass the constants 0 to 2.
void Button::PlayStateSound(int index) {
  if (!sounds_[index].empty()) PlaySound(sounds_[index].c_str(), 1, nullptr);
}

int Button::OnEvent(const EngineEvent* event) {
  if (HandlePressEvent(*this, event, [this](int32_t x, int32_t y) { return HitFace(x, y); })) return 0;
  switch (event->code) {
    case EVENT_KEY_DOWN: {
      const InputSnapshot* s = SnapshotOf(event);
      if (s && s->key_down == kEnterKey && IsInputEnabled()) OnClick();
      return 0;
    }
    case EVENT_ENABLED: {
      InputSnapshot s;
      GetInputState(&s);
      Picture* face = Face();
      // The pointer may have come to rest on the face while the button was disabled, so the frame
      // follows hover_id rather than starting at normal.
      SetFrame(face && s.hover_id == face->GetID() ? kFrameHover : kFrameNormal);
      if (face) face->SetInputEnabled(1);
      return 0;
    }
    case EVENT_DISABLED:
      if (Picture* face = Face()) face->SetInputEnabled(0);
      SetFrame(kFrameDisabled);
      return 0;
    default:
      return GameObject::OnEvent(event);
  }
}

void Button::OnMouseEnter() {
  if (!IsInputEnabled() || IsDown()) return;
  SetFrame(kFrameHover);
  PlayStateSound(1);
  if (hover_cursor_) ShowHoverCursor();
}

void Button::OnMouseLeave() {
  if (!IsInputEnabled() || IsDown()) return;
  SetFrame(kFrameNormal);
  PlayStateSound(0);
  if (hover_cursor_) HideHoverCursor();
}

// The click goes last, after frame and sound, because its receiver may destroy the button. A
// click_ with code 0 means there is nothing to send.
void Button::OnPress() {
  if (!IsInputEnabled()) return;
  SetFrame(kFramePressed);
  PlayStateSound(2);
  if ((style_ & kFireOnPress) && click_.code) FireClick();
}

void Button::OnClick() {
  SetFrame(kFrameHover);
  if (!(style_ & kFireOnPress) && click_.code) FireClick();
}

void Button::ShowPressed() { SetFrame(kFramePressed); }

void Button::ShowNormal() { SetFrame(kFrameNormal); }

int Button::HitFace(int32_t x, int32_t y) {
  Picture* face = Face();
  return face && face->HitTest(x, y);
}

void Button::SetFrame(int32_t frame) {
  Picture* face = Face();
  if (!face) return;
  face->SetFrame(static_cast<uint16_t>(frame));
  face->Refresh();
}

int32_t Button::GetFrame() {
  Picture* face = Face();
  return face ? face->GetFrameIndex() : 0;
}

void Button::FireClick() {
  // A copy, and nothing after it: the receiver may destroy this button.
  EngineEvent event = click_;
  SendEvent(&event);
}

void Button::SetCaption(const char* text, uint32_t colour, int32_t font_size) {
  Canvas* canvas = GetCaptionCanvas();
  if (!canvas || !text) return;
  // Colour and font go into the canvas's style, which DrawTextCentred reads for measuring and
  // drawing, so both come before it.
  canvas->SetTextColour(colour, 1.0);
  canvas->SetFont(font_size, 400, "宋体");
  canvas->DrawTextCentred(canvas->GetWidth() / 2, canvas->GetHeight() / 2, text);
  canvas->Refresh();
}

void Button::SetDown(int down) {
  if (down) {
    style_ |= kHeldDown;
    SetFrame(kFramePressed);
    return;
  }
  // The flag is cleared first, then the frame is worked out from the pointer's position: enter and
  // leave did nothing while the button was held, so the frame shown says nothing about where the
  // pointer is now.
  style_ &= ~kHeldDown;
  InputSnapshot s;
  GetInputState(&s);
  SetFrame(HitFace(s.pointer_x, s.pointer_y) ? kFrameHover : kFrameNormal);
}

void Button::ShowHoverCursor() { ShowHoverCursorFor(this, true); }

void Button::HideHoverCursor() { ShowHoverCursorFor(this, false); }
