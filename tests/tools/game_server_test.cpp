// The local server played against through the project's own connection
// classes: entries, robots, whole games checked against the rules, refusals,
// time-outs, dropped players, two clients at a table, the safe box and
// malformed requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <tuple>
#include <vector>

#include "platform/files/ini_file.h"
#include "tests/rules/game_driver.h"
#include "tests/tools/game_client.h"
#include "tools/qp-local-server/game_server.h"
#include "tools/qp-local-store/room_roster.h"
#include "tools/qp-local-store/store_characters.h"
#include "tools/qp-local-store/user_store.h"

namespace {
using namespace server_test;

// Upper limit in milliseconds for a wait, not a pause: Until comes back as soon as its condition
// holds.
constexpr int kWait = 30000;

// Replays the game the client heard on a table of its own and compares the
// settlement the rules compute with the one the server sent.
void ExpectRulesAgree(const Player& p) {
  ASSERT_TRUE(p.start && p.result);
  const CardPlayInfo& got = *p.result;
  // The client sees one dealt hand, so all four are rebuilt from the cards each chair played plus
  // those the result lists as left over. A chair that played 20 cards and kept 7 gives the 27 it
  // was dealt; any other sum means a move was lost or heard twice.
  std::array<std::vector<int32_t>, 4> hands;
  for (const Move& m : p.moves)
    if (!m.pass)
      for (int i = 0; i < m.play.play.count; ++i) hands[m.chair].push_back(m.play.play.ids[i]);
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < got.handLeftCount[c]; ++i) hands[c].push_back(got.handLeft[c][i]);
    ASSERT_EQ(hands[c].size(), 27u) << "chair " << c;
  }
  // The client's own hand is the one deal known directly, so it checks the rebuilding. Both lists
  // are sorted because cards were played in another order than they were dealt.
  std::vector<int32_t> own(p.start->ownHand, p.start->ownHand + 27), played = hands[p.chair()];
  std::sort(own.begin(), own.end());
  std::sort(played.begin(), played.end());
  EXPECT_EQ(own, played);

  rules_test::ProgramFolderScope folder;
  // The replay deals from a deck stacked with the rebuilt hands, and the scope makes that deck the
  // rules' random source. Both objects must outlive StartGame, which draws the deal from them.
  rules_test::StackedDeck deck(rules_test::DeckFor(hands));
  rules_test::RandomScope random(&deck);
  rules_test::GameTable t;
  rules_test::SeatFour(t);
  // The same option value that the server reports for its room in the test of leaving a running
  // game; the replay has to run under equal options for its settlement to compare.
  for (int c = 0; c < 4; ++c) t.SetChairOption(c, 0x4);
  GameStartParams params;
  params.stake = 1;
  // The lowest value there is, so that no chair's score can be under it and the start cannot fail
  // for that reason.
  params.minScore = INT32_MIN;
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, params), 1);
  // The replay may pick another first chair than the server did. The turn is then handed to the
  // chair the client heard of, since the turn check on the first move would fail otherwise.
  if (t.GetCurrentChair() != p.start->startChair) {
    t.SetStartChair(p.start->startChair);
    t.StartChairTurn(p.start->startChair, 43);
  }
  bool over = false;
  for (const Move& m : p.moves) {
    // A move heard after the play that ended the game would be an error of the server, so it fails
    // here before it touches the finished table.
    ASSERT_FALSE(over);
    ASSERT_EQ(t.GetCurrentChair(), m.chair);
    if (m.pass) {
      // The record starts without the server's answer: OnPass fills in the next chair and whether
      // the trick ended, and both are then held against what the server announced.
      PassRecord r = rules_test::Pass(m.chair);
      t.OnPass(&r);
      EXPECT_EQ(r.nextChair, m.passed.nextChair);
      EXPECT_EQ(r.trickEnded, m.passed.trickEnded);
    } else {
      // Just the chair and the cards are taken from the server's record. The next chair is left at
      // zero for the replay to work out, otherwise the comparison below would prove nothing.
      ThrowRecord r{};
      r.chair = m.chair;
      r.play = m.play.play;
      // The order matters: OnThrow judges the play against the table as it stands, ApplyPlay then
      // carries it out, and AfterPlay tells with 1 that the game is over or else settles whose
      // turn is next.
      ASSERT_EQ(t.OnThrow(&r), 1);
      t.ApplyPlay(&r);
      over = t.AfterPlay(&r) == 1;
      // The play that ends the game has no turn after it to compare.
      if (!over) {
        EXPECT_EQ(r.nextChair, m.play.nextChair);
      }
    }
  }
  ASSERT_TRUE(over);
  CardPlayInfo want{};
  ASSERT_EQ(t.FinishGame(&want, sizeof want, 0, 0, nullptr, 0), 1);
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(got.finishPlace[c], want.finishPlace[c]);
    EXPECT_EQ(got.pointsWon[c], want.pointsWon[c]);
    EXPECT_EQ(got.resultScores[c], want.resultScores[c]);
    EXPECT_EQ(got.scoreChange[c], want.scoreChange[c]);
    EXPECT_EQ(got.silverChange[c], want.silverChange[c]);
    // 100 and 1000 are the score and silver that Player::Enter sends by default, and the robots
    // are expected to hold the same. This makes the helper fit for a table's first game with new
    // purses, not for a later game.
    EXPECT_EQ(got.scoreBefore[c], 100);
    EXPECT_EQ(got.silverBefore[c], 1000);
  }
  EXPECT_EQ(got.teamPoints[0], want.teamPoints[0]);
  EXPECT_EQ(got.teamPoints[1], want.teamPoints[1]);
}

TEST(GameServer, OneClientPlaysAWholeGameAgainstThreeRobots) {
  ServerProcess server;
  conn_test::Inbox inbox;
  Player p(server, inbox, 501);
  ASSERT_TRUE(p.connected());
  conn_test::Outcome v = p.Version();
  EXPECT_EQ(v.reply_id, 10u);
  EXPECT_EQ(v.body, Words({4, 0}));
  conn_test::Outcome e = p.Enter(0, 0);
  ASSERT_EQ(e.reply_id, 210200u);
  ASSERT_EQ(e.body.size(), sizeof(CardTableInfo));
  EXPECT_EQ(As<CardTableInfo>(e.body).chairCount, 4);

  // Three robots sit and are ready.
  ASSERT_TRUE(p.Until([&] { return p.Count(211011) == 3 && p.Count(201160) == 3; }, kWait));
  for (const auto& r : p.heard)
    if (r.id == 211011) {
      EXPECT_EQ(r.body.size(), 136u);
      EXPECT_GT(Word(r.body, 0), 0) << "a robot needs a user id the client keeps";
      EXPECT_EQ(Word(r.body, 8), StoreCharacterFor(Word(r.body, 0))) << "a look the skin has";
    }
  p.Ready();
  ASSERT_TRUE(p.Until([&] { return p.start.has_value(); }, kWait));
  EXPECT_EQ(p.Count(201160), 4);  // its own ready mark comes back too
  EXPECT_EQ(p.start->ownHandCount, 27);
  EXPECT_EQ(p.start->partnerHandCount, 0);

  // The call returns once the client has its result record (211080); until then it answers each of
  // its turns with a lead or a pass.
  ASSERT_TRUE(PlayToResult(inbox, {&p}));
  ExpectRulesAgree(p);

  // The next game: the robots are ready again and the scores carry over.
  ASSERT_TRUE(p.Until([&] { return p.Count(201160) == 7; }, kWait));
  // A copy is needed: the start of the next game clears p.result, and these figures are compared
  // with that game's opening ones.
  const CardPlayInfo first = *p.result;
  // The robots' figures in the store are the ones the game left them, as a
  // client that starts now reads them.
  for (const auto& r : p.heard) {
    if (r.id != 211011) continue;
    const int chair = Word(r.body, 4);
    ASSERT_TRUE(chair >= 1 && chair < 4) << chair;
    // A store object of the test's own on the server's folder, so this sees what was written to
    // disk rather than what the server holds in memory.
    const auto stored = UserStore(server.dir().path()).Find(Word(r.body, 0));
    ASSERT_TRUE(stored) << chair;
    EXPECT_EQ(stored->score, first.scoreBefore[chair] + first.scoreChange[chair]) << chair;
    EXPECT_EQ(stored->silver, first.silverBefore[chair] + first.silverChange[chair]) << chair;
  }
  p.Ready();
  // Waiting for the second start record is essential. Until it arrives p.result still holds the
  // first game's result, and PlayToResult would return at once without a card played.
  ASSERT_TRUE(p.Until([&] { return p.Count(211040) == 2; }, kWait));
  ASSERT_TRUE(PlayToResult(inbox, {&p}));
  EXPECT_EQ(p.result->scoreBefore[0], first.scoreBefore[0] + first.scoreChange[0]);
  EXPECT_EQ(p.result->silverBefore[0], first.silverBefore[0] + first.silverChange[0]);
  EXPECT_EQ(p.result->gameNumber, 2);
}

