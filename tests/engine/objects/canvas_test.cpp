// Canvas drawing: fills, lines, rectangles, borders, colour operations,
// images, resizing and text, each clipped to the surface.
#include "engine/objects/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/blit/blit_sampling.h"
#include "engine/objects/markup_text_renderer.h"

namespace {

constexpr uint32_t kRedRef = 0x0000ff, kGreenRef = 0x00ff00, kBlueRef = 0xff0000;

// A w x h opaque 32-bit image whose rows are coloured by `row_colour(y)`
// (a COLORREF).
struct RowImage {
  template <class F>
  RowImage(int w, int h, F row_colour) : pixels(size_t(w) * h * 4) {
    for (int y = 0; y < h; ++y) {
      const uint32_t c = row_colour(y);
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
        p[0] = (c >> 16) & 0xff;
        p[1] = (c >> 8) & 0xff;
        p[2] = c & 0xff;
        p[3] = 255;
      }
    }
    data.width = uint16_t(w);
    data.height = uint16_t(h);
    data.pixels = pixels.data();
    data.byte_size = uint32_t(pixels.size());
    data.frame_count = 1;
    data.flags = IMAGE_ALPHA;
    data.frames_per_row = 1;
    desc.image = &data;
    desc.width = w;
    desc.height = h;
    desc.matte_color = kNoColor;
  }
  std::vector<uint8_t> pixels;
  ImageData data;
  ImageDesc desc;
};

class CanvasTest : public ::testing::Test {
 protected:
  Canvas* Make(int w, int h, uint32_t background = kNoColor) {
    canvas_ = std::make_unique<Canvas>();
    canvas_->Create(w, h, background, &renderer_);
    return canvas_.get();
  }
  int CountOpaque() const {
    int n = 0;
    for (int y = 0; y < canvas_->GetHeight(); ++y)
      for (int x = 0; x < canvas_->GetWidth(); ++x) n += canvas_->GetPixelAlpha(x, y) != 0;
    return n;
  }
  int CountOpaqueIn(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += canvas_->GetPixelAlpha(x, y) != 0;
    return n;
  }
  MarkupTextRenderer renderer_;
  std::unique_ptr<Canvas> canvas_;
};

TEST_F(CanvasTest, CreateMakesAOneFrameImageOfTheSurface) {
  Canvas* c = Make(20, 10);
  EXPECT_EQ(c->GetType(), 3);
  EXPECT_EQ(c->GetWidth(), 20);
  EXPECT_EQ(c->GetHeight(), 10);
  EXPECT_EQ(c->GameObject::GetWidth(), 20);
  ImageData* image = c->GetImage()->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->serial, 1u);
  EXPECT_EQ(image->byte_size, 20u * 10 * 4);
  EXPECT_EQ(image->flags & 9u, 9u);
  EXPECT_EQ(image->pixels, c->GetPixels());
  EXPECT_EQ(c->GetColourKey(), kNoColor);
  EXPECT_EQ(c->GetMatteColor(), kNoColor);
  TextStyle s;
  c->GetTextStyle(&s);
  EXPECT_EQ(s.size, 5);
  EXPECT_EQ(s.weight, 400);
  EXPECT_EQ(s.wrap, 1);
  EXPECT_EQ(s.alpha, 255);
  EXPECT_EQ(CountOpaque(), 0);  // the key colour is transparent
  Make(4, 3, 0x000000);
  EXPECT_EQ(CountOpaque(), 12);
  EXPECT_EQ(canvas_->GetPixel(3, 2), 0u);
  // Sizes are cut to what an image record holds.
  Make(100000, -3);
  EXPECT_EQ(canvas_->GetWidth(), 0);
  canvas_->DrawRect(0, 0, 5, 5, 1);
  canvas_->DrawText(0, 0, "中");
  canvas_->Tint(0, 1);
  EXPECT_EQ(canvas_->GetPixel(0, 0), 0u);
}

