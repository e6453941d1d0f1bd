#include "platform/messages/message_queue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/loop_thread.h"

namespace plat {
namespace {

using std::chrono::steady_clock;
using test::RecordingWindow;

TEST(MessageQueue, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  ThreadId me = GetCurrentThreadId();
  ASSERT_TRUE(PostMessage(w.handle(), WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostThreadMessage(me, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessage(w.handle(), WM_USER + 3, 3, 0));

  Msg m;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessage(m, PeekMode::kNoRemove));
    EXPECT_EQ(m.message, WM_USER + 1u);
  }
  std::vector<std::pair<UINT, HWND>> got;
  ASSERT_TRUE(PeekMessage(m, PeekMode::kRemove));
  got.emplace_back(m.message, m.hwnd);
  while (got.size() < 3) {
    ASSERT_EQ(GetMessage(m), 1);
    got.emplace_back(m.message, m.hwnd);
    DispatchMessage(m);
  }
  std::vector<std::pair<UINT, HWND>> want{{WM_USER + 1, w.handle()}, {WM_USER + 2, 0}, {WM_USER + 3, w.handle()}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(PeekMessage(m, PeekMode::kRemove));
  // The thread message reached no window.
  ASSERT_EQ(w.seen().size(), 1u);
  EXPECT_EQ(w.seen()[0].message, WM_USER + 3u);
}

// A wait that serves some messages only: those it takes come out, the rest
// stay queued in their order, and a due timer it does not want stays due.
TEST(MessageQueue, PeekMessageIfTakesOnlyWhatItWantsAndLeavesTheRestInOrder) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  Msg m;
  while (PeekMessage(m, PeekMode::kRemove)) {
  }
  for (UINT id : {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 2}) ASSERT_TRUE(PostMessage(w.handle(), id, id, 0));
  ASSERT_NE(SetTimer(w.handle(), 5, 50), 0u);
  ASSERT_NE(SetTimer(w.handle(), 6, 50), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // both timers due

  auto wanted = [&w](const Msg& x) {
    return x.hwnd == w.handle() && (x.message == WM_USER + 2 || (x.message == WM_TIMER && x.wParam == 6));
  };
  std::vector<std::pair<UINT, WPARAM>> taken;
  while (PeekMessageIf(m, wanted)) taken.emplace_back(m.message, m.wParam);
  EXPECT_EQ(taken, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 2, WM_USER + 2}, {WM_USER + 2, WM_USER + 2}, {WM_TIMER, 6}}));

  KillTimer(w.handle(), 6);

  std::vector<std::pair<UINT, WPARAM>> left;
  while (left.size() < 10 && PeekMessage(m, PeekMode::kRemove))
    if (m.hwnd == w.handle() && (m.message != WM_TIMER || std::find(left.begin(), left.end(), std::pair<UINT, WPARAM>{WM_TIMER, 5}) == left.end()))
      left.emplace_back(m.message, m.wParam);
  KillTimer(w.handle(), 5);
  std::vector<std::pair<UINT, WPARAM>> timers, posted;
  for (auto& e : left) (e.first == WM_TIMER ? timers : posted).push_back(e);
  EXPECT_EQ(posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 1, WM_USER + 1}, {WM_USER + 3, WM_USER + 3}}));
  EXPECT_EQ(timers, (std::vector<std::pair<UINT, WPARAM>>{{WM_TIMER, 5}})) << "the timer it left is still due";
}

TEST(MessageQueue, ThreadMessageNeedsTheThreadsQueue) {
  std::promise<ThreadId> id_promise;
  std::promise<void> make_queue, queue_made;
  Msg got;
  std::thread t([&] {
    id_promise.set_value(GetCurrentThreadId());
    make_queue.get_future().wait();
    Msg m;
    PeekMessage(m, PeekMode::kNoRemove);  // makes the queue
    queue_made.set_value();
    GetMessage(got);
  });
  ThreadId id = id_promise.get_future().get();
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));
  make_queue.set_value();
  queue_made.get_future().wait();
  EXPECT_TRUE(PostThreadMessage(id, WM_USER + 5, 42, -7));
  t.join();
  EXPECT_EQ(got.hwnd, 0u);
  EXPECT_EQ(got.message, WM_USER + 5u);
  EXPECT_EQ(got.wParam, 42u);
  EXPECT_EQ(got.lParam, -7);
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0)) << "the thread has ended";
}

