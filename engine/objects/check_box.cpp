/*
 * Shows a two-state control as a picture whose frame follows the state, and turns left presses
 * into toggles. Create makes the picture the control's face and routes its press back to this
 * object's id, so that OnEvent receives it and calls Toggle.
 */
#include "engine/objects/check_box.h"

#include "engine/objects/picture.h"

Picture* CheckBox::Face() {
  GameObject* face = GetFace();
  // GetFace answers the control itself when there is no face, which must not pass for a picture.
  return face == this ? nullptr : dynamic_cast<Picture*>(face);
}

void CheckBox::ShowFrame(int32_t frame) {
  if (Picture* face = Face()) {
    face->SetFrame(static_cast<uint16_t>(frame));
    face->Refresh();
  }
}

void CheckBox::PostIfSet(const EngineEvent& event) {
  if (event.target && event.code) PostEvent(&event);
}

int CheckBox::Create(const ImageDesc* desc, int state) {
  if (Picture* face = NewPicture(desc)) {
    face->SetTopLayer();
    face->SetInputEnabled(1);
    face->Refresh();
    SetFace(face, LINK_FACE_DEFAULT);
    face->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), EVENT_LBUTTON_DOWN, 0, 0);
  }
  state_ = state;
  ShowFrame(static_cast<uint16_t>(state));
  return state_;
}

// Without a picture face the state is stored but no event is posted; Toggle posts either way.
void CheckBox::SetChecked(int state) {
  state_ = state;
  if (!Face()) return;
  if (state) {
    ShowFrame(1);
    PostIfSet(checked_);
  } else {
    ShowFrame(0);
    PostIfSet(unchecked_);
  }
}

void CheckBox::SetCheckedEvent(const EngineEvent* event) {
  if (event) checked_ = *event;
}

void CheckBox::SetUncheckedEvent(const EngineEvent* event) {
  if (event) unchecked_ = *event;
}

void CheckBox::Toggle() {
  if (state_ == 1) {
    ShowFrame(0);
    state_ = 0;
    PostIfSet(unchecked_);
  } else if (state_ == 0) {
    ShowFrame(1);
    state_ = 1;
    PostIfSet(checked_);
  }
}

int CheckBox::OnEvent(const EngineEvent* event) {
  if (event->code == EVENT_LBUTTON_DOWN) {
    Toggle();
    return 1;
  }
  return GameObject::OnEvent(event);
}
