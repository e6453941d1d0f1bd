// A game's result: the score formula, levels, stakes, fees, loss limits,
// result rows, the history, robots, names and the game start's checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <deque>
#include <string>

#include "game_driver.h"
#include "platform/files/program_name.h"
#include "rules/level_tables.h"
#include "rules/rules_helpers.h"

namespace {
using namespace rules_test;

// Scripted draws, then 0.
class Draws : public RulesRandom {
 public:
  Draws(std::initializer_list<int32_t> d) : draws_(d) {}
  void Seed(uint32_t) override {}
  int32_t Next() override {
    // Running out is no error, so a script needs to list only the draws that matter to its test.
    if (draws_.empty()) return 0;
    const int32_t v = draws_.front();
    draws_.pop_front();
    return v;
  }

 private:
  std::deque<int32_t> draws_;
};

// Lets a test set what the server would hand StartGame.
struct ParamTable : GameTable {
  // Sets the parameters directly, so stakes and fees can be tested without passing StartGame's
  // checks. The table keeps a copy: a test that changes its own parameters must hand them over
  // again.
  void SetParams(const GameStartParams& p) { m_startParams = p; }
  void SetStakes(int32_t a, int32_t b) {
    m_stakeA = a;
    m_stakeB = b;
  }
};

CardPlayInfo ResultOf(std::array<int32_t, 4> won, std::array<int32_t, 4> places) {
  CardPlayInfo r{};
  for (int c = 0; c < 4; ++c) {
    r.pointsWon[c] = won[c];
    r.finishPlace[c] = places[c];
    // Unused places must hold -1, because 0 is itself a card id and a zeroed record would look
    // like a hand full of cards.
    FillMinusOne(r.handLeft[c], kHandMax);
  }
  return r;
}

TEST(GameScores, ExamplesOfTheScoreFormula) {
  GameTable t;
  struct Row {
    const char* name;
    std::array<int32_t, 4> won, places;
    int32_t leftWithChair1;  // a card left in chair 1's hand, or -1
    std::array<int32_t, 2> teams;
    int32_t score0;
    int32_t doubled;
  };
  // The rows fit a tenth of the difference in team points, plus 8 for finishing first and second
  // or 4 for first and third. The first row gives 400 / 10 + 8 = 48, the second 200 / 10 + 4 = 24.
  // In the fifth, the left five lifts team 0 from 110 to 115, and (115 - 85) / 10 gives 3.
  const Row rows[] = {
      {"all 200 with first and second", {120, 0, 80, 0}, {1, 0, 2, 0}, -1, {400, 0}, 48, 1},
      {"all 200 with first and third: not doubled", {120, 0, 80, 0}, {1, 2, 3, 0}, -1, {200, 0}, 24, 0},
      {"100 each, chairs 0 and 2 out", {60, 100, 40, 0}, {1, 0, 2, 0}, -1, {100, 100}, 8, 0},
      {"chair 1 first: chair 3's cards move nothing", {60, 100, 40, 0}, {2, 1, 3, 0}, -1,
       {100, 100}, 0, 0},
      {"a five left with chair 1 counts for team 0", {110, 85, 0, 0}, {2, 0, 3, 1},
       Card(kFive, 0), {115, 85}, 3, 0},
      {"team 1 doubles when team 0 has nothing", {0, 150, 0, 50}, {0, 1, 0, 2}, -1, {0, 400},
       -48, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CardPlayInfo r = ResultOf(row.won, row.places);
    // The card and its count are set together, so that the hand reads as holding exactly one card.
    if (row.leftWithChair1 >= 0) {
      r.handLeft[1][0] = row.leftWithChair1;
      r.handLeftCount[1] = 1;
    }
    int32_t scores[4] = {};
    ASSERT_EQ(t.CalcResultScores(&r, sizeof r, 0, scores), 1);
    EXPECT_EQ(r.teamPoints[0], row.teams[0]);
    EXPECT_EQ(r.teamPoints[1], row.teams[1]);
    EXPECT_EQ(r.doubled, row.doubled);
    EXPECT_EQ(scores[0], row.score0);
    EXPECT_EQ(scores[2], row.score0);
    EXPECT_EQ(scores[1], -row.score0);
    EXPECT_EQ(scores[3], -row.score0);
  }
  int32_t scores[4];
  CardPlayInfo r{};
  // A record size one byte short is refused with 0.
  EXPECT_EQ(t.CalcResultScores(&r, sizeof r - 1, 0, scores), 0);
}

TEST(GameScores, ScaledBySixtyFourBitsAndSaturated) {
  ParamTable t;
  // 48 x 2^30 is a multiple of 2^32, so a 32-bit product would come out as 0. The result has to be
  // worked out in 64 bits and then held at the int32_t limits. The second stake shows the plain
  // case, 48 x 3 = 144.
  t.SetStakes(1 << 30, 3);
  CardPlayInfo r{};
  r.resultScores[0] = 48;
  r.resultScores[1] = -48;
  int32_t a[8] = {}, b[8] = {};
  // The return value here is 0 although both arrays are filled, so it must not be read as a
  // refusal.
  EXPECT_EQ(t.ScaleChairValues(&r, sizeof r, a, b), 0);
  EXPECT_EQ(a[0], INT32_MAX);
  EXPECT_EQ(a[1], INT32_MIN);
  EXPECT_EQ(b[0], 144);
  EXPECT_EQ(b[1], -144);
}

TEST(GameLevels, Boundaries) {
  // unit stretches the boundaries: level 1 begins at 10 with unit 1 and at 20 with unit 2, so 19
  // is still level 0. Negative values stay at level 0, and values past 86640 stay at 19, even
  // those beyond 32 bits.
  const struct {
    int64_t value;
    int32_t unit;
    int level;
  } rows[] = {{-5, 1, 0},  {0, 1, 0},     {9, 1, 0},      {10, 1, 1},     {99, 1, 3},
              {100, 1, 4}, {86639, 1, 18}, {86640, 1, 19}, {1LL << 40, 1, 19}, {19, 2, 0},
              {20, 2, 1},  {200, 2, 4}};
  for (const auto& row : rows) EXPECT_EQ(LevelIndexOf(row.value, row.unit), row.level) << row.value;
  EXPECT_EQ(LevelBaseScore(0), 1);
  EXPECT_EQ(LevelBaseScore(4), 5);
  EXPECT_EQ(LevelBaseScore(19), 190);
  // Level 20 lies past the last level and gives 0 instead of reading outside the table.
  EXPECT_EQ(LevelBaseScore(20), 0);

  GameTable t;
  // The lowest score decides: 9 is level 0 with base 1, whatever the 5000 beside it. Raising it to
  // 100 gives level 4 and base 5.
  const int32_t scores[] = {9, 5000};
  EXPECT_EQ(t.GetLevelBaseScore(scores, 2), 1);
  const int32_t higher[] = {100, 5000};
  EXPECT_EQ(t.GetLevelBaseScore(higher, 2), 5);
  EXPECT_EQ(t.GetBaseScore(7), 7);
}

TEST(GameStakes, SilverStakeFromTheLowestSilver) {
  GameTable t;
  // The lowest silver counts, so 350 sets the stake and 9000 does not. Too little silver, or no
  // players, still gives a stake of 1, and the last row must stop at INT32_MAX instead of
  // overflowing.
  const struct {
    std::vector<int32_t> silver;
    int32_t x;
    int32_t stake;
  } rows[] = {{{350, 9000}, 0, 2}, {{50, 100}, 0, 1}, {{1000}, 0, 8}, {{1000}, 25, 24},
              {{}, 0, 1},          {{INT32_MAX}, INT32_MAX, INT32_MAX}};
  for (const auto& row : rows)
    EXPECT_EQ(t.GetSilverStake(row.silver.data(), static_cast<int>(row.silver.size()), row.x),
              row.stake);
}

TEST(GameStakes, StakeAmountIsCappedAndSaturated) {
  ProgramFolderScope folder;
  ParamTable t;
  SeatFour(t, 100, 1000);  // lowest silver 1000: a stake of 8 (table word 2 is -1)
  GameStartParams p;
  t.SetParams(p);
  // 8 x 3 = 24; the next call would overflow 32 bits and is held at INT32_MAX.
  EXPECT_EQ(t.GetStakeAmount(3), 24);
  EXPECT_EQ(t.GetStakeAmount(INT32_MAX), INT32_MAX);
  p.stakeCap = 20;
  t.SetParams(p);
  EXPECT_EQ(t.GetStakeAmount(3), 20);  // mode 0: capped
  p.settleMode = 8;
  p.stakeCap = 900;
  t.SetParams(p);
  EXPECT_EQ(t.GetStakeAmount(3), 900);  // the lowest silver reaches the cap: it replaces the stake
  p.stakeCap = 2000;
  t.SetParams(p);
  // The lowest silver, 1000, does not reach a cap of 2000, so the ordinary 8 x 3 stands.
  EXPECT_EQ(t.GetStakeAmount(3), 24);
}

TEST(GameFees, EachSettlementMode) {
  ParamTable t;
  GameStartParams p;
  p.settleMode = 6;
  p.feeUnit = 1;
  t.SetParams(p);
  // An amount of 100 is still free and 101 pays 1. At 20000 the fee is 200 for unit 1 and 600 for
  // unit 3, but 1000 rather than 2000 for unit 10, so it does not simply grow with the unit.
  const struct {
    int32_t unit, amount, fee;
  } win[] = {{1, 100, 0},     {1, 101, 1},      {1, 5000, 50}, {1, 20000, 200},
             {10, 20000, 1000}, {1, 200000, 10000}, {3, 20000, 600}};
  for (const auto& row : win) {
    p.feeUnit = row.unit;
    t.SetParams(p);
    int32_t amount = row.amount;
    // The fee is returned and also taken out of amount in place, so the caller must not subtract
    // it again.
    EXPECT_EQ(t.TakeWinFee(&amount), row.fee) << row.amount;
    EXPECT_EQ(amount, row.amount - row.fee);
  }

  SeatFour(t);
  p = {};
  p.settleMode = 1;
  p.fixedFee = 10;
  t.SetParams(p);
  int32_t changes[8] = {50, -30, -20, 0};
  const int32_t silver[8] = {100, 25, 100, 0};
  int32_t fees[8] = {};
  // Four chairs at 10 make 40. Chair 1 loses more than its 25 silver and chair 3 has none, so
  // neither pays. Chair 2 pays its own 10 and the winner, chair 0, the remaining 30, which leaves
  // it 50 - 30 = 20.
  EXPECT_EQ(t.TakeTableFee(changes, fees, silver), 40);
  EXPECT_EQ(std::vector<int32_t>(changes, changes + 4), (std::vector<int32_t>{20, -30, -30, 0}));
  EXPECT_EQ(std::vector<int32_t>(fees, fees + 4), (std::vector<int32_t>{30, 0, 10, 0}));

  // Mode 7 takes the fixed fee, but no more than the amount. Mode 8 takes 5% of the lowest silver
  // (2000 gives 100), again within the amount, and nothing when that silver is below the
  // threshold. Mode 9 takes 5% of the amount rounded up, 3001 giving 151, and nothing below the
  // threshold. Mode 0 takes no fee.
  const struct {
    int mode, fixed, rate, threshold, amount, lowest, fee;
  } modes[] = {{7, 30, 0, 0, 100, 0, 30},      {7, 30, 0, 0, 20, 0, 20},
               {8, 0, 500, 1000, 50, 2000, 50}, {8, 0, 500, 1000, 5000, 2000, 100},
               {8, 0, 500, 1000, 5000, 500, 0}, {9, 0, 500, 1000, 3001, 0, 151},
               {9, 0, 500, 1000, 999, 0, 0},    {0, 30, 500, 0, 5000, 5000, 0}};
  for (const auto& row : modes) {
    p = {};
    p.settleMode = row.mode;
    p.fixedFee = row.fixed;
    p.feeRate = row.rate;
    p.feeThreshold = row.threshold;
    t.SetParams(p);
    EXPECT_EQ(t.TakeModeFee(row.amount, row.lowest), row.fee) << row.mode << " " << row.amount;
  }
}

TEST(GameFees, BalanceRefusesASettlementThatMakesSilver) {
  GameTable t;
  int32_t changes[8] = {100, -100, 0, 0};
  int32_t fees[8] = {5, 0, 0, 0};
  EXPECT_EQ(t.CheckBalance(changes, fees, 0), 1);
  // The winner now gets 100 while the loser pays 90. The refusal also clears both arrays, so
  // nothing of the bad settlement can be applied; the OR below is 0 only when both entries are.
  changes[1] = -90;
  EXPECT_EQ(t.CheckBalance(changes, fees, 0), 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(changes[c] | fees[c], 0);
}

TEST(GameFees, LossesLimitedByTheLowestOrOwnSilver) {
  const int32_t silver[8] = {500, 300, 10, 1000};
  struct Row {
    int32_t options;
    std::array<int32_t, 4> before, after;
  };
  // Without the option each loss is limited to the lowest silver at the table, 10, so the winner
  // gets 10 + 10 = 20. With 0x4000000 each loser is limited by its own silver: chair 1 can pay its
  // 80, chair 2 only 10, and the winner gets 90.
  const Row rows[] = {
      {0, {100, -80, -20, 0}, {20, -10, -10, 0}},
      {0x4000000, {100, -80, -20, 0}, {90, -80, -10, 0}},
      {0, {0, -50, 0, 0}, {0, -50, 0, 0}},  // nobody won: nothing to divide
  };
  for (const Row& row : rows) {
    GameTable t;
    t.SetOptions(row.options);
    int32_t changes[8] = {row.before[0], row.before[1], row.before[2], row.before[3]};
    t.LimitLosses(silver, changes);
    EXPECT_EQ((std::array<int32_t, 4>{changes[0], changes[1], changes[2], changes[3]}), row.after);
  }
}

TEST(GameFees, ShareAmongOtherGroups) {
  GameTable t;
  // Before AssignOwnGroups the chairs share one group, so nobody is left to take a share.
  // Afterwards 10 is split among three chairs as 3 each with 1 over, and chair 0 itself gets
  // nothing.
  EXPECT_EQ(t.ShareAmong(1, 0, 10), 0) << "no chair outside the group";
  t.AssignOwnGroups();
  EXPECT_EQ(t.ShareAmong(0, 0, 10), 0);
  EXPECT_EQ(t.ShareAmong(3, 0, 10), 4);  // the next chair after 0 takes the remainder
  EXPECT_EQ(t.ShareAmong(2, 0, 10), 3);
}

TEST(GameNames, DefaultNameOfEveryChair) {
  GameTable t;
  const char* want[] = {"游戏玩家【甲】", "游戏玩家【乙】", "游戏玩家【丙】", "游戏玩家【丁】",
                        "游戏玩家【戊】", "游戏玩家【己】", "游戏玩家【庚】", "游戏玩家【辛】"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(t.GetDefaultPlayerName(c), want[c]) << c;
  EXPECT_EQ(t.GetDefaultPlayerName(-1), "游戏玩家");
  EXPECT_EQ(t.GetDefaultPlayerName(8), "游戏玩家");
  // Seven characters of two bytes each: the names are in a double-byte encoding, as UTF-8 would
  // need 21 bytes.
  EXPECT_EQ(t.GetDefaultPlayerName(2).size(), 14u);
}

TEST(GameNames, LevelNamesAreCutOnACharacterBoundary) {
  // The slot has room for 15 bytes and the terminator. Eight two-byte characters need 16, so the
  // last is dropped whole instead of being cut in half. With three letters in front, six
  // characters fill the 15 bytes exactly.
  char slot[16];
  CopyLevelName(slot, "一二三四五六七八");  // 16 bytes
  EXPECT_STREQ(slot, "一二三四五六七");
  CopyLevelName(slot, "abc一二三四五六七");
  EXPECT_STREQ(slot, "abc一二三四五六");
  CopyLevelName(slot, "short");
  EXPECT_STREQ(slot, "short");
  CopyLevelName(slot, nullptr);
  EXPECT_STREQ(slot, "");

  ProgramFolderScope folder;
  GameTable t;
  SeatFour(t);
  LevelNameEntry map[20] = {};
  // Longer than a slot on purpose: two characters, two digits and four more characters take 14
  // bytes, and the next character would not fit in the one byte left.
  for (int i = 0; i < 20; ++i) std::snprintf(map[i].text, sizeof map[i].text, "级别%02d名字很长很长很长", i);
  CardPlayInfo r{};
  r.levelAfter[0] = 4;
  r.levelAfter[1] = 25;  // past the map
  ASSERT_EQ(t.FillLevelNames(&r, sizeof r, map, 20), 1);
  EXPECT_STREQ(r.levelNames[0], "级别04名字很长");
  EXPECT_STREQ(r.levelNames[1], "");
}

TEST(GameStart, RefusalCodesNameTheChair) {
  ProgramFolderScope folder;
  ManualClockScope clock;
  SequenceRandom random(9);
  RandomScope scope(&random);
  struct Row {
    const char* name;
    std::function<void(GameTable&, GameStartParams&)> setup;
    int code;
    int chair;
  };
  const Row rows[] = {
      {"empty chair", [](GameTable& t, GameStartParams&) { t.ForgetUser(1002, 1); },
       kStartNotEnoughPlayers, 2},
      {"too few ready", [](GameTable& t, GameStartParams& p) {
         // Status 0x1000 makes only ready players count, and chair 1 alone is marked ready against
         // a minimum of 2. No single chair is at fault, so the reported chair is -1.
         t.SetChairStatus(0, 0x1000);
         t.MarkChairFlag2(1);
         p.minReadyPlayers = 2;
       }, kStartNotEnoughPlayers, -1},
      {"silver below the minimum", [](GameTable& t, GameStartParams& p) {
         // Option 4 puts the chairs in the game for silver, so that the minimum is checked for
         // them.
         for (int c = 0; c < 4; ++c) t.SetChairOption(c, 4);
         t.GetChairPlayer(2)->silver = 10;
         p.minSilver = 100;
       }, kStartSilverTooLow, 2},
      {"score below the minimum", [](GameTable& t, GameStartParams& p) {
         t.GetChairPlayer(1)->score = 5;
         p.minScore = 10;
       }, kStartScoreTooLow, 1},
      {"score above the maximum", [](GameTable& t, GameStartParams& p) {
         t.GetChairPlayer(3)->score = 500;
         p.maxScore = 200;
       }, kStartScoreTooHigh, 3},
      {"too many games", [](GameTable& t, GameStartParams& p) {
         // Reaching the maximum is already too many: 4 games counted against a limit of 4 is
         // refused.
         t.GetChairPlayer(0)->gamesCounted = 4;
         p.maxGamesPerPlayer = 4;
       }, kStartTooManyGames, 0},
      {"no silver stake: silver not checked", [](GameTable& t, GameStartParams& p) {
         // The same shortage as in the silver refusal above, but table option 0x400000 switches
         // the check off and the game starts.
         for (int c = 0; c < 4; ++c) t.SetChairOption(c, 4);
         t.GetChairPlayer(2)->silver = 10;
         t.SetOptions(0x400000);
         p.minSilver = 100;
       }, 1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameTable t;
    SeatFour(t);
    GameStartParams p;
    row.setup(t, p);
    // A value no row expects, so the check shows that StartGame sets the chair itself, to -1 when
    // nobody is refused.
    int chair = -7;
    EXPECT_EQ(t.StartGame(&chair, p), row.code);
    EXPECT_EQ(chair, row.chair);
    EXPECT_EQ(t.IsPlaying(), row.code == 1 ? 1 : 0);
  }
  GameTable t;
  SeatFour(t);
  GameStartParams p;
  // The first game is still within the limit; after PrepareNextGame the next one would be number 2
  // and is refused.
  p.maxGameNumber = 1;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  t.PrepareNextGame(nullptr, 0);
  EXPECT_EQ(t.StartGame(&chair, p), kStartGameNumberTooHigh);
}

TEST(GameStart, GameIdentifierIsMadeOnceAGame) {
  ProgramFolderScope folder;
  SequenceRandom random(2);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t);
  GameStartParams p;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  // Kept as a string of its own, because PrepareNextGame empties the table's identifier and the
  // later comparisons need the old text.
  const std::string first = t.GetGameId();
  ASSERT_EQ(first.size(), 30u);
  for (char c : first) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  EXPECT_EQ(t.GetGameId(), first) << "an identifier already made is kept";
  t.PrepareNextGame(nullptr, 0);
  EXPECT_STREQ(t.GetGameId(), "");
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  EXPECT_EQ(std::strlen(t.GetGameId()), 30u);
  EXPECT_NE(t.GetGameId(), first);
}

TEST(GameStart, SilverGameSettlesAndRecordsTheHistory) {
  ProgramFolderScope folder;
  ManualClockScope clock;
  SequenceRandom random(4);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t, 100, 5000);
  // Option 4 on each chair makes this a game for silver, which brings in the silver stake, the
  // loss limit and the fee.
  for (int c = 0; c < 4; ++c) t.SetChairOption(c, 4);
  t.GetChairPlayer(1)->silver = 1000;  // the lowest silver: nobody loses more
  GameStartParams p;
  p.stake = 10;
  p.baseScore = 2;
  p.settleMode = 6;
  p.feeUnit = 1;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  EXPECT_EQ(t.GetStakeA(), 2);
  EXPECT_EQ(t.GetStakeB(), 80);  // lowest silver 1000: a stake of 8, times 10
  CardTableState* s = t.GetStateRecord();
  // The end of a game is written straight into the state: chairs 0 and 2 are out as first and
  // second with all 200 points, and the other side holds one two each. That is the doubled case,
  // worth 48 points a chair.
  SetHands(t, {{{}, {Card(kTwo, 1)}, {}, {Card(kTwo, 3)}}});
  s->finishPlace[0] = 1;
  s->finishPlace[2] = 2;
  s->time[0].pointsWon = 120;
  s->time[2].pointsWon = 80;
  clock.clock.Advance(30000);
  CardPlayInfo r{};
  ASSERT_EQ(t.FinishGame(&r, sizeof r, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(r.resultScores[0], 48);
  // The score change is the result times stake A, 48 x 2 = 96.
  EXPECT_EQ(r.scoreChange[0], 96);
  EXPECT_EQ(r.scoreChange[1], -96);
  // 48 x 80 = 3840, but losers lose at most the lowest silver; the winners'
  // shares shrink with it, then pay the mode 6 fee of 1000 (10).
  EXPECT_EQ(r.silverChange[1], -1000);
  EXPECT_EQ(r.silverChange[3], -1000);
  EXPECT_EQ(r.silverChange[0], 990);
  EXPECT_EQ(r.fees[0], 10);
  EXPECT_EQ(r.fees[1], 0);
  // Two winners at 990 with a fee of 10 each against two losers at -1000 come to 0. A settlement
  // may not pay out more silver than the losers gave.
  int64_t sum = 0;
  for (int c = 0; c < 4; ++c) sum += r.silverChange[c] + r.fees[c];
  EXPECT_LE(sum, 0);
  EXPECT_EQ(t.GetChairPlayer(0)->score, 196);
  EXPECT_EQ(t.GetChairPlayer(0)->silver, 5990);
  EXPECT_EQ(t.GetChairPlayer(1)->silver, 0);
  // In a silver game the history keeps the silver change, 990, and not the score change of 96.
  EXPECT_EQ(t.GetHistory(0, 0), 990);
  EXPECT_EQ(t.GetHistoryTotal(1), -1000);
  EXPECT_EQ(r.levelAfter[0], LevelIndexOf(196, 1));
  EXPECT_EQ(r.stakeAmount, 10) << "taken after the result: chair 1 has nothing left";
  EXPECT_EQ(r.baseScore, 1) << "the lowest score after the game, 4, is level 0";

  ResultHeader header;
  ResultRow rows[4];
  EXPECT_EQ(t.FillResultHeader(&r, sizeof r, 0, 77, &header, rows, 4), 4);
  EXPECT_EQ(header.rowCount, 4);
  EXPECT_EQ(header.flags[0], 0);  // everyone plays for silver
  EXPECT_EQ(rows[0].userId, 1000);
  EXPECT_EQ(rows[0].headerValue, 77);
  EXPECT_EQ(rows[0].won, 1);
  EXPECT_EQ(rows[1].lost, 1);
  EXPECT_EQ(rows[1].silverChange, -1000);
  EXPECT_EQ(rows[0].fee, 10);
  EXPECT_EQ(rows[0].elapsedSeconds, 30);
  // With room for two rows only two are written, and the return value says how many.
  EXPECT_EQ(t.FillResultHeader(&r, sizeof r, 0, 77, &header, rows, 2), 2);
}

TEST(GameHistory, GameThirtyOneOverwritesGameOne) {
  ProgramFolderScope folder;
  SequenceRandom random(4);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t);
  int32_t info[kTableInfoWords] = {};
  // Thirty games already played make the next start number 31. The history keeps 30 games, so its
  // result lands in slot (31 - 1) % 30 = 0.
  info[30] = 30;
  ASSERT_EQ(t.SetTableInfo(info, sizeof info), 1);
  GameStartParams p;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  ASSERT_EQ(t.GetGameNumber(), 31);
  CardPlayInfo r{};
  r.scoreChange[0] = 7;
  r.scoreChange[1] = -7;
  ASSERT_EQ(t.RecordResultHistory(&r, sizeof r), 1);
  EXPECT_EQ(t.GetHistory(0, 0), 7);
  EXPECT_EQ(t.GetHistory(1, 0), -7);
  EXPECT_EQ(t.GetHistoryTotal(0), 7);
  CardTableInfo table;
  ASSERT_EQ(t.FillTableInfo(&table, sizeof table), 1);
  EXPECT_EQ(table.history[0][0], 7);
  EXPECT_EQ(table.historyTotal[1], -7);
  EXPECT_EQ(table.kickTime, 120);
  t.ResetRound();
  EXPECT_EQ(t.GetHistoryTotal(0), 0);
}

TEST(GameIni, BaseScoreAndKickTimeFromTheIniFiles) {
  ProgramFolderScope folder;
  plat::SetProgramFileName("QPGame");
  GameTable t;
  SeatFour(t);
  EXPECT_EQ(t.GetKickTime(), 120);
  folder.Write("qpgaSVR.ini", "[SoloAlone]\nKickTime=300\n");
  // The same table sees the new value at once, so the kick time is read again at each call;
  // without the ini it is 120.
  EXPECT_EQ(t.GetKickTime(), 300);
  CardTableInfo table;
  ASSERT_EQ(t.FillTableInfo(&table, sizeof table), 1);
  EXPECT_EQ(table.kickTime, 300);
  plat::SetProgramFileName("");

  CardPlayInfo r{};
  ASSERT_EQ(t.FillBaseScore(&r, sizeof r, 0), 1);
  EXPECT_EQ(r.baseScore, 5);  // everyone at 100: level 4
  folder.Write("WvBnSvr.ini", "[basescore]\n-1=25\n");
  ASSERT_EQ(t.FillBaseScore(&r, sizeof r, 0), 1);
  EXPECT_EQ(r.baseScore, 25);
  // A value of 0 counts as no setting, so the base score falls back to the one of the players'
  // level.
  folder.Write("WvBnSvr.ini", "[basescore]\n-1=0\n");
  ASSERT_EQ(t.FillBaseScore(&r, sizeof r, 0), 1);
  EXPECT_EQ(r.baseScore, 5);
}

TEST(GameRobots, RobotRecordsAreFilledBounded) {
  ManualClockScope clock;
  GameTable t;
  Draws draws{5, 0, 200, 95, 1};
  RandomScope scope(&draws);
  TablePlayerRecord rec;
  // Filled with a non-zero pattern so that a word the robot maker fails to set shows up in the
  // checks below.
  std::memset(&rec, 0x5A, sizeof rec);
  rec.chair = 99;  // names no chair: seeds from the clock alone
  ASSERT_EQ(t.MakeRobotPlayer(1, &rec), 1);
  EXPECT_EQ(rec.word4, 1);
  EXPECT_EQ(rec.word20, 0);
  EXPECT_EQ(rec.word24, 93);
  EXPECT_EQ(rec.word28, 14);
  EXPECT_EQ(rec.word32, 0) << "a draw of 1 becomes 0 when word 20 is 0";
  EXPECT_EQ(rec.word84, 1000);
  EXPECT_EQ(rec.word92, 100);
  EXPECT_EQ(rec.level, 4);
  EXPECT_STREQ(rec.name, "游戏玩家【乙】");
  for (int32_t w : rec.word68) EXPECT_EQ(w, 0);
  for (int32_t w : rec.word96) EXPECT_EQ(w, 0);

  TablePlayerList list{};
  list.count = 99;  // more than the list holds
  for (int i = 0; i < 8; ++i) {
    list.used[i] = 1;
    list.records[i].chair = i;
  }
  // Chair 0 is the one passed in, and its record keeps its empty name while the others are filled.
  // The count of 99 must be held to the eight records, or the loop would run past the list.
  ASSERT_EQ(t.FillRobotPlayers(0, &list), 1);
  EXPECT_STREQ(list.records[3].name, "游戏玩家【丁】");
  EXPECT_STREQ(list.records[0].name, "");
  ASSERT_EQ(t.StoreRobotNames(&list), 1);
  EXPECT_STREQ(t.GetRobotName(7), "游戏玩家【辛】");
  EXPECT_EQ(t.GetRobotName(8), nullptr);
  TablePlayerRecord again{};
  EXPECT_EQ(t.MakeRobotPlayerWithStats(0, 3, &again), 1);
  EXPECT_EQ(again.word24, list.records[3].word24);
  EXPECT_EQ(t.MakeRobotPlayerWithStats(0, 9, &again), 0);
  // Numbers outside the chairs, 9 above and -1 here, are refused with 0 before they can index the
  // stored statistics.
  EXPECT_EQ(t.StoreRobotStats(-1, &list), 0);
}

TEST(GameRobots, RobotLossesAreSometimesReduced) {
  GameTable t;
  // The first draw decides whether a loss is reduced: 10 and 0 do so, 60 does not. The second
  // decides by how much, 90 halving 100 and 99 wiping it out. A gain such as 30 is left alone.
  const struct {
    std::initializer_list<int32_t> draws;
    int32_t x, after;
  } rows[] = {{{10, 90}, -100, -50}, {{60}, -100, -100}, {{0, 99}, -100, 0},
              {{0, 0}, -5, -4},      {{0, 0}, 30, 30}};
  for (const auto& row : rows) {
    Draws d(row.draws);
    RandomScope scope(&d);
    EXPECT_EQ(t.AdjustRobotLoss(row.x), row.after) << row.x;
  }
  SeatFour(t);
  t.GetChairPlayer(2)->flags = 0;  // a person
  // Two draws each for the losing robots at chairs 0 and 3. The winner at chair 1 and the person
  // at chair 2 keep their results and take no draws.
  Draws d{10, 90, 10, 90};
  RandomScope scope(&d);
  int32_t scores[8] = {-100, 50, -100, -10};
  ASSERT_EQ(t.AdjustRobotScores(scores), 1);
  EXPECT_EQ(scores[0], -50);
  EXPECT_EQ(scores[2], -100);
  EXPECT_EQ(scores[3], -5);
  // The table remembers how much it took off, here from -100 to -50.
  EXPECT_EQ(t.GetRobotAdjustment(0), 50);
  EXPECT_EQ(t.ApplyRobotScores(scores), 0) << "this game keeps results as they are";
}

TEST(GameElapsed, SecondsAndMinutesWithinTheLimit) {
  int32_t s = -1, m = -1;
  // A start time of 0 means not started and gives 0 seconds whatever the present time. With limit
  // 0, 59999 ms still count as 59 s but 60001 ms are dropped to 0. A limit of 600000 lets 185000
  // ms through as 185 s, or 3 whole minutes.
  ElapsedSeconds(0, 5000, 0, &s, &m);
  EXPECT_EQ(s, 0);
  ElapsedSeconds(1000, 1000 + 59999, 0, &s, &m);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(m, 0);
  ElapsedSeconds(1000, 1000 + 60001, 0, &s, &m);
  EXPECT_EQ(s, 0);
  ElapsedSeconds(1000, 1000 + 185000, 600000, &s, &m);
  EXPECT_EQ(s, 185);
  EXPECT_EQ(m, 3);
}

}  // namespace

namespace {
using namespace rules_test;

TEST(GameRows, PresenceSavedScoresAndTheRowsOfOnePlayer) {
  ProgramFolderScope folder;
  ManualClockScope clock;
  ParamTable t;
  SeatFour(t, 100, 2000);
  // Status 0x1000 without status 2: only ready players take part.
  t.SetChairStatus(0, 0x1000);
  // Chair 2 is the one not marked ready, so it becomes the absent player and sets bit 2 of the
  // mask, 1 << 2 = 0x4.
  for (int c : {0, 1, 3}) t.MarkChairFlag2(c);
  t.MarkAbsentPlayers();
  EXPECT_EQ(t.GetChairPlayer(2)->absent, 1);
  EXPECT_EQ(t.GetChairPlayer(1)->absent, 0);
  CardPlayInfo r{};
  t.MarkAbsentChairs(&r, sizeof r);
  EXPECT_EQ(r.absentMask, 0x4);

  t.SaveUserScores(0);
  t.GetChairPlayer(0)->score = 555;  // changes after the save do not count as "before"
  ASSERT_EQ(t.FillScoresBefore(&r, sizeof r), 1);
  EXPECT_EQ(r.scoreBefore[0], 100);
  EXPECT_EQ(r.scoreBefore[2], 100) << "not saved: the entry's own score";
  r.scoreChange[0] = 12;
  r.scoreChange[1] = -12;

  ResultHeader header;
  ResultRow rows[4];
  // The absent chair gets no row and the rest close up, so chair 3 is found at index 2. Its change
  // of 0 makes it drawn.
  EXPECT_EQ(t.FillActiveResult(&r, sizeof r, 0, 5, &header, rows, 4), 3);
  EXPECT_EQ(header.rowCount, 3);
  EXPECT_EQ(rows[2].chair, 3);
  EXPECT_EQ(rows[0].scoreChange, 12);
  EXPECT_EQ(rows[2].drawn, 1);

  ResultRow solo;
  ASSERT_EQ(t.FillSoloResult(1, 9, &header, &solo), 1);
  EXPECT_EQ(header.rowCount, 1);
  EXPECT_EQ(header.flags[1] & 1, 1);
  EXPECT_EQ(solo.userId, 1001);
  EXPECT_EQ(solo.silverBefore, 2000);
  EXPECT_EQ(t.FillSoloResult(6, 9, &header, &solo), 0);

  GameStartParams p;
  p.lossCap = 150;
  p.feePercent = 10;
  t.SetParams(p);
  t.SetStakes(1, 20);
  int32_t fee = 0;
  // 5 points at stake B of 20 make 100, with 10% of that reported as a negative fee. 50 points
  // would make 1000 and are held at the loss cap of 150.
  EXPECT_EQ(t.CapSilverLoss(1, 5, &fee), 100);
  EXPECT_EQ(fee, -10);
  EXPECT_EQ(t.CapSilverLoss(1, 50, &fee), 150) << "the loss cap";
  ResultRow leave;
  ASSERT_EQ(t.FillLeaveRow(1, 50, 1, &leave), 1);
  EXPECT_EQ(leave.silverChange, -150);
  EXPECT_EQ(leave.scoreChange, -50);
  EXPECT_EQ(leave.lost, 1);
  // Without the penalty asked for in the third argument, leaving costs no silver and counts as
  // drawn.
  ASSERT_EQ(t.FillLeaveRow(1, 50, 0, &leave), 1);
  EXPECT_EQ(leave.silverChange, 0);
  EXPECT_EQ(leave.drawn, 1);
  EXPECT_EQ(t.FillLeaveRow(7, 50, 1, &leave), 0);

  leave.elapsedSeconds = 40;
  // The row was filled for chair 1, but the seconds go to the player whose user id it carries, so
  // chair 3 gets the 40.
  leave.userId = 1003;
  t.AddRowsWord9(&leave, 1);
  EXPECT_EQ(t.GetChairPlayer(3)->accumulated, 40);
  t.GetChairPlayer(3)->dealSeedB = 77;
  EXPECT_EQ(t.GetUserWord13(1003), 77);
  EXPECT_EQ(t.GetUserWord13(42), 0);
}

TEST(GameRows, PlayerRowsNeedEveryChairFlagged) {
  GameTable t;
  SeatFour(t, 100, 2000);
  LevelNameEntry map[5] = {};
  std::snprintf(map[3].text, sizeof map[3].text, "%s", "新手");
  // One word for the row count, then 13 words for each of the four chairs, 53 in all. Chair 2
  // therefore starts at word 27, with the user id first, the level at 4 and the level name as text
  // from 5 on.
  int32_t out[1 + 13 * 4];
  EXPECT_EQ(t.FillPlayerRows(out, 53, map, 5), 0);
  for (int c = 0; c < 4; ++c) t.SetChairFlags(c, 1);
  EXPECT_EQ(t.FillPlayerRows(out, 52, map, 5), 0) << "too small";
  // The level key picks the entry of the map whose name goes into the row.
  t.GetChairPlayer(2)->levelKey = 3;
  ASSERT_EQ(t.FillPlayerRows(out, 53, map, 5), 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1 + 13 * 2 + 0], 1002);
  EXPECT_EQ(out[1 + 13 * 2 + 4], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(out + 1 + 13 * 2 + 5), "新手");
}

TEST(GameRows, StoredResultCanBeAppliedAgain) {
  ProgramFolderScope folder;
  SequenceRandom random(8);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t);
  GameStartParams p;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, p), 1);
  ResultRow rows[4] = {};
  // A stored result can only be applied once FinishGame has run for the game.
  EXPECT_EQ(t.ApplyStoredResult(rows, 4, 0, nullptr, 0), 0) << "no result stored yet";
  CardPlayInfo r{};
  ASSERT_EQ(t.FinishGame(&r, sizeof r, 0, 1, nullptr, 0), 1);
  EXPECT_EQ(r.scoreChange[0], 0) << "a game without results";
  for (int c = 0; c < 4; ++c) {
    rows[c].chair = c;
    rows[c].scoreChange = c == 0 ? 30 : -10;
  }
  // Three rows for four players are refused and change nothing: the score below is 100 + 30, from
  // the complete call alone.
  EXPECT_EQ(t.ApplyStoredResult(rows, 3, 0, nullptr, 0), 0);
  ASSERT_EQ(t.ApplyStoredResult(rows, 4, 0, nullptr, 0), 1);
  EXPECT_EQ(t.GetChairPlayer(0)->score, 130);
  EXPECT_EQ(t.GetHistory(0, 0), 30);
}

}  // namespace
