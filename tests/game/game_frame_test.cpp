/*
 * Checks the frame around the table: the packs it loads and how it reports bad ones, the
 * background it paints, and its help button. Registering a frame makes it load its packs, create
 * its children and paint, so a test prepares its files, images and table first and reads the
 * records afterwards. The paint stub writes down drawing calls as text, and the test frame stores
 * pack paths and message boxes instead of acting on them. A plain board can stand in for the table
 * view where only its rectangle matters.
 */
#include "game/frame/game_frame.h"

#include <gtest/gtest.h>

#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/core/resources/engine_files.h"
#include "game/app/game_view_hooks.h"
#include "game/frame/game_guide_board.h"
#include "game/frame/guide_board_hooks.h"
#include "frame/ui/board/frame_commands.h"
#include "platform/files/files.h"
#include "temp_dir.h"
#include "tests/engine/objects/board_test_env.h"

namespace {

// The frame window finds the board's notification hooks by a cast from the root
// object; a second copy of the hooks base would make that cast fail.
static_assert(std::is_convertible_v<CGameFrame*, FrameBoardNotifyHooks*>);
static_assert(std::is_convertible_v<CGameFrame*, FrameBoardHooks*>);

// The screen stub with the test's images, writing down the background drawing.
class DecorationPaint : public ScreenStub {
 public:
  // A name that was not added gives an empty description, so each test decides through Add which
  // decorations exist.
  ImageDesc* GetImage(ImageDesc* out, std::string_view name, int32_t) override {
    auto it = images.find(std::string(name));
    *out = it != images.end() ? it->second->desc : ImageDesc{};
    return out;
  }
  // The call carries no name, so it is found again by the address of the image data. An entry
  // reads name, position, size, for example "logo 210,10 100x320".
  void DrawToBackground(const ImageDesc& desc, int32_t x, int32_t y, int32_t w, int32_t h, double) override {
    for (auto& [name, image] : images)
      if (desc.image == &image->data)
        drawn.push_back(name + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h));
  }
  void Add(const std::string& name, int w, int h) { images[name] = std::make_unique<FramedImage>(w, h, 1); }

  // Held by pointer, so the data addresses handed out in descriptions stay the same while further
  // images are added.
  std::map<std::string, std::unique_ptr<FramedImage>> images;
  std::vector<std::string> drawn;
};

// Replaces the parts of the frame that reach outside the test. The frame uses these overrides
// while it is being registered, so what they depend on must be set before that.
class TestFrame : public CGameFrame {
 public:
  std::vector<std::string> packs;
  // Null means the real table view.
  Board* table = nullptr;
  // The packs are looked at on disk only when a test asks.
  static inline bool check_packs = false;
  struct Box {
    std::string text;
    EngineEvent ok;
  };
  std::vector<Box> boxes;
  void LoadResourcePack(const char* path) override { packs.push_back(path); }
  // A box without an OK event is stored with an empty one, whose code is 0. The cancel event is
  // not kept.
  void ShowSystemMessage(const char* text, const EngineEvent* ok, const EngineEvent*, int32_t) override {
    boxes.push_back({text, ok ? *ok : EngineEvent{}});
  }

 protected:
  Board* NewTableView() override { return table ? table : CGameFrame::NewTableView(); }
  std::string CheckResourcePack(const std::string& path) override {
    return check_packs ? CGameFrame::CheckResourcePack(path) : std::string();
  }
};

// Has only what the frame needs to find and drive a guide: a name, a shown state and the hooks.
// The calls are written down and do not change the shown state.
class Guide : public EngineObject, public GuideBoardHooks {
 public:
  std::vector<std::string> calls;
  void Close() override { calls.push_back("close"); }
  void ShowNextPage() override { calls.push_back("next page"); }
};

class GameFrameTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    core_->SetDefaultParameters();
    paint_ = new DecorationPaint;
    ASSERT_EQ(core_->LoadModule(paint_, 1, 1), QUILLMOSS_RETURN_OK);
    paint_->SetScreenSize(1000, 400);
    paint_->Add("TablePatten", 300, 200);
  }
  // The table is handed over before Register, because the frame asks for it while being created.
  TestFrame* MakeFrame(Board* table = nullptr) {
    auto* frame = new TestFrame;
    frame->table = table;
    owner_->Register(frame);
    return frame;
  }
  // Keeps the drawing order. A prefix takes in a whole group: "TableCorner" finds all four
  // corners.
  std::vector<std::string> Drawn(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& d : paint_->drawn)
      if (d.rfind(prefix, 0) == 0) out.push_back(d);
    return out;
  }

  DecorationPaint* paint_ = nullptr;
};