TEST_F(CanvasTest, PixelsTakeTheKeyAsTransparentAndIgnorePointsOutside) {
  Canvas* c = Make(4, 4);
  c->SetPixel(1, 1, 0x123456);
  EXPECT_EQ(c->GetPixel(1, 1), 0x123456u);
  EXPECT_EQ(c->GetPixelAlpha(1, 1), 255);
  c->SetPixel(1, 1, kNoColor);
  EXPECT_EQ(c->GetPixelAlpha(1, 1), 0);
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 4}}) {
    c->SetPixel(x, y, 0);
    c->SetPixelAlpha(x, y, 1.0);
    EXPECT_EQ(c->GetPixel(x, y), 0u);
    EXPECT_EQ(c->GetPixelAlpha(x, y), 0);
  }
  EXPECT_EQ(CountOpaque(), 0);
  c->SetPixel(2, 2, 0);
  c->SetPixelAlpha(2, 2, 0.5);
  EXPECT_EQ(c->GetPixelAlpha(2, 2), 127);
  c->SetBackgroundColour(kGreenRef);
  c->FillRect(-5, -5, 2, 100);
  EXPECT_EQ(CountOpaqueIn(0, 0, 2, 4), 8);
  EXPECT_EQ(c->GetPixel(0, 3), kGreenRef);
}

