// The frame drawn by the engine over the default skin at two window sizes:
// title bar, buttons, edges, splitter and table pattern where they belong,
// checked against the skin's own pictures drawn alone. The screenshots are
// saved under the build's shots/ folder.
#include <cstring>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/ui/side_panel/splitter_bar.h"
#include "platform/files/files.h"
#include "tests/frame/ui/frame_ui_test_env.h"
#include "tools/qp-skin-builder/image_files.h"

namespace {

// Pictures drawn into a canvas first and then over the table blend twice:
// a few steps of rounding apart from one blend.
::testing::AssertionResult Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > 6 || d < -6) return ::testing::AssertionFailure() << std::hex << a << " vs " << b;
  }
  return ::testing::AssertionSuccess();
}

class TableOnlyFrame : public GameFrameBoard {
 public:
  void CreateChildBoards() override {
    SetSubSystemBoard(new Board);
    SetMainGameBoard(new Board);
  }
};

class FrameScreenshotTest : public FrameUiTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  // What the picture alone shows at (x, y) when drawn with its top-left at (left, top).
  uint32_t Alone(const char* name, int left, int top, int x, int y, int w = 0, int h = 0) {
    skin::SkinViewer v;
    v.LoadPacks(SkinFolder());
    v.SetScreen(painter_->GetScreenWidth(), painter_->GetScreenHeight(), 0);
    // What the frame lies on: the pattern, and the title bar's tiles.
    v.Tile("TablePatten");
    ImageDesc tile = v.Image("Frame_Top");
    for (int x = 0; tile.width > 0 && x < v.Width() && top < tile.height; x += tile.width) v.Draw("Frame_Top", 0, x, 0);
    if (w > 0)
      v.DrawStretched(name, 0, left, top, w, h);
    else
      v.Draw(name, 0, left, top);
    return v.Pixel(x, y) & 0xFFFFFF;
  }
  void Save(const std::string& name) {
    const int w = painter_->GetScreenWidth(), h = painter_->GetScreenHeight();
    skin::Bitmap shot(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.At(x, y) = painter_->FrameBuffer()[size_t(y) * w + x] | 0xFF000000u;
    (void)plat::CreateDirectoryTree(QP_SHOTS_DIR);
    (void)plat::WriteWholeFile(plat::JoinPath(QP_SHOTS_DIR, name), skin::PngFile(shot));
  }
};

TEST_P(FrameScreenshotTest, FrameAtTheWindowSize) {
  const auto [W, H] = GetParam();
  services_.work_area = plat::RECT{0, 0, W, H};
  StartEngine(W, H);
  auto* board = StartBoard<TableOnlyFrame>();
  Draw();
  Save("frame_" + std::to_string(W) + "x" + std::to_string(H) + ".png");

  // The close button's middle, right at the title bar's end.
  Button* close = board->GetCloseButton();
  ASSERT_NE(close, nullptr);
  // Inside its red face, off the white cross.
  const int left = static_cast<int>(close->GetLeft()), top = static_cast<int>(close->GetTop());
  const int cx = left + 4, cy = top + static_cast<int>(close->GetHeight()) / 2;
  EXPECT_TRUE(Near(Pixel(cx, cy), Alone("btnFrameClose", left, top, cx, cy)));
  EXPECT_GT((Pixel(cx, cy) >> 16) & 0xFF, 0x90u);  // red
  EXPECT_EQ(static_cast<int>(close->GetRight()), W - 4);
  // The title bar's plain middle, between the pattern and the buttons.
  ImageDesc tile, middle;
  board->GetImageDesc(&tile, "Frame_Top", 0);
  board->GetImageDesc(&middle, "FramePatternMiddle", 0);
  ASSERT_GT(tile.width, 0);
  const int tx = W / 2 + middle.width / 2 + 17, ty = 2;
  EXPECT_TRUE(Near(Pixel(tx, ty), Alone("Frame_Top", tx - tx % tile.width, 0, tx, ty)));
  // The left edge stretched over the height, and the bottom edge.
  EXPECT_TRUE(Near(Pixel(1, H / 2), Alone("Frame_Left", 0, 0, 1, H / 2, 3, H)));
  // The table pattern under the table board, away from its corners and halo.
  const Rect t = board->GetTableRect();
  ImageDesc pattern;
  board->GetImageDesc(&pattern, "TablePatten", 0);
  ASSERT_GT(pattern.width, 0);
  const int px = t.left + 20, py = (t.top + t.bottom) / 2;  // left of the halo
  EXPECT_EQ(Pixel(px, py), Alone("TablePatten", px - px % pattern.width, py - py % pattern.height, px, py));
  // The splitter's background right of the table board.
  SplitterBar* bar = board->GetSplitterBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(Near(Pixel(t.right + 1, t.top + 2), Alone("左右分隔条_bg", t.right, t.top, t.right + 1, t.top + 2)));
  EXPECT_NE(Pixel(t.right + 1, t.top + 2), Pixel(t.right - 30, t.bottom - 80));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameScreenshotTest,
                         ::testing::Values(std::make_pair(1024, 700), std::make_pair(1600, 900)));

}  // namespace

