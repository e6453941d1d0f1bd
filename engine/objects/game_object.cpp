/*
 * Keeps a scene object's transform, its place in the parent and child tree, and its event routes.
 * A change is applied to the object and then, in most cases, handed to the children whose link
 * flags ask for that kind of change, so a child can follow moves and still ignore fades. Parent
 * and child point at each other, and AddChild, SetParent and UnlinkChild keep the two sides in
 * step. Attach supplies the id and the object module; until then, events cannot be sent and change
 * notices go nowhere.
 */
#include "engine/objects/game_object.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/modules/game_core.h"
#include "engine/core/modules/module_message.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/blit/render_geometry.h"

namespace {

uintptr_t Word(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Turns a point back into the unrotated frame of an object centred at (x, y).
void UnrotatePoint(double x, double y, double angle, int32_t* px, int32_t* py) {
  // Screen y grows downwards, so dy is flipped to make positive angles run counter-clockwise. At
  // 90 degrees a point 10 above the centre comes back about 10 to its right.
  int32_t cx = TruncToInt(x), cy = TruncToInt(y);
  double d = angle * kEnginePi / 180;
  double c = std::cos(d), s = std::sin(d);
  double dx = static_cast<double>(*px) - cx;
  double dy = static_cast<double>(cy) - *py;
  int32_t rx = RoundAway(dx * c + dy * s);
  int32_t ry = RoundAway(dy * c - dx * s);
  *px = TruncToInt(static_cast<double>(cx) + rx);
  *py = TruncToInt(static_cast<double>(cy) - ry);
}

}  // namespace

GameObject::GameObject() {
  // A new object waits far off screen until it is first placed.
  transform_.x = -100000.0;
  transform_.y = -100000.0;
  transform_.alpha = 1.0;
}

GameObject::~GameObject() {
  // Gone in the middle of a press: the cursor must not stay caught.
  if (confining_cursor_) plat::ClipCursor(&saved_cursor_clip_);
  routes_.clear();
  name_.clear();
  has_name_ = false;
  // Takes this object out of its parent's list, which would otherwise keep a pointer to a deleted
  // child.
  SetParent(nullptr);
  std::vector<ChildLink> links;
  // The list is emptied before the children are touched, so a call that comes back here finds no
  // links to follow. Children without LINK_DESTROY live on without a parent.
  links.swap(children_);
  bool registered = IsRegistered() != 0;
  for (const ChildLink& link : links) {
    link.child->ClearParent();
    if ((link.flags & LINK_DESTROY) && registered) {
      object_module_->OnMessage(module_msg::kRemoveObject, Word(static_cast<SceneObject*>(link.child)),
                                link.child->GetID());
    }
  }
}

uint32_t GameObject::Attach(GameCore* core, uint32_t id) {
  core_ = core;
  object_module_ = core ? dynamic_cast<ObjectModule*>(core->FindModule(kObjectModuleId)) : nullptr;
  id_ = id;
  return id;
}

void GameObject::Register(GameObject* object) {
  if (!object_module_ || !object) return;
  object_module_->AddObject(object, this);
}

// Works as a difference, so linked children shift by the same amount. Place the parent before
// linking a child that already has its place: going from -100000 to 50 moves linked children by
// 100050.
void GameObject::MoveTo(double x, double y) { MoveBy(x - transform_.x, y - transform_.y); }

void GameObject::MoveBy(double dx, double dy) {
  transform_.x += dx;
  transform_.y += dy;
  if ((transform_.flags & OBJECT_CLIP_MOVES) && (transform_.flags & OBJECT_CLIP)) {
    Rect& c = transform_.clip;
    // Clip edges are whole numbers: an edge at 10 moved by 2.7 lands on 12, while the object keeps
    // its fraction.
    c.left = TruncToInt(c.left + dx);
    c.right = TruncToInt(c.right + dx);
    c.top = TruncToInt(c.top + dy);
    c.bottom = TruncToInt(c.bottom + dy);
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_MOVE) children_[i].child->MoveBy(dx, dy);
  }
}

