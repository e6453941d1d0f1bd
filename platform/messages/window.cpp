/*
 * Routes posts, sends and destruction by handle through the window table to the thread that owns
 * the window. Posts are queued there; a send runs the procedure directly on the owner's thread and
 * otherwise goes through the caller's own queue. Destruction marks the window, sends WM_DESTROY,
 * removes the handle and then clears the queue.
 */
#include "platform/messages/window.h"

#include "platform/messages/window_table.h"

namespace plat {

Window::~Window() {
  HWND h = hwnd_.load();
  if (h == 0) return;
  // Looked up before Remove, after which the handle finds no owner.
  auto queue = WindowTable::Get().OwnerOf(h);
  WindowTable::Get().Remove(h);
  if (queue) queue->ForgetWindow(h);
}

bool Window::CreateMessageOnly() {
  if (hwnd_.load() != 0) return false;
  MessageQueue& q = MessageQueue::Current();
  return WindowTable::Get().Add(this, q.shared_from_this()) != 0;
}

bool Window::Destroy() { return DestroyWindow(hwnd_.load()); }

LRESULT Window::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == 0) return false;
  return WindowTable::Get().PostTo(Msg{hwnd, message, wParam, lParam, 0});
}

bool SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t timeout_ms,
                        LRESULT* result) {
  if (result) *result = 0;
  auto owner = WindowTable::Get().OwnerOf(hwnd);
  if (!owner) return false;
  // A thread cannot wait for itself to answer, so this is a plain call and timeout_ms plays no
  // part.
  if (owner->thread_id() == GetCurrentThreadId())
    return WindowTable::Get().Call(hwnd, message, wParam, lParam, result);
  return MessageQueue::Current().SendTo(owner, hwnd, message, wParam, lParam, timeout_ms, result);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  SendMessageTimeout(hwnd, message, wParam, lParam, kInfinite, &r);
  return r;
}

bool DestroyWindow(HWND hwnd) {
  WindowTable& table = WindowTable::Get();
  if (!table.BeginDestroy(hwnd)) return false;
  auto queue = table.OwnerOf(hwnd);
  table.Call(hwnd, WM_DESTROY, 0, 0, nullptr);
  table.Remove(hwnd);
  // After Remove, since PostTo then refuses the handle and nothing new can follow the purge.
  if (queue) queue->ForgetWindow(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) { return hwnd != 0 && WindowTable::Get().OwnerOf(hwnd) != nullptr; }

ThreadId GetWindowThreadId(HWND hwnd) {
  auto q = WindowTable::Get().OwnerOf(hwnd);
  return q ? q->thread_id() : 0;
}

}  // namespace plat
