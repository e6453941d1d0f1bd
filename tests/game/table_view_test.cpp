// The table view in a real engine with the default skin: construction,
// children, layout for several window sizes, buttons, seats and the table hooks.
#include <gtest/gtest.h>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "game/view/view_commands.h"
#include "tests/game/table_view_test_env.h"

namespace {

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
  EXPECT_EQ(view->GetClock()->GameObject::GetZ(), 10500.0);
  ASSERT_NE(view->GetScoreNumber(), nullptr);
  EXPECT_FALSE(view->GetScoreNumber()->IsShown());
  ASSERT_NE(view->GetBkgPattern(), nullptr);
  EXPECT_TRUE(view->GetBkgPattern()->IsShown());
  EXPECT_EQ(view->GetSortMode(), 1);
  ASSERT_NE(view->GetTicketPicture(1), nullptr);
  EXPECT_DOUBLE_EQ(view->GetTicketPicture(1)->GetZ(), view->GetExchangeButton()->GetZ() - 10.0);
  EXPECT_DOUBLE_EQ(view->GetTicketNumber()->GameObject::GetZ(), view->GetTicketPicture(1)->GetZ() + 1.0);
}

TEST_F(TableViewTest, TheGamesButtonsInTheirOrderWithCommandsHintsAndFaces) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1024, 720);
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
    EXPECT_EQ(r.button->GetClickEvent().target, view->GetID());
    EXPECT_EQ(r.button->GetClickEvent().code, r.command);
    EXPECT_EQ(r.button->GetHoverCursor(), r.hand) << r.command;
    EXPECT_EQ(r.button->GameObject::GetZ(), 10000.0);
    EXPECT_EQ(r.button->GetSound(1), "SndTouchButton");
    EXPECT_EQ(r.button->GetSound(2), "SndHitButton");
    const bool opaque_hits = (r.button->GetFace()->GetFlags() & 4) != 0;
    EXPECT_EQ(opaque_hits, r.face_flags == 4) << r.command;
  }
  // The game has neither the third select button nor the result button.
  EXPECT_EQ(view->GetSortButton(3), nullptr);
  EXPECT_EQ(view->GetCheckResultButton(), nullptr);
}

}  // namespace
