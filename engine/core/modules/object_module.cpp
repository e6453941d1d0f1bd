/*
 * Keeps the scene's objects in a registry by id and links the ones in view into a draw list sorted
 * by layer, z and id. Changes to an object update its record, its place in that list and the dirty
 * rectangles; the render pass turns those rectangles and the objects touching them into a list for
 * the painter. Each run finishes postponed removals, handles messages, steps the timed actions and
 * then renders. Ids rather than pointers tie events, removals and lookups to objects, so a request
 * for an object already gone finds nothing. The pools need Initial before events can be queued or
 * draw records made.
 */
#include "engine/core/modules/object_module.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/util/engine_log.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/blit/render_geometry.h"

namespace {

// Every field, as the module's records compare them: equal doubles, even
// 0.0 and -0.0, place, bound and draw an object alike.
bool SameTransform(const ObjectTransform& a, const ObjectTransform& b) {
  // A field added to ObjectTransform has to be compared here too, or ObjectChanged would take a
  // change of it for none and keep the old value in the record.
  return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle && a.alpha == b.alpha &&
         a.width == b.width && a.height == b.height && a.flags == b.flags && a.layer == b.layer &&
         a.shown == b.shown && a.clip == b.clip;
}

}  // namespace

ObjectModule::ObjectModule() = default;

ObjectModule::~ObjectModule() {
  // Normally Release has run; a module deleted without it still frees its objects.
  DestroyAll();
}

int ObjectModule::Initial() {
  // Until these calls the pools have no block and Alloc answers nullptr, so QueueEvent would drop
  // its events and RenderPass would append no records.
  event_pool_.Init(sizeof(EngineEvent), kPoolBlocks);
  draw_pool_.Init(sizeof(DrawRecord), kPoolBlocks);
  group_pool_.Init(kGroupBlockSize, kPoolBlocks);
  action_pool_.Init(kActionBlockSize, kPoolBlocks);
  return 1;
}

void ObjectModule::Release() {
  for (MemoryPool* pool : {&event_pool_, &draw_pool_, &group_pool_, &action_pool_}) {
    pool->Reset();
    pool->Destroy();
  }
  // Has to come before DestroyAll, which calls actions_ again for each object it removes, when the
  // pools are already destroyed.
  actions_.Forget();
  DestroyAll();
}

void ObjectModule::DestroyAll() {
  // Goes over every object before the first deletion, while all the object pointers still hold.
  for (auto& [id, record] : registry_) record->object->ClearChildLinks();
  deferred_removals_.clear();
  // First registered first, as they were made; a destructor may take others
  // along, or make new ones.
  std::vector<uint32_t> ids;
  // The ids are copied because each removal changes registry_, and a destructor may remove further
  // entries during the walk.
  ids.reserve(registry_.size());
  for (const auto& entry : registry_) ids.push_back(entry.first);
  std::sort(ids.begin(), ids.end());
  // RemoveObjectNow, not RemoveObject: a postponed removal would leave its entry in the registry
  // and the loop below would not end. An id that went along with an earlier object is not found
  // and is skipped.
  for (uint32_t id : ids) RemoveObjectNow(id);
  while (!registry_.empty()) RemoveObjectNow(registry_.begin()->first);
}

int ObjectModule::Run() {
  // Removals come first so that no message of this run reaches an object already due to go.
  // Rendering comes last so that what the messages and actions changed is drawn in the same run.
  RunDeferredRemovals();
  DrainMessages();
  actions_.Run(GetLastTick());
  RenderPass();
  return 1;
}

uint32_t ObjectModule::IdleFor(uint32_t now) const {
  // 0 asks for another run without waiting. A nonzero full_redraw_ therefore keeps the module busy
  // for as long as it is set.
  if (HasMessages() || !deferred_removals_.empty() || !dirty_.Empty() || full_redraw_) return 0;
  return actions_.IdleFor(now);
}

