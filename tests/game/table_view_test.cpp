// The table view in a real engine with the default skin: construction,
// children, layout for several window sizes, buttons, seats and the table hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "engine/objects/widgets/image_text_object.h"
#include "game/view/view_commands.h"
#include "rules/card_functions.h"
#include "tests/game/table_view_test_env.h"

namespace {

// A plain TEST without the fixture: the view is built on the stack and nothing opens it, so these
// are the values its constructor leaves. The pointer getters are read over their full range
// because children come only with opening, and a caller that is too early gets null from them.
TEST(TableViewConstructionTest, AFreshViewHasItsDefaultsAndNoChildren) {
  CMainGameView view;
  EXPECT_EQ(view.GetPlayerCount(), 4);
  EXPECT_EQ(view.GetAutoPlayTickLimit(), 2);
  EXPECT_EQ(view.GetExchangeActId(), -1);
  EXPECT_EQ(view.GetCardViewCount(), 108);
  EXPECT_EQ(view.GetClock(), nullptr);
  EXPECT_EQ(view.GetStartButton(), nullptr);
  for (int i = 0; i < CCardGameView::kMaxCardViews; ++i) ASSERT_EQ(view.GetCardView(i), nullptr);
  for (int s = 0; s < CCardGameView::kMaxBoards; ++s) ASSERT_EQ(view.GetBoardAtSeat(s), nullptr);
  // The base layer alone reports 216 card views where CMainGameView reports 108, so a loop bound
  // has to come from the object in hand and not from the base class's figure.
  CCardGameView card_layer;
  EXPECT_EQ(card_layer.GetLastPlay(), nullptr);
  EXPECT_EQ(card_layer.GetChairTimeBlock(0), nullptr);
  EXPECT_EQ(card_layer.GetCardViewCount(), 216);
}

TEST_F(TableViewTest, ChildrenAreMadeOnceAndHidden) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view->GetName(), "MainGame");
  for (int i = 0; i < 108; ++i) {
    ASSERT_NE(view->GetCardView(i), nullptr) << i;
    EXPECT_NE(dynamic_cast<CGameCardView*>(view->GetCardView(i)), nullptr);
  }
  // Slots from 108 up stay null after opening as well. Code that walks the array to kMaxCardViews
  // meets null pointers there, while a walk to GetCardViewCount does not.
  for (int i = 108; i < CCardGameView::kMaxCardViews; ++i) ASSERT_EQ(view->GetCardView(i), nullptr);
  for (int i = 0; i < CMainGameView::kExtraCardViews; ++i) {
    CGameCardView* extra = view->GetExtraCardView(i);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->state, CARD_POINT_DISPLAY);
    EXPECT_EQ(extra->card_id, -1);
    EXPECT_FALSE(extra->IsShown());
  }
  ASSERT_NE(view->GetSingleCardView(), nullptr);
  EXPECT_EQ(view->GetSingleCardView()->state, CARD_HIDDEN);
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(view->GetGameBoardAtSeat(s), nullptr) << s;
    EXPECT_EQ(view->GetGameBoardAtSeat(s)->GetSeat(), s);
  }
  EXPECT_NE(view->FindObjectByName("DigitPen"), nullptr);
  EXPECT_NE(view->FindObjectByName("DigitPen2"), nullptr);
  EXPECT_NE(view->FindObjectByName("玩家姓名板2"), nullptr);
  ASSERT_NE(view->GetClock(), nullptr);
  // The qualified call reads GameObject's own Z, so a member of the same name in the clock's class
  // plays no part in the result. The position checks further down use the same form for the same
  // reason.
  EXPECT_EQ(view->GetClock()->GameObject::GetZ(), 10500.0);
  ASSERT_NE(view->GetScoreNumber(), nullptr);
  EXPECT_FALSE(view->GetScoreNumber()->IsShown());
  ASSERT_NE(view->GetBkgPattern(), nullptr);
  EXPECT_TRUE(view->GetBkgPattern()->IsShown());
  EXPECT_EQ(view->GetSortMode(), 1);
  ASSERT_NE(view->GetTicketPicture(1), nullptr);
  // Both depths hang on the exchange button. With the button at 10000 the picture lies at 9990 and
  // its number at 9991, so the number stays between the picture and the button if the button's
  // depth is moved.
  EXPECT_DOUBLE_EQ(view->GetTicketPicture(1)->GetZ(), view->GetExchangeButton()->GetZ() - 10.0);
  EXPECT_DOUBLE_EQ(view->GetTicketNumber()->GameObject::GetZ(), view->GetTicketPicture(1)->GetZ() + 1.0);
}

TEST_F(TableViewTest, TheGamesButtonsInTheirOrderWithCommandsHintsAndFaces) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
  // One row holds what a button must have: its command, its hover cursor and whether bit 4 is set
  // in its face's flags. The start button is the one row without that bit, and the ask and restore
  // buttons are the two with cursor 0.
  struct Row {
    Button* button;
    uint32_t command;
    int hand;
    uint32_t face_flags;
  } rows[] = {
      {view->GetStartButton(), 80000004, 1, 0},   {view->GetThrowButton(), 80000126, 1, 4},
      {view->GetPassButton(), 80000127, 1, 4},    {view->GetHintButton(), 80000128, 1, 4},
      {view->GetExchangeButton(), 80000175, 1, 4}, {view->GetSortButton(1), 80000134, 1, 4},
      {view->GetSortButton(2), 80000135, 1, 4},   {view->Get510KButton(), 80000173, 1, 4},
      {view->GetSortButton(4), 80000138, 1, 4},   {view->GetSortButton(5), 80000137, 1, 4},
      {view->GetSortButton(6), 80000139, 1, 4},   {view->GetAutoPlayButton(), 80000141, 1, 4},
      {view->GetAskCardViewButton(), 80000129, 0, 4}, {view->GetArrangeButton(), 80000171, 1, 4},
      {view->GetRestoreButton(), 80000172, 0, 4}, {view->GetVoiceButton(), 80000157, 1, 4},
      {view->GetKanFenButton(), 80000167, 1, 4},
  };
  for (const Row& r : rows) {
    ASSERT_NE(r.button, nullptr) << r.command;
    // A click is an event sent to the view's own ID with the command as its code, which is how the
    // buttons reach the view's command handling. The codes in the table are literals, so a
    // renumbered command fails here.
    EXPECT_EQ(r.button->GetClickEvent().target, view->GetID());
    EXPECT_EQ(r.button->GetClickEvent().code, r.command);
    EXPECT_EQ(r.button->GetHoverCursor(), r.hand) << r.command;
    EXPECT_EQ(r.button->GameObject::GetZ(), 10000.0);
    EXPECT_EQ(r.button->GetSound(1), "SndTouchButton");
    EXPECT_EQ(r.button->GetSound(2), "SndHitButton");
    // Just bit 4 is compared. The face may carry other flags without failing the test, which a
    // comparison of the whole flag word would not allow.
    const bool opaque_hits = (r.button->GetFace()->GetFlags() & 4) != 0;
    EXPECT_EQ(opaque_hits, r.face_flags == 4) << r.command;
  }
  // The game has neither the third select button nor the result button.
  EXPECT_EQ(view->GetSortButton(3), nullptr);
  EXPECT_EQ(view->GetCheckResultButton(), nullptr);
}

}  // namespace

