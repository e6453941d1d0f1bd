// The advert bar over the default skin: the score grid's columns for few and
// many games, the column steps of its scroll bar, and the tabs with their
// automatic return to the page.
#include "frame/ui/side_panel/advert_bar.h"

#include <cstring>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/side_panel/list_scroll_bar.h"
#include "frame/ui/user_list/user_list_services.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

// Drives an AdvertBar against a fake services object whose table, score rounds and allowance of
// automatic returns the tests choose, then reads back widths, scroll offsets, tab states and drawn
// pixels. The fixture registers the services before it starts the engine and withdraws them in
// TearDown. Make builds and lays out a bar, so the tests fill the table and set the allowance
// before calling it. Time moves on with Pass, whose 10100 lies just beyond the ten seconds the
// services give.
class FakePanel : public UserListServices {
 public:
  const CTableStateModel* GetTable() override { return &table; }
  int GetChairCount() override { return 4; }
  void GetAdvertAutoReturn(int* seconds, int* count) override {
    *seconds = 10;
    *count = returns;
  }
  std::string GetAdvertUrl() override { return "http://advert.example.com/"; }
  CTableStateModel table;
  int returns = 3;
};

class AdvertBarTest : public FrameUiTest {
 protected:
  void SetUp() override {
    SetUserListServices(&panel_);
    StartEngine(1024, 700);
    PlayerRecord p{};
    p.user_id = 5;
    std::strcpy(p.name, "甲");
    *panel_.table.MutableChairPlayer(0) = p;
  }
  // The registered pointer leads to a member of this fixture, so it is withdrawn before the
  // fixture dies.
  void TearDown() override { SetUserListServices(nullptr); }
  AdvertBar* Make() {
    auto* bar = new AdvertBar;
    objects_->AddObject(bar, nullptr);
    bar->SetSize(240, 180);
    bar->MoveTo(800, 100);
    bar->Layout();
    return bar;
  }
  // Round i gives chair 0 i + 1 points and chair 1 the same loss, so a round sums to nothing;
  // eight values are passed though the panel has four chairs.
  void Rounds(int n) {
    for (int i = 0; i < n; ++i) {
      const int32_t values[8] = {i + 1, -(i + 1), 0, 0, 0, 0, 0, 0};
      panel_.table.AddScoreRound(values);
    }
  }
  FakePanel panel_;
};

TEST_F(AdvertBarTest, GridHasATotalAndAtMostThirtyGameColumns) {
  // One column is the total and the rest are games: 5 rounds give 1 + 5 = 6, 40 stop at 1 + 30 =
  // 31. No rounds still give 2, the same as one round.
  struct Case {
    int rounds, columns;
  } cases[] = {{0, 2}, {1, 2}, {5, 6}, {40, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rounds);
    panel_.table.ClearScoreHistory();
    Rounds(c.rounds);
    AdvertBar* bar = Make();
    EXPECT_EQ(panel_.table.GetRoundCount(), c.rounds);
    EXPECT_EQ(bar->GetColumnCount(), c.columns);
    ASSERT_NE(bar->GetHistory(), nullptr);
    EXPECT_EQ(bar->GetHistory()->GetWidth(), std::max(110 + c.columns * 70, 240));
    EXPECT_EQ(bar->GetHistory()->GetHeight(), 4 * 26 + 22);
  }
}

TEST_F(AdvertBarTest, ColumnStepsSkipTheNameColumn) {
  // Ten rounds make 11 columns, so the grid is 110 + 11 * 70 = 880 wide in a bar of 240 and can
  // scroll by 640.
  Rounds(10);
  AdvertBar* bar = Make();
  Canvas* grid = bar->GetHistory();
  auto offset = [&] { return int(bar->GetLeft() - grid->GetLeft()); };
  EXPECT_EQ(offset(), 0);
  bar->ScrollHistoryRight();
  EXPECT_EQ(offset(), 100);  // not 70
  EXPECT_EQ(bar->GetScrollBar()->GetPosition(), 100);
  bar->ScrollHistoryRight();
  EXPECT_EQ(offset(), 170);
  bar->ScrollHistoryLeft();
  bar->ScrollHistoryRight();
  bar->ScrollHistoryLeft();  // from 170: 100
  EXPECT_EQ(offset(), 100);
  bar->ScrollHistoryLeft();  // below 100: back to 0, not 30
  EXPECT_EQ(offset(), 0);
  // Twenty steps would go far past the end; the offset stops at 640, where the grid's right edge
  // meets the bar's.
  for (int i = 0; i < 20; ++i) bar->ScrollHistoryRight();
  EXPECT_EQ(offset(), 110 + 11 * 70 - 240);
}