void ObjectModule::RunDeferredRemovals() {
  std::vector<uint32_t> ids;
  // Swapped out first, because RemoveObject may append to deferred_removals_ while this loop runs;
  // such ids wait for the next run.
  ids.swap(deferred_removals_);
  for (uint32_t id : ids) RemoveObject(id);
}

int32_t ObjectModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  // Read as an event for every message, but used just by the cases whose wparam is one; the others
  // cast wparam anew.
  auto* event = reinterpret_cast<EngineEvent*>(wparam);
  switch (message) {
    case module_msg::kRemoveObject:
      RemoveByMessage(wparam, lparam);
      return 0;
    case module_msg::kQueuedEvent:
      DeliverEvent(event);
      // The event is the copy QueueEvent took from this pool, and this is where it goes back,
      // after the handler has returned.
      event_pool_.Free(event);
      return 1;
    case module_msg::kSendEvent:
      return DeliverEvent(event);
    case module_msg::kPostEvent:
      QueueEvent(event);
      return 1;
    case module_msg::kDeliverHeapEvent:
      DeliverEvent(event);
      // The sender chooses how the event is freed: by its own release function, or by delete when
      // lparam is 0.
      if (lparam) {
        reinterpret_cast<EventReleaseFunction>(lparam)(0, event, 0);
      } else {
        delete event;
      }
      return 0;
    case module_msg::kDeliverInputEvent:
      DeliverEvent(event);
      // The event is not freed here; its pointer goes back to the input module once the handler is
      // done with it.
      PostToModule(kInputModuleId, module_msg::kInputDelivered, wparam, 0);
      return 0;
    case module_msg::kObjectChanged:
      ObjectChanged(reinterpret_cast<SceneObject*>(wparam));
      return 0;
    case module_msg::kAddAction:
      actions_.Add(reinterpret_cast<TimedAction*>(wparam));
      return 0;
    case module_msg::kBeginGroup:
      actions_.BeginGroup(reinterpret_cast<ActionGroup*>(wparam));
      return 0;
    case module_msg::kNextGroup:
      actions_.NextGroup(reinterpret_cast<ActionGroup*>(wparam));
      return 0;
    case module_msg::kEndGroup:
      actions_.EndGroup();
      return 0;
    case module_msg::kCancelAction:
      // The low 32 bits of the id, sign-extended.
      actions_.CancelAction(static_cast<int32_t>(static_cast<uint32_t>(wparam)));
      return 0;
    case module_msg::kCancelGroup:
      actions_.CancelGroup(static_cast<ActionGroupId>(wparam));
      return 0;
    case module_msg::kCancelObjectActions:
      actions_.CancelObjectActions(static_cast<uint32_t>(wparam));
      return 0;
    case module_msg::kRedrawAll:
      RedrawAll();
      return 0;
    default:
      return 0;
  }
}

// The pointer may name an object removed since the message was made: only the
// id saved with it is trusted, and the pointer is compared, never followed.
void ObjectModule::RemoveByMessage(uintptr_t object, uintptr_t id) {
  auto* target = reinterpret_cast<SceneObject*>(object);
  if (id != 0) {
    ObjectRecord* record = FindRecord(static_cast<uint32_t>(id));
    // A null pointer with an id is accepted and the id alone decides. A pointer that differs from
    // the registered object cancels the removal.
    if (!record || (target && record->object != target)) return;
    RemoveObject(record->id);
    return;
  }
  if (!target) return;
  // Without an id the pointer is searched for among the registered objects, so one that matches
  // none of them does nothing.
  for (auto& [rid, record] : registry_) {
    if (record->object == target) {
      RemoveObject(rid);
      // The walk must stop here, since the removal may have erased the entry the iterator stands
      // on.
      return;
    }
  }
}