TEST(MessageQueue, QuitComesAfterPostedMessages) {
  ThreadId me = MessageQueue::Current().thread_id();
  PostThreadMessage(me, WM_USER + 1, 0, 0);
  PostQuitMessage(5);
  PostThreadMessage(me, WM_USER + 2, 0, 0);
  Msg m;
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessage(m, PeekMode::kNoRemove));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(GetMessage(m), 0);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PeekMessage(m, PeekMode::kRemove));
}

// Kills a timer however the test leaves, so that no callback outlives the
// locals it captures.
class TimerGuard {
 public:
  TimerGuard(HWND hwnd, std::uintptr_t id) : hwnd_(hwnd), id_(id) {}
  ~TimerGuard() {
    if (id_) KillTimer(hwnd_, id_);
  }
  TimerGuard(const TimerGuard&) = delete;
  TimerGuard& operator=(const TimerGuard&) = delete;
  std::uintptr_t id() const { return id_; }
  void Release() { id_ = 0; }

 private:
  HWND hwnd_;
  std::uintptr_t id_;
};

TEST(MessageQueue, ATimerAWholePeriodLateGoesBeforeAFloodOfPosts) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  int timer_fires = 0, posts = 0;
  w.on_message = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message == WM_TIMER && wParam == 9) ++timer_fires;
    if (message == WM_USER) {
      ++posts;
      // Each post costs the thread longer than the timer's period, and
      // another is always waiting behind it.
      const auto until = steady_clock::now() + std::chrono::milliseconds(3);
      while (steady_clock::now() < until) {
      }
      PostMessage(w.handle(), WM_USER, 0, 0);
      PostMessage(w.handle(), WM_USER, 0, 0);
    }
    return 0;
  };
  TimerGuard timer(w.handle(), SetTimer(w.handle(), 9, 1));
  PostMessage(w.handle(), WM_USER, 0, 0);
  for (int i = 0; i < 40; ++i) {
    Msg m;
    ASSERT_EQ(GetMessage(m), 1);
    DispatchMessage(m);
  }
  EXPECT_GT(timer_fires, 5) << "posts handled: " << posts;
  EXPECT_GT(posts, 5) << "and the posts still go on";
  // The backlog is dropped with the window.
}

TEST(MessageQueue, TimersKeepFiringInsideANestedModalLoop) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  int window_fires = 0, callback_fires = 0;
  bool modal_ended_normally = false;
  w.on_message = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message == WM_TIMER && wParam == 7) ++window_fires;
    if (message == WM_USER) {
      // Ends by the count of fires; the deadline only stops a hang.
      auto give_up = steady_clock::now() + std::chrono::seconds(20);
      modal_ended_normally = RunModalLoop(
          [&] { return (window_fires < 10 || callback_fires < 10) && steady_clock::now() < give_up; });
    }
    return 0;
  };
  TimerGuard window_timer(w.handle(), SetTimer(w.handle(), 7, 5));
  ASSERT_EQ(window_timer.id(), 7u);
  TimerGuard thread_timer(0, SetTimer(0, 0, 5, [&](HWND hwnd, UINT message, std::uintptr_t, std::uint32_t) {
    EXPECT_EQ(hwnd, 0u);
    EXPECT_EQ(message, WM_TIMER);
    ++callback_fires;
  }));
  ASSERT_NE(thread_timer.id(), 0u);

  PostMessage(w.handle(), WM_USER, 0, 0);
  Msg m;
  ASSERT_EQ(GetMessage(m), 1);
  ASSERT_EQ(m.message, WM_USER);
  DispatchMessage(m);  // the modal loop runs in here

  EXPECT_TRUE(modal_ended_normally);
  EXPECT_GE(window_fires, 10);
  EXPECT_GE(callback_fires, 10);
  EXPECT_TRUE(KillTimer(w.handle(), 7));
  window_timer.Release();
  EXPECT_TRUE(KillTimer(0, thread_timer.id()));
  thread_timer.Release();
  EXPECT_FALSE(KillTimer(w.handle(), 7));
  while (PeekMessage(m, PeekMode::kRemove)) {
  }
  EXPECT_FALSE(WaitMessage(20)) << "killed timers stay quiet";
}