namespace {

// The frame after 3 s with the boxes of `boxes` shown (bits, in the order
// they open: the message box, the system board, the quit reply, the
// auto-play marker, the forced-exit request), its pixels as drawn.
class BoxesTest : public FrameUiTest {
 protected:
  static constexpr unsigned kBoxes = 5;
  static constexpr const char* kNames[kBoxes] = {"message box", "system board", "quit reply", "auto-play marker",
                                                  "forced-exit request"};
  std::vector<uint32_t> Shot(unsigned boxes, const char* save = nullptr) {
    StartEngine(1024, 700);
    auto* board = StartBoard<TableOnlyFrame>();
    EngineEvent ok{board->GetID(), 1, 0, 0};
    if (boxes & 1)
      board->ShowMessageBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &ok, nullptr, 5, 0x35, "qzf疑问");
    if (boxes & 2) board->ShowSystemBoard("比赛即将开始，请做好准备", 0x0000FF, 14);
    if (boxes & 4) {
      PlayerRecord p{};
      p.user_id = 5;
      std::strcpy(p.name, "对面的玩家");
      services_.players[5] = p;
      uint8_t body[40] = {5};
      std::strcpy(reinterpret_cast<char*>(body + 20), "有急事");
      board->ShowQuitReply(body, sizeof(body));
    }
    if (boxes & 8) board->SetAutoPlayMarker(1);
    if (boxes & 16) {
      board->ShowForcedExitRequest();
      if (GameObject* request = board->GetQuitRequestBox()) request->MoveTo(300, 520);
    }
    Pass(3000);
    Draw();
    // Where the boxes the board names lie.
    auto rect_of = [](GameObject* o) {
      return o && o->IsShown() ? Rect{int32_t(o->GetLeft()), int32_t(o->GetTop()), int32_t(o->GetRight()),
                                      int32_t(o->GetBottom())}
                               : Rect{};
    };
    rects_[1] = rect_of(board->GetSystemBoardCanvas());
    rects_[3] = rect_of(board->GetAutoPlayMarker());
    rects_[4] = rect_of(board->GetQuitRequestBox());
    const int w = painter_->GetScreenWidth(), h = painter_->GetScreenHeight();
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (size_t i = 0; i < out.size(); ++i) out[i] = painter_->FrameBuffer()[i] & 0xFFFFFF;
    if (save) {
      skin::Bitmap shot(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) shot.At(x, y) = out[size_t(y) * size_t(w) + size_t(x)] | 0xFF000000u;
      (void)plat::CreateDirectoryTree(QP_SHOTS_DIR);
      (void)plat::WriteWholeFile(plat::JoinPath(QP_SHOTS_DIR, save), skin::PngFile(shot));
    }
    return out;
  }
  // Of the last shot, by box; empty for those the board does not name.
  Rect rects_[kBoxes] = {};
};

// Each box drawn alone over the frame marks where it lies (the pixels it
// changes). All five together show each of them whole where no other lies
// over it, one of those that lie there where several do (but for the
// blended edges), and the frame itself everywhere else.
TEST_F(BoxesTest, BoxesDrawnOverTheFrame) {
  const std::vector<uint32_t> bare = Shot(0);
  const int w = painter_->GetScreenWidth();
  std::vector<std::vector<uint32_t>> alone;
  for (unsigned b = 0; b < kBoxes; ++b) {
    alone.push_back(Shot(1u << b));
    // What it changes lies within the box, and reaches its sides.
    Rect changed{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < bare.size(); ++i)
      if (alone[b][i] != bare[i]) {
        const int32_t x = int32_t(i % size_t(w)), y = int32_t(i / size_t(w));
        changed = Rect{std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x + 1),
                       std::max(changed.bottom, y + 1)};
      }
    const Rect r = rects_[b];
    if (r.right > r.left) {
      EXPECT_NEAR(changed.left, r.left, 1) << kNames[b];
      EXPECT_NEAR(changed.top, r.top, 1) << kNames[b];
      EXPECT_NEAR(changed.right, r.right, 1) << kNames[b];
      EXPECT_NEAR(changed.bottom, r.bottom, 1) << kNames[b];
    }
    if (b == 1) {
      // The system board's text in the colour asked for (COLORREF red), on its first line.
      int red = 0;
      for (int32_t y = r.top + 45; y < r.top + 70; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
          const uint32_t p = alone[b][size_t(y) * size_t(w) + size_t(x)];
          red += (p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
      EXPECT_GT(red, 50) << "the system board's text is not red";
    }
  }
  const std::vector<uint32_t> all = Shot((1u << kBoxes) - 1, "frame_boxes.png");
  ASSERT_EQ(all.size(), bare.size());
  size_t footprint[kBoxes] = {}, own[kBoxes] = {}, own_wrong[kBoxes] = {}, shared = 0, shared_wrong = 0,
         frame_wrong = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    unsigned owners = 0, count = 0;
    for (unsigned b = 0; b < kBoxes; ++b)
      if (alone[b][i] != bare[i]) {
        owners |= 1u << b;
        ++count;
        ++footprint[b];
      }
    if (count == 0) {
      frame_wrong += all[i] != bare[i];
    } else if (count == 1) {
      const unsigned b = unsigned(__builtin_ctz(owners));
      ++own[b];
      own_wrong[b] += all[i] != alone[b][i];
    } else {
      ++shared;
      bool one = false;
      for (unsigned b = 0; b < kBoxes; ++b) one = one || ((owners >> b & 1) && all[i] == alone[b][i]);
      shared_wrong += !one;
    }
  }
  for (unsigned b = 0; b < kBoxes; ++b) {
    EXPECT_GT(footprint[b], 2000u) << kNames[b] << " is not drawn";
    EXPECT_EQ(own_wrong[b], 0u) << kNames[b] << ": " << own_wrong[b] << " of its " << own[b]
                                << " pixels no other box covers differ from it drawn alone";
  }
  EXPECT_EQ(frame_wrong, 0u) << "pixels outside every box changed";
  // Where a box's edge is partly covered (its rounded corners), it blends with the one beneath.
  EXPECT_GT(shared, 0u) << "no box lies over another";
  EXPECT_LE(shared_wrong, shared / 100) << shared_wrong << " of " << shared
                                        << " pixels where boxes overlap show none of them";
}

}  // namespace
