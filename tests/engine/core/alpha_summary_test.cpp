/*
 * Checks the scan that finds up to two covering rectangles in a picture together with the runs and
 * no_clear flags. The first tests hand raw pixels to ComputeAlphaSummary; the later ones go
 * through SummariseAlpha on an ImageData record, where the stored state decides the outcome.
 * kNever gives an empty rectangle, kPending starts a scan that ends in kKnown, and kKnown returns
 * the kept result. Copying a record puts the state back to kNever.
 */
#include "engine/core/blit/alpha_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pictures drawn as rows of characters: '.' alpha 0, '#' alpha 255, 'o' alpha 128.
std::vector<uint8_t> Pixels(const std::vector<std::string>& rows) {
  std::vector<uint8_t> out;
  // The colour bytes are the same everywhere, so only the fourth byte, the alpha, can change a
  // result.
  for (const std::string& row : rows)
    for (char c : row) out.insert(out.end(), {1, 2, 3, uint8_t(c == '.' ? 0 : c == '#' ? 255 : 128)});
  return out;
}

TEST(AlphaSummary, LargestCoveringRectangleAndRuns) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool alpha_channel;
    // The expected first rectangle, with right and bottom exclusive; left equal to right means
    // none is expected. In "a hole splits it" the 4 x 3 block right of the hole (12 pixels) beats
    // the 3 x 3 block on its left (9) and the full top row (8).
    int left, top, right, bottom;
    bool runs, no_clear;
  };
  const Case kCases[] = {
      {"all covered", {"########", "########"}, true, 0, 0, 8, 2, true, true},
      {"nothing covers", {"........", "........"}, true, 0, 0, 0, 0, true, false},
      {"rounded card",
       {".######.", "########", "########", ".######."},
       true, 1, 0, 7, 4, true, false},
      {"partial alpha does not cover", {"oooooooo", "o######o", "oooooooo"}, true, 1, 1, 7, 2, false, true},
      {"keyed: any alpha but 0 covers", {"oooooooo", "o######o", "oooooooo"}, false, 0, 0, 8, 3, false, true},
      {"tall beats wide", {"##......", "##......", "##....##", "##......"}, true, 0, 0, 2, 4, false, false},
      {"a hole splits it", {"########", "###.####", "########"}, true, 4, 0, 8, 3, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> px = Pixels(c.rows);
    // The width comes from the first row, so the rows of a case must be equally long.
    const AlphaSummary s = ComputeAlphaSummary(px.data(), int32_t(c.rows[0].size()), int32_t(c.rows.size()),
                                               c.alpha_channel, true);
    EXPECT_EQ(s.state, AlphaSummary::kKnown);
    if (c.right > c.left) {
      EXPECT_EQ(int(s.opaque[0].left), c.left);
      EXPECT_EQ(int(s.opaque[0].top), c.top);
      EXPECT_EQ(int(s.opaque[0].right), c.right);
      EXPECT_EQ(int(s.opaque[0].bottom), c.bottom);
    } else {
      // An empty rectangle is known only by right not exceeding left; its other edges are left
      // unchecked.
      EXPECT_LE(s.opaque[0].right, s.opaque[0].left);
    }
    EXPECT_EQ(s.runs != 0, c.runs);
    EXPECT_EQ(s.no_clear != 0, c.no_clear);
  }
}

// The second rectangle adds what the first leaves: the wide band of a card
// with round corners beside its tall one.
TEST(AlphaSummary, TheSecondRectangleAddsMostToTheFirst) {
  const std::vector<uint8_t> px = Pixels({".######.", "########", "########", ".######."});
  const AlphaSummary s = ComputeAlphaSummary(px.data(), 8, 4, true, true);
  EXPECT_EQ(s.opaque[0].left, 1);
  EXPECT_EQ(s.opaque[0].right, 7);
  // The 8 x 2 band adds 4 pixels to the first rectangle's 24: columns 0 and 7 in rows 1 and 2.
  EXPECT_EQ(s.opaque[1].left, 0);
  EXPECT_EQ(s.opaque[1].top, 1);
  EXPECT_EQ(s.opaque[1].right, 8);
  EXPECT_EQ(s.opaque[1].bottom, 3);
  // Nothing to add: no second one.
  const std::vector<uint8_t> full = Pixels({"####", "####"});
  EXPECT_LE(ComputeAlphaSummary(full.data(), 4, 2, true, true).opaque[1].right,
            ComputeAlphaSummary(full.data(), 4, 2, true, true).opaque[1].left);
}

// Only pictures marked as never rewritten are looked at, and once.
TEST(AlphaSummary, OnlyPendingPicturesAreSummarisedAndTheResultIsKept) {
  std::vector<uint8_t> px = Pixels({"........", "........"});
  ImageData image;
  image.width = 8;
  image.height = 2;
  image.frame_count = 1;
  image.frames_per_row = 1;
  image.flags = IMAGE_TRANSPARENT | IMAGE_ALPHA;
  image.pixels = px.data();
  image.byte_size = uint32_t(px.size());
  // A canvas-like picture: nothing assumed.
  EXPECT_EQ(SummariseAlpha(image).state, AlphaSummary::kNever);
  EXPECT_EQ(SummariseAlpha(image).opaque[0].right, 0);
  image.alpha_summary.state = AlphaSummary::kPending;
  EXPECT_EQ(SummariseAlpha(image).state, AlphaSummary::kKnown);
  EXPECT_EQ(SummariseAlpha(image).opaque[0].right, 0);
  // Pixels changed behind its back are not looked at again.
  px = Pixels({"########", "########"});
  // The assignment may give px another buffer, so the pointer is taken again. A fresh scan would
  // now find full cover, so a right edge of 0 proves the stored result was used.
  image.pixels = px.data();
  EXPECT_EQ(SummariseAlpha(image).opaque[0].right, 0);
  // A plain picture covers whole whatever its alpha.
  ImageData plain = image;
  plain.flags = 0;
  // Clears the result taken over from image, so that the pending mark starts a new scan.
  plain.alpha_summary = AlphaSummary{};
  plain.alpha_summary.state = AlphaSummary::kPending;
  px = Pixels({"........", "........"});
  plain.pixels = px.data();
  const AlphaSummary& s = SummariseAlpha(plain);
  EXPECT_EQ(s.opaque[0].right, 8);
  EXPECT_EQ(s.opaque[0].bottom, 2);
  EXPECT_EQ(s.no_clear, 0);
}

// Copies of a record are their holder's to draw into: no summary travels.
TEST(AlphaSummary, CopiedPicturesStartUnsummarised) {
  std::vector<uint8_t> px = Pixels({"####"});
  ImageData image;
  image.width = 4;
  image.height = 1;
  image.frame_count = 1;
  image.frames_per_row = 1;
  image.flags = IMAGE_TRANSPARENT;
  image.pixels = px.data();
  image.byte_size = uint32_t(px.size());
  image.alpha_summary.state = AlphaSummary::kPending;
  ImageData copy;
  CopyImageData(&image, &copy, true);
  EXPECT_EQ(copy.alpha_summary.state, AlphaSummary::kNever);
  // Only the copy is freed, because the pixels of image belong to the vector.
  FreeImageData(&copy);
}

}  // namespace
