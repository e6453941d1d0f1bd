// Plays and passes on the table, in the engine on the test clock: cards to
// the table (flying in the card layer), pass pictures, closed tricks, trick
// points counted up and collected with the rising "+N", ranks, the clock
// following the turn, the bounds on the play record and the point lists, a
// scripted game against the rules library, and the board markers per event.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/connect/game_frame_notify.h"
#include "game/app/game_app.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"
#include "rules/card_functions.h"
#include "rules/play_types.h"
#include "tests/game/table_view_test_env.h"
#include "tests/rules/game_driver.h"

namespace {

using rules_test::Card;
using Hands = std::array<std::vector<int32_t>, 4>;

// The sounds, voice lines and later steps the plays reach, recorded.
template <class View>
class Recording : public View {
 public:
  std::vector<std::string> sounds;  // played at once
  std::vector<std::string> queued;  // played from a timed action
  int turns = 0;

  uint32_t PlaySound(const char* name, int32_t plays, const EngineEvent* notify) override {
    sounds.emplace_back(name ? name : "");
    return View::PlaySound(name, plays, notify);
  }
  uint32_t StartPlaySound(const char* name, uint32_t plays, const EngineEvent* event) override {
    queued.emplace_back(name ? name : "");
    return View::StartPlaySound(name, plays, event);
  }
  void OnMyTurn() override { ++turns; }
  void SetSortMode(int mode) { this->m_nSortMode = mode; }
};

class GamePlaysView : public Recording<CMainGameView> {
 public:
  std::vector<std::string> hooks;
  void PlayThrowSounds(const void* body) override {
    ThrowRecord r;
    std::memcpy(&r, body, sizeof(r));
    hooks.push_back("throw " + std::to_string(r.chair) + " " + std::to_string(r.play.count));
  }
  void PlayPassSounds(int chair) override { hooks.push_back("pass " + std::to_string(chair)); }
  void PlayVoice(int chair, const char* key, int dialect) override {
    hooks.push_back("voice " + std::to_string(chair) + " " + key + " " + std::to_string(dialect));
  }
  void HideSplitChoice() override { hooks.emplace_back("HideSplitChoice"); }
  void UpdateArrangeButtons() override { hooks.emplace_back("UpdateArrangeButtons"); }
  void SortMyHand(int mode) override { hooks.push_back("SortMyHand " + std::to_string(mode)); }
};

class CardPlaysView : public Recording<CCardGameView> {};

// Bodies as the server sends them.
std::vector<uint8_t> PlayBody(int chair, int next, int rank, int seconds, uint32_t type, uint32_t value,
                              std::vector<int32_t> ids, int32_t count = INT32_MIN) {
  ThrowRecord r{};
  r.chair = chair;
  r.nextChair = next;
  r.finishPlace = rank;
  r.nextSeconds = seconds;
  r.play.type = type;
  r.play.value = value;
  r.play.count = count != INT32_MIN ? count : static_cast<int32_t>(ids.size());
  for (int32_t& id : r.play.ids) id = -1;
  for (size_t i = 0; i < ids.size() && i < 64; ++i) r.play.ids[i] = ids[i];
  std::vector<uint8_t> body(sizeof(r));
  std::memcpy(body.data(), &r, sizeof(r));
  return body;
}

std::vector<uint8_t> PassBody(int chair, int next, int new_trick = 0, int winner = 0, int seconds = 30) {
  PassRecord r{};
  r.chair = chair;
  r.nextChair = next;
  r.trickEnded = new_trick;
  r.trickWinner = winner;
  r.nextSeconds = seconds;
  std::vector<uint8_t> body(sizeof(r));
  std::memcpy(body.data(), &r, sizeof(r));
  return body;
}

bool Shows(EngineObject* owner, Picture* picture, const char* image, int frame) {
  if (!picture || !picture->IsShown()) return false;
  ImageDesc want{}, have{};
  owner->GetImageDesc(&want, image, frame);
  picture->GetFrameInfo(&have);
  return want.image && have.image == want.image && have.frame == want.frame;
}

class PlayDisplayTest : public TableViewTest {
 protected:
  GamePlaysView* OpenProbe() { return view_ = OpenProbeView<GamePlaysView>(1024, 720); }
  GamePlaysView* OpenGame(int own_chair = 0) {
    app_->SeatPlayers(4, own_chair);
    OpenProbe();
    for (int c = 0; c < 4; ++c) view_->GetGameBoardAtSeat(view_->GetSeat(c))->SetPlayer(c);
    app_->info.state_word = 0x101;
    app_->state.lastPlayChair = -1;
    for (int32_t& id : app_->state.trickPointCards) id = -1;
    return view_;
  }
  // Chair c holds hands[c]; -1 is a card the user cannot see.
  void GiveHands(CCardGameView* view, const Hands& hands) {
    int next = 0;
    for (int c = 0; c < 4; ++c)
      for (size_t k = 0; k < hands[c].size(); ++k) {
        CCardViewBase* card = view->GetCardView(next++);
        ASSERT_NE(card, nullptr);
        card->owner_chair = c;
        card->seat = view->ChairToSeat(c);
        card->state = CARD_HAND;
        card->index = static_cast<int32_t>(k);
        card->count = static_cast<int32_t>(hands[c].size());
        card->card_id = hands[c][k];
        card->face_up = hands[c][k] >= 0;
        card->UpdateView();
      }
    for (int c = 0; c < 4; ++c) view->RelayChairHand(c);
  }
  std::vector<CCardViewBase*> TableCards(CCardGameView* view, int chair) {
    std::vector<CCardViewBase*> out;
    for (int i = 0; i < CCardGameView::kMaxCardViews; ++i)
      if (CCardViewBase* c = view->GetCardView(i); c && c->state == CARD_TABLE && c->owner_chair == chair)
        out.push_back(c);
    return out;
  }
  void Play(const std::vector<uint8_t>& body) { view_->OnPlay(body.data(), body.size()); }
  void Pass(const std::vector<uint8_t>& body) { view_->OnPassNotify(body.data(), body.size()); }

