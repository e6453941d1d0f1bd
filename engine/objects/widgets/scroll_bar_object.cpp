#include "engine/objects/widgets/scroll_bar_object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"

namespace {

const InputSnapshot* SnapshotOf(const EngineEvent* event) {
  return reinterpret_cast<const InputSnapshot*>(event->param2);
}

}  // namespace

Canvas* ScrollBarObject::GetTrack() { return GetFaceAs<Canvas>(); }

Canvas* ScrollBarObject::GetThumb() { return FindObjectAs<Canvas>(thumb_id_); }
Picture* ScrollBarObject::GetGrip() { return FindObjectAs<Picture>(grip_id_); }
Button* ScrollBarObject::GetStartButton() { return FindObjectAs<Button>(start_button_id_); }
Button* ScrollBarObject::GetEndButton() { return FindObjectAs<Button>(end_button_id_); }

void ScrollBarObject::Create(uint32_t owner_id, int32_t width, int32_t height, int orientation, int reserved) {
  owner_id_ = owner_id;
  orientation_ = orientation ? kVertical : kHorizontal;
  reserved_ = reserved;
  auto* thumb = dynamic_cast<Canvas*>(NewCanvas(width, height, kNoColor));
  auto* track = dynamic_cast<Canvas*>(NewCanvas(width, height, kNoColor));
  if (!thumb || !track) return;
  thumb->SetBackgroundColour(kThumbColour);
  const uint32_t thumb_routes[] = {EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE, EVENT_LBUTTON_DOWN, EVENT_LBUTTON_CLICK,
                                   EVENT_LBUTTON_DRAG};
  for (uint32_t i = 0; i < 5; ++i) thumb->RouteEvent(thumb_routes[i], GetID(), kThumbEnter + i, 0, 0);
  // Neither part follows the track's input switch, so both take input here.
  thumb->SetInputEnabled(1);
  thumb_id_ = thumb->GetID();

  track->SetBackgroundColour(kTrackColour);
  track->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), kTrackDown, 0, 0);
  track->SetInputEnabled(1);
  SetFace(track, LINK_FACE_DEFAULT);

  thumb->SetZ(track->GetZ() + 0.1);
  track->AddChild(thumb, kPartLinks);
  Redraw();
}

void ScrollBarObject::SetGripImage(ImageDesc desc) {
  if (Picture* grip = GetGrip()) {
    grip->SetImageDesc(&desc, 1);
    grip->Refresh();
    return;
  }
  Canvas* thumb = GetThumb();
  Picture* grip = thumb ? NewPicture(&desc) : nullptr;
  if (!grip) return;
  grip_id_ = grip->GetID();
  grip->MoveTo(thumb->GetX(), thumb->GetY());
  grip->SetZ(thumb->GetZ() + 0.5);
  if (thumb->IsShown()) grip->Show();
  grip->Refresh();
  thumb->AddChild(grip, kGripLinks);
}

void ScrollBarObject::AddUpButton(ImageDesc desc) {
  if (IsVertical()) AddButton(desc, true, EVENT_SCROLL_BUTTON_A);
}

void ScrollBarObject::AddDownButton(ImageDesc desc) {
  if (IsVertical()) AddButton(desc, false, EVENT_SCROLL_BUTTON_B);
}

void ScrollBarObject::AddLeftButton(ImageDesc desc) {
  if (!IsVertical()) AddButton(desc, true, EVENT_SCROLL_BUTTON_C);
}

void ScrollBarObject::AddRightButton(ImageDesc desc) {
  if (!IsVertical()) AddButton(desc, false, EVENT_SCROLL_BUTTON_D);
}

void ScrollBarObject::AddButton(ImageDesc desc, bool start, uint32_t code) {
  Canvas* track = GetTrack();
  uint32_t& slot = start ? start_button_id_ : end_button_id_;
  if (!track || GetObjectModule() == nullptr || FindObjectAs<Button>(slot)) return;
  auto* button = new Button;
  Register(button);
  EngineEvent click{owner_id_, code, 0, 0};
  button->Create(&desc, &click, 0, OBJECT_EXACT_HIT);
  button->SetZ(track->GetZ() + 0.1);
  button->SetInputEnabled(1);
  if (track->IsShown()) button->Show();
  track->AddChild(button, kPartLinks);
  slot = button->GetID();
  // Placed even before the first total: SetScroll would leave it where it was made.
  PlaceButtons();
  SetScroll(value_, page_, total_, -1.0);
}

void ScrollBarObject::SetTrackImage(ImageDesc desc) {
  if (Canvas* track = GetTrack()) track->SetBackgroundColour(kNoColor);
  track_image_ = desc;
  Redraw();
}