// Linked children take the same absolute size. With a parent going from 100 to 200 wide, a child
// of 30 becomes 200 here but 60 through SetSize.
void GameObject::Resize(double width, double height) {
  transform_.width = width;
  transform_.height = height;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_RESIZE) children_[i].child->Resize(width, height);
  }
}

void GameObject::SetZ(double z) { AddZ(z - transform_.z); }

void GameObject::AddZ(double dz) {
  transform_.z += dz;
  // The cap holds for each object by itself; children still receive the full dz and are capped in
  // their own call.
  if (transform_.z > kMaxZ) transform_.z = kMaxZ;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_Z) children_[i].child->AddZ(dz);
  }
}

void GameObject::BringToFront() {
  if (!IsRegistered()) return;
  SetZ(object_module_->MaxZInLayer(transform_.layer) + 1.0);
}

void GameObject::Show() {
  transform_.shown = 1;
  for (size_t i = 0; i < children_.size(); ++i) {
    ChildLink& link = children_[i];
    if (link.flags & LINK_SHOW) {
      link.child->Show();
    } else if ((link.flags & LINK_HIDE_RESTORE) && (link.flags & LINK_WAS_SHOWN)) {
      // The mark is used up here, so a later Show does not bring back a child that was hidden on
      // its own in between.
      link.flags &= ~LINK_WAS_SHOWN;
      link.child->Show();
    }
  }
}

void GameObject::Hide() {
  transform_.shown = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    ChildLink& link = children_[i];
    if (link.flags & LINK_HIDE) {
      link.child->Hide();
    } else if ((link.flags & LINK_HIDE_RESTORE) && link.child->IsShown()) {
      // Only a child that is shown now gets the mark; one already hidden stays hidden when the
      // parent returns. A second Hide leaves the mark in place.
      link.flags |= LINK_WAS_SHOWN;
      link.child->Hide();
    }
  }
}

void GameObject::SetAlpha(double alpha) {
  transform_.alpha = alpha;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_ALPHA) children_[i].child->SetAlpha(alpha);
  }
}

void GameObject::SetAngle(double angle) { AddAngle(angle - transform_.angle); }

void GameObject::AddAngle(double delta) {
  transform_.angle += delta;
  for (size_t i = 0; i < children_.size(); ++i) {
    // Children circle this object's centre as well as turning by delta themselves.
    if (children_[i].flags & LINK_ROTATE) children_[i].child->RotateAround(transform_.x, transform_.y, delta);
  }
}

// With delta 90, an object 10 to the right of the centre ends up 10 above it.
void GameObject::RotateAround(double cx, double cy, double delta) {
  if (delta != 0) {
    double d = delta * kEnginePi / 180;
    double c = std::cos(d), s = std::sin(d);
    double dx = transform_.x - cx;
    double dy = cy - transform_.y;
    double nx = dx * c - dy * s;
    double ny = dy * c + dx * s;
    MoveTo(cx + nx, cy - ny);
  }
  // Comes after the move, so this object's own children turn about its new position.
  AddAngle(delta);
}

void GameObject::Scale(double sx, double sy) {
  transform_.width *= sx;
  transform_.height *= sy;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_SCALE) children_[i].child->Scale(sx, sy);
  }
}

void GameObject::SetSize(double width, double height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // A zero side gives no ratio to scale by, so linked children take the new size itself.
  // Proportions are lost on the way: a child of 50 in a parent going 100, 0, 100 wide ends at 100.
  bool zero = transform_.width == 0 || transform_.height == 0;
  double sx = zero ? 0 : width / transform_.width;
  double sy = zero ? 0 : height / transform_.height;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (!(children_[i].flags & LINK_SCALE)) continue;
    if (zero) {
      children_[i].child->SetSize(width, height);
    } else {
      children_[i].child->Scale(sx, sy);
    }
  }
  transform_.width = width;
  transform_.height = height;
}

// Children get the same rectangle unchanged, not one relative to their own position.
void GameObject::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  transform_.clip = Rect{left, top, right, bottom};
  AddFlags(OBJECT_CLIP);
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_CLIP) children_[i].child->SetClipRect(left, top, right, bottom);
  }
}