  GamePlaysView* view_ = nullptr;
};

const int32_t k5 = Card(rules_test::kFive, 0), k5b = Card(rules_test::kFive, 1), kTen = Card(rules_test::kTen, 2),
              kK = Card(rules_test::kKing, 3), k3 = Card(rules_test::kThree, 0), k4 = Card(rules_test::kFour, 1),
              k7 = Card(rules_test::kSeven, 1), kQ = Card(rules_test::kQueen, 2), kA = Card(rules_test::kAce, 0);

TEST_F(PlayDisplayTest, ATrickIsShownCountedAndCollectedOnTheTestClock) {
  GamePlaysView* view = OpenGame(0);
  GiveHands(view, {{{k5, kK, k3, k4}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}});
  app_->info.current_chair = 0;
  view->hooks.clear();
  ImageNumberObject* points = view->GetScoreNumber();
  ASSERT_NE(points, nullptr);

  // The user leads a 5 and a king: 15 points, counted up by 5 every 100 ms.
  Play(PlayBody(0, 3, 0, 25, kPlayPair, 3, {k5, kK}));
  std::vector<CCardViewBase*> led = TableCards(view, 0);
  ASSERT_EQ(led.size(), 2u);
  for (CCardViewBase* c : led) {
    EXPECT_EQ(c->count, 2);
    EXPECT_EQ(c->seat, 0);
    EXPECT_EQ(c->face_up, 1);
    EXPECT_EQ(c->in_flight, 0);
  }
  EXPECT_EQ(led[0]->card_id == k5 ? led[0]->index : led[1]->index, 0);
  EXPECT_EQ(view->CountCards(0, CARD_HAND), 2);
  EXPECT_EQ(app_->state.lastPlayChair, 0);
  EXPECT_EQ(app_->state.lastPlay.count, 2);
  EXPECT_EQ(app_->state.trickPoints, 15);
  EXPECT_EQ(app_->state.trickPointCount, 2);
  EXPECT_TRUE(points->IsShown());
  std::vector<int32_t> seen{points->GetNumber()};
  ASSERT_TRUE(RunUntil(
      [&] {
        if (points->GetNumber() != seen.back()) seen.push_back(points->GetNumber());
        return points->GetNumber() == 15;
      },
      1000));
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 5, 10, 15}));
  EXPECT_EQ(view->hooks, (std::vector<std::string>{"HideSplitChoice", "throw 0 2", "SortMyHand 1",
                                                   "UpdateArrangeButtons"}));
  // The clock moved on to chair 3 with its seconds, and its board is the active one.
  EXPECT_EQ(app_->info.current_chair, 3);
  EXPECT_EQ(view->GetClock()->GetNumber(), 25);
  EXPECT_EQ(app_->state.time[3].clock, 25);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(view->GetGameBoardAtSeat(view->GetSeat(c))->GetActive(), c == 3 ? 1 : 0);
  EXPECT_EQ(view->turns, 1);

  // Chair 3 answers with a 10 it was not seen to hold; its count drops to 2.
  Play(PlayBody(3, 2, 0, 30, kPlaySingle, 3, {kTen}));
  ASSERT_EQ(TableCards(view, 3).size(), 1u);
  EXPECT_EQ(TableCards(view, 3)[0]->card_id, kTen);
  EXPECT_EQ(view->CountCards(3, CARD_HAND), 2);
  PlayerBoardSmall* right = view->GetGameBoardAtSeat(view->GetSeat(3));
  EXPECT_TRUE(right->GetRestCount()->IsShown());
  EXPECT_EQ(right->GetRestCount()->GetNumber(), 2);
  // The count stands below the last card of the right-hand fan, the cards lying turned.
  CCardViewBase* end = view->FindHandCardAtIndex(3, 1);
  ASSERT_NE(end, nullptr);
  EXPECT_GT(end->GetWidth(), 0);
  EXPECT_GT(right->GetRestCount()->GetY(), end->GetY() + end->GetWidth() / 2);
  EXPECT_EQ(app_->state.trickPoints, 25);
  EXPECT_TRUE(TableCards(view, 0).size() == 2u) << "the turn has not come back to chair 0";

  // Passes that do not close the trick: pictures, nothing cleared, no points.
  view->hooks.clear();
  view->sounds.clear();
  Pass(PassBody(2, 1));
  Pass(PassBody(1, 0));
  PlayerBoardSmall* top = view->GetGameBoardAtSeat(view->GetSeat(2));
  EXPECT_TRUE(Shows(view, top->GetStatusPicture(), "不出", 0));
  EXPECT_EQ(TableCards(view, 3).size(), 1u);
  EXPECT_EQ(app_->state.time[3].pointsWon, 0);
  EXPECT_EQ(view->hooks, (std::vector<std::string>{"HideSplitChoice", "pass 2", "UpdateArrangeButtons",
                                                   "HideSplitChoice", "pass 1", "UpdateArrangeButtons"}));
  // The turn reached chair 0 again: its own cards are cleared, chair 3's stay.
  EXPECT_TRUE(TableCards(view, 0).empty());

  // The user's pass closes the trick: chair 3 takes the 25 points.
  Pass(PassBody(0, 3, 1, 3));
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(TableCards(view, c).empty()) << c;
  EXPECT_FALSE(top->GetStatusPicture()->IsShown());
  EXPECT_EQ(app_->state.lastPlayChair, -1);
  EXPECT_EQ(app_->state.time[3].pointsWon, 25);
  EXPECT_EQ(app_->state.trickPoints, 0);
  EXPECT_EQ(app_->state.trickPointCount, 0);
  EXPECT_EQ(app_->state.trickPointCards[0], -1);
  ASSERT_EQ(app_->state.start.wonPointCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app_->state.start.wonPointCards[i].chair, 3);
  EXPECT_EQ(view->GetExtraCardView(2)->card_id, kTen);
  EXPECT_EQ(view->GetExtraCardView(2)->owner_chair, 3);
  EXPECT_FALSE(points->IsShown());
  EXPECT_EQ(points->GetNumber(), 0);
  EXPECT_EQ(view->sounds, std::vector<std::string>{"Snd_WinScore"});
  // The board counts up by 25 / 5 + 1 = 6 and keeps the number in view.
  ImageNumberObject* score = right->GetScoreNumber();
  ASSERT_TRUE(RunUntil([&] { return score->GetNumber() == 25; }, 1000));
  Run(200);
  EXPECT_TRUE(score->IsShown());

  // "+25" rises 60 pixels over chair 3's seat, fades and goes.
  GameObject* gain = view->GetScoreGainCanvas();
  ASSERT_NE(gain, nullptr);
  SeatPoint at;
  view->GetScoreGainPos(view->GetSeat(3), &at);
  EXPECT_EQ(at.x, 1024 * 3 / 4);
  EXPECT_EQ(at.y, 720 / 2 + 30);
  ASSERT_TRUE(RunUntil([&] { return gain->GetY() == at.y - 60 || !gain->IsShown(); }, 2000));
  EXPECT_EQ(gain->GetX(), at.x);
  ASSERT_TRUE(RunUntil([&] { return !gain->IsShown(); }, 2000));
  EXPECT_EQ(view->queued, std::vector<std::string>{"Snd_WinScore"});
}