TEST_F(GameFrameTest, LoadsItsPacksInOrderAndMakesItsTwoChildren) {
  TestFrame* frame = MakeFrame();
  std::vector<std::string> expected;
  // The list holds paths relative to the program, and the frame must load them as full ones, in
  // the same order.
  for (const char* pack : CGameFrame::kResourcePacks) expected.push_back(MakeAppPath(pack));
  EXPECT_EQ(frame->packs, expected);
  ASSERT_EQ(frame->packs.size(), 8u);
  EXPECT_NE(frame->packs[3].find("聊天框资源包.qzr"), std::string::npos);

  Board* layer = frame->GetSystemBarLayer();
  Board* table = frame->GetTableBoard();
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(frame->FindObjectByName("SubSystem"), layer);
  EXPECT_EQ(frame->FindObjectByName("MainGame"), table);
  EXPECT_NE(dynamic_cast<GameViewHooks*>(table), nullptr);
  EXPECT_EQ(frame->GetSidePanelOpenWidth(), frame->GetSidePanelWidth());
  // What the application finds of it.
  EXPECT_EQ(static_cast<FrameBoardHooks*>(frame)->GetTableBoard(), table);
}

// A pack cut short or gone: the user reads which file it is in the engine's
// own box, and when the table has no buttons left its OK closes the window.
TEST_F(GameFrameTest, ADamagedOrMissingPackIsNamedAndTheWindowCanStillClose) {
  TempDir dir;
  // The program folder belongs to the whole process, so it is remembered here and put back at the
  // end for the tests that follow.
  const std::string before = plat::ProgramFolder();
  plat::SetProgramFolder(dir.path());
  ASSERT_TRUE(plat::CreateDirectoryTree(dir.File("skins")));
  const std::string skins = std::string(QP_SKIN_DIST) + "/skins/";
  for (const char* pack : CGameFrame::kResourcePacks) {
    // The first six characters are the folder, "skins" and its separator; what remains is the
    // file's name.
    const std::string name = std::string(pack).substr(6);  // GBK, as every path the program keeps
    ASSERT_TRUE(plat::WriteWholeFile(dir.File("skins/" + name), plat::ReadWholeFile(skins + name).value_or("")));
  }
  TestFrame::check_packs = true;
  struct Case {
    const char* what;
    // Besides the two marks, "x" stands for 300 bytes that are no pack at all, and any other text
    // for the first half of the good file.
    std::string frame_pack, common_pack;  // empty: the good pack; "-": none
    std::string told;
    bool closes;
  } cases[] = {
      {"all good", "", "", "", false},
      {"frame cut short", "truncated", "", "skins\\frame.qzr 损坏\n", true},
      {"common gone", "", "-", "skins\\common.qzr 缺失\n", true},
      {"both", "-", "x", "skins\\frame.qzr 缺失\nskins\\common.qzr 损坏\n", true},
  };
  const std::string good_frame = *plat::ReadWholeFile(skins + "frame.qzr");
  const std::string good_common = *plat::ReadWholeFile(skins + "common.qzr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file first, so the "-" case really has none and nothing is left from the case
    // before. Being a lambda without a result, it may use ASSERT.
    auto place = [&](const std::string& name, const std::string& wanted, const std::string& good) {
      (void)plat::RemoveFile(dir.File("skins/" + name));
      if (wanted == "-") return;
      std::string bytes = wanted.empty() ? good : wanted == "x" ? std::string(300, 'x') : good.substr(0, good.size() / 2);
      ASSERT_TRUE(plat::WriteWholeFile(dir.File("skins/" + name), bytes));
    };
    place("frame.qzr", c.frame_pack, good_frame);
    place("common.qzr", c.common_pack, good_common);
    // A new frame for each case, made after the files are in place, since the packs are looked at
    // during its creation.
    TestFrame* frame = MakeFrame();
    if (c.told.empty()) {
      EXPECT_TRUE(frame->boxes.empty());
    } else {
      // One box even when both packs are bad; its text then has a line for each, the frame's
      // first.
      ASSERT_EQ(frame->boxes.size(), 1u);
      EXPECT_EQ(frame->boxes[0].text, "游戏文件有误：\n" + c.told + "请重新安装游戏。\n按确定关闭游戏。");
      // The OK is addressed to the frame itself, so closing does not depend on a table view that
      // may have failed to appear.
      EXPECT_EQ(frame->boxes[0].ok.target, frame->GetID());
      EXPECT_EQ(frame->boxes[0].ok.code, c.closes ? CMD_FRAME_CLOSE : 0u);
    }
  }
  TestFrame::check_packs = false;
  plat::SetProgramFolder(before);
}

