/*
 * Draws playing cards at a requested size: faces, backs and small corner pieces. A face from 0 to
 * 51 splits into a suit (face / 13) and a rank (face % 13); 52 and 53 are the jokers. Suits are
 * point tests on a unit square, which DrawSuit scales into place. CardFace draws the top-left
 * index, copies it half turned to the opposite corner, and only then fills the centre, so that the
 * copied quarter holds nothing but the index.
 */
#include "tools/qp-skin-builder/card_art.h"

#include <algorithm>
#include <cmath>

namespace skin {
namespace {

constexpr uint32_t kRed = Rgb(0xC8102E);
constexpr uint32_t kBlack = Rgb(0x1A1A1A);
constexpr uint32_t kPaper = Rgb(0xFCFBF6);
constexpr uint32_t kEdge = Rgb(0x7A7A7A);

uint32_t InkOf(int face) { return IsRedFace(face) ? kRed : kBlack; }

bool InCircle(double x, double y, double cx, double cy, double r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Unit shapes on [-1, 1] x [-1, 1].
bool InHeart(double x, double y) {
  // Negative y is the top, as in the bitmap. At y = -0.38 the lower part is 1.38 * 0.72 = 0.99
  // wide to each side, which meets the lobes' outer edges at 0.48 + 0.52 = 1.
  if (InCircle(x, y, -0.48, -0.38, 0.52) || InCircle(x, y, 0.48, -0.38, 0.52)) return true;
  // The lower point: below the lobes' centres, inside the two lines to (0, 1).
  return y >= -0.38 && y <= 1.0 && std::abs(x) <= (1.0 - y) * 0.72;
}

bool InSpade(double x, double y) {
  // A heart upside down, raised a little, on a stem.
  if (y <= 0.55 && InHeart(x, -(y + 0.25) * 1.05 + 0.0)) return true;
  // The stem widens downwards, from 0.08 to each side at y = 0.3 to 0.08 + 0.7 * 0.45 = 0.395 at
  // the foot.
  return y >= 0.3 && y <= 1.0 && std::abs(x) <= 0.08 + (y - 0.3) * 0.45;
}

bool InClub(double x, double y) {
  // Three leaves and a smaller circle in the middle, which closes the gap they leave between them.
  if (InCircle(x, y, 0, -0.48, 0.4) || InCircle(x, y, -0.5, 0.08, 0.4) || InCircle(x, y, 0.5, 0.08, 0.4) ||
      InCircle(x, y, 0, 0.0, 0.25))
    return true;
  return y >= 0.1 && y <= 1.0 && std::abs(x) <= 0.08 + (y - 0.1) * 0.35;
}

bool InDiamond(double x, double y) { return std::abs(x) / 0.78 + std::abs(y) <= 1.0; }

void DrawStar(Bitmap& target, double cx, double cy, double size, uint32_t colour) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart alternate between the full radius and 0.4 of it. At i = 0 the
    // sine is 0 and the cosine 1, so the first tip points straight up.
    const double a = 3.14159265358979 * i / 5, r = (i % 2 ? 0.4 : 1.0) * size / 2;
    points.emplace_back(cx + r * std::sin(a), cy - r * std::cos(a));
  }
  target.FillPolygon(points, colour);
}

// The rank and a small pip, top-left, into a corner of w x h.
void DrawIndex(Bitmap& card, int face, int x, int y, int index_height, TextPainter& text) {
  const uint32_t ink = InkOf(face);
  if (face >= 52) {
    TextStyle s{index_height, true, ink};
    text.DrawVertical(card, face == 52 ? "小王" : "大王", x + index_height / 2, y, s);
    return;
  }
  std::string rank = RankText(face);
  TextStyle s{index_height, true, ink};
  // A rank narrower than the column of index_height * 2 / 3 starts at x; a wider one moves left by
  // half the excess. At height 18 the column is 12, so a rank 16 wide starts at x - 2.
  const int width = std::max(text.Width(rank, s), index_height * 2 / 3);
  // "10" is squeezed so that it stays as wide as the other ranks.
  if (rank == "10") {
    Bitmap wide(text.Width(rank, s) + 2, index_height + 2);
    text.Draw(wide, rank, 0, 0, s);
    card.DrawScaled(wide, x - 1, y, index_height * 3 / 4 + 2, index_height + 2);
  } else {
    text.Draw(card, rank, x + (index_height * 2 / 3 - width) / 2, y, s);
  }
  const double pip = index_height * 0.72;
  DrawSuit(card, face / 13, x + index_height / 3.0, y + index_height + pip / 2 + 1, pip, ink);
}

}  // namespace

