// The safe box's move dialogs: their amount fields typed into as a user
// types (key presses and characters through the engine's input module, as
// the window passes them on: the main row, the numeric keypad and text typed
// in one go), and where each dialog's amount field stands.
#include "engine/core/input/input_module.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/safe_box/combo_input.h"
#include "frame/ui/safe_box/deposit_move_dlgs.h"
#include "frame/ui/safe_box/safe_box_dlg.h"
#include "safe_box_test_env.h"

namespace {

class MoveSilverDlgTest : public SafeBoxUiTest {
 protected:
  MoveSilverDlg* Open(bool take) {
    StartEngine(1024, 768);
    InputBar* bar = Add<InputBar>();
    bar->LoadQuickDepositAmounts();
    bar->OpenSafeBox();
    SafeBoxDlg* box = bar->GetSafeBox();
    EngineEvent e{box->GetID(), take ? CMD_SAFE_BOX_TAKE : CMD_SAFE_BOX_SAVE, 0, 0};
    box->OnEvent(&e);
    return take ? static_cast<MoveSilverDlg*>(box->GetTakeDialog()) : box->GetSaveDialog();
  }
  // A key as the window hands it over: down, its character when it has one, up.
  void Press(uint32_t vk, char c) {
    // The window hands all three over before the engine's next run.
    input_->OnKeyDown(vk, 1, 0);
    if (c) input_->OnChar(static_cast<uint8_t>(c));
    input_->OnKeyUp(vk, 1, 0);
    Deliver();
  }
};

TEST_F(MoveSilverDlgTest, EachMoveDialogTakesDigitsOfTheMainRowTheKeypadAndTypedText) {
  for (bool take : {false, true}) {
    SCOPED_TRACE(take ? "take out" : "deposit");
    MoveSilverDlg* dlg = Open(take);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->IsShown());
    ComboInput* amount = dlg->GetAmountBox();
    ASSERT_NE(amount, nullptr);
    // The field has the focus as the dialog opens: no click needed.
    Press('3', '3');
    Press(0x60 + 5, '5');  // numeric keypad 5
    Press('A', 'a');
    EXPECT_EQ(amount->GetText(), "35");
    // Text typed in one go (an input method, a paste tool): characters
    // after their keys went up.
    input_->OnKeyDown('0', 1, 0);
    input_->OnKeyUp('0', 1, 0);
    Deliver();
    for (char c : std::string("00x")) {
      input_->OnChar(static_cast<uint8_t>(c));
      Deliver();
    }
    EXPECT_EQ(amount->GetText(), "3500");
    core_.reset();
  }
}

TEST_F(MoveSilverDlgTest, EachAmountBoxStandsOnTheLineThatNamesTheAmount) {
  struct Case {
    bool take;
    int line_y_sevenths;  // the line's top: H/7 (first) or 2H/5 + 5 (second)
    int32_t text_right;   // where the words before the box end
    int32_t unit_from_right;  // where the words after it begin, from the right (0: at 135)
  } cases[] = {{false, 0, 24, 0}, {true, 1, 84, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.take ? "take out" : "deposit");
    MoveSilverDlg* dlg = Open(c.take);
    ASSERT_NE(dlg, nullptr);
    ComboInput* amount = dlg->GetAmountBox();
    GameObject* body = amount->GetParent();
    ASSERT_NE(body, nullptr);
    const double w = body->GetWidth(), h = body->GetHeight();
    const double line = c.take ? h / 7 : 2 * h / 5 + 5;
    const double left = amount->GetLeft() - body->GetLeft(), right = amount->GetRight() - body->GetLeft();
    const double top = amount->GetTop() - body->GetTop(), bottom = amount->GetBottom() - body->GetTop();
    EXPECT_LE(top, line + 2) << "the box reaches the line's text";
    EXPECT_GE(bottom, line + 10);
    EXPECT_GE(left, c.text_right) << "the box covers the words before it";
    EXPECT_LE(right, c.unit_from_right ? w - c.unit_from_right : 135);
    if (c.take) {
      // The second line, "到" and the game title in 20 point, stays clear.
      EXPECT_LT(bottom, 2 * h / 5 - 1) << "the box lies over the game title";
    }
    core_.reset();
  }
}

}  // namespace
