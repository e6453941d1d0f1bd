// Card views and player boards inside the table view: how a card is drawn
// for its state, its input routes, and the boards' faces and markers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "tests/game/table_view_test_env.h"

namespace {

// Each test gets a 1000 by 600 table view with four players seated and one fresh card registered
// in it. The card tests set the card's fields by hand, call UpdateView, and read the result back
// from the card's face picture and its GameObject position, alpha and z. The board tests leave the
// card alone and take their boards from the view by seat.
class CardViewTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    app_->SeatPlayers(4, 0);
    view_ = Open(1000, 600);
    card_ = new CGameCardView;
    view_->Register(card_);
    card_->ChooseCardSize();
  }
  // Pictures are compared by their ImageData pointer, so a match means the very image the view
  // hands out for that name and frame, not just one of equal size.
  ImageData* ImageOf(const char* name, int frame) {
    ImageDesc d{};
    view_->GetImageDesc(&d, name, frame);
    return d.image;
  }
  // The description is a copy of the moment, so it has to be fetched again after each UpdateView.
  ImageDesc Face() {
    ImageDesc d{};
    card_->GetFacePicture()->GetFrameInfo(&d);
    return d;
  }
  CMainGameView* view_ = nullptr;
  CGameCardView* card_ = nullptr;
};

TEST_F(CardViewTest, ANewCardIsHiddenInTheDeckAndRaised) {
  EXPECT_FALSE(card_->IsShown());
  EXPECT_EQ(card_->state, CARD_DECK);
  EXPECT_EQ(card_->raised, 1);
  EXPECT_EQ(card_->GetFacePicture()->GetRouteCount(), 6u);
  // Card ids 54 apart share a face: 107 - 54 = 53 and 54 - 54 = 0. The drawing test's card 60
  // shows face 6 the same way.
  EXPECT_EQ(card_->GetFaceIndex(107), 53);
  EXPECT_EQ(card_->GetFaceIndex(54), 0);
  EXPECT_EQ(card_->size_class, 3);
  EXPECT_EQ(card_->main_height, 132);
  EXPECT_EQ(card_->small_height, 68);
  EXPECT_EQ(card_->table_height, 132);
  // A new card starts raised and with its six routes in place; Reset drops both, which is why the
  // drawing tests call it before they set their own state.
  card_->Reset();
  EXPECT_EQ(card_->raised, 0);
  EXPECT_EQ(card_->GetFacePicture()->GetRouteCount(), 0u);
}

TEST_F(CardViewTest, InputRoutesAreAddedOnceAndRemovedAll) {
  card_->EnableInput(false);
  EXPECT_EQ(card_->GetFacePicture()->GetRouteCount(), 0u);
  card_->EnableInput(true);
  // The second call must find the routes already there; adding them blindly would give twelve.
  card_->EnableInput(true);
  EXPECT_EQ(card_->GetFacePicture()->GetRouteCount(), 6u);
  const EngineEvent* press = card_->GetFacePicture()->FindEventRoute(EVENT_LBUTTON_DOWN);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->target, view_->GetID());
  EXPECT_EQ(press->code, CMD_CARD_LBUTTON_DOWN);
  // The press goes to the view rather than to the card, so the card's address travels in param1 to
  // tell the view which card was hit.
  EXPECT_EQ(press->param1, reinterpret_cast<uintptr_t>(card_));
}

