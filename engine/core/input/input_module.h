#pragma once
// Engine module 1005: turns the host window's mouse, wheel and keyboard
// messages into input events and emits them through the routes of the object
// under the pointer (or with the focus) and of the standing listener. It
// tracks hover, focus, double clicks, drags, the pointer resting, the pointer
// entering and leaving the window, and the mouse cursor. Events reach objects
// on ObjectModule's next run, never during the input call.
#include <cstdint>

#include "engine/core/modules/engine_event.h"
#include "engine/core/modules/engine_module.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/input/route_emitter.h"
#include "platform/input/cursor.h"

class ObjectModule;

class InputModule : public EngineModule {
 public:
  static constexpr uint32_t kRunInterval = 100;
  static constexpr uint32_t kMaxQueue = 1024;
  static constexpr uint32_t kPoolBlocks = 64;
  static constexpr uint32_t kDefaultRestDelay = 500;
  static constexpr uint32_t kDoubleClickInterval = 500;

  InputModule();
  ~InputModule() override;

  int Initial() override;
  void Release() override;
  int Run() override;
  // Busy while a button is held; otherwise until the pointer counts as
  // resting. The pointer leaving the window is seen at the host's slowest tick.
  uint32_t IdleFor(uint32_t now) const override;
  uint32_t GetID() const override { return kInputModuleId; }
  const char* GetName() const override { return "InputModule"; }
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetMaxQueue() const override { return kMaxQueue; }

  // Window pixels.
  virtual void OnMouseMove(int32_t x, int32_t y);
  // The point is the screen position, unused; delta is a signed 16-bit value.
  virtual void OnMouseWheel(int32_t x, int32_t y, int32_t delta);
  virtual void OnLButtonDown(int32_t x, int32_t y);
  virtual void OnLButtonUp(int32_t x, int32_t y);
  virtual void OnLButtonDblClk(int32_t x, int32_t y);
  virtual void OnRButtonDown(int32_t x, int32_t y);
  virtual void OnRButtonUp(int32_t x, int32_t y);
  virtual void OnMButtonDown(int32_t x, int32_t y);
  virtual void OnMButtonUp(int32_t x, int32_t y);
  virtual void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags);
  virtual void OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags);
  // One byte of text; a GBK character comes as two calls, lead byte first.
  virtual void OnChar(uint32_t c);
  // The host window lost the keyboard focus.
  virtual void OnKillFocus();
  // Scene point; 0 for id 0 or an id without object.
  virtual int HitTestObject(int32_t x, int32_t y, uint32_t id);
  virtual int IsInModalScope(uint32_t id);
  // At a pointer position.
  virtual void TrackHover(int32_t x, int32_t y);
  // Window point in, pointer position out.
  virtual void MovePointer(plat::POINT* point);
  virtual void FreeDelivered(EngineEvent* block);
  virtual void RefreshHover();
  virtual void OnInputHook(uintptr_t /*a*/, uintptr_t /*b*/) {}
  virtual void ClearHover();
  // The host window calls it on WM_SETCURSOR.
  virtual void ApplyCursor();
  virtual void SetRestDelay(uint32_t ms) { rest_delay_ = ms; }
  virtual void SetModalObject(uint32_t id) { modal_ = id; }
  // Answers the previous listener.
  virtual uint32_t SetListener(uint32_t id);
  // Answers the previous focus, or 0 when nothing changed.
  virtual uint32_t SetFocus(uint32_t id);
  virtual void SetCursorShape(plat::HCURSOR cursor);
  virtual void ShowSystemCursor(int on);
  virtual void AddListenerRoute(uint32_t input_code, const EngineEvent* event);
  virtual void RemoveListenerRoutes(uint32_t input_code);
  // 0 when the object is missing or has no route for an input code.
  virtual int Dispatch(uint32_t code, uint32_t id);

  InputSnapshot* GetInputState(InputSnapshot* out) const;

  uint32_t GetListener() const { return listener_; }
  uint32_t GetModalObject() const { return modal_; }
  plat::HCURSOR GetCursorShape() const { return cursor_; }
  int IsSystemCursorShown() const { return system_cursor_shown_; }
  int IsInputOn() const { return enabled_; }
  int IsPointerInWindow() const { return pointer_in_window_; }
  MemoryPool& SnapshotPool() { return snapshot_pool_; }
  MemoryPool& EventPool() { return event_pool_; }

 private:
  ObjectModule* Objects() const;
  RoutePools Pools() { return RoutePools{&event_pool_, &snapshot_pool_}; }
  // The listener, then `second`.
  void SendBoth(uint32_t code, uint32_t second);
  void SetFlags(uint32_t bits, bool on);
  bool Has(uint32_t bits) const { return (state_.input_flags & bits) != 0; }
  void CheckWindowPointer();

  InputSnapshot state_;
  // The window point the pointer position was last made from: hit tests use
  // it, so that they test the scene point under the pointer.
  plat::POINT window_point_;
  uint32_t pending_lead_byte_ = 0;
  MemoryPool snapshot_pool_;
  MemoryPool event_pool_;
  uint32_t listener_ = 0;
  uint32_t rest_delay_ = kDefaultRestDelay;
  uint32_t rest_elapsed_ = 0;
  uint32_t last_down_time_ = 0;
  int32_t last_down_x_ = 0;
  int32_t last_down_y_ = 0;
  uint32_t double_click_interval_ = kDoubleClickInterval;
  uint32_t last_run_time_ = 0;
  uint32_t quiet_since_ = 0;  // the core's activity count at the end of the last run
  plat::HCURSOR cursor_ = 0;
  int system_cursor_shown_ = 1;
  int pointer_in_window_ = 0;
  int first_press_done_ = 0;
  int enabled_ = 1;
  uint32_t modal_ = 0;
};