// Each chair's point cards are numbered among its own, each view counting
// that chair's cards, in the order they were won; the views past them are
// emptied.
TEST_F(PlayDisplayTest, PointCardViewsAreNumberedAndCountedPerChair) {
  OpenGame(1);
  auto& s = app_->state.start;
  const int32_t chairs[5] = {1, 3, 1, 2, 1};
  s.wonPointCount = 5;
  for (int i = 0; i < 5; ++i) s.wonPointCards[i] = PointCardPair{chairs[i], 10 + i};
  CGameCardView* stale = view_->GetExtraCardView(5);
  ASSERT_NE(stale, nullptr);
  stale->card_id = 77;
  stale->owner_chair = 2;
  view_->LoadPointCardViews();
  const int32_t index[5] = {0, 0, 1, 0, 2}, count[5] = {3, 1, 3, 1, 3};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    CGameCardView* v = view_->GetExtraCardView(i);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->card_id, 10 + i);
    EXPECT_EQ(v->owner_chair, chairs[i]);
    EXPECT_EQ(v->seat, view_->GetSeat(chairs[i]));
    EXPECT_EQ(v->index, index[i]);
    EXPECT_EQ(v->count, count[i]);
  }
  EXPECT_EQ(stale->card_id, -1);
  EXPECT_EQ(stale->owner_chair, -1);
  EXPECT_EQ(stale->seat, -1);
}

// After the result, the table is made ready for the next game and every
// chair the game data marks ready shows its ready mark again.
TEST_F(PlayDisplayTest, GoingOnAfterTheResultShowsTheReadyMarksOfTheReadyChairs) {
  OpenGame(1);
  app_->ClearGamePlaying();
  app_->info.ready[0] = app_->info.ready[3] = 1;
  EngineEvent go{view_->GetID(), CMD_CONTINUE_AFTER_RESULT, 0, 0};
  view_->OnEvent(&go);
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    CCardPlayerBoard* board = view_->GetGameBoardAtSeat(view_->GetSeat(c));
    ASSERT_NE(board, nullptr);
    if (c == 0 || c == 3) {
      EXPECT_TRUE(Shows(view_, board->GetStatusPicture(), "animation_Ready", 0));
    } else if (c == 2) {
      EXPECT_FALSE(Shows(view_, board->GetStatusPicture(), "animation_Ready", 0));
    }
  }
}

