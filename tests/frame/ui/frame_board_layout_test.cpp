// The frame board's side-panel width rule, its layout of the table board and
// the side panel for the surface's size, its metrics, its edges without a
// skin and the portraits.
#include <fstream>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/side_panel/splitter_bar.h"
#include "platform/files/files.h"
#include "tools/qp-skin-builder/image_files.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

// Writes down the rectangles it is given.
class RectBoard : public Board {
 public:
  void OnLayout() override { ++layouts; }
  void OnBoardHook() override { ++hooks; }
  int OnEvent(const EngineEvent* e) override {
    if (e) events.push_back(*e);
    return 1;
  }
  Rect Get() const {
    Rect r{};
    GetRect(&r);
    return r;
  }
  int layouts = 0;
  int hooks = 0;
  std::vector<EngineEvent> events;
};

// Keeps its own pointers to both child boards, so a test can read the rectangles the frame gave
// them. The side panel goes in first, then both widths from the rule, and the table board last.
class TwoBoardFrame : public GameFrameBoard {
 public:
  void CreateChildBoards() override {
    table = new RectBoard;
    layer = new RectBoard;
    SetSubSystemBoard(layer);
    SetSidePanelWidth(GetSidePanelWidth());
    SetSidePanelOpenWidth(GetSidePanelWidth());
    SetMainGameBoard(table);
  }
  RectBoard* table = nullptr;
  RectBoard* layer = nullptr;
};

using FrameLayoutTest = FrameUiTest;

// The expected widths fit two ninths of a work area narrower than 1280, with 250 as the least:
// 1279 gives 284, 1152 gives 256, and 1100 would give 244 and so gets 250. From 1280 on the width
// stays 282, which makes the panel at 1279 slightly wider than at 1280.
TEST_F(FrameLayoutTest, SidePanelWidthFollowsTheWorkArea) {
  struct Case {
    int width;
    int expected;
  } cases[] = {{1920, 282}, {1280, 282}, {1279, 284}, {1152, 256}, {1100, 250}, {801, 250}, {640, 250}};
  for (const Case& c : cases) {
    services_.work_area = plat::RECT{0, 0, c.width, 700};
    // Built after the work area is set and never started in an engine, so the width fields must
    // hold the rule's value without StartBoard.
    GameFrameBoard board;
    EXPECT_EQ(board.GetSidePanelWidth(), c.expected) << c.width;
    EXPECT_EQ(board.GetSidePanelWidthField(), c.expected) << c.width;
    EXPECT_EQ(board.GetSidePanelOpenWidth(), c.expected) << c.width;
    EXPECT_EQ(board.GetNormalWindowWidth(), c.width < 1280 ? 800 : 1050) << c.width;
    EXPECT_EQ(board.GetNormalWindowHeight(), 600);
  }
}

TEST_F(FrameLayoutTest, LayoutGivesTheTableAndThePanelTheirRectanglesAtEachSize) {
  struct Case {
    int work_width;  // 800 or less folds the panel
    // The work area picks the panel's width and whether it is folded; the surface only places the
    // boards. The first case keeps the two apart, with a 1920 work area and a 1600 surface, and
    // the last two stand on either side of the folding limit.
    int w, h;
  } cases[] = {{1920, 1600, 900}, {1280, 1280, 1000}, {1100, 1100, 700}, {801, 801, 600}, {800, 800, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work_width);
    services_.work_area = plat::RECT{0, 0, c.work_width, c.h};
    StartEngine(c.w, c.h);
    auto* board = StartBoard<TwoBoardFrame>();
    ImageDesc bar;
    board->GetImageDesc(&bar, "左右分隔条_bg", 0);
    // With a zero width the table would end exactly at the panel, and the checks below could not
    // tell whether room was left for the splitter.
    ASSERT_GT(bar.width, 0);
    const bool folded = c.work_width <= 800;
    EXPECT_EQ(board->GetSplitterBar()->IsOpen(), folded ? 0 : 1);
    const int side = board->GetSidePanelWidth();
    const Rect table = board->table->Get(), panel = board->layer->Get();
    if (folded) {
      // Folded, the panel starts at the surface's right edge and keeps its full width outside it:
      // at 800 it runs from 800 to 1050. The table then gives up only the 4 pixel border and the
      // splitter.
      EXPECT_EQ(panel.left, c.w);
      EXPECT_EQ(table.right, c.w - 4 - bar.width);
    } else {
      // At a surface of 1600 with a 282 panel this is 1600 - 282 - 4 = 1314, and the table ends
      // one splitter width before that.
      EXPECT_EQ(panel.left, c.w - side - 4);
      EXPECT_EQ(panel.right, c.w - 4);
      EXPECT_EQ(table.right, c.w - side - 4 - bar.width);
    }
    EXPECT_EQ(table.left, 4);
    EXPECT_EQ(table.top, 25);
    EXPECT_EQ(table.bottom, c.h - 4);
    EXPECT_EQ(panel.top, 25);
    EXPECT_EQ(panel.bottom, c.h - 4);
    EXPECT_EQ(panel.right - panel.left, side);
    // The splitter fills the gap between them.
    SplitterBar* s = board->GetSplitterBar();
    EXPECT_DOUBLE_EQ(s->GetLeft(), table.right);
    EXPECT_DOUBLE_EQ(s->GetHeight(), table.bottom - table.top);
    // Layout with a zero-sized surface does nothing.
    const int before = board->table->layouts;
    // The count is taken before the resize, so neither the resize itself nor the direct call after
    // it may pass a layout on to the table board.
    Resize(0, 0);
    board->OnLayout();
    EXPECT_EQ(board->table->layouts, before);
    // Ends this case's engine before the next case starts one of another size; the board pointers
    // are not used past this point.
    core_.reset();
  }
}