TEST_F(CanvasTest, LinesSetTheirPixelsUpToButNotIncludingTheFarEnd) {
  Canvas* c = Make(20, 20);
  c->SetTextColour(kRedRef, 1.0);
  c->DrawLine(0, 0, 10, 5);
  EXPECT_EQ(CountOpaque(), 10);
  EXPECT_NE(c->GetPixelAlpha(0, 0), 0);
  EXPECT_NE(c->GetPixelAlpha(9, 4), 0);
  EXPECT_EQ(c->GetPixelAlpha(10, 5), 0);
  EXPECT_EQ(c->GetPixel(9, 4), kRedRef);
  Make(20, 20);
  canvas_->DrawLine(3, 0, 3, 4);
  EXPECT_EQ(CountOpaque(), 5);
  Make(20, 20);
  canvas_->DrawLine(5, 2, -5, 2);
  EXPECT_EQ(CountOpaque(), 6);
  // Far ends outside the surface: only the pixels over it are walked.
  Make(20, 20);
  canvas_->DrawLine(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_EQ(CountOpaque(), 20);
  canvas_->DrawLine(0, -2000000000, 0, 2000000000);
  EXPECT_EQ(CountOpaqueIn(0, 0, 1, 20), 20);
}

TEST_F(CanvasTest, RectanglesAreClampedToTheSurface) {
  Canvas* c = Make(10, 10);
  c->DrawRect(4, 0, 4, 9, 0);
  EXPECT_EQ(CountOpaque(), 0);
  c->DrawRect(2, 2, 5, 4, 1);
  EXPECT_EQ(CountOpaque(), 4 * 3);
  Make(10, 10);
  canvas_->DrawRect(-5, -5, 50, 50, 0);
  EXPECT_EQ(CountOpaque(), 36);
  EXPECT_NE(canvas_->GetPixelAlpha(9, 9), 0);
  EXPECT_EQ(canvas_->GetPixelAlpha(5, 5), 0);
  Make(10, 10);
  canvas_->DrawDottedRect(0, 0, 9, 9);
  EXPECT_EQ(CountOpaque(), 10 + 4 + 5);  // two rows, then what the columns add
  Make(10, 10);
  canvas_->DrawRect(20, 20, 30, 30, 1);
  canvas_->DrawRect(-30, -30, -20, -20, 1);
  EXPECT_EQ(CountOpaque(), 0);
}

TEST_F(CanvasTest, BordersAndColourOperations) {
  Canvas* c = Make(6, 5);
  c->DrawBorder(kBlueRef, 1);
  EXPECT_EQ(CountOpaque(), 6 * 5 - 4 * 3);
  c->DrawBorder(kBlueRef, 1000);
  EXPECT_EQ(CountOpaque(), 30);
  Make(6, 5);
  canvas_->DrawDottedBorder(kBlueRef);
  EXPECT_NE(canvas_->GetPixelAlpha(2, 0), 0);
  EXPECT_EQ(canvas_->GetPixelAlpha(1, 0), 0);
  EXPECT_NE(canvas_->GetPixelAlpha(5, 2), 0);

  Make(4, 4, 0x204080);
  canvas_->SetPixel(0, 0, kNoColor);
  canvas_->InvertRect(-10, -10, 10, 10);
  EXPECT_EQ(canvas_->GetPixel(1, 1), 0xdfbf7fu);
  EXPECT_EQ(canvas_->GetPixelAlpha(0, 0), 0);
  canvas_->Darken();
  EXPECT_EQ(canvas_->GetPixel(1, 1), 0x6f5f3fu);
  canvas_->Tint(0x0000ff, 1.0);
  EXPECT_EQ(canvas_->GetPixel(1, 1) & 0xff, 0xfeu);
  // The key reaches every pixel, the last row too.
  canvas_->SetBackgroundColour(0x010203);
  canvas_->FillRect(0, 3, 4, 4);
  canvas_->SetColourKey(0x010203);
  EXPECT_EQ(CountOpaqueIn(0, 3, 4, 4), 0);
  EXPECT_EQ(CountOpaqueIn(0, 0, 4, 3), 11);
}

TEST_F(CanvasTest, TintMixesByTheTruncatedByteAndShiftsByEight) {
  struct Case {
    uint32_t pixel, colour;
    double amount;
    uint32_t want;
  };
  // Channel by channel: (p * (255 - a) + c * a) >> 8 with a = trunc(255 * amount).
  const Case cases[] = {
      {0x0000C8, 0, 0.2, 0x00009F},         // 200 * 204 >> 8 = 159
      {0xFFFFFF, 0, 0.5, 0x7F7F7F},         // 255 * 128 >> 8 = 127
      {0x102030, 0xFFFFFF, 0.2, 0x3F4C59},  // (16 * 204 + 255 * 51) >> 8 = 63
      {0x0000FF, 0x0000FF, 1.0, 0x0000FE},  // a = 255: 255 * 255 >> 8 = 254
      {0x123456, 0xFFFFFF, 0.0, 0x113355},  // even no tint loses a little: 0x12 * 255 >> 8 = 0x11
  };
  for (const Case& c : cases) {
    Make(2, 2, c.pixel);
    canvas_->Tint(c.colour, c.amount);
    EXPECT_EQ(canvas_->GetPixel(1, 1), c.want) << std::hex << c.pixel << " " << c.colour << " " << c.amount;
  }
}

TEST_F(CanvasTest, MaskKeepsOnlyPixelsTheImageCovers) {
  Canvas* c = Make(4, 2, 0);
  RowImage image(4, 2, [](int) { return 0u; });
  image.pixels[3] = 0;  // pixel (0, 0) transparent
  c->MaskByImage(&image.desc);
  EXPECT_EQ(c->GetPixelAlpha(0, 0), 0);
  EXPECT_EQ(CountOpaque(), 7);
  RowImage other(3, 2, [](int) { return 0u; });
  other.pixels.assign(other.pixels.size(), 0);
  c->MaskByImage(&other.desc);
  EXPECT_EQ(CountOpaque(), 7);
  // A frame past the image's bytes is refused.
  image.desc.frame = 1;
  image.pixels.assign(image.pixels.size(), 0);
  c->MaskByImage(&image.desc);
  EXPECT_EQ(CountOpaque(), 7);
}

TEST_F(CanvasTest, ImagesAreBlittedAndClipped) {
  RowImage red(4, 4, [](int) { return kRedRef; });
  Canvas* c = Make(10, 10);
  c->DrawImage(&red.desc, 2, 2, -1, -1, 0, 1.0);
  EXPECT_EQ(CountOpaque(), 16);
  EXPECT_EQ(c->GetPixel(2, 2) & 0xff, 0xffu);
  EXPECT_EQ(CountOpaqueIn(2, 2, 6, 6), 16);
  for (auto [x, y] : {std::pair{-2, -2}, std::pair{8, 8}, std::pair{-2, 8}, std::pair{8, -2}}) {
    Make(10, 10);
    canvas_->DrawImage(&red.desc, x, y, -1, -1, 0, 1.0);
    EXPECT_EQ(CountOpaque(), 4) << x << "," << y;
  }
  Make(10, 10);
  canvas_->DrawImage(&red.desc, 0, 0, 0, 0, 0, 1.0);  // 0: the canvas size
  EXPECT_EQ(CountOpaque(), 100);
  ImageDesc none;
  canvas_->DrawImage(&none, 0, 0, 0, 0, 0, 1.0);
  canvas_->DrawImage(nullptr, 0, 0, 0, 0, 0, 1.0);
  ImageDesc bad = red.desc;
  bad.frame = 1000;  // rows past the image
  Make(10, 10);
  canvas_->DrawImage(&bad, 0, 0, 0, 0, 0, 1.0);
  EXPECT_EQ(CountOpaque(), 0);
}

// A picture's pixels of the key colour are transparent where it lands, at
// its edges and turned too; what lies outside it is left as it was.
TEST_F(CanvasTest, AnImageDrawnTakesTheKeyWhereverItLands) {
  RowImage striped(6, 6, [](int y) { return y % 2 ? kRedRef : kNoColor; });
  striped.data.flags = 0;  // no alpha of its own: the key's pixels are copied as they are
  struct Case {
    int x, y;
    double angle;
  } cases[] = {{0, 0, 0}, {14, 14, 0}, {-3, 7, 0}, {7, 7, 45}, {7, 7, 30}, {16, 2, 90}};
  for (const Case& k : cases) {
    Canvas* c = Make(20, 20);
    c->SetBackgroundColour(kGreenRef);
    c->FillRect(0, 0, 20, 20);
    c->DrawImage(&striped.desc, k.x, k.y, -1, -1, k.angle, 1.0);
    int keyed = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (c->GetPixel(x, y) == kNoColor) {
          EXPECT_EQ(c->GetPixelAlpha(x, y), 0) << x << "," << y << " at " << k.x << "," << k.y << " turned " << k.angle;
          ++keyed;
        } else {
          EXPECT_NE(c->GetPixelAlpha(x, y), 0) << x << "," << y;
        }
    EXPECT_GT(keyed, 0) << k.x << "," << k.y << " turned " << k.angle;
  }
}

TEST_F(CanvasTest, APartOfALaterFrameIsCutFromThatFrame) {
  // Two frames of 10 rows; row y coloured y (as red).
  RowImage image(4, 20, [](int y) { return uint32_t(y); });
  image.data.height = 10;
  image.data.frame_count = 2;
  image.desc.top = 2;
  image.desc.height = 3;
  image.desc.frame = 1;
  Canvas* c = Make(4, 3);
  c->DrawImage(&image.desc, 0, 0, 0, 0, 0, 1.0);
  EXPECT_EQ(c->GetPixel(1, 0), 12u);
  EXPECT_EQ(c->GetPixel(1, 2), 14u);
  // The stretch takes its rows from the same frame.
  image.desc.top = 0;
  image.desc.height = 10;
  Make(4, 10);
  canvas_->StretchVertical(image.desc);
  EXPECT_EQ(canvas_->GetPixel(1, 0), 10u);
  EXPECT_EQ(canvas_->GetPixel(1, 9), 19u);
}

TEST_F(CanvasTest, ThreePartsShareAShortCanvasBetweenTopAndBottom) {
  RowImage top(4, 20, [](int) { return kRedRef; });
  RowImage middle(4, 5, [](int) { return kGreenRef; });
  RowImage bottom(4, 20, [](int) { return kBlueRef; });
  Canvas* c = Make(4, 30);
  c->DrawThreeParts(&top.desc, &middle.desc, &bottom.desc);
  EXPECT_EQ(c->GetPixel(1, 0), kRedRef);
  EXPECT_EQ(c->GetPixel(1, 14), kRedRef);
  EXPECT_EQ(c->GetPixel(1, 15), kBlueRef);
  EXPECT_EQ(c->GetPixel(1, 29), kBlueRef);
  Make(4, 60);
  canvas_->DrawThreeParts(&top.desc, &middle.desc, &bottom.desc);
  EXPECT_EQ(canvas_->GetPixel(1, 19), kRedRef);
  EXPECT_EQ(canvas_->GetPixel(1, 20), kGreenRef);
  EXPECT_EQ(canvas_->GetPixel(1, 39), kGreenRef);
  EXPECT_EQ(canvas_->GetPixel(1, 40), kBlueRef);
}

TEST_F(CanvasTest, StretchKeepsTheCapsAndStretchesTheMiddle) {
  RowImage image(4, 40, [](int y) { return y < 10 ? kRedRef : y < 30 ? kGreenRef : kBlueRef; });
  image.data.slice_y = -10;
  Canvas* c = Make(4, 100);
  c->StretchVertical(image.desc);
  EXPECT_EQ(c->GetPixel(1, 9), kRedRef);
  EXPECT_EQ(c->GetPixel(1, 10), kGreenRef);
  EXPECT_EQ(c->GetPixel(1, 89), kGreenRef);
  EXPECT_EQ(c->GetPixel(1, 90), kBlueRef);
  EXPECT_EQ(c->GetPixel(1, 99), kBlueRef);
  // A canvas shorter than the caps: the top and bottom halves only.
  Make(4, 8);
  canvas_->StretchVertical(image.desc);
  EXPECT_EQ(canvas_->GetPixel(1, 3), kRedRef);
  EXPECT_EQ(canvas_->GetPixel(1, 4), kBlueRef);
  // Of an odd height the bottom piece starts at H - half: it covers the top
  // half's last row and leaves the last row bare.
  Make(4, 9);
  canvas_->StretchVertical(image.desc);
  EXPECT_EQ(canvas_->GetPixel(1, 3), kRedRef);
  EXPECT_EQ(canvas_->GetPixel(1, 4) & 0xff, 0u);  // red drawn over
  EXPECT_EQ(canvas_->GetPixel(1, 7), kBlueRef);
  EXPECT_EQ(canvas_->GetPixelAlpha(1, 8), 0);
  // Slice offsets that make no sense draw no piece that would read outside.
  image.data.slice_y = 30000;
  Make(4, 100000 / 1000);
  canvas_->StretchVertical(image.desc);
  image.data.slice_y = -30000;
  canvas_->StretchVertical(image.desc);

  RowImage columns(40, 4, [](int) { return kGreenRef; });
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) columns.pixels[(size_t(y) * 40 + x) * 4 + 2] = 255;
  columns.data.slice_x = -10;
  Make(100, 4);
  canvas_->StretchHorizontal(columns.desc);
  EXPECT_EQ(canvas_->GetPixel(9, 1), 0x00ffffu);
  EXPECT_EQ(canvas_->GetPixel(10, 1), kGreenRef);
  EXPECT_EQ(canvas_->GetPixel(99, 1), kGreenRef);
  // The columns count from the frame's first whatever left the descriptor has.
  columns.desc.left = 10;
  columns.desc.width = 30;
  Make(100, 4);
  canvas_->StretchHorizontal(columns.desc);
  EXPECT_EQ(canvas_->GetPixel(2, 1), 0x00ffffu);
  // Odd widths: the right piece starts at W - half.
  columns.desc.left = 0;
  columns.desc.width = 40;
  Make(9, 4);
  canvas_->StretchHorizontal(columns.desc);
  EXPECT_EQ(canvas_->GetPixel(3, 1), 0x00ffffu);
  EXPECT_EQ(canvas_->GetPixel(4, 1) & 0xff, 0u);
  EXPECT_EQ(canvas_->GetPixel(7, 1), kGreenRef);
  EXPECT_EQ(canvas_->GetPixelAlpha(8, 1), 0);
}