void ObjectModule::AddObject(SceneObject* object, SceneObject* parent) {
  if (!object) return;
  uint32_t id = ++id_counter_;
  object->Attach(GetCore(), id);
  // The starting depth rises with the id: object 1 gets -9999, object 2 gets -9998. Within a
  // layer, newer objects thus start above older ones.
  object->SetZ(id - 10000.0);

  auto record = std::make_unique<ObjectRecord>();
  record->object = object;
  record->id = id;
  object->GetTransform(&record->transform);
  ObjectRecord* rec = record.get();
  registry_[id] = std::move(record);
  // Ids 256 apart share a slot, so object 261 replaces object 5 here; object 5 is then found
  // through the registry again.
  recent_[id % kRecentSlots] = Recent{id, object, rec};

  Rect b = ObjectBounds(rec->transform);
  if (InView(rec->transform, b)) {
    LockGuard lock(*this);
    AddDirtyRect(IntersectRect(b, view_));
    InsertIntoDrawList(rec);
  }
  if (parent) {
    // The new object gets the parent's owner, not the parent itself; when the parent has none, the
    // object's owner is left as it was.
    if (SceneObject* owner = parent->GetOwner()) object->SetOwner(owner);
  }
  // Called last, when the object has its id, record and place in the draw list, so that its
  // handler can already use the module's lookups.
  object->OnCreate();
}

SceneObject* ObjectModule::NewObject(SceneObject* parent) {
  SceneObject* object = factory_ ? factory_->NewObject() : nullptr;
  if (object) AddObject(object, parent);
  return object;
}

SceneObject* ObjectModule::NewPicture(const ImageDesc& desc, SceneObject* parent) {
  SceneObject* object = factory_ ? factory_->NewPicture(desc) : nullptr;
  if (object) AddObject(object, parent);
  return object;
}

SceneObject* ObjectModule::NewCanvas(int32_t width, int32_t height, uint32_t color_key, SceneObject* parent) {
  SceneObject* object = factory_ ? factory_->NewCanvas(width, height, color_key) : nullptr;
  if (object) AddObject(object, parent);
  return object;
}

bool ObjectModule::IsHandling(uint32_t id) const {
  // Deliveries can nest when a handler delivers another event, so the whole stack is searched and
  // not just its innermost entry.
  for (uint32_t h : handling_) {
    if (h == id) return true;
  }
  return false;
}

void ObjectModule::RemoveObject(uint32_t id) {
  if (IsHandling(id) && registry_.count(id)) {
    // Deleting it now would pull the object out from under its own handler.
    // A parent's destructor taking its children along may meet this; an
    // object asking for its own immediate removal is a mistake.
    assert(destroying_ > 0 && "an object removed itself from its own handler; use the deferred destroy");
    // The same id may be queued twice; the second removal then finds no registry entry and does
    // nothing.
    deferred_removals_.push_back(id);
    if (GetCore()) GetCore()->Wake();
    return;
  }
  RemoveObjectNow(id);
}

void ObjectModule::RemoveObjectNow(uint32_t id) {
  actions_.CancelObjectActions(id);
  auto it = registry_.find(id);
  if (it == registry_.end()) return;
  // The record leaves the registry before its object is deleted, so a destructor that calls back
  // into the module finds the id gone and cannot delete the object twice.
  std::unique_ptr<ObjectRecord> record = std::move(it->second);
  registry_.erase(it);
  Recent& slot = recent_[id % kRecentSlots];
  // The slot may by now belong to another id with the same low bits, which stays. If it is this
  // one it must be emptied, because lookups answer from a slot without asking the registry.
  if (slot.id == id) slot = Recent{};
  DestroyRecord(std::move(record));
}

void ObjectModule::DestroyRecord(std::unique_ptr<ObjectRecord> record) {
  {
    // The guard's scope ends before the delete below, so that whatever the destructor calls in the
    // module runs without this lock held.
    LockGuard lock(*this);
    const ObjectTransform& t = record->object->Transform();
    if (IsDrawn(t) && record->object->IsVisible()) AddDirtyRect(ObjectBounds(t));
    RemoveFromDrawList(record.get());
  }
  // A count rather than a flag, since a destructor may remove children and so come through here
  // again. RemoveObject's assertion reads it.
  ++destroying_;
  delete record->object;
  --destroying_;
}

