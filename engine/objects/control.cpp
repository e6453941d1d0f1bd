/*
 * Forwards a control's calls to its face, the child object that gives it its look. Child
 * management, flags, layer and input go to the face whenever one is linked; position, size,
 * visibility and the like go there only if the link follows that aspect, and otherwise come from
 * the control's own values. SetFace sets the face and its id together, and every forwarder reads
 * them through Face. The qualified GameObject:: calls reach the control's own data, past these
 * overrides.
 */
#include "engine/objects/control.h"

GameObject* Control::Face() const {
  // The link is looked up by id on each call, so a face that was unlinked elsewhere is dropped
  // before its pointer is used.
  if (!face_ || !GameObject::HasChild(face_id_)) return nullptr;
  return face_;
}

GameObject* Control::FaceFollowing(uint32_t bits) const {
  GameObject* face = Face();
  if (!face) return nullptr;
  // Every bit asked for must be set: a link with LINK_MOVE alone does not satisfy LINK_RESIZE |
  // LINK_MOVE, and the caller then falls back to the control's own value.
  return (GameObject::GetChildLinkFlags(face_id_) & bits) == bits ? face : nullptr;
}

int Control::AddChild(GameObject* child, uint32_t link_flags) {
  if (GameObject* face = Face()) return face->AddChild(child, link_flags);
  return GameObject::AddChild(child, link_flags);
}

// Children of the face are looked up first. Other ids, the face's own among them, fall through to
// the control's links.
uint32_t Control::GetChildLinkFlags(uint32_t child_id) const {
  GameObject* face = Face();
  if (face && face->HasChild(child_id)) return face->GetChildLinkFlags(child_id);
  return GameObject::GetChildLinkFlags(child_id);
}

// Unlike the getter this does not fall back: with a face linked, the flags of the control's link
// to that face cannot be changed from here.
void Control::SetChildLinkFlags(uint32_t child_id, uint32_t flags) {
  if (GameObject* face = Face()) return face->SetChildLinkFlags(child_id, flags);
  GameObject::SetChildLinkFlags(child_id, flags);
}

void Control::RemoveChild(uint32_t child_id) {
  if (GameObject* face = Face()) return face->RemoveChild(child_id);
  GameObject::RemoveChild(child_id);
}

void Control::ClearChildLinks() {
  if (GameObject* face = Face()) return face->ClearChildLinks();
  GameObject::ClearChildLinks();
}

void Control::SetInputEnabled(int on) {
  if (GameObject* face = Face()) return face->SetInputEnabled(on);
  GameObject::SetInputEnabled(on);
}

void Control::SetDraggable(int on) {
  if (GameObject* face = Face()) return face->SetDraggable(on);
  GameObject::SetDraggable(on);
}

void Control::SetFlags(uint32_t flags) {
  if (GameObject* face = Face()) return face->SetFlags(flags);
  GameObject::SetFlags(flags);
}

void Control::AddFlags(uint32_t bits) {
  if (GameObject* face = Face()) return face->AddFlags(bits);
  GameObject::AddFlags(bits);
}

void Control::ClearFlags(uint32_t bits) {
  if (GameObject* face = Face()) return face->ClearFlags(bits);
  GameObject::ClearFlags(bits);
}

void Control::SetLayer(uint32_t layer) {
  if (GameObject* face = Face()) return face->SetLayer(layer);
  GameObject::SetLayer(layer);
}

void Control::SetTopLayer() {
  if (GameObject* face = Face()) return face->SetTopLayer();
  GameObject::SetTopLayer();
}

int Control::IsInputEnabled() const {
  if (GameObject* face = Face()) return face->IsInputEnabled();
  return GameObject::IsInputEnabled();
}

int Control::HasFocus() const {
  if (GameObject* face = Face()) return face->HasFocus();
  return GameObject::HasFocus();
}

uint32_t Control::GetFlags() const {
  if (GameObject* face = Face()) return face->GetFlags();
  return GameObject::GetFlags();
}

uint32_t Control::GetLayer() const {
  if (GameObject* face = Face()) return face->GetLayer();
  return GameObject::GetLayer();
}