std::string RankText(int face) {
  if (face < 0 || face >= 52) return {};
  static const char* const kRanks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
  return kRanks[face % 13];
}

// Suits 0 and 2, diamonds and hearts, are red: face 30 gives 30 / 13 = 2, a heart. Of the jokers
// only 53 is red.
bool IsRedFace(int face) { return face == 53 || (face < 52 && (face / 13 == 0 || face / 13 == 2)); }

void DrawSuit(Bitmap& target, int suit, double cx, double cy, double size, uint32_t colour) {
  const double h = size / 2;
  auto inside = [=](double x, double y) {
    // Maps the point to the unit square: with centre 50 and size 20, x = 60 gives u = 1, the
    // right-hand end.
    const double u = (x - cx) / h, v = (y - cy) / h;
    switch (suit) {
      case 0:
        return InDiamond(u, v);
      case 1:
        return InClub(u, v);
      case 2:
        return InHeart(u, v);
      default:
        return InSpade(u, v);
    }
  };
  target.FillShape(cx - h, cy - h, cx + h, cy + h, colour, inside);
}

Bitmap CardFace(int face, int w, int h, TextPainter& text) {
  Bitmap card(w, h);
  const double radius = std::max(3.0, w / 12.0);
  card.FillRoundRect(0, 0, w, h, radius, kEdge);
  // One pixel smaller on each side, with a radius one less, so the edge colour stays visible as a
  // thin border.
  card.FillRoundRect(1, 1, w - 2, h - 2, radius - 1, kPaper);
  const int index = std::max(10, int(std::lround(h * 0.19)));
  const int margin = std::max(2, w / 18);
  DrawIndex(card, face, margin, margin, index, text);
  // The same corner turned half round at the bottom right.
  Bitmap corner = card.Crop(0, 0, w / 2, h / 2);
  Bitmap turned(corner.Width(), corner.Height());
  for (int y = 0; y < corner.Height(); ++y)
    for (int x = 0; x < corner.Width(); ++x)
      turned.At(corner.Width() - 1 - x, corner.Height() - 1 - y) = corner.At(x, y);
  // Only the index itself is copied, not the paper around it.
  for (int y = 0; y < turned.Height(); ++y)
    for (int x = 0; x < turned.Width(); ++x) {
      uint32_t p = turned.At(x, y);
      // Paper, edge and transparent pixels are left out, so the border and rounded corner already
      // drawn at the bottom right stay.
      if (p == kPaper || p == kEdge || (p >> 24) == 0) continue;
      // Limits the copy to a box around the index. A 75 x 105 card has index 20 and margin 4: the
      // box is 24 x 42, and the pip ends 4 + 20 + 1 + 14.4 = 39.4 from the card's edge, inside it.
      if (x < turned.Width() - index * 1.2 || y < turned.Height() - index * 2.1) continue;
      card.At(w - turned.Width() + x, h - turned.Height() + y) = p;
    }

  const uint32_t ink = InkOf(face);
  const double cx = w / 2.0 + w * 0.06, cy = h / 2.0;
  if (face >= 52) {
    DrawStar(card, cx, cy - h * 0.05, w * 0.62, face == 52 ? Rgb(0x3A3A3A) : Rgb(0xD4A017));
    if (face == 53) DrawStar(card, cx, cy - h * 0.05, w * 0.3, kRed);
    TextStyle s{std::max(7, h / 10), true, ink};
    text.DrawCentred(card, "JOKER", int(cx - w * 0.4), int(cy + h * 0.22), int(w * 0.8), s.height + 2, s);
    return card;
  }
  const int rank = face % 13;
  // Ranks count from the two, so 9 to 11 are J, Q and K, and 12 is the ace, which gets one larger
  // suit and no small pips.
  if (rank >= 9 && rank <= 11) {
    // Court cards: a framed panel with the letter and the suit.
    const int fx = int(w * 0.28), fy = int(h * 0.2), fw = int(w * 0.56), fh = int(h * 0.6);
    card.FillRoundRect(fx, fy, fw, fh, 3, Shade(ink, 0.85));
    card.FillRect(fx, fy, fw, 1, ink);
    card.FillRect(fx, fy + fh - 1, fw, 1, ink);
    card.FillRect(fx, fy, 1, fh, ink);
    card.FillRect(fx + fw - 1, fy, 1, fh, ink);
    TextStyle s{int(fh * 0.5), true, ink};
    text.DrawCentred(card, RankText(face), fx, fy + 1, fw, fh / 2 + 2, s);
    DrawSuit(card, face / 13, fx + fw / 2.0, fy + fh * 0.72, fw * 0.45, ink);
  } else {
    DrawSuit(card, face / 13, cx, cy, rank == 12 ? w * 0.55 : w * 0.42, ink);
    if (rank != 12) {
      // The count of the rank as small pips around the big one.
      const int count = rank + 2;
      const double pip = w * 0.14;
      for (int i = 0; i < count && i < 10; ++i) {
        // Equal steps from straight up: a four has rank 2 and count 4, so its pips stand at the
        // top, right, bottom and left.
        double a = 2 * 3.14159265358979 * i / count - 3.14159265358979 / 2;
        DrawSuit(card, face / 13, cx + std::cos(a) * w * 0.3, cy + std::sin(a) * h * 0.3, pip, ink);
      }
    }
  }
  return card;
}