SceneObject* ObjectModule::ObjectAtPoint(int32_t wx, int32_t wy) {
  LockGuard lock(*this);
  SceneObject* best = nullptr;
  uint32_t best_layer = 0;
  // The threshold matters on layer 0, where an object needs a greater z to be found. On a higher
  // layer the first hit wins whatever its z.
  double best_z = hit_threshold_;
  // Window to scene: with the view's left edge at -400, window x 10 is scene x -390.
  int32_t sx = wx + view_.left, sy = wy + view_.top;
  for (ObjectRecord* r = bottom_; r; r = r->above) {
    SceneObject* o = r->object;
    // Skipping an input-transparent object lets the search find what lies beneath it.
    if (!o->IsInputEnabled() || o->IsInputTransparent() || !o->HitTest(sx, sy)) continue;
    uint32_t layer = o->GetLayer();
    double z = o->GetZ();
    if (layer > best_layer || (layer == best_layer && z > best_z)) {
      best = o;
      best_layer = layer;
      best_z = z;
    }
  }
  return best;
}

uint32_t ObjectModule::FindFocusableAncestor(uint32_t id) {
  for (SceneObject* o = FindObjectById(id); o; o = o->GetParent()) {
    if (o->IsFocusable()) return o->GetID();
  }
  return 0;
}

SceneObject* ObjectModule::FindObjectByName(const char* name) {
  if (!name) return nullptr;
  const ObjectRecord* first = nullptr;
  for (auto& [id, record] : registry_) {
    // The map has no order, so the lowest matching id is kept, which is the first registered.
    // Higher ids are passed over before their names are compared.
    if (first && id > first->id) continue;
    const char* n = record->object->GetName();
    if (n && std::strcmp(n, name) == 0) first = record.get();
  }
  return first ? first->object : nullptr;
}

ObjectModule::ObjectRecord* ObjectModule::FindRecord(uint32_t id) {
  Recent& slot = recent_[id % kRecentSlots];
  // Empty slots carry id 0, so without the test for 0 a lookup of id 0 would match one of them.
  if (id != 0 && slot.id == id) return slot.record;
  auto it = registry_.find(id);
  if (it == registry_.end()) return nullptr;
  // A registry hit takes over the slot from whatever id held it, so the next lookup of this id is
  // answered above.
  slot = Recent{id, it->second->object, it->second.get()};
  return slot.record;
}

SceneObject* ObjectModule::FindObjectById(uint32_t id) {
  const Recent& slot = recent_[id % kRecentSlots];
  if (id != 0 && slot.id == id) return slot.object;
  ObjectRecord* record = FindRecord(id);
  return record ? record->object : nullptr;
}

void ObjectModule::SetViewSize(int32_t width, int32_t height) {
  // Rounding puts the odd pixel left of the centre: around 0, width 800 spans -400 to 400, and
  // width 801 spans -401 to 400. The height is split the same way.
  view_.left = centre_x_ - (width + 1) / 2;
  view_.right = view_.left + width;
  view_.top = centre_y_ - (height + 1) / 2;
  view_.bottom = view_.top + height;
  ViewChanged();
}

void ObjectModule::SetViewCentre(int32_t x, int32_t y) {
  // Moves the rectangle by the change of centre, so its size and its rounding stay as SetViewSize
  // made them.
  view_ = OffsetRect(view_, x - centre_x_, y - centre_y_);
  centre_x_ = x;
  centre_y_ = y;
  ViewChanged();
}

