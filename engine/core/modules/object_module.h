#pragma once
// Engine module 1002: owns every scene object. It gives each its id, keeps
// them by id and in draw order, maps the window onto the scene through the
// view rectangle, finds the object under a point, delivers events now or on
// its next run, steps the timed actions and, once per run, hands the painter
// the dirty rectangles and what to draw in them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/paint/dirty_rect_list.h"
#include "engine/core/modules/engine_event.h"
#include "engine/core/modules/engine_module.h"
#include "engine/core/util/make_rect.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/paint/object_transform.h"
#include "engine/core/paint/render_list.h"
#include "engine/core/modules/scene_object.h"
#include "engine/core/modules/timed_action_list.h"
#include "platform/messages/sync.h"

class ObjectModule : public EngineModule {
 public:
  static constexpr uint32_t kMaxQueue = 1048576;
  static constexpr double kInitialHitThreshold = -9999999.99999;
  static constexpr uint32_t kPoolBlocks = 64;
  static constexpr uint32_t kActionBlockSize = sizeof(TimedAction);
  static constexpr uint32_t kGroupBlockSize = sizeof(ActionGroup);

  ObjectModule();
  ~ObjectModule() override;

  int Initial() override;
  void Release() override;
  int Run() override;
  uint32_t GetID() const override { return kObjectModuleId; }
  const char* GetName() const override { return "ObjectModule"; }
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetMaxQueue() const override { return kMaxQueue; }
  // Busy while anything is to be drawn, removed or delivered; otherwise
  // until the next timed action is due.
  uint32_t IdleFor(uint32_t now) const override;

  // Registers a constructed object; ownership passes to the module. The new
  // object takes the parent's owner.
  virtual void AddObject(SceneObject* object, SceneObject* parent);
  // Made by the installed factory, then registered; nullptr without one.
  virtual SceneObject* NewObject(SceneObject* parent);
  virtual SceneObject* NewPicture(const ImageDesc& desc, SceneObject* parent);
  virtual SceneObject* NewCanvas(int32_t width, int32_t height, uint32_t color_key, SceneObject* parent);
  // Unregisters and deletes the object; an object whose own handler is
  // running is removed on the next run instead.
  virtual void RemoveObject(uint32_t id);
  // Window coordinates; the highest layer wins, then the highest z.
  virtual SceneObject* ObjectAtPoint(int32_t wx, int32_t wy);
  // The object itself or its nearest focusable ancestor; 0 for none.
  virtual uint32_t FindFocusableAncestor(uint32_t id);
  // The first registered object of that name.
  virtual SceneObject* FindObjectByName(const char* name);
  virtual SceneObject* FindObjectById(uint32_t id);
  virtual void SetViewSize(int32_t width, int32_t height);
  virtual void SetViewCentre(int32_t x, int32_t y);
  // Marks the whole view dirty and renders at once.
  virtual void RedrawAll();
  // Never below 0.0.
  virtual double MaxZInLayer(uint32_t layer);
  // -1 for the bottom entry; the entry count - 1 when not drawn.
  virtual int32_t DrawIndexOf(uint32_t id);
  virtual int IsDrawOrderValid();
  virtual void SetHitThreshold(double threshold);
  virtual void SetFullRedraw(int flag);
  // Re-reads the object's transform and marks what it left and covers.
  virtual void ObjectChanged(SceneObject* object);
  // The target's OnEvent result; 0 when no object has the id.
  virtual int DeliverEvent(const EngineEvent* event);
  // Delivers a copy on the next run.
  virtual int QueueEvent(const EngineEvent* event);
  virtual int DeliverEvent2(const EngineEvent* event);
  // Zeroed records with the next action id; null without the pools.
  virtual TimedAction* NewTimedAction() { return actions_.NewAction(); }
  virtual ActionGroup* NewActionGroup() { return actions_.NewGroup(); }

  uint32_t GetObjectCount() const { return static_cast<uint32_t>(registry_.size()); }
  uint32_t CountPendingActions() const { return actions_.CountPending(); }
  Rect GetViewRect() const { return view_; }
  int32_t GetViewCentreX() const { return centre_x_; }
  int32_t GetViewCentreY() const { return centre_y_; }