TEST(MessageQueue, ModalLoopHandsQuitToTheOuterLoop) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  bool modal_result = true;
  w.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER) modal_result = RunModalLoop([] { return true; });
    return 0;
  };
  PostMessage(w.handle(), WM_USER, 0, 0);
  PostQuitMessage(3);
  Msg m;
  ASSERT_EQ(GetMessage(m), 1);
  DispatchMessage(m);
  EXPECT_FALSE(modal_result);
  EXPECT_EQ(GetMessage(m), 0);
  EXPECT_EQ(m.wParam, 3u);
}

TEST(MessageQueue, WaitFdHandlerRunsOnTheOwningThread) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ThreadId me = GetCurrentThreadId();
  ThreadId handled_on = 0;
  MessageQueue& q = MessageQueue::Current();
  ASSERT_TRUE(q.AddWaitFd(fds[0], POLLIN, [&](short revents) {
    char c;
    if ((revents & POLLIN) && read(fds[0], &c, 1) == 1) {
      handled_on = GetCurrentThreadId();
      PostThreadMessage(me, WM_USER + 9, static_cast<WPARAM>(c), 0);
    }
  }));
  EXPECT_FALSE(q.AddWaitFd(fds[0], POLLIN, [](short) {})) << "one handler per descriptor";
  std::thread writer([&] { EXPECT_EQ(write(fds[1], "x", 1), 1); });
  Msg m;
  ASSERT_EQ(GetMessage(m), 1);
  writer.join();
  EXPECT_EQ(m.message, WM_USER + 9u);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('x'));
  EXPECT_EQ(handled_on, me);
  EXPECT_TRUE(q.RemoveWaitFd(fds[0]));
  EXPECT_FALSE(q.RemoveWaitFd(fds[0]));
  close(fds[0]);
  close(fds[1]);
}

// A library's own main loop in the thread's wait: its descriptor wakes the
// thread, its time-out ends the sleep with nothing else due, every prepare is
// followed by its dispatch, and a wait that only peeks runs it too.
TEST(MessageQueue, LoopSourceDescriptorsAndTimeOutsEndTheWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ThreadId me = GetCurrentThreadId();
  int prepares = 0, dispatches = 0, timeout_ms = -1;
  bool fire_timeout = false;
  auto source = std::make_shared<LoopSource>();
  source->prepare = [&](std::vector<pollfd>& watch) {
    ++prepares;
    watch.push_back(pollfd{fds[0], POLLIN, 0});
    return timeout_ms;
  };
  int quiet_runs = 0;
  source->dispatch = [&](const pollfd* got, size_t n) {
    ++dispatches;
    EXPECT_EQ(n, 1u);
    char c;
    if ((got[0].revents & POLLIN) && read(fds[0], &c, 1) == 1) PostThreadMessage(me, WM_USER + 20, c, 0);
    if (fire_timeout) {
      fire_timeout = false;
      PostThreadMessage(me, WM_USER + 21, 0, 0);
    }
    if (quiet_runs > 0) {
      // Work done that posts nothing: the wait still ends, so that the
      // waiter looks at what it changed.
      --quiet_runs;
      return true;
    }
    return false;
  };
  MessageQueue& q = MessageQueue::Current();
  q.SetLoopSource(source);

  std::thread writer([&] { EXPECT_EQ(write(fds[1], "y", 1), 1); });
  Msg m;
  const bool woke = WaitMessage(10000);
  writer.join();
  ASSERT_TRUE(woke) << "the source's descriptor did not wake the thread";
  ASSERT_TRUE(PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.message, WM_USER + 20u);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('y'));

  // Nothing on the descriptor: the source's own time-out ends the sleep.
  timeout_ms = 5;
  fire_timeout = true;
  ASSERT_TRUE(WaitMessage(10000)) << "the source's time-out did not end the wait";
  ASSERT_TRUE(PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.message, WM_USER + 21u);

  // A peek with nothing posted runs the source once.
  timeout_ms = 0;
  const int before = dispatches;
  EXPECT_EQ(write(fds[1], "z", 1), 1);
  ASSERT_TRUE(PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('z'));
  EXPECT_GT(dispatches, before);
  EXPECT_EQ(prepares, dispatches);

  // The source ran something and posted nothing: the wait ends all the same.
  timeout_ms = 1;
  quiet_runs = 1;
  EXPECT_TRUE(WaitMessage(10000)) << "work of the source did not end the wait";
  EXPECT_FALSE(PeekMessage(m, PeekMode::kRemove));

  q.SetLoopSource(nullptr);
  timeout_ms = -1;
  EXPECT_EQ(write(fds[1], "w", 1), 1);
  EXPECT_FALSE(WaitMessage(20)) << "a removed source still woke the thread";
  close(fds[0]);
  close(fds[1]);
}