namespace {

// Own hand cards straight into the card views.
void GiveHand(CMainGameView* view, int chair, const std::vector<int32_t>& ids) {
  // The tests call this several times on one view, so cards of the previous hand are reset and
  // made ownerless first. Otherwise a shorter new hand would leave old cards that still count as
  // held.
  for (int i = 0; i < 108; ++i) {
    CCardViewBase* c = view->GetCardView(i);
    c->Reset();
    c->owner_chair = -1;
  }
  // The ids go into the views from 0 up in the order given, without sorting, so a card's index
  // equals its view's number: {18, 5, 40} puts 40 at index 2. A hand may have at most 108 ids,
  // because the views beyond that are null.
  for (size_t i = 0; i < ids.size(); ++i) {
    CCardViewBase* c = view->GetCardView(int(i));
    c->card_id = ids[i];
    c->owner_chair = chair;
    c->state = CARD_HAND;
    c->index = int(i);
    c->count = int(ids.size());
    c->face_up = 1;
    c->seat = 0;
  }
}

// The ids come back in view order, not card order, and the owner's chair is not looked at. Callers
// that care about the set alone sort the result; the others expect the order in which GiveHand was
// given the ids.
std::vector<int32_t> RaisedIds(CMainGameView* view) {
  std::vector<int32_t> out;
  for (int i = 0; i < 108; ++i)
    if (view->GetCardView(i)->state == CARD_HAND && view->GetCardView(i)->raised)
      out.push_back(view->GetCardView(i)->card_id);
  return out;
}

TEST_F(TableViewTest, SeatsCountFromTheOwnChairForEveryOwnChair) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
  for (int own = 0; own < 4; ++own) {
    // The own player moves on one chair per pass while the same view stays open, so the mapping
    // has to follow the current own chair. A mapping kept from the moment of opening would fail on
    // the second pass.
    app_->SetOwnPlayer(1001 + own, own, 0);
    for (int c = 0; c < 4; ++c) {
      // Adding 4 before the remainder keeps the sum from going below zero. With own chair 3, chair
      // 0 gives (0 - 3 + 4) % 4 = 1, where 0 - 3 alone would leave -3.
      EXPECT_EQ(view->ChairToSeat(c), (c - own + 4) % 4) << own << " " << c;
      EXPECT_EQ(view->SeatToChair(view->ChairToSeat(c)), c);
    }
    // The chair in turn after the own one sits at seat n - 1.
    EXPECT_EQ(view->ChairToSeat(view->GetNextChair(own)), 3);
    EXPECT_EQ(view->SeatBefore(0), 3);
    EXPECT_EQ(view->SeatAfter(0), 1);
    // Partners are two chairs apart, so the own chair and the one opposite are one team. For own
    // chair 3 the partner is (3 + 2) % 4 = 1, and chair 0 is an opponent.
    EXPECT_EQ(view->IsSameTeam(own), 1);
    EXPECT_EQ(view->IsSameTeam((own + 2) % 4), 1);
    EXPECT_EQ(view->IsSameTeam((own + 1) % 4), 0);
    // Chairs the server may send that have no seat.
    for (int bad : {-1, 4, 7, 100000}) EXPECT_EQ(view->ChairToSeat(bad), -1) << bad;
    EXPECT_EQ(view->SeatToChair(4), -1);
  }
  // The two steps run in opposite directions: GetNextChair goes down the chair numbers and wraps
  // from 0 to 3, GetChairAfter goes up and wraps from 3 to 0. Taking one for the other would pass
  // the turn the wrong way round.
  EXPECT_EQ(view->GetNextChair(0), 3);
  EXPECT_EQ(view->GetChairAfter(3), 0);
}