// A robot that played here before sits down again with the purse it left
// with: the players see it, the game counts from it and the store keeps it.
TEST(GameServer, ARobotSitsDownAgainWithItsStoredPurse) {
  constexpr int32_t kRobot = 1900000001;  // table 0, chair 1
  // The seed callback runs before the server program starts, so the server finds the robot's
  // record on its first look at the store.
  ServerProcess server("", {}, [](const TempDir& dir) {
    UserStore store(dir.path());
    StoredUser robot;
    robot.user_id = kRobot;
    robot.name = "robot";
    robot.silver = 1056;
    robot.score = 77;
    // Getting 1056 back shows that the record went in as given.
    ASSERT_EQ(store.FindOrAdd(robot).silver, 1056);
  });
  conn_test::Inbox inbox;
  Player p(server, inbox, 501);
  ASSERT_TRUE(p.connected());
  ASSERT_EQ(p.Enter(0, 0).reply_id, 210200u);
  ASSERT_TRUE(p.Until([&] { return p.Count(211011) == 3 && p.Count(201160) == 3; }, kWait));
  bool seen = false;
  for (const auto& r : p.heard)
    if (r.id == 211011 && Word(r.body, 0) == kRobot) {
      seen = true;
      // Silver is at byte 84 and score at byte 92 of the 136-byte player record, which makes words
      // 21 and 23. Player::Enter writes its own record at the same offsets.
      EXPECT_EQ(Word(r.body, 84 / 4), 1056) << "silver";
      EXPECT_EQ(Word(r.body, 92 / 4), 77) << "score";
    }
  EXPECT_TRUE(seen);
  p.Ready();
  ASSERT_TRUE(p.Until([&] { return p.start.has_value(); }, kWait));
  // Read after the start and before the client has played to a result: sitting down and starting
  // must not have reset the stored purse to the default of 1000 and 100.
  const auto stored = UserStore(server.dir().path()).Find(kRobot);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->silver, 1056);
  EXPECT_EQ(stored->score, 77);
  ASSERT_TRUE(PlayToResult(inbox, {&p}));
  EXPECT_EQ(p.result->silverBefore[1], 1056);
  EXPECT_EQ(p.result->scoreBefore[1], 77);
}

// More connections than the server takes, each greeting and then saying
// nothing, from the player's own address: the player still checks its
// version and sits, and the oldest silent ones were let go for him.
TEST(GameServer, SilentGreetedConnectionsNeverKeepAPlayerOut) {
  ServerProcess server;
  // What each silent connection sends: a four-byte head, the server's greeting text and a closing
  // zero byte. They therefore pass as clients that greeted, not as strangers that sent nothing.
  std::string greeting(4, '\0');
  greeting[0] = 21;
  greeting += server.secrets().greeting;
  greeting.push_back('\0');
  std::vector<plat::SOCKET> silent;
  for (int i = 0; i < 300; ++i) {
    plat::SOCKET s = plat::SocketCreate();
    ASSERT_NE(s, plat::kInvalidSocket);
    silent.push_back(s);
    // Each connection is waited for before the next one is made, so all 300 were set up before the
    // player's, which makes the player the newest.
    ASSERT_TRUE(plat::SocketConnectWait(s, plat::LoopbackAddress(server.port()), 5000));
    ASSERT_EQ(plat::SocketSend(s, greeting.data(), static_cast<int>(greeting.size())),
              static_cast<int>(greeting.size()));
  }
  conn_test::Inbox inbox;
  Player p(server, inbox, 501);
  ASSERT_TRUE(p.connected());
  EXPECT_EQ(p.Version().reply_id, 10u);
  EXPECT_EQ(p.Enter(0, 0).reply_id, 210200u);
  // What is left open of the silent ones is at most one address's share.
  size_t open = 0;
  for (plat::SOCKET s : silent) {
    char c;
    // A connection has ended if it can be read at once and the read yields no byte for another
    // reason than would-block. An open silent one is not readable, so the short circuit leaves it
    // counted as open.
    const bool ended = plat::SocketWait(s, false, 0) && plat::SocketRecv(s, &c, 1) <= 0 &&
                       plat::GetLastSocketError() != plat::WSAEWOULDBLOCK;
    open += !ended;
    plat::SocketClose(s);
  }
  // With 300 connections made, at least 236 must have been ended by the server.
  EXPECT_LE(open, 64u);
}

// The hall builds its tables from the room's roster: it must name whoever
// sits and watches now, robots too, as each one comes.
TEST(GameServer, TheRoomsRosterNamesWhoSitsAndWhoWatches) {
  ServerProcess server;
  conn_test::Inbox inbox;
  Player p(server, inbox, 611), looker(server, inbox, 612);
  ASSERT_EQ(p.Enter(0, 0).reply_id, 210200u);
  ASSERT_TRUE(p.Until([&] { return p.Count(211011) == 3; }, kWait));
  // The expected roster is built from what the player was told: its own seat first, then one entry
  // for each sitting-down notice, with the chair in word 4 and the user in word 0.
  std::vector<RosterEntry> want{{0, 0, 611, false}};
  for (const auto& r : p.heard)
    if (r.id == 211011) want.push_back({0, Word(r.body, 4), Word(r.body, 0), false});
  // The roster promises no order, so both sides are sorted before they are compared. The looker
  // flag comes first, which puts those seated before those watching, and the chair decides within
  // each group.
  auto sorted = [](std::vector<RosterEntry> v) {
    std::sort(v.begin(), v.end(), [](const RosterEntry& a, const RosterEntry& b) {
      return std::tie(a.looker, a.chair) < std::tie(b.looker, b.chair);
    });
    return v;
  };
  want = sorted(want);
  const RoomRoster roster(server.dir().path());
  std::vector<RosterEntry> got;
  // The roster is read anew on each turn of the pump, as an entry may reach the file after its
  // notice reached the client. The last reading stays in got for the failure message.
  EXPECT_TRUE(p.Until([&] { return (got = sorted(roster.Read())) == want; }, kWait)) << got.size() << " entries";
  // Chair 2 is held by a robot, so the roster now has two entries for that chair, told apart by
  // the looker flag and the user id.
  ASSERT_EQ(looker.Enter(0, 2, 1).reply_id, 210200u);
  want.push_back({0, 2, 612, true});
  EXPECT_TRUE(p.Until([&] { return (got = sorted(roster.Read())) == want; }, kWait)) << got.size() << " entries";
  // One who goes is gone from it: the looker-on, then the player.
  looker.Close();
  // The looker-on was the last entry added, so dropping the last one restores the list of those
  // seated, still in sorted order.
  want.pop_back();
  EXPECT_TRUE(p.Until([&] { return (got = sorted(roster.Read())) == want; }, kWait)) << got.size() << " entries";
  p.Close();
  // Just the player's own entry is looked for here, because the robots may leave too once no
  // player is left at the table.
  auto seated = [&] {
    got = roster.Read();
    return std::any_of(got.begin(), got.end(), [](const RosterEntry& e) { return e.user_id == 611; });
  };
  // Both clients are closed by now. The looker-on merely lends its Until, which keeps polling the
  // condition while the shared inbox is pumped.
  EXPECT_TRUE(looker.Until([&] { return !seated(); }, kWait)) << got.size() << " entries";
}

// Chair 0 of table 0, three robots, and the client's start.
void SitAgainstRobotsAndStart(Player& p) {
  // A failed ASSERT ends this helper and not the test that called it. Callers therefore wrap the
  // call in ASSERT_NO_FATAL_FAILURE, and the same goes for SitTwo and StartTwo.
  ASSERT_EQ(p.Version().reply_id, 10u);
  ASSERT_EQ(p.Enter(0, 0).reply_id, 210200u);
  ASSERT_TRUE(p.Until([&] { return p.Count(201160) == 3; }, kWait));
  p.Ready();
}

