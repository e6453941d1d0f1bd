/*
 * Computes table-board positions from the rectangle, sizes and seat alone, keeping no state. Seats
 * 0, 1, 2 and 3 belong to the bottom, left, top and right edges. The card-layer functions first
 * map the seat through the chair count, while the game's board, figure, status and rank use it
 * directly. Halves are integer divisions, so odd sizes round down before they are added.
 */
#include "game/players/player_board_layout.h"

namespace {

int32_t W(const Rect& r) { return r.right - r.left; }
int32_t H(const Rect& r) { return r.bottom - r.top; }

// Seat 2 of three chairs sits where seat 3 of four does.
int Place(int seat, int chairs) { return chairs == 3 && seat == 2 ? 3 : (chairs == 3 && seat == 3 ? -1 : seat); }

}  // namespace

// The centre lies half the board's height in from the seat's edge, and the side seats are turned.
// For a table at (0, 0) of 1024 x 768 and h = 100, seat 0 gets (512, 718), seat 1 (49, 384) and
// seat 3 (974, 384).
BoardPlace GameBoardPlace(const Rect& t, int32_t h, int seat) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  switch (seat) {
    case 0: return {l + w / 2, top + ht - h / 2, 0};
    case 1: return {l + h / 2 - 1, top + ht / 2, 270};
    case 2: return {l + w / 2, top + h / 2 + 1, 0};
    case 3: return {l + w - h / 2, top + ht / 2, 90};
    default: return {};
  }
}

// Starts from the centre in GameBoardPlace, with its one-pixel shifts, then adds the board's other
// half and half the figure, so the figure touches the board's inner side. Seat 1 with h = 100 and
// fw = 80 gets x = 50 + 49 + 40 = 139.
SeatPoint GameFigurePlace(const Rect& t, int32_t h, int seat, int32_t fw, int32_t fh) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  switch (seat) {
    case 0: return {l + w / 2, top + ht - h / 2 - h / 2 - fh / 2};
    case 1: return {l + h / 2 + (h / 2 - 1) + fw / 2, top + ht / 2};
    case 2: return {l + w / 2, top + h / 2 + (h / 2 + 1) + fh / 2};
    case 3: return {l + (w - h / 2) - h / 2 - fw / 2, top + ht / 2};
    default: return {};
  }
}

// With three chairs, seat 2 takes the right edge and the 90 degree turn, and seat 3 has no place
// and gives (0, 0).
BoardPlace CardBoardPlace(const Rect& t, int32_t h, int seat, int chairs) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  switch (Place(seat, chairs)) {
    case 0: return {l + w / 2, top + ht - h / 2, 0};
    case 1: return {l + h / 2 - 1, top + ht / 2, 270};
    case 2: return {l + w / 2, top + h / 2, 0};
    case 3: return {l + w - h / 2, top + ht / 2, 90};
    default: return {};
  }
}

SeatPoint CardFigurePlace(const Rect& t, int32_t h, int seat, int chairs, int32_t cw, int32_t ch) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  switch (Place(seat, chairs)) {
    case 0: return {l + w / 2, top + ht - ch / 2 - h};
    case 1: return {l + cw / 2 + h, top + ht / 2};
    case 2: return {l + w / 2, top + ch / 2 + h};
    case 3: return {l + w - cw / 2 - h, top + ht / 2};
    default: return {};
  }
}

// With the figure shown the mark stands beside it, on the left for the right-hand seat and on the
// right for the others; seat 0 uses a fixed 125 from the middle instead of the figure's edge.
// Without it, fixed points on the table are used.
SeatPoint CardStatusPlace(const Rect& t, int seat, int chairs, bool f, const FigureBox& fig, int32_t s) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  switch (Place(seat, chairs)) {
    case 0: return f ? SeatPoint{l + w / 2 + 125, fig.y} : SeatPoint{l + w / 2, top + (3 * ht) / 4};
    case 1: return f ? SeatPoint{fig.right + s / 2, fig.y} : SeatPoint{l + 135, top + ht / 2};
    case 2: return f ? SeatPoint{fig.right + s / 2, fig.y} : SeatPoint{l + w / 2, top + 135};
    case 3: return f ? SeatPoint{fig.left - s / 2, fig.y} : SeatPoint{l + w - 135, top + ht / 2};
    default: return {};
  }
}

// Only seats 0 and 2 heed the figure. At height 768 and h = 100, seat 0's mark stands at y = 533
// beside a figure, and at 568 without one when d is 200.
SeatPoint GameStatusPlace(const Rect& t, int32_t h, int seat, bool f, int32_t card_height) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  const int32_t d = card_height >= 132 ? 222 : 200;
  switch (seat) {
    case 0: return f ? SeatPoint{l + w / 2 + 127, top + ht - h - 135} : SeatPoint{l + w / 2, top + ht - d};
    case 1: return {l + d, top + ht / 2};
    case 2: return f ? SeatPoint{l + w / 2 + 127, top + d} : SeatPoint{l + w / 2, top + d};
    case 3: return {l + w - d, top + ht / 2};
    default: return {};
  }
}

SeatPoint GameRankPlace(const Rect& t, int seat) {
  const int32_t l = t.left, top = t.top, w = W(t), ht = H(t);
  switch (seat) {
    case 0: return {l + w / 2, top + ht - 100};
    case 1: return {l + 95, top + ht / 2};
    case 2: return {l + w / 2, top + 100};
    case 3: return {l + w - 95, top + ht / 2};
    default: return {};
  }
}

namespace {

// Works in table-relative coordinates and adds the table's corner at the end, so a seat without a
// place gives that corner, not (0, 0). For seat 0, look_on overrides mode.
SeatPoint Anchor(const Rect& t, int32_t p, int seat, int chairs, int mode, bool look_on, bool game) {
  const int32_t w = W(t), h = H(t);
  int32_t x = 0, y = 0;
  switch (Place(seat, chairs)) {
    case 0:
      // Seat 0 uses p in both layers, the other seats only in the game: height 768 and p = 250
      // give y = 470.
      y = h - p - 48;
      if (look_on) x = w / 2;
      else if (mode == 1) x = w / 2 - 80;
      else if (mode == 0) x = w / 2 - (game ? 200 : 160);
      else x = w / 2 - 200;
      break;
    case 1: x = game ? p + 30 : 180, y = h / 2; break;
    case 2: x = w / 2, y = game ? p + 30 : 180; break;
    case 3: x = game ? w - p - 30 : w - 180, y = h / 2; break;
    default: break;
  }
  return {t.left + x, t.top + y};
}

}  // namespace

SeatPoint CardPlayAnchor(const Rect& t, int32_t p, int seat, int chairs, int mode, bool look_on) {
  return Anchor(t, p, seat, chairs, mode, look_on, false);
}

SeatPoint GamePlayAnchor(const Rect& t, int32_t p, int seat, int chairs, int mode, bool look_on) {
  return Anchor(t, p, seat, chairs, mode, look_on, true);
}