TEST_F(TableViewTest, LayoutForEachWindowSize) {
  app_->SeatPlayers(4, 1);
  CMainGameView* view = Open(800, 600);
  // Width and height both decide the size class. 1300 x 700 gets 160 high cards and the taller but
  // narrower 1024 x 720 gets 132, while 1300 x 500 falls back to 96 in spite of its width.
  struct Case {
    int w, h, size_class, card_height;
  } cases[] = {{800, 600, 1, 96}, {1024, 720, 3, 132}, {1300, 700, 4, 160}, {1300, 500, 2, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // One view goes through the sizes in turn, growing and then shrinking again, so a place or
    // card size left over from the previous layout would show up.
    Resize(c.w, c.h);
    EXPECT_EQ(view->GetIntParam(kParamCardHeight), c.card_height);
    const int32_t hb = view->GetIntParam(kParamBoardHeight);
    EXPECT_GT(hb, 0);
    EXPECT_EQ(view->GetIntParam(kParamOwnChatColour), 4227072);
    EXPECT_EQ(view->GetIntParam(kParamSpeakerColour), 16150832);
    EXPECT_EQ(view->GetIntParam(kParamChatTextColour), 4210752);
    EXPECT_EQ(view->GetCardView(0)->size_class, c.size_class);
    EXPECT_EQ(view->GetExtraCardView(0)->size_class, c.size_class);
    // Boards: bottom, left, top, right.
    const BoardPlace places[] = {GameBoardPlace(Rect{0, 0, c.w, c.h}, hb, 0), GameBoardPlace(Rect{0, 0, c.w, c.h}, hb, 1),
                                 GameBoardPlace(Rect{0, 0, c.w, c.h}, hb, 2), GameBoardPlace(Rect{0, 0, c.w, c.h}, hb, 3)};
    // The expected places come from GameBoardPlace, so this loop proves that the view applies that
    // function with the current size and board height. The check on the bottom board after it ties
    // the function to a plain number.
    for (int s = 0; s < 4; ++s) {
      PlayerBoardSmall* board = view->GetGameBoardAtSeat(s);
      EXPECT_EQ(board->GameObject::GetX(), places[s].x) << s;
      EXPECT_EQ(board->GameObject::GetY(), places[s].y) << s;
    }
    // A board's place is its centre, so the bottom board touches the lower edge when its centre is
    // half its height above it. The division is on whole numbers and drops the half of an odd
    // height.
    EXPECT_EQ(places[0].y, c.h - hb / 2);
    // Corners and columns keep their anchors.
    EXPECT_EQ(view->GetSortButton(4)->GameObject::GetX(), c.w - 17);
    EXPECT_EQ(view->GetSortButton(4)->GameObject::GetY(), c.h - 17);
    // This button keeps 112 to the left of button 4, as 129 - 17 gives. At 800 x 600 the two stand
    // at x 671 and x 783.
    EXPECT_EQ(view->GetSortButton(5)->GameObject::GetX(), c.w - 129);
    EXPECT_EQ(view->GetAutoPlayButton()->GameObject::GetX(), c.w - 37);
    EXPECT_EQ(view->GetAutoPlayButton()->GameObject::GetY(), c.h - 50);
    EXPECT_EQ(view->GetArrangeButton()->GameObject::GetY(), c.h - 75);
    EXPECT_EQ(view->GetRestoreButton()->GameObject::GetY(), c.h - 75);
    // This anchor is measured from the left edge, so the same 43 holds for the four widths, unlike
    // the anchors before it, which move with the right or lower edge.
    EXPECT_EQ(view->GetAskCardViewButton()->GameObject::GetX(), 43);
    EXPECT_EQ(view->GetScoreNumber()->GameObject::GetY(), c.h / 2 - 28);
    // Plays are not allowed: the clock is out of sight.
    EXPECT_EQ(view->GetClock()->GameObject::GetX(), -1000.0);
    // No trick open: the throw button alone, centred above the own hand, and the pass hint under the row.
    const int32_t y0 = c.h - c.card_height - hb - 30;
    // The cast cuts the fraction off, while the throw button's place below is rounded. A place
    // ending in .5 therefore goes down for the pass button and up for the throw button, and the
    // hint, 28 under yb, follows the cut value.
    const int32_t yb = int32_t(y0 - view->GetPassButton()->GetHeight() / 2);
    EXPECT_EQ(view->GetThrowButton()->GameObject::GetX(), c.w / 2);
    EXPECT_EQ(view->GetThrowButton()->GameObject::GetY(), std::lround(y0 - view->GetThrowButton()->GetHeight() / 2));
    EXPECT_EQ(view->GetPassHint()->GetY(), yb + 28);
  }
}

TEST_F(TableViewTest, TheClockStandsAtTheCurrentChairsAnchorWhilePlaysAreAllowed) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
  // The state is written straight into the info after the view was opened, so the view has not
  // placed the clock for it yet. The Resize to the unchanged size below is what runs the layout
  // again.
  app_->info.state_word = 0x100;
  app_->info.current_chair = 1;
  app_->state.lastPlayChair = -1;
  Resize(1024, 720);
  // With own chair 0, chair 1 sits at seat 1 on the left. The clock stands 30 beyond the depth of
  // that seat's board and cards, and halfway down the 720 high table, at 360.
  const int32_t p = view->GetIntParam(kParamBoardHeight) + view->GetIntParam(kParamCardHeight);
  EXPECT_EQ(view->GetClock()->GameObject::GetX(), p + 30);
  EXPECT_EQ(view->GetClock()->GameObject::GetY(), 360);
}

TEST_F(TableViewTest, EnteringATableShowsTheSeatedPlayersAndTheStartButton) {
  // With own chair 0 chairs and seats have the same numbers, so the loop below can use one index
  // for both. Chair 3 is left empty to show that its board stays hidden and unassigned at -1.
  app_->SeatPlayers(3, 0);
  CMainGameView* view = Open(1024, 720);
  Send(CMD_ENTER_TABLE);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(view->GetGameBoardAtSeat(c)->IsShown()) << c;
    EXPECT_EQ(view->GetGameBoardAtSeat(c)->GetChair(), c);
  }
  EXPECT_FALSE(view->GetGameBoardAtSeat(3)->IsShown());
  EXPECT_EQ(view->GetGameBoardAtSeat(3)->GetChair(), -1);
  EXPECT_TRUE(view->GetStartButton()->IsShown());
  EXPECT_TRUE(view->GetSlogan()->IsShown());
  EXPECT_EQ(view->GetWaitPicture(), nullptr);
  EXPECT_EQ(app_->advert_refreshes, 1);
}

TEST_F(TableViewTest, EnteringARoomThatStartsByItselfShowsTheWaitingPicture) {
  app_->SeatPlayers(4, 0);
  HallCommandLine line = app_->GetHallCommandLine();
  // The line is copied, changed in one field and set again before the view opens, so the other
  // fields keep the fixture's values.
  line.room_type = 0x2;
  app_->SetHallCommandLine(line);
  CMainGameView* view = Open(1024, 720);
  Send(CMD_ENTER_TABLE);
  // After entering the table in the test before this one the same getter gives null, so the
  // picture is not a fixed child of the view and users of the getter have to expect null.
  ASSERT_NE(view->GetWaitPicture(), nullptr);
  EXPECT_TRUE(view->GetWaitPicture()->IsShown());
  EXPECT_FALSE(view->GetStartButton()->IsShown());
  EXPECT_FALSE(view->GetSlogan()->IsShown());
}

// The parameter is the room type. With 0 and 2 a looker-on is tried in a room of the
// waiting-picture kind and in one without that bit, so neither path may offer him anything to
// start.
class LookerOnTest : public TableViewTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(LookerOnTest, GetsNeitherStartButtonNorWaitingPicture) {
  app_->SeatPlayers(4, 2, 1);
  HallCommandLine line = app_->GetHallCommandLine();
  line.room_type = GetParam();
  app_->SetHallCommandLine(line);
  CMainGameView* view = Open(1024, 720);
  Send(CMD_ENTER_TABLE);
  EXPECT_FALSE(view->GetStartButton()->IsShown());
  // Both outcomes are right here: a picture that was not made and one that was made but stays
  // hidden. Asking for null alone would tie the test to when the picture is created.
  EXPECT_TRUE(view->GetWaitPicture() == nullptr || !view->GetWaitPicture()->IsShown());
  // The looker-on's chair takes the place of the own chair: he is at chair 2, and chair 2 appears
  // at the bottom seat.
  EXPECT_EQ(view->GetGameBoardAtSeat(0)->GetChair(), 2);
}

