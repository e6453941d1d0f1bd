/*
 * Builds the pack of the main window's pictures: frame, side panel, message boxes, match display,
 * replay board and scroll bars. FramePack is one table of rows, each giving a picture's name and
 * how to make it, and AddRows turns the table into the pack's images. Stock shapes are described
 * by the row itself; the rest are Drawn rows that name one of the functions above. Those functions
 * share the signature (SkinArt&, int) so that one kind of row can hold them all, the int choosing
 * the variant. The colours shared between pictures are constants at the top.
 */
#include "tools/qp-skin-builder/frame_pack.h"

#include <cmath>
#include <string>

#include "tools/qp-skin-builder/art_rows.h"

namespace skin {
namespace {

// The window edges and the splitter bar are all shades of this one colour, so changing it
// recolours them together.
constexpr uint32_t kTitle = Rgb(0x1F5A3A);
// The base of the side panel's bars and of several boards' titles; SystemBar shades it both ways.
constexpr uint32_t kPanel = Rgb(0x2D6A4F);
// The body of boards whose texts the program writes in light colours.
constexpr uint32_t kNightTop = Rgb(0x203A4C), kNightBottom = Rgb(0x142433);
// For the title bar's buttons other than the red close button, drawn signs and captions alike, so
// they look like one row.
constexpr uint32_t kTitleButton = Rgb(0x3C7A5A);
constexpr uint32_t kScrollThumb = Rgb(0x6FA07F);
// The thickness of tracks, thumbs and arrow buttons alike, so that they line up. The row 滚动角
// repeats it as a plain 14 and has to follow a change.
constexpr int kScrollThick = 14;

// The match display's ribbons, and its texts with their outlines.
struct MatchColours {
  // The red ribbon backs the messages of a match that is under way or over; the grey one those
  // that tell the player he is out of it, such as a late, cancelled or rejected entry.
  uint32_t ribbon = Rgb(0x8E2B2B), grey = Rgb(0x555555);
  uint32_t countdown = Rgb(0xFFE066), countdown_outline = Argb(0xE0, 0x402000);
  uint32_t rank = Rgb(0xC8102E), rank_outline = Argb(0xC0, 0xFFFFFF);
};

// Title-bar buttons: small squares with a drawn sign.
SkinImage TitleButton(SkinArt& art, int kind) {
  const uint32_t colour = kind == 0 ? kRedButton : kTitleButton;
  return art.Button(
      22, 19, colour,
      [kind](Bitmap& f, ButtonState) {
        const uint32_t w = Rgb(0xFFFFFF);
        switch (kind) {
          case 0:  // close
            f.Line(7, 5, 15, 13, 2, w);
            f.Line(15, 5, 7, 13, 2, w);
            break;
          case 1:  // fit: two overlapping windows
            // Both are outlines, so the back window, up and to the right, shows through the front
            // one.
            f.FrameRect(8, 4, 8, 7, w);
            f.FrameRect(5, 7, 8, 7, w);
            break;
          case 2:  // maximise
            f.FrameRect(6, 4, 10, 10, w);
            // A second line right under the top edge thickens it into a title bar.
            f.FillRect(6, 5, 10, 1, w);
            break;
          default:  // minimise
            f.FillRect(6, 12, 10, 2, w);
            break;
        }
      },
      3);
}

// A nine-slice template: frame 0 an opaque border around a clear hole (with
// a title band when `title`), frame 1 the body.
SkinImage BoxTemplate(bool title, uint32_t colour) {
  // Without a title the top edge is as thick as the other sides. The hole is 84 pixels wide, and
  // 62 high with the title band (96 - 28 - 6) or 84 without.
  const int w = 96, h = 96, border = 6, top = title ? 28 : border;
  Bitmap frame(w, h);
  frame.Panel(0, 0, w, h, 7, Shade(colour, -0.55), Shade(colour, 0.25), Shade(colour, -0.1));
  frame.ClearRect(border, top, w - 2 * border, h - top - border);
  // The dark ring lies one pixel outside the hole on each side. Clearing the hole again afterwards
  // makes sure that nothing of the ring is left inside it, whatever the outline covers.
  frame.FrameRect(border - 1, top - 1, w - 2 * border + 2, h - top - border + 2, Shade(colour, -0.5));
  frame.ClearRect(border, top, w - 2 * border, h - top - border);
  // The order counts: the border must come first and the body second, both of the same size.
  return SkinArt::Stack({frame, Strip(w, h, kPaperTop, kPaperBottom)});
}

// The title bar's pattern: left (0), middle (1) or right (2) part.
// The left pattern keeps its diamonds right of the title canvas (200 wide).
SkinImage FramePattern(SkinArt&, int part) {
  const int w = part == 1 ? 160 : part == 0 ? 290 : 120;
  Bitmap b(w, 25);
  for (int i = 0; i < 5; ++i) {
    // The left part starts at 216, clear of the title, and ends at 280 + 5 in a width of 290. The
    // right part counts back from its right end, 80 down to 16. The middle one spreads around its
    // centre: 36, 58, 80, 102, 124.
    const double x = part == 0 ? 216 + i * 16 : part == 2 ? w - 40 - i * 16 : w / 2.0 + (i - 2) * 22;
    // Each diamond is fainter than the one before, from alpha 0xB0 to 0x70. As the right part
    // counts backwards, both outer parts fade towards the middle of the bar.
    b.FillPolygon({{x, 6}, {x + 5, 12.5}, {x, 19}, {x - 5, 12.5}}, Argb(0xB0 - i * 0x10, 0xE8C66A));
  }
  if (part == 1) b.FillRect(10, 12, w - 20, 1, Argb(0x60, 0xE8C66A));
  return SkinArt::Single(b);
}

// A small white card with a grey rim, the rim being the larger rectangle left showing.
SkinImage GameIcon(SkinArt& art, int) {
  Bitmap icon(20, 20);
  icon.FillRoundRect(3, 1, 14, 18, 2, Rgb(0x555555));
  icon.FillRoundRect(4, 2, 12, 16, 1.5, Rgb(0xFFFFFF));
  art.Text().DrawCentred(icon, "九", 4, 3, 12, 14, TextStyle{12, true, Rgb(0xC8102E)});
  return SkinArt::Single(icon);
}

SkinImage TableHalo(SkinArt&, int) {
  Bitmap halo(256, 256);
  halo.FillShape(0, 0, 256, 256, Argb(0xFF, 0xFFFFE0),
                 [](double x, double y) { return std::hypot(x - 128, y - 128) < 127; });
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // The half pixel moves the measurement to the pixel's centre, which makes the glow
      // symmetrical. d is 0 in the middle and 1 at the circle's edge.
      const double d = std::hypot(x - 128 + 0.5, y - 128 + 0.5) / 128;
      // The square lets the light run out softly: about 69 in the middle, 17 at d = 0.5 and 0 at
      // the edge. The test for d >= 1 is needed because the square grows again beyond the circle;
      // a corner pixel, with d near 1.41, would otherwise get an alpha of about 11.
      const uint32_t a = d >= 1 ? 0 : uint32_t(70 * (1 - d) * (1 - d));
      halo.At(x, y) = Argb(a, 0xFFFFE0);
    }
  return SkinArt::Single(halo);
}

// `corner`: 1 for the right side, 2 for the bottom.
SkinImage Corner(SkinArt&, int corner) { return SkinArt::Single(TableCorner(48, corner & 1, corner & 2)); }

SkinImage SplitterBar(SkinArt&, int) {
  Bitmap bar(8, 1200);
  bar.HorizontalGradient(0, 0, 8, 1200, Shade(kTitle, -0.2), Shade(kTitle, 0.15));
  // A dark line down the last column sets the bar off from what lies to its right.
  bar.FillRect(7, 0, 1, 1200, Shade(kTitle, -0.5));
  return SkinArt::Single(bar);
}

// Frame 0 is the normal picture and frame 1 the lighter one for hovering.
SkinImage SplitterArrow(SkinArt&, int right) {
  SkinImage arrow;
  for (int hover = 0; hover < 2; ++hover) {
    Bitmap a(6, 85);
    a.FillRoundRect(0, 0, 6, 85, 2, hover ? Rgb(0x4FA36E) : Rgb(0x2F6B4A));
    // x0 is the side of the triangle's base and x1 its tip; swapping the two mirrors the arrow. It
    // is centred at 42.5, half of the height of 85.
    const double x0 = right ? 1.2 : 4.8, x1 = right ? 4.8 : 1.2;
    a.FillPolygon({{x0, 36}, {x1, 42.5}, {x0, 49}}, Rgb(0xFFFFFF));
    arrow.frames.push_back(a);
  }
  return arrow;
}

// Three frames around one colour: lighter to kPanel, plain kPanel, kPanel to darker. The shared
// colour lets them join without a step when stacked in that order.
SkinImage SystemBar(SkinArt&, int) {
  SkinImage bar;
  bar.frames.push_back(SideBlock(260, 24, Shade(kPanel, 0.3), kPanel));
  bar.frames.push_back(Strip(260, 24, kPanel, kPanel));
  bar.frames.push_back(SideBlock(260, 24, kPanel, Shade(kPanel, -0.3)));
  return bar;
}

// One frame for each row colour, in the order of kRows, so reordering the colours changes which
// frame a row gets.
SkinImage MatchListBlock(SkinArt&, int) {
  static const uint32_t kRows[5] = {Rgb(0xFFE8A3), Rgb(0xFFF6DA), Rgb(0xF3EBD2), Rgb(0xE8F3E8), Rgb(0xDCEBDC)};
  SkinImage block;
  for (uint32_t c : kRows) block.frames.push_back(SideBlock(260, 20, Shade(c, 0.2), c));
  return block;
}

// A two-pixel groove `h` high, its lines from `top` for `length` pixels.
SkinImage Groove(int h, int top, int length) {
  Bitmap d(2, h);
  d.FillRect(0, top, 1, length, Rgb(0x8FA88F));
  d.FillRect(1, top, 1, length, Rgb(0xFFFFFF));
  return SkinArt::Single(d);
}
SkinImage SystemDivide(SkinArt&, int) { return Groove(16, 0, 16); }
SkinImage HistoryLine(SkinArt&, int) { return Groove(22, 3, 16); }

// Frame 0 is the yellow block; frames 1 and 2 are plain white and pale green. All three have the
// same size, so one can replace another in a row.
SkinImage UserListBlock(SkinArt&, int) {
  SkinImage block;
  block.frames.push_back(SideBlock(260, 32, Rgb(0xFFF3C4), Rgb(0xFFE28A)));
  block.frames.push_back(Strip(260, 32, Rgb(0xFFFFFF), Rgb(0xFFFFFF)));
  block.frames.push_back(Strip(260, 32, Rgb(0xEEF5EE), Rgb(0xEEF5EE)));
  return block;
}

SkinImage LookOnEye(SkinArt&, int) {
  Bitmap eye(22, 16);
  eye.FillEllipse(11, 8, 10, 6, Rgb(0x3B5B7A));
  // The white is 1.5 pixels narrower and 1.2 lower on each side than the ellipse beneath, which
  // leaves the eye's outline.
  eye.FillEllipse(11, 8, 8.5, 4.8, Rgb(0xFFFFFF));
  eye.FillEllipse(11, 8, 3.5, 3.5, Rgb(0x3B5B7A));
  return SkinArt::Single(eye);
}

SkinImage InputBox(SkinArt&, int) {
  Bitmap box(200, 24);
  // The border is made by drawing twice: the inner rectangle is one pixel smaller on each side
  // with a radius smaller by one, so the rim stays even round the corners. Several pictures here
  // use this.
  box.FillRoundRect(0, 0, 200, 24, 3, Rgb(0x7F9F8F));
  box.FillRoundRect(1, 1, 198, 22, 2, Rgb(0xFFFFFF));
  return SkinArt::Single(box);
}

// The silver (0) and safe-box (1) coins.
SkinImage Coin(SkinArt& art, int safe_box) {
  Bitmap coin(24, 24);
  coin.FillEllipse(12, 12, 11, 11, Rgb(0xB8860B));
  coin.FillEllipse(12, 12, 9.5, 9.5, Rgb(0xF2C94C));
  art.Text().DrawCentred(coin, safe_box ? "箱" : "银", 0, 0, 24, 24, TextStyle{13, true, Rgb(0x7A4A00)});
  return SkinArt::Single(coin);
}

SkinImage MessageBox(SkinArt&, int) { return BoxTemplate(true, Rgb(0x2F6B8F)); }
SkinImage NoticeBox(SkinArt&, int) { return BoxTemplate(false, Rgb(0x8F6B2F)); }

SkinImage NoticePortraitFrame(SkinArt&, int) {
  Bitmap frame(36, 36);
  frame.FillRoundRect(0, 0, 36, 36, 4, Rgb(0x8F6B2F));
  // Leaves a rim of two pixels and a clear hole of 32 x 32 for the portrait to show through.
  frame.ClearRect(2, 2, 32, 32);
  return SkinArt::Single(frame);
}

SkinImage SafeBoxAdvert(SkinArt& art, int) {
  Bitmap ad(330, 60);
  ad.Panel(0, 0, 330, 60, 6, Rgb(0x8A5A00), Rgb(0xFFE28A), Rgb(0xF2B441));
  art.Text().DrawCentred(ad, "保险箱  安全存取银两", 0, 0, 330, 60, Caption(20, Rgb(0x7A2E00), Argb(0xA0, 0xFFFFFF)));
  return SkinArt::Single(ad);
}

SkinImage SafeBoxFrame(SkinArt&, int) {
  Bitmap line(320, 50);
  line.FillRoundRect(0, 0, 320, 50, 5, Rgb(0xB89A5A));
  line.FillRoundRect(1, 1, 318, 48, 4, Argb(0x40, 0xFFF8E0));
  line.ClearRect(3, 3, 314, 44, Argb(0x30, 0xFFF8E0));
  return SkinArt::Single(line);
}

// Sixteen badges of one size; frame n carries the number n + 1.
SkinImage Grades(SkinArt& art, int) {
  SkinImage duan;
  for (int grade = 0; grade < 16; ++grade) {
    Bitmap b(20, 20);
    // The weight runs from 0 for the first grade to 1 for the last, from brown to gold. The
    // divisor is a double on purpose: in whole numbers the first fifteen would all get 0.
    const uint32_t c = Mix(Rgb(0x8C6B3F), Rgb(0xE0B000), grade / 15.0);
    // The larger, darker polygon stays visible as a rim around the second one.
    b.FillPolygon({{10, 0.5}, {19, 4}, {17, 14}, {10, 19.5}, {3, 14}, {1, 4}}, Shade(c, -0.4));
    b.FillPolygon({{10, 2}, {17.5, 5}, {15.8, 13.3}, {10, 18}, {4.2, 13.3}, {2.5, 5}}, c);
    art.Text().DrawCentred(b, std::to_string(grade + 1), 0, 1, 20, 18, TextStyle{11, true, Rgb(0xFFFFFF)});
    duan.frames.push_back(b);
  }
  return duan;
}

// Unscoped, so that a value converts to the plain int that a Drawn row passes on to ReplayButton.
enum ReplayGlyph { kPlay, kStop, kReset, kPreStep, kNextStep, kOpenFile };

SkinImage ReplayButton(SkinArt& art, int glyph) {
  return art.Button(32, 28, Rgb(0x4A6278), [glyph](Bitmap& f, ButtonState) {
    const uint32_t w = Rgb(0xFFFFFF);
    // kStop is drawn as two upright bars and kReset as a square. The default draws the folder of
    // kOpenFile, and would do so for a new value without a case of its own.
    switch (glyph) {
      case kPlay: f.FillPolygon({{12, 7}, {22, 14}, {12, 21}}, w); break;
      case kStop:
        f.FillRect(11, 7, 4, 14, w);
        f.FillRect(18, 7, 4, 14, w);
        break;
      case kReset: f.FillRect(10, 8, 12, 12, w); break;
      case kPreStep:
        f.FillRect(9, 8, 3, 12, w);
        f.FillPolygon({{22, 8}, {13, 14}, {22, 20}}, w);
        break;
      case kNextStep:
        f.FillPolygon({{10, 8}, {19, 14}, {10, 20}}, w);
        f.FillRect(20, 8, 3, 12, w);
        break;
      default:  // open file
        f.FillRect(8, 10, 16, 11, w);
        f.FillRect(8, 8, 7, 3, w);
        break;
    }
  });
}

SkinImage ReplayProgress(SkinArt&, int) {
  SkinImage bar;
  Bitmap back(200, 8);
  back.FillRoundRect(0, 0, 200, 8, 4, Rgb(0x1C2833));
  Bitmap fill(200, 8);
  fill.FillRoundRect(0, 0, 200, 8, 4, Rgb(0x3FBF7F));
  fill.FillRect(4, 1, 192, 2, Argb(0x80, 0xFFFFFF));
  // Track first, fill second. Both have the same size and rounding, so the fill covers the track
  // exactly wherever it is shown.
  bar.frames = {back, fill};
  return bar;
}

// The knob at the end of the fill, taller than the bar so it is easy to take.
SkinImage ReplayKnob(SkinArt&, int) {
  // At 18 pixels against the bar's 8, the knob stands out 5 above and 5 below when centred on it.
  Bitmap knob(12, 18);
  knob.FillRoundRect(0, 0, 12, 18, 4, Rgb(0xD0D8E0));
  knob.FillRoundRect(1, 1, 10, 16, 3, Rgb(0xFFFFFF));
  knob.FillRect(5, 4, 2, 10, Rgb(0x3FBF7F));
  return SkinArt::Single(knob);
}

// Scroll bars: tracks and thumbs stretch around a cap of 4 / 5 pixels.
SkinImage ScrollTrack(SkinArt&, int vertical) {
  // The length along the bar; the thickness is kScrollThick. A vertical bar just swaps width and
  // height.
  const int len = 40;
  Bitmap b(vertical ? kScrollThick : len, vertical ? len : kScrollThick);
  b.FillRoundRect(0, 0, b.Width(), b.Height(), 4, Rgb(0xB8C8B8));
  b.FillRoundRect(1, 1, b.Width() - 2, b.Height() - 2, 3, Rgb(0xE4ECE4));
  SkinImage image = SkinArt::Single(b);
  // The slice is stored as the cap less half the length, rounded up: 4 - 20 = -16 for a length of
  // 40. It must be worked out from the same len as the bitmap, or the caps would be cut in the
  // wrong place.
  image.slice = int16_t(4 - (len + 1) / 2);
  return image;
}

SkinImage ScrollThumb(SkinArt&, int vertical) {
  const int len = 30;
  SkinImage image;
  // Three frames of one size: the normal colour, a lighter and a darker one.
  for (int s = 0; s < 3; ++s) {
    Bitmap b(vertical ? kScrollThick : len, vertical ? len : kScrollThick);
    const uint32_t c = s == 0 ? kScrollThumb : s == 1 ? Rgb(0x8CC09C) : Rgb(0x4F805F);
    // Starts one pixel in on each side, so the thumb is 12 thick in a track of 14 and the track's
    // rim stays visible beside it.
    b.FillRoundRect(1, 1, b.Width() - 2, b.Height() - 2, 4, Shade(c, -0.35));
    b.FillRoundRect(2, 2, b.Width() - 4, b.Height() - 4, 3, c);
    image.frames.push_back(b);
  }
  // As for the track, with a cap of 5: 5 - 15 = -10 for a length of 30.
  image.slice = int16_t(5 - (len + 1) / 2);
  return image;
}

SkinImage ScrollGrip(SkinArt&, int vertical) {
  Bitmap b(8, 8);
  // Three lines at 1, 4 and 7 in a picture of 8, drawn across the direction in which the thumb
  // moves.
  for (int i = 0; i < 3; ++i) {
    if (vertical)
      b.FillRect(0, 1 + i * 3, 8, 1, Rgb(0xE8F4EC));
    else
      b.FillRect(1 + i * 3, 0, 1, 8, Rgb(0xE8F4EC));
  }
  return SkinArt::Single(b);
}

SkinImage Felt(SkinArt&, int) { return SkinArt::Single(FeltTile(128)); }

}  // namespace