Bitmap CardBack(int w, int h, TextPainter& text) {
  Bitmap card(w, h);
  const double radius = std::max(3.0, w / 12.0);
  card.FillRoundRect(0, 0, w, h, radius, kEdge);
  card.FillRoundRect(1, 1, w - 2, h - 2, radius - 1, Rgb(0xF4F4F4));
  const int m = std::max(3, w / 14);
  Bitmap field(w - 2 * m, h - 2 * m);
  field.VerticalGradient(0, 0, field.Width(), field.Height(), Rgb(0x1F4E9C), Rgb(0x12306A));
  // A diamond lattice.
  const double step = std::max(6.0, w / 7.0);
  // Starting one field height to the left brings in the slanting lines that enter through the left
  // side; from 0 that part would lack them.
  for (double d = -field.Height(); d < field.Width() + field.Height(); d += step) {
    field.Line(d, 0, d + field.Height(), field.Height(), 1.0, Argb(0x70, 0x9CC3FF));
    field.Line(d, field.Height(), d + field.Height(), 0, 1.0, Argb(0x70, 0x9CC3FF));
  }
  // The field has square corners, so the mask's alpha, brought to 0..1, rounds them as it is
  // blended onto the card.
  Bitmap mask(field.Width(), field.Height());
  mask.FillRoundRect(0, 0, field.Width(), field.Height(), radius / 2, 0xFFFFFFFF);
  for (int y = 0; y < field.Height(); ++y)
    for (int x = 0; x < field.Width(); ++x) card.Blend(m + x, m + y, field.At(x, y), (mask.At(x, y) >> 24) / 255.0);
  const double ex = w / 2.0, ey = h / 2.0;
  card.FillEllipse(ex, ey, w * 0.3, h * 0.2, Rgb(0xF2D37A));
  card.FillEllipse(ex, ey, w * 0.3 - 1.5, h * 0.2 - 1.5, Rgb(0x8E1B1B));
  TextStyle s{std::max(10, int(h * 0.22)), true, Rgb(0xF2D37A)};
  text.DrawCentred(card, "鸦", int(ex - w * 0.3), int(ey - h * 0.2), int(w * 0.6), int(h * 0.4), s);
  return card;
}

Bitmap CardCorner(int face, int w, int h, TextPainter& text) {
  Bitmap c(w, h);
  c.FillRoundRect(0, 0, w, h, 2, kEdge);
  c.FillRoundRect(1, 1, w - 2, h - 2, 1.5, kPaper);
  const uint32_t ink = InkOf(face);
  if (face >= 52) {
    DrawStar(c, w / 2.0, h / 2.0, w - 3, face == 52 ? kBlack : kRed);
    return c;
  }
  std::string rank = RankText(face);
  TextStyle s{h / 2, true, ink};
  Bitmap r(text.Width(rank, s) + 2, s.height + 2);
  text.Draw(r, rank, 1, 0, s);
  // The rank keeps its own width unless it would cover the side borders: on a corner 20 wide, a
  // rank 24 wide is squeezed to 18.
  const int rw = std::min(r.Width(), w - 2);
  c.DrawScaled(r, (w - rw) / 2, 1, rw, s.height + 1);
  DrawSuit(c, face / 13, w / 2.0, h * 0.74, h * 0.42, ink);
  return c;
}

}  // namespace skin
