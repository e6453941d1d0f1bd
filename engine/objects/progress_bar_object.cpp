/*
 * Keeps one value and redraws it through UpdateBar, whichever way it changes: set directly, moved
 * by timed steps, or taken from the pointer. Timer and pointer input both arrive in OnEvent as
 * commands addressed to the bar's own id. The background is the face, the bar canvas and the knob
 * are its children, and the caption is a child of the bar canvas. Create has to come first, then
 * SetKnob, then EnableSeek, as each builds on the parts made before it.
 */
#include "engine/objects/progress_bar_object.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"

namespace {

// NaN and anything below 0 is 0; above 1 is 1.
double Share(double v) {
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

const char kFace[] = "宋体";

}  // namespace

Picture* ProgressBarObject::GetBackground() { return FindObjectAs<Picture>(face_id_); }
Canvas* ProgressBarObject::GetBarCanvas() { return FindObjectAs<Canvas>(bar_id_); }
Picture* ProgressBarObject::GetKnob() { return FindObjectAs<Picture>(knob_id_); }

// If the bar canvas cannot be made, the value is still stored and only the drawing is skipped.
void ProgressBarObject::Create(ImageDesc background, ImageDesc bar, double value) {
  Picture* face = NewPicture(&background);
  if (!face) return;
  face_id_ = face->GetID();
  SetFace(face, LINK_FACE_DEFAULT);
  bar_desc_ = bar;
  if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(bar.width, bar.height, kNoColor))) {
    bar_id_ = canvas->GetID();
    canvas->MoveTo(face->GetX(), face->GetY());
    canvas->SetZ(face->GetTopZ());
    face->AddChild(canvas, LINK_FACE_DEFAULT);
  }
  SetValue(value);
}

// A second call reuses the knob and changes its image and owner. The knob is linked to the face,
// so Create must have succeeded before.
void ProgressBarObject::SetKnob(ImageDesc desc, uint32_t owner_id) {
  Picture* knob = GetKnob();
  if (!knob) {
    knob = NewPicture(&desc);
    if (!knob) return;
    knob_id_ = knob->GetID();
  } else {
    knob->SetImageDesc(&desc, 1);
  }
  if (Canvas* bar = GetBarCanvas()) knob->SetZ(bar->GetZ() + 0.01);
  if (IsShown()) {
    knob->Show();
    StartFrameAnimation(knob, 0, -1, 0, 0, nullptr);
  }
  knob->Refresh();
  GetFace()->AddChild(knob, LINK_FACE_DEFAULT);
  owner_id_ = owner_id;
  // Moves the new knob to the end of the present fill.
  UpdateBar();
}

// Emptying notify_ means that a run of steps still under way no longer carries the caller's event
// to its end.
void ProgressBarObject::SetValue(double value) {
  if (dragging_) return;
  value_ = Share(value);
  UpdateBar();
  notify_ = EngineEvent{};
}

// The direction comes from the side the target lies on, so the sign of the step is dropped.
// Raising the token makes a timer still pending from an earlier run fail the match in OnEvent, so
// two runs never step the value together.
void ProgressBarObject::AnimateTo(double target, double step, uint32_t period, const EngineEvent* notify) {
  target_ = Share(target);
  step_ = std::abs(step);
  if (!(step_ > 0)) step_ = 0.01;
  period_ = period;
  notify_ = notify ? *notify : EngineEvent{};
  token_ += 100;
  StartStepTimer();
}

// The token travels in param1, which lets OnEvent tell the current timer from a stale one.
void ProgressBarObject::StartStepTimer() {
  EngineEvent event{GetID(), kCmdStep, static_cast<uintptr_t>(token_ & 0xFFFFFFFFu), 0};
  StartTimer(period_, &event);
}

void ProgressBarObject::UpdateBar() {
  value_ = Share(value_);
  Canvas* bar = GetBarCanvas();
  if (!bar) return;
  bar->Clear();
  // The fill is cut to whole pixels: a bar 200 wide at 0.333 shows 66.
  const auto w = static_cast<int32_t>(std::trunc(bar_desc_.width * value_));
  // DrawImage takes a width of 0 as the full width, so an empty bar must stay merely cleared.
  if (w > 0) {
    ImageDesc part = bar_desc_;
    part.width = w;
    bar->DrawImage(&part, 0, 0, w, 0, 0, 1.0);
  }
  bar->Refresh();
  if (Picture* knob = GetKnob()) {
    knob->MoveTo(bar->GetLeft() + w, bar->GetY());
    knob->Refresh();
  }
}

// The second lookup is needed because CreateTextCanvas returns nothing and can fail; the result is
// then null.
Canvas* ProgressBarObject::GetTextCanvas() {
  if (!FindObjectAs<Canvas>(text_id_)) CreateTextCanvas();
  return FindObjectAs<Canvas>(text_id_);
}

void ProgressBarObject::CreateTextCanvas() {
  Canvas* bar = GetBarCanvas();
  if (!bar) return;
  auto* text = dynamic_cast<Canvas*>(NewCanvas(bar->GetWidth(), bar->GetHeight(), kNoColor));
  if (!text) return;
  text_id_ = text->GetID();
  const GameObject* bar_object = bar;
  text->SetSize(bar_object->GetWidth(), bar_object->GetHeight());
  text->SetZ(bar->GetTopZ());
  text->MoveTo(GetX(), GetY());
  int32_t size = GetIntParam(5);
  // The caption is held to two thirds of the bar's height: a bar 30 high allows at most 20.
  const auto fitted = static_cast<int32_t>(std::trunc(bar_object->GetHeight() * 2 / 3.0));
  size = std::min(size, fitted);
  text->SetFont(size, 400, kFace);
  if (bar->IsShown()) text->Show();
  bar->AddChild(text, LINK_FACE_DEFAULT);
}

