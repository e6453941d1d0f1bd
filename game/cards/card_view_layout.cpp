/*
 * Computes where a card's centre belongs and which size of picture it uses, without keeping any
 * state. A board size first gives a size class, the class gives image names and the step between
 * cards, and the position formulas combine that step with the card's index, count and seat. Each
 * formula works from the board's own corner, and At adds the rectangle's left and top at the end.
 * Seats are numbered from the own one at the bottom, and a chair count or seat a formula does not
 * know mostly yields the board's top left corner.
 */
#include "game/cards/card_view_layout.h"

#include <algorithm>

namespace {

CardPoint At(const Rect& r, int32_t x, int32_t y) { return {r.left + x, r.top + y}; }

// Half the face height plus a margin, truncated as a whole.
int32_t Edge(int32_t face_height, int32_t margin) { return static_cast<int32_t>(face_height * 0.5 + margin); }

// The card-game layer's played-card rule of one place, with step s.
CardPoint TablePlace(const Rect& board, const CardLayoutInput& c, int32_t s, int place) {
  // The left row starts at a fixed distance from its edge and the right row ends at one, so both
  // grow towards the middle. The top and bottom rows are centred on card n / 2: with five cards, a
  // step of 20 and a width of 1000 they stand at 460 to 540.
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index, n = c.count;
  const int32_t mw = c.main_width, mh = c.main_height;
  switch (place) {
    case 1: return At(board, s * i + mw / 2 + mh + 85, h / 2);                // left
    case 2: return At(board, s * i - s * (n / 2) + w / 2, mh / 2 + mh + 40);  // top
    case 3: return At(board, s * i - s * n - mw / 2 - mh + w - 85, h / 2);    // right
    default: return At(board, s * i - s * (n / 2) + w / 2, h - mh / 2 - mh - 100);
  }
}

// The place of a seat at a three-chair table: 0 bottom, 1 left, 2 right.
int ThreeChairPlace(int seat) { return seat == 0 ? 0 : seat == 1 ? 1 : seat == 2 ? 3 : -1; }

}  // namespace

// The limits belong to the smaller class: 1000 is still class 1, and 1400 is still class 2.
int CardGameSizeClass(int32_t width) { return width <= 1000 ? 1 : width <= 1400 ? 2 : 3; }

int GameSizeClass(int32_t width, int32_t height) {
  // A board without height is as wide as can be.
  const double r = height > 0 ? double(width) / double(height) : 1e9;
  // Above 800 pixels the shape of the board decides too, and a wide, low one gets smaller cards.
  // 1100x600 has ratio 1.83 and gives class 2, 1100x700 has 1.57 and gives 3, and 1920x1080 has
  // 1.78 and gives 4.
  if (width <= 800) return 1;
  if (width <= 1200) return r > 1.75 ? 2 : 3;
  if (r > 2.38) return 2;
  return r > 1.99 ? 3 : 4;
}

CardSizeNames CardGameSizeNames(int size_class) {
  switch (size_class) {
    case 2: return {"82x110", "82x110", "50x68"};
    case 3: return {"98x132", "98x132", "71x96"};
    default: return {"71x96", "71x96", "50x68"};
  }
}

CardSizeNames GameSizeNames(int size_class) {
  switch (size_class) {
    case 3: return {"98x132", "98x132", "50x68"};
    case 4: return {"118x160", "98x132", "50x68"};
    default: return {"71x96", "71x96", "50x68"};
  }
}

int32_t CardGameHandSpacing(int size_class) { return size_class == 1 ? 16 : size_class == 2 ? 20 : 22; }
int32_t CardGameSideSpacing(int size_class) { return size_class == 3 ? 16 : 13; }
int32_t GameHandSpacing(int size_class) {
  return size_class == 1 || size_class == 2 ? 22 : size_class == 3 ? 27 : 33;
}
int32_t GameBottomHandSpacing(int32_t width, int size_class, int32_t count, int32_t card_width) {
  const int32_t s = GameHandSpacing(size_class);
  // With width 850, class 3, 27 cards and a card width of 98, the hand needs 27 * 26 + 98 = 800
  // pixels but has 734. The step becomes (734 - 98) / 27 = 23. Counts of 0 and 1 leave here, so
  // the division below never meets a zero.
  if (count <= 1 || s * (count - 1) + card_width <= width - 2 * kBottomHandMargin) return s;
  // A table narrowed by the side panel: the hand closes up to stay clear of
  // the button column and the side seats' boards, one step kept for the gap
  // after cards set aside.
  return std::max(kBottomHandLeastStep, (width - 2 * kBottomHandMargin - card_width) / count);
}
int32_t GameTableSpacing(int size_class) { return size_class == 1 || size_class == 2 ? 22 : 27; }
int32_t GameSideSpacing(int size_class) { return size_class == 1 ? 18 : 22; }