// The start button and the slogan under it stand at three quarters of the
// table's height, moved right past the own figure when it shows.
TEST_F(PlayDisplayTest, TheStartButtonAndTheSloganMakeRoomForTheOwnFigure) {
  OpenGame(0);
  Button* start = view_->GetStartButton();
  GameObject* slogan = view_->GetSlogan();
  ASSERT_TRUE(start && slogan);
  Rect r{};
  view_->GetRect(&r);
  const double w = r.right - r.left, h = r.bottom - r.top;
  CCardPlayerBoard* own = view_->GetGameBoardAtSeat(view_->GetSeat(0));
  ASSERT_NE(own, nullptr);
  for (bool figure : {false, true}) {
    SCOPED_TRACE(figure);
    if (figure)
      own->ShowFigure();
    else
      own->HideFigure();
    ASSERT_EQ(own->IsFigureShown() != 0, figure);
    view_->PlaceStartButtonAndSlogan();
    const double y = r.top + int32_t(3 * h) / 4;
    EXPECT_DOUBLE_EQ(start->GetX(), r.left + int32_t(w) / 2 + (figure ? 127 : 0));
    EXPECT_DOUBLE_EQ(start->GetY(), y);
    EXPECT_DOUBLE_EQ(slogan->GetX(), r.left + int32_t(w) / 2 + (figure ? 135 : 0));
    EXPECT_DOUBLE_EQ(slogan->GetY(), y + slogan->GetHeight() / 2 + 25);
  }
}

TEST_F(PlayDisplayTest, ATrickWithoutPointsClosesQuietlyAndTheTurnClearsThoseItPasses) {
  GamePlaysView* view = OpenGame(0);
  GiveHands(view, {{{k3, k4}, {-1, -1}, {-1, -1}, {-1, -1}}});
  app_->info.current_chair = 0;
  Play(PlayBody(0, 3, 0, 30, kPlaySingle, 3, {k3}));
  EXPECT_EQ(app_->state.trickPoints, 0);
  EXPECT_FALSE(view->GetScoreNumber()->IsShown());
  Play(PlayBody(3, 2, 0, 30, kPlaySingle, 4, {kQ}));
  Play(PlayBody(2, 1, 0, 30, kPlaySingle, 5, {kA}));
  // The turn for the chair that is already current clears nobody.
  view->ShowTurn(1, 30);
  EXPECT_EQ(TableCards(view, 3).size(), 1u);
  EXPECT_EQ(TableCards(view, 2).size(), 1u);
  // Two steps ahead: the two chairs after the current one (0, then 3) lose theirs.
  view->ShowTurn(3, 30);
  EXPECT_TRUE(TableCards(view, 0).empty());
  EXPECT_TRUE(TableCards(view, 3).empty());
  EXPECT_EQ(TableCards(view, 2).size(), 1u);
  view->sounds.clear();
  Pass(PassBody(3, 2, 1, 2));
  EXPECT_TRUE(TableCards(view, 2).empty());
  EXPECT_TRUE(view->sounds.empty());
  EXPECT_EQ(view->GetScoreGainCanvas(), nullptr);
  EXPECT_EQ(app_->state.time[2].pointsWon, 0);
  EXPECT_FALSE(view->GetScoreNumber()->IsShown());
  // Outside the throwing phase the clock is off the table.
  app_->info.state_word = 0;
  view->ShowTurn(2, -1);
  EXPECT_EQ(view->GetClock()->GetX(), -1000);
  EXPECT_EQ(view->GetClock()->GetNumber(), 30) << "negative seconds leave the number";
}

TEST_F(PlayDisplayTest, BombsStandApartRanksShowAndBadRecordsAreBounded) {
  GamePlaysView* view = OpenGame(0);
  const std::vector<int32_t> bomb{Card(4, 0), Card(4, 1), Card(4, 2), Card(4, 3), Card(4, 0, 1)};
  GiveHands(view, {{bomb, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}});
  app_->info.current_chair = 0;
  // The hundreds place 2: the first two cards one place left, a gap before the third.
  Play(PlayBody(0, 3, 1, 30, kPlayBomb, 50205, bomb));
  std::vector<int32_t> index(5, -9);
  for (CCardViewBase* c : TableCards(view, 0))
    for (size_t i = 0; i < bomb.size(); ++i)
      if (c->card_id == bomb[i]) index[i] = c->index;
  EXPECT_EQ(index, (std::vector<int32_t>{-1, 0, 2, 3, 4}));
  // Rank 1 shows the first frame of "名次"; without the dialect voices there is no voice.
  PlayerBoardSmall* own = view->GetGameBoardAtSeat(0);
  EXPECT_TRUE(Shows(view, own->GetRankPicture(), "名次", 0));
  for (const std::string& hook : view->hooks) EXPECT_EQ(hook.find("voice"), std::string::npos);
  // Rank 3 shows nothing.
  Play(PlayBody(3, 2, 3, 30, kPlaySingle, 3, {kQ}));
  EXPECT_EQ(view->GetGameBoardAtSeat(view->GetSeat(3))->GetRankPicture(), nullptr);
  Play(PlayBody(2, 1, 2, 30, kPlaySingle, 3, {kA}));
  EXPECT_TRUE(Shows(view, view->GetGameBoardAtSeat(2)->GetRankPicture(), "名次", 1));

  // A card count past the unit's 64 ids is held to 64; a negative one to 0; short bodies are dropped.
  const std::vector<uint8_t> huge = PlayBody(1, 0, 0, 30, kPlaySingle, 3, {kK}, 100000);
  Play(huge);
  EXPECT_EQ(app_->state.lastPlayChair, 1);
  EXPECT_EQ(app_->state.lastPlay.count, 64);
  Play(PlayBody(1, 0, 0, 30, kPlaySingle, 3, {kK}, -7));
  EXPECT_EQ(app_->state.lastPlay.count, 0);
  const int turns = view->turns;
  view->OnPlay(huge.data(), 63);
  view->OnPassNotify(huge.data(), 35);
  view->OnPlay(PlayBody(4, 0, 0, 30, kPlaySingle, 3, {kK}).data(), 320);
  view->OnPassNotify(PassBody(-1, 0).data(), sizeof(PassRecord));
  EXPECT_EQ(view->turns, turns);
}

