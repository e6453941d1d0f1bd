// Image text and numbers: glyphs bound from resource strips, measured and
// drawn in fixed cells or at their own sizes, aligned on the object's
// position, and numbers counted toward a target on the test clock.
#include "engine/objects/widgets/image_number_object.h"

#include <gtest/gtest.h>

#include "engine/objects/widgets/image_text_object.h"
#include "tests/engine/objects/widgets/widgets_test_env.h"

namespace {

// Frame n of the digit strip: red 5 + 25 n, green 0x40, blue 0x20.
uint32_t DigitArgb(int n) { return 0xFF004020u | uint32_t(5 + 25 * n) << 16; }
// The same as the canvas reads it back: a colour value, red in the low byte.
uint32_t DigitRef(int n) { return uint32_t(5 + 25 * n) | 0x4000u | 0x200000u; }

class ImageNumberTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    std::vector<uint32_t> digits;
    for (int n = 0; n < 10; ++n) digits.push_back(DigitArgb(n));
    AddStrip("digitScore", 10, 12, digits);
    AddStrip("fen", 20, 12, {0xFF00FF00u});
  }
  ImageNumberObject* Make(uint32_t flags, double x = 200, double y = 100) {
    auto* number = new ImageNumberObject;
    owner_->Register(number);
    number->BindDigits("digitScore", flags);
    number->MoveTo(x, y);
    number->Show();
    return number;
  }
  ImageTextObject* MakeText(int cell_width, uint32_t flags) {
    auto* text = new ImageTextObject;
    owner_->Register(text);
    text->Create(cell_width, 12, flags);
    return text;
  }
  // Which digit each column of row 5 of the canvas shows; -1 for none.
  static std::vector<int> Columns(Canvas* c) {
    std::vector<int> out;
    for (int x = 0; x < c->GetWidth(); ++x) {
      int digit = -1;
      if (c->GetPixelAlpha(x, 5))
        for (int n = 0; n < 10; ++n)
          if (c->GetPixel(x, 5) == DigitRef(n)) digit = n;
      out.push_back(c->GetPixelAlpha(x, 5) && digit < 0 ? 99 : digit);
    }
    return out;
  }
  // Runs the objects every `interval` ms until nothing is pending,
  // collecting the number after each run.
  std::vector<int32_t> Count(ImageNumberObject* number, uint32_t interval, int limit = 200) {
    std::vector<int32_t> seen;
    for (int i = 0; i < limit && (seen.empty() || objects_->CountPendingActions()); ++i) {
      clock_.Advance(interval);
      step_ += interval;
      core_->RunModule(objects_, step_);
      if (seen.empty() || seen.back() != number->GetNumber()) seen.push_back(number->GetNumber());
    }
    return seen;
  }
};

TEST_F(ImageNumberTest, DigitsComeFromTheStripAndFillFixedCells) {
  ImageNumberObject* number = Make(ImageTextObject::kLeftAligned);
  EXPECT_EQ(number->GetCellWidth(), 20);
  EXPECT_EQ(number->GetCellHeight(), 12);
  EXPECT_EQ(number->GetGlyphCount(), 10u);
  EXPECT_EQ(number->GetType(), 4);
  number->SetSpacing(4);
  number->SetNumber(12);
  Canvas* c = number->GetCanvas();
  ASSERT_NE(c, nullptr);
  // 10 + 4 / 2 + 10, pens at 0 and 12.
  EXPECT_EQ(c->GetWidth(), 22);
  EXPECT_EQ(c->GameObject::GetWidth(), 22);
  EXPECT_EQ(c->GetHeight(), 12);
  std::vector<int> want(22, -1);
  for (int x = 0; x < 10; ++x) want[x] = 1;
  for (int x = 12; x < 22; ++x) want[x] = 2;
  EXPECT_EQ(Columns(c), want);
}

TEST_F(ImageNumberTest, TheCanvasIsDrawnIntoTheBackBuffer) {
  ImageNumberObject* number = Make(ImageTextObject::kLeftAligned, 100, 50);
  number->SetNumber(7);
  number->Refresh();
  objects_->RedrawAll();
  // Left edge at x 100, centred on y 50: rows 44 to 55.
  const uint32_t* back = painter_->FrameBuffer();
  auto at = [&](int x, int y) { return back[size_t(y) * kScreenW + x] & 0xFFFFFF; };
  EXPECT_EQ(at(100, 44), DigitArgb(7) & 0xFFFFFF);
  EXPECT_EQ(at(109, 55), DigitArgb(7) & 0xFFFFFF);
  EXPECT_NE(at(99, 50), DigitArgb(7) & 0xFFFFFF);
  EXPECT_NE(at(110, 50), DigitArgb(7) & 0xFFFFFF);
  EXPECT_NE(at(105, 43), DigitArgb(7) & 0xFFFFFF);
}