  // Scene rectangle, clipped to the view and merged into the dirty list.
  void AddDirtyRect(const Rect& rect);
  const std::vector<Rect>& DirtyRects() const { return dirty_.Rects(); }
  // RotatedBounds, limited to the clip rectangle for a clipped object.
  Rect ObjectBounds(const ObjectTransform& t) const;
  void RenderPass();

  // Object ids bottom first.
  std::vector<uint32_t> DrawOrder() const;

  // The layer that defines the object classes installs how they are made.
  void SetObjectFactory(std::unique_ptr<SceneObjectFactory> factory);
  SceneObjectFactory* GetObjectFactory() const { return factory_.get(); }
  // Asked before each render pass; nothing is rendered while it answers
  // true (the application's main window is minimised).
  void SetMinimisedProbe(std::function<bool()> probe);

  MemoryPool& EventPool() { return event_pool_; }
  MemoryPool& DrawPool() { return draw_pool_; }
  MemoryPool& ActionPool() { return action_pool_; }
  MemoryPool& GroupPool() { return group_pool_; }
  TimedActionList& Actions() { return actions_; }

 private:
  struct ObjectRecord {
    SceneObject* object = nullptr;
    uint32_t id = 0;
    ObjectTransform transform;  // as last seen by the module
    bool drawn = false;
    // Neighbours in the draw list while drawn: linked through the records,
    // as an object shown and hidden again and again would otherwise cost a
    // list node each time.
    ObjectRecord* below = nullptr;
    ObjectRecord* above = nullptr;
    // The dirty list's change count just after the object's change last
    // marked its area (0: never). An equal count later means the list still
    // holds that area: between clears it only grows, and a clear counts.
    uint64_t marked_at = 0;
  };

  class LockGuard {
   public:
    explicit LockGuard(ObjectModule& m) : m_(m) {
      m_.lock_.Enter();
      m_.lock_depth_ = 1;
    }
    ~LockGuard() {
      m_.lock_depth_ = 0;
      m_.lock_.Leave();
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

   private:
    ObjectModule& m_;
  };

  // The registered record of the id, or null.
  ObjectRecord* FindRecord(uint32_t id);
  void RemoveObjectNow(uint32_t id);
  void RemoveByMessage(uintptr_t object, uintptr_t id);
  void DestroyRecord(std::unique_ptr<ObjectRecord> record);
  void ViewChanged();
  void InsertIntoDrawList(ObjectRecord* record);
  void RemoveFromDrawList(ObjectRecord* record);
  bool InView(const ObjectTransform& t, const Rect& bounds) const;
  bool IsHandling(uint32_t id) const;
  void RunDeferredRemovals();
  void DestroyAll();
  int Deliver(const EngineEvent* event, bool completion);

  uint32_t id_counter_ = 0;
  // By id, which is also registration order. Hashed: every change of every
  // object looks its record up, and the few walks that need the order sort.
  std::unordered_map<uint32_t, std::unique_ptr<ObjectRecord>> registry_;
  // Records last found, by the low bits of their ids: the same few objects
  // are looked up again and again (a view's layers on each of their many
  // refreshes, a bar's buttons), and a hashed lookup each time costs. A slot
  // answers from what it holds, reading no record; a removal empties it.
  struct Recent {
    uint32_t id = 0;  // 0: empty (ids start at 1)
    SceneObject* object = nullptr;
    ObjectRecord* record = nullptr;
  };
  static constexpr uint32_t kRecentSlots = 256;
  std::array<Recent, kRecentSlots> recent_{};
  ObjectRecord* bottom_ = nullptr;  // the draw list, bottom first
  ObjectRecord* top_ = nullptr;

  int32_t centre_x_ = 0;
  int32_t centre_y_ = 0;
  Rect view_;

  DirtyRectList dirty_;
  int full_redraw_ = 0;
  double hit_threshold_ = kInitialHitThreshold;

  MemoryPool event_pool_;
  MemoryPool draw_pool_;
  MemoryPool action_pool_;
  MemoryPool group_pool_;
  TimedActionList actions_{*this};

  std::unique_ptr<SceneObjectFactory> factory_;
  std::function<bool()> minimised_;

  plat::CriticalSection lock_;
  uint32_t lock_depth_ = 0;

  // Objects whose OnEvent is running, innermost last.
  std::vector<uint32_t> handling_;
  // Depth of object deletions in progress (a parent's destructor removing
  // its children).
  int destroying_ = 0;
  std::vector<uint32_t> deferred_removals_;
};