// Separate from Show and Hide: the shown state and the children's flags stay as they are.
void GameObject::SetVisible(int on) {
  if (on) {
    transform_.flags &= ~OBJECT_NOT_DRAWN;
  } else {
    transform_.flags |= OBJECT_NOT_DRAWN;
  }
  Refresh();
}

// Replaces everything at once, flags and layer included, without passing it to children or sending
// a change notice.
void GameObject::SetTransform(const ObjectTransform& t) { transform_ = t; }

void GameObject::SetOwner(SceneObject* owner) {
  owner_ = dynamic_cast<GameObject*>(owner);
  if (owner_ && owner_ != this) owner_->OnObjectOwned(this);
}

// Answers the new number of children, or 0 when nothing was added. For an existing child only the
// link flags are replaced.
int GameObject::AddChild(GameObject* child, uint32_t link_flags) {
  if (!child || child == this) return 0;
  for (ChildLink& link : children_) {
    if (link.child == child) {
      link.flags = link_flags;
      return 0;
    }
  }
  // Also takes the child out of its former parent's list, so it is never linked twice.
  child->SetParent(this);
  if ((transform_.flags & OBJECT_TOP_LAYER) && transform_.layer == kTopLayer) child->SetTopLayer();
  children_.push_back(ChildLink{child, link_flags});
  return static_cast<int>(children_.size());
}

// A 0 can mean no such child or a link without flags; HasChild tells them apart.
uint32_t GameObject::GetChildLinkFlags(uint32_t child_id) const {
  for (const ChildLink& link : children_) {
    if (link.child->GetID() == child_id) return link.flags;
  }
  return 0;
}

void GameObject::SetChildLinkFlags(uint32_t child_id, uint32_t flags) {
  for (ChildLink& link : children_) {
    if (link.child->GetID() == child_id) {
      link.flags = flags;
      return;
    }
  }
}

void GameObject::RemoveChild(uint32_t child_id) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->child->GetID() == child_id) {
      // The pointer is copied out first, since erase invalidates the iterator.
      GameObject* child = it->child;
      children_.erase(it);
      child->ClearParent();
      return;
    }
  }
}

void GameObject::UnlinkChild(GameObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->child == child) {
      children_.erase(it);
      child->ClearParent();
      return;
    }
  }
}

int GameObject::HasChild(uint32_t id) const {
  for (const ChildLink& link : children_) {
    if (link.child->GetID() == id) return 1;
  }
  return 0;
}

// Looks at the object itself and the whole tree below it, whereas HasChild sees direct children
// only.
int GameObject::Contains(uint32_t id) const {
  if (id_ == id) return 1;
  for (const ChildLink& link : children_) {
    if (link.child->Contains(id)) return 1;
  }
  return 0;
}

void GameObject::ClearChildLinks() {
  std::vector<ChildLink> links;
  links.swap(children_);
  for (const ChildLink& link : links) link.child->ClearParent();
}

// Children are matched by pointer, so objects not yet registered (id 0) can
// be moved between parents too.
void GameObject::SetParent(GameObject* parent) {
  // Changes the child's side and the old parent's list only; the new parent's list is filled by
  // AddChild, which should be the way to link.
  if (parent_) parent_->UnlinkChild(this);
  parent_ = parent;
}

void GameObject::BroadcastEvent(const EngineEvent* event) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_BROADCAST) children_[i].child->OnEvent(event);
  }
}

void GameObject::SetName(const char* name) {
  if (!name || !*name) return;
  name_ = name;
  has_name_ = true;
}

void GameObject::SetInputEnabled(int on) {
  if (on) {
    transform_.flags |= OBJECT_INPUT;
  } else {
    transform_.flags &= ~OBJECT_INPUT;
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_INPUT_ENABLED) children_[i].child->SetInputEnabled(on);
  }
}

