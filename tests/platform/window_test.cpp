/*
 * Messages cross threads here in two ways: a send runs the window procedure on the thread that
 * created the window and brings its result back, while a post waits in that thread's queue. Tests
 * that need a separate receiver create the RecordingWindow inside a LoopThread or a bare thread,
 * which makes that thread the owner, and then send or post from elsewhere. Promises hold the
 * receiver at a known point, so the blocking checks do not depend on timing. The remaining tests
 * follow a handle after its window or thread has ended, and what becomes of messages nobody read.
 */
#include "platform/messages/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "tests/platform/loop_thread.h"

namespace plat {
namespace {

using test::LoopThread;
using test::RecordingWindow;

TEST(Window, SendToOwnWindowCallsTheProcedureDirectly) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  w.on_message = [](UINT, WPARAM wParam, LPARAM lParam) -> LRESULT { return LRESULT(wParam) + lParam; };
  EXPECT_EQ(SendMessage(w.handle(), WM_USER, 40, 2), 42);
  // A count of one also shows that creating the window recorded no message of its own.
  ASSERT_EQ(w.seen().size(), 1u);
  EXPECT_EQ(w.seen()[0].thread, GetCurrentThreadId());
  Msg m;
  EXPECT_FALSE(PeekMessage(m, PeekMode::kRemove)) << "nothing was queued";
}

TEST(Window, CrossThreadSendBlocksUntilTheReceiversLoopHandlesIt) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  RecordingWindow w;
  w.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    // Other messages, such as the WM_DESTROY from the cleanup, must turn back here: a second
    // set_value on the promise would throw.
    if (message != WM_USER + 1) return 0;
    entered.set_value();
    released.wait();
    return 42;
  };
  // Both callables run on the loop's thread. Creation there makes it the owner, and destruction
  // has to happen there because DestroyWindow refuses other threads.
  LoopThread rx([&] { (void)w.CreateMessageOnly(); }, [&] { w.Destroy(); });

  std::atomic<bool> returned{false};
  LRESULT result = 0;
  std::thread tx([&] {
    result = SendMessage(w.handle(), WM_USER + 1, 0, 0);
    returned = true;
  });
  // Without this wait, returned could be false merely because tx had not started yet.
  entered.get_future().wait();
  EXPECT_FALSE(returned) << "the sender waits while the receiver handles the message";
  // Must come before the join: tx waits for the handler, and the handler waits for this promise.
  release.set_value();
  tx.join();
  EXPECT_EQ(result, 42);
  ASSERT_EQ(w.count(WM_USER + 1), 1);
  EXPECT_EQ(w.seen()[0].thread, rx.id());
}

TEST(Window, ASenderStillAnswersSendsMadeToIt) {
  RecordingWindow a, b;
  ASSERT_TRUE(a.CreateMessageOnly());
  a.on_message = [](UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_USER + 2 ? 10 : 0; };
  b.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    // The sends nest: this thread waits on b, whose handler sends back to a, owned by the waiting
    // thread. The inner send gives 10 and the outer 10 + 1 = 11. If a waiting sender did not serve
    // incoming sends, the two threads would block each other for good.
    return message == WM_USER + 1 ? SendMessage(a.handle(), WM_USER + 2, 0, 0) + 1 : 0;
  };
  LoopThread rx([&] { (void)b.CreateMessageOnly(); }, [&] { b.Destroy(); });
  EXPECT_EQ(SendMessage(b.handle(), WM_USER + 1, 0, 0), 11);
  ASSERT_EQ(a.count(WM_USER + 2), 1);
  EXPECT_EQ(a.seen()[0].thread, GetCurrentThreadId());
}

TEST(Window, TimedOutSendIsWithdrawnAndNeverHandled) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  RecordingWindow w;
  w.on_message = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message == WM_USER) {
      entered.set_value();
      released.wait();
    }
    return LRESULT(wParam);
  };
  LoopThread rx([&] { (void)w.CreateMessageOnly(); }, [&] { w.Destroy(); });

  // A post, because a send would hold this thread until the release further down.
  PostMessage(w.handle(), WM_USER, 0, 0);  // keeps the receiver busy
  entered.get_future().wait();
  // Starts at -1 so that the 0 found afterwards proves the failed call wrote it.
  LRESULT r = -1;
  EXPECT_FALSE(SendMessageTimeout(w.handle(), WM_USER + 2, 2, 0, 30, &r));
  EXPECT_EQ(r, 0);
  release.set_value();
  // Once this later send is answered, the receiver has gone past the point where a leftover
  // WM_USER + 2 would have been handled.
  EXPECT_TRUE(SendMessageTimeout(w.handle(), WM_USER + 3, 3, 0, 5000, &r));
  EXPECT_EQ(r, 3);
  EXPECT_EQ(w.count(WM_USER + 2), 0);
}

