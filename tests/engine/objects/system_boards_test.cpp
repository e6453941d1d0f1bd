// The engine's own boards: the message box sized to its text with its
// buttons and countdown, the counters box, the counter overlay, the text
// board, and failure boxes opening as engine objects.
#include "engine/objects/system_boards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/canvas.h"
#include "engine/objects/engine_error_box.h"
#include "engine/objects/message_box_object.h"
#include "engine/objects/text_button.h"
#include "tests/engine/objects/board_test_env.h"

namespace {

// Opens the engine's own boxes and boards and checks their size, place, pixels, timing and events.
// Two tests call the line splitter and the box-fitting function directly; the others go through
// the owner object, find what was opened by its id or name, and move the clock forward to see
// fades, countdowns and timed hiding. Centred boxes are expected at (400, 300), the middle of the
// 800 x 600 screen. The last test also sets a global failure handler and has to reset it at its
// end.
constexpr uint32_t kOk = kClicked + 1;
constexpr uint32_t kCancel = kClicked + 2;

TEST(MessageLinesTest, SplitsAtLineFeedsKeepingEmptyLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string wide(100000, 'x');
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"a\nb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\nx", {"", "x"}},
      {"x\n", {"x"}},
      {wide + "\nend", {wide, "end"}},  // no line is cut at a buffer's size
  };
  for (const Case& c : cases) EXPECT_EQ(SplitMessageLines(c.text), c.lines) << c.text.substr(0, 20);
}

TEST(MessageLinesTest, BoxGrowsWiderOnlyWhileTall) {
  // Lines of 20 pixels per wrapped row, `chars` glyphs of 10 pixels each.
  auto wrapped = [](const std::string& line, int32_t width) {
    const int32_t chars = static_cast<int32_t>(line.size());
    // Rounds up to whole rows: 300 pixels of text at width 200 give (300 + 199) / 200 = 2 rows, 40
    // pixels high. An empty line gives 0.
    return ((chars * 10 + width - 1) / width) * 20;
  };
  // A height that ignores the width does not shrink as the box widens, so only the ratio and the
  // limit of 500 decide.
  auto flat = [](int32_t each) { return [each](const std::string&, int32_t) { return each; }; };
  struct Case {
    std::vector<std::string> lines;
    std::function<int32_t(const std::string&, int32_t)> measure;
    int32_t width, height;
  };
  const std::vector<Case> cases = {
      {{"hello"}, flat(20), 200, 90},                 // 200 / 90 is wide enough
      {{"a"}, flat(400), 400, 470},                    // 350 / 470 < 0.8, 400 / 470 is not
      {{"a"}, flat(2000), 500, 2070},                  // stops at 500 however tall
      {std::vector<std::string>(20, std::string(30, 'x')), wrapped, 400, 470},  // 2 rows each below 300
      {{}, flat(0), 200, 70},
  };
  for (const Case& c : cases) {
    // The height is 70 plus the sum of the measured lines. Twenty lines of 30 letters take one row
    // each at width 400: 20 * 20 + 70 = 470, and 400 / 470 = 0.85 ends the widening.
    MessageBoxSize s = FitMessageBox(c.lines, c.measure);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
  }
}

class SystemBoardsTest : public ClockedWidgetTest {
 protected:
  void SetUp() override {
    ClockedWidgetTest::SetUp();
    LoadScreen(800, 600);
  }
  std::vector<MessageBoxObject*> Boxes() {
    std::vector<MessageBoxObject*> out;
    // Ids are probed one by one; null or an object of another class fails the cast and is skipped.
    // A box with an id of 10000 or more would not be found.
    for (uint32_t id = 1; id < 10000; ++id)
      if (auto* b = dynamic_cast<MessageBoxObject*>(objects_->FindObjectById(id))) out.push_back(b);
    return out;
  }
  MessageBoxObject* OnlyBox() {
    std::vector<MessageBoxObject*> boxes = Boxes();
    // ASSERT_EQ cannot be used in a function that returns a value, so this only records the
    // failure, and callers must check for null before going on.
    EXPECT_EQ(boxes.size(), 1u);
    return boxes.empty() ? nullptr : boxes.back();
  }
  Canvas* Board(const char* name) { return dynamic_cast<Canvas*>(objects_->FindObjectByName(name)); }
};

