#pragma once
// Where a seat's player board, figure, status picture and rank picture stand
// on the table board, and the anchor of the seat's played cards, for the
// card-game layer and for the game. Pure functions of the board rectangle
// (left, top, width, height), the board's height h and the seat; P is the
// board height plus the large card height (engine parameters 50016 and
// 50019).
#include <cstdint>

#include "engine/core/util/make_rect.h"

struct BoardPlace {
  int32_t x = 0;
  int32_t y = 0;
  double angle = 0;
};

struct SeatPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The game's board centre and turn per seat; seats outside 0 to 3 give (0, 0).
BoardPlace GameBoardPlace(const Rect& table, int32_t h, int seat);
// Its figure's centre, for a figure of fw x fh.
SeatPoint GameFigurePlace(const Rect& table, int32_t h, int seat, int32_t fw, int32_t fh);
// The card layer's board, with three or four chairs.
BoardPlace CardBoardPlace(const Rect& table, int32_t h, int seat, int chairs);
SeatPoint CardFigurePlace(const Rect& table, int32_t h, int seat, int chairs, int32_t cw, int32_t ch);
// The card layer's status picture; `figure` is the figure canvas's centre x,
// y, left and right edge when the figure shows (`figure_shown`).
struct FigureBox {
  int32_t x = 0, y = 0, left = 0, right = 0;
};
SeatPoint CardStatusPlace(const Rect& table, int seat, int chairs, bool figure_shown, const FigureBox& figure,
                          int32_t status_width);
// The game's: d in from the edge (222 with large cards, else 200).
SeatPoint GameStatusPlace(const Rect& table, int32_t h, int seat, bool figure_shown, int32_t card_height);
SeatPoint GameRankPlace(const Rect& table, int seat);
// The played cards' anchor. `look_on`: the user watches.
SeatPoint CardPlayAnchor(const Rect& table, int32_t p, int seat, int chairs, int mode, bool look_on);
SeatPoint GamePlayAnchor(const Rect& table, int32_t p, int seat, int chairs, int mode, bool look_on);
