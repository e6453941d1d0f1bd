#pragma once
// Per-thread message queues: posted and sent messages, quit, timers and the
// wait that blocks a thread until one of them arrives.
//
// A thread gets its queue on its first GetMessage, PeekMessage, window or
// timer; until then PostThreadMessage to it fails (callers that start a worker
// retry until the post succeeds). The queue goes away with its thread, and
// with it the thread's windows: their handles are refused from then on.
//
// Retrieval order, as the code above expects it: sent messages are handled
// first (inside GetMessage/PeekMessage and while the thread itself waits in a
// Send), then posted messages in order, then WM_QUIT, then WM_TIMER. A timer
// never has more than one WM_TIMER pending and is rescheduled when its
// message is removed, so a slow handler is not flooded.
//
// The wait is poll() on an eventfd that every post, send and reply writes to.
// AddWaitFd lets a later layer (sockets) add its own descriptors to the same
// wait; their handlers run on the owning thread, inside the wait, and are
// expected to turn readiness into posted messages (the sockets' own handlers
// of SocketSelectHandler excepted, which a server asks for).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/messages/sync.h"  // kInfinite
#include "platform/messages/win_messages.h"

struct epoll_event;
struct pollfd;

namespace plat {

using ThreadId = std::uint32_t;  // small id of a thread, never 0

struct Msg {
  HWND hwnd = 0;  // 0 for a thread message
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uint32_t time = 0;  // tick in ms when it was queued
};

using TimerCallback = std::function<void(HWND hwnd, UINT message, std::uintptr_t id, std::uint32_t time)>;
using WaitFdHandler = std::function<void(short revents)>;
using EpollHandler = std::function<void(const ::epoll_event* events, int count)>;

// A library's own main loop woven into a thread's wait (the browser engine's
// GLib context), whose descriptors and next due time change from one wait to
// the next. Before each wait with the thread's descriptors, `prepare` adds the
// ones it waits on and answers how long the thread may sleep for it (ms;
// negative: as long as it likes, 0: it has work now); after the wait, always,
// `dispatch` gets them back with poll()'s results, runs what is due and says
// whether it ran anything. A wait in which it did ends as a message would end
// it, so that a waiter sees what the library's callbacks changed.
struct LoopSource {
  std::function<int(std::vector<::pollfd>& fds)> prepare;
  std::function<bool(const ::pollfd* fds, size_t count)> dispatch;
};

enum class PeekMode { kNoRemove, kRemove };

struct SentMessage;

class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
 public:
  // The calling thread's queue, made on first use.
  static MessageQueue& Current();
  // The calling thread's queue, or null while it has none.
  static MessageQueue* CurrentIfAny();
  // Runs on the calling thread each time it takes a message, peeks or waits
  // for one (GetMessage, PeekMessage, Wait), before anything else: for a
  // later layer that leaves work undone while the thread is busy and must do
  // it before the thread looks at its queue again. One for the process,
  // set once.
  static void SetBeforeTake(void (*hook)());
  // The queue of thread `id`, or null when that thread has none (yet or any more).
  static std::shared_ptr<MessageQueue> Find(ThreadId id);

  explicit MessageQueue(ThreadId id);
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  ThreadId thread_id() const { return id_; }

  // Any thread. False once the owning thread has ended.
  [[nodiscard]] bool Post(const Msg& m);

  // The rest is for the owning thread only.
  void PostQuit(int exit_code);
  // Drops a quit no loop has taken: it was meant for a loop that never ran.
  void DiscardQuit();
  // 1 with a message, 0 with WM_QUIT.
  int Get(Msg& out);
  bool Peek(Msg& out, PeekMode mode);
  // Removes the first posted message, else the earliest due timer, that
  // `wanted` accepts; the others stay queued in their order. Neither sent
  // messages nor the wait's descriptors and loop source are served.
  bool TakeIf(Msg& out, const std::function<bool(const Msg&)>& wanted);
  // Blocks until a message can be taken, the loop source ran something, or
  // `timeout_ms` passed; false only then.
  bool Wait(std::uint32_t timeout_ms);

