#pragma once
// The process's table of window handles. Handles are small numbers, never
// reused while the process runs (until 2^32 windows later), so a stale handle
// finds nothing instead of another window.
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/messages/message_queue.h"
#include "platform/messages/win_messages.h"

namespace plat {

class Window;

class WindowTable {
 public:
  static WindowTable& Get();

  // Binds `w` to `owner`'s thread; 0 when the queue is closed.
  HWND Add(Window* w, const std::shared_ptr<MessageQueue>& owner);
  // Forgets the handle and clears the window's copy of it.
  void Remove(HWND hwnd);
  // Forgets every window of a thread that ends.
  void RemoveThread(ThreadId thread);

  // The owner's queue of a live window.
  std::shared_ptr<MessageQueue> OwnerOf(HWND hwnd);
  // Queues `m` for the window while the table is held, so a window being
  // destroyed cannot receive a message after its queue was purged.
  [[nodiscard]] bool PostTo(const Msg& m);
  // Runs the window procedure; refused unless the calling thread owns it.
  bool Call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Marks the window as being destroyed; false when it is not a live window
  // of the calling thread or already on its way out.
  [[nodiscard]] bool BeginDestroy(HWND hwnd);

 private:
  struct Entry {
    Window* window;
    std::shared_ptr<MessageQueue> queue;
    ThreadId thread = 0;  // the queue's
    bool destroying = false;
  };
  [[nodiscard]] std::optional<Entry> Find(HWND hwnd);

  std::mutex mu_;
  std::unordered_map<HWND, Entry> windows_;
  HWND next_ = 0x10000;
};

}  // namespace plat