INSTANTIATE_TEST_SUITE_P(RoomTypes, LookerOnTest, testing::Values(0u, 2u));

TEST_F(TableViewTest, PlayersSitDownLeaveAndAreRearranged) {
  app_->SeatPlayers(3, 0);
  CMainGameView* view = Open(1024, 720);
  PlayerRecord someone{};
  someone.chair = 3;
  someone.user_id = 2000;
  // The event carries the record's address as an integer, not a copy. The record lives on this
  // test's stack and has to stay alive while the command is handled.
  Send(CMD_PLAYER_SEATED, reinterpret_cast<uintptr_t>(&someone));
  EXPECT_TRUE(view->GetGameBoardAtSeat(3)->IsShown());
  EXPECT_EQ(view->GetGameBoardAtSeat(3)->GetChair(), 3);
  // The ready state and the side mark are set first so that leaving has something to clear.
  // Without these two lines the zero checks below would hold even if the leave command touched
  // neither.
  app_->info.SetChairReady(3, 1);
  view->SetSideMark(3, 1);
  Send(CMD_PLAYER_LEFT_TABLE, reinterpret_cast<uintptr_t>(&someone));
  EXPECT_FALSE(view->GetGameBoardAtSeat(3)->IsShown());
  EXPECT_EQ(view->GetGameBoardAtSeat(3)->GetChair(), -1);
  EXPECT_EQ(app_->info.IsChairReady(3), 0);
  EXPECT_EQ(view->GetGameBoardAtSeat(3)->side_mark, 0);
  // Chairs the server should not send change nothing.
  for (int bad : {-1, 4, 99}) {
    PlayerRecord stray{};
    stray.chair = bad;
    Send(CMD_PLAYER_SEATED, reinterpret_cast<uintptr_t>(&stray));
    Send(CMD_PLAYER_LEFT_TABLE, reinterpret_cast<uintptr_t>(&stray));
  }
  // A seated command without a record carries 0 instead of an address, and the handler has to get
  // by without reading through it.
  Send(CMD_PLAYER_SEATED, 0);
  // Re-arranged with three seated players: chairs 0 to 2 only.
  Send(CMD_CHAIRS_REARRANGED);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(view->GetGameBoardAtSeat(c)->GetChair(), c);
  EXPECT_EQ(view->GetGameBoardAtSeat(3)->GetChair(), -1);
  // Arranging the table forgets the state and seats them again.
  Send(CMD_ARRANGE_TABLE);
  // The reset wipes the game state but not the list of seated players, which is why chair 2 has
  // its board back straight after it.
  EXPECT_EQ(app_->info.resets, 1);
  EXPECT_EQ(view->GetGameBoardAtSeat(2)->GetChair(), 2);
  EXPECT_TRUE(view->GetGameBoardAtSeat(2)->IsShown());
}

TEST_F(TableViewTest, AFigureChangeDuringAGameRedrawsTheBoardButShowsNoFigure) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
  Send(CMD_ENTER_TABLE);
  // The figure is hidden beforehand, so a 0 from IsFigureShown at the end means that the
  // notification did not bring it out.
  view->GetGameBoardAtSeat(1)->HideFigure();
  const double start_y = view->GetStartButton()->GameObject::GetY();
  // The game is marked as playing after the table was entered, so the entry ran as for an idle
  // table and just the notification below meets a running game.
  app_->SetGamePlaying();
  // The face as the board draws it, then wiped: only a redraw brings it back.
  Canvas* face = view->GetGameBoardAtSeat(1)->GetFaceCanvas();
  ASSERT_NE(face, nullptr);
  // The lambda copies the canvas pixel by pixel, row after row. It keeps the pointer taken above,
  // so the redraw has to paint into this same canvas for the comparison to succeed.
  auto pixels = [face] {
    std::vector<uint32_t> out;
    for (int y = 0; y < face->GetHeight(); ++y)
      for (int x = 0; x < face->GetWidth(); ++x) out.push_back(face->GetPixel(x, y));
    return out;
  };
  const std::vector<uint32_t> drawn = pixels();
  face->Clear();
  const std::vector<uint32_t> wiped = pixels();
  // This guards the test itself: if the board's face were blank, the drawn and the wiped pixels
  // would be equal and the later comparisons would prove nothing.
  ASSERT_NE(drawn, wiped);
  // The second value is the chair, which takes bytes 4 to 7 of the 12 byte body. User 1002 sits
  // there.
  const int32_t body[3] = {1002, 1, 5};
  EngineEvent e{view->GetID(), CMD_TABLE_NOTIFY_PLAYER_STATE, reinterpret_cast<uintptr_t>(body), sizeof(body)};
  view->OnEvent(&e);
  EXPECT_EQ(pixels(), drawn) << "the board of chair 1 was not redrawn";
  EXPECT_EQ(view->GetGameBoardAtSeat(1)->IsFigureShown(), 0);
  EXPECT_EQ(view->GetStartButton()->GameObject::GetY(), start_y);
  // A body too short for its chair is dropped: no board is redrawn.
  face->Clear();
  // A size of 6 ends in the middle of the chair. The array behind the pointer still holds the full
  // 12 bytes, so a handler that ignored the size would find chair 1 and redraw its board, which
  // the pixel check below would catch.
  EngineEvent shorter{view->GetID(), CMD_TABLE_NOTIFY_PLAYER_STATE, reinterpret_cast<uintptr_t>(body), 6};
  view->OnEvent(&shorter);
  EXPECT_EQ(pixels(), wiped) << "a body without its chair redrew a board";
  EXPECT_EQ(view->GetGameBoardAtSeat(1)->IsFigureShown(), 0);
}

