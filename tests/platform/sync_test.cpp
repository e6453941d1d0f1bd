#include "platform/sync.h"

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