TEST_F(PlayDisplayTest, ThePointListsStopAtTwentyFourCards) {
  GamePlaysView* view = OpenGame(0);
  GiveHands(view, {{{k5, kTen, kK, k3}, {-1}, {-1}, {-1}}});
  CardTableState& s = app_->state;
  // A trick list that is full already takes no further card or point.
  s.trickPointCount = 23;
  s.trickPoints = 200;
  for (int i = 0; i < 23; ++i) s.trickPointCards[i] = -1;
  PlayUnit play = rules_test::Unit(kPlaySingleRun, 0, 0, 3, {k5, kTen, kK});
  EXPECT_EQ(view->AddTrickPoints(play), 5);
  EXPECT_EQ(s.trickPointCount, 24);
  EXPECT_EQ(s.trickPoints, 205);
  EXPECT_EQ(view->AddTrickPoints(play), 0);
  s.trickPointCount = 1000;  // a count out of range starts the list again
  EXPECT_EQ(view->AddTrickPoints(play), 25);
  EXPECT_EQ(s.trickPointCount, 3);
  // The pairs taken this game stop at 24.
  s.start.wonPointCount = 23;
  view->CollectTrickPoints(1);
  EXPECT_EQ(s.start.wonPointCount, 24);
  EXPECT_EQ(s.start.wonPointCards[23].chair, 1);
  EXPECT_EQ(s.start.wonPointCards[23].id, k5);
  s.trickPointCards[0] = kK;
  view->CollectTrickPoints(1);
  EXPECT_EQ(s.start.wonPointCount, 24);
}

// ---- Against the rules library

TEST_F(PlayDisplayTest, ScriptedTricksGiveThePointsAndRanksTheRulesGive) {
  rules_test::SequenceRandom random{7};
  rules_test::RandomScope random_scope{&random};
  rules_test::GameTable table;
  rules_test::SeatFour(table);
  GameStartParams params;
  params.minScore = INT32_MIN;
  int first = -1;
  ASSERT_EQ(table.StartGame(&first, params), 1);
  CardTableState* rules = table.GetStateRecord();
  const Hands hands{{{kK}, {kTen, k7}, {k5b, k4}, {k3}}};
  rules_test::SetHands(table, hands);
  table.StartChairTurn(0, 33);

  GamePlaysView* view = OpenGame(0);
  GiveHands(view, hands);
  app_->info.current_chair = 0;
  struct Step {
    int chair;
    int32_t card;  // -1: a pass
  };
  const Step steps[] = {
      {0, kK},  {3, -1}, {2, -1}, {1, -1},  // chair 0 out first with a king's 10 points
      {2, k5b}, {1, k7}, {3, -1}, {2, -1},  // chair 1 takes the 5
      {1, kTen}, {3, -1}, {2, -1},          // and out second with its 10
      {3, k3},                              // the third out ends the game
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "chair " << st.chair << " card " << st.card);
    ASSERT_EQ(table.GetCurrentChair(), st.chair);
    if (st.card < 0) {
      PassRecord p = rules_test::Pass(st.chair);
      ASSERT_EQ(table.IsThrowAllowed(&p), 1);
      table.OnPass(&p);
      view->OnPassNotify(&p, sizeof(p));
    } else {
      ThrowRecord r = rules_test::Throw(st.chair, kPlaySingle, {st.card});
      ASSERT_EQ(table.OnThrow(&r), 1);
      table.ApplyPlay(&r);
      table.AfterPlay(&r);
      view->OnPlay(&r, sizeof(r));
    }
    EXPECT_EQ(app_->state.trickPoints, rules->trickPoints);
    EXPECT_EQ(app_->state.lastPlayChair, rules->lastPlayChair);
    if (st.card != k3) {
      EXPECT_EQ(app_->info.current_chair, table.GetCurrentChair());  // the last play ends the game
    }
    for (int c = 0; c < 4; ++c) EXPECT_EQ(view->CountCards(c, CARD_HAND), static_cast<int>(rules_test::Hand(table, c).size())) << c;
  }
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(app_->state.time[c].pointsWon, rules->time[c].pointsWon) << c;
    PlayerBoardSmall* board = view->GetGameBoardAtSeat(view->GetSeat(c));
    const int place = rules->finishPlace[c];
    if (place == 1 || place == 2)
      EXPECT_TRUE(Shows(view, board->GetRankPicture(), "名次", place - 1)) << c;
    else
      EXPECT_TRUE(!board->GetRankPicture() || !board->GetRankPicture()->IsShown()) << c;
  }
  EXPECT_EQ(rules->time[0].pointsWon, 10);
  EXPECT_EQ(rules->time[1].pointsWon, 15);
  ASSERT_EQ(app_->state.start.wonPointCount, table.GetWonPointCount());
  for (int i = 0; i < table.GetWonPointCount(); ++i) {
    EXPECT_EQ(app_->state.start.wonPointCards[i].chair, table.GetWonPointCards()[i].chair) << i;
    EXPECT_EQ(app_->state.start.wonPointCards[i].id, table.GetWonPointCards()[i].id) << i;
  }
  // The boards count the points up and keep them in view.
  Run(2000);
  EXPECT_EQ(view->GetGameBoardAtSeat(view->GetSeat(1))->GetScoreNumber()->GetNumber(), 15);
  EXPECT_TRUE(view->GetGameBoardAtSeat(view->GetSeat(1))->GetScoreNumber()->IsShown());
  EXPECT_FALSE(view->GetGameBoardAtSeat(view->GetSeat(2))->GetScoreNumber()->IsShown());
}