// A hit depends on place and size, so the face answers only when its link follows both.
int Control::HitTest(int32_t x, int32_t y) {
  if (GameObject* face = FaceFollowing(LINK_RESIZE | LINK_MOVE)) return face->HitTest(x, y);
  return GameObject::HitTest(x, y);
}

uint32_t Control::IsShown() const {
  if (GameObject* face = FaceFollowing(LINK_SHOW | LINK_HIDE)) return face->IsShown();
  return GameObject::IsShown();
}

double Control::GetX() const {
  if (GameObject* face = FaceFollowing(LINK_MOVE)) return face->GetX();
  return GameObject::GetX();
}

double Control::GetY() const {
  if (GameObject* face = FaceFollowing(LINK_MOVE)) return face->GetY();
  return GameObject::GetY();
}

double Control::GetZ() const {
  if (GameObject* face = FaceFollowing(LINK_Z)) return face->GetZ();
  return GameObject::GetZ();
}

double Control::GetTopZ() const {
  if (GameObject* face = FaceFollowing(LINK_Z)) return face->GetTopZ();
  return GameObject::GetTopZ();
}

double Control::GetWidth() const {
  if (GameObject* face = FaceFollowing(LINK_RESIZE)) return face->GetWidth();
  return GameObject::GetWidth();
}

double Control::GetHeight() const {
  if (GameObject* face = FaceFollowing(LINK_RESIZE)) return face->GetHeight();
  return GameObject::GetHeight();
}

double Control::GetAlpha() const {
  if (GameObject* face = FaceFollowing(LINK_ALPHA)) return face->GetAlpha();
  return GameObject::GetAlpha();
}

double Control::GetAngle() const {
  if (GameObject* face = FaceFollowing(LINK_ROTATE)) return face->GetAngle();
  return GameObject::GetAngle();
}

Rect* Control::GetClipRect(Rect* out) const {
  if (GameObject* face = FaceFollowing(LINK_CLIP)) return face->GetClipRect(out);
  return GameObject::GetClipRect(out);
}

double Control::GetLeft() const {
  if (GameObject* face = FaceFollowing(LINK_SCALE | LINK_MOVE)) return face->GetLeft();
  return GameObject::GetLeft();
}

double Control::GetTop() const {
  if (GameObject* face = FaceFollowing(LINK_SCALE | LINK_MOVE)) return face->GetTop();
  return GameObject::GetTop();
}

double Control::GetRight() const {
  if (GameObject* face = FaceFollowing(LINK_RESIZE | LINK_MOVE)) return face->GetRight();
  return GameObject::GetRight();
}

double Control::GetBottom() const {
  if (GameObject* face = FaceFollowing(LINK_RESIZE | LINK_MOVE)) return face->GetBottom();
  return GameObject::GetBottom();
}

void Control::SetFace(GameObject* face, uint32_t link_flags) {
  if (face_) {
    // The qualified call is needed: Control::RemoveChild would ask the face to remove itself from
    // its own children.
    if (GameObject::HasChild(face_id_)) GameObject::RemoveChild(face_id_);
    face_ = nullptr;
    face_id_ = 0;
  }
  // Linked through GameObject for the same reason, as the face has to become a child of the
  // control and not of a face.
  if (face) GameObject::AddChild(face, link_flags | LINK_ROUTES);
  // The face takes the pointer, never the control.
  GameObject::AddFlags(OBJECT_INPUT_THROUGH);
  if (face) {
    face_ = face;
    face_id_ = face->GetID();
  }
  Refresh();
}

// SetInputEnabled reaches the face when there is one, while the event goes straight to this
// object's OnEvent, so a derived control can react before Enable returns.
void Control::Enable(int on) {
  SetInputEnabled(on);
  Refresh();
  EngineEvent event{GetID(), on ? EVENT_ENABLED : EVENT_DISABLED, 0, 0};
  OnEvent(&event);
}

GameObject* Control::GetFace() {
  GameObject* face = Face();
  return face ? face : this;
}