CardPoint CardGameDeckPos(const Rect& board, const CardLayoutInput& c) {
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index;
  const int32_t dx = c.small_width / 2 + 2;
  // Cards 0 to 53 form the right pile, later ones the left. Two neighbours share a height and each
  // pair lies 2 pixels lower: card 60 is number 6 of the left pile, so it stands 6 pixels below
  // its top.
  return At(board, i < 54 ? w / 2 + dx : w / 2 - dx, h / 2 - 216 + 2 * ((i % 54) / 2));
}

CardPoint GameDeckPos(const Rect& board, const CardLayoutInput& c) {
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index;
  const int32_t dx = c.small_width / 2 + 4;
  // The piles lie the other way round than in CardGameDeckPos, and four cards share a height, so a
  // pile of 54 spreads over only 26 pixels.
  return At(board, i < 54 ? w / 2 - dx : w / 2 + dx, h / 2 - c.small_height / 2 + 2 * ((i % 54) / 4));
}

CardPoint CardGameHandPos(const Rect& board, const CardLayoutInput& c, int chairs) {
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index, n = c.count;
  const int32_t step = c.face_up ? CardGameSideSpacing(c.size_class) : kCardGameFaceDownStep;
  const int32_t fh = c.face_height;
  if (c.seat == 0) {
    const int32_t s = CardGameHandSpacing(c.size_class);
    // The total width is the steps plus one whole card, which centres the hand by its outer edges.
    // Three cards of width 71 with step 16 take 103 pixels, and on a board 1000 wide their centres
    // are 484, 500 and 516.
    const int32_t total = s * (n - 1) + c.main_width;
    const int32_t y = static_cast<int32_t>(h - fh * 0.5 - 48);
    return At(board, s * i + c.main_width / 2 - total / 2 + w / 2, c.raised ? y - 10 : y);
  }
  if (chairs != 3 && chairs != 4) return At(board, 0, 0);
  // The left hand runs upwards and the right hand downwards. With ten open cards at step 13, card
  // 0 stands 65 pixels below the middle on the left and 65 above it on the right.
  if (c.seat == 1) return At(board, Edge(fh, 48), (n * step) / 2 - i * step + h / 2);
  if (chairs == 3 && c.seat == 2) return At(board, w - Edge(fh, 48), i * step - (n * step) / 2 + h / 2);
  if (chairs == 4 && c.seat == 2) return At(board, (n * step) / 2 - i * step + w / 2, Edge(fh, 48));
  if (chairs == 4 && c.seat == 3) return At(board, w - Edge(fh, 48), i * step - (n * step) / 2 + h / 2);
  return At(board, 0, 0);
}

CardPoint GameHandPos(const Rect& board, const CardLayoutInput& c) {
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index, n = c.count;
  const int32_t step = c.face_up ? GameSideSpacing(c.size_class) : kGameFaceDownStep;
  // Cards set aside or grouped move one step to the left in the bottom and top hands, which opens
  // a gap before the rest. The two side hands ignore this shift.
  const int32_t g = c.arrange_order > 0 || c.group_number > 0 ? 1 : 0;
  const int32_t fh = c.face_height;
  switch (c.seat) {
    case 0: {
      const int32_t s = GameBottomHandSpacing(w, c.size_class, n, c.main_width);
      const int32_t total = s * (n - 1) + c.main_width;
      const int32_t y = static_cast<int32_t>(h - fh * 0.5 - 44);
      return At(board, s * i - s * g + c.main_width / 2 - total / 2 + w / 2, c.raised ? y - 10 : y);
    }
    case 1: {
      const int32_t x = Edge(fh, 44);
      // Raising moves a card 10 pixels towards the middle of the table, which is a different
      // direction for each seat.
      return At(board, c.raised ? x + 10 : x, (n * step) / 2 - i * step + h / 2 + 4);
    }
    case 2: {
      const int32_t y = Edge(fh, 44);
      return At(board, (n * step) / 2 - (i + g) * step + w / 2, c.raised ? y + 10 : y);
    }
    case 3: {
      const int32_t x = w - Edge(fh, 44);
      return At(board, c.raised ? x - 10 : x, i * step - (n * step) / 2 + h / 2);
    }
    default: return At(board, 0, 0);
  }
}