void ObjectModule::ViewChanged() {
  // The draw list is emptied and rebuilt because any object may have entered or left the view. The
  // registry's order does not matter, as each insertion finds its sorted place.
  LockGuard lock(*this);
  while (bottom_) RemoveFromDrawList(bottom_);
  for (auto& [id, record] : registry_) {
    // Refreshed before the insertion, since later insertions compare themselves with the transform
    // in this record.
    record->object->GetTransform(&record->transform);
    Rect b = ObjectBounds(record->transform);
    if (InView(record->transform, b)) {
      InsertIntoDrawList(record.get());
      AddDirtyRect(IntersectRect(b, view_));
    }
  }
}

void ObjectModule::RedrawAll() {
  {
    // Locked just for the marking; RenderPass takes the lock itself.
    LockGuard lock(*this);
    AddDirtyRect(view_);
  }
  RenderPass();
}

double ObjectModule::MaxZInLayer(uint32_t layer) {
  // Starting from 0.0 means that a layer whose objects all have negative depths, as new ones
  // mostly do, answers 0.0.
  double m = 0.0;
  for (auto& [id, record] : registry_) {
    SceneObject* o = record->object;
    if (o->GetLayer() == layer && o->GetZ() > m) m = o->GetZ();
  }
  return m;
}

int32_t ObjectModule::DrawIndexOf(uint32_t id) {
  LockGuard lock(*this);
  // Counting starts at -1: in a list of three the entries answer -1, 0 and 1, and an id that is
  // not in it answers 2.
  int32_t index = -1;
  for (const ObjectRecord* r = bottom_; r; r = r->above) {
    if (r->id == id) return index;
    ++index;
  }
  return index;
}

int ObjectModule::IsDrawOrderValid() {
  LockGuard lock(*this);
  const ObjectRecord* prev = nullptr;
  for (const ObjectRecord* r = bottom_; r; r = r->above) {
    // Compares the recorded transforms of neighbours, the same values insertion sorts by. The id
    // order among equal depths is not checked.
    if (prev) {
      if (r->transform.layer < prev->transform.layer) return 0;
      if (r->transform.layer == prev->transform.layer && r->transform.z < prev->transform.z) return 0;
    }
    prev = r;
  }
  return 1;
}

void ObjectModule::SetHitThreshold(double threshold) { hit_threshold_ = threshold; }

void ObjectModule::SetFullRedraw(int flag) {
  full_redraw_ = flag;
  if (flag && GetCore()) GetCore()->Wake();
}

bool ObjectModule::InView(const ObjectTransform& t, const Rect& bounds) const {
  // A rectangle that leaves no area inside the view counts as out of view, so such an object stays
  // off the draw list.
  return IsDrawn(t) && !IsRectEmpty(IntersectRect(bounds, view_));
}

void ObjectModule::ObjectChanged(SceneObject* object) {
  if (!object) return;
  ObjectRecord* rec = FindRecord(object->GetID());
  // The id may be unknown here, or registered for a different object; in both cases there is no
  // record to update.
  if (!rec || rec->object != object) return;

  LockGuard lock(*this);
  const ObjectTransform& t = object->Transform();
  // Compared while the record still holds the old transform, which is needed below to mark the
  // area the object leaves.
  const bool unchanged = SameTransform(rec->transform, t);
  // Hidden before and now: nothing on screen to mend, nothing to measure.
  if (!rec->drawn && !IsDrawn(t)) {
    // Nothing is marked, but the record still follows the object.
    if (!unchanged) rec->transform = t;
    return;
  }
  // Drawn where it was, its area marked by its last change and the dirty
  // list not changed since (a new view marks every drawn object again):
  // marking it again would change nothing. Views refresh their layers many
  // times between two render passes.
  if (unchanged && rec->drawn && rec->marked_at == dirty_.Changes()) {
    if (GetCore()) GetCore()->Wake();
    return;
  }
  Rect n = ObjectBounds(t);
  bool in_view = InView(t, n);
  // An object neither drawn before nor now changes nothing on screen.
  if (rec->drawn || in_view) {
    // With the same geometry the old and new areas coincide, and marking the new one is enough.
    if (!SameGeometry(rec->transform, t)) AddDirtyRect(ObjectBounds(rec->transform));
    AddDirtyRect(n);
    // Read after both rectangles are added, so the count includes this object's own marks and an
    // identical refresh can return early.
    rec->marked_at = dirty_.Changes();
  }
  // Drawn before and now at the same layer and depth: its place in the draw
  // order stands, and taking it out to put it back would only cost.
  const bool same_place = rec->drawn && in_view && rec->transform.layer == t.layer && rec->transform.z == t.z;
  // Must come after the old bounds are marked and before a later insertion compares itself with
  // this record.
  if (!unchanged) rec->transform = t;
  if (same_place) return;
  if (rec->drawn) RemoveFromDrawList(rec);
  if (in_view) InsertIntoDrawList(rec);
}

