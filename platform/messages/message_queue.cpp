/*
 * Gives a thread a queue that other threads fill under its mutex and that its owner drains,
 * sleeping on an eventfd in between. Posts land in posted_, sends in sent_ as records shared by
 * both threads. Get, Peek and Wait run HandleSent before they look for work, and Take picks a
 * posted message or makes one from the quit flag or a due timer. SendTo loops in the same way
 * until its record is answered, so two threads sending to each other do not deadlock. Close ends
 * the queue when its thread exits.
 */
#include "platform/messages/message_queue.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <unordered_map>

#include "platform/messages/window_table.h"

namespace plat {

// One send, shared by the sending and the receiving thread; mu guards state and result. The state
// leaves kPending once: to kRunning when the receiver takes it, to kWithdrawn when the sender
// times out, or to kFailed when the receiver's queue closes. From kRunning it ends in kDone or
// kFailed, and whichever side changes it first under mu wins.
struct SentMessage {
  enum class State { kPending, kRunning, kDone, kFailed, kWithdrawn };
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<MessageQueue> sender;
  std::mutex mu;
  State state = State::kPending;
  LRESULT result = 0;
};

namespace {

using SteadyClock = std::chrono::steady_clock;

// Leaked on purpose: threads may still end while statics are destroyed.
struct ThreadTable {
  std::mutex mu;
  std::unordered_map<ThreadId, std::shared_ptr<MessageQueue>> queues;
};
ThreadTable& Threads() {
  static ThreadTable* t = new ThreadTable;
  return *t;
}

std::atomic<ThreadId> g_next_thread_id{1};
thread_local ThreadId t_thread_id = 0;

// Set once the thread's queue is gone: objects destroyed after it (the
// program's statics, on the main thread) find none. Nothing to destroy, so it
// can be read to the thread's very end.
thread_local bool t_queue_ended = false;

struct QueueHolder {
  std::shared_ptr<MessageQueue> queue;
  // Close runs while the pointer is still set, so code it calls can still reach the queue through
  // CurrentIfAny; the flag goes up only afterwards.
  ~QueueHolder() {
    if (queue) queue->Close();
    t_queue_ended = true;
  }
};
thread_local QueueHolder t_queue;

std::atomic<void (*)()> g_before_take{nullptr};

void BeforeTake() {
  if (auto hook = g_before_take.load(std::memory_order_acquire)) hook();
}

}  // namespace

std::uint32_t MessageTick() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

ThreadId GetCurrentThreadId() {
  if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
  return t_thread_id;
}

MessageQueue& MessageQueue::Current() {
  if (!t_queue.queue) {
    auto q = std::make_shared<MessageQueue>(GetCurrentThreadId());
    std::lock_guard<std::mutex> lock(Threads().mu);
    Threads().queues[q->thread_id()] = q;
    t_queue.queue = std::move(q);
  }
  return *t_queue.queue;
}

MessageQueue* MessageQueue::CurrentIfAny() { return t_queue_ended ? nullptr : t_queue.queue.get(); }

void MessageQueue::SetBeforeTake(void (*hook)()) { g_before_take.store(hook, std::memory_order_release); }

// The shared pointer keeps the object and its eventfd usable even if the owner ends right after
// the lookup; Post and EnqueueSent then answer false.
std::shared_ptr<MessageQueue> MessageQueue::Find(ThreadId id) {
  std::lock_guard<std::mutex> lock(Threads().mu);
  auto it = Threads().queues.find(id);
  return it == Threads().queues.end() ? nullptr : it->second;
}

MessageQueue::MessageQueue(ThreadId id) : id_(id) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) std::perror("plat: eventfd for a message queue");
}

MessageQueue::~MessageQueue() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void MessageQueue::Wake() {
  if (wake_fd_ < 0) return;
  std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing else can fail here.
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool MessageQueue::Post(const Msg& m) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Checked under the lock Close takes to set it, so nothing is queued after Close has emptied
    // the deque.
    if (closed_) return false;
    posted_.push_back(m);
    posted_.back().time = MessageTick();
  }
  // The owner itself looks at its queue before it blocks again (socket
  // readiness is posted this way from inside the wait).
  if (GetCurrentThreadId() != id_) Wake();
  return true;
}