TEST_F(CanvasTest, ResizeResamplesTheSurfaceButLeavesTheObjectSize) {
  Canvas* c = Make(2, 2, kRedRef);
  c->Resize(0, 5);
  c->Resize(5, -1);
  EXPECT_EQ(c->GetWidth(), 2);
  c->Resize(4, 6);
  EXPECT_EQ(c->GetWidth(), 4);
  EXPECT_EQ(c->GetHeight(), 6);
  EXPECT_EQ(c->GameObject::GetWidth(), 2);
  EXPECT_EQ(c->GetImage()->GetImage()->byte_size, 4u * 6 * 4);
  EXPECT_EQ(c->GetColourKey(), kNoColor);
  EXPECT_EQ(CountOpaque(), 24);
  EXPECT_EQ(c->GetPixel(3, 5), kRedRef);
  c->Resize(100000, 100000);
  EXPECT_EQ(c->GetWidth(), Canvas::kMaxSide);
}

// Every pixel of its own colour, so that a pixel taken from a wrong place shows.
void PaintDistinct(Canvas* c) {
  for (int y = 0; y < c->GetHeight(); ++y)
    for (int x = 0; x < c->GetWidth(); ++x) c->SetPixel(x, y, 0x010000u * uint32_t(x + 1) + uint32_t(y + 1) * 3);
}

