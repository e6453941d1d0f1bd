/*
 * Exercises the rules a card table's base class keeps: who holds a seat, state bits, turn and idle
 * timing, groups, options and the resets between games. Each test builds its own table through a
 * thin subclass and checks return values together with the state left behind. User entries are
 * heap objects handed over with AddUser; an accepted one belongs to the table until it is removed
 * without deletion, and a shared counter shows when entries die. Timed tests install a manual
 * clock first and step it to either side of a limit, so the exact millisecond of a change can be
 * checked.
 */
#include "rules/game_table_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rules/rules_random.h"
#include "rules_fixtures.h"

namespace {
using namespace rules_test;

// Fixes the constructor arguments the tests don't vary, leaving the chair count and the option
// bits open. The 7 and -1 come back as tableNumber and tableWord2 in the FillTableInfo test.
struct Base : CGameTableBase {
  explicit Base(int chairs = 4, int32_t options = 0) : CGameTableBase(7, -1, 1, chairs, options, 0, 3) {}
};

TEST(TableBase, AddUserRefusalsLeaveTheTableUnchanged) {
  // The expected value is AddUser's result: the number of entries after the add, lookers-on
  // included, or -1 for a refusal.
  struct Row {
    const char* what;
    int32_t id, chair, looker;
    int expect;
  };
  // Seated beforehand: user 10 at chair 0.
  const Row rows[] = {
      {"free chair", 11, 1, 0, 2},
      {"occupied chair", 12, 0, 0, -1},
      {"chair past the chair count", 13, 4, 0, -1},
      {"negative chair", 14, -1, 0, -1},
      {"user already present", 10, 2, 0, -1},
      {"user already present as a looker-on", 10, 3, 1, -1},
      {"looker-on of a seated chair", 15, 0, 1, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Declared before the table because the table's destructor deletes its entries, and each of
    // those writes to this counter.
    int deaths = 0;
    Base t;
    ASSERT_EQ(t.AddUser(new FakeUser(10, 0, 0, &deaths)), 1);
    auto* entry = new FakeUser(r.id, r.chair, r.looker, &deaths);
    const int result = t.AddUser(entry);
    if (r.expect < 0) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(t.GetUserCount(), 1);
      EXPECT_EQ(t.GetChairPlayer(0)->userId, 10);
      // The user map and the chair must still name the same entry, so a refusal may not touch
      // either of them.
      EXPECT_EQ(t.FindPlayer(10), t.GetChairPlayer(0));
      EXPECT_EQ(deaths, 0);
      delete entry;  // refused entries stay with the caller
    } else {
      EXPECT_EQ(result, r.expect);
    }
  }
}

TEST(TableBase, AddUserRefusesAFullTable) {
  Base t(2);
  EXPECT_EQ(t.AddUser(new FakeUser(1, 0)), 1);
  EXPECT_EQ(t.AddUser(new FakeUser(7, 0, 1)), 2);  // a looker-on takes no seat
  EXPECT_EQ(t.IsTableFull(), 0);
  EXPECT_EQ(t.AddUser(new FakeUser(2, 1)), 3);
  EXPECT_EQ(t.IsTableFull(), 1);
  EXPECT_EQ(t.IsTableReady(), 0);  // no table information yet
  // A stack object works here only because the add is refused; an accepted entry would later be
  // deleted by the table.
  FakeUser extra(3, 1);
  EXPECT_EQ(t.AddUser(&extra), -1);
}

TEST(TableBase, AddUserClearsTheReadyFlag) {
  Base t;
  // The flag is set while the chair is still empty, so whoever sits down next must not inherit a
  // ready mark.
  t.MarkChairFlag2(2);
  ASSERT_EQ(t.GetChairFlags(2), kChairReady);
  t.AddUser(new FakeUser(5, 2));
  EXPECT_EQ(t.GetChairFlags(2), 0);
}

TEST(TableBase, RemoveUserDeletesOnlyWhenAsked) {
  int deaths = 0;
  Base t;
  t.AddUser(new FakeUser(1, 0, 0, &deaths));
  auto* kept = new FakeUser(2, 3, 0, &deaths);
  t.AddUser(kept);
  t.SetChairGroup(3, 1);
  t.AddUser(new FakeUser(9, 3, 1, &deaths));  // a looker-on at chair 3

  // A successful removal returns the chair the user held, here 0, so only -1 means that nothing
  // was removed.
  EXPECT_EQ(t.RemoveUser(1, 1), 0);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(t.RemoveUser(1, 1), -1);  // gone
  EXPECT_EQ(t.RemoveUser(9, 1), -1);  // a looker-on is not a player

  // With 0 as the second argument the entry is unlinked but not deleted, which is why the death
  // count stays at 1.
  EXPECT_EQ(t.RemoveUser(2, 0), 3);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(t.GetChairPlayer(3), nullptr);
  EXPECT_EQ(t.GetChairGroup(3), -1);      // the chair is cleared
  EXPECT_EQ(t.CountChairLookers(3), 0);   // with its lookers-on
  delete kept;  // handed back, so ours to free
  EXPECT_EQ(deaths, 2);

  EXPECT_EQ(t.IsLooker(9), 1);  // still in the user map
  // Clearing the chair dropped only its list of lookers-on. The entry itself is still owned
  // through the map, and this call is what deletes it.
  t.RemoveLooker(9, 3);
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(t.IsTableEmpty(), 1);
}

TEST(TableBase, LookersOnAndForgetUser) {
  Base t;
  t.AddUser(new FakeUser(1, 0));
  t.AddUser(new FakeUser(20, 0, 1));
  EXPECT_EQ(t.IsPlayer(1), 1);
  EXPECT_EQ(t.IsLooker(1), 0);
  EXPECT_EQ(t.IsLooker(20), 1);
  EXPECT_EQ(t.FindPlayer(20), nullptr);
  EXPECT_EQ(t.CountChairLookers(0), 1);
  // With 0 the user leaves the chair's list of lookers-on but stays in the user map; with 1,
  // below, the map entry goes too.
  t.ForgetUser(20, 0);
  EXPECT_EQ(t.CountChairLookers(0), 0);
  EXPECT_EQ(t.IsLooker(20), 1);
  t.ForgetUser(20, 1);
  EXPECT_EQ(t.IsLooker(20), 0);
  EXPECT_EQ(t.GetUserCount(), 1);
}

TEST(TableBase, FullResetDeletesEveryEntry) {
  int deaths = 0;
  {
    Base t;
    t.AddUser(new FakeUser(1, 0, 0, &deaths));
    t.AddUser(new FakeUser(2, 1, 1, &deaths));
    // Reset(0) keeps the seated users and lookers-on, while Reset(1) deletes them and leaves the
    // table usable for new entries.
    t.Reset(0);
    EXPECT_EQ(t.GetUserCount(), 2);
    t.Reset(1);
    EXPECT_EQ(deaths, 2);
    t.AddUser(new FakeUser(3, 0, 0, &deaths));
  }
  EXPECT_EQ(deaths, 3);  // the destructor frees what is left
}

TEST(TableBase, TableInfoRefusesAShortBlock) {
  ManualClockScope clk;
  Base t;
  int32_t block[kTableInfoWords] = {};
  block[1] = 1;
  block[30] = 17;
  block[34] = 5;
  // One 32-bit word short is enough for a refusal, and the refusal must not leave the table marked
  // as having information.
  EXPECT_EQ(t.SetTableInfo(block, sizeof block - 4), 0);
  EXPECT_EQ(t.HasTableInfo(), 0);
  EXPECT_EQ(t.SetTableInfo(nullptr, sizeof block), 0);
  EXPECT_EQ(t.SetTableInfo(block, sizeof block), 1);
  EXPECT_EQ(t.HasTableInfo(), 1);
  EXPECT_EQ(t.GetGameNumber(), 17);
  EXPECT_EQ(t.GetState(), kStateInfoArrived);
  EXPECT_EQ(t.GetTableInfoWord(34), 5);
  EXPECT_EQ(t.GetTableInfoWord(61), 0);
  EXPECT_EQ(t.IsIdleTooLong(), 0);
  // Accepting the block counts as activity, so idle time runs from there; 60001 ms is past the
  // limit.
  clk.clock.Advance(60001);
  EXPECT_EQ(t.IsIdleTooLong(), 1);
  EXPECT_EQ(t.ClearTableInfo(), 0);
  EXPECT_EQ(t.HasTableInfo(), 0);
}

TEST(TableBase, StateBits) {
  Base t;
  struct Step {
    char op;  // a add, c clear, s set
    int32_t bits, expect;
  };
  // The steps run on one table, each starting from the previous result. For example 0x112 plus 0x1
  // gives 0x113, and dropping bit 2 leaves 0x111. The exclusion is one-way: adding 0x2 to 0x101
  // keeps bit 1 and gives 0x103.
  const Step steps[] = {
      {'s', 0x12, 0x12}, {'a', 0x100, 0x112}, {'a', 0x1, 0x111},  // bit 1 clears bit 2
      {'c', 0x10, 0x101}, {'a', 0x2, 0x103},  {'s', 0, 0},
  };
  for (const Step& s : steps) {
    const int32_t got = s.op == 'a' ? t.AddStateBits(s.bits)
                        : s.op == 'c' ? t.ClearStateBits(s.bits)
                                      : t.SetState(s.bits);
    EXPECT_EQ(got, s.expect);
    EXPECT_EQ(t.GetState(), s.expect);
  }
  t.SetState(0x102);
  EXPECT_EQ(t.EndPlay(), 0x102);  // the base's end of play only stamps the clock
  EXPECT_EQ(t.IsStateBit2(), 1);
  // Starting play adds bit 1, which pushes out bit 2, so 0x102 becomes 0x101; the pause bit is
  // 0x1000 on top of that.
  EXPECT_EQ(t.BeginPlay(), 0x101);
  EXPECT_EQ(t.IsPlaying(), 1);
  EXPECT_EQ(t.SetPauseBit(), 0x1101);
  EXPECT_EQ(t.ClearPauseBit(), 0x101);
}

TEST(TableBase, TurnOrderAndChairWalks) {
  Base t;
  // Turns run downwards through the chair numbers and wrap from 0 to the last chair, whereas
  // GetChairAfter counts upwards.
  EXPECT_EQ(t.GetNextChair(0), 3);
  EXPECT_EQ(t.GetNextChair(3), 2);
  EXPECT_EQ(t.GetChairAfter(3), 0);
  Base eight(8);
  EXPECT_EQ(eight.GetNextChair(0), 7);
  EXPECT_EQ(eight.GetChairAfter(7), 0);
  Base none(0);
  // With no chairs there is nothing to wrap to, so the walk reports -1.
  EXPECT_EQ(none.GetNextChair(0), -1);
  Base clamped(12);
  EXPECT_EQ(clamped.GetChairCount(), kTableChairMax);
}

TEST(TableBase, Groups) {
  Base t;
  t.SetChairGroup(0, 0);
  t.SetChairGroup(1, 1);
  t.SetChairGroup(2, 0);
  t.SetChairGroup(3, 1);
  t.SetChairGroup(9, 1);  // no such chair: ignored
  EXPECT_EQ(t.CountGroups(), 2);
  EXPECT_EQ(t.CountGroupMembers(0), 2);
  EXPECT_EQ(t.CountGroupMembers(8), 0);
  EXPECT_EQ(t.CountOutsideGroup(0), 2);
  // The walk follows turn order, 0, 3, 2, 1. From chair 0 it passes chair 3, which is in group 1,
  // and stops at 2; the search outside the group stops at 3 at once.
  EXPECT_EQ(t.FindNextInGroup(0, 0), 2);
  EXPECT_EQ(t.FindNextInGroup(2, 0), 0);
  EXPECT_EQ(t.FindNextOutsideGroup(0, 0), 3);
  // The first two arguments are chairs: 0 and 1 are in different groups, 0 and 2 share one, and a
  // chair compared with itself yields the third argument negated.
  EXPECT_EQ(t.CompareGroups(0, 1, 5), 1);
  EXPECT_EQ(t.CompareGroups(0, 2, 5), 0);
  EXPECT_EQ(t.CompareGroups(1, 1, 5), -5);
  t.AssignOwnGroups();
  EXPECT_EQ(t.CountGroups(), 4);
  EXPECT_EQ(t.FindNextInGroup(1, 1), -1);  // the cycle returns to the chair
}

TEST(TableBase, ChairWalksEndForAChairOutsideTheTable) {
  Base t;
  t.AssignOwnGroups();
  // Chairs that never come round again must not loop for ever.
  for (int chair : {-7, -1, 4, 100}) {
    SCOPED_TRACE(chair);
    EXPECT_EQ(t.FindNextInGroup(chair, 6), -1);
    const int next = t.FindNextOutsideGroup(chair, 0);
    // Only chair 0 is in group 0 after AssignOwnGroups, so chairs 1 to 3 are all valid answers;
    // the start chair decides which one is found.
    EXPECT_GE(next, 1);
    EXPECT_LT(next, 4);
  }
  EXPECT_EQ(t.FindNextInGroup(4, 7), -1);
}

TEST(TableBase, TurnAllowanceAndTimeUp) {
  ManualClockScope clk;
  Base t;
  EXPECT_EQ(t.StartChairTurn(2, 33), 2);
  // The allowance is one second more than asked for: (33 + 1) * 1000 = 34000 ms. Asking for 0
  // seconds therefore still gives 1000 ms, as checked further down.
  EXPECT_EQ(t.GetTurnAllowance(), 34000u);
  EXPECT_EQ(t.GetCurrentChair(), 2);
  clk.clock.Advance(33999);
  EXPECT_EQ(t.IsTurnTimeUp(), 0);
  EXPECT_EQ(t.IsChairTimedOut(2), 0);
  clk.clock.Advance(1);
  // The two checks differ by one millisecond: the turn is up at exactly 34000 ms, but the chair
  // counts as timed out only from 34001.
  EXPECT_EQ(t.IsTurnTimeUp(), 1);
  EXPECT_EQ(t.IsChairTimedOut(2), 0);  // allowance < elapsed, not <=
  clk.clock.Advance(1);
  EXPECT_EQ(t.IsChairTimedOut(2), 1);

  // The time a chair spent is added when the turn moves on.
  EXPECT_EQ(t.SetCurrentChair(1), 1);
  EXPECT_EQ(t.GetChairTurnTime(2), 34001u);
  EXPECT_EQ(t.SetCurrentChair(1), 1);  // already current: nothing added
  clk.clock.Advance(500);
  t.StartChairTurn(0, 0);
  EXPECT_EQ(t.GetChairTurnTime(1), 500u);
  EXPECT_EQ(t.GetTurnAllowance(), 1000u);
  EXPECT_EQ(t.GetChairTurnTime(9), 0u);

  t.SetChairFlags(3, kChairAuto);
  // A chair on kChairAuto counts as timed out whatever the clock says, even though it is not the
  // current chair.
  EXPECT_EQ(t.IsChairTimedOut(3), 1);
  EXPECT_EQ(t.IsChairAuto(3), 1);
  t.SetChairFlags(3, kChairAutoMode);
  EXPECT_EQ(t.IsChairAuto(3), 0);
  EXPECT_EQ(t.IsChairFlag10(3), 1);
  // Each call adds one to the chair's tally and returns the new total, so it is not a plain query;
  // a chair outside the table gives 0.
  EXPECT_EQ(t.CountChairTimeout(3), 1);
  EXPECT_EQ(t.CountChairTimeout(3), 2);
  EXPECT_EQ(t.CountChairTimeout(4), 0);
  EXPECT_EQ(t.IsChairTimedOut(-1), 0);
}

TEST(TableBase, StuckTable) {
  ManualClockScope clk;
  Base t;
  t.SetState(0);
  clk.clock.Advance(120000);
  EXPECT_EQ(t.IsTableStuck(), 0);
  clk.clock.Advance(1);
  EXPECT_EQ(t.IsTableStuck(), 1);  // idle for more than 120 s

  t.BeginPlay();
  t.StartChairTurn(0, 4);  // 5000 ms
  // During play the limit depends on the turn: with a 5000 ms allowance the table is stuck at
  // exactly 20000 ms, 15 s past it. The idle limit above has to be exceeded, not just reached.
  clk.clock.Advance(19999);
  EXPECT_EQ(t.IsTableStuck(), 0);
  clk.clock.Advance(1);
  EXPECT_EQ(t.IsTableStuck(), 1);
}

TEST(TableBase, Countdown) {
  ManualClockScope clk;
  Base t;
  EXPECT_EQ(t.StartCountdown(1, 0), 0);
  EXPECT_EQ(t.HasCountdown(), 0);
  EXPECT_EQ(t.StartCountdown(1, 10), 1);
  EXPECT_EQ(t.HasCountdown(), 1);
  EXPECT_EQ(t.GetCountdownSeconds(), 10);
  const uint32_t start = clk.clock.TickCount();
  EXPECT_EQ(t.GetCountdownLeft(start), 9);  // at least one second counts as passed
  // Whole seconds are subtracted, so 3500 ms counts as 3 and leaves 10 - 3 = 7.
  EXPECT_EQ(t.GetCountdownLeft(start + 3500), 7);
  EXPECT_EQ(t.GetCountdownLeft(start + 10000), 2);  // run out
  t.BeginPlay();
  EXPECT_EQ(t.HasCountdown(), 0);  // only while idle
  // A first argument of 0 cancels the countdown, and this succeeds even during play.
  EXPECT_EQ(t.StartCountdown(0, 0), 1);
  EXPECT_EQ(t.GetCountdownLeft(start), 0);
  EXPECT_EQ(t.GetCountdownSeconds(), 0);

  struct Blocked : Base {
    // Subclasses can veto a countdown through this hook; the same call succeeded on the plain
    // table above.
    int IsCountdownBlocked() override { return 1; }
  } blocked;
  EXPECT_EQ(blocked.StartCountdown(1, 10), 0);
}

TEST(TableBase, ReadyPlayersAndSharedValue) {
  Base t;
  auto* a = new FakeUser(1, 0);
  auto* b = new FakeUser(2, 1);
  t.AddUser(a);
  t.AddUser(b);
  a->ready = 1;
  b->ready = 1;
  b->absent = 1;
  // A ready user who is absent does not count, so only a is left.
  EXPECT_EQ(t.CountReadyPlayers(), 1);
  EXPECT_EQ(t.IsPlayerReady(0), 1);
  EXPECT_EQ(t.IsPlayerReady(1), 0);
  EXPECT_EQ(t.IsPlayerReady(8), 0);
  EXPECT_EQ(t.CountPositiveUsers(), 2);
  t.SetSharedValue(42);
  EXPECT_EQ(t.GetSharedValue(), 42);
  // The light reset clears the shared value but keeps the users, so b is still valid below.
  t.Reset(0);
  EXPECT_EQ(t.GetSharedValue(), 0);
  EXPECT_EQ(t.IsAloneWithPlayers(0), 1);  // the other one is absent
  b->absent = 0;
  EXPECT_EQ(t.IsAloneWithPlayers(0), 0);
}

TEST(TableBase, OptionsAndStatus) {
  Base t(4, 0);
  t.AddUser(new FakeUser(1, 0));
  t.AddUser(new FakeUser(2, 1));
  EXPECT_EQ(t.NotAllSilver(), 1);
  t.SetChairOption(0, 4);
  t.SetChairOption(1, 4 | 0x400);
  // Chairs 2 and 3 are empty and lack bit 4, yet the result is 0: only seated chairs are
  // considered.
  EXPECT_EQ(t.NotAllSilver(), 0);
  EXPECT_EQ(t.AnyOption400(), 1);
  EXPECT_EQ(t.AnyOption200(), 0);
  EXPECT_EQ(t.KeepScoreOnLeave(), 0);
  t.SetChairOption(9, 0x100000);  // no such chair
  EXPECT_EQ(t.KeepScoreOnLeave(), 0);
  // Unlike the check above, this bit counts on an empty chair too. A table option, 0x1000000, has
  // the same effect with no chair bit set.
  t.SetChairOption(2, 0x100000);
  EXPECT_EQ(t.KeepScoreOnLeave(), 1);
  t.SetChairStatus(3, 0x1001);
  EXPECT_EQ(t.AnyStatus1(), 1);
  EXPECT_EQ(t.AnyStatus1000(), 1);
  EXPECT_EQ(t.AnyStatus40(), 0);
  Base keep(4, 0x1000000);
  EXPECT_EQ(keep.KeepScoreOnLeave(), 1);
}

TEST(TableBase, ReturnWindowAndChairOrCurrent) {
  ManualClockScope clk;
  Base t;
  t.SetChairLeaveTick(1, clk.clock.TickCount());
  EXPECT_EQ(t.IsReturnWindow(1, 10), 0);  // the server has not opened it
  t.SetReturnWindowOpen(1);
  EXPECT_EQ(t.IsReturnWindow(1, 10), 1);
  EXPECT_EQ(t.IsReturnWindow(2, 10), 0);  // never left
  EXPECT_EQ(t.IsReturnWindow(9, 10), 0);
  clk.clock.Advance(10000);
  // The window is already shut when exactly 10 s have passed.
  EXPECT_EQ(t.IsReturnWindow(1, 10), 0);

  t.StartChairTurn(2, 30);
  EXPECT_EQ(t.GetChairOrCurrent(0, 3), 0);
  clk.clock.Advance(3001);
  // The asked-for chair is returned at first; after more than 3 s of chair 2's turn, the current
  // chair is returned instead.
  EXPECT_EQ(t.GetChairOrCurrent(0, 3), 2);
  EXPECT_EQ(t.GetChairOrCurrent(2, 3), 2);
}

TEST(TableBase, StartAndLeadChairAndNextGame) {
  struct Fixed : RulesRandom {
    void Seed(uint32_t) override {}
    // A constant draw makes the start chair predictable: with four chairs, 6 mod 4 gives chair 2.
    int32_t Next() override { return 6; }
  } fixed;
  SetRulesRandom(&fixed);
  Base t;
  EXPECT_EQ(t.DealCards(), 1);
  EXPECT_EQ(t.GetStoredStartChair(), 2);
  EXPECT_EQ(t.StartAtStartChair(), 2);
  t.SetState(0x101);
  const int32_t record[2] = {0, 77};
  // State and current chair are cleared for the next game, but the stored start chair has to
  // survive.
  EXPECT_EQ(t.PrepareNextGame(record, 0), 1);
  EXPECT_EQ(t.GetState(), 0);
  EXPECT_EQ(t.GetCurrentChair(), -1);
  EXPECT_EQ(t.GetStoredStartChair(), 2);
  // The replacement is a local object, so it must be uninstalled before it goes out of scope and
  // later tests draw numbers.
  SetRulesRandom(nullptr);
}

TEST(TableBase, FillTableInfoBasePart) {
  Base t;
  t.SetChairFlags(1, kChairReady);
  CardTableInfo info;
  // A non-zero fill pattern tells fields written as 0, such as reserved60, from fields never
  // written.
  std::memset(&info, 0x5a, sizeof info);
  EXPECT_EQ(t.FillTableInfo(&info, 40), 0);
  EXPECT_EQ(t.FillTableInfo(&info, sizeof info), 1);
  EXPECT_EQ(info.tableNumber, 7);
  EXPECT_EQ(info.tableWord2, -1);
  EXPECT_EQ(info.chairCount, 4);
  EXPECT_EQ(info.chairFlags[1], kChairReady);
  EXPECT_EQ(info.kickTime, 120);
  EXPECT_EQ(info.reserved60[0], 0);
  EXPECT_EQ(info.historyTotal[0], 0x5a5a5a5a);  // only the base part is written
}

TEST(TableBase, GameKindAndFirstGame) {
  Base t;
  t.SetGameKindTeams(0, 1);
  EXPECT_EQ(t.GetGameKind(), 8);
  t.SetGameKindTeams(0, 0);
  EXPECT_EQ(t.GetGameKind(), 4);
  t.SetGameKindSolo(0);
  EXPECT_EQ(t.GetGameKind(), 2);
  EXPECT_EQ(t.MarkFirstGame(), 0);
  EXPECT_EQ(t.IsBeforeFirstGame(), 1);
  int32_t a = 3, b = -5;
  EXPECT_EQ(t.ClearIfPositive(&a, &b), 1);
  b = 5;
  EXPECT_EQ(t.ClearIfPositive(&a, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

}  // namespace