void MessageQueue::PostQuit(int exit_code) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A flag, not a queued entry: repeated calls collapse into one WM_QUIT with the last code, and
    // Take makes it only once posted_ is empty.
    quit_ = true;
    quit_code_ = exit_code;
  }
  Wake();
}

void MessageQueue::DiscardQuit() {
  std::lock_guard<std::mutex> lock(mu_);
  quit_ = false;
}

bool MessageQueue::EnqueueSent(const std::shared_ptr<SentMessage>& s) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return false;
    sent_.push_back(s);
    any_sent_.store(true, std::memory_order_release);
  }
  Wake();
  return true;
}

// Answers the sends waiting for this thread, one at a time and without holding mu_ during the
// call, because the window procedure may post, send or pump messages and so enter this method
// again.
void MessageQueue::HandleSent() {
  for (;;) {
    if (!any_sent_.load(std::memory_order_acquire)) return;
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (sent_.empty()) {
        // Cleared under the lock, so a sender's later push sets it again and no send is missed.
        any_sent_.store(false, std::memory_order_relaxed);
        return;
      }
      s = std::move(sent_.front());
      sent_.pop_front();
    }
    {
      std::lock_guard<std::mutex> lock(s->mu);
      if (s->state != SentMessage::State::kPending) continue;  // withdrawn by a timed-out sender
      s->state = SentMessage::State::kRunning;
    }
    LRESULT result = 0;
    running_.push_back(s);
    bool ok = WindowTable::Get().Call(s->hwnd, s->message, s->wParam, s->lParam, &result);
    running_.pop_back();
    {
      std::lock_guard<std::mutex> lock(s->mu);
      if (s->state != SentMessage::State::kRunning) continue;  // answered early
      s->state = ok ? SentMessage::State::kDone : SentMessage::State::kFailed;
      s->result = result;
    }
    s->sender->Wake();
  }
}

// Entries stay in running_, since the HandleSent frames that pushed them are still on the stack
// and pop them later.
void MessageQueue::ReplyToRunningSends() {
  for (const std::shared_ptr<SentMessage>& s : running_) {
    {
      std::lock_guard<std::mutex> lock(s->mu);
      if (s->state != SentMessage::State::kRunning) continue;
      s->state = SentMessage::State::kFailed;
    }
    s->sender->Wake();
  }
}

bool MessageQueue::SendTo(const std::shared_ptr<MessageQueue>& receiver, HWND hwnd, UINT message,
                          WPARAM wParam, LPARAM lParam, std::uint32_t timeout_ms, LRESULT* result) {
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->message = message;
  s->wParam = wParam;
  s->lParam = lParam;
  s->sender = shared_from_this();
  if (!receiver || !receiver->EnqueueSent(s)) return false;

  std::optional<TimePoint> deadline;
  if (timeout_ms != kInfinite) deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  // With a 200 ms timeout, a message still pending at 200 ms is withdrawn and the call fails; one
  // taken at 150 ms is waited for without limit. The state is read after HandleSent because a
  // nested send in there may have used up the wake-up meant for this one.
  for (;;) {
    // Whoever is waiting for us may be the receiver's own Send.
    HandleSent();
    bool taken = false;
    {
      std::lock_guard<std::mutex> lock(s->mu);
      switch (s->state) {
        case SentMessage::State::kDone:
          if (result) *result = s->result;
          return true;
        case SentMessage::State::kFailed:
        case SentMessage::State::kWithdrawn:
          return false;
        case SentMessage::State::kPending:
          if (deadline && SteadyClock::now() >= *deadline) {
            s->state = SentMessage::State::kWithdrawn;
            return false;
          }
          taken = false;
          break;
        case SentMessage::State::kRunning:
          taken = true;
          break;
      }
    }
    // An answer that comes between the state check and this poll leaves the eventfd readable, so
    // the poll returns at once.
    PollOnce(taken ? std::nullopt : deadline, false);
  }
}

void MessageQueue::ForgetWindow(HWND hwnd) {
  std::vector<Msg> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto gone = std::stable_partition(posted_.begin(), posted_.end(), [hwnd](const Msg& m) { return m.hwnd != hwnd; });
    dropped.assign(gone, posted_.end());
    posted_.erase(gone, posted_.end());
    // Timers belong to the owner thread, so the handle is only left here for ApplyForgotten to act
    // on.
    forgotten_.push_back(hwnd);
    any_forgotten_.store(true, std::memory_order_release);
  }
  DisposeDropped(dropped);
  Wake();
}

