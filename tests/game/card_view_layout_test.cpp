// The card views' size classes, steps and placement formulas.
#include "game/cards/card_view_layout.h"

#include <gtest/gtest.h>

namespace {

// Class 3 of the game on a 1000 x 600 board: 98x132 hand and table cards,
// 50x68 small ones.
CardLayoutInput Class3(int index, int count, int seat) {
  // The fields not set here, such as raised and arrange_order, keep the defaults of the type; a
  // test that needs them sets them itself.
  CardLayoutInput c;
  c.index = index;
  c.count = count;
  c.seat = seat;
  c.size_class = 3;
  c.main_width = 98;
  c.main_height = 132;
  c.small_width = 50;
  c.small_height = 68;
  c.table_height = 132;
  c.face_height = 132;
  c.face_up = 1;
  return c;
}

TEST(CardSizeClassTest, TheGameChoosesByWidthAndAspect) {
  struct Case {
    int w, h, want;
  } cases[] = {
      {800, 200, 1}, {800, 2000, 1}, {1000, 500, 2}, {1000, 600, 3}, {1200, 686, 3}, {1200, 685, 2},
      {1201, 600, 3}, {1300, 700, 4}, {1300, 500, 2}, {1600, 900, 4}, {1920, 800, 2}, {1000, 0, 2},
  };
  // Up to 1200 wide the change lies near a ratio of 1.75: 1200 x 686 is just below it and gives 3,
  // 1200 x 685 just above and gives 2. Wider boards bear more, as 1201 x 600 still gives 3. A
  // height of 0 has no ratio and gives 2.
  for (const Case& c : cases) EXPECT_EQ(GameSizeClass(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(CardSizeClassTest, TheCardLayerChoosesByWidth) {
  // The limits belong to the lower class: 1000 is still 1 and 1400 still 2.
  EXPECT_EQ(CardGameSizeClass(1000), 1);
  EXPECT_EQ(CardGameSizeClass(1001), 2);
  EXPECT_EQ(CardGameSizeClass(1400), 2);
  EXPECT_EQ(CardGameSizeClass(1401), 3);
}

TEST(CardSizeClassTest, ImagesAndStepsPerClass) {
  EXPECT_STREQ(GameSizeNames(4).main, "118x160");
  EXPECT_STREQ(GameSizeNames(4).table, "98x132");
  EXPECT_STREQ(GameSizeNames(2).main, "71x96");
  EXPECT_STREQ(GameSizeNames(0).small, "50x68");
  EXPECT_STREQ(CardGameSizeNames(3).small, "71x96");
  EXPECT_STREQ(CardGameSizeNames(2).main, "82x110");
  // The place in each list is the class. Class 0, which no case above gives, has the steps of
  // class 4: 33, 27 and 22.
  const int hand[] = {33, 22, 22, 27, 33}, table[] = {27, 22, 22, 27, 27}, side[] = {22, 18, 22, 22, 22};
  for (int k = 0; k <= 4; ++k) {
    EXPECT_EQ(GameHandSpacing(k), hand[k]) << k;
    EXPECT_EQ(GameTableSpacing(k), table[k]) << k;
    EXPECT_EQ(GameSideSpacing(k), side[k]) << k;
  }
  EXPECT_EQ(CardGameHandSpacing(1), 16);
  EXPECT_EQ(CardGameHandSpacing(2), 20);
  EXPECT_EQ(CardGameSideSpacing(3), 16);
  EXPECT_EQ(CardGameSideSpacing(0), 13);
}

TEST(CardPlacementTest, TheBottomHandRunsAcrossTheBoard) {
  const Rect board{0, 0, 1000, 600};
  CardLayoutInput first = Class3(0, 27, 0), last = Class3(26, 27, 0);
  // 27 cards at 27 pixels span 26 * 27 = 702, so the first stands 351 left of the middle at 500
  // and the last 351 right of it.
  EXPECT_EQ(GameHandPos(board, first).x, 149);
  EXPECT_EQ(GameHandPos(board, last).x, 851);
  EXPECT_EQ(GameHandPos(board, first).y, 490);
  // A raised card moves 10 pixels towards the middle of the board: up here, to the right at the
  // left seat.
  first.raised = 1;
  EXPECT_EQ(GameHandPos(board, first).y, 480);
  // Set aside: a step to the left, which leaves a gap after the set-aside cards.
  first.arrange_order = 1;
  EXPECT_EQ(GameHandPos(board, first).x, 149 - 27);
  // Everything moves with the board's corner.
  const Rect moved{20, 30, 1020, 630};
  EXPECT_EQ(GameHandPos(moved, last).x, 871);
  EXPECT_EQ(GameHandPos(moved, last).y, 520);
}

TEST(CardPlacementTest, OtherSeatsHands) {
  const Rect board{0, 0, 1000, 600};
  CardLayoutInput left = Class3(0, 27, 1);
  left.face_up = 0;
  // Face down the small card is used, so its height counts: half of 68 and 44 more give the 78
  // below.
  left.face_height = 68;
  // Face down: 6 pixels apart, bottom to top.
  EXPECT_EQ(GameHandPos(board, left).x, 78);
  EXPECT_EQ(GameHandPos(board, left).y, 81 + 300 + 4);
  left.index = 1;
  // Half of 27 * 6 is 81; card 0 stands at 385 and card 1 six pixels higher, at 379.
  EXPECT_EQ(GameHandPos(board, left).y, 81 - 6 + 304);
  left.raised = 1;
  EXPECT_EQ(GameHandPos(board, left).x, 88);
  // The copy keeps index 1, so the 6 below is one step: down at the right seat, to the left at the
  // top one.
  CardLayoutInput right = left;
  right.seat = 3;
  right.raised = 0;
  EXPECT_EQ(GameHandPos(board, right).x, 1000 - 78);
  EXPECT_EQ(GameHandPos(board, right).y, 6 - 81 + 300);
  CardLayoutInput top = left;
  top.seat = 2;
  top.raised = 0;
  EXPECT_EQ(GameHandPos(board, top).x, 81 - 6 + 500);
  EXPECT_EQ(GameHandPos(board, top).y, 78);
  // No seat: the board's corner.
  CardLayoutInput none = Class3(3, 27, -1);
  EXPECT_EQ(GameHandPos(Rect{5, 7, 905, 607}, none).x, 5);
  EXPECT_EQ(GameHandPos(Rect{5, 7, 905, 607}, none).y, 7);
}

TEST(CardPlacementTest, PlayedCardsOfEachSeat) {
  const Rect board{0, 0, 1000, 600};
  // The row is centred on 500 with steps of 27. Four cards reach 40.5 to each side, and in whole
  // pixels the first lands on 459.
  const int five[] = {446, 473, 500, 527, 554}, four[] = {459, 486, 513, 540};
  for (int i = 0; i < 5; ++i) {
    const CardPoint p = GameTablePos(board, Class3(i, 5, 0), 4, false);
    EXPECT_EQ(p.x, five[i]) << i;
    EXPECT_EQ(p.y, 600 - 132 - 111 - 40);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GameTablePos(board, Class3(i, 4, 0), 4, false).x, four[i]) << i;
  // The left seat's margin: 70, 40 from nine cards, 40 and 20 on a small screen.
  struct Case {
    int n;
    bool small;
    int margin;
  } margins[] = {{8, false, 70}, {9, false, 40}, {8, true, 40}, {9, true, 20}};
  // The fixed part is one step of 27, half the card's width of 98 and the small card's height of
  // 68; eight cards on a large screen come to 214.
  for (const Case& c : margins)
    EXPECT_EQ(GameTablePos(board, Class3(0, c.n, 1), 4, c.small).x, 27 + 49 + 68 + c.margin) << c.n << c.small;
  EXPECT_EQ(GameTablePos(board, Class3(0, 5, 2), 4, false).y, 68 + 66 + 45 + 48);
  // The row ends at the right seat's margin, so the first card stands five steps, 5 * 27 = 135,
  // further in.
  EXPECT_EQ(GameTablePos(board, Class3(0, 5, 3), 4, false).x, -135 - 68 - 49 - 70 + 1000);
  // The point cards sit above the played ones, by class.
  EXPECT_EQ(GamePointCardPos(board, Class3(0, 5, 0), 4, false).y, 317 - 40);
  CardLayoutInput big = Class3(0, 5, 0);
  big.size_class = 4;
  // In class 4 the lift of 40 falls away and both sit at the same height.
  EXPECT_EQ(GamePointCardPos(board, big, 4, false).y, GameTablePos(board, big, 4, false).y);
  // Chair counts without rules: the corner.
  EXPECT_EQ(GameTablePos(board, Class3(0, 5, 0), 5, false).x, 0);
}

TEST(CardPlacementTest, DeckAndRow) {
  const Rect board{0, 0, 1000, 600};
  CardLayoutInput c = Class3(0, 108, -1);
  const CardPoint first = GameDeckPos(board, c);
  EXPECT_EQ(first.x, 500 - 29);
  // The height changes with every fourth card: 0 to 3 lie level and card 4 is 2 pixels lower.
  c.index = 3;
  EXPECT_EQ(GameDeckPos(board, c).y, first.y);
  c.index = 4;
  EXPECT_EQ(GameDeckPos(board, c).y, first.y + 2);
  // The 108 cards form two piles of 54, so card 54 starts the second one at the height of the
  // first.
  c.index = 54;
  EXPECT_EQ(GameDeckPos(board, c).x, 500 + 29);
  EXPECT_EQ(GameDeckPos(board, c).y, first.y);
  c.index = 0;
  // The card layer begins with the right-hand pile, the game with the left.
  EXPECT_EQ(CardGameDeckPos(board, c).x, 500 + 27);
  // A row of one is centred; of two, half a pitch each side.
  CardLayoutInput row = Class3(0, 1, 0);
  EXPECT_EQ(RowPos(board, row).x, 500);
  EXPECT_EQ(RowPos(board, row).y, 150);
  row.count = 2;
  // The pitch is 118, the card's width of 98 and 20 more; half of it is 59.
  EXPECT_EQ(RowPos(board, row).x, 500 - 59);
  row.index = 1;
  EXPECT_EQ(RowPos(board, row).x, 500 + 59);
}

TEST(CardPlacementTest, TheCardLayerWithThreeAndFourChairs) {
  const Rect board{0, 0, 1000, 600};
  CardLayoutInput c = Class3(0, 3, 2);
  c.size_class = 1;
  c.face_height = 68;
  // Four chairs: the top; three: the right.
  EXPECT_EQ(CardGameHandPos(board, c, 4).y, 82);
  EXPECT_EQ(CardGameHandPos(board, c, 3).x, 1000 - 82);
  EXPECT_EQ(CardGameTablePos(board, c, 4).y, 66 + 132 + 40);
  EXPECT_EQ(CardGameTablePos(board, c, 3).y, 300);
  c.seat = 3;
  // With three chairs there is no seat 3, so it falls back to the corner, as a count of five
  // chairs does.
  EXPECT_EQ(CardGameTablePos(board, c, 3).x, 0);
  EXPECT_EQ(CardGameHandPos(board, c, 5).x, 0);
}

}  // namespace