TEST_F(AdvertBarTest, OpensOnTheHistoryAndReturnsToThePage) {
  AdvertBar* bar = Make();
  ASSERT_NE(bar->GetScoreTab(), nullptr);
  EXPECT_EQ(bar->IsHistoryShown(), 1);
  EXPECT_EQ(bar->IsAdvertPageShown(), 0);
  EXPECT_TRUE(bar->GetScoreTab()->IsDown());
  // Opening on the history has already taken one of the three returns for the timer now running.
  EXPECT_EQ(bar->GetAutoReturnsLeft(), 2);
  Pass(10100);
  EXPECT_EQ(bar->IsHistoryShown(), 0);
  EXPECT_EQ(bar->IsAdvertPageShown(), 1);
  EXPECT_EQ(bar->IsPageWindowShown(), 1);
  EXPECT_TRUE(bar->GetAdvertTab()->IsDown());

  bar->ShowHistoryTab();
  const EngineEvent* press = bar->GetHistory()->FindEventRoute(EVENT_LBUTTON_DOWN);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->code, AdvertBar::kGridPressed);
  bar->OnEvent(press);
  EXPECT_EQ(bar->GetAutoReturnsLeft(), 0);
  Pass(10100);
  EXPECT_EQ(bar->IsHistoryShown(), 0) << "the return armed before the press still comes";
  bar->ShowHistoryTab();
  Pass(20000);
  EXPECT_EQ(bar->IsHistoryShown(), 1);
}

TEST_F(AdvertBarTest, NoAutomaticReturnsKeepTheHistory) {
  panel_.returns = 0;
  AdvertBar* bar = Make();
  Pass(20000);
  EXPECT_EQ(bar->IsHistoryShown(), 1);
  bar->NavigateAdvert();
  EXPECT_EQ(bar->GetPageUrl(), "http://advert.example.com/");
}

// A replay is watched offline, where only the shop's address may be set: without
// it the page tab says there is no page instead of standing blank.
TEST_F(AdvertBarTest, OfflineWithoutAnAddressThePageTabSaysSo) {
  struct Case {
    int offline;
    std::string shop;
    std::string url;
    bool note;
  } cases[] = {{1, "", "", true}, {1, "http://shop.example.com", "http://shop.example.com", false},
               {0, "", "http://advert.example.com/", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offline);
    services_.offline = c.offline;
    services_.shop_host = c.shop;
    // The row with the note comes first, so when its pixels are counted this is the one bar the
    // test has made.
    AdvertBar* bar = Make();
    bar->NavigateAdvert();
    EXPECT_EQ(bar->GetPageUrl(), c.url);
    EXPECT_EQ(!bar->GetPageNote().empty(), c.note);
    if (!c.note) continue;
    // As the user sees it: the note's ink on the page's white.
    bar->ShowAdvertTab();
    Canvas* page = bar->GetPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsShown());
    Draw();
    int ink = 0, white = 0;
    for (int y = static_cast<int>(page->GetTop()); y < static_cast<int>(page->GetBottom()); ++y)
      for (int x = static_cast<int>(page->GetLeft()); x < static_cast<int>(page->GetRight()); ++x) {
        const uint32_t p = Pixel(x, y);
        // Ink needs all three colour bytes below 0x80 and white is exact, so blended edge pixels
        // count as neither.
        ink += (p & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p >> 16 & 0xFF) < 0x80;
        white += p == 0xFFFFFF;
      }
    EXPECT_GT(ink, 20);
    EXPECT_GT(white, ink);
  }
}

}  // namespace