// Makes a green tile whose noise is computed from x and y alone, so each run gives the same
// picture.
Bitmap FeltTile(int size) {
  Bitmap b(size, size);
  // Per-pixel noise only, so the tile repeats without seams.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Unsigned arithmetic is needed here: the products overflow and wrap, which is well defined
      // for uint32_t and part of the mixing.
      uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
      h = (h ^ (h >> 13)) * 0x5bd1e995u;
      // Takes the top eight bits, where the multiplication mixes best, and maps them to -6 ... 6.
      const int n = int((h >> 24) % 13) - 6;
      // Each fourth diagonal gets 5 more green, like a thread. The diagonals only meet across the
      // tile's edges if the size is a multiple of 4, as 128 is.
      const int weave = ((x + y) % 4 == 0) ? 5 : 0;
      // The noise is the same for all three channels, so it changes brightness more than hue.
      // Green, for example, stays between 104 and 121.
      b.At(x, y) = Rgb(uint32_t(std::clamp(28 + n, 0, 255)) << 16 | uint32_t(std::clamp(110 + n + weave, 0, 255)) << 8 |
                       uint32_t(std::clamp(62 + n, 0, 255)));
    }
  return b;
}

Bitmap TableCorner(int size, bool right, bool bottom) {
  Bitmap b(size, size);
  const uint32_t gold = Rgb(0xD9B45A);
  // Drawn for the top-left corner, then mirrored.
  for (int k = 0; k < 3; ++k) {
    // Three arcs, each smaller and fainter: for a size of 48 the radii are about 45.6, 35 and
    // 24.5, with alpha 0xE0, 0xB0 and 0x80.
    const double r = size * (0.95 - 0.22 * k);
    b.FillShape(0, 0, size, size, Argb(0xE0 - 0x30 * k, gold), [=](double x, double y) {
      // Measured from the corner of the picture that faces the table's middle, so the arcs bulge
      // towards the outer corner. Each is a ring two pixels wide.
      const double d = std::hypot(size - x, size - y);
      return d >= r - 2 && d <= r;
    });
  }
  b.FillRect(2, 2, size - 4, 2, Argb(0xD0, gold));
  b.FillRect(2, 2, 2, size - 4, Argb(0xD0, gold));
  b.FillEllipse(9, 9, 4, 4, Rgb(0xF2D37A));
  // Mirroring needs a second bitmap: done in place, it would overwrite pixels that are still to be
  // read. For a size of 48, column 2 goes to column 45 when right is set.
  Bitmap out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out.At(right ? size - 1 - x : x, bottom ? size - 1 - y : y) = b.At(x, y);
  return out;
}