void ObjectModule::InsertIntoDrawList(ObjectRecord* record) {
  if (record->drawn) RemoveFromDrawList(record);
  record->drawn = true;
  SceneObject* o = record->object;
  uint32_t layer = o->GetLayer();
  double z = o->GetZ();
  uint32_t id = o->GetID();
  ObjectRecord* pos = bottom_;
  // Walks up to the first entry that sorts after the new one. Layer 1, z 5, id 7 passes an entry
  // at layer 0 and one at layer 1, z 5, id 3, and stops at layer 1, z 8.
  for (; pos; pos = pos->above) {
    const ObjectRecord* e = pos;
    uint32_t el = e->transform.layer;
    double ez = e->transform.z;
    if (layer < el || (layer == el && z < ez) || (layer == el && z == ez && id < e->id)) break;
  }
  // Below `pos`, or on top when there is none.
  record->above = pos;
  // With no entry above, the old top becomes the lower neighbour; in an empty list that is null
  // and the record becomes bottom_ as well.
  record->below = pos ? pos->below : top_;
  if (record->below) {
    record->below->above = record;
  } else {
    bottom_ = record;
  }
  if (pos) {
    pos->below = record;
  } else {
    top_ = record;
  }
}

void ObjectModule::RemoveFromDrawList(ObjectRecord* record) {
  if (!record->drawn) return;
  record->drawn = false;
  // An end of the list has no neighbour on that side, so bottom_ or top_ moves instead.
  // ViewChanged relies on bottom_ advancing with each removal.
  if (record->below) {
    record->below->above = record->above;
  } else {
    bottom_ = record->above;
  }
  if (record->above) {
    record->above->below = record->below;
  } else {
    top_ = record->below;
  }
  record->below = record->above = nullptr;
}

std::vector<uint32_t> ObjectModule::DrawOrder() const {
  std::vector<uint32_t> ids;
  for (const ObjectRecord* r = bottom_; r; r = r->above) ids.push_back(r->id);
  return ids;
}

int ObjectModule::Deliver(const EngineEvent* event, bool completion) {
  if (!event) return 0;
  SceneObject* target = FindObjectById(event->target);
  if (!target) return 0;
  // While the id is on this stack, RemoveObject postpones deleting the target, so the object
  // outlives its own handler.
  handling_.push_back(event->target);
  int result = completion ? target->OnEvent2(event) : target->OnEvent(event);
  handling_.pop_back();
  return result;
}

int ObjectModule::DeliverEvent(const EngineEvent* event) { return Deliver(event, false); }

int ObjectModule::DeliverEvent2(const EngineEvent* event) { return Deliver(event, true); }

int ObjectModule::QueueEvent(const EngineEvent* event) {
  if (!event) return 1;
  // The caller keeps its event; the module delivers this copy later. The answer is 1 even when the
  // event is dropped.
  void* block = event_pool_.Alloc(sizeof(EngineEvent));
  if (!block) {
    WriteGameLog("ObjectModule::QueueEvent---->no event pool, event %u for object %u dropped", event->code,
                 event->target);
    return 1;
  }
  auto* copy = new (block) EngineEvent(*event);
  // Without a core no message would come back to deliver and free the copy, so it is returned to
  // the pool here.
  if (!GetCore()) {
    event_pool_.Free(copy);
    return 1;
  }
  PostToModule(kObjectModuleId, module_msg::kQueuedEvent, reinterpret_cast<uintptr_t>(copy), 0);
  return 1;
}