// ---- The card layer

class CardLayerPlayDisplayTest : public PlayDisplayTest {
 protected:
  CardPlaysView* OpenCardLayer() {
    app_->SeatPlayers(4, 0);
    CardPlaysView* view = PlayDisplayTest::OpenCardLayer<CardPlaysView>(1024, 720);
    app_->info.state_word = 0x101;
    return view;
  }
};

TEST_F(CardLayerPlayDisplayTest, PlayedCardsLeaveOneAfterTheOtherAndLandOnTheTable) {
  CardPlaysView* view = OpenCardLayer();
  ASSERT_NE(view, nullptr);
  const std::vector<int32_t> run{Card(3, 0), Card(4, 1), Card(5, 2)};
  GiveHands(view, {{{run[0], run[1], run[2], kK}, {-1}, {-1}, {-1}}});
  std::vector<CCardViewBase*> cards;
  for (int32_t id : run) cards.push_back(view->FindCardViewById(id));
  std::vector<double> start_y;
  for (CCardViewBase* c : cards) start_y.push_back(c->GetY());
  const std::vector<uint8_t> body = PlayBody(0, 3, 0, 20, 4, 3, run);
  view->OnPlay(body.data(), body.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i]->state, CARD_TABLE);
    EXPECT_EQ(cards[i]->in_flight, 1);
    EXPECT_EQ(cards[i]->GetY(), start_y[i]) << "an in-flight card stays where it is";
  }
  EXPECT_EQ(view->sounds, std::vector<std::string>{"Snd_Throw"});
  // The first card leaves before the last.
  ASSERT_TRUE(RunUntil([&] { return cards[0]->GetY() != start_y[0]; }, 500));
  EXPECT_EQ(cards[2]->GetY(), start_y[2]);
  ASSERT_TRUE(RunUntil([&] { return !cards[0]->in_flight && !cards[1]->in_flight && !cards[2]->in_flight; }, 1000));
  for (CCardViewBase* c : cards) {
    CardPoint p;
    c->GetTablePos(&p);
    EXPECT_EQ(c->GetX(), p.x);
    EXPECT_EQ(c->GetY(), p.y);
  }
  EXPECT_EQ(view->turns, 1);
  EXPECT_EQ(view->GetClock()->GetNumber(), 20);
}

TEST_F(CardLayerPlayDisplayTest, IdsNoCardViewCanShowMoveNoCard) {
  CardPlaysView* view = OpenCardLayer();
  GiveHands(view, {{{-1}, {k3, k4, kA}, {-1}, {-1}}});
  // Ids past the card views and below 0 (but -1) land nothing; the valid one lands.
  const std::vector<uint8_t> body = PlayBody(1, 0, 0, 20, 1, 3, {CCardGameView::kMaxCardViews, -5, k4});
  view->OnPlay(body.data(), body.size());
  std::vector<CCardViewBase*> landed = TableCards(view, 1);
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0]->card_id, k4);
  EXPECT_EQ(view->CountCards(1, CARD_HAND), 2);
  for (int i = 0; i < CCardGameView::kMaxCardViews; ++i)
    if (CCardViewBase* c = view->GetCardView(i); c && c->owner_chair == 1) {
      EXPECT_GE(c->card_id, 0);
      EXPECT_LT(c->card_id, CCardGameView::kMaxCardViews);
    }
  // A play or pass of a chair the table does not have is dropped whole.
  const int turns = view->turns;
  const std::vector<uint8_t> stray = PlayBody(4, 0, 0, 20, 1, 3, {k3});
  view->OnPlay(stray.data(), stray.size());
  const std::vector<uint8_t> pass = PassBody(-1, 0);
  view->OnPassNotify(pass.data(), pass.size());
  EXPECT_EQ(view->turns, turns);
  EXPECT_EQ(view->CountCards(1, CARD_HAND), 2);
  EXPECT_EQ(view->sounds, std::vector<std::string>{"Snd_Throw"}) << "only the first play's";
}