TEST_F(SystemBoardsTest, MessageIsSizedToItsTextAndCentred) {
  EngineEvent ok{owner_->GetID(), kOk, 0, 0};
  owner_->ShowSystemMessage("一行", &ok, nullptr, -1);
  MessageBoxObject* box = OnlyBox();
  ASSERT_NE(box, nullptr);
  Canvas* c = box->GetCanvas();
  ASSERT_NE(c, nullptr);
  const int32_t line = c->MeasureText("一行", 200);
  ASSERT_GT(line, 0);
  EXPECT_EQ(c->GetWidth(), 200);
  EXPECT_EQ(c->GetHeight(), 70 + line);
  const GameObject* face = c;
  EXPECT_EQ(face->GetWidth(), 200);
  EXPECT_DOUBLE_EQ(box->GetX(), 400);
  EXPECT_DOUBLE_EQ(box->GetY(), 300);
  EXPECT_GE(box->GetZ(), 100000.0);
  // Border rows, then the dark green of parameter 9 inside.
  EXPECT_EQ(c->GetPixel(0, 0), 0u);
  EXPECT_EQ(c->GetPixel(1, 5), 0u);
  EXPECT_EQ(c->GetPixel(3, c->GetHeight() - 3), 0x8000u);
  TextButton* b = box->GetOkButton();
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->GetX(), 400);
  // 20 pixels above the lower edge. The halving is done in integers: a 91-pixel box gives 45, not
  // 45.5.
  EXPECT_DOUBLE_EQ(b->GetY(), 300 + (70 + line) / 2 - 20);
  EXPECT_EQ(box->GetCountdownCanvas(), nullptr);

  EXPECT_DOUBLE_EQ(box->GetAlpha(), 0.0);
  Pass(500);
  EXPECT_DOUBLE_EQ(box->GetAlpha(), 1.0);
  Click(static_cast<int>(b->GetX()), static_cast<int>(b->GetY()));
  Pass(30);
  EXPECT_EQ(Count(kOk), 1);
}

TEST_F(SystemBoardsTest, ManyLinesMakeTheBoxWiderAndTaller) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "第" + std::to_string(i) + "行\n";
  owner_->ShowSystemMessage(text.c_str(), nullptr, nullptr, -1);
  MessageBoxObject* box = OnlyBox();
  ASSERT_NE(box, nullptr);
  Canvas* c = box->GetCanvas();
  const std::vector<std::string> lines = SplitMessageLines(text);
  // The expected size comes from the same fitting function and the box's own canvas, so this
  // checks that the box applies the rule; the rule itself is tested above.
  const MessageBoxSize want =
      FitMessageBox(lines, [c](const std::string& l, int32_t w) { return c->MeasureText(l.c_str(), w); });
  // Without this, a text too short to widen the box would pass as well.
  EXPECT_GT(want.width, 200);
  EXPECT_EQ(c->GetWidth(), want.width);
  EXPECT_EQ(c->GetHeight(), want.height);
}

TEST_F(SystemBoardsTest, TwoButtonsSitSideBySideWithTheCountdownAboveOk) {
  EngineEvent ok{owner_->GetID(), kOk, 0, 0};
  EngineEvent cancel{owner_->GetID(), kCancel, 0, 0};
  owner_->ShowSystemMessage("确认吗?", &ok, &cancel, 1);
  MessageBoxObject* box = OnlyBox();
  ASSERT_NE(box, nullptr);
  const GameObject* c = box->GetCanvas();
  TextButton* b_ok = box->GetOkButton();
  TextButton* b_cancel = box->GetCancelButton();
  const GameObject* clock = box->GetCountdownCanvas();
  ASSERT_TRUE(b_ok && b_cancel && clock);
  const double row = 300 + static_cast<int32_t>(c->GetHeight()) / 2 - 20;
  EXPECT_DOUBLE_EQ(b_ok->GetX(), 400 - 40 - 10);
  EXPECT_DOUBLE_EQ(b_cancel->GetX(), 400 + 40 + 10);
  EXPECT_DOUBLE_EQ(b_ok->GetY(), row);
  EXPECT_DOUBLE_EQ(b_cancel->GetY(), row);
  EXPECT_DOUBLE_EQ(clock->GetX(), c->GetRight() - 10);
  EXPECT_DOUBLE_EQ(clock->GetY(), row - 15 - 10);
  // The countdown runs out as a Cancel.
  Pass(2600);
  EXPECT_EQ(Count(kCancel), 1);
  EXPECT_EQ(Count(kOk), 0);
  Pass(1500);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SystemBoardsTest, DetailsBoxShowsTheCountersWithoutButtons) {
  owner_->ShowSystemDetails();
  MessageBoxObject* box = OnlyBox();
  ASSERT_NE(box, nullptr);
  Canvas* c = box->GetCanvas();
  EXPECT_EQ(c->GetWidth(), 300);
  EXPECT_EQ(c->GetHeight(), 200);
  EXPECT_EQ(box->GetOkButton(), nullptr);
  EXPECT_EQ(box->GetCancelButton(), nullptr);
  EXPECT_DOUBLE_EQ(box->GetX(), 400);
  EXPECT_DOUBLE_EQ(box->GetY(), 300);
  EXPECT_EQ(c->GetPixel(0, 100), 0u);
  EXPECT_EQ(c->GetPixel(290, 190), 0x8000u);
  int text = 0;  // white counter text on the green
  // The background 0x8000 has 0 in its low byte, so only light text pixels get above 0x80.
  for (int y = 20; y < 120; ++y)
    for (int x = 10; x < 150; ++x) text += (c->GetPixel(x, y) & 0xFF) > 0x80;
  EXPECT_GT(text, 20);
  Pass(500);
  EXPECT_DOUBLE_EQ(box->GetAlpha(), 1.0);
}

