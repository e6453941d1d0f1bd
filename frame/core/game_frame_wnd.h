#pragma once
// The frame's main window: the engine's host window with the frame's own
// messages. For now it takes the start message, passes received server
// messages to the notification path (freeing them until there is one) and
// ends the program's message loop when it is destroyed.
#include <cstdint>

#include "engine/core/quill_moss_wnd.h"

class CGameFrameApp;

class CGameFrameWnd : public CQuillMossWnd {
 public:
  // The window style the application creates the main window with.
  static constexpr uint32_t kMainStyle = 0x23080000;

  explicit CGameFrameWnd(CGameFrameApp* app);
  ~CGameFrameWnd() override;

  // The table is entered: the statistics timer starts.
  virtual void OnTableEntered() {}
  // Received server messages; the records are ours to free.
  virtual void OnServerMessage(plat::WPARAM head, plat::LPARAM message);

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnDestroy() override;
  virtual void OnClose();
  virtual void OnStart();
  // Records the hall link delivers (from the hall window only).
  plat::LRESULT OnCopyData(plat::WPARAM from, plat::LPARAM data) override;

  CGameFrameApp* app() const { return app_; }

 private:
  CGameFrameApp* app_;
};