TEST_F(CardLayerPlayDisplayTest, ThrowSoundsSortingPassesAndShownHands) {
  CardPlaysView* view = OpenCardLayer();
  struct Sound {
    uint32_t type;
    int count;
    const char* name;  // null: silent
  };
  const Sound sounds[] = {{0x1000, 3, nullptr},        {0x1000, 4, "Snd_Bomb4"},  {0x1000, 5, "Snd_Bomb5"},
                          {0x1000, 6, "Snd_Bomb6"},    {0x1000, 7, "Snd_Bomb78"}, {0x1000, 9, "Snd_Bomb78"},
                          {0x80000, 8, "Snd_4King"},   {0x100, 2, "Snd_Throw"},   {1, 1, "Snd_Throw"}};
  for (const Sound& s : sounds) {
    view->sounds.clear();
    view->PlayThrowSound(s.type, s.count);
    EXPECT_EQ(view->sounds, s.name ? std::vector<std::string>{s.name} : std::vector<std::string>{})
        << s.type << " " << s.count;
  }
  // A play of type 0x100 is shown highest first unless the user sorts small first or by group size.
  const std::vector<int32_t> sent{Card(2, 0), kA, Card(7, 3)};
  for (int mode : {1, 4, 6}) {
    SCOPED_TRACE(mode);
    view->SetSortMode(mode);
    GiveHands(view, {{{-1}, sent, {-1}, {-1}}});
    const std::vector<uint8_t> body = PlayBody(1, 0, 0, 20, 0x100, 0, sent);
    view->OnPlay(body.data(), body.size());
    std::vector<int32_t> shown(3, -1);
    for (CCardViewBase* c : TableCards(view, 1)) shown[size_t(c->index)] = c->card_id;
    const std::vector<int32_t> highest_first{kA, Card(7, 3), Card(2, 0)};
    EXPECT_EQ(shown, mode == 1 ? highest_first : sent);
    view->ClearPlayedCards(-1);
  }
  // A pass shows its picture; any other type shows nothing.
  CCardPlayerBoard* left = view->GetBoardAtSeat(1);
  view->ShowPassMark(1, 1, 0);
  EXPECT_TRUE(!left->GetStatusPicture() || !left->GetStatusPicture()->IsShown());
  view->sounds.clear();
  const std::vector<uint8_t> pass = PassBody(1, 0);
  view->OnPassNotify(pass.data(), pass.size());
  EXPECT_TRUE(Shows(view, left->GetStatusPicture(), "不出", 0));
  EXPECT_EQ(view->sounds, std::vector<std::string>{"Snd_Pass"});
  view->ClearPlayedCards(1);
  EXPECT_FALSE(left->GetStatusPicture()->IsShown());

  // A shown hand needs as many valid ids as the chair holds cards.
  GiveHands(view, {{{-1}, {-1, -1, -1}, {-1}, {-1}}});
  const int32_t two[2] = {k3, k4}, three[4] = {k3, kA, k4, -1};
  view->RevealChairHand(1, two, 2);
  for (int i = 0; i < CCardGameView::kMaxCardViews; ++i)
    if (CCardViewBase* c = view->GetCardView(i); c && c->owner_chair == 1) {
      EXPECT_EQ(c->face_up, 0);
    }
  view->RevealChairHand(1, three, 4);
  std::vector<int32_t> ids;
  for (int i = 0; i < CCardGameView::kMaxCardViews; ++i)
    if (CCardViewBase* c = view->GetCardView(i); c && c->owner_chair == 1 && c->state == CARD_HAND) {
      EXPECT_EQ(c->face_up, 1);
      ids.push_back(c->card_id);
    }
  EXPECT_EQ(ids, (std::vector<int32_t>{kA, k4, k3}));
  // The own chair has no count beside its cards.
  view->PlaceCardCountLabel(0, 5);
  EXPECT_FALSE(view->GetBoardAtSeat(0)->GetRestCount()->IsShown());
}

// ---- Board markers per event

TEST_F(PlayDisplayTest, TheBoardMarkersFollowTheirEvents) {
  GamePlaysView* view = OpenGame(0);
  PlayerBoardSmall* board = view->GetGameBoardAtSeat(view->GetSeat(2));
  ASSERT_NE(board, nullptr);
  Picture* state = board->GetStatePicture();
  ASSERT_NE(state, nullptr);

  // Auto-play: the marker fades down and up twice, then stays opaque.
  view->OnAutoPlayStarted(2);
  EXPECT_TRUE(Shows(view, state, "animation_AutoPlay", 0));
  double lowest = 1.0;
  int rises = 0;
  double last = state->GetAlpha();
  for (int t = 0; t < 1000; ++t) {
    Run(10);
    const double a = state->GetAlpha();
    lowest = std::min(lowest, a);
    if (a > last + 1e-9 && last <= 0.3 + 1e-9) ++rises;
    last = a;
  }
  EXPECT_NEAR(lowest, 0.3, 1e-6);
  EXPECT_EQ(rises, 2);
  EXPECT_DOUBLE_EQ(state->GetAlpha(), 1.0);
  view->OnAutoPlayEnded(2);
  EXPECT_FALSE(state->IsShown()) << "no grade outside a match room";

  // Offline: marked, asked, back.
  board->SetOfflineMark(1);
  EXPECT_TRUE(Shows(view, state, "animation_Offline", 0));
  EXPECT_EQ(board->IsOfflineMarked(), 1);
  Run(500);
  board->SetOfflineMark(0);
  EXPECT_EQ(board->IsOfflineMarked(), 0);
  EXPECT_FALSE(state->IsShown());
  EXPECT_DOUBLE_EQ(state->GetAlpha(), 1.0);

  // Ready, then a pass in the same picture; the turn reaching the chair clears it.
  board->ShowReady();
  EXPECT_TRUE(Shows(view, board->GetStatusPicture(), "animation_Ready", 0));
  app_->info.current_chair = 2;
  Pass(PassBody(2, 1));
  EXPECT_TRUE(Shows(view, board->GetStatusPicture(), "不出", 0));
  app_->info.current_chair = 1;
  view->ShowTurn(2, 30);
  EXPECT_FALSE(board->GetStatusPicture()->IsShown());

  // Remaining cards: 0 hides; a new count stays hidden until it is placed.
  ImageNumberObject* rest = board->GetRestCount();
  board->ShowRestCountAt(500, 100);
  board->SetRestCount(0);
  EXPECT_FALSE(rest->IsShown());
  board->SetRestCount(5);
  EXPECT_EQ(rest->GetNumber(), 5);
  EXPECT_FALSE(rest->IsShown());
  board->ShowRestCountAt(500, 100);
  EXPECT_TRUE(rest->IsShown());

  // Scores count by delta / 5 + 1 (at least 1); 0 changes nothing.
  ImageNumberObject* score = board->GetScoreNumber();
  app_->state.time[2].pointsWon = 12;
  struct Count {
    int delta;
    int step;
  };
  for (const Count& c : {Count{12, 3}, Count{-12, 1}, Count{-3, 1}}) {
    SCOPED_TRACE(c.delta);
    const int from = score->GetNumber();
    board->AddScore(c.delta);
    EXPECT_TRUE(score->IsShown());
    ASSERT_TRUE(RunUntil([&] { return score->GetNumber() != from; }, 500));
    EXPECT_EQ(std::abs(score->GetNumber() - from), c.step);
    ASSERT_TRUE(RunUntil([&] { return score->GetNumber() == from + c.delta; }, 3000));
  }
  Run(200);
  EXPECT_EQ(score->GetNumber(), -3);
  EXPECT_TRUE(score->IsShown());
  board->SetScore(0);
  EXPECT_EQ(score->GetNumber(), -3);
  board->AddScore(3);
  ASSERT_TRUE(RunUntil([&] { return score->GetNumber() == 0; }, 1000));
  Run(200);
  EXPECT_FALSE(score->IsShown()) << "a score of 0 is never shown";

  // A new deal takes the rank, the count and the score away.
  board->ShowRank(2);
  EXPECT_TRUE(Shows(view, board->GetRankPicture(), "名次", 1));
  board->ResetForDeal();
  EXPECT_FALSE(board->GetRankPicture()->IsShown());
  EXPECT_FALSE(rest->IsShown());
  EXPECT_FALSE(score->IsShown());
}

