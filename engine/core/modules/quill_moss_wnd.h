#pragma once
// The window the engine lives in. It owns the GameCore, creates and loads the
// five modules, registers the caller's root board, ticks the engine from a
// 5 ms timer and turns the window's messages into engine calls: paint into a
// present, size changes into new buffer and view sizes, mouse and keyboard
// into InputModule calls. The frame's main window derives from it.
//
// When nothing animates the engine sleeps: after a tick whose modules have
// nothing due within two ticks, the timer is set to the next deadline (at
// most kIdleTickMs away), and the first message to the window or change made
// to the engine sets the fast tick again.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/modules/game_core.h"
#include "engine/core/modules/scene_object.h"
#include "platform/input/cursor_clip.h"
#include "platform/messages/window.h"

class ResourceModule;
class InputModule;
class WindowPresenter;

class CQuillMossWnd : public plat::Window {
 public:
  static constexpr const char* kClassName = "CQuillMossWnd";
  static constexpr uint32_t kFirstTimerId = 19840323;
  static constexpr uint32_t kTickMs = 5;
  static constexpr uint32_t kIdleTickMs = 250;

  CQuillMossWnd();
  ~CQuillMossWnd() override;

  // `title` is GBK; `rect` gives the window's place and client size. Without
  // a display service the window exists for messages only.
  // The system's caption and border (WS_CAPTION).
  static constexpr uint32_t kCaptionStyle = 0x00C00000;
  // Shown maximised (WS_MAXIMIZE); the rectangle is then where it is restored to.
  static constexpr uint32_t kMaximizeStyle = 0x01000000;
  [[nodiscard]] virtual bool Create(std::string_view title, uint32_t style, uint32_t ex_style, const plat::RECT& rect,
                      plat::HWND parent);
  // `resources` (owned from here on) or a new ResourceModule.
  virtual void StartEngine(SceneObject* root, ResourceModule* resources = nullptr);
  virtual void OnResize();
  virtual void OnTick();
  virtual int32_t GetWidth() const { return width_; }
  virtual int32_t GetHeight() const { return height_; }

  GameCore& GetCore() { return core_; }
  SceneObject* GetRootObject() const { return root_; }
  uint32_t GetTimerId() const { return timer_id_; }
  // The engine timer's current period: kTickMs, or longer while idle.
  uint32_t GetTickPeriod() const { return tick_period_; }
  static void TimerProc(plat::HWND hwnd, plat::UINT message, uintptr_t id, uint32_t time);

  // Installed into ObjectModule when the engine starts: the layer that
  // defines the object classes says how they are made.
  void SetObjectFactory(std::unique_ptr<SceneObjectFactory> factory);
  // Where the painter shows its frames; the screen when none is set.
  void SetPresenter(std::unique_ptr<WindowPresenter> presenter);

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;

  // Loads one module into the core; the engine's start goes through here.
  virtual int32_t LoadEngineModule(EngineModule* module, int enable, int guarded);

  virtual void OnPaint();
  virtual void OnSize(plat::WPARAM kind, int32_t width, int32_t height);
  virtual void OnDestroy();
  virtual plat::LRESULT OnCopyData(plat::WPARAM from, plat::LPARAM data);
  virtual void OnKillFocus();
  InputModule* Input() const;

  // Back to the fast tick (the owner thread); the engine leaves its idle state.
  void WakeTick();

 private:
  SceneObject* root_ = nullptr;
  uint32_t timer_id_ = 0;
  uint32_t tick_period_ = 0;
  plat::ThreadId owner_thread_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  GameCore core_;
  std::unique_ptr<SceneObjectFactory> factory_;
  std::unique_ptr<WindowPresenter> presenter_;
  bool on_screen_ = false;
};