TEST_F(GameFrameTest, ThePatternIsTiledColumnByColumnCutAtTheEdge) {
  // Made before the table view exists, as on the frame board's creation.
  MakeFrame();
  // The screen is 1000 by 400 and the tile 300 by 200, which makes four columns of two. The last
  // column starts at 900 and is still drawn with its full width of 300, though only 100 are left.
  EXPECT_EQ(Drawn("TablePatten"), (std::vector<std::string>{
                                      "TablePatten 0,0 300x200",
                                      "TablePatten 0,200 300x200",
                                      "TablePatten 300,0 300x200",
                                      "TablePatten 300,200 300x200",
                                      "TablePatten 600,0 300x200",
                                      "TablePatten 600,200 300x200",
                                      "TablePatten 900,0 300x200",
                                      "TablePatten 900,200 300x200",
                                  }));
  EXPECT_TRUE(Drawn("logo").empty());
  EXPECT_TRUE(Drawn("TableCorner").empty());
}

TEST_F(GameFrameTest, TheLogoAndTheCornersFollowTheTableBoard) {
  paint_->Add("logo", 100, 320);
  paint_->Add("TableCornerLT", 30, 30);
  paint_->Add("TableCornerRT", 30, 30);
  paint_->Add("TableCornerLB", 30, 30);
  paint_->Add("TableCornerRB", 30, 30);
  auto* table = new Board;
  TestFrame* frame = MakeFrame(table);
  // Left, top, right, bottom: a table 500 wide and 350 high, away from the screen's corner so that
  // a forgotten offset would show.
  Rect r{10, 20, 510, 370};
  table->SetRect(&r);
  // Drops what the frame painted when it was made, before this second drawing.
  paint_->drawn.clear();
  frame->CreateDecoration();
  // Three sevenths down the table; a logo this tall starts above its top.
  EXPECT_EQ(Drawn("logo"), (std::vector<std::string>{"logo 210,10 100x320"}));
  // The right corners start at 510 - 30 = 480 and the lower ones at 370 - 30 = 340, so each lies
  // inside the table's edge.
  EXPECT_EQ(Drawn("TableCorner"), (std::vector<std::string>{
                                      "TableCornerLT 10,20 30x30",
                                      "TableCornerRT 480,20 30x30",
                                      "TableCornerLB 10,340 30x30",
                                      "TableCornerRB 480,340 30x30",
                                  }));
}

TEST_F(GameFrameTest, TheHelpButtonOpensAndClosesTheGuide) {
  TestFrame* frame = MakeFrame(new Board);
  EngineEvent toggle{frame->GetID(), CMD_TOGGLE_GUIDE, 0, 0};
  // The answer is 0 in all three cases, so only the guide's list of calls tells them apart.
  EXPECT_EQ(frame->OnEvent(&toggle), 0);  // no guide: nothing to do
  auto* guide = new Guide;
  owner_->Register(guide);
  // The frame looks the guide up by this name, so without it the button would still find nothing.
  guide->SetName("GameGuideBoard");
  EXPECT_EQ(frame->OnEvent(&toggle), 0);
  // Shown by hand, because the stub's ShowNextPage does not show it. Hidden leads to the next
  // page, shown to closing.
  guide->Show();
  EXPECT_EQ(frame->OnEvent(&toggle), 0);
  EXPECT_EQ(guide->calls, (std::vector<std::string>{"next page", "close"}));
}

// The same button with the real view and guide, where opening and closing do change the state:
// page 1 after the first event, 0 after the second.
TEST_F(GameFrameTest, TheHelpButtonReachesTheTableViewsOwnGuide) {
  TestFrame* frame = MakeFrame();
  auto* guide = dynamic_cast<CGameGuideBoard*>(frame->FindObjectByName("GameGuideBoard"));
  ASSERT_NE(guide, nullptr);
  EngineEvent toggle{frame->GetID(), CMD_TOGGLE_GUIDE, 0, 0};
  EXPECT_FALSE(guide->IsShown());
  frame->OnEvent(&toggle);
  EXPECT_TRUE(guide->IsShown());
  EXPECT_EQ(guide->GetPage(), 1);
  frame->OnEvent(&toggle);
  EXPECT_FALSE(guide->IsShown());
  EXPECT_EQ(guide->GetPage(), 0);
}

}  // namespace
