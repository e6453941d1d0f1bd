// The table drawn by the engine from the default skin at two window sizes:
// the own hand's cards where the layout puts them, and the replay recording
// rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/view/replay_recorder.h"
#include "game/view/view_commands.h"
#include "tests/game/table_view_test_env.h"
#include "tools/qp-skin-builder/image_files.h"
#include "tools/qp-skin-builder/skin_bitmap.h"

namespace {

// The engine's blend of an opaque picture may differ from a plain copy by a
// step per channel.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > 2 || d < -2) return false;
  }
  return true;
}

class TableScreenshotTest : public TableViewTest, public testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void Save(const std::string& name) {
    const int w = painter_->GetScreenWidth(), h = painter_->GetScreenHeight();
    skin::Bitmap shot(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.At(x, y) = Pixel(x, y) | 0xFF000000u;
    const char* folder = std::getenv("QP_SHOT_DIR");
    const std::string path = plat::JoinPath(folder ? folder : logs_.path(), name);
    EXPECT_TRUE(plat::WriteWholeFile(path, skin::PngFile(shot)));
  }
};

TEST_P(TableScreenshotTest, TheOwnHandIsDrawnWhereTheLayoutPutsIt) {
  const auto [w, h] = GetParam();
  CMainGameView* view = OpenDealtGame(w, h, 18);
  Resize(w, h);
  Render();
  Save("table_" + std::to_string(w) + "x" + std::to_string(h) + ".png");

  // The last card of the hand lies on top of its neighbours: its right half
  // shows the face picture as the skin draws it.
  CCardViewBase* last = nullptr;
  for (int i = 0; i < 27; ++i)
    if (view->GetCardView(i)->index == 26) last = view->GetCardView(i);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->state, CARD_HAND);
  const CardSizeNames names = GameSizeNames(last->size_class);
  const std::string image = std::string("牌正面") + names.main;
  skin::SkinViewer viewer;
  ASSERT_GT(viewer.LoadPacks(GameSkinFolder()), 0);
  viewer.SetScreen(w, h, 0);
  const int32_t cw = last->main_width, ch = last->main_height;
  const int32_t left = last->target_x - cw / 2, top = last->target_y - ch / 2;
  ASSERT_TRUE(viewer.Draw(image, last->card_id % 54, left, top));
  int same = 0, checked = 0;
  for (int dy : {-ch / 3, 0, ch / 3})
    for (int dx : {cw / 8, cw / 4, cw / 3}) {
      const int x = last->target_x + dx, y = last->target_y + dy;
      ++checked;
      same += Near(Pixel(x, y), viewer.Pixel(x, y));
    }
  EXPECT_EQ(same, checked);
  // Where no card lies the felt shows, not a card's paper.
  EXPECT_FALSE(Near(Pixel(last->target_x + cw, last->target_y), viewer.Pixel(last->target_x + cw / 3, last->target_y - ch / 3)));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, TableScreenshotTest,
                         testing::Values(std::pair<int, int>{1024, 720}, std::pair<int, int>{1300, 700}));

// A recorder that writes down what it is asked.
class FakeRecorder : public ReplayRecorder {
 public:
  void StartRecording() override {
    log.push_back("start");
    recording = 1;
  }
  void RecordTableInfo() override { log.push_back("info"); }
  void RecordStep(uint32_t id, const void*, size_t) override { log.push_back(std::to_string(id)); }
  std::string SaveReplay(int) override {
    log.push_back("save");
    return "rep\\2026\\a.qprep";
  }
  int IsRecording() override { return recording; }
  std::vector<std::string> log;
  int recording = 0;
};

class RecordingView : public CMainGameView {
 public:
  FakeRecorder recorder;
  bool has_recorder = true;

 protected:
  ReplayRecorder* GetReplayRecorder() override { return has_recorder ? &recorder : nullptr; }
};

TEST_F(TableViewTest, RecordingInANormalRoomStartsWithAGameAndSavesAtItsEnd) {
  RecordingView view;
  // This game does not record: nothing reaches the recorder.
  view.RecordNotification(211040, nullptr, 0);
  EXPECT_TRUE(view.recorder.log.empty());
  app_->recording_enabled = 1;
  view.RecordNotification(211080, nullptr, 0);
  view.RecordNotification(221170, nullptr, 0);
  EXPECT_TRUE(view.recorder.log.empty());
  view.RecordNotification(211040, nullptr, 0);
  view.RecordNotification(221170, nullptr, 0);
  view.RecordNotification(211011, nullptr, 0);
  view.RecordNotification(211080, nullptr, 0);
  EXPECT_EQ(view.recorder.log,
            (std::vector<std::string>{"start", "info", "211040", "221170", "211080", "save"}));
  view.has_recorder = false;
  view.RecordNotification(211040, nullptr, 0);
}

TEST_F(TableViewTest, RecordingInAMatchRoomRecordsOnlyAfterItsStart) {
  app_->SetMatchRoom(true);
  app_->recording_enabled = 1;
  RecordingView view;
  for (uint32_t id : {211040u, 211160u, 229500u, 211080u}) view.RecordNotification(id, nullptr, 0);
  EXPECT_TRUE(view.recorder.log.empty());
  view.RecordNotification(211150, nullptr, 0);
  view.RecordNotification(211160, nullptr, 0);
  view.RecordNotification(223100, nullptr, 0);
  view.RecordNotification(211080, nullptr, 0);
  EXPECT_EQ(view.recorder.log, (std::vector<std::string>{"start", "info", "211160", "211080", "save"}));
}

TEST(ReplayFolderTest, TheFolderIsThePathBeforeItsLastSeparator) {
  EXPECT_EQ(ReplayFolder("rep\\2026\\a.qprep"), "rep\\2026");
  EXPECT_EQ(ReplayFolder("/home/u/rep/a.qprep"), "/home/u/rep");
  EXPECT_EQ(ReplayFolder("\\a.qprep"), "\\a.qprep");
  EXPECT_EQ(ReplayFolder("a.qprep"), "a.qprep");
}

}  // namespace