// One press event serves for both directions: the splitter folds if it is open and opens if it is
// folded. The surface stays 1100 wide throughout, so the change from 250 to 282 can come only from
// the work area.
TEST_F(FrameLayoutTest, TheSplitterFoldsAndReopensThePanelWithTheCurrentRule) {
  services_.work_area = plat::RECT{0, 0, 1100, 700};
  StartEngine(1100, 700);
  auto* board = StartBoard<TwoBoardFrame>();
  SplitterBar* splitter = board->GetSplitterBar();
  EngineEvent press{splitter->GetID(), CMD_SPLITTER_PRESS, 0, 0};
  splitter->OnEvent(&press);
  EXPECT_EQ(splitter->IsFolded(), 1);
  // Folding sets the open width to 0, so the former 250 is not kept there and has to be worked out
  // again on opening.
  EXPECT_EQ(board->GetSidePanelOpenWidth(), 0);
  EXPECT_EQ(board->layer->Get().left, 1100);
  // Re-opened, the width is the rule's for the work area now.
  services_.work_area = plat::RECT{0, 0, 1400, 700};
  splitter->OnEvent(&press);
  EXPECT_EQ(splitter->IsOpen(), 1);
  EXPECT_EQ(board->GetSidePanelOpenWidth(), 282);
  // One sound for each of the two presses.
  EXPECT_EQ(Played("SndHitButton"), 2);
}

TEST_F(FrameLayoutTest, MetricsChildBoardsAndTheStartHook) {
  StartEngine(1024, 700);
  auto* board = StartBoard<TwoBoardFrame>();
  EXPECT_STREQ(board->GetName(), "GameFrame");
  EXPECT_EQ(board->FindObjectByName("MainGame"), board->table);
  EXPECT_EQ(board->FindObjectByName("SubSystem"), board->layer);
  EXPECT_EQ(board->GetTableBoard(), board->table);
  // Child boards read these sizes and colours by number through GetIntParam, so a changed id or
  // value reaches code that names neither.
  const std::pair<int32_t, int32_t> metrics[] = {{50007, 28}, {50008, 22},       {50009, 26},      {50010, 70},
                                                 {50012, 1},  {50013, 0x147800}, {50014, 0xE6641E}};
  for (auto [id, value] : metrics) EXPECT_EQ(board->GetIntParam(id), value) << id;
  ImageDesc scroll;
  board->GetImageDesc(&scroll, "ScrollBar_HorzBack", 0);
  // This one follows the skin's scroll bar picture, so it is compared with the picture and not
  // with a fixed number.
  EXPECT_EQ(board->GetIntParam(50011), scroll.height);
  // Outside match rooms nothing of the match waiting panel exists.
  EXPECT_EQ(board->GetDeferredMessages(), nullptr);
  EXPECT_EQ(board->GetWaitingPicture(), nullptr);

  // The frame passes the hook on to each child once and reports EnterTable as its last call. A
  // count of 1 also shows that starting the board did not run the hook already.
  board->OnBoardHook();
  EXPECT_EQ(board->table->hooks, 1);
  EXPECT_EQ(board->layer->hooks, 1);
  EXPECT_EQ(services_.calls.back(), "EnterTable");

  Rect r = GetTableBoardRect();
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 25);
}

TEST_F(FrameLayoutTest, MatchRoomsGetTheWaitingPanelsObjects) {
  // Has to be set before StartBoard, since the objects are expected as soon as the board has
  // started.
  services_.match_room = 1;
  StartEngine(1024, 700);
  auto* board = StartBoard<TwoBoardFrame>();
  ASSERT_NE(board->GetDeferredMessages(), nullptr);
  ASSERT_NE(board->GetWaitingPicture(), nullptr);
  const Rect t = board->table->Get();
  // The picture's x is compared with the middle of the table board, not of the window, so it moves
  // when the side panel takes more or less room.
  EXPECT_DOUBLE_EQ(board->GetWaitingPicture()->GetX(), t.left + (t.right - t.left) / 2.0);
}

