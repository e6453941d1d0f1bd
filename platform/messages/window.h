#pragma once
// Windows as 32-bit handles bound to the thread that creates them. A window's
// procedure only ever runs on that thread: posts go to its queue, sends from
// other threads wait there until that thread's loop takes them.
//
// Destroy a window on its own thread. A derived class that handles WM_DESTROY
// must call Destroy() in its own destructor: by the time the base destructor
// runs, the derived procedure is gone, so the base only unregisters the handle.
#include <atomic>
#include <cstdint>

#include "platform/messages/message_queue.h"
#include "platform/messages/win_messages.h"

namespace plat {

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A message-only window: it has no surface and is never shown.
  [[nodiscard]] bool CreateMessageOnly();
  bool Destroy();

  HWND handle() const { return hwnd_.load(); }
  ThreadId thread_id() const { return thread_; }

 protected:
  // Unhandled messages answer 0.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  friend class WindowTable;
  std::atomic<HWND> hwnd_{0};
  ThreadId thread_ = 0;
};

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// 0 when the window is gone or its thread ended before answering.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// False on failure or when the receiver did not take the message in time (it is
// then withdrawn and never handled).
bool SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t timeout_ms,
                        LRESULT* result);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// The owning thread, 0 for no window.
ThreadId GetWindowThreadId(HWND hwnd);

}  // namespace plat