// A library that reads its descriptor into a queue of its own (the window
// system's connection) leaves events there that no descriptor announces: a
// call another thread sent in is answered inside the wait, then the thread
// must take them before it sleeps.
TEST(MessageQueue, BeforeSleepHookTakesWhatASentCallLeftQueued) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  ThreadId me = GetCurrentThreadId();
  std::vector<int> library_queue;  // this thread only
  w.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER + 4) library_queue.push_back(7);
    return 1;
  };
  int hook_runs = 0;
  MessageQueue& q = MessageQueue::Current();
  q.SetBeforeSleep([&] {
    ++hook_runs;
    for (int item : library_queue) PostThreadMessage(me, WM_USER + 5, static_cast<WPARAM>(item), 0);
    library_queue.clear();
  });
  std::thread caller([&] {
    EXPECT_EQ(SendMessage(w.handle(), WM_USER + 4, 0, 0), 1);
  });
  Msg m;
  // Bounded only so that a missing hook fails instead of hanging.
  const bool woke = WaitMessage(10000);
  caller.join();
  q.SetBeforeSleep(nullptr);
  ASSERT_TRUE(woke) << "what the sent call left queued was never taken";
  ASSERT_TRUE(PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.message, WM_USER + 5u);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_GE(hook_runs, 1);
  // Without a hook the thread sleeps as before.
  EXPECT_FALSE(WaitMessage(20));
  EXPECT_EQ(w.count(WM_USER + 4), 1);
}

// A call that can never return (its thread met a fatal error inside it and
// goes on in a loop of its own) answers its sender early, as refused; the
// thread's later calls are answered as usual.
TEST(MessageQueue, ACallThatCannotReturnAnswersItsSenderEarly) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  const ThreadId me = GetCurrentThreadId();
  bool stuck = false, second = false;
  w.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER + 2) {
      second = true;
      return 5;
    }
    if (message != WM_USER + 1) return 0;
    MessageQueue::Current().ReplyToRunningSends();
    // The loop that stands in for the call's return, until a second call came.
    for (int i = 0; i < 500 && !second; ++i) WaitMessage(20);
    stuck = second;
    PostThreadMessage(me, WM_USER + 3, 0, 0);
    return 1;
  };
  std::promise<bool> first;
  std::thread caller([&] {
    LRESULT r = 0;
    first.set_value(SendMessageTimeout(w.handle(), WM_USER + 1, 0, 0, 10000, &r));
    // Bounded: a thread still in the first call would never answer it.
    EXPECT_TRUE(SendMessageTimeout(w.handle(), WM_USER + 2, 0, 0, 5000, &r));
    EXPECT_EQ(r, 5);
  });
  // Bounded only so that a sender never answered fails instead of hanging.
  EXPECT_TRUE(WaitMessage(20000));
  caller.join();
  EXPECT_TRUE(stuck);
  EXPECT_FALSE(first.get_future().get()) << "the call was not answered as refused";
}

}  // namespace
}  // namespace plat
