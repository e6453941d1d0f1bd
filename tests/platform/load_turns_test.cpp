// The order of the loads of views that share one web process: one at a time
// from its request to its start, in the order asked; a view gone, a failure or
// a turn run out hands the turn on.
#include "platform/page_engine/load_turns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::page_engine::LoadTurns;

const char kViews[2] = {};
const void* const a = &kViews[0];
const void* const b = &kViews[1];

struct LoadTurnsTest : ::testing::Test {
  void Ask(const void* view, const std::string& name) {
    turns.Ask(view, [this, name] { gone.push_back(name); });
  }
  LoadTurns turns;
  std::vector<std::string> gone;
};

TEST_F(LoadTurnsTest, ALoadWaitsUntilTheOneBeforeItStarted) {
  Ask(a, "a1");
  EXPECT_EQ(gone, std::vector<std::string>{"a1"});
  EXPECT_EQ(turns.Holder(), a);
  Ask(b, "b1");
  Ask(a, "a2");  // the same view's next load waits as well
  EXPECT_EQ(gone, std::vector<std::string>{"a1"});
  EXPECT_TRUE(turns.Waiting(b));

  turns.Done(b);  // news of a view whose load has no turn changes nothing
  EXPECT_EQ(gone, std::vector<std::string>{"a1"});
  turns.Done(a);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1"}));
  turns.Done(b);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1", "a2"}));
  turns.Done(a);
  EXPECT_EQ(turns.Holder(), nullptr);
  EXPECT_FALSE(turns.Waiting(a));
  Ask(b, "b2");
  EXPECT_EQ(gone.back(), "b2");
}

TEST_F(LoadTurnsTest, AViewGoneDropsItsLoadsAndHandsItsTurnOn) {
  Ask(a, "a1");
  Ask(b, "b1");
  Ask(a, "a2");
  Ask(b, "b2");
  turns.Forget(a);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_FALSE(turns.Waiting(a));
  turns.Done(b);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1", "b2"}));
  // A view gone while only waiting leaves the turn where it is.
  Ask(a, "a3");
  turns.Forget(a);
  EXPECT_EQ(turns.Holder(), b);
  turns.Done(b);
  EXPECT_EQ(gone.size(), 3u);
}

TEST_F(LoadTurnsTest, OnlyTheTurnThatRanOutEnds) {
  Ask(a, "a1");
  const uint64_t first = turns.Turn();
  Ask(b, "b1");
  Ask(a, "a2");
  turns.RanOut(first);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1"}));
  turns.RanOut(first);  // the time-out of a turn already ended
  EXPECT_EQ(gone.size(), 2u);
  turns.RanOut(turns.Turn());
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1", "a2"}));
}

TEST_F(LoadTurnsTest, ALoadThatEndsAtOnceHandsTheTurnOnInOrder) {
  Ask(a, "a1");
  turns.Ask(b, [this] {
    gone.push_back("b1");
    turns.Done(b);  // failed inside the call
  });
  Ask(a, "a2");
  Ask(b, "b2");
  turns.Done(a);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1", "a2"}));
  turns.Done(a);
  EXPECT_EQ(gone, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

}  // namespace