void ScrollBarObject::SetThumbImage(ImageDesc desc) {
  if (Canvas* thumb = GetThumb()) {
    const int32_t height = TruncToInt(thumb->GameObject::GetHeight());
    thumb->Resize(desc.width, height);
    thumb->SetSize(desc.width, thumb->GameObject::GetHeight());
    thumb->SetBackgroundColour(kNoColor);
  }
  thumb_image_ = desc;
  thumb_image_.frame = thumb_state_;
  Redraw();
}

int32_t ScrollBarObject::GetFullLength() {
  Canvas* track = GetTrack();
  int32_t length = track ? TruncToInt(Length(track)) : 0;
  if (Button* b = GetStartButton()) length = TruncToInt(length + Length(b));
  if (Button* b = GetEndButton()) length = TruncToInt(length + Length(b));
  return length;
}

int32_t ScrollBarObject::GetThumbLength() {
  Canvas* thumb = GetThumb();
  return thumb ? TruncToInt(Length(thumb)) : 0;
}

void ScrollBarObject::SetStep(double step) {
  if (step > 0) step_ = step;
}

void ScrollBarObject::PlaceAlong(GameObject* o, double along) {
  Canvas* track = GetTrack();
  if (!track) return;
  if (IsVertical()) {
    o->MoveTo(track->GetX(), along);
  } else {
    o->MoveTo(along, track->GetY());
  }
  o->Refresh();
}

void ScrollBarObject::PlaceButtons() {
  Canvas* track = GetTrack();
  if (!track) return;
  if (Button* b = GetStartButton()) PlaceAlong(b, Start(track) - Length(b) / 2);
  if (Button* b = GetEndButton()) PlaceAlong(b, End(track) + Length(b) / 2);
}

void ScrollBarObject::SetScroll(double value, double page, double total, double step) {
  value_ = value;
  page_ = page;
  total_ = total;
  if (total == 0) return;
  SetStep(step);
  Canvas* track = GetTrack();
  Canvas* thumb = GetThumb();
  if (!track || !thumb) return;
  // The text views set the numbers on every redraw: the same numbers with
  // nothing moved or drawn over since would place every part where it is.
  const std::array<double, 20> now = Placing(value, page, total);
  if (placed_valid_ && drawn_ && thumb->GetPixels() && now == placed_) return;

  const double track_length = Length(track);
  double length = track_length * page / total;
  // A page beyond the total (or numbers that are not finite) would give a
  // thumb longer than its track.
  if (!(length <= track_length)) length = track_length;
  if (length < min_thumb_length_) length = min_thumb_length_;
  const double thickness = IsVertical() ? thumb->GameObject::GetWidth() : thumb->GameObject::GetHeight();
  const int32_t old_width = thumb->GetWidth(), old_height = thumb->GetHeight();
  const int32_t width = TruncToInt(IsVertical() ? thickness : length);
  const int32_t height = TruncToInt(IsVertical() ? length : thickness);
  // A thumb of another size is drawn anew just below: its old pixels need
  // not be stretched to the new size first. Sizes compare as the canvas
  // clamps them, or a thumb past its largest side would be drawn every time.
  const bool anew = width > 0 && height > 0 &&
                    (std::min(width, Canvas::kMaxSide) != old_width || std::min(height, Canvas::kMaxSide) != old_height);
  if (anew) {
    thumb->ResizeAndClear(width, height);
  } else {
    thumb->Resize(width, height);
  }
  if (IsVertical()) {
    thumb->SetSize(thickness, length);
  } else {
    thumb->SetSize(length, thickness);
  }
  // A thumb of the same pixels drawn before is still right; the text views
  // set the numbers on every change of their content. Only a thumb made
  // anew changes its size, and the track filled before stays as it is.
  if (!drawn_) {
    Redraw();
  } else if (anew || !thumb->GetPixels()) {
    Fill(thumb, thumb_image_);
  }

  const double half = length / 2;
  const double start = Start(track), end = End(track);
  // With nothing to scroll the thumb rests at the start, as value 0 does.
  const double free_units = total - page;
  const double ratio = free_units > 0 ? value / free_units : 0;
  double centre = (track_length - length) * ratio + start + half;
  if (!std::isfinite(centre)) centre = start + half;
  if (start + 1.0 > centre - half) centre = start + 1.0 + half;
  if (end < centre + half) centre = end - half;
  PlaceAlong(thumb, centre);
  PlaceButtons();
  placed_ = Placing(value, page, total);
  placed_valid_ = true;
}

std::array<double, 20> ScrollBarObject::Placing(double value, double page, double total) {
  std::array<double, 20> p{value, page, total, min_thumb_length_};
  size_t i = 4;
  for (GameObject* o : {static_cast<GameObject*>(GetTrack()), static_cast<GameObject*>(GetThumb()),
                        static_cast<GameObject*>(GetStartButton()), static_cast<GameObject*>(GetEndButton())}) {
    if (o) {
      p[i] = o->GetX();
      p[i + 1] = o->GetY();
      p[i + 2] = o->GetWidth();
      p[i + 3] = o->GetHeight();
    }
    i += 4;
  }
  return p;
}

