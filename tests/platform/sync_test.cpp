#include "platform/messages/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Sync, CriticalSectionIsRecursive) {
  plat::CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  std::atomic<bool> other{false};
  std::thread t([&] { other = cs.TryEnter(); if (other) cs.Leave(); });
  t.join();
  EXPECT_FALSE(other);
  cs.Leave();
}

TEST(Sync, AutoAndManualEvents) {
  plat::Event autoe(false, true), manual(true, true);
  EXPECT_EQ(autoe.Wait(0), plat::WaitResult::kSignaled);
  EXPECT_EQ(autoe.Wait(0), plat::WaitResult::kTimeout);  // taken by the first wait
  EXPECT_EQ(manual.Wait(0), plat::WaitResult::kSignaled);
  EXPECT_EQ(manual.Wait(0), plat::WaitResult::kSignaled);
  manual.Reset();
  EXPECT_EQ(manual.Wait(5), plat::WaitResult::kTimeout);

  plat::Event e;
  std::thread t([&] { e.Set(); });
  EXPECT_EQ(e.Wait(), plat::WaitResult::kSignaled);
  t.join();
}

TEST(Sync, WaitOnSeveral) {
  plat::Event a, b(true);
  plat::Event* both[] = {&a, &b};
  EXPECT_EQ(plat::WaitForEvents(both, 2, false, 0), -1);
  b.Set();
  EXPECT_EQ(plat::WaitForEvents(both, 2, false, 0), 1);
  EXPECT_EQ(plat::WaitForEvents(both, 2, true, 0), -1);
  std::thread t([&] { a.Set(); });
  EXPECT_EQ(plat::WaitForEvents(both, 2, true, plat::kInfinite), 0);
  t.join();
  EXPECT_FALSE(a.IsSet());  // auto-reset cleared by the wait
  EXPECT_TRUE(b.IsSet());
}

// Each set of an auto-reset event releases one waiter; none is lost while
// others wait on the same event or on several.
TEST(Sync, EverySetReleasesOneWaiter) {
  plat::Event shared, other;
  std::atomic<int> released{0};
  std::thread one([&] { if (shared.Wait() == plat::WaitResult::kSignaled) ++released; });
  std::thread two([&] {
    plat::Event* events[] = {&other, &shared};
    if (plat::WaitForEvents(events, 2, false, plat::kInfinite) == 1) ++released;
  });
  for (int i = 0; i < 2; ++i) {
    // The next set only once the previous one was taken: two sets in a row
    // would be one, as on any auto-reset event.
    while (shared.IsSet()) std::this_thread::yield();
    shared.Set();
  }
  one.join();
  two.join();
  EXPECT_EQ(released.load(), 2);
  EXPECT_FALSE(shared.IsSet());
  EXPECT_FALSE(other.IsSet());
}

TEST(Sync, Semaphore) {
  plat::Semaphore s(1, 2);
  int32_t prev = -1;
  EXPECT_TRUE(s.Release(1, &prev));
  EXPECT_EQ(prev, 1);
  EXPECT_FALSE(s.Release(1));
  EXPECT_EQ(s.Wait(0), plat::WaitResult::kSignaled);
  EXPECT_EQ(s.Wait(0), plat::WaitResult::kSignaled);
  EXPECT_EQ(s.Wait(1), plat::WaitResult::kTimeout);
}

}  // namespace
