// Where the player boards and their satellites stand for each seat.
#include "game/players/player_board_layout.h"

#include <gtest/gtest.h>

namespace {

// Checks the layout functions that turn a table rectangle, a seat and a few sizes into
// coordinates, on a 1024 by 768 table. The functions take all they need as arguments, so the tests
// need no window and can run in any order. Where the card layer and the game differ, both are
// asked with the same input.
TEST(PlayerBoardPlacementTest, TheGamesBoardsOnA1024x768Table) {
  const Rect table{0, 0, 1024, 768};
  struct Case {
    // Seat 4 is outside the four placed seats and gives zeros.
    int seat, x, y;
    double angle;
  } cases[] = {{0, 512, 728, 0}, {1, 39, 384, 270}, {2, 512, 41, 0}, {3, 984, 384, 90}, {4, 0, 0, 0}};
  for (const Case& c : cases) {
    const BoardPlace p = GameBoardPlace(table, 80, c.seat);
    EXPECT_EQ(p.x, c.x) << c.seat;
    EXPECT_EQ(p.y, c.y) << c.seat;
    EXPECT_EQ(p.angle, c.angle) << c.seat;
  }
  // The table's corner moves every board with it.
  EXPECT_EQ(GameBoardPlace(Rect{10, 20, 1034, 788}, 80, 0).x, 522);
  // 788 - 40 = 748: half the board's 80 is taken from the table's bottom edge, not from its
  // height.
  EXPECT_EQ(GameBoardPlace(Rect{10, 20, 1034, 788}, 80, 0).y, 748);
}

TEST(PlayerBoardPlacementTest, FiguresStandInsideTheirBoards) {
  const Rect table{0, 0, 1024, 768};
  // The figure is 135 by 270 and placed by its centre, so half its height, 135, goes off here; at
  // the side seats it is half the width, 135 / 2 = 67.
  EXPECT_EQ(GameFigurePlace(table, 80, 0, 135, 270).y, 768 - 40 - 40 - 135);
  EXPECT_EQ(GameFigurePlace(table, 80, 1, 135, 270).x, 40 + 39 + 67);
  EXPECT_EQ(GameFigurePlace(table, 80, 2, 135, 270).y, 40 + 41 + 135);
  EXPECT_EQ(GameFigurePlace(table, 80, 3, 135, 270).x, 984 - 40 - 67);
  // With three players seat 2 sits at the right edge: 1024 - 67 - 80 = 877.
  EXPECT_EQ(CardFigurePlace(table, 80, 2, 3, 135, 270).x, 1024 - 67 - 80);
}

TEST(PlayerBoardPlacementTest, StatusPicturesMoveInWithLargeCards) {
  const Rect table{0, 0, 1024, 768};
  EXPECT_EQ(GameStatusPlace(table, 80, 1, false, 96).x, 200);
  // Card width 96 gives 200 and 132 gives 222; at 160 the shift is still 22, mirrored on the right
  // as 1024 - 222 = 802.
  EXPECT_EQ(GameStatusPlace(table, 80, 1, false, 132).x, 222);
  EXPECT_EQ(GameStatusPlace(table, 80, 3, false, 160).x, 1024 - 222);
  EXPECT_EQ(GameStatusPlace(table, 80, 0, false, 96).y, 768 - 200);
  EXPECT_EQ(GameStatusPlace(table, 80, 0, true, 96).x, 512 + 127);
  EXPECT_EQ(GameStatusPlace(table, 80, 0, true, 96).y, 768 - 80 - 135);
  EXPECT_EQ(GameStatusPlace(table, 80, 2, true, 96).y, 200);
  const FigureBox fig{100, 384, 40, 175};
  EXPECT_EQ(CardStatusPlace(table, 1, 4, true, fig, 30).x, 190);
  EXPECT_EQ(CardStatusPlace(table, 3, 4, true, fig, 30).x, 25);
  EXPECT_EQ(CardStatusPlace(table, 0, 4, false, fig, 30).y, 576);
  EXPECT_EQ(GameRankPlace(table, 1).x, 95);
  EXPECT_EQ(GameRankPlace(table, 2).y, 100);
}

TEST(PlayerBoardPlacementTest, PlayAnchors) {
  const Rect table{0, 0, 1024, 768};
  // The board's 80 plus a card size of 96, 176 in all.
  const int p = 80 + 96;
  struct Case {
    int seat, mode;
    bool look_on;
    int game_x, card_x, y;
  } cases[] = {
      {0, 0, false, 512 - 200, 512 - 160, 768 - p - 48},
      {0, 1, false, 512 - 80, 512 - 80, 768 - p - 48},
      {0, 2, false, 512 - 200, 512 - 200, 768 - p - 48},
      {0, 0, true, 512, 512, 768 - p - 48},
      {0, 1, true, 512, 512, 768 - p - 48},
      {1, 0, false, p + 30, 180, 384},
      {3, 0, false, 1024 - p - 30, 1024 - 180, 384},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GamePlayAnchor(table, p, c.seat, 4, c.mode, c.look_on).x, c.game_x) << c.seat << c.mode;
    EXPECT_EQ(CardPlayAnchor(table, p, c.seat, 4, c.mode, c.look_on).x, c.card_x) << c.seat << c.mode;
    EXPECT_EQ(GamePlayAnchor(table, p, c.seat, 4, c.mode, c.look_on).y, c.y) << c.seat << c.mode;
  }
  EXPECT_EQ(GamePlayAnchor(table, p, 2, 4, 0, false).y, p + 30);
  // Seat 2 of three plays at the right, where seat 3 of four does: 1024 - 180 = 844.
  EXPECT_EQ(CardPlayAnchor(table, p, 2, 3, 0, false).x, 1024 - 180);
}

}  // namespace