// Runs on the owner before timers are taken or set. SetTimer needs it first: a handle left over in
// forgotten_ would otherwise erase a timer set later for the same value.
void MessageQueue::ApplyForgotten() {
  if (!any_forgotten_.load(std::memory_order_acquire)) return;
  std::vector<HWND> gone;
  {
    std::lock_guard<std::mutex> lock(mu_);
    gone.swap(forgotten_);
    any_forgotten_.store(false, std::memory_order_relaxed);
  }
  if (gone.empty()) return;
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&gone](const Timer& t) {
                                 return t.hwnd != 0 && std::find(gone.begin(), gone.end(), t.hwnd) != gone.end();
                               }),
                timers_.end());
}

std::optional<MessageQueue::TimePoint> MessageQueue::NextTimerDue() const {
  std::optional<TimePoint> next;
  for (const Timer& t : timers_)
    if (!next || t.due < *next) next = t.due;
  return next;
}

// Looks for a message in the order late timer, posted, quit, due timer. With `remove` false
// nothing is consumed or rescheduled, so the next call finds the same message unless something
// earlier in the order turns up.
bool MessageQueue::Take(Msg& out, bool remove) {
  ApplyForgotten();
  // Posted messages go first, but a timer a whole period late goes before
  // them: a flood of posts must not stop the clocks and watches of the thread.
  if (!timers_.empty()) {
    const auto now = SteadyClock::now();
    // A timer with a period of 100 ms, due at 1000, overtakes posts from 1100 on; among several
    // the one due earliest wins.
    Timer* starved = nullptr;
    for (Timer& t : timers_)
      if (t.period.count() > 0 && now - t.due >= t.period && (!starved || t.due < starved->due)) starved = &t;
    if (starved) {
      out = Msg{starved->hwnd, WM_TIMER, starved->id, starved->callback ? 1 : 0, MessageTick()};
      // Counted from now and not from the old due time, so missed periods are not made up: due at
      // 1000, taken at 1350, next at 1450.
      if (remove) starved->due = now + starved->period;
      return true;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!posted_.empty()) {
      out = posted_.front();
      if (remove) posted_.pop_front();
      return true;
    }
    if (quit_) {
      out = Msg{0, WM_QUIT, static_cast<WPARAM>(quit_code_), 0, MessageTick()};
      if (remove) quit_ = false;
      return true;
    }
  }
  auto now = SteadyClock::now();
  Timer* due = nullptr;
  for (Timer& t : timers_)
    if (t.due <= now && (!due || t.due < due->due)) due = &t;
  if (!due) return false;
  out = Msg{due->hwnd, WM_TIMER, due->id, due->callback ? 1 : 0, MessageTick()};
  if (remove) due->due = now + due->period;
  return true;
}

bool MessageQueue::HasWork() {
  ApplyForgotten();
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!posted_.empty() || quit_) return true;
  }
  auto next = NextTimerDue();
  return next && *next <= SteadyClock::now();
}

