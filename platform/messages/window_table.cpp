/*
 * Maps handles to windows, their queues and threads, with one mutex guarding the map. Add and the
 * removals keep each window's own copy of its handle in step with the map. Lookups copy out what
 * they need, and Call releases the lock before it runs a window procedure, which may itself post,
 * send or destroy through this table.
 */
#include "platform/messages/window_table.h"

#include <vector>

#include "platform/messages/window.h"

namespace plat {

WindowTable& WindowTable::Get() {
  // Leaked on purpose: threads may still end while statics are destroyed.
  static WindowTable* table = new WindowTable;
  return *table;
}

HWND WindowTable::Add(Window* w, const std::shared_ptr<MessageQueue>& owner) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!owner) return 0;
  HWND h;
  do {
    // After 0xFFFFFFFF the counter wraps to 0, which means no window and is skipped, as are
    // handles still in use.
    h = next_++;
  } while (h == 0 || windows_.count(h));
  windows_.emplace(h, Entry{w, owner, owner->thread_id()});
  w->hwnd_ = h;
  w->thread_ = owner->thread_id();
  return h;
}

void WindowTable::Remove(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.window->hwnd_ = 0;
  windows_.erase(it);
}

void WindowTable::RemoveThread(ThreadId thread) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->second.queue->thread_id() == thread) {
      it->second.window->hwnd_ = 0;
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<WindowTable::Entry> WindowTable::Find(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return std::nullopt;
  // A copy, whose shared pointer keeps the queue alive even if the entry is erased meanwhile.
  return it->second;
}

std::shared_ptr<MessageQueue> WindowTable::OwnerOf(HWND hwnd) {
  auto e = Find(hwnd);
  return e ? e->queue : nullptr;
}

bool WindowTable::PostTo(const Msg& m) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = windows_.find(m.hwnd);
  // Post runs with mu_ held, so it must not call back into this table: the mutex is not recursive.
  return it != windows_.end() && it->second.queue->Post(m);
}

bool WindowTable::Call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  Window* window = nullptr;
  {
    // Every dispatch asks: the window alone, not a share of its queue.
    std::lock_guard<std::mutex> lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.thread != GetCurrentThreadId()) return false;
    window = it->second.window;
  }
  // Safe outside the lock: only this thread may destroy the window.
  LRESULT r = window->WindowProc(message, wParam, lParam);
  if (result) *result = r;
  return true;
}

bool WindowTable::BeginDestroy(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = windows_.find(hwnd);
  // A handler of WM_DESTROY that destroys its window again gets false here instead of recursing.
  if (it == windows_.end() || it->second.destroying) return false;
  if (it->second.queue->thread_id() != GetCurrentThreadId()) return false;
  it->second.destroying = true;
  return true;
}

}  // namespace plat