void GameObject::SetDraggable(int on) {
  if (on) {
    // The routes store the id as it is now, so the object must have its id first. Press and
    // release come here so OnEvent can confine the cursor, and a drag arrives as EVENT_MOVE_BY.
    RouteEvent(EVENT_LBUTTON_DOWN, id_, EVENT_LBUTTON_DOWN, 0, 0);
    RouteEvent(EVENT_LBUTTON_UP, id_, EVENT_LBUTTON_UP, 0, 0);
    RouteEvent(EVENT_LBUTTON_DRAG, id_, EVENT_MOVE_BY, 0, 0);
  } else {
    // Drops drag routes to other targets too; the press and release routes stay.
    RemoveEventRoutes(EVENT_LBUTTON_DRAG);
  }
}

void GameObject::SetFocusable(int on) {
  if (on) {
    transform_.flags |= OBJECT_FOCUSABLE;
  } else {
    transform_.flags &= ~OBJECT_FOCUSABLE;
  }
}

void GameObject::SetLayer(uint32_t layer) { transform_.layer = layer > kMaxLayer ? kMaxLayer : layer; }

void GameObject::SetTopLayer() {
  transform_.layer = kTopLayer;
  transform_.flags |= OBJECT_TOP_LAYER;
  // Reaches each child whatever its link flags.
  for (size_t i = 0; i < children_.size(); ++i) children_[i].child->SetTopLayer();
}

void GameObject::Refresh() {
  if (IsRegistered()) object_module_->OnMessage(module_msg::kObjectChanged, Word(AsScene()), 0);
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_REFRESH) children_[i].child->Refresh();
  }
}

int GameObject::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  const uint32_t confine = OBJECT_CLIP | OBJECT_CONFINE_CURSOR;
  switch (event->code) {
    case EVENT_LBUTTON_DOWN:
      if ((transform_.flags & confine) == confine) {
        // The earlier cursor limits are saved here and put back on release or by the destructor.
        plat::GetClipCursor(&saved_cursor_clip_);
        plat::POINT origin;
        plat::ClientToScreen(core_ ? core_->GetWindow() : 0, &origin);
        const Rect& c = transform_.clip;
        // The clip is relative to the window but ClipCursor takes screen coordinates: a left edge
        // of 20 in a window whose client area starts at 300 becomes 320.
        plat::RECT r{c.left + origin.x, c.top + origin.y, c.right + origin.x, c.bottom + origin.y};
        plat::ClipCursor(&r);
        confining_cursor_ = true;
      }
      break;
    case EVENT_LBUTTON_UP:
      if ((transform_.flags & confine) == confine) {
        plat::ClipCursor(&saved_cursor_clip_);
        confining_cursor_ = false;
      }
      break;
    case EVENT_LBUTTON_DRAG:
    case EVENT_MOVE_BY:
      // param2 carries the address of an InputSnapshot, which must stay valid during the call;
      // without it nothing moves.
      if (event->param2) {
        const auto* snapshot = reinterpret_cast<const InputSnapshot*>(event->param2);
        MoveBy(snapshot->move_x, snapshot->move_y);
        Refresh();
      }
      break;
    case EVENT_SHOW:
      Show();
      Refresh();
      break;
    case EVENT_HIDE:
      Hide();
      Refresh();
      break;
    case EVENT_FREE_DATA:
    case EVENT_FREE_DATA2:
      // param1 must be a malloc block that the event hands over, so the event may be delivered
      // only once.
      std::free(reinterpret_cast<void*>(event->param1));
      break;
    default:
      break;
  }
  return 1;
}