TEST_F(TableViewTest, EnteringARunningGameRestoresTheHandsRanksAndClock) {
  app_->SeatPlayers(4, 1);
  DealIntoState(app_->state, 1);
  // A card of a chair the table does not have.
  app_->state.cards[100].owner = 9;
  // The record has a state and an id as well, so it looks like a real card and its owner 9 is what
  // marks it out.
  app_->state.cards[100].state = 1;
  app_->state.cards[100].id = 77;
  app_->state.start.turnSeconds = 20;
  // 25 seconds used out of 20 would leave -5, the case for the clock's lower limit of 0 checked
  // below.
  app_->state.start.turnElapsed = 25;
  // The index is the chair. With own chair 1, chair 2 with place 1 shows at seat 1 and chair 3
  // with place 3 at seat 2.
  app_->state.finishPlace[2] = 1;
  app_->state.finishPlace[3] = 3;
  app_->info.state_word = 0x100;
  app_->info.current_chair = 2;
  app_->info.playing = 1;
  CMainGameView* view = Open(1024, 720);
  Send(CMD_ENTER_GAME_WITH_STATE);
  // The hand comes back sorted, highest card leftmost.
  int32_t previous_key = 1000;
  for (int position = 0; position < 27; ++position) {
    // After sorting, a view's number says nothing about its place in the row, so the card is
    // searched by index. There are 27 views for 27 positions, so a double index leaves another
    // position without a card and the ASSERT below stops there.
    CGameCardView* card = nullptr;
    for (int i = 0; i < 27; ++i)
      if (view->GetCardView(i)->index == position) card = dynamic_cast<CGameCardView*>(view->GetCardView(i));
    ASSERT_NE(card, nullptr) << position;
    EXPECT_EQ(card->state, CARD_HAND);
    EXPECT_EQ(card->seat, 0);
    EXPECT_EQ(card->face_up, 1);
    EXPECT_EQ(card->raised, 0);
    // The factor 10 lets the order decide and the suit break ties: order 12 with suit 3 gives 123,
    // which is above order 11 with any single-digit suit. Equal keys are allowed, since the hand
    // may hold the same card twice.
    const int32_t key = GetCardOrder(card->card_id, 1) * 10 + GetCardSuit(card->card_id);
    EXPECT_LE(key, previous_key) << position;
    previous_key = key;
    EXPECT_TRUE(card->IsShown());
    EXPECT_EQ(card->GetFacePicture()->GetRouteCount(), 6u) << position;
  }
  // Other chairs' cards follow their records, face down.
  auto* left = dynamic_cast<CGameCardView*>(view->GetCardView(27 + 20));  // chair 2's first
  EXPECT_EQ(left->seat, 1);
  EXPECT_EQ(left->face_up, 0);
  EXPECT_TRUE(left->IsShown());
  EXPECT_EQ(view->GetCardView(100)->state, CARD_HIDDEN);
  EXPECT_FALSE(view->GetCardView(100)->IsShown());
  // Ranks 1 and 2 show; 3 does not.
  ASSERT_NE(view->GetGameBoardAtSeat(1)->GetRankPicture(), nullptr);
  EXPECT_TRUE(view->GetGameBoardAtSeat(1)->GetRankPicture()->IsShown());
  EXPECT_EQ(view->GetGameBoardAtSeat(2)->GetRankPicture(), nullptr);
  // More time used than the turn had: the clock shows 0, it does not go below.
  EXPECT_EQ(view->GetClock()->GetNumber(), 0);
  EXPECT_TRUE(view->GetClock()->IsShown());
  // Seats 0 to 3 hold chairs 1, 2, 3 and 0, counted on from the own chair 1.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(view->GetGameBoardAtSeat(s)->GetChair(), (1 + s) % 4);
  EXPECT_EQ(app_->advert_refreshes, 1);
}