TEST_F(CanvasTest, ASurfaceResizedWithinItsBlockKeepsItAndResamplesAsACopyWould) {
  struct Step {
    int w, h;
    bool same_block;
  };
  // From 20 x 12 (960 bytes): shrinking, growing, one side only, both, back.
  const std::vector<std::vector<Step>> cases = {
      {{7, 5, true}, {20, 12, true}, {3, 12, true}, {3, 1, true}, {1, 1, true}, {16, 15, true}},
      {{20, 3, true}, {20, 12, true}, {19, 11, true}, {12, 20, false}, {40, 40, false}, {2, 2, true}},
      {{1, 12, true}, {1, 30, true}, {1, 240, true}, {1, 241, false}},
      // Shrinking one way and growing the other resamples through a copy.
      {{24, 10, false}, {10, 24, false}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Canvas* c = Make(20, 12);
    PaintDistinct(c);
    for (const Step& s : cases[i]) {
      SCOPED_TRACE(testing::Message() << "case " << i << " to " << s.w << " x " << s.h);
      const int w = c->GetWidth(), h = c->GetHeight();
      std::unique_ptr<uint8_t[]> want(ResizeImage32(c->GetPixels(), w, h, 0, 0, w, h, s.w, s.h));
      const uint8_t* block = c->GetPixels();
      const size_t bytes = c->BlockBytes();
      c->Resize(s.w, s.h);
      ASSERT_EQ(c->GetWidth(), s.w);
      ASSERT_EQ(c->GetHeight(), s.h);
      EXPECT_EQ(c->GetImage()->GetImage()->byte_size, uint32_t(s.w * s.h * 4));
      EXPECT_EQ(c->GetPixels() == block, s.same_block);
      EXPECT_EQ(c->BlockBytes(), s.same_block ? bytes : size_t(s.w * s.h * 4));
      EXPECT_EQ(std::memcmp(c->GetPixels(), want.get(), size_t(s.w * s.h * 4)), 0);
    }
  }
}

TEST_F(CanvasTest, AClearedResizeWithinItsBlockKeepsItAndClearsEveryPixel) {
  Canvas* c = Make(103, 32, kBlueRef);
  const uint8_t* block = c->GetPixels();
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{87, 32}, {103, 32}, {50, 20}, {103, 16}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    PaintDistinct(c);
    c->ResizeAndClear(w, h);
    EXPECT_EQ(c->GetPixels(), block);
    EXPECT_EQ(c->GetWidth(), w);
    int blue = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) blue += c->GetPixel(x, y) == kBlueRef;
    EXPECT_EQ(blue, w * h);
  }
}

