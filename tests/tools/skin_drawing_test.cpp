// The skin drawn by the engine's painter, headless: a fan of cards must show
// every face apart from the others and from the back, buttons must look
// different when hovered, labels must carry ink; and the builder must give
// the same bytes each run.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/tools/skin_test_env.h"

namespace {

class SkinDrawing : public SkinTest {
 protected:
  // The pixels of a rectangle of the back buffer.
  std::vector<uint32_t> Region(int x, int y, int w, int h) {
    std::vector<uint32_t> out;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) out.push_back(viewer_->Pixel(i, j));
    return out;
  }
};

TEST_F(SkinDrawing, AFanOfCardsShowsEveryFaceApart) {
  struct Fan {
    const char* size;
    int w, h, step;  // step: how much of each card the next one leaves visible
  };
  for (Fan fan :
       {Fan{"50x68", 50, 68, 14}, Fan{"71x96", 71, 96, 18}, Fan{"98x132", 98, 132, 24}, Fan{"118x160", 118, 160, 28}}) {
    SCOPED_TRACE(fan.size);
    const int width = 54 * fan.step + fan.w + 20;
    viewer_->SetScreen(width, fan.h + 20, 0x00204020);
    ASSERT_TRUE(viewer_->Tile("TablePatten"));
    for (int f = 0; f < 54; ++f) ASSERT_TRUE(viewer_->Draw(std::string("牌正面") + fan.size, f, 10 + f * fan.step, 10));
    ASSERT_TRUE(viewer_->Draw(std::string("牌背面") + fan.size, 0, 10 + 54 * fan.step, 10));
    std::set<std::vector<uint32_t>> strips;
    for (int f = 0; f <= 54; ++f) {
      // Only the strip left visible is compared: what a player sees of a hand.
      auto strip = Region(10 + f * fan.step, 10, fan.step, fan.h);
      EXPECT_TRUE(strips.insert(strip).second) << "card " << f << " looks like another in the fan";
    }
    // The felt shows between the rounded corners of the first card.
    EXPECT_NE(viewer_->Pixel(10, 10), viewer_->Pixel(10 + fan.w / 2, 10 + fan.h / 2));
  }
}

TEST_F(SkinDrawing, TurnedCardsStayCards) {
  viewer_->SetScreen(200, 200, 0x00204020);
  ASSERT_TRUE(viewer_->Draw("牌背面50x68", 0, 70, 60, 90));
  // Turned a quarter, the card lies across: its long side runs left to right.
  const uint32_t felt = viewer_->Pixel(5, 5);
  EXPECT_NE(viewer_->Pixel(95 - 30, 94), felt);
  EXPECT_NE(viewer_->Pixel(95 + 30, 94), felt);
  EXPECT_EQ(viewer_->Pixel(95, 94 - 32), felt);
}

TEST_F(SkinDrawing, ButtonsChangeWhenHoveredPressedOrDisabled) {
  const char* const buttons[] = {"btn_StartGame", "btnThrow", "btnPass", "btnRemaind",      "btn_Sort1",    "btn_5TK",
                                 "btn_AutoPlay",  "语音",     "同意",    "系统信息框_确定", "btnFrameClose"};
  for (const char* name : buttons) {
    SCOPED_TRACE(name);
    ImageDesc d = viewer_->Image(name);
    ASSERT_TRUE(d.image);
    viewer_->SetScreen(4 * (d.width + 10), d.height + 10, 0x00204020);
    for (int s = 0; s < 4; ++s) ASSERT_TRUE(viewer_->Draw(name, s, 5 + s * (d.width + 10), 5));
    std::vector<std::vector<uint32_t>> looks;
    for (int s = 0; s < 4; ++s) looks.push_back(Region(5 + s * (d.width + 10), 5, d.width, d.height));
    EXPECT_NE(looks[0], looks[1]) << "hover";
    EXPECT_NE(looks[0], looks[2]) << "pressed";
    EXPECT_NE(looks[0], looks[3]) << "disabled";
    EXPECT_NE(looks[1], looks[2]);
    // The face covers the middle (the clear corners are checked on the images).
    EXPECT_NE(viewer_->Pixel(5 + d.width / 2, 5 + d.height / 2), viewer_->Pixel(2, 2));
  }
}

TEST_F(SkinDrawing, LabelsCarryTheirWords) {
  // Two labels that differ in one character must come out different, and
  // each must have the ink of its characters.
  const char* const labels[] = {"下局基础银", "下局基础分", "str_基础分", "bit_SureQuit", "slogan", "bit_check"};
  std::set<std::vector<uint32_t>> seen;
  for (const char* name : labels) {
    ImageDesc d = viewer_->Image(name);
    ASSERT_TRUE(d.image) << name;
    const uint32_t* p = reinterpret_cast<const uint32_t*>(d.image->pixels);
    int ink = 0;
    for (int i = 0; i < d.width * d.height; ++i) ink += (p[i] >> 24) > 128;
    EXPECT_GT(ink, d.height * 6) << name << " is nearly blank";
    EXPECT_TRUE(seen.insert(std::vector<uint32_t>(p, p + d.width * d.height)).second) << name;
  }
}

