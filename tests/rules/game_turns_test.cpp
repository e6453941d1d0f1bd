// Dealing, the start chair, throws, passes and tricks on stacked decks and
// small scripted hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "game_driver.h"
#include "rules/game_table.h"

namespace {
using namespace rules_test;

// A game started by the table with four robots, ready for scripted hands.
struct StartedGame : ::testing::Test {
  // Each scripted test begins from a really started game, so the state record, the turn times and
  // the game number are already set. With the lowest possible minimum score no robot can be turned
  // away for its score.
  void SetUp() override {
    SeatFour(t);
    GameStartParams params;
    params.minScore = INT32_MIN;
    int chair = -1;
    ASSERT_EQ(t.StartGame(&chair, params), 1);
    s = t.GetStateRecord();
  }
  // Chair to act next with the given hands and an open trick.
  void Script(int chair, const std::array<std::vector<int32_t>, 4>& hands) {
    SetHands(t, hands);
    t.StartChairTurn(chair, 33);
  }
  ProgramFolderScope folder;
  ManualClockScope clock;
  SequenceRandom random{7};
  // Members are built in this order and destroyed in reverse: the scope points at random, so
  // random must be declared before it, and the table goes away before the folder, clock and random
  // scopes do.
  RandomScope randomScope{&random};
  GameTable t;
  CardTableState* s = nullptr;
};

const int32_t kK0 = Card(kKing, 0), k3 = Card(kThree, 0), k4 = Card(kFour, 0),
              k5 = Card(kFive, 0), k6 = Card(kSix, 0), k7 = Card(kSeven, 0);

TEST_F(StartedGame, ScriptedGameWithTricksSkipsAndPartnerLeads) {
  Script(0, {{{kK0}, {k6, k7}, {k4, k5}, {k3}}});
  struct Step {
    int chair;
    std::vector<int32_t> cards;  // empty: a pass
    int next;
    int trickWinner;  // -1: the trick goes on
    int points;
    int place;        // after a play: the place written (0 none)
  };
  // Turns run downwards, 0, 3, 2, 1, and partners sit two chairs apart. A trick ends when the turn
  // comes back round to the chair of the last play. If that chair has no cards left, the lead goes
  // to its partner: chair 0 wins with its last king, so chair 2 leads.
  const Step steps[] = {
      {0, {kK0}, 3, -1, 0, 1},  // plays out first
      {3, {}, 2, -1, 0, 0},
      {2, {}, 1, -1, 0, 0},
      {1, {}, 2, 0, 10, 0},     // back to chair 0, who is out: the partner leads
      {2, {k4}, 1, -1, 0, 0},
      {1, {k7}, 3, -1, 0, 0},   // chair 0 is skipped
      {3, {}, 2, -1, 0, 0},
      {2, {}, 1, 1, 0, 0},      // the winner still holds cards and leads
      {1, {k6}, 3, -1, 0, 2},
      {3, {}, 2, -1, 0, 0},
      {2, {}, 3, 1, 0, 0},      // winner out again: partner 3 leads
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "chair " << st.chair);
    ASSERT_EQ(t.GetCurrentChair(), st.chair);
    if (st.cards.empty()) {
      PassRecord p = Pass(st.chair);
      // The permission check runs before OnPass, since OnPass is what moves the turn and closes
      // the trick.
      ASSERT_EQ(t.IsThrowAllowed(&p), 1);
      EXPECT_EQ(t.OnPass(&p), 0);
      EXPECT_EQ(p.nextChair, st.next);
      EXPECT_EQ(p.trickEnded, st.trickWinner >= 0 ? 1 : 0);
      if (st.trickWinner >= 0) {
        EXPECT_EQ(p.trickWinner, st.trickWinner);
        EXPECT_EQ(p.pointsWon, st.points);
        // Chair -1 marks an open trick, which is what lets the next chair lead with any single
        // instead of having to beat something.
        EXPECT_EQ(s->lastPlayChair, -1);
      }
    } else {
      // A play takes three calls in a fixed order: OnThrow checks the cards and fills in their
      // reading, ApplyPlay puts them on the table, and AfterPlay settles the finishing place and
      // the next chair.
      ThrowRecord r = Throw(st.chair, kPlaySingle, {st.cards[0]});
      ASSERT_EQ(t.OnThrow(&r), 1);
      EXPECT_EQ(t.ApplyPlay(&r), 0);
      EXPECT_EQ(t.AfterPlay(&r), 0);
      EXPECT_EQ(r.nextChair, st.next);
      EXPECT_EQ(r.finishPlace, st.place);
      EXPECT_EQ(r.nextSeconds, 30);
    }
    EXPECT_EQ(t.GetCurrentChair(), st.next);
  }
  // Chair 3 cannot beat nothing with a bomb and leads its last card: its side is out.
  ThrowRecord last = Throw(3, kPlaySingle, {k3});
  ASSERT_EQ(t.OnThrow(&last), 1);
  t.ApplyPlay(&last);
  // AfterPlay returns 1 here because chairs 1 and 3 are now both out, which ends the game while
  // chair 2 still holds a five. That chair gets no finishing place and keeps 0.
  EXPECT_EQ(t.AfterPlay(&last), 1);
  EXPECT_EQ(last.finishPlace, 3);
  EXPECT_EQ(s->finishPlace[0], 1);
  EXPECT_EQ(s->finishPlace[1], 2);
  EXPECT_EQ(s->finishPlace[2], 0);
  EXPECT_EQ(s->finishPlace[3], 3);
  EXPECT_EQ(s->time[0].pointsWon, 10);
  // The king is the one point card that was played and won. The five never left chair 2's hand, so
  // it is not in this list and reaches the score only through FinishGame.
  EXPECT_EQ(t.GetWonPointCount(), 1);
  EXPECT_EQ(t.GetWonPointCards()[0].chair, 0);
  EXPECT_EQ(t.GetWonPointCards()[0].id, kK0);