// Back at a running game the score history is what this client counted, as
// for one that sat down fresh: the table's own record of past games, which
// the state carries, is not taken, so every client at the table labels and
// sums its columns by one rule.
TEST_F(TableViewTest, BackAtARunningGameTheScoreHistoryIsTheClientsOwn) {
  struct Case {
    const char* what;
    int look_on;
    int counted_before;  // games this client counted itself
  } cases[] = {
      {"a player started again at the table's 33rd game", 0, 0},
      {"a looker-on", 1, 0},
      {"a client that saw two games keeps them", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is already set up for the first case; the later ones need a new app and engine.
    // The test for the first case compares addresses, so the loop variable has to stay a
    // reference: a copy would have an address outside the array.
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    app_->SeatPlayers(4, 1, c.look_on);
    DealIntoState(app_->state, 1);
    app_->state.start.gameNumber = 33;
    for (int chair = 0; chair < 4; ++chair) {
      // The table's record gets values that are neither 0 nor 7, such as 305 for chair 2 in slot
      // 5, so an entry taken over from the state could not pass for one the client counted.
      for (int slot = 0; slot < 30; ++slot) app_->state.history[chair][slot] = (chair + 1) * 100 + slot;
      app_->state.historyTotal[chair] = (chair + 1) * 1000;
    }
    const int32_t own[8] = {7, -7, 7, -7, 0, 0, 0, 0};
    // The client's own rounds are counted before the view opens and the state arrives. Two rounds
    // give chair 0 a total of 14 and chair 3 a total of -14, and both must survive the entry.
    for (int r = 0; r < c.counted_before; ++r) app_->AddScoreRound(own);
    app_->info.state_word = 0x100;
    app_->info.playing = 1;
    Open(1024, 720);
    Send(CMD_ENTER_GAME_WITH_STATE);
    EXPECT_EQ(app_->GetRoundCount(), c.counted_before);
    EXPECT_EQ(app_->GetScoreTotal(0), 7 * c.counted_before);
    EXPECT_EQ(app_->GetScoreTotal(3), -7 * c.counted_before);
    for (int slot = 0; slot < 30; ++slot)
      EXPECT_EQ(app_->GetScoreHistory(2, slot), slot < c.counted_before ? 7 : 0) << slot;
  }
}

// A side seat's count of cards stands off its fan and off the own hand's
// row (raised cards too) on every table a screen gives: below the fan where
// there is room, above it on a low table.
TEST_F(TableViewTest, TheSideSeatsCardCountsStandClearOfTheOwnHand) {
  struct Size {
    int32_t w, h;
    bool below;  // the count keeps its place under the fan's lower end
  } sizes[] = {{542, 525, false}, {790, 525, false}, {760, 690, true}, {1000, 725, true}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    if (&size != sizes) {
      TearDown();
      SetUp();
    }
    CMainGameView* view = OpenDealtGame(size.w, size.h);
    // The start value lies far below the table, so the first card found replaces it. If no hand
    // card were found it would stay, and the ASSERT after the loop would stop the test.
    double hand_top = 1e9;
    for (int i = 0; i < 108; ++i) {
      CCardViewBase* card = view->GetCardView(i);
      if (card->owner_chair == 0 && card->state == CARD_HAND)
        hand_top = std::min(hand_top, card->GetY() - card->GetHeight() / 2 - 10);
    }
    ASSERT_LT(hand_top, size.h);
    for (int seat : {1, 3}) {
      SCOPED_TRACE("seat " + std::to_string(seat));
      const int chair = seat;  // the own chair is 0
      PlayerBoardSmall* board = view->GetGameBoardAtSeat(seat);
      ImageNumberObject* label = board->GetRestCount();
      ASSERT_TRUE(label && label->IsShown());
      EXPECT_EQ(label->GetNumber(), 27);
      const double top = label->GetY() - label->GetHeight() / 2, bottom = label->GetY() + label->GetHeight() / 2;
      EXPECT_LT(bottom, hand_top) << "under the own hand";
      double fan_top = 1e9, fan_bottom = -1e9;
      for (int i = 0; i < 27; ++i) {
        CCardViewBase* card = view->FindHandCardAtIndex(chair, i);
        ASSERT_NE(card, nullptr) << i;
        // The side seats' cards lie on their side, so it is their width that runs down the screen.
        // Taking the height here would measure the fan wrongly at both ends.
        fan_top = std::min(fan_top, card->GetY() - card->GetWidth() / 2);
        fan_bottom = std::max(fan_bottom, card->GetY() + card->GetWidth() / 2);
      }
      if (size.below) {
        EXPECT_GT(top, fan_bottom);
      } else {
        EXPECT_LT(bottom, fan_top);
        EXPECT_GT(top, 0) << "on the table";
      }
    }
  }
}

// What a user sees of an object: its rectangle, centred on its place.
struct Box {
  double left, top, right, bottom;
  // The comparisons are strict, so boxes that just share an edge do not overlap: one ending at 100
  // and one beginning at 100 are apart. Inside, in contrast, lets a box touch the table's edge.
  bool Overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  bool Inside(double w, double h) const { return left >= 0 && top >= 0 && right <= w && bottom <= h; }
};
// The box takes width as across and height as down. That does not fit the boards of the side
// seats, which are turned, so the tests build those boxes themselves with the two swapped.
Box BoxOf(GameObject* o) {
  return {o->GetX() - o->GetWidth() / 2, o->GetY() - o->GetHeight() / 2, o->GetX() + o->GetWidth() / 2,
          o->GetY() + o->GetHeight() / 2};
}
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// The table in the width the side panel leaves: on an 800 x 600 screen with
// the panel open, with it folded, and on 1280 x 800 with it open.
struct TableSize {
  int32_t w, h;
};
constexpr TableSize kPanelSizes[] = {{534, 571}, {780, 571}, {985, 771}, {1300, 700}};

TEST_F(TableViewTest, TheOwnHandAndTheButtonsBesideItStayApartInsideTheTable) {
  for (const TableSize& size : kPanelSizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    if (&size != kPanelSizes) {
      TearDown();
      SetUp();
    }
    CMainGameView* view = OpenDealtGame(size.w, size.h);
    std::vector<Box> hand;
    for (int i = 0; i < 108; ++i) {
      CCardViewBase* card = view->GetCardView(i);
      if (card->owner_chair == 0 && card->state == CARD_HAND) hand.push_back(BoxOf(card));
    }
    // The count has to be checked first: with an empty hand the loops over its cards would have
    // nothing to compare and the test would pass.
    ASSERT_EQ(hand.size(), 27u);
    for (const Box& card : hand) EXPECT_TRUE(card.Inside(size.w, size.h)) << card;
    // Neighbours still show their corners.
    EXPECT_GE(view->FindHandCardAtIndex(0, 1)->GetX() - view->FindHandCardAtIndex(0, 0)->GetX(), 12);
    const std::pair<const char*, Button*> buttons[] = {{"voice", view->GetVoiceButton()},
                                                       {"points", view->GetKanFenButton()},
                                                       {"arrange", view->GetArrangeButton()},
                                                       {"auto-play", view->GetAutoPlayButton()}};
    for (const auto& [name, button] : buttons) {
      SCOPED_TRACE(name);
      ASSERT_NE(button, nullptr);
      const Box b = BoxOf(button);
      EXPECT_TRUE(b.Inside(size.w, size.h)) << b;
      for (const Box& card : hand) EXPECT_FALSE(b.Overlaps(card)) << b << " on the card " << card;
    }
    // The side seats' boards along the edges.
    for (int seat : {1, 3}) {
      PlayerBoardSmall* board = view->GetGameBoardAtSeat(seat);
      // A turned board covers its height across and its width down. One 200 wide and 60 high
      // reaches 30 to the left and right of its centre and 100 up and down.
      const double half_across = board->GetHeight() / 2, half_along = board->GetWidth() / 2;
      const Box b{board->GetX() - half_across, board->GetY() - half_along, board->GetX() + half_across,
                  board->GetY() + half_along};
      for (const Box& card : hand) EXPECT_FALSE(b.Overlaps(card)) << "seat " << seat << " " << b << " on " << card;
    }
  }
}

TEST_F(TableViewTest, TheSideSeatsReadyMarksStandClearOfTheLogoAndTheUndealtCards) {
  for (const TableSize& size : kPanelSizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    if (&size != kPanelSizes) {
      TearDown();
      SetUp();
    }
    app_->SeatPlayers(4, 0);
    CMainGameView* view = Open(size.w, size.h);
    // Clearing turns the 108 cards into the undealt deck and lays it out, which gives the marks
    // something to collide with. The count below makes sure that the deck is complete and shown.
    view->ClearTable();
    std::vector<Box> deck;
    for (int i = 0; i < 108; ++i)
      if (CCardViewBase* card = view->GetCardView(i); card->state == CARD_DECK && card->IsShown()) deck.push_back(BoxOf(card));
    ASSERT_EQ(deck.size(), 108u);
    // The logo is the frame's, drawn on its background at the table's middle.
    ImageDesc logo{};
    view->GetImageDesc(&logo, "logo", 0);
    ASSERT_GT(logo.width, 0);
    // Both divisions are on whole numbers before they become doubles. For 534 x 571 the logo's
    // centre is at 267 and 1713 / 7 = 244.
    const double lx = size.w / 2, ly = 3 * size.h / 7;
    const Box logo_box{lx - logo.width / 2.0, ly - logo.height / 2.0, lx + logo.width / 2.0, ly + logo.height / 2.0};
    std::vector<Box> marks;
    for (int seat : {1, 3}) {
      SCOPED_TRACE("seat " + std::to_string(seat));
      PlayerBoardSmall* board = view->GetGameBoardAtSeat(seat);
      // The status picture is asked for after ShowReady, since that is the call that has to bring
      // the mark up.
      board->ShowReady();
      ASSERT_NE(board->GetStatusPicture(), nullptr);
      const Box mark = BoxOf(board->GetStatusPicture());
      EXPECT_TRUE(mark.Inside(size.w, size.h)) << mark;
      EXPECT_FALSE(mark.Overlaps(logo_box)) << mark << " on the logo " << logo_box;
      for (const Box& card : deck) EXPECT_FALSE(mark.Overlaps(card)) << mark << " on the card " << card;
      const Box own{board->GetX() - board->GetHeight() / 2, board->GetY() - board->GetWidth() / 2,
                    board->GetX() + board->GetHeight() / 2, board->GetY() + board->GetWidth() / 2};
      EXPECT_FALSE(mark.Overlaps(own)) << mark << " on the board " << own;
    }
    // Where there is room the marks keep their places.
    if (size.w >= 780) {
      // The distance from the side depends on the card height, not directly on the width. 1300 x
      // 700 has 160 high cards, so d is 222 and the right mark stands at 1078.
      const double d = view->GetIntParam(kParamCardHeight) >= 132 ? 222 : 200;
      EXPECT_EQ(view->GetGameBoardAtSeat(1)->GetStatusPicture()->GetX(), d);
      EXPECT_EQ(view->GetGameBoardAtSeat(3)->GetStatusPicture()->GetX(), size.w - d);
    }
  }
}

// The information box in the top-left corner, a match's and a game's, and
// the top seat's board centred along the top edge.
TEST_F(TableViewTest, TheInformationBoxStandsClearOfTheTopSeatsBoard) {
  for (bool match : {true, false})
    for (const TableSize& size : kPanelSizes) {
      SCOPED_TRACE(std::string(match ? "match " : "game ") + std::to_string(size.w) + " x " + std::to_string(size.h));
      // The room's kind and the size differ from pass to pass, so the first one gets a new fixture
      // too. SetMatchRoom then comes before the view is opened.
      TearDown();
      SetUp();
      app_->SetMatchRoom(match);
      app_->SeatPlayers(4, 0);
      CMainGameView* view = Open(size.w, size.h);
      if (match) view->ShowMatchInfoBox();
      else view->ShowGameInfoBox();
      ASSERT_NE(view->GetInfoBox(), nullptr);
      // Placed by the box's own drawing (the match's only with the user's
      // result, which this table has none of), then by a layout.
      for (int round = match ? 1 : 0; round < 2; ++round) {
        if (round == 1) Resize(size.w, size.h);
        const Box info = BoxOf(view->GetInfoBox());
        const Box top = BoxOf(view->GetGameBoardAtSeat(2));
        EXPECT_TRUE(info.Inside(size.w, size.h)) << info;
        EXPECT_FALSE(info.Overlaps(top)) << info << " on the board " << top;
        EXPECT_EQ(info.left, match ? 0 : 10) << "in its corner's column";
      }
    }
}

// The match's countdown and round heading stand at the table's middle, over
// the two piles of undealt cards.
TEST_F(TableViewTest, TheMatchTextsAtTheMiddleAreDrawnOverTheUndealtCards) {
  app_->SetMatchRoom(true);
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(534, 571);
  // The piles have to be on the table first, or there would be nothing under the texts to compare
  // with.
  view->ClearTable();
  const std::pair<const char*, ImageTextObject*> texts[] = {{"countdown", frame_->GetCountdownText()},
                                                            {"round heading", frame_->GetWashTurnText()}};
  for (const auto& [name, text] : texts) {
    ASSERT_NE(text, nullptr) << name;
    text->SetText(std::string(name) == "countdown" ? "比赛倒计时:5秒" : "定局淘汰第1轮");
    // Where the frame's layout puts them (this frame board lays out only its table).
    text->MoveTo(534 / 2, 571 / 2);
    text->Show();
    text->Refresh();
  }
  // A notice box stays over them.
  frame_->ShowSystemBoard("恭喜您，报名成功！", 0xFFFFFF, 16);
  ASSERT_NE(frame_->GetSystemBoardCanvas(), nullptr);
  // The draw order is read after a render, so it describes a frame in which the texts, the cards
  // and the notice box had their turn.
  Render();
  const std::vector<uint32_t> order = objects_->DrawOrder();
  // This gives an object's position in the draw order, a higher one being drawn later and so on
  // top. An ID that is not found gives order.size(), the highest value there is, so an undrawn
  // text would seem to lie over the cards; the ASSERT below rules that out.
  auto place = [&](GameObject* o) { return std::find(order.begin(), order.end(), o->GetID()) - order.begin(); };
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    // Where a text has a separate face, the face is what gets drawn, so its ID and its rectangle
    // are the ones to compare.
    GameObject* face = text->GetFace() ? text->GetFace() : text;
    ASSERT_LT(place(face), std::ssize(order)) << "not drawn";
    const Box box = BoxOf(face);
    int under = 0;
    for (int i = 0; i < 108; ++i) {
      GameObject* card = dynamic_cast<CGameCardView*>(view->GetCardView(i))->GetFacePicture();
      if (!box.Overlaps(BoxOf(card))) continue;
      ++under;
      EXPECT_GT(place(face), place(card)) << "behind the card " << i;
    }
    // Cards that the text does not touch were skipped above. Without this count a text standing
    // clear of the piles would pass with no comparison made.
    EXPECT_GT(under, 0) << "the text lies over the piles";
    ASSERT_LT(place(frame_->GetSystemBoardCanvas()), std::ssize(order)) << "the notice box is not drawn";
    EXPECT_LT(place(face), place(frame_->GetSystemBoardCanvas())) << "over the notice box";
  }
}