TEST_F(SystemBoardsTest, NoteHasOneRefresherAndHides) {
  owner_->ShowSystemNote(1);
  // A second call while the note is up must not start a second refresher: one pending action is
  // expected below.
  owner_->ShowSystemNote(1);
  Pass(100);
  Canvas* note = Board(kSystemNoteName);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->IsShown());
  EXPECT_EQ(objects_->CountPendingActions(), 1u);
  EXPECT_DOUBLE_EQ(note->GetX(), 50.0);
  int red = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) red += note->GetPixelAlpha(x, y) && (note->GetPixel(x, y) & 0xFF) > 0x80;
  EXPECT_GT(red, 10);  // the counters are drawn on the first step
  owner_->ShowSystemNote(0);
  Pass(100);
  EXPECT_FALSE(note->IsShown());
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  EXPECT_EQ(Board(kSystemNoteName), note);
}

TEST_F(SystemBoardsTest, BoardHidesAfterItsSecondsOrStays) {
  owner_->ShowSystemBoard("公告", 3);
  Canvas* board = Board(kSystemBoardObjectName);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(owner_->GetSystemBoard(), board);
  // Half of 15 pixels for each of the 4 bytes makes 30, plus a margin of 10 on both sides: 50.
  const int32_t want_w = 15 * 4 / 2 + 20;
  EXPECT_EQ(board->GetWidth(), want_w);
  board->SetMargins(0, 0);  // it was measured before its margins were set
  EXPECT_EQ(board->GetHeight(), board->MeasureText("公告", want_w - 20) + 20);
  board->SetMargins(10, 10);
  EXPECT_DOUBLE_EQ(board->GetX(), 400);
  EXPECT_TRUE(board->IsShown());
  Pass(2500);
  EXPECT_TRUE(board->IsShown());
  EXPECT_DOUBLE_EQ(board->GetAlpha(), 1.0);
  Pass(700);
  EXPECT_FALSE(board->IsShown());

  owner_->ShowSystemBoard(nullptr, 0);  // the same board, its last content
  EXPECT_EQ(Board(kSystemBoardObjectName), board);
  EXPECT_EQ(board->GetWidth(), want_w);
  Pass(5000);
  EXPECT_TRUE(board->IsShown());

  owner_->ShowSystemBoard("再来", 2);
  owner_->HideSystemBoard();
  EXPECT_FALSE(board->IsShown());
  // Longer than the 2 seconds asked for, so a timer that survived the hiding would have had its
  // time to act.
  Pass(3000);
  EXPECT_FALSE(board->IsShown());
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
}

TEST_F(SystemBoardsTest, LongBoardTextIsAtMostHalfTheScreenWide) {
  owner_->ShowSystemBoard(std::string(400, 'w').c_str(), 0);
  Canvas* board = Board(kSystemBoardObjectName);
  ASSERT_NE(board, nullptr);
  // By the width rule 400 letters would need 15 * 400 / 2 + 20 = 3020. The text is held to half of
  // 800, and the 20 for the margins is added afterwards.
  EXPECT_EQ(board->GetWidth(), 400 + 20);
}

// Global because the handler is a plain function and has no test object to write to; the test
// clears it before use.
std::vector<std::string> g_fallback;
void RecordFallback(const ErrorBoxRequest& r) { g_fallback.push_back(r.text); }

TEST_F(SystemBoardsTest, FailureBoxesOpenAsEngineBoxesWhileTheHostLives) {
  g_fallback.clear();
  SetErrorBoxHandler(&RecordFallback);
  auto* host = new EngineErrorBox;
  owner_->Register(host);
  ErrorBoxRequest request;
  request.text = "模块:<PaintModule>因故障关闭!";
  ShowErrorBox(request);
  EXPECT_TRUE(g_fallback.empty());
  MessageBoxObject* box = OnlyBox();
  ASSERT_NE(box, nullptr);
  TextButton* ok = box->GetOkButton();
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(box->GetCancelButton(), nullptr);
  Pass(500);
  Click(static_cast<int>(ok->GetX()), static_cast<int>(ok->GetY()));
  Pass(1500);
  EXPECT_TRUE(Boxes().empty());
  // OK here only closes the box: no event reaches the owner.
  EXPECT_TRUE(owner_->events.empty());

  // With the host gone the same request must reach the fallback, once and with its text, and open
  // no engine box.
  objects_->RemoveObject(host->GetID());
  ShowErrorBox(request);
  EXPECT_EQ(g_fallback, std::vector<std::string>{request.text});
  EXPECT_TRUE(Boxes().empty());
  // The handler would outlive the test and send later failure boxes into g_fallback.
  SetErrorBoxHandler(nullptr);
}

}  // namespace
