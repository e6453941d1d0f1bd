// The game layer's command table: which row each code reaches (and which go
// on to the card layer), and what the rows with a visible effect do.
#include <gtest/gtest.h>

#include <vector>

#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "tests/engine/core/command_table_cases.h"
#include "tests/game/table_view_test_env.h"

namespace {

// The codes between and around the rows reach none: the card layer has them.
TEST(MainViewCommandTable, EachCodeReachesItsRow) {
  const CommandCase cases[] = {
      {80000004, nullptr},  // start, the card layer's
      {80000083, nullptr},
      {80000084, "settings board"},
      {80000085, nullptr},
      {80000110, nullptr},
      {80000111, "table press"},
      {80000112, nullptr},
      {80000126, nullptr},  // the buttons' range of the card layer
      {80000153, nullptr},
      {80000154, "begin play"},
      {80000155, "deal done"},
      {80000156, nullptr},
      {80000157, "voice menu"},
      {80000158, "voice line"},
      {80000159, "split close"},
      {80000160, "split choice"},
      {80000161, "clock watchdog"},
      {80000162, "hide score gain"},
      {80000163, "drag voice menu"},
      {80000164, "close voice menu"},
      {80000165, "share picture"},
      {80000166, "voice cooldown end"},
      {80000167, "show point cards"},
      {80000168, "hide point cards"},
      {80000169, "hide bomb"},
      {80000170, "hide bomb"},
      {80000171, "arrange"},
      {80000172, "restore arrange"},
      {80000173, "select 5-10-K"},
      {80000174, nullptr},
      {80000175, "exchange"},
      {80000176, nullptr},
      {80000190, nullptr},  // the automatic game's, taken before the table
      {0, nullptr},
      {0xFFFFFFFFu, nullptr},
  };
  ExpectCommandRows(CMainGameView::OwnCommands(), cases);
}

class SendingView : public CMainGameView {
 public:
  using CMainGameView::MyChair;
  std::vector<std::vector<int32_t>> sent;
  uint32_t SendGameMessage(uint32_t id, const void* payload, size_t length, int) override {
    sent.push_back(MessageWords(id, payload, length));
    return 0;
  }
};

using MainViewCommandTest = TableViewTest;

// The game layer keeps its own codes (0); the others reach the card layer,
// which takes them (1). In order: the voice line's cooldown holds the second
// line back until its end comes.
TEST_F(MainViewCommandTest, RowsDoWhatTheyName) {
  SendingView* view = OpenProbeView<SendingView>(1024, 720);
  ASSERT_NE(view, nullptr);
  const int32_t chair = view->MyChair();
  struct Case {
    uint32_t code;
    uintptr_t p1;
    int result;
    std::vector<std::vector<int32_t>> sent;  // game messages the code sends
    int cooldown;
  } cases[] = {
      {80000158, 3, 0, {{19840340, chair, 3}}, 1},
      {80000158, 4, 0, {}, 1},
      {80000166, 0, 0, {}, 0},
      {80000158, 5, 0, {{19840340, chair, 5}}, 1},
      {80000166, 0, 0, {}, 0},
      {80000156, 0, 1, {}, 0},
      {80000174, 0, 1, {}, 0},
      {80000176, 0, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    view->sent.clear();
    EngineEvent e{view->GetID(), c.code, c.p1, 0};
    EXPECT_EQ(view->OnEvent(&e), c.result);
    EXPECT_EQ(view->sent, c.sent);
    EXPECT_EQ(view->IsVoiceCooldown(), c.cooldown);
  }
}

}  // namespace