// Sleeps once, until a descriptor is ready, a signal arrives or `until` passes. A false result
// says only that no loop source ran, not why the sleep ended, so callers check their own condition
// again.
bool MessageQueue::PollOnce(std::optional<TimePoint> until, bool with_fds) {
  // The source stays alive for this call even if a handler removes it.
  std::shared_ptr<LoopSource> source = with_fds ? loop_source_ : nullptr;
  // Only usable while the epoll set is the sole wait descriptor and no loop source is woven in;
  // the set then reports the wake-up too.
  if (with_fds && !source && epoll_fd_ >= 0 && wait_fds_.size() == 1 && wait_fds_[0].fd == epoll_fd_) {
    int timeout = -1;
    if (until) {
      auto left = std::max(SteadyClock::duration::zero(), *until - SteadyClock::now());
      // Rounded up, so that a timer is never seen early and waited for again.
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      // A longer wait is cut at INT_MAX ms, about 24.8 days, and the caller's loop waits again.
      timeout = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    epoll_event events[32];
    int n = epoll_wait(epoll_fd_, events, 32, timeout);
    if (n < 0) {
      if (errno != EINTR) std::perror("plat: message queue epoll wait");
      return false;
    }
    for (int i = 0; i < n; ++i)
      if (events[i].data.u64 == 0) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
      }
    // The handler may remove it; it stays alive for this call.
    std::shared_ptr<EpollHandler> handler = epoll_handler_;
    if (n > 0 && handler) (*handler)(events, n);
    return false;
  }
  // Slot 0 is the wake-up, 1 to own - 1 the watched descriptors, and from own on whatever the loop
  // source adds.
  std::vector<pollfd> fds;
  fds.push_back(pollfd{wake_fd_, POLLIN, 0});
  std::vector<WaitFd> watched;
  if (with_fds) {
    watched = wait_fds_;
    for (const WaitFd& w : watched) fds.push_back(pollfd{w.fd, w.events, 0});
  }
  const size_t own = fds.size();
  if (source) {
    const int source_ms = source->prepare(fds);
    if (source_ms >= 0) {
      const TimePoint due = SteadyClock::now() + std::chrono::milliseconds(source_ms);
      if (!until || due < *until) until = due;
    }
  }
  timespec ts{};
  timespec* tsp = nullptr;
  if (until) {
    auto left = std::max(SteadyClock::duration::zero(), *until - SteadyClock::now());
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    tsp = &ts;
  }
  int n = ppoll(fds.data(), fds.size(), tsp, nullptr);
  if (n < 0) {
    if (errno != EINTR) std::perror("plat: message queue poll");
    for (pollfd& p : fds) p.revents = 0;
  }
  // A source's time-outs are due whether or not a descriptor woke the thread,
  // and its prepare is always followed by its dispatch.
  const bool ran = source && source->dispatch(fds.data() + own, fds.size() - own);
  if (n <= 0) return ran;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count;
    [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
  }
  for (size_t i = 1; i < own; ++i) {
    if (fds[i].revents == 0) continue;
    // Matching the handler as well as the number catches a descriptor number that was removed and
    // added again in this round.
    const WaitFd& w = watched[i - 1];
    // Skip a descriptor that an earlier handler of this round removed.
    bool still = std::any_of(wait_fds_.begin(), wait_fds_.end(),
                             [&w](const WaitFd& x) { return x.fd == w.fd && x.handler == w.handler; });
    if (still) (*w.handler)(fds[i].revents);
  }
  return ran;
}

int MessageQueue::Get(Msg& out) {
  BeforeTake();
  // WaitForWork may return because the loop source ran something, so Take can come up empty and
  // the loop goes round; the hook above runs once per call.
  for (;;) {
    HandleSent();
    if (Take(out, true)) return out.message == WM_QUIT ? 0 : 1;
    WaitForWork(kInfinite);
  }
}

bool MessageQueue::Peek(Msg& out, PeekMode mode) {
  BeforeTake();
  HandleSent();
  // A deadline of now keeps the poll from sleeping, yet lets the handlers of ready descriptors
  // run, so what they post is visible to Take. Sends that arrived meanwhile are handled before it.
  PollOnce(SteadyClock::now(), true);
  HandleSent();
  return Take(out, mode == PeekMode::kRemove);
}

bool MessageQueue::TakeIf(Msg& out, const std::function<bool(const Msg&)>& wanted) {
  // No descriptor handlers and no loop source: they may run anything.
  ApplyForgotten();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // `wanted` runs under mu_, which is not recursive, so it must not call anything that locks it,
    // such as a post to this thread.
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
      if (!wanted(*it)) continue;
      out = *it;
      posted_.erase(it);
      return true;
    }
  }
  const auto now = SteadyClock::now();
  Timer* due = nullptr;
  for (Timer& t : timers_) {
    if (t.due > now || (due && t.due >= due->due)) continue;
    // The probe has time 0, as nothing is taken yet. `wanted` must not set or kill timers, which
    // would change the vector under this loop.
    if (wanted(Msg{t.hwnd, WM_TIMER, t.id, t.callback ? 1 : 0, 0})) due = &t;
  }
  if (!due) return false;
  out = Msg{due->hwnd, WM_TIMER, due->id, due->callback ? 1 : 0, MessageTick()};
  due->due = now + due->period;
  return true;
}