TEST_F(CardViewTest, EachStateDrawsItsPicture) {
  card_->Reset();
  card_->card_id = 60;  // face 6
  card_->owner_chair = 0;
  card_->seat = 0;
  card_->index = 4;
  card_->count = 10;
  // The bottom hand, pressed and hovered: the press wins.
  card_->state = CARD_HAND;
  card_->face_up = 1;
  card_->press_mark = 1;
  card_->hover = 1;
  card_->UpdateView();
  EXPECT_TRUE(card_->IsShown());
  EXPECT_EQ(Face().image, ImageOf("牌正面98x132", 6));
  EXPECT_EQ(Face().frame, 6);
  EXPECT_DOUBLE_EQ(card_->GameObject::GetAlpha(), 0.7);
  EXPECT_EQ(Face().matte_color, 0x50FF0000u);
  // With index 4 this is 1040. Z grows by 10 for each index, so a later card in the hand lies over
  // the one before it.
  EXPECT_EQ(card_->GameObject::GetZ(), (4 + 100) * 10);
  const CardPoint hand = GameHandPos(Rect{0, 0, 1000, 600}, card_->LayoutInput());
  EXPECT_EQ(card_->target_x, hand.x);
  EXPECT_EQ(card_->target_y, hand.y);
  // Face down on the table: the back of the table size.
  card_->press_mark = card_->hover = 0;
  card_->face_up = 0;
  card_->state = CARD_TABLE;
  card_->seat = 2;
  card_->UpdateView();
  EXPECT_EQ(Face().image, ImageOf("牌背面98x132", 0));
  EXPECT_DOUBLE_EQ(card_->GameObject::GetAlpha(), 1.0);
  // Index 4 at seat 2 gives 4 - 648 + 5240 = 4596.
  EXPECT_EQ(card_->GameObject::GetZ(), 4 - 324 * 2 + 5240);
  // A point card: hidden until its display flag is set, then tinted above the play.
  card_->face_up = 1;
  card_->state = CARD_POINT_DISPLAY;
  card_->UpdateView();
  EXPECT_FALSE(card_->IsShown());
  // The state alone is not enough: the flag is read only when the view is updated, hence the
  // second UpdateView.
  card_->point_display_shown = 1;
  card_->UpdateView();
  EXPECT_TRUE(card_->IsShown());
  EXPECT_EQ(Face().matte_color, 0x005AB95Au);
  EXPECT_DOUBLE_EQ(card_->GameObject::GetAlpha(), 0.7);
  // This comes to 54 + 4 + 1500 = 1558, far under the 4596 the same card had on the table.
  EXPECT_EQ(card_->GameObject::GetZ(), 27 * (4 - 2) + 4 + 1500);
  CardLayoutInput placed = card_->LayoutInput();
  // The expected place is worked out with the card's own table height; the card then sits 40
  // pixels higher than that.
  placed.table_height = card_->table_height;
  EXPECT_EQ(card_->target_y, GameTablePos(Rect{0, 0, 1000, 600}, placed, 4, false).y - 40);
  // Any other state hides the card.
  card_->state = CARD_OFF_TABLE;
  card_->UpdateView();
  EXPECT_FALSE(card_->IsShown());
}

TEST_F(CardViewTest, AFlyingCardKeepsItsPlaceUntilItLands) {
  card_->Reset();
  card_->card_id = 5;
  card_->owner_chair = 0;
  card_->seat = 0;
  card_->index = 0;
  card_->count = 1;
  card_->face_up = 1;
  card_->state = CARD_TABLE;
  // While this is set, UpdateView leaves the card where MoveTo put it. The landing event clears it
  // and places the card by the layout: a single card goes to x 500, half the view's width.
  card_->in_flight = 1;
  card_->MoveTo(10, 10);
  card_->UpdateView();
  EXPECT_EQ(card_->GameObject::GetX(), 10.0);
  const EngineEvent landed{card_->GetID(), CMD_CARD_LANDED, 0, 0};
  EXPECT_EQ(card_->OnEvent(&landed), 1);
  EXPECT_EQ(card_->in_flight, 0);
  EXPECT_EQ(card_->GameObject::GetX(), 500.0);
}