// Two clients at chairs 0 and 2 of table 0. The robots sit on the server's
// first tick after the first client: before the second one or after it (which
// then takes a robot's chair back), so nothing may count on either.
void SitTwo(Player& a, Player& b) {
  ASSERT_EQ(a.Enter(0, 0).reply_id, 210200u);
  ASSERT_EQ(b.Enter(0, 2).reply_id, 210200u);
}

// Both ready; the game starts as soon as the robots at chairs 1 and 3 are too,
// whenever they came.
void StartTwo(Player& a, Player& b) {
  a.Ready();
  b.Ready();
  ASSERT_TRUE(a.Until(
      [&] {
        // Until takes in the news of a alone. Each client reads the shared inbox through an index
        // of its own, so without this call b.start would stay empty and the wait would run out.
        b.Take();
        return a.start && b.start;
      },
      kWait));
}

TEST(GameServer, ARefusedPlayAnswersItsCodeAndChangesNothing) {
  // The client leads, so that a pass of the lead is refused.
  ServerProcess server("[robots]\nJoinMs=0\nMoveMs=0\nDealMs=0\n[deal]\nFirstChair=0\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 502);
  ASSERT_NO_FATAL_FAILURE(SitAgainstRobotsAndStart(p));
  ASSERT_TRUE(p.Until([&] { return p.start && p.current == p.chair(); }, kWait));
  const size_t moves = p.moves.size();
  const bool leading = p.last_chair == -1;
  ASSERT_TRUE(leading);
  ASSERT_EQ(p.start->startChair, p.chair());
  std::vector<int32_t> hand = p.hand;
  std::sort(hand.begin(), hand.end());
  // Finds the lowest card id the client does not hold. For a hand that begins 0, 1, 4 it stops at
  // 2, and with 27 cards held it can go no further than 27, still a card of the deck.
  int32_t missing = 0;
  while (std::binary_search(hand.begin(), hand.end(), missing)) ++missing;

  struct Row {
    const char* what;
    uint32_t type;
    std::vector<int32_t> ids;
  };
  // Each row breaks one rule and is otherwise well formed. The deck has 4 x 27 = 108 cards with
  // ids from 0, so 108 is the first id outside it.
  const Row refused[] = {
      {"a card not in the hand", 1, {missing}},
      {"the same card twice", 2, {hand[0], hand[0]}},
      {"a card id outside the deck", 1, {108}},
      {"a single claimed as a pair", 2, {hand[0]}},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(p.Throw(r.type, r.ids).reply_id, 60031u);
  }
  if (leading) {
    EXPECT_EQ(p.Pass().reply_id, 60031u) << "a lead cannot be passed";
  }
  // Nothing moved: the turn is still the client's, and a real move is taken.
  p.Sync();
  // The round trip just before makes this meaningful: a move announced by mistake would have been
  // taken in by now.
  EXPECT_EQ(p.moves.size(), moves);
  EXPECT_EQ(p.current, p.chair());
  if (leading) {
    EXPECT_EQ(p.Throw(1, {hand[0]}).reply_id, 10u);
  } else {
    EXPECT_EQ(p.Pass().reply_id, 10u);
  }
  // Waits for more moves rather than for exactly one, as robots without a delay may have played on
  // before the client looks.
  ASSERT_TRUE(p.Until([&] { return p.moves.size() > moves; }, kWait));
  // Indexed by the old count, which picks the first move after the refusals even if others
  // followed it.
  const Move& m = p.moves[moves];
  EXPECT_EQ(m.chair, p.chair());
  EXPECT_EQ(m.pass, !leading);
  if (leading) {
    EXPECT_EQ(m.play.play.ids[0], hand[0]);
    EXPECT_EQ(m.play.play.type, 1u);
  }
}

TEST(GameServer, ATurnLeftToTimeOutIsPlayedByTheServer) {
  // One-second turns: the server's allowance is 5 s.
  ServerProcess server("[robots]\nJoinMs=0\nMoveMs=0\nDealMs=0\n[throwwait]\nthrowtime=1\nfirstthrowtime=1\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 503);
  ASSERT_NO_FATAL_FAILURE(SitAgainstRobotsAndStart(p));
  // The client never acts: its own turns are played for it.
  ASSERT_TRUE(p.Until(
      [&] {
        // The moves are searched instead of watching the turn, because a turn can come and be
        // played by the server between two looks.
        for (const Move& m : p.moves)
          if (m.chair == p.chair()) return true;
        return false;
      },
      kWait));
  // The wait above has passed, so there is such a move and the iterator can be used without a
  // check for the end.
  const auto own = std::find_if(p.moves.begin(), p.moves.end(), [&](const Move& m) { return m.chair == p.chair(); });
  if (!own->pass) {
    EXPECT_GE(own->play.play.count, 1);
    // HeardGame takes the played cards out of the hand whoever chose them: a single leaves 26, a
    // pair 25. After a pass the hand is untouched and there is nothing to check.
    EXPECT_EQ(p.hand.size(), 27u - static_cast<size_t>(own->play.play.count));
  }
}

TEST(GameServer, TwoClientsAtOneTableSeeEachOthersPlaysAndChat) {
  ServerProcess server;
  conn_test::Inbox inbox;
  Player a(server, inbox, 601), b(server, inbox, 602);
  ASSERT_EQ(a.Version().reply_id, 10u);
  ASSERT_EQ(b.Version().reply_id, 10u);
  ASSERT_NO_FATAL_FAILURE(SitTwo(a, b));
  ASSERT_TRUE(a.Until([&] { return a.Heard(211011, 0, 602); }, kWait));
  // b's round trip brings in whatever the server had sent it so far. Without it the checks that
  // something was not heard could pass merely for being early.
  b.Sync();
  EXPECT_FALSE(a.Heard(211011, 0, 601)) << "nobody is told of its own sitting down";
  EXPECT_FALSE(b.Heard(211011, 0, 602));

  // Chat reaches both, the sender included, with the sender's id and no machine id.
  std::string chat = b.Seat().substr(0, 16) + std::string(32, 'M') + "hello";
  chat.resize(128, '\0');
  b.Ask(201211, chat, 0);
  ASSERT_TRUE(a.Until([&] { return a.Count(201210) == 1 && b.Count(201210) == 1; }, kWait));
  for (Player* p : {&a, &b})
    for (const auto& r : p->heard)
      if (r.id == 201210) {
        EXPECT_EQ(Word(r.body, 0), 602);
        EXPECT_EQ(r.body.substr(48, 5), "hello");
        // The machine id must reach nobody, so its 32 bytes have to arrive as zeros.
        EXPECT_EQ(r.body.substr(16, 32), std::string(32, '\0'));
      }

  // A call reaches its target alone, with the caller's room, table and chair.
  a.Ask(201200, Words({601, 0, 0, 0, 602}, 40), 0);
  ASSERT_TRUE(b.Until([&] { return b.Count(201200) == 1; }, kWait));
  const std::string& call = b.Last(201200)->body;
  ASSERT_EQ(call.size(), 40u);
  EXPECT_EQ(Word(call, 0), 601);
  EXPECT_EQ(Word(call, 1), kRoom);
  EXPECT_EQ(Word(call, 2), Word(a.Seat(), 2));
  EXPECT_EQ(Word(call, 3), Word(a.Seat(), 3));
  EXPECT_EQ(Word(call, 4), 602);
  // The server handles a connection's requests in order, so after this round trip a copy of the
  // call sent back to a would have arrived.
  a.Sync();
  EXPECT_EQ(a.Count(201200), 0) << "not back to the caller";

  ASSERT_NO_FATAL_FAILURE(StartTwo(a, b));
  // a saw every other chair get ready, b's mark with b's id.
  for (int chair = 1; chair < 4; ++chair) EXPECT_TRUE(a.Heard(201160, 3, chair)) << chair;
  EXPECT_TRUE(a.Heard(201160, 0, 602));
  ASSERT_TRUE(PlayToResult(inbox, {&a, &b}));
  ASSERT_EQ(a.moves.size(), b.moves.size());
  for (size_t i = 0; i < a.moves.size(); ++i) {
    EXPECT_EQ(a.moves[i].chair, b.moves[i].chair);
    // Comparing raw bytes works because HeardGame sets the unused card ids to -1 and starts
    // records from zero. A pass leaves the play record zeroed on both sides, so for passes it is
    // the chair check above that counts.
    EXPECT_EQ(std::memcmp(&a.moves[i].play, &b.moves[i].play, sizeof(ThrowRecord)), 0);
  }
  EXPECT_EQ(std::memcmp(&*a.result, &*b.result, sizeof(CardPlayInfo)), 0);
  ExpectRulesAgree(a);
  // The partner's hand stays hidden unless the partners' option says otherwise.
  EXPECT_EQ(a.start->partnerHandCount, 0);
}

TEST(GameServer, ADroppedPlayerIsPlayedForAndTakesItsChairBack) {
  ServerProcess server;
  conn_test::Inbox inbox;
  // Held by pointer so that this client can be destroyed in the middle of the test while the
  // server, the inbox and b live on.
  auto a = std::make_unique<Player>(server, inbox, 701);
  Player b(server, inbox, 702);
  ASSERT_EQ(a->Version().reply_id, 10u);
  ASSERT_EQ(b.Version().reply_id, 10u);
  ASSERT_NO_FATAL_FAILURE(SitTwo(*a, b));
  ASSERT_NO_FATAL_FAILURE(StartTwo(*a, b));

  a->Close();
  a.reset();
  // 211240 is how the others at the table hear of the lost connection; its first word is the user
  // who dropped.
  ASSERT_TRUE(b.Until([&] { return b.Count(211240) == 1; }, kWait));
  for (const auto& r : b.heard)
    if (r.id == 211240) {
      EXPECT_EQ(Word(r.body, 0), 701);
    }
  // The server plays chair 0 while its player is away.
  size_t acted = SIZE_MAX;
  ASSERT_TRUE(inbox.Pump(
      [&] {
        // b has to keep playing its own turns or the round might not get to chair 0. The acted
        // count starts at SIZE_MAX, which no number of moves equals, so b's first turn is not
        // skipped.
        PlayOwnTurn(b, &acted);
        for (const Move& m : b.moves)
          if (m.chair == 0) return true;
        return b.result.has_value();
      },
      kWait));
  // No deal ends before every chair had a turn: 27 cards are no single play.
  ASSERT_FALSE(b.result) << "the game ended before chair 0's turn";

  Player back(server, inbox, 701);
  ASSERT_EQ(back.Version().reply_id, 10u);
  conn_test::Outcome e = back.Enter(0, 0);
  // A return into a running game is answered with 210220 and the whole table state, where a fresh
  // entry gets 210200 and the table's description.
  ASSERT_EQ(e.reply_id, 210220u);
  ASSERT_EQ(e.body.size(), sizeof(CardTableState));
  const auto state = As<CardTableState>(e.body);
  EXPECT_NE(state.chairFlags[0] & 0x20, 0) << "still marked offline";
  int own = 0;
  // Counts cards of chair 0 that are in the hand and carry an id of 0 or more, so records that are
  // present but hide their card with -1 do not count.
  for (const CardRecord& r : state.cards) own += r.owner == 0 && r.state == kCardInHand && r.id >= 0;
  EXPECT_GT(own, 0) << "the returning player sees its own hand";
  back.SetSeat(0, 0);
  // The returning client sends 19840325 and the table hears 19840324 under id 229500. Entering
  // alone does not clear the offline mark, as the state above shows; this message comes before the
  // state that has it cleared.
  back.Ask(229510, Words({kRoom, 701, 19840325, 0, 0}), 0);
  ASSERT_TRUE(b.Until([&] { return b.Heard(229500, 2, 19840324); }, kWait));
  for (const auto& r : b.heard)
    if (r.id == 229500) {
      EXPECT_EQ(Word(r.body, 1), 701);
      EXPECT_EQ(Word(r.body, 5), 0);
    }
  // Asks for the table state a second time. The state that came with the entry was made before the
  // return was announced and would still show the old mark.
  conn_test::Outcome s = back.Ask(201140, back.Seat());
  ASSERT_EQ(s.reply_id, 10u);
  EXPECT_EQ(As<CardTableState>(s.body).chairFlags[0] & 0x28, 0) << "the offline mark is cleared";
}

TEST(GameServer, LeavingARunningGameCostsTheLeaverAndEndsItForTheOthers) {
  ServerProcess server;
  conn_test::Inbox inbox;
  auto a = std::make_unique<Player>(server, inbox, 711);
  Player b(server, inbox, 712);
  ASSERT_NO_FATAL_FAILURE(SitTwo(*a, b));
  ASSERT_NO_FATAL_FAILURE(StartTwo(*a, b));

  // Asks whether the client may leave. The answer is 210030 while the game runs and 10 once it is
  // over, which b uses below to show that the game ended.
  conn_test::Outcome q = a->Ask(201130, a->Seat());
  EXPECT_EQ(q.reply_id, 210030u) << "a game is running";
  EXPECT_EQ(Word(q.body, 0), 0x4) << "the room options";
  const std::string leave = Words({711, kRoom, 0, 0, 0, 0, 0, 711}, 96);
  EXPECT_EQ(a->Ask(201125, leave).reply_id, 10u);
  ASSERT_TRUE(b.Until([&] { return b.Count(211000) == 1; }, kWait));
  for (const auto& r : b.heard)
    if (r.id == 211000) {
      EXPECT_EQ(Word(r.body, 1), 0);
      EXPECT_EQ(Word(r.body, 2), 1) << "forced out";
      // The leaver's change of score. It brings the 100 it entered with down to the 90 seen on its
      // return.
      EXPECT_EQ(Word(r.body, 5), -10);
      EXPECT_LE(Word(r.body, 6), 0);
    }
  EXPECT_EQ(b.Ask(201130, b.Seat()).reply_id, 10u) << "the game is over for the others";
  a.reset();

  // The leaver comes back with the score it paid.
  Player again(server, inbox, 711);
  // Enter sends a score of 100 again by default. The 90 in the record that b receives shows that
  // the server goes by its own figure and not by what the returning client claims.
  ASSERT_EQ(again.Enter(0, 0).reply_id, 210200u);
  ASSERT_TRUE(b.Until([&] { return b.Heard(211011, 0, 711); }, kWait));
  for (const auto& r : b.heard)
    if (r.id == 211011 && Word(r.body, 0) == 711) {
      EXPECT_EQ(Word(r.body, 23), 90) << "score at byte 92";
      EXPECT_EQ(Word(r.body, 4), 0) << "chair at byte 16";
    }
}

TEST(GameServer, AForcedExitEndsTheGameOnceEveryOtherPlayerAgrees) {
  ServerProcess server;
  conn_test::Inbox inbox;
  Player a(server, inbox, 741), b(server, inbox, 742);
  ASSERT_NO_FATAL_FAILURE(SitTwo(a, b));
  ASSERT_NO_FATAL_FAILURE(StartTwo(a, b));

  // The request is the four seat words, four zero bytes and the text from byte 20, filled up to 84
  // bytes.
  std::string ask = a.Seat().substr(0, 16) + std::string(4, '\0') + "let me go";
  ask.resize(84, '\0');
  // Two rounds on the same game: first b refuses and the game must go on, then b agrees and it
  // must end. The answer doubles as the round number in the counts below.
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    const int asked = b.Count(201212);
    a.Ask(201212, ask, 0);
    ASSERT_TRUE(b.Until([&] { return b.Count(201212) == asked + 1; }, kWait));
    // Searched from the back, because in the second round the first round's request is still in
    // the list.
    const auto relayed = std::find_if(b.heard.rbegin(), b.heard.rend(), [](const auto& r) { return r.id == 201212; });
    EXPECT_EQ(Word(relayed->body, 0), 741);
    EXPECT_EQ(relayed->body.substr(20, 9), "let me go");
    b.Ask(201213, Words({742, kRoom, 0, 2, 741, answer}, 40), 0);
    // Each round brings three answers, one from b and two from the robots, so the total is 3 after
    // the refusal and 6 after the agreement.
    ASSERT_TRUE(a.Until([&] { return a.Count(201213) == 3 * (answer + 1); }, kWait));
    // The robots agreed at once.
    int robots = 0;
    for (const auto& r : a.heard) robots += r.id == 201213 && Word(r.body, 0) != 742;
    EXPECT_EQ(robots, 2 * (answer + 1));
    // The end, if any, went out with b's answer, before the reply to b's next request.
    b.Sync();
    // The expected count is the answer itself: no leave notice after the refusal, one after the
    // agreement.
    EXPECT_EQ(b.Count(211000), answer) << "only an agreement of all ends the game";
  }
  a.Sync();
  EXPECT_EQ(a.Count(211000), 0) << "the asker is not told it left";
  // It hears of the agreement on its own chair instead (robots may leave too).
  int own_leaves = 0;
  for (const auto& r : a.heard)
    if (r.id == 211010 && Word(r.body, 0) == 741) {
      ++own_leaves;
      EXPECT_EQ(Word(r.body, 8), 1) << "the others agreed";
    }
  EXPECT_EQ(own_leaves, 1);
  for (const auto& r : b.heard)
    if (r.id == 211000) {
      EXPECT_EQ(Word(r.body, 1), 0);
      // The counterpart of leaving a running game on one's own, where this word is 1.
      EXPECT_EQ(Word(r.body, 2), 0) << "not forced out";
    }
  EXPECT_EQ(a.Ask(201130, a.Seat()).reply_id, 10u) << "free to leave";
}

TEST(GameServer, ALookerOnSeesNoHandUntilThePlayerAgrees) {
  ServerProcess server;
  conn_test::Inbox inbox;
  Player a(server, inbox, 721), looker(server, inbox, 722);
  ASSERT_EQ(a.Enter(0, 0).reply_id, 210200u);
  // A temporary client that is closed at the end of the statement, so it takes no further part in
  // the test.
  ASSERT_EQ(Player(server, inbox, 723).Enter(1, 3, 1).reply_id, 210010u) << "nobody to watch at table 1";
  ASSERT_EQ(looker.Enter(0, 0, 1).reply_id, 210200u);
  ASSERT_TRUE(a.Until([&] { return a.Count(201160) == 3; }, kWait));
  // The looker-on is refused for its role with 1000. A seated player's throw at the wrong time
  // gets 60031 instead.
  EXPECT_EQ(looker.Throw(1, {0}).reply_id, 1000u) << "a looker-on does not play";
  a.Ready();
  ASSERT_TRUE(a.Until(
      [&] {
        looker.Take();
        return a.start && looker.start;
      },
      kWait));
  // The looker-on gets the start record with the full number of slots, each holding -1 in place of
  // a card.
  for (int i = 0; i < 27; ++i) EXPECT_EQ(looker.start->ownHand[i], -1);

  looker.Ask(229550, looker.Seat(), 0);
  ASSERT_TRUE(a.Until([&] { return a.Count(229550) == 1; }, kWait));
  EXPECT_EQ(Word(a.Last(229550)->body, 0), 722);
  // The player's consent names the looker-on in word 4 and carries the answer, 1 for yes, in word
  // 5. The looker-on receives the answer as 229570 and the hand itself as 229580.
  a.Ask(229560, Words({721, kRoom, 0, 0, 722, 1}, 40), 0);
  ASSERT_TRUE(looker.Until([&] { return looker.Count(229570) == 1 && looker.Count(229580) == 1; }, kWait));
  EXPECT_EQ(a.Count(229570), 0) << "the answer goes to the others";
  for (const auto& r : looker.heard) {
    if (r.id == 229570) {
      EXPECT_EQ(Word(r.body, 0), 721);
      EXPECT_EQ(Word(r.body, 4), 722);
      EXPECT_EQ(Word(r.body, 5), 1);
    }
    if (r.id == 229580) {
      EXPECT_EQ(Word(r.body, 1), 0);
      // Word 2 is the number of cards, and their ids follow from word 3 on. The count is checked
      // against the player's hand before it bounds the loop.
      const int n = Word(r.body, 2);
      ASSERT_EQ(static_cast<size_t>(n), a.hand.size());
      std::vector<int32_t> shown;
      for (int i = 0; i < n; ++i) shown.push_back(Word(r.body, 3 + i));
      std::vector<int32_t> held = a.hand;
      std::sort(shown.begin(), shown.end());
      std::sort(held.begin(), held.end());
      EXPECT_EQ(shown, held);
    }
  }
  looker.Close();
  ASSERT_TRUE(a.Until([&] { return a.Count(211020) == 1; }, kWait));
  EXPECT_EQ(Word(a.Last(211020)->body, 0), 722);
}

TEST(GameServer, AMatchOfTwoGamesFromSignUpToTheMatchResult) {
  // The match begins 2 s after the sign-up, so the entry asked at once still
  // finds the player among those signed up.
  ServerProcess server("[room]\nKind=match\n[match]\nGames=2\nStartSeconds=2\n"
                       "[robots]\nJoinMs=0\nMoveMs=0\nDealMs=0\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 731);
  // The match user record has -1 for table and chair, as a player gets a seat only when a match
  // table is made.
  const std::string user = Words({731, 0, 7, 1, kRoom, -1, -1}, 176);
  EXPECT_EQ(p.Ask(201220, user).reply_id, 210521u) << "not signed up yet";
  p.Ask(201231, Words({731, 7, kRoom}, 56), 0);
  ASSERT_TRUE(p.Until([&] { return p.Count(211203) == 1; }, kWait));
  ASSERT_TRUE(p.Until([&] { return p.Count(211242) == 1; }, kWait));
  EXPECT_EQ(Word(p.Last(211242)->body, 2), 1) << "one player signed up";
  conn_test::Outcome in = p.Ask(201220, user);
  ASSERT_EQ(in.reply_id, 210500u);
  ASSERT_GE(in.body.size(), 328u);
  EXPECT_EQ(Word(in.body, 0), 731);
  // The match block starts at word 65 of the reply, so its word 11 is word 76 of the body, at byte
  // 304. The size check above makes sure that it is there.
  EXPECT_EQ(Word(in.body, 65 + 11), 1) << "the sign-up count of the match block";
  EXPECT_EQ(Word(in.body, 65 + 10), 1) << "the first elimination turn, signed up for";
  EXPECT_EQ(Word(in.body, 74), 100) << "the next level's rank points";
  ASSERT_TRUE(p.Until([&] { return p.Count(211199) == 1; }, kWait));

  const std::string table_request = Words({731, 1, kRoom, 0}, 32);
  for (int game = 1; game <= 2; ++game) {
    SCOPED_TRACE(game);
    p.Ask(201221, table_request, 0);
    // Both counts have to reach the number of this game. The new start record clears the last
    // result, and without waiting for it PlayToResult would finish at once in the second game.
    ASSERT_TRUE(p.Until([&] { return p.Count(211150) == game && p.Count(211040) == game; }, kWait));
    for (const auto& r : p.heard)
      if (r.id == 211150) {
        // A head of 244 bytes, or 61 words, and four chair records of 288 bytes, or 72 words each.
        // Chair c's record therefore starts at word 61 + 72 * c.
        ASSERT_EQ(r.body.size(), 244u + 4 * 288u);
        EXPECT_EQ(Word(r.body, 3), 4);
        EXPECT_EQ(Word(r.body, 61), 731) << "the own record at chair 0";
        // A match player is seated by the server and does not call Enter, so the seat has to be
        // set by hand. With the chair left at -1 the client would never find it is its turn.
        p.SetSeat(Word(r.body, 2), 0);
      }
    // Each chair's record counts the match's games played before this one.
    for (int chair = 0; chair < 4; ++chair)
      EXPECT_EQ(Word(p.Last(211150)->body, 61 + 72 * chair + 52), game - 1) << "chair " << chair;
    ASSERT_TRUE(PlayToResult(inbox, {&p}));
    ASSERT_TRUE(p.Until([&] { return p.Count(211170) == game; }, kWait));
    if (game == 1) {
      ASSERT_TRUE(p.Until([&] { return p.Count(211220) == 1; }, kWait));
      const std::string& left = p.Last(211220)->body;
      ASSERT_GT(left.size(), 28u);
      EXPECT_EQ(Word(left, 4), 0) << "a notice line, not a picture";
      const conn_test::Outcome again = p.Ask(201220, user);
      ASSERT_EQ(again.reply_id, 210500u);
      // The same word was 1 when the player signed up, so it moves on by one with each game
      // finished.
      EXPECT_EQ(Word(again.body, 65 + 10), 2) << "the second elimination turn comes next";
      EXPECT_EQ(left.back(), '\0');
      // A robot of the table: its match figures, answering the detail request.
      const int32_t robot = Word(p.Last(211150)->body, 61 + 72);
      p.Ask(201230, Words({kRoom, 731, robot}, 32), 0);
      ASSERT_TRUE(p.Until([&] { return p.Count(211241) == 1; }, kWait));
      const std::string& detail = p.Last(211241)->body;
      ASSERT_EQ(detail.size(), 160u);
      EXPECT_EQ(Word(detail, 0), robot);
      // Three counters that together make up the games played. Their sum is checked because the
      // test cannot know how the robot's first game ended.
      EXPECT_EQ(Word(detail, 20) + Word(detail, 21) + Word(detail, 22), 1) << "one game of the match";
      EXPECT_NE(detail[20], '\0') << "a name";
      // This request gets no reply at all, so the round trip that follows stands in for one before
      // the count is compared.
      p.Ask(201230, Words({kRoom, 999, robot}, 32), 0);
      p.Sync();
      EXPECT_EQ(p.Count(211241), 1) << "only for the own user";
    }
  }
  ASSERT_TRUE(p.Until([&] { return p.Count(211190) == 1 && p.Count(211191) == 1; }, kWait));
  const auto& final_record = *p.Last(211191);  // the robots' next ready marks may follow it
  EXPECT_EQ(Word(final_record.body, 3), 731);
  const int32_t rank = Word(final_record.body, 5);
  EXPECT_GE(rank, 1);
  EXPECT_LE(rank, 4);
  // The first of four gains (5 - 1) * 10 = 40 points and the last 10.
  EXPECT_EQ(Word(final_record.body, 6), (5 - rank) * 10) << "rank points gained";
  EXPECT_EQ(Word(final_record.body, 9), rank == 1 ? 1 : 0) << "an award for the winner";
  const int32_t prize = Word(final_record.body, 8);
  EXPECT_EQ(prize, rank == 1 ? 1000 : rank == 2 ? 500 : rank == 3 ? 200 : 0) << "the prize, not the total";
  // The silver after the last game. The prize is paid on top of it, so the store must hold this
  // sum plus the prize, which is 0 for the fourth place.
  const int32_t before = p.result->silverBefore[0] + p.result->silverChange[0];
  ASSERT_TRUE(p.Until([&] { return UserStore(server.dir().path()).Find(731).has_value(); }, kWait));
  EXPECT_EQ(UserStore(server.dir().path()).Find(731)->silver, before + prize) << "the prize is paid";
  EXPECT_EQ(Word(final_record.body, 46), (5 - rank) * 10) << "the new rank points";
  EXPECT_EQ(Word(final_record.body, 47), 100);
  p.Ask(201221, table_request, 0);
  p.Sync();
  EXPECT_EQ(p.Count(211150), 2) << "the match is over";
}

// The check a client sends some seconds into each game it plays, in a match
// game as in any other: taken as the own seat's, never as a match table request.
TEST(GameServer, TheGameStartCheckIsTheSeatsInEveryRoom) {
  struct Case {
    const char* what;
    bool match;
  } cases[] = {{"a table of a game room", false}, {"a match game", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Robots wait two seconds before a move, so the game is still running when the checks are
    // sent. The verbose output goes to a file, because these requests have no reply and the log is
    // the one place that shows what became of them.
    ServerProcess server(std::string(c.match ? "[room]\nKind=match\n[match]\nGames=1\nStartSeconds=1\n" : "") +
                             "[robots]\nJoinMs=0\nMoveMs=2000\nDealMs=0\n",
                         {"--verbose"}, {}, true);
    conn_test::Inbox inbox;
    Player p(server, inbox, 731);
    ASSERT_TRUE(p.connected());
    if (c.match) {
      const std::string user = Words({731, 0, 7, 1, kRoom, -1, -1}, 176);
      p.Ask(201231, Words({731, 7, kRoom}, 56), 0);
      ASSERT_TRUE(p.Until([&] { return p.Count(211203) == 1; }, kWait));
      ASSERT_EQ(p.Ask(201220, user).reply_id, 210500u);
      ASSERT_TRUE(p.Until([&] { return p.Count(211199) == 1; }, kWait));
      p.Ask(201221, Words({731, 1, kRoom, 0}, 32), 0);
      ASSERT_TRUE(p.Until([&] { return p.Count(211150) == 1; }, kWait));
      p.SetSeat(Word(p.Last(211150)->body, 2), 0);
    } else {
      ASSERT_EQ(p.Enter(0, 0).reply_id, 210200u);
      ASSERT_TRUE(p.Until([&] { return p.Count(201160) == 3; }, kWait));
      p.Ready();
    }
    ASSERT_TRUE(p.Until([&] { return p.Count(211040) == 1; }, kWait));
    p.Ask(201161, p.Seat(), 0);
    // The same room, table and chair with another user's id, so that the user is the one thing
    // wrong with it.
    const std::string other = Words({999, kRoom, p.table(), p.chair()}, 32);
    p.Ask(201161, other, 0);
    p.Sync();
    // The round trip shows that the requests were handled. The log is still polled, as its lines
    // may reach the file later than the reply reached the client.
    ASSERT_TRUE(p.Until([&] { return server.Log().find("checks its game") != std::string::npos; }, kWait))
        << server.Log();
    const std::string log = server.Log();
    EXPECT_NE(log.find("user 731 checks its game at table " + std::to_string(p.table()) + " (running)"),
              std::string::npos)
        << log;
    // Only the check with another's seat is refused.
    size_t refused = 0;
    // Counts each occurrence by searching on from one character after the last hit. Two would mean
    // that the player's own check was refused as well.
    for (size_t at = log.find("201161 refused"); at != std::string::npos; at = log.find("201161 refused", at + 1))
      ++refused;
    EXPECT_EQ(refused, 1u) << log;
    EXPECT_NE(log.find("start check 201161 refused (not the own user)"), std::string::npos) << log;
  }
}

int32_t CheckValue(const std::string& digits, int32_t n) {
  int32_t sum = 0;
  // The digits are cut into groups of four, up to 16 of them, and added up; then the upper and
  // lower four digits of n are added. "1234567890" gives 1234 + 5678 + 90 = 7002, and with n =
  // 12345678 the result is 7002 + 1234 + 5678 = 13914. Characters other than digits could make
  // std::stoi throw.
  for (size_t at = 0; at < digits.size() && at < 16; at += 4) sum += std::stoi(digits.substr(at, 4));
  return sum + n / 10000 + n % 10000;
}

TEST(GameServer, SafeBoxRoundTripWithTheProtectionCheck) {
  const std::string password = "1234567890";
  ServerProcess server("[robots]\nEnabled=0\n[safebox]\nStartBalance=5000\nPassword=" + password + "\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 801);
  ASSERT_EQ(p.Version().reply_id, 10u);
  ASSERT_EQ(p.Enter(0, 1).reply_id, 210200u);
  auto box = [&](int32_t amount, int32_t check, int32_t kind) {
    // The amount is word 5 and the check value word 6; the kind follows at byte 84. Table 0 and
    // chair 1 have to match the seat taken above. The four bytes at 80 are 1000 in little-endian
    // order.
    std::string body = Words({p.user(), 7, kRoom, 0, 1, amount, check}, 112);
    std::memcpy(&body[80], "\xe8\x03\0\0", 4);
    std::memcpy(&body[84], &kind, 4);
    return body;
  };
  const std::string open = Words({p.user(), 7}, 76);
  conn_test::Outcome o = p.Ask(200040, open);
  ASSERT_EQ(o.reply_id, 10u);
  EXPECT_EQ(Word(o.body, 1), 5000);

  ASSERT_EQ(p.Ask(200042, box(300, 0, 1)).reply_id, 10u);
  ASSERT_TRUE(p.Until([&] { return p.Count(211600) == 1; }, kWait));
  // With the robots turned off nothing else arrives at this table, so the last thing heard is the
  // notice of the move.
  EXPECT_EQ(Word(p.heard.back().body, 2), 2);
  EXPECT_EQ(Word(p.heard.back().body, 3), 300);
  // 1000 less the 300 put away. The box then holds 5000 + 300 = 5300, and one silver more than
  // these 700 is refused below.
  EXPECT_EQ(Word(p.heard.back().body, 4), 700);
  EXPECT_EQ(Word(p.Ask(200040, open).body, 1), 5300);
  EXPECT_EQ(p.Ask(200042, box(701, 0, 1)).reply_id, 60005u) << "more than the player holds";

  // Taking out needs the keypad's check of this question's number.
  EXPECT_EQ(p.Ask(200041, box(100, 0, 2)).reply_id, 1011u) << "no question asked";
  conn_test::Outcome q = p.Ask(200043, open);
  ASSERT_EQ(q.reply_id, 10u);
  const int32_t n = Word(q.body, 1);
  // One more than the right value, to show that the check is compared exactly. A new question is
  // asked before each of the next attempts.
  EXPECT_EQ(p.Ask(200041, box(100, CheckValue(password, n) + 1, 2)).reply_id, 1011u);
  q = p.Ask(200043, open);
  // The check is right this time, so the refusal comes from the amount: 6000 is more than the 5300
  // in the box.
  EXPECT_EQ(p.Ask(200041, box(6000, CheckValue(password, Word(q.body, 1)), 2)).reply_id, 60005u);
  q = p.Ask(200043, open);
  EXPECT_EQ(p.Ask(200041, box(1000, CheckValue(password, Word(q.body, 1)), 2)).reply_id, 10u);
  ASSERT_TRUE(p.Until([&] { return p.Count(211600) == 2; }, kWait));
  EXPECT_EQ(Word(p.heard.back().body, 2), 1);
  // 700 + 1000 in the purse, which leaves 5300 - 1000 = 4300 in the box.
  EXPECT_EQ(Word(p.heard.back().body, 4), 1700);
  EXPECT_EQ(Word(p.Ask(200040, open).body, 1), 4300);
  EXPECT_EQ(p.Ask(200040, Words({999, 7}, 76)).reply_id, 1020u) << "another user's box";

  // The balance outlives the server.
  EXPECT_EQ(server.Stop(), 0);
  // In the store the hall reads too.
  auto stored = UserStore(server.dir().path()).Find(801);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->safe_box, 4300);
  EXPECT_EQ(stored->silver, 1700);
}

// A safe-box move record of the own seat (kind 1 puts away, 2 takes out).
std::string BoxMove(const Player& p, int32_t amount, int32_t kind) {
  // The check value is 0, which is enough on servers set up without a password. The chair is fixed
  // at 1, so callers must have entered at table 0, chair 1.
  std::string body = Words({p.user(), 7, kRoom, 0, 1, amount, 0}, 112);
  std::memcpy(&body[84], &kind, 4);
  return body;
}

TEST(GameServer, ASafeBoxMoveCutShortAtAnyPointOfItsWritesKeepsEverySilver) {
  // Each write of the store has two points: its new file made, and in place.
  for (int point = 1; point <= 4; ++point) {
    SCOPED_TRACE(point);
    ServerProcess server("[robots]\nEnabled=0\n[safebox]\nStartBalance=5000\n", {"--test-control"});
    conn_test::Inbox inbox;
    Player p(server, inbox, 821);
    ASSERT_EQ(p.Version().reply_id, 10u);
    ASSERT_EQ(p.Enter(0, 1).reply_id, 210200u);
    // Tells the server to end itself at the given point of its store writes. It has to come after
    // the entry, so that it is the safe-box move that runs into it.
    ASSERT_EQ(p.Ask(kControlRequest, Words({kControlDieInStoreWrite, point})).reply_id, 10u);
    // Waits three seconds at most, as a server that died on the way sends no reply.
    const conn_test::Outcome moved = p.Ask(200042, BoxMove(p, 300, 1), 1, 3000);
    server.Stop();
    auto stored = UserStore(server.dir().path()).Find(821);
    ASSERT_TRUE(stored);
    // Wherever the write was cut, the stored record must be one of the two whole states: 5000 and
    // 1000, or 5300 and 700. Both add up to 6000.
    EXPECT_EQ(stored->safe_box + stored->silver, 5000 + 1000) << "silver made or lost: box " << stored->safe_box
                                                              << ", purse " << stored->silver;
    if (moved.reply_id == 10u) {
      // A success the client was told of must be on disk. Without such a reply either state is
      // acceptable.
      EXPECT_EQ(stored->safe_box, 5300);
    }
  }
}

TEST(GameServer, AMoveTheStoreCannotWriteChangesNothingAndSaysWhy) {
  ServerProcess server("[robots]\nEnabled=0\n[safebox]\nStartBalance=5000\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 831);
  ASSERT_EQ(p.Version().reply_id, 10u);
  ASSERT_EQ(p.Enter(0, 1).reply_id, 210200u);
  // The store's new file cannot be made: as on a full disk.
  const std::string blocker = server.dir().File("users.txt.new");
  // A directory with the name of the store's new file stops that file from being created, without
  // any need to fill a disk or change rights.
  ASSERT_TRUE(plat::CreateDirectoryTree(blocker));
  for (int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    const conn_test::Outcome o = p.Ask(kind == 1 ? 200042 : 200041, BoxMove(p, 200, kind));
    EXPECT_EQ(o.reply_id, 60031u);
    EXPECT_NE(o.body.find("银两没有转移"), std::string::npos) << "the refusal does not say why";
  }
  const std::string open = Words({p.user(), 7}, 76);
  EXPECT_EQ(Word(p.Ask(200040, open).body, 1), 5000) << "the box moved although the store refused";
  // The round trip comes before the check that no move was announced, so that a notice on its way
  // would have been counted.
  p.Sync();
  EXPECT_EQ(p.Count(211600), 0) << "a move the store refused was announced";
  // With the obstacle gone the same server must be able to write again. Taking out 200 then gives
  // 4800 in the box and 1200 in the purse, so the two refused moves left no trace.
  ASSERT_TRUE(plat::RemoveDirectoryTree(blocker));
  EXPECT_EQ(p.Ask(200041, BoxMove(p, 200, 2)).reply_id, 10u) << "the store writes again";
  EXPECT_EQ(Word(p.Ask(200040, open).body, 1), 4800);
  server.Stop();
  auto stored = UserStore(server.dir().path()).Find(831);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->safe_box, 4800);
  EXPECT_EQ(stored->silver, 1200);
}

TEST(GameServer, AnEntryAsAUserFromAnotherMachineThanItsHallsIsRefused) {
  ServerProcess server("[robots]\nEnabled=0\n[safebox]\nStartBalance=5000\n");
  // What the user's hall registered when it started the client.
  StoredUser fresh;
  fresh.user_id = 841;
  // Written straight into the server's store before anyone enters, as the entry is judged against
  // the machine id found there.
  ASSERT_TRUE(UserStore(server.dir().path()).Update(fresh, [](StoredUser& u) {
    u.machine_id = "0A1B2C3D4E5F";
    return true;
  }));
  conn_test::Inbox inbox;
  Player owner(server, inbox, 841);
  owner.SetMachineId("0A1B2C3D4E5F");
  ASSERT_EQ(owner.Version().reply_id, 10u);
  ASSERT_EQ(owner.Enter(0, 1).reply_id, 210200u);
  // A wrong machine id and a missing one must be refused alike; leaving the field empty is no way
  // round the comparison.
  for (const char* forged : {"FFFFFFFFFFFF", ""}) {
    SCOPED_TRACE(forged);
    Player forger(server, inbox, 841);
    forger.SetMachineId(forged);
    ASSERT_EQ(forger.Version().reply_id, 10u);
    EXPECT_EQ(forger.Enter(0, 1).reply_id, 210008u) << "another machine took the user's seat";
    // The refused entry leaves this connection without a user, so the box of the user it names
    // stays closed to it.
    EXPECT_EQ(forger.Ask(200040, Words({841, 7}, 76)).reply_id, 1020u) << "and its safe box";
  }
  EXPECT_EQ(owner.Version().reply_id, 10u) << "the owner's session was closed";
  EXPECT_EQ(owner.Ask(200040, Words({841, 7}, 76)).reply_id, 10u);
  // The owner's own machine may come back on a new connection.
  Player again(server, inbox, 841);
  again.SetMachineId("0A1B2C3D4E5F");
  ASSERT_EQ(again.Version().reply_id, 10u);
  EXPECT_EQ(again.Enter(0, 1).reply_id, 210200u);
}

TEST(GameServer, TheRoomsSilverLimitsHoldForTheSafeBoxAndTheStart) {
  ServerProcess server("[room]\nMinSilver=500\nMaxSilver=600\nStartSilver=500\n[robots]\nEnabled=0\n"
                       "[safebox]\nStartBalance=5000\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 811);
  ASSERT_EQ(p.Version().reply_id, 10u);
  // Enters with exactly the 500 silver the room demands. The moves below build on one another, so
  // their order counts: 500 + 101 is above 600, 500 + 100 is allowed, 600 - 101 is below 500, and
  // 600 - 100 is allowed again.
  ASSERT_EQ(p.Enter(0, 1, 0, 500).reply_id, 210200u);
  auto box = [&](int32_t amount, int32_t kind) {
    std::string body = Words({p.user(), 7, kRoom, 0, 1, amount, 0}, 112);
    std::memcpy(&body[84], &kind, 4);
    return body;
  };
  const conn_test::Outcome above = p.Ask(200041, box(101, 2));
  EXPECT_EQ(above.reply_id, 229604u) << "a take-out above the room's maximum";
  EXPECT_EQ(Word(above.body, 0), 600);
  EXPECT_EQ(p.Ask(200041, box(100, 2)).reply_id, 10u) << "up to the maximum";
  EXPECT_EQ(p.Ask(200042, box(101, 1)).reply_id, 229603u) << "putting away below the minimum";
  EXPECT_EQ(p.Ask(200042, box(100, 1)).reply_id, 10u) << "down to the minimum";
  // The purse is back at 500, which equals StartSilver, so the limit itself still counts as
  // enough.
  EXPECT_EQ(p.Ask(201165, p.Seat()).reply_id, 10u) << "a start at the minimum";
}

TEST(GameServer, MalformedAndForeignRequestsAreRefusedAndTheConnectionStays) {
  ServerProcess server("[robots]\nEnabled=0\n");
  conn_test::Inbox inbox;
  Player p(server, inbox, 901);
  Player other(server, inbox, 902);
  ASSERT_EQ(p.Version().reply_id, 10u);
  EXPECT_EQ(p.Ask(200110, std::string(10, '\x01')).reply_id, 1020u);
  // From here each identity record has one bad field: user 0, then room 99, table 50 and chair 9.
  // The reply code tells which kind of field was refused.
  EXPECT_EQ(p.Ask(200110, Words({0, 0, 7, kRoom, 0, 0}, 108)).reply_id, 210008u);
  EXPECT_EQ(p.Ask(200110, Words({901, 0, 7, 99, 0, 0}, 108)).reply_id, 1000u);
  EXPECT_EQ(p.Ask(200110, Words({901, 0, 7, kRoom, 50, 0}, 108)).reply_id, 1000u);
  EXPECT_EQ(p.Ask(200110, Words({901, 0, 7, kRoom, 0, 9}, 108)).reply_id, 1001u);
  EXPECT_EQ(p.Throw(1, {0}).reply_id, 1000u) << "not seated yet";
  ASSERT_EQ(p.Enter(0, 0).reply_id, 210200u);
  ASSERT_EQ(other.Enter(0, 1).reply_id, 210200u);
  EXPECT_EQ(other.Enter(0, 2).reply_id, 1001u) << "one seat per client";
  EXPECT_EQ(Player(server, inbox, 903).Enter(0, 0).reply_id, 1001u) << "a taken chair";

  struct Row {
    const char* what;
    uint32_t id;
    std::string body;
    uint32_t reply;
  };
  // Claims 50 cards in the last word of the play head and sends none. The next record claims 3 and
  // brings one, so a server trusting the count would read past the body in both cases.
  std::string many = Words({901, kRoom, 0, 0, 0, 3}, 48) + Words({1, 0, 0, 50});
  std::string short_throw = Words({901, kRoom, 0, 0, 0, 3}, 48) + Words({1, 0, 0, 3, 5});
  // The player is user 901 at chair 0 with no game running. A body that is cut short or names
  // another seat gets 1020, while the well-formed throw gets as far as the rules and is refused
  // with 60031.
  const Row rows[] = {
      {"a throw claiming 50 cards", 221080, many, 1020},
      {"a throw shorter than its count", 221080, short_throw, 1020},
      {"a throw for another chair", 221080, Words({901, kRoom, 0, 1, 0, 0}, 48) + Words({1, 0, 0, 1, 5}), 1020},
      {"a throw for another user", 221080, Words({902, kRoom, 0, 0, 0, 0}, 48) + Words({1, 0, 0, 1, 5}), 1020},
      {"a pass record cut short", 223000, Words({901, kRoom, 0, 0}), 1020},
      {"a throw outside a game", 221080, Words({901, kRoom, 0, 0, 0, 0}, 48) + Words({1, 0, 0, 1, 5}), 60031},
      {"a safe box record cut short", 200040, Words({901}), 1020},
      {"an unknown request", 123456, "", 10000},
      {"a leave for another user", 201125, Words({902, kRoom, 0, 1}, 96), 1020},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(p.Ask(r.id, r.body).reply_id, r.reply);
  }
  // Requests without a reply: nothing is relayed for a claim of another seat.
  std::string chat = Words({902, kRoom, 0, 1}, 128);
  chat.replace(48, 3, "bad");
  p.Ask(201211, chat, 0);
  p.Ask(201211, "short", 0);
  // Word 4 gives the length of the data that follows. It claims 400 bytes with nothing behind it,
  // where the accepted message further down has 8 and brings two words.
  p.Ask(229510, Words({kRoom, 901, 19840340, 0, 400}), 0);
  p.Ask(229510, Words({kRoom, 901, 19840340, 0, 8, 3, 1}), 0);  // another chair's voice line
  p.Ask(201160, Words({902, kRoom, 0, 1}, 32), 0);               // another player's start
  // Also a barrier: its reply shows that the server has dealt with the five messages before it, so
  // other's round trip then collects anything that was relayed.
  EXPECT_EQ(p.Version().reply_id, 10u) << "the connection is still usable";
  other.Sync();  // after p's requests were handled
  EXPECT_EQ(other.Count(201210), 0);
  EXPECT_EQ(other.Count(19840340), 0);
  EXPECT_EQ(other.Count(201160), 0);

  // The real things still go through.
  p.Ask(229510, Words({kRoom, 901, 19840340, 0, 8, 0, 4}), 0);
  p.Ready();
  // The same kinds of message pass when they name the sender's own seat, which shows that the
  // silence above came from the refusals and not from a relay that does not work.
  ASSERT_TRUE(other.Until([&] { return other.Count(19840340) == 1 && other.Count(201160) == 1; }, kWait));
  EXPECT_EQ(Word(other.Last(201160)->body, 3), 0);
}

TEST(GameServer, TestFaultsComeOnlyWhenAskedFor) {
  {
    ServerProcess server("[robots]\nEnabled=0\n");
    conn_test::Inbox inbox;
    Player p(server, inbox, 951);
    // Without the option the control request is answered with 10000, like any request the server
    // does not know.
    EXPECT_EQ(p.Ask(990001, Words({kControlNoReply, 0})).reply_id, 10000u) << "not without --test-control";
    EXPECT_EQ(p.Version().reply_id, 10u);
  }
  ServerProcess server("[robots]\nEnabled=0\n", {"--test-control"});
  conn_test::Inbox inbox;
  Player p(server, inbox, 952);
  EXPECT_EQ(p.Ask(990001, Words({kControlNoReply, 0})).reply_id, 10u);
  // The fault hits the next request, so a short time-out of one second is used to run into it.
  conn_test::Outcome lost = p.Ask(201001, "", 1, 1000);
  EXPECT_EQ(lost.result, 0);
  EXPECT_EQ(lost.timed_out, 1);
  EXPECT_EQ(p.Version().reply_id, 10u) << "the next request is answered";
  // A late reply is dropped by the client; the next request is answered as usual.
  EXPECT_EQ(p.Ask(990001, Words({kControlLateReply, 1500})).reply_id, 10u);
  // The client gives up after 500 ms and the reply comes after 1500 ms, when nobody waits for it
  // any more.
  EXPECT_EQ(p.Ask(201001, "", 1, 500).timed_out, 1);
  conn_test::Outcome next = p.Version();
  EXPECT_EQ(next.reply_id, 10u);
  EXPECT_EQ(next.body, Words({4, 0}));
  // A bad CRC on the next message breaks the connection on the client's side.
  EXPECT_EQ(p.Ask(990001, Words({kControlBadCrc, 0})).reply_id, 10u);
  conn_test::Outcome broken = p.Version();
  EXPECT_NE(broken.reply_id, 10u);

  // The server drops a connection when asked.
  Player q(server, inbox, 953);
  EXPECT_EQ(q.Ask(990001, Words({kControlDropConnection, 0})).reply_id, 10u);
  // The condition is never true, so this pumps for the full 300 ms and gives the drop time to
  // reach the client.
  inbox.Pump([] { return false; }, 300);
  EXPECT_EQ(q.Version().result, 0);
}

}  // namespace