// What a kept block may cost: a large one is given up for an exact one once
// the surface would use less than a quarter of it; a small one is kept.
TEST_F(CanvasTest, AKeptBlockHoldsAtMostFourTimesItsPixelsOrASmallBlock) {
  struct Case {
    int w, h;
    bool resample;
    size_t block;
  };
  const size_t big = 200 * 100 * 4;
  const std::vector<Case> cases = {
      {100, 50, false, big},           // a quarter: kept
      {100, 49, false, 100 * 49 * 4},  // under it: cut down
      {200, 100, true, big},
      {100, 50, true, big},
      {99, 50, true, 99 * 50 * 4},
      {64, 64, true, 64 * 64 * 4},     // through a copy: 16 KiB, which any smaller surface keeps
      {1, 1, true, 64 * 64 * 4},
      {1, 1, false, 64 * 64 * 4},
  };
  Canvas* c = Make(200, 100);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << " x " << k.h << (k.resample ? " resampled" : " cleared"));
    if (k.resample) {
      c->Resize(k.w, k.h);
    } else {
      c->ResizeAndClear(k.w, k.h);
    }
    EXPECT_EQ(c->GetWidth(), k.w);
    EXPECT_EQ(c->BlockBytes(), k.block);
  }
}

TEST_F(CanvasTest, TextIsDrawnInTheStyleColourAndClipped) {
  Canvas* c = Make(60, 20);
  c->SetFont(16, 400, "宋体");
  c->SetTextColour(kBlueRef, 1.0);
  c->DrawText(2, 2, "中a");
  EXPECT_GT(CountOpaqueIn(2, 2, 26, 18), 10);
  EXPECT_EQ(CountOpaqueIn(26, 0, 60, 20), 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (c->GetPixelAlpha(x, y)) {
        EXPECT_EQ(c->GetPixel(x, y), kBlueRef);
      }
  // The renderer's own style is given back.
  TextStyle after;
  renderer_.GetStyle(&after);
  EXPECT_NE(after.size, 16);
  for (auto [x, y] : {std::pair{-8, -8}, std::pair{52, 12}, std::pair{-8, 12}, std::pair{52, -8}}) {
    Make(60, 20);
    canvas_->SetFont(16, 400, "");
    canvas_->DrawText(x, y, "中中中中中");
    canvas_->DrawTextCentred(x, y, "中中");
  }
  canvas_->DrawText(0, 0, nullptr);
  canvas_->DrawTextLines(nullptr, 0);
  canvas_->DrawFittedText(nullptr, 0, 0, 0);
}

// A cell's character drawn on its own takes no layout: it must come out as
// the mark-up renderer draws it, pixel for pixel, over opaque and clear
// pixels alike, wherever it is clipped or would wrap, in every style.
TEST_F(CanvasTest, ACharacterDrawsThePixelsItsTextDraws) {
  const char* const chars[] = {"A", "g", "W", " ", "<", ">", "*", "_", "中", "國", "　", "\xD6", "**", "\n", "a\n"};
  const int32_t sizes[] = {-5, 0, 1, 2, 7, 12, 13, 16, 30, 64, 299, 300};
  const char* const faces[] = {"", "宋体", "黑体", "Nope"};
  const uint32_t colours[] = {0x0000ff, 0xff7d327d, 0x123456};
  const double opacities[] = {1.0, 0.4, 0.0};
  const int32_t pitches[] = {0, 3, -2, 40};
  const int32_t lefts[] = {0, 20, -3};
  const int32_t rights[] = {0, 10, 70};
  const std::pair<int32_t, int32_t> places[] = {{2, 2},  {-5, -3}, {52, 30}, {34, 2},   {60, 2},
                                                {2, 40}, {-20, 5}, {5, -20}, {20, 38}, {30, 12}};
  constexpr int kW = 64, kH = 40;
  // Half the pixels opaque: blending over a pixel differs from writing it.
  auto backdrop = [](Canvas* c) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if ((x / 3 + y / 2) % 2) c->SetPixel(x, y, 0x00a0c0 + uint32_t(x * 3 + y));
  };
  Canvas old_way, new_way, plain;
  old_way.Create(kW, kH, kNoColor, &renderer_);
  new_way.Create(kW, kH, kNoColor, &renderer_);
  plain.Create(kW, kH, kNoColor, &renderer_);
  backdrop(&plain);
  TextStyle own;
  own.size = 20;
  own.colour = 0x00ff00;
  own.pitch = 5;
  renderer_.SetStyle(&own);
  uint32_t seed = 7;
  auto pick = [&](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int drawn = 0;
  for (int i = 0; i < 4000; ++i) {
    const char* ch = chars[i < 15 * 12 ? i % 15 : pick(std::size(chars))];
    TextStyle st;
    const char* face = faces[pick(std::size(faces))];
    std::strncpy(st.face, face, sizeof st.face - 1);
    st.size = sizes[i < 15 * 12 ? i / 15 : pick(std::size(sizes))];
    st.weight = pick(2) ? 700 : 400;
    st.italic = int32_t(pick(2));
    st.underline = int32_t(pick(2));
    st.colour = colours[pick(std::size(colours))];
    st.alpha = int32_t(255 * opacities[pick(std::size(opacities))]);
    st.pitch = pitches[pick(std::size(pitches))];
    st.row_space = int32_t(pick(3));
    st.left_margin = lefts[pick(std::size(lefts))];
    st.right_margin = rights[pick(std::size(rights))];
    st.wrap = int32_t(pick(2));
    const auto [x, y] = places[pick(std::size(places))];
    old_way.Clear();
    new_way.Clear();
    backdrop(&old_way);
    backdrop(&new_way);
    old_way.SetTextStyle(&st);
    new_way.SetTextStyle(&st);
    // Closing tags read after a drawing go back to what it began with.
    auto closed = [&] {
      TextStyle out;
      renderer_.ParseTag("/size;/color", 12);
      renderer_.GetStyle(&out);
      renderer_.SetStyle(&own);
      renderer_.MeasureHeight(kW, "x");  // starts from its own style again
      return out;
    };
    old_way.DrawText(x, y, ch);
    TextStyle after_old, after_new;
    renderer_.GetStyle(&after_old);
    const TextStyle closed_old = closed();
    new_way.DrawCharacter(x, y, ch);
    renderer_.GetStyle(&after_new);
    const TextStyle closed_new = closed();
    ASSERT_EQ(closed_old.size, closed_new.size) << ch;
    ASSERT_EQ(closed_old.colour, closed_new.colour) << ch;
    const std::string what = std::string("'") + ch + "' size " + std::to_string(st.size) + " face '" + face +
                             "' weight " + std::to_string(st.weight) + " italic " + std::to_string(st.italic) +
                             " underline " + std::to_string(st.underline) + " alpha " + std::to_string(st.alpha) +
                             " pitch " + std::to_string(st.pitch) + " margins " + std::to_string(st.left_margin) +
                             "," + std::to_string(st.right_margin) + " wrap " + std::to_string(st.wrap) + " at " +
                             std::to_string(x) + "," + std::to_string(y);
    ASSERT_EQ(std::memcmp(old_way.GetPixels(), new_way.GetPixels(), size_t(kW) * kH * 4), 0) << what;
    // Either way the renderer keeps its own style.
    ASSERT_EQ(std::memcmp(&after_old, &after_new, sizeof after_old), 0) << what;
    ASSERT_EQ(after_new.size, 20) << what;
    ASSERT_EQ(after_new.colour, 0x00ff00u) << what;
    drawn += std::memcmp(plain.GetPixels(), new_way.GetPixels(), size_t(kW) * kH * 4) != 0;
  }
  // Most cases draw something: not all are clipped away.
  EXPECT_GT(drawn, 400);
}

TEST_F(CanvasTest, CentredTextAndLines) {
  Canvas* c = Make(100, 40);
  c->SetFont(12, 400, "");
  c->DrawTextCentred(50, 20, "中中");  // 24 wide: x 38..62, y 14..26
  EXPECT_GT(CountOpaqueIn(38, 14, 62, 26), 0);
  EXPECT_EQ(CountOpaqueIn(0, 0, 38, 40) + CountOpaqueIn(62, 0, 100, 40), 0);
  // Three lines of three characters in a canvas 36 wide; the last does not
  // fit under the second and ends the drawing.
  Make(36, 30);
  canvas_->SetFont(12, 400, "");
  canvas_->DrawTextLines("一二三四五六七八九", 0);
  EXPECT_GT(CountOpaqueIn(0, 0, 36, 12), 0);
  EXPECT_GT(CountOpaqueIn(0, 12, 36, 24), 0);
  EXPECT_EQ(CountOpaqueIn(0, 24, 36, 30), 0);
}

TEST_F(CanvasTest, PlainTextShowsItsTagsAsTyped) {
  // As mark-up the whole text is one tag and draws nothing; as plain text it
  // shows, centred on what is shown.
  const char* const text = "<pitch=3>";
  Canvas* c = Make(120, 30);
  c->SetFont(12, 400, "");
  c->DrawText(2, 2, text);
  EXPECT_EQ(CountOpaqueIn(0, 0, 120, 30), 0);
  c->DrawPlainText(2, 2, text);
  EXPECT_GT(CountOpaqueIn(0, 0, 120, 30), 10);
  Make(120, 30);
  canvas_->SetFont(12, 400, "");
  canvas_->DrawPlainTextCentred(60, 15, text);  // nine characters, 54 wide: x 33..87
  EXPECT_GT(CountOpaqueIn(33, 0, 87, 30), 10);
  EXPECT_EQ(CountOpaqueIn(0, 0, 33, 30) + CountOpaqueIn(87, 0, 120, 30), 0);
}

TEST_F(CanvasTest, MeasuredAndFittedText) {
  Canvas* c = Make(50, 24);
  c->SetFont(12, 400, "");
  c->SetSpacing(-1, 4);
  EXPECT_EQ(c->MeasureText("中\n中", 50), 28);
  c->FitHeightToText("中\n中", 40);
  EXPECT_EQ(c->GetHeight(), 28);
  EXPECT_EQ(c->GetWidth(), 40);
  EXPECT_EQ(c->GameObject::GetHeight(), 28);
  Make(60, 20);
  canvas_->DrawFittedText("1234567890", 0, 0, 0);
  TextStyle s;
  canvas_->GetTextStyle(&s);
  EXPECT_EQ(s.size, 12);
  EXPECT_GT(CountOpaque(), 0);
  const std::string huge(5000, 'x');
  canvas_->DrawFittedText(huge.c_str(), 0, 0, 0);
}

}  // namespace