  // hwnd 0 makes a thread timer and ignores `id`: the result is a new id. A
  // window timer with an id already set is restarted with the new period.
  // Returns the id, or 0 on failure. WM_TIMER carries the id in wParam; lParam
  // is nonzero when a callback is set, which DispatchMessage then calls
  // instead of the window procedure.
  std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t period_ms, TimerCallback callback);
  bool KillTimer(HWND hwnd, std::uintptr_t id);
  // The callback of a live timer, for DispatchMessage.
  TimerCallback FindTimerCallback(HWND hwnd, std::uintptr_t id) const;

  // Adds `fd` to the wait; `handler` runs on this thread with poll()'s revents
  // whenever it is ready, while the thread waits in GetMessage/PeekMessage/Wait
  // (not while it waits for the answer to a Send). One handler per fd.
  bool AddWaitFd(int fd, short events, WaitFdHandler handler);
  bool RemoveWaitFd(int fd);
  // For a wait fd that is an epoll set (the sockets'): the queue's wake-up
  // joins that set (edge-triggered, data 0), and while it is the only wait fd
  // the wait is one epoll_wait on it whose events go straight to `handler`
  // (the wake-up's among them). One wait per wake-up instead of a poll and an
  // epoll_wait. Cleared by RemoveWaitFd of the set.
  bool SetEpollWait(int epoll_fd, EpollHandler handler);
  // Runs on this thread each time it is about to sleep in GetMessage or Wait
  // (null: nothing). For a layer whose library reads its descriptor into a
  // queue of its own (the window system's connection): what that read left
  // queued is taken before the descriptor is waited on. One at a time.
  void SetBeforeSleep(std::function<void()> hook);
  // Weaves `source` into the waits that watch the thread's descriptors
  // (GetMessage, PeekMessage, Wait; not a Send's). One at a time; null removes it.
  void SetLoopSource(std::shared_ptr<LoopSource> source);

  // Sends to a window of `receiver`'s thread and waits for the answer, handling
  // messages sent to this thread meanwhile. `timeout_ms` counts until the
  // receiver takes the message: a message not yet taken is withdrawn (so it is
  // never handled later with stale arguments); one already being handled is
  // waited for. Called on this queue's thread.
  // Answers the sent messages this thread is running now (nested ones too)
  // as failed, so that their senders go on while the calls themselves cannot
  // return, as Win32's ReplyMessage does for one. Answered ones stay as they are.
  void ReplyToRunningSends();
  [[nodiscard]] bool SendTo(const std::shared_ptr<MessageQueue>& receiver, HWND hwnd, UINT message, WPARAM wParam,
              LPARAM lParam, std::uint32_t timeout_ms, LRESULT* result);

  // Drops the window's queued messages and timers (any thread); a dropped
  // message that carries records is disposed of (SetMessageDisposer).
  void ForgetWindow(HWND hwnd);
  // Ends the queue: pending senders fail, windows are unregistered, posted
  // messages are dropped as ForgetWindow drops them. Owner only.
  void Close();

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Timer {
    HWND hwnd;
    std::uintptr_t id;
    std::chrono::milliseconds period;
    TimePoint due;
    TimerCallback callback;
  };
  struct WaitFd {
    int fd;
    short events;
    std::shared_ptr<WaitFdHandler> handler;
  };

  bool EnqueueSent(const std::shared_ptr<SentMessage>& s);
  void HandleSent();
  bool Take(Msg& out, bool remove);
  bool HasWork();
  // Wait without the before-take hook, which the caller has run.
  bool WaitForWork(std::uint32_t timeout_ms);
  void ApplyForgotten();
  // Outside the lock: a disposer may post or free as it likes.
  static void DisposeDropped(const std::vector<Msg>& dropped);
  [[nodiscard]] std::optional<TimePoint> NextTimerDue() const;
  // One poll until `until` (none: no limit); `with_fds` adds the AddWaitFd set
  // and the loop source. True when the loop source ran something.
  bool PollOnce(std::optional<TimePoint> until, bool with_fds);
  void Wake();

  const ThreadId id_;
  int wake_fd_ = -1;

  mutable std::mutex mu_;  // guards the members up to timers_
  std::deque<Msg> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  // The sent messages this thread is running, innermost last.
  std::vector<std::shared_ptr<SentMessage>> running_;
  std::vector<HWND> forgotten_;
  // Whether sent_ or forgotten_ may hold anything: set under the lock before
  // the wake-up, so that the owner skips the lock while both are empty.
  std::atomic<bool> any_sent_{false};
  std::atomic<bool> any_forgotten_{false};
  bool quit_ = false;
  int quit_code_ = 0;
  bool closed_ = false;

  // Owner thread only.
  std::vector<Timer> timers_;
  std::uintptr_t next_thread_timer_ = 1;
  std::vector<WaitFd> wait_fds_;
  int epoll_fd_ = -1;
  std::shared_ptr<EpollHandler> epoll_handler_;
  std::shared_ptr<std::function<void()>> before_sleep_;
  std::shared_ptr<LoopSource> loop_source_;
};

// How to free what a posted message carries when it is dropped unread (its
// window went away, or its thread's queue ended): a later layer whose
// messages own records registers one per message number. Null removes it.
using MessageDisposer = void (*)(WPARAM wParam, LPARAM lParam);
void SetMessageDisposer(UINT message, MessageDisposer dispose);

// The calling thread's id (given on first call; does not make a queue).
ThreadId GetCurrentThreadId();

bool PostThreadMessage(ThreadId thread, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exit_code);
int GetMessage(Msg& out);
bool PeekMessage(Msg& out, PeekMode mode);
bool WaitMessage(std::uint32_t timeout_ms = kInfinite);
// For a wait that must keep some windows alive without running the rest of
// the program: MessageQueue::TakeIf on the calling thread's queue.
bool PeekMessageIf(Msg& out, const std::function<bool(const Msg&)>& wanted);
// Runs the window procedure (or the timer callback) of a message taken by this
// thread. A message of a window of another thread is refused (returns 0).
LRESULT DispatchMessage(const Msg& m);

// The window must belong to the calling thread (hwnd 0: a thread timer).
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t period_ms, TimerCallback callback = nullptr);
bool KillTimer(HWND hwnd, std::uintptr_t id);

// A nested loop (modal box, blocking request) that gets and dispatches until
// `keep_running` says no, checked after each message. WM_QUIT ends it and is
// posted again so the outer loop ends too; then the result is false.
bool RunModalLoop(const std::function<bool()>& keep_running);

// Ms tick of the message clock (steady, wraps at 2^32).
std::uint32_t MessageTick();

}  // namespace plat