TEST_F(CardViewTest, PlayerBoardsFollowTheirPlayers) {
  PlayerBoardSmall* board = view_->GetGameBoardAtSeat(1);
  ASSERT_NE(board, nullptr);
  char name[16];
  board->TruncateName("123456789", name);
  EXPECT_STREQ(name, "123456789");
  // Nine characters still fit; at ten, the first eight are kept and two dots added.
  board->TruncateName("1234567890", name);
  EXPECT_STREQ(name, "12345678..");
  board->SetPlayer(1);
  EXPECT_TRUE(board->IsShown());
  EXPECT_EQ(board->GetChair(), 1);
  // Without a grade the state picture stays hidden.
  EXPECT_FALSE(board->GetStatePicture()->IsShown());
  // A chair of -1 is ignored and the board keeps its player; only ClearPlayer, further down,
  // empties it.
  board->SetPlayer(-1);
  EXPECT_EQ(board->GetChair(), 1);
  // Hover on and off.
  const EngineEvent on{board->GetID(), CMD_BOARD_HOVER_ON, 0, 0}, off{board->GetID(), CMD_BOARD_HOVER_OFF, 0, 0};
  board->OnEvent(&on);
  EXPECT_EQ(board->GetHover(), 1);
  board->OnEvent(&off);
  EXPECT_EQ(board->GetHover(), 0);
  // Markers and counts.
  board->SetAutoPlayMark(1);
  EXPECT_TRUE(board->GetStatePicture()->IsShown());
  board->SetRestCount(0);
  EXPECT_FALSE(board->GetRestCount()->IsShown());
  // Setting a count stores the number without showing it; ShowRestCountAt is what brings it up.
  board->SetRestCount(5);
  EXPECT_FALSE(board->GetRestCount()->IsShown());
  EXPECT_EQ(board->GetRestCount()->GetNumber(), 5);
  board->ShowRestCountAt(100, 200);
  EXPECT_TRUE(board->GetRestCount()->IsShown());
  board->ShowRank(2);
  ASSERT_NE(board->GetRankPicture(), nullptr);
  EXPECT_EQ(board->GetRankPicture()->GetX(), 95.0);
  board->ShowReady();
  ASSERT_NE(board->GetStatusPicture(), nullptr);
  EXPECT_TRUE(board->GetStatusPicture()->IsShown());
  EXPECT_EQ(board->GetStatusPicture()->GetX(), view_->GetIntParam(kParamCardHeight) >= 132 ? 222.0 : 200.0);
  // Clearing hides the markers but keeps their pictures, so the getters can still be used
  // afterwards.
  board->ClearPlayer();
  EXPECT_FALSE(board->IsShown());
  EXPECT_EQ(board->GetChair(), -1);
  EXPECT_FALSE(board->GetStatePicture()->IsShown());
  EXPECT_FALSE(board->GetRankPicture()->IsShown());
  EXPECT_FALSE(board->GetStatusPicture()->IsShown());
  EXPECT_FALSE(board->GetRestCount()->IsShown());
}

TEST_F(CardViewTest, TheOwnBoardsFaceShowsTheNameOverItsFrame) {
  PlayerBoardSmall* board = view_->GetGameBoardAtSeat(0);
  board->SetPlayer(0);
  Canvas* face = board->GetFaceCanvas();
  ASSERT_NE(face, nullptr);
  ImageDesc frame{};
  view_->GetImageDesc(&frame, "PlayerBoardSmall", 0);
  EXPECT_EQ(face->GetWidth(), frame.width);
  EXPECT_EQ(face->GetHeight(), frame.height);
  // The name is centred 56 pixels right of the frame's middle: a frame 200 wide would give 156.
  EXPECT_EQ(board->GetNameAnchor(), frame.width / 2 + 56);
  // The side mark changes the frame the face is drawn from.
  const uint32_t plain = face->GetPixel(4, frame.height / 2);
  // The pixel was sampled beforehand because the same canvas is read again afterwards: the mark
  // has to redraw the face in place, as the pointer is not fetched anew.
  view_->SetSideMark(0, 1);
  EXPECT_EQ(board->side_mark, 1);
  EXPECT_NE(face->GetPixel(4, frame.height / 2), plain);
}

}  // namespace