TEST_F(ImageNumberTest, MeasuringFollowsTheModeAndTheGlyphs) {
  FramedImage narrow(6, 8, 1), wide(14, 10, 1);
  struct Case {
    uint32_t flags;
    int spacing;
    const char* text;
    int width;
  };
  // Cell 20: single-byte cells of 10. "a" has a 6-wide glyph, "中" a 14-wide one.
  const Case cases[] = {
      {ImageTextObject::kCentred, 4, "aa", 10 + 2 + 10},
      {ImageTextObject::kCentred, 4, "中中", 20 + 4 + 20},
      {ImageTextObject::kCentred, 4, "a中", 10 + 2 + 20},
      {ImageTextObject::kCentred, 4, "中a", 20 + 4 + 10},
      {ImageTextObject::kCentred, 5, "ab", 10 + 2 + 10},  // 5 / 2 truncates
      {ImageTextObject::kProportional, 4, "aa", 6 + 4 + 6},
      {ImageTextObject::kProportional, 4, "bb", 10 + 4 + 10},  // no glyph: half a cell, full spacing
      {ImageTextObject::kProportional, 4, "中b", 14 + 4 + 10},
      {ImageTextObject::kProportional, 4, "文", 20},  // no glyph: a cell
      {ImageTextObject::kProportional, -3, "aaa", 6 - 3 + 6 - 3 + 6},
      {ImageTextObject::kCentred, 4, "", 0},
      {ImageTextObject::kCentred, 4, "\xD6", 10},  // a lone lead byte stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ImageTextObject* text = MakeText(20, c.flags);
    text->AddGlyph("a", &narrow.desc);
    text->AddGlyph("中", &wide.desc);
    text->SetSpacing(c.spacing);
    EXPECT_EQ(text->MeasureWidth(c.text), c.width);
  }
}

TEST_F(ImageNumberTest, ProportionalGlyphsKeepTheirSizeAndAreCentredInTheCell) {
  ImageTextObject* text = MakeText(20, ImageTextObject::kProportional | ImageTextObject::kLeftAligned);
  text->BindCharacters("0123456789", "digitScore");  // full frame width with flag 16
  ASSERT_NE(text->FindGlyph('3'), nullptr);
  EXPECT_EQ(text->FindGlyph('3')->width, 10);
  // A double-byte glyph 20 x 12 bound through its own strip, and one unbound.
  text->BindCharacters("分", "fen");
  text->SetSpacing(2);
  text->SetText("3分x4");
  Canvas* c = text->GetCanvas();
  // 10 + 2 + 20 + 2 + 10 (unbound single: half a cell) + 2 + 10 = 56 measured;
  // drawn, the unbound one advances 10 + 1 only.
  EXPECT_EQ(c->GetWidth(), 56);
  EXPECT_EQ(c->GetPixel(0, 5), DigitRef(3));
  EXPECT_EQ(c->GetPixel(12, 5), 0x00FF00u);
  EXPECT_EQ(c->GetPixelAlpha(34, 5), 0);
  EXPECT_EQ(c->GetPixel(45, 5), DigitRef(4));
  EXPECT_EQ(c->GetPixelAlpha(55, 5), 0);
}

TEST_F(ImageNumberTest, GlyphBindingsReplaceAndStopAtTheLastFrame) {
  ImageTextObject* text = MakeText(20, ImageTextObject::kCentred);
  text->BindCharacters("abcdefghijklmn", "digitScore");
  EXPECT_EQ(text->GetGlyphCount(), 10u);  // ten frames
  EXPECT_EQ(text->FindGlyph('j')->frame, 9);
  EXPECT_EQ(text->FindGlyph('k'), nullptr);
  EXPECT_EQ(text->FindGlyph('a')->width, 5);  // single-byte in fixed mode: half the frame
  FramedImage other(3, 3, 1);
  EXPECT_TRUE(text->AddGlyph("a", &other.desc));
  EXPECT_EQ(text->GetGlyphCount(), 10u);
  EXPECT_EQ(text->FindGlyph('a')->width, 3);
  EXPECT_TRUE(text->AddGlyph("中", &other.desc));
  EXPECT_NE(text->FindGlyph(0xD6D0), nullptr);  // GBK 中
  EXPECT_FALSE(text->AddGlyph(nullptr, &other.desc));
  EXPECT_FALSE(text->AddGlyph("b", nullptr));
  text->BindCharacters("xyz", "no_such_image");
  EXPECT_EQ(text->FindGlyph('x'), nullptr);
}

