#pragma once
// The frame's second message thread. It owns the wait tip and a hidden window,
// and it is the owner thread of the server connection: every received message
// arrives here and is passed on to the frame window, or freed when there is
// no frame window yet. The UI thread talks to it only by thread messages.
//
// Stopping is cooperative: the quit message, then a bounded wait. A thread
// that does not end in time is left to end on its own; what it uses stays
// alive with it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/messages/message_queue.h"
#include "platform/messages/window.h"

class WaitTipDlg;

class CGameCommThread {
 public:
  // Thread messages.
  static constexpr plat::UINT kSetTargetWnd = 0x854D;  // wParam: the frame window
  static constexpr plat::UINT kQuitThread = 0x854E;
  // wParam: a text made by NewTipText, or 0 to hide; lParam: seconds until the
  // tip hides itself, 0 for never. The thread frees the text.
  static constexpr plat::UINT kShowWaitTip = 0x8550;
  static constexpr uint32_t kStopWaitMs = 1000;

  explicit CGameCommThread(std::string skin_ini_path);
  ~CGameCommThread();
  CGameCommThread(const CGameCommThread&) = delete;
  CGameCommThread& operator=(const CGameCommThread&) = delete;

  // Starts the thread and waits until its windows exist.
  [[nodiscard]] bool Start();
  // Posts the quit message and waits at most `wait_ms`; true when the thread ended.
  bool Stop(uint32_t wait_ms = kStopWaitMs);
  bool running() const { return thread_.joinable(); }

  plat::ThreadId thread_id() const;
  plat::HWND tip_window() const;
  // The tip (its state may be read from any thread); null before Start.
  const WaitTipDlg* tip() const;
  plat::HWND target_window() const;

  // A copy of `text` for kShowWaitTip, with two bytes to spare as the
  // receiver expects; FreeTipText releases one that could not be posted.
  static char* NewTipText(std::string_view text);
  static void FreeTipText(char* text);

 private:
  struct Shared;
  static void Main(std::shared_ptr<Shared> shared);

  std::string skin_ini_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