bool MessageQueue::Wait(std::uint32_t timeout_ms) {
  BeforeTake();
  return WaitForWork(timeout_ms);
}

bool MessageQueue::WaitForWork(std::uint32_t timeout_ms) {
  std::optional<TimePoint> deadline;
  if (timeout_ms != kInfinite) deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    HandleSent();
    if (HasWork()) return true;
    // Tested after HasWork, so a timeout of 0 still reports work that is there and otherwise
    // returns false without sleeping.
    if (deadline && SteadyClock::now() >= *deadline) return false;
    if (before_sleep_) {
      // The hook may post to this thread, set timers or drop itself; it stays alive for this call.
      std::shared_ptr<std::function<void()>> hook = before_sleep_;
      (*hook)();
      HandleSent();
      if (HasWork()) return true;
    }
    std::optional<TimePoint> until = deadline;
    // Sleeps to the nearer of deadline and timer: with 100 ms allowed and a timer due in 30, the
    // poll ends at 30 and HasWork finds it.
    if (auto t = NextTimerDue(); t && (!until || *t < *until)) until = t;
    if (PollOnce(until, true)) return true;
  }
}

std::uintptr_t MessageQueue::SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t period_ms, TimerCallback callback) {
  ApplyForgotten();
  if (hwnd == 0) {
    id = next_thread_timer_++;
  } else {
    if (id == 0) return 0;
    if (auto q = WindowTable::Get().OwnerOf(hwnd); !q || q.get() != this) return 0;
  }
  // A period of 0 becomes 1 ms; with a zero period the timer would be due again at once after each
  // WM_TIMER.
  auto period = std::chrono::milliseconds(std::max<std::uint32_t>(period_ms, 1));
  auto due = SteadyClock::now() + period;
  for (Timer& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) {
      t.period = period;
      t.due = due;
      t.callback = std::move(callback);
      return id;
    }
  }
  timers_.push_back(Timer{hwnd, id, period, due, std::move(callback)});
  Wake();
  return id;
}

// Take makes WM_TIMER from the timer itself, so no pending one has to be purged; a callback
// message already taken finds no callback in DispatchMessage.
bool MessageQueue::KillTimer(HWND hwnd, std::uintptr_t id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

TimerCallback MessageQueue::FindTimerCallback(HWND hwnd, std::uintptr_t id) const {
  for (const Timer& t : timers_)
    if (t.hwnd == hwnd && t.id == id) return t.callback;
  return nullptr;
}

void MessageQueue::SetBeforeSleep(std::function<void()> hook) {
  before_sleep_ = hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr;
}

void MessageQueue::SetLoopSource(std::shared_ptr<LoopSource> source) { loop_source_ = std::move(source); }

bool MessageQueue::AddWaitFd(int fd, short events, WaitFdHandler handler) {
  if (fd < 0 || !handler) return false;
  for (const WaitFd& w : wait_fds_)
    if (w.fd == fd) return false;
  wait_fds_.push_back(WaitFd{fd, events, std::make_shared<WaitFdHandler>(std::move(handler))});
  return true;
}

bool MessageQueue::RemoveWaitFd(int fd) {
  auto it = std::find_if(wait_fds_.begin(), wait_fds_.end(), [fd](const WaitFd& w) { return w.fd == fd; });
  if (it == wait_fds_.end()) return false;
  wait_fds_.erase(it);
  if (fd == epoll_fd_) {
    // The wake-up leaves the set, and PollOnce goes back to polling it directly. The set must
    // still be open here, so remove it before closing it.
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, wake_fd_, nullptr);
    epoll_fd_ = -1;
    epoll_handler_.reset();
  }
  return true;
}

bool MessageQueue::SetEpollWait(int epoll_fd, EpollHandler handler) {
  if (epoll_fd < 0 || wake_fd_ < 0 || epoll_fd_ >= 0 || !handler) return false;
  if (std::none_of(wait_fds_.begin(), wait_fds_.end(), [epoll_fd](const WaitFd& w) { return w.fd == epoll_fd; }))
    return false;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLET;
  ev.data.u64 = 0;
  if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd_, &ev) != 0) return false;
  epoll_fd_ = epoll_fd;
  epoll_handler_ = std::make_shared<EpollHandler>(std::move(handler));
  return true;
}