TEST_F(ImageNumberTest, AlignmentHoldsTheObjectsXAsTheTextGrows) {
  struct Case {
    uint32_t flags;
    double left_at_9, left_at_10;
  };
  // At x 200: a 10-wide "9" and a 20-wide "10".
  const Case cases[] = {
      {ImageTextObject::kRightAligned, 190, 180},
      {ImageTextObject::kLeftAligned, 200, 200},
      {ImageTextObject::kCentred, 195, 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ImageNumberObject* number = Make(c.flags);
    number->SetNumber(9);
    EXPECT_EQ(number->GetCanvas()->GetLeft(), c.left_at_9);
    number->SetNumber(10);
    EXPECT_EQ(number->GetCanvas()->GetLeft(), c.left_at_10);
    EXPECT_EQ(number->GetCanvas()->GetY(), 100);
    // Moving re-aligns on the new position.
    number->MoveBy(50, 10);
    EXPECT_EQ(number->GetCanvas()->GetLeft(), c.left_at_10 + 50);
    EXPECT_EQ(number->GetCanvas()->GetY(), 110);
    number->MoveTo(200, 100);
    EXPECT_EQ(number->GetCanvas()->GetLeft(), c.left_at_10);
  }
}

TEST_F(ImageNumberTest, SuffixSignAndEmptyText) {
  ImageNumberObject* number = Make(ImageTextObject::kLeftAligned);
  number->SetNumber(5);
  number->SetSuffix("分");
  EXPECT_EQ(number->GetCanvas()->GetWidth(), 10);  // not until the next change
  number->ShowNumber();
  EXPECT_EQ(number->GetCanvas()->GetWidth(), 10 + 20);  // unbound: blank, but in its place
  EXPECT_EQ(number->GetCanvas()->GetPixelAlpha(15, 5), 0);
  number->BindCharacters("分", "fen");
  number->SetNumber(6);
  EXPECT_EQ(number->GetCanvas()->GetPixel(15, 5), 0x00FF00u);
  number->ClearSuffix();
  EXPECT_EQ(number->GetCanvas()->GetWidth(), 10);
  number->SetNumber(-5);  // "-" unbound
  EXPECT_EQ(number->GetCanvas()->GetWidth(), 20);
  EXPECT_EQ(number->GetCanvas()->GetPixelAlpha(2, 5), 0);
  EXPECT_EQ(number->GetCanvas()->GetPixel(12, 5), DigitRef(5));
  number->AddNumber(INT32_MIN);  // wraps
  EXPECT_EQ(number->GetNumber(), INT32_MAX - 4);
  // An empty text: the object's width is 0, the surface keeps its size.
  number->SetText("");
  EXPECT_EQ(number->GetCanvas()->GameObject::GetWidth(), 0);
  EXPECT_GT(number->GetCanvas()->GetWidth(), 0);
  for (int x = 0; x < number->GetCanvas()->GetWidth(); ++x) EXPECT_EQ(number->GetCanvas()->GetPixelAlpha(x, 5), 0);
}

TEST_F(ImageNumberTest, CountingStepsTowardTheTargetAndEnds) {
  struct Case {
    int32_t from, target, step;
    uint32_t interval;
    std::vector<int32_t> seen;
  };
  const Case cases[] = {
      {0, 100, 30, 0, {30, 60, 90, 100}},
      {100, 0, -40, 50, {60, 20, 0}},  // a negative step counts by its size
      {0, 3, 0, 0, {1, 2, 3}},         // a step of 0 counts by 1
      {7, 7, 5, 0, {7}},
      {INT32_MAX - 1, INT32_MIN, INT32_MIN, 0, {-1, INT32_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.target << " by " << c.step);
    ImageNumberObject* number = Make(ImageTextObject::kLeftAligned);
    number->SetNumber(c.from);
    EngineEvent done{owner_->GetID(), kClicked + 1, 0, 0};
    owner_->events.clear();
    EXPECT_NE(number->CountTo(c.target, c.step, c.interval, &done), 0u);
    std::vector<int32_t> seen = Count(number, c.interval ? c.interval : 30);
    if (!seen.empty() && seen.front() == c.from && c.from != c.target) seen.erase(seen.begin());
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(objects_->CountPendingActions(), 0u);
    ASSERT_EQ(owner_->events.size(), 1u);
    EXPECT_EQ(owner_->events[0].code, kClicked + 1);
  }
}

TEST_F(ImageNumberTest, StopCountingEndsTheCount) {
  ImageNumberObject* number = Make(ImageTextObject::kLeftAligned);
  number->CountTo(1000, 1, 30, nullptr);
  Count(number, 30, 3);
  number->StopCounting();
  int32_t stopped_at = number->GetNumber();
  Count(number, 30, 10);
  EXPECT_EQ(number->GetNumber(), stopped_at);
  EXPECT_LT(stopped_at, 10);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  ImageNumberObject loose;
  EXPECT_EQ(loose.CountTo(5, 1, 0, nullptr), 0u);
}

}  // namespace