TEST_F(FrameLayoutTest, WithoutTheSkinTheEdgesTakeTheDefaultSizesAndTheMissingColourKey) {
  // The last argument leaves the skin out, so sizes that would come from pictures must come from
  // the defaults: 25 for the title bar, 3 for the left and bottom edges.
  StartEngine(800, 600, false);
  auto* board = StartBoard();
  ASSERT_NE(board->GetFrameTop(), nullptr);
  EXPECT_EQ(board->GetTopHeight(), 25);
  EXPECT_EQ(board->GetFrameTop()->GetHeight(), 25);
  EXPECT_EQ(board->GetFrameTop()->GetBackgroundColour(), 0x4CB122u);
  EXPECT_EQ(board->GetFrameLeft()->GetWidth(), 3);
  EXPECT_EQ(board->GetFrameBottom()->GetHeight(), 3);
  // Without a table board the frame board's own rectangle stands for it.
  Rect r = GetTableBoardRect();
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
}

TEST_F(FrameLayoutTest, TitleButtonsLineUpFromTheRightEdge) {
  StartEngine(1024, 700);
  auto* board = StartBoard();
  ASSERT_NE(board->GetFrameTop(), nullptr);
  EXPECT_EQ(board->GetFrameTop()->GetBackgroundColour(), 0xFF00FFu);
  Button* order[] = {board->GetCloseButton(), board->GetFitButton(),      board->GetMinButton(),
                     board->GetHelpButton(),  board->GetSettingsButton(), board->GetShopButton()};
  // The close button ends at 1020; every further button must end exactly where the one before it
  // begins, so a gap or an overlap shows at the first wrong button.
  double right = 1024 - 4;
  for (Button* b : order) {
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->GetRight(), right);
    // A button's y is its middle: a title bar 25 high gives 13.
    EXPECT_DOUBLE_EQ(b->GetY(), (board->GetTopHeight() + 1) / 2);
    right -= b->GetWidth();
  }
  EXPECT_EQ(board->GetCloseButton()->GetClickEvent().code, CMD_FRAME_CLOSE);
  EXPECT_EQ(board->GetShopButton()->GetClickEvent().code, CMD_FRAME_SHOP);
  EXPECT_EQ(board->GetCloseButton()->GetSound(2), "SndHitButton");
  // The title bar's routes drive the window.
  EXPECT_EQ(board->GetFrameTop()->FindEventRoute(EVENT_LBUTTON_DBLCLK)->code, CMD_FRAME_FIT);
  EXPECT_EQ(board->GetFrameTop()->FindEventRoute(EVENT_KILL_FOCUS)->code, CMD_FRAME_DRAG_END);
  // The title bar's icon stands for the window on the desktop too.
  ImageDesc icon;
  board->GetImageDesc(&icon, "GameIcon", 0);
  ASSERT_GT(icon.width, 0);
  EXPECT_TRUE(services_.Has("Icon " + std::to_string(icon.width) + "x" + std::to_string(icon.height)));
  size_t opaque = 0;
  // The icon has four bytes to a pixel with alpha as the fourth. The limit of size / 16 is a
  // quarter of the pixels: a 32x32 icon has 4096 bytes and needs more than 256 opaque pixels.
  for (size_t i = 3; i < services_.icon.size(); i += 4) opaque += services_.icon[i] == 0xFF;
  EXPECT_GT(opaque, services_.icon.size() / 16) << "the icon came out empty";
}

TEST_F(FrameLayoutTest, PortraitsFallBackToCharacterZeroThenToNothing) {
  StartEngine(800, 600);
  auto* board = StartBoard();
  TempDir dir;
  // The closing slash matters, because the file name is appended to this string directly.
  const std::string zero = plat::JoinPath(dir.path(), "0/");
  (void)plat::CreateDirectoryTree(zero);
  skin::Bitmap face(48, 48, 0xFF3060A0);
  ASSERT_TRUE(plat::WriteWholeFile(zero + "48x48.png", skin::PngFile(face)));
  services_.character_dirs[0] = zero;
  // Character 7 has a folder path, but the folder is never created, so its picture cannot be found
  // and the search goes on to character 0.
  services_.character_dirs[7] = plat::JoinPath(dir.path(), "7/");

  EXPECT_EQ(GetPortraitImage(7, 2), "Character0Type2");
  ImageDesc d;
  board->GetImageDesc(&d, "Character0Type2", 0);
  EXPECT_EQ(d.width, 48);
  // Only the 48x48 file exists, which serves type 2. Type 1 is missing for character 0 as well,
  // and the answer is an empty name.
  EXPECT_EQ(GetPortraitImage(7, 1), "");
  services_.has_app = false;
  // Character 0 with type 2 was found a moment ago; without the app even that gives an empty name.
  EXPECT_EQ(GetPortraitImage(0, 2), "");
}

}  // namespace