TEST(Window, MessagesAreHandledOnlyOnTheWindowsThread) {
  RecordingWindow w;
  std::promise<void> last_seen;
  w.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER + 99) last_seen.set_value();
    // Nonzero, so the 0 from DispatchMessage below cannot be mistaken for the handler's answer.
    return 1;
  };
  LoopThread rx([&] { (void)w.CreateMessageOnly(); }, [&] { w.Destroy(); });
  HWND h = w.handle();

  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([h] {
      for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
        // True for i = 0, 5, ... 45, so each thread makes 10 sends beside its 50 posts: 40 and 200
        // over the four threads.
        if (i % 5 == 0) {
          EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 1);
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  // From here, on a thread that does not own the window.
  EXPECT_EQ(DispatchMessage(Msg{h, WM_USER + 3, 0, 0, 0}), 0);
  EXPECT_EQ(SetTimer(h, 1, 5), 0u);
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(GetWindowThreadId(h), rx.id());

  // The senders are joined, so this marker is queued behind all their posts, and its arrival means
  // those were handled.
  PostMessage(h, WM_USER + 99, 0, 0);
  last_seen.get_future().wait();
  EXPECT_EQ(w.count(WM_USER + 1), 200);
  EXPECT_EQ(w.count(WM_USER + 2), 40);
  EXPECT_EQ(w.count(WM_USER + 3), 0);
  for (const auto& s : w.seen()) EXPECT_EQ(s.thread, rx.id());
}

TEST(Window, DestroyedWindowsHandleIsRefused) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateMessageOnly());
  HWND h = w.handle();
  // Starts true, so a false result proves that WM_DESTROY arrived and that the nested call was
  // refused.
  bool destroy_again = true;
  w.on_message = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_DESTROY) destroy_again = DestroyWindow(h);
    return 0;
  };
  ASSERT_TRUE(PostMessage(h, WM_USER, 0, 0));
  ASSERT_EQ(SetTimer(h, 1, 5), 1u);

  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(destroy_again) << "no second destroy from inside WM_DESTROY";
  EXPECT_EQ(w.count(WM_DESTROY), 1);
  EXPECT_EQ(w.handle(), 0u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  LRESULT r;
  EXPECT_FALSE(SendMessageTimeout(h, WM_USER, 0, 0, 100, &r));
  EXPECT_EQ(SetTimer(h, 2, 5), 0u);
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(GetWindowThreadId(h), 0u);
  // Waits 20 against a timer period of 5, long enough for a surviving timer to show itself.
  EXPECT_FALSE(WaitMessage(20)) << "its queued message and timer went with it";

  ASSERT_TRUE(w.CreateMessageOnly());
  EXPECT_NE(w.handle(), h) << "handles are not reused";
}

TEST(Window, WindowOfAnEndedThreadIsRefused) {
  RecordingWindow w;
  HWND h = 0;
  {
    // No cleanup callable is given, so the window still exists when its thread ends. The handle is
    // copied because w.handle() reads 0 afterwards.
    LoopThread rx([&] {
      (void)w.CreateMessageOnly();
      h = w.handle();
    });
  }
  EXPECT_NE(h, 0u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w.handle(), 0u);
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  LRESULT r;
  EXPECT_FALSE(SendMessageTimeout(h, WM_USER, 0, 0, 100, &r));
}

// Messages that own records are disposed of when dropped unread, whether
// their window goes away or their thread's queue ends; others are not.
std::vector<std::pair<WPARAM, LPARAM>> g_disposed;
void RecordDisposed(WPARAM wParam, LPARAM lParam) { g_disposed.emplace_back(wParam, lParam); }

TEST(Window, DroppedMessagesAreDisposedOfByTheirRegisteredDisposer) {
  constexpr UINT kOwning = WM_USER + 70, kPlain = WM_USER + 71;
  SetMessageDisposer(kOwning, RecordDisposed);
  g_disposed.clear();
  RecordingWindow w, other;
  ASSERT_TRUE(w.CreateMessageOnly());
  ASSERT_TRUE(other.CreateMessageOnly());
  ASSERT_TRUE(PostMessage(w.handle(), kOwning, 1, 2));
  ASSERT_TRUE(PostMessage(w.handle(), kPlain, 3, 4));
  ASSERT_TRUE(PostMessage(other.handle(), kOwning, 5, 6));
  ASSERT_TRUE(PostMessage(w.handle(), kOwning, 7, 8));
  // Of the four posts only {1, 2} and {7, 8} are disposed of, in posting order: {3, 4} has no
  // disposer and {5, 6} belongs to the other window.
  EXPECT_TRUE(DestroyWindow(w.handle()));
  EXPECT_EQ(g_disposed, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 2}, {7, 8}}));
  // The other window's message is still there, and handled as usual.
  Msg m;
  ASSERT_TRUE(PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.message, kOwning);
  EXPECT_EQ(m.wParam, 5u);
  // Taking a message out of the queue hands it to the reader, so the disposer is not called for
  // it.
  EXPECT_EQ(g_disposed.size(), 2u);

  g_disposed.clear();
  // A thread that ended with messages still queued to it.
  RecordingWindow late;
  std::promise<HWND> made;
  std::promise<void> posted;
  // This thread runs no message loop, so nothing reads its queue; the second promise keeps it
  // alive until both messages are in.
  std::thread t([&] {
    EXPECT_TRUE(late.CreateMessageOnly());
    made.set_value(late.handle());
    posted.get_future().wait();
  });
  HWND h = made.get_future().get();
  ASSERT_TRUE(PostMessage(h, kOwning, 9, 10));
  ASSERT_TRUE(PostThreadMessage(GetWindowThreadId(h), kOwning, 11, 12));
  posted.set_value();
  t.join();
  EXPECT_EQ(g_disposed, (std::vector<std::pair<WPARAM, LPARAM>>{{9, 10}, {11, 12}}));
  // The registration belongs to the message number and not to a window, so it would otherwise stay
  // for later tests.
  SetMessageDisposer(kOwning, nullptr);
}

}  // namespace
}  // namespace plat
