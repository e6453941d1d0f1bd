// The frame drawn by the engine over the default skin at two window sizes:
// title bar, buttons, edges, splitter and table pattern where they belong,
// checked against the skin's own pictures drawn alone. The screenshots are
// saved under the build's shots/ folder.
#include <cstring>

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

TEST_F(FrameUiTest, BoxesDrawnOverTheFrame) {
  StartEngine(1024, 700);
  auto* board = StartBoard<TableOnlyFrame>();
  EngineEvent ok{board->GetID(), 1, 0, 0};
  board->ShowMessageBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &ok, nullptr, 5, 0x35, "qzf疑问");
  board->ShowSystemBoard("比赛即将开始，请做好准备", 0x0000FF, 14);
  PlayerRecord p{};
  p.user_id = 5;
  std::strcpy(p.name, "对面的玩家");
  services_.players[5] = p;
  uint8_t body[40] = {5};
  std::strcpy(reinterpret_cast<char*>(body + 20), "有急事");
  board->ShowQuitReply(body, sizeof(body));
  board->SetAutoPlayMarker(1);
  board->ShowForcedExitRequest();
  if (GameObject* request = board->GetQuitRequestBox()) request->MoveTo(300, 520);
  Pass(3000);
  Draw();
  const int w = painter_->GetScreenWidth(), h = painter_->GetScreenHeight();
  skin::Bitmap shot(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) shot.At(x, y) = painter_->FrameBuffer()[size_t(y) * w + x] | 0xFF000000u;
  (void)plat::CreateDirectoryTree(QP_SHOTS_DIR);
  (void)plat::WriteWholeFile(plat::JoinPath(QP_SHOTS_DIR, "frame_boxes.png"), skin::PngFile(shot));
  // The message box in the middle is not the table.
  EXPECT_NE(Pixel(512, 350), Pixel(30, 350));
}

}  // namespace