int GameObject::HitTest(int32_t x, int32_t y) {
  const ObjectTransform& t = transform_;
  if ((t.flags & OBJECT_CLIP) && !PtInRect(t.clip, x, y)) return 0;
  const bool rotated = t.angle != 0;
  if (!rotated && !PtInRect(RotatedBounds(t), x, y)) return 0;
  // An unrotated object without exact hits is settled by its box; the rest need the point in local
  // coordinates.
  if (!(t.flags & OBJECT_EXACT_HIT) && !rotated) return 1;

  ImageFrame* image = nullptr;
  if (t.flags & OBJECT_EXACT_HIT) {
    image = GetImage();
    if (!image) return 0;
  }
  int32_t px = x, py = y;
  if (rotated) UnrotatePoint(t.x, t.y, t.angle, &px, &py);
  // Measures from the top left corner. For width 100 centred at 50, x = 0 gives 0.5 and x = 99
  // gives 99.5, while 100 gives 100.5 and falls outside.
  double lx = (t.width + 1) / 2 + (px - t.x);
  double ly = (t.height + 1) / 2 + (py - t.y);
  if (!image) return lx >= 0 && lx < t.width && ly >= 0 && ly <= t.height ? 1 : 0;

  int32_t fw = image->GetWidth(), fh = image->GetHeight();
  if (fw == 0 || fh == 0) return 0;
  // Maps object size to image pixels: a 100-pixel image shown 200 wide has xs 2, so lx 50.5 tests
  // column 25.
  double xs = t.width / fw, ys = t.height / fh;
  if (xs == 0 || ys == 0) return 0;
  return image->HitTest(TruncToInt(lx / xs), TruncToInt(ly / ys)) ? 1 : 0;
}

int GameObject::HasFocus() const {
  if (transform_.flags & OBJECT_HAS_FOCUS) return 1;
  for (const ChildLink& link : children_) {
    if (link.child->HasFocus()) return 1;
  }
  return 0;
}

Rect* GameObject::GetClipRect(Rect* out) const {
  *out = transform_.clip;
  return out;
}

int GameObject::SendEvent(const EngineEvent* event) {
  if (!IsRegistered() || !event || event->target == 0 || event->code == 0) return 0;
  return object_module_->OnMessage(module_msg::kSendEvent, Word(event), 0);
}

void GameObject::PostEvent(const EngineEvent* event) {
  if (!IsRegistered() || !event || event->target == 0 || event->code == 0) return;
  object_module_->OnMessage(module_msg::kPostEvent, Word(event), 0);
}

void GameObject::AddEventRoute(uint32_t input_code, const EngineEvent* event) {
  if (!event) return;
  for (const EventRoute& r : routes_) {
    // Parameters are not compared, so the first route with this target and code wins, and children
    // are not visited again.
    if (r.input_code == input_code && r.event.target == event->target && r.event.code == event->code) return;
  }
  routes_.push_back(EventRoute{input_code, *event});
  // Other codes are stored on this object only and do not turn input on.
  if (!IsInputCode(input_code)) return;
  SetInputEnabled(1);
  Refresh();
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].flags & LINK_ROUTES) children_[i].child->AddEventRoute(input_code, event);
  }
}

void GameObject::RouteEvent(uint32_t input_code, uint32_t target, uint32_t code, uintptr_t param1,
                            uintptr_t param2) {
  EngineEvent e;
  AddEventRoute(input_code, MakeRect(&e, target, code, param1, param2));
}

void GameObject::RouteToSelf(uint32_t input_code) { RouteEvent(input_code, id_, input_code, 0, 0); }

// The pointer leads into the route list, so it holds only until routes are added or removed.
const EngineEvent* GameObject::FindEventRoute(uint32_t input_code) const {
  for (const EventRoute& r : routes_) {
    if (r.input_code == input_code) return &r.event;
  }
  return nullptr;
}

// Start with position 0 and call until null. If routes 0 and 2 match, the position goes to 1, then
// 3, and the third call answers null.
const EngineEvent* GameObject::NextEventRoute(uint32_t input_code, int* position) const {
  if (!position) return nullptr;
  for (size_t i = 0; i < routes_.size(); ++i) {
    if (static_cast<int64_t>(i) >= *position && routes_[i].input_code == input_code) {
      *position = static_cast<int>(i) + 1;
      return &routes_[i].event;
    }
  }
  return nullptr;
}

// Removes the code's routes for all targets here; copies handed to children remain.
void GameObject::RemoveEventRoutes(uint32_t input_code) {
  std::erase_if(routes_, [input_code](const EventRoute& r) { return r.input_code == input_code; });
}

void GameObject::LockCore() {
  if (core_) core_->Lock();
}

void GameObject::UnlockCore() {
  if (core_) core_->Unlock();
}

void ShowAndRefresh(GameObject* object, bool show) {
  if (!object) return;
  if (show)
    object->Show();
  else
    object->Hide();
  object->Refresh();
}