void ObjectModule::AddDirtyRect(const Rect& rect) {
  dirty_.Add(rect, view_);
  if (GetCore()) GetCore()->Wake();
}

Rect ObjectModule::ObjectBounds(const ObjectTransform& t) const {
  Rect b = RotatedBounds(t);
  // A clipped object shows nothing outside its clip rectangle, so neither its dirty area nor its
  // view test reaches beyond it.
  if (t.flags & OBJECT_CLIP) b = IntersectRect(b, t.clip);
  return b;
}

void ObjectModule::SetObjectFactory(std::unique_ptr<SceneObjectFactory> factory) { factory_ = std::move(factory); }

void ObjectModule::SetMinimisedProbe(std::function<bool()> probe) { minimised_ = std::move(probe); }

void ObjectModule::RenderPass() {
  if (dirty_.Empty()) return;
  // Returning before the list is cleared keeps the dirty rectangles for a pass after the window is
  // restored.
  if (minimised_ && minimised_()) return;

  auto* list = new RenderList;
  {
    LockGuard lock(*this);
    list->view_centre_x = centre_x_;
    list->view_centre_y = centre_y_;
    // The records come from this pool, so the list carries it along for whoever frees them.
    list->pool = &draw_pool_;
    DrawRecord* last = nullptr;
    // Copies the object's transform, with its position moved to window coordinates, and links the
    // record at the end, so the painter gets the objects bottom first. An object for which the
    // pool has no block is left out.
    auto append = [&](SceneObject* o, ImageFrame* image) {
      void* block = draw_pool_.Alloc(sizeof(DrawRecord));
      if (!block) return;
      auto* rec = new (block) DrawRecord;
      o->GetTransform(&rec->transform);
      rec->transform.x -= view_.left;
      rec->transform.y -= view_.top;
      rec->image = image;
      if (last) {
        last->next = rec;
      } else {
        list->first = rec;
      }
      last = rec;
    };

    const std::vector<Rect>& dirty = dirty_.Rects();
    if (!full_redraw_) {
      list->rect_count = static_cast<int32_t>(dirty.size());
      list->rects = new Rect[dirty.size()];
      // Scene to window: with the view's left edge at -400, a dirty left edge of -390 becomes 10.
      for (size_t i = 0; i < dirty.size(); ++i) list->rects[i] = OffsetRect(dirty[i], -view_.left, -view_.top);
      for (ObjectRecord* r = bottom_; r; r = r->above) {
        ImageFrame* image = r->object->GetImage();
        if (!image) continue;
        const ObjectTransform& t = r->object->Transform();
        for (const Rect& d : dirty) {
          if (RotatedRectIntersects(d, t)) {
            append(r->object, image);
            // One touching rectangle is enough; going on would append the object once for each
            // dirty rectangle it meets.
            break;
          }
        }
      }
    } else {
      list->rect_count = 1;
      list->rects = new Rect[1];
      // The whole view in window coordinates, so a view of 800 by 600 gives 0, 0, 800, 600.
      list->rects[0] = Rect{0, 0, view_.right - view_.left, view_.bottom - view_.top};
      for (ObjectRecord* r = bottom_; r; r = r->above) {
        if (ImageFrame* image = r->object->GetImage()) append(r->object, image);
      }
    }
    // Cleared after the rectangles are copied, as dirty refers to the list's own storage, and
    // still under the lock; what is marked later belongs to the next pass.
    dirty_.Clear();
  }
  // The painter takes the list over; with no painter nobody else would free it.
  if (!FindModule(kPaintModuleId)) {
    FreeRenderList(list);
    return;
  }
  SendToModule(kPaintModuleId, module_msg::kRender, reinterpret_cast<uintptr_t>(list), 0);
}