// The faces the program's own messages carry look the way those messages
// read: a lost connection or a refusal is sad, silver moved or a win glad.
TEST_F(SkinDrawing, FacesLookTheWayTheirNamesRead) {
  // The mouth's ink, its middle column against its corners: lower in the
  // middle for a smile, higher for a frown.
  auto mouth_bend = [&](const char* name) {
    ImageDesc d = viewer_->Image(name);
    EXPECT_TRUE(d.image) << name;
    if (!d.image) return 0.0;
    const uint32_t* p = reinterpret_cast<const uint32_t*>(d.image->pixels);
    auto ink = [&](int x, int y) {
      const uint32_t c = p[y * d.width + x];
      return (c >> 24) > 0xC0 && ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 240;
    };
    auto mean_y = [&](int x) {
      double sum = 0;
      int n = 0;
      for (int y = d.height * 3 / 5; y < d.height - 4; ++y)
        if (ink(x, y)) sum += y, ++n;
      return n ? sum / n : -1.0;
    };
    const int cx = d.width / 2;
    const double middle = mean_y(cx), corners = (mean_y(cx - 6) + mean_y(cx + 6)) / 2;
    EXPECT_GE(middle, 0) << name << " has no mouth";
    return middle - corners;
  };
  for (const char* sad : {"qzf大哭", "qzf抱歉", "qzf没钱"}) EXPECT_LT(mouth_bend(sad), -1.0) << sad << " does not frown";
  for (const char* glad : {"qzf打牌", "qzf财神", "qzf胜利", "qzf加油"})
    EXPECT_GT(mouth_bend(glad), 1.0) << glad << " does not smile";
}

// The bubble of the own seat (left of the own board's middle, above it) and
// of the right seat (left of its board) points right, at its speaker, not
// at the left seat's board.
TEST_F(SkinDrawing, TheOwnSeatsChatBubblePointsAtItsBoard) {
  ImageDesc d = viewer_->Image("chat", 0);
  ASSERT_TRUE(d.image);
  const uint32_t* p = reinterpret_cast<const uint32_t*>(d.image->pixels);
  // The tail: what shows below the bubble's body (its bottom edge at 120).
  int left = 0, right = 0;
  for (int y = 124; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      if ((p[y * d.width + x] >> 24) > 0x80) (x < d.width / 2 ? left : right) += 1;
  EXPECT_GT(right, 20);
  EXPECT_EQ(left, 0);
}

// The face picker's page buttons, disabled on a first or last page (both
// with one page of faces), look it: a faint ghost of the enabled button.
TEST_F(SkinDrawing, ADisabledPageButtonOfTheFacePickerIsFaint) {
  for (const char* name : {"qzf向前翻页", "qzf向后翻页"}) {
    SCOPED_TRACE(name);
    auto ink = [&](int frame) {
      ImageDesc d = viewer_->Image(name, frame);
      EXPECT_TRUE(d.image);
      if (!d.image) return 0.0;
      const uint32_t* p = reinterpret_cast<const uint32_t*>(d.image->pixels);
      double sum = 0;
      const int top = d.top + d.frame * d.height;  // frames lie one below the other
      for (int y = top; y < top + d.height; ++y)
        for (int x = d.left; x < d.left + d.width; ++x) sum += p[size_t(y) * d.image->width + x] >> 24;
      return sum;
    };
    EXPECT_LT(ink(3), ink(0) / 3);
  }
}

TEST_F(SkinDrawing, TheTablePreviewFindsEveryPicture) {
  EXPECT_TRUE(skin::DrawTablePreview(*viewer_, 1024, 720));
  // The hovered throw button differs from the pass button beside it.
  EXPECT_NE(Region(1024 / 2 - 120, 720 - 250, 72, 34), Region(1024 / 2 - 36, 720 - 250, 72, 34));
}

TEST(SkinBuilder, WritesTheSameBytesEachRunAndKeepsTheUsersGameIni) {
  TempDir again;  // written again here, compared with the first
  const std::string settings = "[GAMESET]\r\nMusic=1\r\n";
  ASSERT_TRUE(plat::WriteWholeFile(again.File("wvbn.ini"), settings));
  skin::BuildResult r = skin::WriteProgramFolder(again.path(), 3);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(plat::ReadWholeFile(again.File("wvbn.ini")), settings);
  const std::string& first = SkinFolder();
  for (const std::string& pack : skin::PackLoadOrder()) {
    auto a = plat::ReadWholeFile(plat::JoinPath(first, "skins/" + pack));
    auto b = plat::ReadWholeFile(plat::JoinPath(again.path(), "skins/" + pack));
    ASSERT_TRUE(a && b) << pack;
    EXPECT_TRUE(*a == *b) << pack << " differs between two runs";
  }
}

TEST(SkinBuilder, ReportsAFolderItCannotWrite) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("blocked"), "x"));
  skin::BuildResult r = skin::WriteProgramFolder(dir.File("blocked"), 1);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("blocked"), std::string::npos) << r.error;
}

}  // namespace