  CardPlayInfo result{};
  ASSERT_EQ(t.FinishGame(&result, sizeof result, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(result.handLeftCount[2], 1);
  EXPECT_EQ(result.handLeft[2][0], k5);
  EXPECT_EQ(result.teamPoints[0], 10);
  EXPECT_EQ(result.teamPoints[1], 5);  // chair 2's five counts for the other side
  EXPECT_EQ(result.constant5, 5);
  // The chair that finished first starts the next game, here chair 0.
  EXPECT_EQ(t.GetNextStartChair(), 0);
}

TEST_F(StartedGame, TrickArraysKeepTheLastCardsOfEachChair) {
  const int32_t ace = Card(kAce, 0);
  // Chair 3 holds a single ace, so winning the trick also empties its hand. The trick can then end
  // only with the lead passing to its partner, chair 1.
  Script(0, {{{kK0, k3}, {k6, k7}, {k4, k5}, {ace}}});
  ThrowRecord r = Throw(0, kPlaySingle, {k3});
  ASSERT_EQ(t.OnThrow(&r), 1);
  t.ApplyPlay(&r);
  EXPECT_EQ(t.AfterPlay(&r), 0);
  ThrowRecord r3 = Throw(3, kPlaySingle, {ace});
  ASSERT_EQ(t.OnThrow(&r3), 1);
  t.ApplyPlay(&r3);
  EXPECT_EQ(t.AfterPlay(&r3), 0) << "chair 3 is out but its partner holds cards";
  EXPECT_EQ(r3.finishPlace, 1);
  // Chair 0 still holds its king and has to pass too before the trick is closed, so the turn goes
  // all the way round to the winner's place.
  for (int chair : {2, 1, 0}) {
    PassRecord p = Pass(chair);
    ASSERT_EQ(t.IsThrowAllowed(&p), 1);
    t.OnPass(&p);
    if (chair == 0) {
      EXPECT_EQ(p.trickEnded, 1);
      EXPECT_EQ(p.trickWinner, 3);
      EXPECT_EQ(p.nextChair, 1);
    }
  }
  // Each chair's trick array holds what it put on the table when its turn came round.
  EXPECT_EQ(s->trickCards[0][0], k3);
  // The pass that chair 0 makes at the end does not wipe its own three from the array; the slot
  // after the last card holds -1.
  EXPECT_EQ(s->trickCards[0][1], -1);
  EXPECT_EQ(s->trickCards[3][0], ace);
  EXPECT_EQ(s->trickCards[1][0], -1);
  // Closing the trick sets this flag and takes the cards off the table in the deck records, while
  // the trick arrays keep their contents.
  EXPECT_EQ(s->clearAllTricks, 1);
  for (const CardRecord& c : s->cards) EXPECT_NE(c.state, kCardOnTable);
  EXPECT_EQ(s->passCount[2], 1);
  EXPECT_EQ(t.GetCurrentChair(), 1);
}

TEST_F(StartedGame, ThrowChecksComeBeforeAnythingIsRead) {
  const int32_t a = Card(kThree, 0), b = Card(kThree, 1), c = Card(kFour, 0), d = Card(kFive, 0),
                e = Card(kSix, 0), g = Card(kKing, 2), h = Card(kEight, 0);
  const int32_t a2 = Card(kThree, 2), c1 = Card(kFour, 1), c2 = Card(kFour, 2);
  // An empty unit has type 0, which the loop below turns into an open trick. The other three stand
  // for a play by chair 1 that has to be beaten.
  const PlayUnit open{};
  const PlayUnit single8 = Unit(kPlaySingle, kBeatSingle, 8, 1, {h});
  const PlayUnit run3 = Unit(kPlaySingleRun, kBeatSingleRun, 2, 3, {});
  const PlayUnit run4 = Unit(kPlaySingleRun, kBeatSingleRun, 2, 4, {});
  // The record is built by a function so that it is made fresh for its row, after the hands are
  // scripted. The lambdas refer to the cards above by reference, so they must not outlive this
  // test.
  struct Row {
    const char* name;
    PlayUnit last;
    std::function<ThrowRecord()> make;
    int accepted;
  };
  const Row rows[] = {
      {"single on an open trick", open, [&] { return Throw(0, kPlaySingle, {a}); }, 1},
      {"pair", open, [&] { return Throw(0, kPlayPair, {a, b}); }, 1},
      {"run of three", open, [&] { return Throw(0, kPlaySingleRun, {c, d, e}); }, 1},
      {"count 0", open, [&] { auto r = Throw(0, kPlaySingle, {a}); r.play.count = 0; return r; }, 0},
      {"count -1", open, [&] { auto r = Throw(0, kPlaySingle, {a}); r.play.count = -1; return r; }, 0},
      {"count 28", open, [&] { auto r = Throw(0, kPlaySingle, {a}); r.play.count = 28; return r; }, 0},
      {"count 64", open, [&] { auto r = Throw(0, kPlaySingle, {a}); r.play.count = 64; return r; }, 0},
      {"gap in the ids", open, [&] { return Throw(0, kPlayPair, {a, -1, b}); }, 0},
      {"id after the count", open,
       [&] { auto r = Throw(0, kPlaySingle, {a, b}); r.play.count = 1; return r; }, 0},
      {"id in the last place", open,
       [&] { auto r = Throw(0, kPlaySingle, {a}); r.play.ids[kPlayUnitIds - 1] = b; return r; }, 0},
      {"id past the cards", open, [&] { return Throw(0, kPlaySingle, {108}); }, 0},
      {"negative id", open, [&] { return Throw(0, kPlaySingle, {-5}); }, 0},
      {"the same card twice", open, [&] { return Throw(0, kPlayPair, {a, a}); }, 0},
      {"another chair's card", open, [&] { return Throw(0, kPlaySingle, {h}); }, 0},
      {"not the current chair", open, [&] { return Throw(1, kPlaySingle, {h}); }, 0},
      {"chair past the table", open, [&] { return Throw(4, kPlaySingle, {a}); }, 0},
      {"negative chair", open, [&] { return Throw(-1, kPlaySingle, {a}); }, 0},
      {"cards that are not the claimed type", open, [&] { return Throw(0, kPlayPair, {a, c}); }, 0},
      {"no claimed type", open, [&] { return Throw(0, 0, {a}); }, 0},
      {"bomb on an open trick", open,
       [&] { return Throw(0, kPlayBomb, {a, b, a2, c, c1, c2}); }, 0},
      {"higher single", single8, [&] { return Throw(0, kPlaySingle, {g}); }, 1},
      {"lower single", single8, [&] { return Throw(0, kPlaySingle, {a}); }, 0},
      {"lower single claiming a high value", single8,
       [&] {
         auto r = Throw(0, kPlaySingle, {a});
         r.play.value = 9999;
         r.play.mask = 0x1ff;
         return r;
       },
       0},
      {"pair on a single", single8, [&] { return Throw(0, kPlayPair, {a, b}); }, 0},
      {"run of three on a run of four", run4, [&] { return Throw(0, kPlaySingleRun, {c, d, e}); }, 0},
      {"higher run of three", run3, [&] { return Throw(0, kPlaySingleRun, {c, d, e}); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Chair 0 gets two triples on purpose, so the bomb row is refused because the trick is open
    // and not because cards are lacking. The hands are scripted again for each row to keep one row
    // from affecting the next.
    Script(0, {{{a, b, c, d, e, g, a2, c1, c2}, {h}, {Card(kNine, 0)}, {Card(kTen, 0)}}});
    s->lastPlayChair = row.last.type ? 1 : -1;
    s->lastPlay = row.last;
    ThrowRecord r = row.make();
    const ThrowRecord before = r;
    // The snapshot is taken after the last play has been written, so any byte that differs
    // afterwards was changed by OnThrow. The comparison holds for accepted throws as well: the
    // cards move only in ApplyPlay.
    std::vector<uint8_t> state(reinterpret_cast<uint8_t*>(s),
                               reinterpret_cast<uint8_t*>(s) + sizeof *s);
    EXPECT_EQ(t.OnThrow(&r), row.accepted);
    EXPECT_EQ(std::memcmp(state.data(), s, sizeof *s), 0) << "the check changed the state";
    // An accepted record may change, because OnThrow writes its own reading into it. A refused one
    // has to come back byte for byte as it was sent.
    if (!row.accepted) {
      EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
    }
  }
  // Not while cards are not being played.
  Script(0, {{{a}, {h}, {}, {}}});
  // Without the kStateCardsPlayed bit the very same throw that passed above is refused, and so is
  // a pass, even though chair 0 is the current chair.
  t.SetState(kStatePlaying);
  ThrowRecord r = Throw(0, kPlaySingle, {a});
  EXPECT_EQ(t.OnThrow(&r), 0);
  PassRecord p = Pass(0);
  EXPECT_EQ(t.IsThrowAllowed(&p), 0);
}

TEST_F(StartedGame, AcceptedThrowCarriesTheReadingNotTheClaim) {
  const int32_t g = Card(kKing, 2), h = Card(kEight, 0);
  Script(0, {{{g}, {h}, {Card(kNine, 0)}, {Card(kTen, 0)}}});
  s->lastPlayChair = 1;
  s->lastPlay = Unit(kPlaySingle, kBeatSingle, 8, 1, {h});
  ThrowRecord r = Throw(0, kPlaySingle, {g});
  // The claim is false on purpose: value 1 would lose to the 8 on the table, and the mask would
  // let a single beat far stronger types. The king's own reading, 12 with the single mask, decides
  // and is what ApplyPlay stores as the last play.
  r.play.value = 1;
  r.play.mask = 0x1ff;
  ASSERT_EQ(t.OnThrow(&r), 1);
  EXPECT_EQ(r.play.value, 12u);
  EXPECT_EQ(r.play.mask, kBeatSingle);
  t.ApplyPlay(&r);
  EXPECT_EQ(s->lastPlay.value, 12u);
  EXPECT_EQ(s->lastPlayChair, 0);
  EXPECT_EQ(s->trickPoints, 10);
  EXPECT_EQ(s->trickPointCount, 1);
  EXPECT_EQ(t.GetState(), kStatePlaying | kStateCardsPlayed);
}

TEST_F(StartedGame, PointCardListHoldsItsTwentyFour) {
  // Thirty fives are worth 150 points although the list stops at 24 entries, so the sum must be
  // kept apart from the list. The same id may be added again, as there is no check for duplicates.
  // A six is worth nothing.
  for (int i = 0; i < 30; ++i) t.AddPointCard(Card(kFive, 0));
  EXPECT_EQ(s->trickPointCount, 24);
  EXPECT_EQ(s->trickPoints, 150);
  t.AddPointCard(Card(kSix, 0));
  EXPECT_EQ(s->trickPoints, 150);
  EXPECT_EQ(t.CollectTrickPoints(2), 150);
  EXPECT_EQ(t.GetWonPointCount(), 24);
  // The list of won cards is already full, so the three tens leave its count at 24, yet their 30
  // points still bring chair 2 from 150 to 180.
  for (int i = 0; i < 3; ++i) t.AddPointCard(Card(kTen, 0));
  t.CollectTrickPoints(2);
  EXPECT_EQ(t.GetWonPointCount(), 24);
  EXPECT_EQ(s->time[2].pointsWon, 180);
  // A chair outside the table collects nothing and gets 0 back.
  EXPECT_EQ(t.CollectTrickPoints(7), 0);
}

TEST_F(StartedGame, StateAsEachViewerSeesIt) {
  const std::array<std::vector<int32_t>, 4> hands{
      {{Card(kTwo, 0), Card(kAce, 0)}, {Card(kTwo, 1)}, {Card(kTwo, 2), Card(kAce, 2)}, {Card(kTwo, 3)}}};
  for (int shown = 0; shown < 2; ++shown)
    for (int hideAll = 0; hideAll < 2; ++hideAll)
      for (int viewerOut = 0; viewerOut < 2; ++viewerOut)
        for (int viewer : {0, 1, 2, 3, -1, 4}) {
          SCOPED_TRACE(testing::Message() << "shown " << shown << " hide " << hideAll << " out "
                                          << viewerOut << " viewer " << viewer);
          auto h = hands;
          // A viewer without cards sees the partner's hand even when partners are not shown, so
          // emptying the viewer's hand tests that rule apart from the option.
          if (viewerOut && viewer >= 0 && viewer < 4) h[viewer].clear();
          SetHands(t, h);
          t.SetChairOption(0, shown);
          CardTableState out;
          ASSERT_EQ(t.FillState(&out, sizeof out, viewer, hideAll), 1);
          EXPECT_EQ(out.start.partnerShown, shown);
          // Hand sizes are open to everyone; the ids are what is hidden.
          for (int c = 0; c < 4; ++c) EXPECT_EQ(out.time[c].handCount, static_cast<int>(h[c].size()));
          int inHand = 0;
          for (int i = 0; i < kCardRecordCount; ++i) {
            const CardRecord& r = out.cards[i];
            // Cards that have left the hands keep their id for any viewer, hideAll included.
            if (r.state != kCardInHand) {
              EXPECT_EQ(r.id, s->cards[i].id);
              continue;
            }
            ++inHand;
            const bool seated = viewer >= 0 && viewer < 4 && !hideAll;
            // With hideAll set, seated is false, so it overrides both ways of seeing the partner.
            // Otherwise viewer 1 sees chair 3's cards if partners are shown or if viewer 1 has run
            // out.
            const bool partnerSeen = seated && (shown || h[viewer].empty());
            const bool visible =
                seated && (r.owner == viewer || (partnerSeen && r.owner == (viewer + 2) % 4));
            // The owner and the size of the owner's hand stay readable in a hidden record, while
            // the id, value, suit and face value are replaced by -1.
            EXPECT_EQ(r.groupCount, static_cast<int>(h[r.owner].size()));
            if (visible) {
              EXPECT_EQ(r.id, s->cards[i].id);
              EXPECT_EQ(r.value, s->cards[i].value);
            } else {
              EXPECT_EQ(r.id, -1);
              EXPECT_EQ(r.value, -1);
              EXPECT_EQ(r.suit, -1);
              EXPECT_EQ(r.faceValue, -1);
            }
          }
          int expected = 0;
          for (auto& v : h) expected += static_cast<int>(v.size());
          // Hidden cards still count as records in hand, so hiding must blank a record and not
          // drop it.
          EXPECT_EQ(inHand, expected);
        }
}

TEST_F(StartedGame, StartRecordWithAndWithoutHands) {
  Script(0, {{{k3, k4}, {k5}, {k6, k7}, {kK0}}});
  CardStartInfo info;
  ASSERT_EQ(t.FillStartInfo(&info, sizeof info, 0, 1), 1);
  // With the hands withheld the count still says 27 while all the ids are -1, so the count cannot
  // be used to tell how many ids follow.
  EXPECT_EQ(info.ownHandCount, 27);
  EXPECT_EQ(info.turnSeconds, 40);
  EXPECT_EQ(info.constant90, 90);
  EXPECT_EQ(info.constant3, 3);
  EXPECT_EQ(info.gameNumber, 1);
  for (int i = 0; i < kHandMax; ++i) {
    EXPECT_EQ(info.ownHand[i], -1);
    EXPECT_EQ(info.partnerHand[i], -1);
  }
  EXPECT_EQ(std::strlen(info.gameId), 30u);

  ASSERT_EQ(t.FillStartInfo(&info, sizeof info, 0, 0), 1);
  std::vector<int32_t> own(info.ownHand, info.ownHand + 3);
  // The order of the ids in the record is not part of the check, so the two real ones are sorted
  // before comparing. The third place must hold the -1 that ends the hand.
  std::sort(own.begin(), own.begin() + 2);
  EXPECT_EQ(own, (std::vector<int32_t>{k3, k4, -1}));
  EXPECT_EQ(info.partnerHandCount, 0);
  EXPECT_EQ(info.partnerHand[0], -1);

  t.SetChairOption(0, 1);
  ASSERT_EQ(t.FillStartInfo(&info, sizeof info, 0, 0), 1);
  // Chair 2 holds two cards, but the count is the full 27 once partners are shown and 0 while they
  // are not.
  EXPECT_EQ(info.partnerHandCount, 27);
  std::vector<int32_t> partner(info.partnerHand, info.partnerHand + 3);
  std::sort(partner.begin(), partner.begin() + 2);
  EXPECT_EQ(partner, (std::vector<int32_t>{k6, k7, -1}));
}

TEST_F(StartedGame, FillersRefuseARecordTooSmall) {
  struct Row {
    const char* name;
    int size;
    std::function<int(void*, int)> fill;
  };
  const Row rows[] = {
      {"state", 6068, [&](void* p, int n) { return t.FillState(p, n, 0, 0); }},
      {"start", 524, [&](void* p, int n) { return t.FillStartInfo(p, n, 0, 0); }},
      {"play", 972, [&](void* p, int n) { return t.FillPlayInfo(p, n, 0); }},
      {"table", 1096, [&](void* p, int n) { return t.FillTableInfo(p, n); }},
      {"header", 524, [&](void* p, int n) { t.FillStateHeader(p, n); return p && n >= 524 ? 1 : 0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The eight spare bytes catch a write past the record. With one byte too few nothing at all
    // may be written, so a refused call leaves the whole pattern in place.
    std::vector<uint8_t> buffer(row.size + 8, 0xAB);
    EXPECT_EQ(row.fill(buffer.data(), row.size - 1), 0);
    for (uint8_t b : buffer) ASSERT_EQ(b, 0xAB);
    EXPECT_EQ(row.fill(nullptr, row.size), 0);
    EXPECT_EQ(row.fill(buffer.data(), row.size), 1);
    for (size_t i = row.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB);
  }
}

// Dealing on a stacked deck.
struct Deal : ::testing::Test {
  ProgramFolderScope folder;
  ManualClockScope clock;
};

std::array<std::vector<int32_t>, 4> FullHands() {
  std::array<std::vector<int32_t>, 4> h;
  // Card k of chair c lies at deck position 4k + c, the way the deck is dealt out in turn.
  for (int id = 0; id < 108; ++id) h[id % 4].push_back(id);
  return h;
}

TEST_F(Deal, FirstGameStartsAtTheFirstThreeOfSuitTwoDealt) {
  // Two threes of suit 2: pack 1's at deck position 6 (chair 2), pack 0's at 9 (chair 1).
  auto hands = FullHands();
  const int32_t early = Card(kThree, 2, 1), late = Card(kThree, 2, 0);
  // Taking out both threes leaves chairs 1 and 3 one card short. Chair 1 gets its card back with
  // the late three; chair 2 rises to 28 with the early one and hands its last card to chair 3. The
  // cards are moved at the end of a hand so that the two positions worked out here stay right.
  for (auto& h : hands) h.erase(std::remove_if(h.begin(), h.end(), [&](int32_t id) {
                                  return id == early || id == late;
                                }), h.end());
  hands[2].insert(hands[2].begin() + 1, early);  // deck position 4 * 1 + 2
  hands[1].insert(hands[1].begin() + 2, late);   // deck position 4 * 2 + 1
  hands[3].push_back(hands[2].back());
  hands[2].pop_back();
  for (auto& h : hands) ASSERT_EQ(h.size(), 27u);
  StackedDeck deck(DeckFor(hands));
  // The stacked deck has to be installed before StartGame, which is where the cards are dealt.
  RandomScope scope(&deck);
  GameTable t;
  SeatFour(t);
  GameStartParams params;
  params.minScore = INT32_MIN;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, params), 1);
  EXPECT_EQ(t.GetCurrentChair(), 2);
  EXPECT_EQ(t.GetStartCardPosition(), 6);
  EXPECT_EQ(t.CheckDeck(), 1);
  for (int c = 0; c < 4; ++c) {
    // Only which cards a chair holds is compared, so the wanted hand is brought into ascending
    // order first.
    auto want = hands[c];
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Hand(t, c), want);
  }
  // Without a rules ini: 40 s for the first turn, 30 for every other, each plus 3.
  EXPECT_EQ(t.GetTurnAllowance(), 44000u);
  EXPECT_EQ(t.GetFirstTurnSeconds(), 40);
  EXPECT_EQ(t.GetLaterTurnSeconds(), 30);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(t.GetChairTimeBlock(c)->allowance, 30);

  // Copying one id over its neighbour makes a duplicate and loses a card, and CheckDeck must
  // notice that.
  t.GetStateRecord()->cards[5].id = t.GetStateRecord()->cards[6].id;
  EXPECT_EQ(t.CheckDeck(), 0);
}

TEST_F(Deal, TurnTimesComeFromTheRulesIniWhateverItsCase) {
  // The key throwtime sets the first turn and firstthrowtime the later ones: 50 gives an allowance
  // of 54000, and 20 becomes the time of the turns after it. That 20 also replaces the 30 seconds
  // given to the constructor.
  folder.Write("wvbnSVR.INI", "[ThrowWait]\nthrowtime=50\nfirstthrowtime=20\n");
  SequenceRandom random(3);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t);
  GameStartParams params;
  params.minScore = INT32_MIN;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, params), 1);
  EXPECT_EQ(t.GetTurnAllowance(), 54000u);
  EXPECT_EQ(t.GetLaterTurnSeconds(), 20);
  EXPECT_EQ(t.GetThrowSeconds(), 20);
  CardTableState state;
  ASSERT_EQ(t.FillState(&state, sizeof state, 0, 0), 1);
  EXPECT_EQ(state.start.turnSeconds, 20);
  EXPECT_EQ(state.time[1].allowance, 20);
}