// The given size serves this one drawing. The old size is read first and restored at the end, so a
// later call with 0 finds the caption's own size again; the colour stays changed.
void ProgressBarObject::SetText(const char* text, uint32_t colour, int32_t font_size) {
  Canvas* canvas = GetTextCanvas();
  if (!canvas) return;
  TextStyle style;
  canvas->GetTextStyle(&style);
  if (font_size != 0) canvas->SetFont(font_size, 400, kFace);
  canvas->SetTextColour(colour, 1.0);
  canvas->Clear();
  canvas->DrawTextCentred(static_cast<int32_t>(std::trunc(canvas->GetWidth() / 2.0)),
                          static_cast<int32_t>(std::trunc(canvas->GetHeight() / 2.0)), text);
  canvas->SetFont(style.size, 400, kFace);
  canvas->Refresh();
}

// The parts receive the pointer events themselves; the routes turn these into commands for this
// object. Turning seeking off removes the same four routes.
void ProgressBarObject::EnableSeek(int on) {
  Picture* knob = GetKnob();
  if (!knob) return;
  GameObject* bar = GetBarCanvas();
  GameObject* face = GetBackground();
  if (on) {
    knob->RouteEvent(EVENT_LBUTTON_DRAG, GetID(), kCmdDrag, 0, 0);
    knob->RouteEvent(EVENT_LBUTTON_CLICK, GetID(), kCmdDragEnd, 0, 0);
    if (bar) bar->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), kCmdPress, 0, 0);
    if (face) face->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), kCmdPress, 0, 0);
  } else {
    knob->RemoveEventRoutes(EVENT_LBUTTON_DRAG);
    knob->RemoveEventRoutes(EVENT_LBUTTON_CLICK);
    if (bar) bar->RemoveEventRoutes(EVENT_LBUTTON_DOWN);
    if (face) face->RemoveEventRoutes(EVENT_LBUTTON_DOWN);
  }
}

void ProgressBarObject::Show() {
  GameObject::Show();
  if (Picture* knob = GetKnob()) StartFrameAnimation(knob, 0, -1, 0, 0, nullptr);
}

void ProgressBarObject::Hide() {
  GameObject::Hide();
  // Ends the knob's frame animation, which Show starts again from the first frame.
  if (knob_id_) CancelObjectActions(knob_id_);
}

void ProgressBarObject::SetFromPointer(double x, double* offset, double* width) {
  *offset = 0;
  *width = 0;
  GameObject* bar = GetBarCanvas();
  if (!bar) return;
  const double left = bar->GetLeft();
  const double w = bar->GetWidth();
  // The upper bound is kept at or above the left edge because std::clamp needs ordered bounds.
  // With left 100 and width 200, a pointer at 150 gives 0.25 and one at 400 gives 1.
  x = std::clamp(x, left, std::max(left, bar->GetRight()));
  value_ = w > 0 ? (x - left) / w : 0;
  UpdateBar();
  *offset = x - left;
  *width = w;
}

void ProgressBarObject::SendSeek() {
  double value = value_;
  // param1 points at a local variable, so the receiver must read the double before SendEvent
  // returns.
  EngineEvent event{owner_id_, EVENT_SEEK, reinterpret_cast<uintptr_t>(&value), 0};
  SendEvent(&event);
}

int ProgressBarObject::OnEvent(const EngineEvent* event) {
  const auto* snapshot = reinterpret_cast<const InputSnapshot*>(event->param2);
  switch (event->code) {
    case kCmdDrag: {
      // Set even when there is no knob or snapshot; from here until kCmdDragEnd, SetValue is
      // ignored.
      dragging_ = true;
      Picture* knob = GetKnob();
      if (!knob || !snapshot) return 1;
      double moved[3] = {0, 0, 0};
      // The move is added to the knob's present place, which UpdateBar has just kept at the end of
      // the fill. The owner gets the offset in pixels in moved[0] and the bar's width in moved[2];
      // moved[1] stays 0.
      SetFromPointer(knob->GetX() + snapshot->move_x, &moved[0], &moved[2]);
      EngineEvent changed{owner_id_, EVENT_VALUE_CHANGED, reinterpret_cast<uintptr_t>(moved), 0};
      SendEvent(&changed);
      return 1;
    }
    case kCmdStep: {
      if (static_cast<uint64_t>(event->param1) != token_ || (token_ >> 32) != 0) return 1;
      // A rest smaller than one step goes straight to the target, so the value cannot swing around
      // it. From 0 to 0.25 by 0.1 it passes 0.1 and 0.2, and the third timer sets 0.25 and sends
      // the event.
      if (std::abs(value_ - target_) >= step_) {
        value_ += value_ < target_ ? step_ : -step_;
        UpdateBar();
        token_ += 1;
        StartStepTimer();
      } else {
        value_ = target_;
        UpdateBar();
        // Copied and cleared before sending, so a handler that calls AnimateTo again does not have
        // its new event wiped.
        EngineEvent done = notify_;
        notify_ = EngineEvent{};
        SendEvent(&done);
      }
      return 1;
    }
    // A plain click on the knob arrives here too and sends a seek with the value unchanged.
    case kCmdDragEnd:
      dragging_ = false;
      SendSeek();
      return 1;
    case kCmdPress: {
      if (!snapshot) return 1;
      double offset = 0, width = 0;
      SetFromPointer(snapshot->pointer_x, &offset, &width);
      SendSeek();
      return 1;
    }
    default:
      return GameObject::OnEvent(event);
  }
}