void ScrollBarObject::NotifyValueChanged() {
  Values values{value_, page_, total_};
  EngineEvent event{owner_id_, EVENT_VALUE_CHANGED, reinterpret_cast<uintptr_t>(&values), 0};
  SendEvent(&event);
}

void ScrollBarObject::Fill(Canvas* canvas, const ImageDesc& image) {
  canvas->Clear();
  if (image.image) {
    if (IsVertical()) {
      canvas->StretchVertical(image);
    } else {
      canvas->StretchHorizontal(image);
    }
  } else {
    canvas->DrawBorder(0, 1);
  }
  canvas->Refresh();
}

void ScrollBarObject::Redraw() {
  drawn_ = true;
  if (Canvas* track = GetTrack()) Fill(track, track_image_);
  if (Canvas* thumb = GetThumb()) Fill(thumb, thumb_image_);
}

void ScrollBarObject::SetThumbState(int state) {
  thumb_state_ = state;
  thumb_image_.frame = state;
  Redraw();
}

void ScrollBarObject::OnTrackPress(const InputSnapshot* s) {
  Canvas* track = GetTrack();
  if (!s || !track) return;
  const double track_length = Length(track);
  // A track of no length has no unit under any point.
  if (track_length <= 0) return;
  double v = std::trunc((Along(s) - Start(track)) * total_ / track_length);
  if (v < 0) v = 0;
  if (v > total_ - page_) v = std::trunc(total_ - page_);
  if (!std::isfinite(v)) v = 0;
  SetScroll(v, page_, total_, -1.0);
  NotifyValueChanged();
}

void ScrollBarObject::OnThumbDrag(const InputSnapshot* s) {
  Canvas* track = GetTrack();
  Canvas* thumb = GetThumb();
  if (!s || !track || !thumb) return;
  const double p = Along(s);
  if (p < Start(track) || p > End(track)) return;
  // A thumb that fills its track has no travel: the value can only be 0.
  const double travel = Length(track) - Length(thumb);
  double v = travel > 0 ? (Start(thumb) + DeltaAlong(s) - Start(track)) * (total_ - page_) / travel : 0;
  if (v < 0) v = 0;
  if (v > total_ - page_) v = total_ - page_;
  if (!std::isfinite(v)) v = 0;
  SetScroll(v, page_, total_, -1.0);
  NotifyValueChanged();
}

int ScrollBarObject::OnEvent(const EngineEvent* event) {
  switch (event->code) {
    case kThumbEnter:
      SetThumbState(kThumbHover);
      return 1;
    case kThumbLeave:
      SetThumbState(kThumbNormal);
      return 1;
    case kThumbDown:
      SetThumbState(kThumbPressed);
      return 1;
    case kThumbClick:
      SetThumbState(kThumbHover);
      return 1;
    case kTrackDown:
      OnTrackPress(SnapshotOf(event));
      return 1;
    case kThumbDrag:
      OnThumbDrag(SnapshotOf(event));
      return 1;
    default:
      return GameObject::OnEvent(event);
  }
}

void ScrollBarObject::SetSize(double width, double height) {
  Canvas* track = GetTrack();
  if (!track) return;
  int32_t length = TruncToInt(IsVertical() ? height : width);
  if (Button* b = GetStartButton()) length = TruncToInt(length - Length(b));
  if (Button* b = GetEndButton()) length = TruncToInt(length - Length(b));
  if (length <= 0) return;
  const int32_t old_width = track->GetWidth(), old_height = track->GetHeight();
  const int32_t new_width = std::min(IsVertical() ? TruncToInt(width) : length, Canvas::kMaxSide);
  const int32_t new_height = std::min(IsVertical() ? length : TruncToInt(height), Canvas::kMaxSide);
  // A track of another size is filled again at it: its old pixels need not
  // be stretched to the new size first.
  const bool anew = new_width > 0 && new_height > 0 && (new_width != old_width || new_height != old_height);
  if (anew) {
    track->ResizeAndClear(new_width, new_height);
  } else {
    track->Resize(new_width, new_height);
  }
  if (IsVertical()) {
    track->SetSize(width, length);
  } else {
    track->SetSize(length, height);
  }
  track->Refresh();
  if (anew) drawn_ = false;
  SetScroll(value_, page_, total_, -1.0);
  // Without numbers the scroll draws nothing: the new track is filled here.
  if (anew && !drawn_) Redraw();
  if (total_ == 0) PlaceButtons();
}