TEST_F(TableViewTest, ClearingTheTableTakesEveryCardBackToTheDeck) {
  app_->SeatPlayers(4, 0);
  DealIntoState(app_->state, 0);
  app_->info.state_word = 0x100;
  CMainGameView* view = Open(1024, 720);
  Send(CMD_ENTER_GAME_IN_PROGRESS);
  // The score is shown on purpose, so that finding it hidden later is the work of ClearTable.
  view->GetScoreNumber()->Show();
  view->ClearTable();
  for (int i = 0; i < 108; ++i) {
    CCardViewBase* card = view->GetCardView(i);
    EXPECT_EQ(card->state, CARD_DECK);
    // The index goes back to the view's own number, whatever place the card had in a hand, and the
    // card loses its owner.
    EXPECT_EQ(card->index, i);
    EXPECT_EQ(card->owner_chair, -1);
    EXPECT_EQ(dynamic_cast<CGameCardView*>(card)->GetFacePicture()->GetRouteCount(), 0u);
  }
  EXPECT_FALSE(view->GetScoreNumber()->IsShown());
  EXPECT_FALSE(view->GetPassButton()->IsShown());
}

TEST_F(TableViewTest, HandQueriesAndSelections) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
  // 3 is value 2 (faces 1, 14, 27), 5 is value 4 (faces 3, 16), 7 is value 6 (faces 5, 18).
  struct Case {
    const char* what;
    std::vector<int32_t> hand;
    std::vector<int32_t> raised;
  } lowest[] = {
      {"a pair before a triple", {1, 14, 27, 3, 16}, {3, 16}},
      {"a single small joker", {1, 14, 27, 52}, {52}},
      {"the triple when the jokers are a pair", {1, 14, 27, 53, 107}, {1, 14, 27}},
      {"nothing from nothing", {}, {}},
  };
  for (const Case& c : lowest) {
    SCOPED_TRACE(c.what);
    GiveHand(view, 0, c.hand);
    view->SelectLowestCards();
    // Both lists are sorted because the selection is compared as a set; RaisedIds alone would give
    // the order of the views.
    std::vector<int32_t> got = RaisedIds(view);
    std::sort(got.begin(), got.end());
    std::vector<int32_t> want = c.raised;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  GiveHand(view, 0, {18, 5, 14, 1, 41});
  // 18 and 5 are a pair of 7s and 14 and 1 a pair of 3s, so the lower pair is raised although it
  // comes later in the hand. The return value is the number of cards raised, and 0 when no group
  // of that size exists.
  EXPECT_EQ(view->SelectLowestGroupOfSize(2), 2);
  EXPECT_EQ(RaisedIds(view), (std::vector<int32_t>{14, 1}));
  GiveHand(view, 0, {18, 40});
  EXPECT_EQ(view->SelectLowestGroupOfSize(2), 0);
  EXPECT_TRUE(RaisedIds(view).empty());
  // An id the hand does not hold raises the chair's first hand card.
  GiveHand(view, 0, {18, 5, 40});
  const int32_t stray[] = {99, -1};
  view->SelectCards(stray, 2);
  EXPECT_EQ(RaisedIds(view), (std::vector<int32_t>{18}));
  EXPECT_EQ(view->FindHandCardView(1, 18), nullptr);
  EXPECT_EQ(view->FindHandCardAtIndex(0, 2)->card_id, 40);
  // Two stray ids still leave one raised card, the 18, so the count is of cards and not of the ids
  // asked for.
  EXPECT_EQ(view->CountSelectedCards(), 1);
  int32_t ids[CCardGameView::kMaxIds];
  // The ids come out in the reverse of the hand's order: 40, which has index 2, is first and 18
  // from index 0 is last.
  ASSERT_EQ(view->GetHandCardIds(ids), 3);
  EXPECT_EQ(ids[0], 40);
  EXPECT_EQ(ids[2], 18);
  ASSERT_EQ(view->GetSelectedCardIds(ids), 1);
  EXPECT_EQ(view->CountCards(0, CARD_HAND), 3);
  // Chair -1 stands for no particular chair: the three cards belong to chair 0 and are still
  // counted.
  EXPECT_EQ(view->CountCards(-1, CARD_HAND), 3);
  EXPECT_EQ(view->CountCards(1, CARD_HAND), 0);
  view->ClearSelection();
  EXPECT_TRUE(RaisedIds(view).empty());
  // Ids by order, highest first: a 2 (value 1) orders above the ace at this level.
  int32_t order[] = {12, 0, 53, 5, -1};
  // The sort drops the -1 and returns how many ids are left, 4 of the 5 passed. Just those first
  // four entries are meaningful afterwards.
  EXPECT_EQ(view->SortIdsByOrder(order, 5), 4);
  EXPECT_EQ(order[0], 53);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], 12);
  EXPECT_EQ(order[3], 5);
  const int32_t three_values[] = {1, 14, 3, 52, -1, 7};
  // 1 and 14 share one value, 3 and 7 add one each, and the joker 52 and the empty -1 add none,
  // which makes 3.
  EXPECT_EQ(view->CountDistinctValues(three_values, 6), 3);
  // Press selection: all marked raised are lowered; a mix is raised.
  GiveHand(view, 0, {1, 3, 5});
  // The three cards are marked but just the first is raised, so this is the mixed case and they
  // all go up. Marked again, now with the three raised, they all come down.
  for (int i = 0; i < 3; ++i) view->GetCardView(i)->press_mark = 1;
  view->GetCardView(0)->raised = 1;
  view->FinishPressSelection();
  EXPECT_EQ(RaisedIds(view).size(), 3u);
  for (int i = 0; i < 3; ++i) view->GetCardView(i)->press_mark = 1;
  view->FinishPressSelection();
  EXPECT_TRUE(RaisedIds(view).empty());
  // Grouped cards stay out of group selections.
  GiveHand(view, 0, {1, 14, 3, 16, 29});
  dynamic_cast<CGameCardView*>(view->GetCardView(4))->group_number = 1;
  // 3, 16 and 29 are three 5s, and 29 in view 4 belongs to a group. Without it the other two count
  // as a pair, so they are raised together with the pair 1 and 14, while 29 stays down.
  view->SelectGroupsOfSize(2);
  std::vector<int32_t> got = RaisedIds(view);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int32_t>{1, 3, 14, 16}));
}

}  // namespace