// Order matters: closed_ goes up in the same locked step that empties the queues, so nothing slips
// in behind. Only then are dropped messages disposed of, senders failed, and the windows and the
// thread's entry unregistered, all without mu_ held. A second call does nothing.
void MessageQueue::Close() {
  std::deque<std::shared_ptr<SentMessage>> pending;
  std::vector<Msg> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return;
    closed_ = true;
    pending.swap(sent_);
    dropped.assign(posted_.begin(), posted_.end());
    posted_.clear();
  }
  DisposeDropped(dropped);
  for (auto& s : pending) {
    {
      std::lock_guard<std::mutex> lock(s->mu);
      if (s->state == SentMessage::State::kPending) s->state = SentMessage::State::kFailed;
    }
    s->sender->Wake();
  }
  WindowTable::Get().RemoveThread(id_);
  {
    std::lock_guard<std::mutex> lock(Threads().mu);
    Threads().queues.erase(id_);
  }
  timers_.clear();
  wait_fds_.clear();
  loop_source_.reset();
}

namespace {

std::mutex g_disposers_mu;
std::vector<std::pair<UINT, MessageDisposer>> g_disposers;

// Hands back the pointer so that DisposeDropped calls it outside the lock, where a disposer may
// itself register or post.
MessageDisposer FindDisposer(UINT message) {
  std::lock_guard<std::mutex> lock(g_disposers_mu);
  for (const auto& [m, d] : g_disposers)
    if (m == message) return d;
  return nullptr;
}

}  // namespace

void SetMessageDisposer(UINT message, MessageDisposer dispose) {
  std::lock_guard<std::mutex> lock(g_disposers_mu);
  for (auto it = g_disposers.begin(); it != g_disposers.end(); ++it)
    if (it->first == message) {
      if (dispose)
        it->second = dispose;
      else
        g_disposers.erase(it);
      return;
    }
  if (dispose) g_disposers.emplace_back(message, dispose);
}

void MessageQueue::DisposeDropped(const std::vector<Msg>& dropped) {
  for (const Msg& m : dropped)
    if (MessageDisposer dispose = FindDisposer(m.message)) dispose(m.wParam, m.lParam);
}

bool PostThreadMessage(ThreadId thread, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = MessageQueue::Find(thread);
  return q && q->Post(Msg{0, message, wParam, lParam, 0});
}

void PostQuitMessage(int exit_code) { MessageQueue::Current().PostQuit(exit_code); }

int GetMessage(Msg& out) { return MessageQueue::Current().Get(out); }

bool PeekMessage(Msg& out, PeekMode mode) { return MessageQueue::Current().Peek(out, mode); }

bool WaitMessage(std::uint32_t timeout_ms) { return MessageQueue::Current().Wait(timeout_ms); }

LRESULT DispatchMessage(const Msg& m) {
  if (m.message == WM_TIMER && m.lParam != 0) {
    // Copied: the callback may kill its own timer.
    TimerCallback cb = MessageQueue::Current().FindTimerCallback(m.hwnd, m.wParam);
    // The timer may have been killed between taking and dispatching; then the lookup is empty and
    // nothing runs.
    if (cb) cb(m.hwnd, m.message, m.wParam, m.time);
    return 0;
  }
  if (m.hwnd == 0) return 0;
  LRESULT result = 0;
  WindowTable::Get().Call(m.hwnd, m.message, m.wParam, m.lParam, &result);
  return result;
}

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t period_ms, TimerCallback callback) {
  return MessageQueue::Current().SetTimer(hwnd, id, period_ms, std::move(callback));
}

bool KillTimer(HWND hwnd, std::uintptr_t id) { return MessageQueue::Current().KillTimer(hwnd, id); }

bool PeekMessageIf(Msg& out, const std::function<bool(const Msg&)>& wanted) {
  return MessageQueue::Current().TakeIf(out, wanted);
}

bool RunModalLoop(const std::function<bool()>& keep_running) {
  Msg m;
  while (keep_running()) {
    if (!GetMessage(m)) {
      // Take cleared the quit flag when it gave out WM_QUIT, so it is set again with the exit code
      // from wParam.
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    DispatchMessage(m);
  }
  return true;
}

}  // namespace plat