SkinPack FramePack(SkinArt& art) {
  using namespace row;
  constexpr MatchColours m;
  // The row makers share names such as Strip and SideBlock with the drawing helpers used above;
  // the picture's name as first argument is what selects the row. A row like Drawn("btnFrameMax",
  // TitleButton, 2) stands for TitleButton(art, 2). The array takes its length from the list, so a
  // picture is added by adding a row.
  const ArtRow rows[] = {
      // Window frame and title bar.
      SideBlock("Frame_Top", 16, 25, Shade(kTitle, 0.25), Shade(kTitle, -0.25)),
      Strip("Frame_Bottom", 16, 4, Shade(kTitle, -0.1), Shade(kTitle, -0.4)),
      Strip("Frame_Left", 4, 16, Shade(kTitle, -0.2), Shade(kTitle, -0.2)),
      Strip("Frame_Right", 4, 16, Shade(kTitle, -0.2), Shade(kTitle, -0.2)),
      Drawn("FramePatternLeft", FramePattern, 0),
      Drawn("FramePatternMiddle", FramePattern, 1),
      Drawn("FramePatternRight", FramePattern, 2),
      Drawn("GameIcon", GameIcon),
      Drawn("btnFrameClose", TitleButton, 0),
      Drawn("btnFrameFit", TitleButton, 1),
      Drawn("btnFrameMax", TitleButton, 2),
      Drawn("btnFrameMin", TitleButton, 3),
      Caption("btnSet2", 22, 19, "设", kTitleButton, 13),
      Caption("btnHelp2", 22, 19, "?", kTitleButton, 13),
      Caption("btnShop2", 22, 19, "商", kTitleButton, 13),

      // Table background of the frame body.
      Drawn("TablePatten", Felt),
      Drawn("TableHalo", TableHalo),
      Drawn("TableCornerLT", Corner, 0),
      Drawn("TableCornerRT", Corner, 1),
      Drawn("TableCornerLB", Corner, 2),
      Drawn("TableCornerRB", Corner, 3),

      // Splitter.
      Drawn("左右分隔条_bg", SplitterBar),
      Drawn("箭头右", SplitterArrow, 1),
      Drawn("箭头左", SplitterArrow, 0),

      // Side-panel layer and its bars.
      Drawn("bit_SystemBar", SystemBar),
      SideBlock("SystemOperateBar", 260, 30, Shade(kPanel, 0.2), Shade(kPanel, -0.1)),
      // The bar writes the match's name at its top itself, in light colours like its status line.
      Board("SystemMatchListBar", 284, 340, "", kPanel, kNightTop, kNightBottom),
      Digits("digitUserRank", 9, 14, Rgb(0xC8102E), 0),
      Digits("digitUserRest", 9, 14, Rgb(0x1F5A3A), 0),
      Glyphs("bitDivision", "/", 9, 14, Rgb(0x333333), 0),
      Drawn("MatchListBlock", MatchListBlock),
      SideBlock("SystemUserListBar", 260, 20, Rgb(0xE6EFE6), Rgb(0xC4D8C4)),
      Drawn("SystemDivide", SystemDivide),
      Drawn("UserListBlock", UserListBlock),
      Drawn("bit_LookOn", LookOnEye),
      Strip("滚动角", 14, 14, Rgb(0xD8E4D8), Rgb(0xC0D2C0)),
      Caption("btnAdvertTab", 80, 26, "活动公告", kGreen, 12),
      Caption("btnScoreTab", 80, 26, "积分记录", kGreen, 12),
      Caption("btnDepositTab", 80, 26, "银两记录", kGreen, 12),
      SideBlock("bitHistoryTitle", 200, 22, Rgb(0xDDEBD6), Rgb(0xBFD6B4)),
      Drawn("jf_line", HistoryLine),
      SideBlock("SystemInputBar", 280, 62, Shade(kPanel, 0.25), Shade(kPanel, -0.15)),
      Drawn("InputBoxBkg", InputBox),
      Arrow("btnQuickChat", 22, 22, 90, kGreen),
      Caption("btnSendChat", 48, 22, "发送", kOrange, 12),
      Caption("btnFace", 24, 24, "笑", kGold, 14),
      Caption("qp清屏按钮", 24, 24, "清", kGreen, 14),
      Caption("qp截屏按钮", 24, 24, "截", kGreen, 14),
      Caption("qp投诉按钮", 24, 24, "诉", kGreen, 14),
      Caption("qp保险箱按钮", 24, 24, "箱", kGold, 14),
      Drawn("快速设银图标", Coin, 0),
      Drawn("保险箱图标", Coin, 1),

      // Message boxes, notice boxes, safe-box panels.
      Drawn("系统信息框模板", MessageBox),
      Drawn("系统通知框模板", NoticeBox),
      Caption("系统信息框_确定", 72, 26, "确定", kBlue),
      Caption("系统信息框_取消", 72, 26, "取消", kGrey),
      Close("系统信息框_关闭", 20),
      Drawn("系统通知框_头像背景", NoticePortraitFrame),
      Caption("同意", 72, 26, "同意", kGreen),
      Caption("拒绝", 72, 26, "拒绝", kRedButton),
      Caption("查看成绩", 84, 26, "查看成绩", kBlue),
      Caption("退出", 72, 26, "退出", kGrey),
      // The keypad's keys are sized 34 x 30 and scale their caption canvas,
      // made at the picture's size, with them: at any other size "确定"
      // would come out squeezed. The dialogs' two-character captions fit too.
      Plain("系统通知框_按钮", 34, 30, kBlue),
      Plain("保险箱按钮", 100, 28, kGold),
      Drawn("保险箱广告", SafeBoxAdvert),
      Drawn("保险箱框线", SafeBoxFrame),

      // System board, quit board, player detail.
      // The system board's notices are white: its body is dark.
      Board("bit_systemboard", 280, 190, "系统消息", kPanel, kNightTop, kNightBottom),
      Label("bit_SureQuit", "确定要退出比赛吗？", 16, Rgb(0xFFE9A8)),
      Caption("btn_gameset_ok", 64, 26, "确定", kBlue),
      Caption("btn_gameset_cancel", 64, 26, "取消", kGrey),
      Board("bit_playerdetail", 330, 320, "玩家信息", kPanel, kPaperTop, kPaperBottom),
      Close("btn_redcrossEx", 20),
      Caption("btn_buycharacter", 100, 28, "购买形象", kOrange),
      Drawn("bit_Duan", Grades),

      // Match display.
      Banner("animation_WaitArrangeTable", "正在配桌，请稍候…", 260, 48, m.ribbon),
      Banner("animation_WaitCaclRank", "正在计算排名…", 260, 48, m.ribbon),
      Banner("animation_WaitFinal", "等待决赛开始…", 260, 48, m.ribbon),
      Banner("animation_NoSignUp", "您还没有报名", 260, 48, m.ribbon),
      Banner("bit_Washout", "您已被淘汰", 260, 48, m.grey),
      Banner("bit_MatchEnd", "比赛已结束", 260, 48, m.ribbon),
      Banner("bit_MatchLate", "报名已截止", 260, 48, m.grey),
      Banner("bit_SystemCancel", "比赛已被系统取消", 260, 48, m.grey),
      Banner("bit_SelfCancel", "您已退出报名", 260, 48, m.grey),
      Banner("bit_WaitSignUpCheck", "报名审核中…", 260, 48, m.ribbon),
      Banner("bit_SystemRejected", "报名未通过", 260, 48, m.grey),
      Banner("bit_MatchStarted", "比赛已经开始", 260, 48, m.ribbon),
      Banner("animation_MatchBegin", "比赛开始", 300, 70, Rgb(0xC0392B), 8, 120),
      // Shown once and left at the table's third, over the result dialog
      // centred at three fifths: both low enough to stay apart on a 525-high table.
      Banner("animation_MatchEnd", "比赛结束", 300, 40, Rgb(0x2C3E50), 8, 120),
      Banner("animation_autoplaying", "托管中…", 160, 40, Rgb(0x1F6F8B), 4, 250),
      Caption("btn_signup", 96, 32, "报名", kOrange),
      Caption("btn_giveup", 84, 28, "放弃比赛", kGrey),
      Glyphs("word_waitmatchstart", "比赛倒计时:天时分秒小报名费银两通宝", 24, 28, m.countdown, m.countdown_outline),
      Digits("digit_waitmatchstart", 14, 28, m.countdown, m.countdown_outline),
      Glyphs("word_washturn", "定局淘汰第轮", 24, 28, m.countdown, m.countdown_outline),
      Glyphs("word_resttable", "还有桌游戏中前名晋级，", 24, 28, m.countdown, m.countdown_outline),
      // The rewards are written white, yellow and cyan.
      Board("MatchResultDlg", 300, 240, "比赛结果", m.ribbon, kNightTop, kNightBottom),
      Digits("digit_MatchRank", 16, 24, m.rank, m.rank_outline),
      Glyphs("char_第", "第", 32, 24, m.rank, m.rank_outline),
      Glyphs("char_名", "名", 32, 24, m.rank, m.rank_outline),
      Caption("btn_Award", 96, 30, "领取奖励", kOrange),
      Caption("btn_ExChange", 96, 30, "兑换奖品", kBlue),

      // Replay board.
      Board("Rep_bitBoard", 520, 40, "", Rgb(0x34495E), Rgb(0x4A6278), Rgb(0x2C3E50)),
      Drawn("Rep_btnPlay", ReplayButton, kPlay),
      Drawn("Rep_btnStop", ReplayButton, kStop),
      Drawn("Rep_btnReset", ReplayButton, kReset),
      Drawn("Rep_btnPreStep", ReplayButton, kPreStep),
      Drawn("Rep_btnNextStep", ReplayButton, kNextStep),
      Drawn("Rep_btnOpenFile", ReplayButton, kOpenFile),
      Drawn("Rep_Rrogressbar", ReplayProgress),
      Drawn("Rep_ProgressKnob", ReplayKnob),

      // Scroll bars.
      Drawn("ScrollBar_VertBack", ScrollTrack, 1),
      Drawn("ScrollBar_VertBtn", ScrollThumb, 1),
      Drawn("ScrollBar_VertPattern", ScrollGrip, 1),
      Arrow("ScrollBar_VertUpBtn", kScrollThick, kScrollThick, 270, kScrollThumb),
      Arrow("ScrollBar_VertDownBtn", kScrollThick, kScrollThick, 90, kScrollThumb),
      Drawn("ScrollBar_HorzBack", ScrollTrack, 0),
      Drawn("ScrollBar_HorzBtn", ScrollThumb, 0),
      Drawn("ScrollBar_HorzPattern", ScrollGrip, 0),
      Arrow("ScrollBar_HorzLeftBtn", kScrollThick, kScrollThick, 180, kScrollThumb),
      Arrow("ScrollBar_HorzRightBtn", kScrollThick, kScrollThick, 0, kScrollThumb),
  };
  SkinPack p("frame.qzr");
  // The rows only describe the pictures; art is handed over here to draw them into the pack.
  AddRows(art, p, rows);
  return p;
}

}  // namespace skin