TEST_F(CardLayerPlayDisplayTest, TheCardLayersAutoPlayMarkerBlinksUntilSwitchedOff) {
  CardPlaysView* view = OpenCardLayer();
  CCardPlayerBoard* board = view->GetBoardAtSeat(1);
  Picture* state = board->GetStatePicture();
  board->SetAutoPlayMark(1);
  Run(8000);
  int changes = 0;
  double last = state->GetAlpha();
  for (int t = 0; t < 100; ++t) {
    Run(10);
    if (state->GetAlpha() != last) ++changes;
    last = state->GetAlpha();
  }
  EXPECT_GT(changes, 0);
  board->SetAutoPlayMark(0);
  EXPECT_FALSE(state->IsShown());
  EXPECT_DOUBLE_EQ(state->GetAlpha(), 1.0);
}

}  // namespace

// ---- Through the game's notifications

class PlayDisplayNotifyTest : public PlayDisplayTest {
 protected:
  void SetUp() override {
    PlayDisplayTest::SetUp();
    QrxLogInit("Test", 0);
    game_ = UseGameApp<TableBoardGameApp>();
    SeatTablePlayers(*game_, 4, 0);
    game_->view = OpenProbe();
    game_->game_info().SetStateWord(0x101);
  }
  void TearDown() override {
    PlayDisplayTest::TearDown();
    QrxLogTerm();
  }
  void Dispatch(uint32_t id, const void* body, size_t size) {
    CGameFrameNotify* notify = game_->GetNotify();
    ASSERT_NE(notify, nullptr);
    notify->DispatchNotification(static_cast<NotificationId>(id), body, size);
  }
  TableBoardGameApp* game_ = nullptr;
};

TEST_F(PlayDisplayNotifyTest, APlayAndAPassFromTheServerReachTheTableWithTheirVoices) {
  GiveHands(view_, {{{kK, k3}, {-1, -1}, {-1, -1}, {-1, -1}}});
  auto* state = static_cast<CardTableState*>(game_->GetStateBuffer());
  state->lastPlayChair = -1;
  game_->settings().dialect = 1;
  view_->hooks.clear();
  // A body that holds only the one id it names: the rest of the record reads as -1.
  std::vector<uint8_t> play = PlayBody(0, 3, 1, 30, kPlaySingle, 13, {kK});
  play.resize(68);
  Dispatch(221170, play.data(), play.size());
  ASSERT_EQ(TableCards(view_, 0).size(), 1u);
  EXPECT_EQ(state->lastPlayChair, 0);
  EXPECT_EQ(state->lastPlay.ids[1], -1);
  EXPECT_EQ(state->trickPoints, 10);
  EXPECT_TRUE(Shows(view_, view_->GetGameBoardAtSeat(0)->GetRankPicture(), "名次", 0));
  EXPECT_EQ(view_->hooks, (std::vector<std::string>{"HideSplitChoice", "throw 0 1", "voice 0 大皇 1", "SortMyHand 1",
                                                    "UpdateArrangeButtons"}));
  const std::vector<uint8_t> pass = PassBody(3, 2);
  Dispatch(223100, pass.data(), pass.size());
  EXPECT_TRUE(Shows(view_, view_->GetGameBoardAtSeat(view_->GetSeat(3))->GetStatusPicture(), "不出", 0));
  EXPECT_EQ(game_->game_info().GetCurrentChair(), 2);
  // A pass body cut short is dropped before the view.
  const size_t before = view_->hooks.size();
  Dispatch(223100, pass.data(), 20);
  EXPECT_EQ(view_->hooks.size(), before);
}