TEST_F(Deal, UnreasonableTurnTimesAreHeldToADay) {
  folder.Write("WvBnSvr.ini", "[throwwait]\nthrowtime=2147483647\nfirstthrowtime=-9\n");
  SequenceRandom random(3);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t);
  // The deal itself reads the turn times, so making the state and dealing is enough here. The
  // largest int is cut to 86400 seconds, and -9 is raised to 0.
  t.CreateStateRecord();
  t.DealCards();
  EXPECT_EQ(t.GetFirstTurnSeconds(), 86400);
  EXPECT_EQ(t.GetLaterTurnSeconds(), 0);
}

TEST_F(Deal, EmptyChairZeroStillDeals) {
  SequenceRandom random(5);
  RandomScope scope(&random);
  GameTable t;
  // Nobody is seated in this test: dealing depends on the state record alone.
  t.CreateStateRecord();
  EXPECT_EQ(t.DealCards(), 1);
  EXPECT_EQ(t.CheckDeck(), 1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Hand(t, c).size(), 27u);
  EXPECT_EQ(t.DealCardToChair(0), -1) << "the deck is used up";
  EXPECT_EQ(t.DealCardToChair(5), -1);
}

TEST_F(Deal, LaterGamesStartAtTheLastFirstFinisher) {
  SequenceRandom random(11);
  RandomScope scope(&random);
  GameTable t;
  SeatFour(t);
  GameStartParams params;
  params.minScore = INT32_MIN;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, params), 1);
  CardTableState* s = t.GetStateRecord();
  // The places are written straight into the state in place of playing the game out. FinishGame
  // looks for the chair with place 1, which makes chair 3 the next to start.
  s->finishPlace[3] = 1;
  s->finishPlace[1] = 2;
  CardPlayInfo result{};
  ASSERT_EQ(t.FinishGame(&result, sizeof result, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(t.GetNextStartChair(), 3);
  // The start chair has to survive PrepareNextGame, because the second StartGame takes it from
  // there and no longer looks for a three.
  t.PrepareNextGame(nullptr, 0);
  ASSERT_EQ(t.StartGame(&chair, params), 1);
  EXPECT_EQ(t.GetGameNumber(), 2);
  EXPECT_EQ(t.GetCurrentChair(), 3);
  EXPECT_EQ(t.GetStoredStartChair(), 3);
}

// Deal keys drawn from a few values, so that most cards share theirs, of
// either sign; spread 0 draws any 32-bit value, spread -1 the keys at the
// ends of the range and around 0.
class FewKeys : public RulesRandom {
 public:
  FewKeys(uint32_t seed, int32_t spread, bool signs) : rng_(seed), spread_(spread), signs_(signs) {}
  // Seeding is ignored, so a caller cannot disturb the sequence and a second object with the same
  // arguments gives the same draws.
  void Seed(uint32_t) override {}
  int32_t Next() override {
    if (spread_ == 0) return static_cast<int32_t>(rng_());
    if (spread_ < 0) {
      // Several of these meet after the remainder by 108000: 107999 and 215999 both give 107999.
      // The extremes give -11648 and 11647, since the remainder keeps the sign of the number.
      static constexpr int32_t kEnds[] = {107999, -107999, 0, 1, -1, 215999, -215999, INT32_MIN, INT32_MAX};
      return kEnds[rng_() % std::size(kEnds)];
    }
    // Multiples of 1000 leave at most 108 different remainders by 108000, so ties stay frequent
    // even at the widest spread. Spread 1 makes each key 0, and the deck must then lie in plain id
    // order.
    const int32_t v = static_cast<int32_t>(rng_() % static_cast<uint32_t>(spread_)) * 1000;
    return signs_ && rng_() % 2 ? -v : v;
  }

 private:
  std::mt19937 rng_;
  int32_t spread_;
  bool signs_;
};

TEST_F(Deal, CardsOfEqualKeysLieInIdOrder) {
  for (int32_t spread : {-1, 0, 1, 2, 5, 40, 108, 2000, 108000}) {
    for (bool signs : {false, true}) {
      for (uint32_t seed = 1; seed <= 20; ++seed) {
        // The twin is needed because the deal uses up the draws of the first object; the check
        // replays them from the second.
        FewKeys keys(seed, spread, signs), again(seed, spread, signs);
        RandomScope scope(&keys);
        GameTable t;
        t.CreateStateRecord();
        ASSERT_EQ(t.DealCards(), 1);
        // The deck as a stable sort of the same keys, largest first, orders it.
        std::vector<std::pair<int32_t, int32_t>> deck;
        // One key is drawn per card in id order, so the deal has to draw in that order too for the
        // two sequences to match.
        for (int32_t id = 0; id < 108; ++id) deck.push_back({again.Next() % 108000, id});
        std::stable_sort(deck.begin(), deck.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const CardTableState* s = t.GetStateRecord();
        for (int i = 0; i < 108; ++i)
          ASSERT_EQ(s->cards[i].id, deck[i].second)
              << "spread " << spread << (signs ? " both signs" : "") << ", seed " << seed << ", position " << i;
        EXPECT_EQ(t.CheckDeck(), 1);
      }
    }
  }
}

// The record a scan of the deck finds first, or null.
const CardRecord* ScanFor(GameTable& t, int32_t id) {
  // Ids outside the deck are answered before any record is looked at, so a record that was
  // overwritten with such an id is never found by it.
  if (id < 0 || id >= 108) return nullptr;
  for (const CardRecord& r : t.GetStateRecord()->cards)
    if (r.id == id) return &r;
  return nullptr;
}

TEST_F(Deal, ACardsRecordIsTheOneTheDeckHolds) {
  SequenceRandom random(9);
  RandomScope scope(&random);
  GameTable t;
  auto expectAll = [&](const char* when) {
    // ASSERT_EQ leaves just the lambda, so the later stages are still checked after one stage has
    // failed.
    for (int32_t id = -3; id < 112; ++id) ASSERT_EQ(t.FindCardRecord(id), ScanFor(t, id)) << when << ", id " << id;
  };
  expectAll("before the state is made");
  t.CreateStateRecord();
  expectAll("before a deal");
  ASSERT_EQ(t.DealCards(), 1);
  expectAll("after the deal");
  // Records rewritten in place: two swapped, one card gone from the deck.
  CardTableState* s = t.GetStateRecord();
  // The records are changed behind the table's back. A lookup that trusts positions remembered
  // from the deal would give the wrong record for the two swapped cards and a stale one for the
  // card that is gone.
  std::swap(s->cards[3], s->cards[70]);
  s->cards[12].id = 200;
  expectAll("after records moved");
  ASSERT_EQ(t.DealCards(), 1);
  expectAll("after a second deal");
  // A reset empties the deck: every record reads id 0.
  t.Reset(0);
  // With zeros throughout, id 0 has to give the first record and the other ids null.
  expectAll("after a reset");
  ASSERT_EQ(t.DealCards(), 1);
  t.Reset(1);
  expectAll("after a full reset");
}

TEST(GameTableMessages, GameAddsItsFourMessageIds) {
  GameTable t;
  for (int32_t id : {19840324, 19840332, 19840335, 19840337, 19840340, 19840343})
    EXPECT_EQ(t.IsGameMessageId(id), 1) << id;
  // The accepted ids are no unbroken range: those ending in 38 and 39 lie between the accepted 37
  // and 40 and still belong to nobody here.
  for (int32_t id : {19840333, 19840338, 19840339, 19840344}) EXPECT_EQ(t.IsGameMessageId(id), 0) << id;
}

}  // namespace