CardPoint CardGameTablePos(const Rect& board, const CardLayoutInput& c, int chairs) {
  const int32_t s = CardGameHandSpacing(c.size_class);
  if (chairs == 3) {
    // Seat 2 of three plays on the right, so it is mapped to place 3. A seat outside 0 to 2 gives
    // -1 and ends in the corner.
    const int place = ThreeChairPlace(c.seat);
    return place < 0 ? At(board, 0, 0) : TablePlace(board, c, s, place);
  }
  if (chairs != 4) return At(board, 0, 0);
  // At four chairs the seat number is already the place, and a seat outside 1 to 3 is laid out as
  // the bottom one.
  return TablePlace(board, c, s, c.seat >= 1 && c.seat <= 3 ? c.seat : 0);
}

CardPoint GameTablePos(const Rect& board, const CardLayoutInput& c, int chairs, bool small_screen) {
  const int32_t s = GameTableSpacing(c.size_class);
  if (chairs == 3) {
    const int place = ThreeChairPlace(c.seat);
    return place < 0 ? At(board, 0, 0) : TablePlace(board, c, s, place);
  }
  if (chairs != 4) return At(board, 0, 0);
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index, n = c.count;
  const int32_t mw = c.main_width, mh = c.main_height, sh = c.small_height;
  // Rows of nine or more cards start closer to the side seats, which leaves more room in the
  // middle.
  const int32_t m = small_screen ? (n >= 9 ? 20 : 40) : (n >= 9 ? 40 : 70);
  // An even row has no middle card, so it is shifted by half a step. Four cards at step 22 then
  // stand at -33, -11, 11 and 33 around the centre instead of -44 to 22.
  const int32_t half = n % 2 == 0 ? s / 2 : 0;
  const int32_t pad = small_screen ? 30 : 45;
  switch (c.seat) {
    // The i + 1 makes this the mirror of seat 3: the first card here and the last card there are
    // equally far from their edges.
    case 1: return At(board, s * (i + 1) + mw / 2 + sh + m, h / 2);
    case 2: return At(board, half + s * i - s * (n / 2) + w / 2, sh + (mh / 2 + pad) + 48);
    case 3: return At(board, s * i - s * n - sh - mw / 2 - m + w, h / 2);
    default: return At(board, half + s * i - s * (n / 2) + w / 2, h - mh - (c.table_height / 2 + pad) - 40);
  }
}

CardPoint RowPos(const Rect& board, const CardLayoutInput& c) {
  const int32_t w = RectWidth(board), h = RectHeight(board), i = c.index, n = c.count;
  const int32_t p = c.main_width + 20;
  // An even count adds half a pitch to centre the row. With a card width of 71 the pitch is 91, so
  // on a board 1000 wide three cards stand at 409, 500 and 591, and two at 454 and 545.
  return At(board, w / 2 + (1 - n % 2) * p / 2 - (n / 2 - i) * p, h / 4);
}

CardPoint GamePointCardPos(const Rect& board, const CardLayoutInput& c, int chairs, bool small_screen) {
  // Built on the played card's place, so a change to GameTablePos moves the point cards along with
  // it.
  CardPoint p = GameTablePos(board, c, chairs, small_screen);
  p.y -= c.size_class == 1 ? 30 : c.size_class == 2 ? 32 : c.size_class == 3 ? 40 : 0;
  return p;
}
