/*
 * Checks the chat input bar and what hangs on it: the quick set of silver, the keypad, the safe
 * box with its take and save dialogs, the move-silver menu and the button row. The tests hand
 * EngineEvents straight to OnEvent instead of clicking, then compare the requests logged in safe_
 * and the message boxes logged in boxes_. A test starts the engine first and sets the silver and
 * the reply before the command whose outcome depends on them. The later tests add side panel
 * services, and some put the bar inside a SystemBarLayer and send the commands through that.
 */
#include "frame/ui/chat/input_bar.h"

#include "engine/objects/button.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "engine/objects/widgets/menu_object.h"
#include "frame/ui/board/popup_menu.h"
#include "frame/ui/safe_box/combo_input.h"
#include "frame/ui/safe_box/deposit_move_dlgs.h"
#include "frame/ui/safe_box/input_box.h"
#include "frame/ui/safe_box/num_key_pad_dlg.h"
#include "frame/ui/safe_box/safe_box_dlg.h"
#include "frame/ui/safe_box/set_deposit_dlg.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "safe_box_test_env.h"

namespace {

class InputBarTest : public SafeBoxUiTest {
 protected:
  InputBar* StartBar() {
    StartEngine(1024, 768);
    InputBar* bar = Add<InputBar>();
    // The amounts are loaded before any menu or dialog that shows them is made.
    bar->LoadQuickDepositAmounts();
    return bar;
  }
  // Types the digits on the keypad by finding the key that shows each.
  static void Type(NumKeyPadDlg* pad, const std::string& digits) {
    // The digits sit on shuffled keys and the event carries the key's index, not its digit. If
    // keys[3] shows 7, typing '7' sends 3.
    for (char c : digits) {
      const auto& keys = pad->GetKeyDigits();
      for (int k = 0; k < 10; ++k)
        if (keys[static_cast<size_t>(k)] == c - '0') {
          EngineEvent e{pad->GetID(), CMD_KEYPAD_DIGIT, static_cast<uintptr_t>(k), 0};
          pad->OnEvent(&e);
        }
    }
  }
  static void Ok(NumKeyPadDlg* pad) {
    EngineEvent e{pad->GetID(), CMD_KEYPAD_OK, 0, 0};
    pad->OnEvent(&e);
  }
};

// The target is compared with the silver in hand, 1000 in each case. 400 deposits the missing 600;
// 1700 asks the question first and then takes 700, or opens the keypad.
TEST_F(InputBarTest, QuickSetDepositsOrTakesTheDifference) {
  InputBar* bar = StartBar();
  struct Case {
    const char* name;
    int32_t target;
    uint32_t query_reply;
    std::vector<std::string> calls;
    // Whether the keypad must be showing afterwards. It also decides the box count: no message box
    // with the keypad, exactly one without it.
    bool keypad;
  } cases[] = {
      {"equal", 1000, 10, {}, false},
      {"below: deposit", 400, 10, {"deposit 600"}, false},
      {"above, no password: take at once with 0", 1700, kReplyNoProtectionPassword, {"question 1001", "take 700 0"}, false},
      // Any failed question still tries the take-out, with no check value.
      {"above, question timed out: take with 0", 1700, 1030, {"question 1001", "take 700 0"}, false},
      {"above, no connection: take with 0", 1700, 1031, {"question 1001", "take 700 0"}, false},
      {"above, password set: the keypad asks", 1700, 10, {"question 1001"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one bar and one set of recorders, so silver and logs are put back before
    // each; an earlier deposit or take may have moved them.
    safe_.silver = 1000;
    safe_.calls.clear();
    boxes_.boxes.clear();
    safe_.query_reply = c.query_reply;
    bar->QuickSet(c.target);
    EXPECT_EQ(safe_.calls, c.calls);
    NumKeyPadDlg* pad = bar->GetKeyPad();
    EXPECT_EQ(pad && pad->IsShown(), c.keypad);
    ASSERT_EQ(boxes_.boxes.size(), c.keypad ? 0u : 1u);
    // Hides the keypad so that the next case does not find it still showing. It can be null while
    // no case has opened it.
    if (pad) bar->ShowKeyPad(0, 0, 0);
  }
  safe_.silver = 1000;
  boxes_.boxes.clear();
  bar->QuickSet(1000);
  EXPECT_EQ(boxes_.boxes, std::vector<std::string>{"当前银子等于设定值。"});
}

TEST_F(InputBarTest, TheKeypadHandsItsCheckValueToTheQuickSetOnceAndWipesTheDigits) {
  InputBar* bar = StartBar();
  safe_.query_reply = 10;
  // This number is shown on the keypad and also goes into the check value worked out further down.
  safe_.n = 123456789;
  // 1500 against 1000 in hand makes the "take 500" expected at the end.
  bar->QuickSet(1500);
  NumKeyPadDlg* pad = bar->GetKeyPad();
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(pad->IsShown());
  EXPECT_EQ(pad->GetNumber(), 123456789);
  EXPECT_EQ(pad->GetMode(), 1u);

  // Showing again while shown keeps number and mode.
  bar->ShowKeyPad(1, 5, 0);
  EXPECT_EQ(pad->GetNumber(), 123456789);
  EXPECT_EQ(pad->GetMode(), 1u);

  // Seven digits, one short of the least length, so OK must refuse them.
  Type(pad, "1234567");
  EXPECT_EQ(pad->GetDisplay()->GetText(), "*******");
  boxes_.boxes.clear();
  Ok(pad);
  EXPECT_EQ(boxes_.boxes, std::vector<std::string>{"保护密码至少要有8位,不能超过16位。"});
  EXPECT_TRUE(pad->IsShown()) << "too short: the keypad stays with its input";
  EXPECT_EQ(pad->GetTypedCount(), 7u);
  EngineEvent back{pad->GetID(), CMD_KEYPAD_BACK, 0, 0};
  pad->OnEvent(&back);
  EXPECT_EQ(pad->GetDisplay()->GetText(), "******");
  // Six digits are left after the back key, and these two make "12345678". The nine that follow
  // would make 17, so the last 9 is dropped and "1234567812345678" stays.
  Type(pad, "78");
  Type(pad, "123456789");  // the 17th digit is not taken
  EXPECT_EQ(pad->GetTypedCount(), 16u);

  safe_.calls.clear();
  // The four groups add up to 13824 and the two parts of N to 19134, so the check value sent is
  // 32958.
  Ok(pad);
  // "1234 5678 1234 5678" and N split as 12345 and 6789.
  EXPECT_EQ(safe_.calls, std::vector<std::string>{"take 500 " + std::to_string(1234 + 5678 + 1234 + 5678 + 12345 + 6789)});
  EXPECT_FALSE(pad->IsShown());
  EXPECT_EQ(pad->GetTypedCount(), 0u) << "the digits are wiped";
  EXPECT_EQ(bar->GetKeyPadCheckValue(), 0) << "the value is for one hand-off";
}

TEST_F(InputBarTest, EachShowingMovesTheDigitsToOtherKeys) {
  InputBar* bar = StartBar();
  bar->ShowKeyPad(1, 7, 0);
  NumKeyPadDlg* pad = bar->GetKeyPad();
  ASSERT_NE(pad, nullptr);
  int changed = 0;
  // Plain auto makes a copy. A reference could follow the keypad's own digits and never differ
  // from them.
  auto before = pad->GetKeyDigits();
  for (int i = 0; i < 5; ++i) {
    // Hiding comes first, because showing a keypad that is already shown keeps its state.
    bar->ShowKeyPad(0, 0, 0);
    bar->ShowKeyPad(1, 7, 0);
    changed += pad->GetKeyDigits() != before;
    before = pad->GetKeyDigits();
  }
  // One of the five showings may repeat the order before it by chance without failing the test.
  EXPECT_GE(changed, 4);
  Type(pad, "12");
  bar->ShowKeyPad(0, 0, 0);
  EXPECT_EQ(pad->GetTypedCount(), 0u) << "hiding wipes the digits";
}

TEST_F(InputBarTest, TakeDialogAsksForThePasswordOrTakesAtOnceOnlyWithoutOne) {
  InputBar* bar = StartBar();
  bar->OpenSafeBox();
  SafeBoxDlg* box = bar->GetSafeBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->GetBalance(), 5000);
  // The take and ok events are built once and sent again later, which works because box and dialog
  // stay the same objects with the same ids.
  EngineEvent take{box->GetID(), CMD_SAFE_BOX_TAKE, 0, 0};
  box->OnEvent(&take);
  TakeDepositDlg* dlg = box->GetTakeDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(dlg->IsShown());

  EngineEvent ok{dlg->GetID(), CMD_TAKE_OK, 0, 0};
  boxes_.boxes.clear();
  dlg->OnEvent(&ok);
  EXPECT_EQ(boxes_.boxes, std::vector<std::string>{"请输入银子数额。"}) << "an empty box sends nothing";

  dlg->GetAmountBox()->SetText("300");
  // The same reply lets QuickSet go on and take with 0; here the dialog must stop after the
  // question and send no take.
  safe_.query_reply = 1030;
  safe_.calls.clear();
  dlg->OnEvent(&ok);
  EXPECT_EQ(safe_.calls, std::vector<std::string>{"question 1001"});
  EXPECT_TRUE(dlg->IsShown()) << "a failed question keeps the dialog for another try";

  // Now the take goes out with check value 0. The "open" after it is the safe box fetching its
  // balance: 5000 less 300 is 4700.
  safe_.query_reply = kReplyNoProtectionPassword;
  safe_.calls.clear();
  dlg->OnEvent(&ok);
  EXPECT_EQ(safe_.calls, (std::vector<std::string>{"question 1001", "take 300 0", "open"}));
  EXPECT_EQ(box->GetBalance(), 4700) << "the safe box fetched its balance again";
  EXPECT_EQ(dlg->GetHistory(), std::vector<int32_t>{300});
  EXPECT_EQ(plat::GetProfileText("DEPOSIT", "Take", "", safe_.game_ini), "300|");

  // The amount is not typed again; the dialog is expected to take the 300 left from the first
  // time.
  box->OnEvent(&take);
  safe_.query_reply = 10;
  safe_.calls.clear();
  dlg->OnEvent(&ok);
  NumKeyPadDlg* pad = bar->GetKeyPad();
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->IsShown());
  // Mode 0 marks a keypad opened for this dialog; the quick set opens it in mode 1.
  EXPECT_EQ(pad->GetMode(), 0u);
  // Eight zeros just reach the least length and add nothing to the check value, which leaves 12345
  // + 6789 = 19134 from the number alone.
  Type(pad, "00000000");
  Ok(pad);
  EXPECT_EQ(safe_.calls, (std::vector<std::string>{"question 1001", "take 300 " + std::to_string(12345 + 6789), "open"}));
  EXPECT_EQ(plat::GetProfileText("DEPOSIT", "Take", "", safe_.game_ini), "300|") << "a known amount is written once";
}

// Saving takes two steps. The ok event only opens a confirmation box, and the event that box would
// send on its OK, kept in boxes_.box_ok, starts the deposit when the test passes it on.
TEST_F(InputBarTest, SaveDialogConfirmsThenDepositsAndCorrectsTheAmountWhenLimited) {
  InputBar* bar = StartBar();
  bar->OpenSafeBox();
  SafeBoxDlg* box = bar->GetSafeBox();
  EngineEvent save{box->GetID(), CMD_SAFE_BOX_SAVE, 0, 0};
  box->OnEvent(&save);
  SaveDepositDlg* dlg = box->GetSaveDialog();
  ASSERT_NE(dlg, nullptr);
  dlg->GetAmountBox()->SetText("200");
  EngineEvent ok{dlg->GetID(), CMD_SAVE_OK, 0, 0};
  safe_.calls.clear();
  dlg->OnEvent(&ok);
  EXPECT_TRUE(safe_.calls.empty()) << "nothing before the confirmation";
  EXPECT_EQ(boxes_.last_style, 53);
  EXPECT_EQ(boxes_.box_ok.code, CMD_SAVE_CONFIRMED);
  dlg->OnEvent(&boxes_.box_ok);
  EXPECT_EQ(safe_.calls, (std::vector<std::string>{"deposit 200", "open"}));
  // The 5000 at the start plus the 200 saved, read again by the "open" that follows the deposit.
  EXPECT_EQ(box->GetBalance(), 5200);
  EXPECT_EQ(boxes_.boxes.back(), "银子已经存入保险箱！");
  // box_ok now holds the event of the success box, so the same line of code has another effect
  // than it had above.
  dlg->OnEvent(&boxes_.box_ok);
  EXPECT_FALSE(box->IsShown()) << "confirming the success closes the safe box";

  safe_.move_ok = false;
  safe_.fail_reply = kReplyGiftKeep;
  // A new confirmation has to be opened first, since box_ok still belongs to the success box until
  // then.
  dlg->OnEvent(&ok);
  dlg->OnEvent(&boxes_.box_ok);
  EXPECT_EQ(boxes_.boxes.back(), "refused");
  EXPECT_EQ(dlg->GetAmountBox()->GetText(), "200");
}

TEST_F(InputBarTest, QuickAmountsComeFromTheFileAndTheDialogSavesThem) {
  InputBar* bar = StartBar();
  EXPECT_EQ(bar->GetQuickAmounts(), kDefaultQuickAmounts);
  bar->CreateMoveSilverMenu(100, 20);
  MenuObject* menu = bar->GetMoveSilverMenu();
  ASSERT_NE(menu, nullptr);
  // Six amounts, then one row for the quick set dialog and one for the safe box.
  EXPECT_EQ(menu->GetItemCount(), 8);
  MenuItemObject* item = menu->FindItem("500 两");
  ASSERT_NE(item, nullptr);
  safe_.silver = 1000;
  safe_.calls.clear();
  // The 2 is the place in the list of amounts, counted from 0, not the amount: it stands for 500.
  EngineEvent pick{bar->GetID(), CMD_MOVE_SILVER_AMOUNT, 2, 0};
  bar->OnEvent(&pick);
  EXPECT_EQ(safe_.calls, std::vector<std::string>{"deposit 500"}) << "1000 set to 500: the difference goes";
  bar->ShowQuickSetDialog();
  SetDepositDlg* dlg = bar->GetQuickSetDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetInput(4)->GetText(), "10000");
  // Input 0 is left empty and comes back as 0. Input 1 is emptied before it gets 250 in place of
  // 200, and the other four keep their defaults.
  dlg->GetInput(0)->ClearText();
  dlg->GetInput(1)->ClearText();
  dlg->GetInput(1)->SetText("250");
  EngineEvent ok{dlg->GetID(), CMD_QUICK_SET_OK, 0, 0};
  dlg->OnEvent(&ok);
  EXPECT_FALSE(dlg->IsShown());
  // Loading again shows that the amounts reached the file and not just the bar's memory.
  bar->LoadQuickDepositAmounts();
  EXPECT_EQ(bar->GetQuickAmounts(), (QuickAmounts{0, 250, 500, 1000, 10000, 30000}));

  // A write that fails is reported and the dialog stays.
  safe_.user_file = dir_.path();
  // user_file now names a folder, so writing a file under that name fails.
  bar->ShowQuickSetDialog();
  boxes_.boxes.clear();
  dlg->OnEvent(&ok);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(dlg->IsShown());
}

TEST_F(InputBarTest, TheMoveSilverMenuIsTheFramesPopupMenuWithItsLook) {
  InputBar* bar = StartBar();
  bar->CreateMoveSilverMenu(100, 20);
  auto* menu = dynamic_cast<PopupMenu*>(bar->GetMoveSilverMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetItemCount(), 8);
  ImageDesc quick{}, box{};
  bar->GetImageDesc(&quick, "快速设银图标", 0);
  bar->GetImageDesc(&box, "保险箱图标", 0);
  // The amount rows expect a null icon, so a null picture here would let row 6 pass without having
  // one.
  ASSERT_NE(quick.image, nullptr);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    PopupMenuItem* item = menu->GetPopupItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->HasSeparator(), i < 7 ? 1 : 0) << "a line under every row but the last";
    // Centred: each byte of the caption half a 12-pixel cell in the 102-pixel row.
    const int32_t bytes = static_cast<int32_t>(item->GetCaption().size());
    // A caption of 7 bytes is 42 pixels wide and starts at (102 - 42) / 2 = 30.
    EXPECT_EQ(item->GetTextX(), (102 - 6 * bytes) / 2) << item->GetCaption();
    EXPECT_EQ(item->GetIcon().image, i == 6 ? quick.image : i == 7 ? box.image : nullptr);
  }
}

TEST_F(InputBarTest, TheButtonRowPlacesCentresTenPixelsApart) {
  InputBar* bar = StartBar();
  bar->MoveTo(300, 200);
  // Read after the move, because the expected places count from the bar's new corner.
  const double left = bar->GetLeft(), top = bar->GetTop();
  const int32_t widths[3] = {24, 31, 40};
  std::vector<Canvas*> buttons;
  for (int32_t w : widths) {
    auto* c = dynamic_cast<Canvas*>(bar->NewCanvas(w, 18, 0xFF00FF));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(bar->AddButton(c), 1);
    buttons.push_back(c);
  }
  // x is the offset of a button's centre from the bar's left edge. Each step adds the width of the
  // button just placed plus 10, so widths 24, 31 and 40 give 20, 54 and 95.
  double x = 20;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(buttons[i]->GetX(), left + x);
    // The top of the row lies 6 below the bar's top, and 9 is half the button height of 18.
    EXPECT_DOUBLE_EQ(buttons[i]->GetY(), top + 6 + 9);
    x += widths[i] + 10;
  }
}

TEST_F(InputBarTest, TwentyButtonsFitAndTheTwentyFirstIsRefused) {
  InputBar* bar = StartBar();
  std::vector<Button*> buttons;
  // All 21 are registered alike, so the last is refused only because the row is full.
  for (int i = 0; i < 21; ++i) {
    auto* b = new Button;
    bar->Register(b);
    buttons.push_back(b);
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bar->AddButton(buttons[static_cast<size_t>(i)]), 1);
  EXPECT_EQ(bar->AddButton(buttons[20]), 0);
  // Index 19 is the last place, and it still holds the twentieth button after the refusal.
  EXPECT_EQ(bar->GetButton(19), buttons[19]);
  bar->AppendInput("你好");
  EXPECT_EQ(bar->GetEdit()->GetText(), "你好");
  bar->ClearInput();
  EXPECT_EQ(bar->GetEdit()->GetText(), "");
}

}  // namespace

#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "frame/ui/side_panel/system_bar_layer.h"

namespace {

class PanelServices : public SidePanelServices {
 public:
  int GetMyUserId() override { return 1001; }
  int GetChairCount() override { return 4; }
  // The field is read at each call, so a test can change the offer after the bar is built.
  int CanOfferSafeBox() override { return offer; }
  int SendChat(const std::string& text) override {
    sent.push_back(text);
    return 1;
  }
  std::vector<std::string> sent;
  int offer = 1;
};

class SidePanelInputBarTest : public InputBarTest {
 protected:
  SidePanelInputBarTest() { SetSidePanelServices(&panel_); }
  ~SidePanelInputBarTest() override {
    // panel_ belongs to this class and is destroyed before the base destructor runs. The engine
    // therefore has to go here, while the panel services still exist; the base's own reset then
    // finds nothing to do.
    core_.reset();
    SetSidePanelServices(nullptr);
  }
  PanelServices panel_;
};

TEST_F(SidePanelInputBarTest, TheLayerCarriesTheBarAndItsCommands) {
  // StartBar is not used, because here the layer makes the bar itself.
  StartEngine(1024, 768);
  GameFrameBoard* board = StartBoard();
  auto* layer = new SystemBarLayer;
  board->SetSubSystemBoard(layer);
  const Rect r{700, 0, 1000, 700};
  // The rectangle decides the bar's place: 1000 - 700 gives the width of 300, and the bar ends at
  // the layer's bottom.
  layer->SetRect(&r);
  InputBar* bar = layer->GetInputBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetWidth(), 300);
  EXPECT_EQ(bar->GetBottom(), 700);
  EXPECT_EQ(bar->GetLeft(), 700);

  // A face goes into the line; Enter sends the line through the layer.
  EngineEvent face{layer->GetID(), CMD_FACE_INTO_EDIT, reinterpret_cast<uintptr_t>("/:01"), 0};
  layer->OnEvent(&face);
  EXPECT_EQ(bar->GetEdit()->GetText(), "/:01");
  bar->AppendInput("好");
  clock_.Advance(5000);
  EngineEvent send{layer->GetID(), CMD_INPUT_SEND_BUTTON, 0, 0};
  layer->OnEvent(&send);
  ASSERT_EQ(panel_.sent.size(), 1u);
  // Looks for the line inside what was sent, so text that the layer may put around it does not
  // fail the test.
  EXPECT_NE(panel_.sent[0].find("/:01好"), std::string::npos) << panel_.sent[0];

  // The safe-box button drops the move-silver menu with the file's amounts.
  MenuObject* menu = bar->GetMoveSilverMenu();
  ASSERT_NE(menu, nullptr);
  // The same event opens and closes: the first sending shows the menu and holds the button down,
  // the second undoes both.
  EngineEvent safe{layer->GetID(), CMD_SIDE_SAFE_BOX, 0, 0};
  layer->OnEvent(&safe);
  EXPECT_TRUE(menu->IsShown());
  auto* button = dynamic_cast<Button*>(layer->FindObjectByName(InputBar::kSafeBoxButtonName));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsDown());
  layer->OnEvent(&safe);
  EXPECT_FALSE(menu->IsShown());
  EXPECT_FALSE(button->IsDown());

  // Picking a quick amount runs the quick set.
  safe_.silver = 1000;
  safe_.calls.clear();
  // Place 1 is the amount 200, and 1000 set to 200 deposits the other 800.
  EngineEvent pick{bar->GetID(), CMD_MOVE_SILVER_AMOUNT, 1, 0};  // 200
  bar->OnEvent(&pick);
  EXPECT_EQ(safe_.calls, std::vector<std::string>{"deposit 800"});
}

}  // namespace

#include "tools/qp-skin-builder/image_files.h"

namespace {

// The panels drawn over the default skin, kept as a picture to look at.
TEST_F(SidePanelInputBarTest, ThePanelsDrawOverTheSkin) {
  StartEngine(1024, 768);
  GameFrameBoard* board = StartBoard();
  auto* layer = new SystemBarLayer;
  board->SetSubSystemBoard(layer);
  const Rect r{724, 0, 1024, 768};
  layer->SetRect(&r);
  InputBar* bar = layer->GetInputBar();
  ASSERT_NE(bar, nullptr);
  bar->OpenSafeBox();
  bar->GetSafeBox()->MoveTo(250, 200);
  bar->ShowKeyPad(1, 12345, 0);
  bar->GetKeyPad()->MoveTo(560, 200);
  bar->ShowQuickSetDialog();
  bar->GetQuickSetDialog()->MoveTo(200, 560);
  EngineEvent take{bar->GetSafeBox()->GetID(), CMD_SAFE_BOX_TAKE, 0, 0};
  bar->GetSafeBox()->OnEvent(&take);
  bar->GetSafeBox()->GetTakeDialog()->MoveTo(520, 560);
  bar->AppendInput("大家好");
  // Half a second of runs lets timed work go on before the one full redraw that is copied.
  Pass(500);
  Draw();
  const int w = painter_->GetScreenWidth(), h = painter_->GetScreenHeight();
  skin::Bitmap shot(w, h);
  // The top byte is set to 0xFF on each pixel so that the PNG comes out opaque. The results of
  // creating the folder and writing the file are dropped, so a failed write does not fail the
  // test.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) shot.At(x, y) = painter_->FrameBuffer()[size_t(y) * w + x] | 0xFF000000u;
  (void)plat::CreateDirectoryTree(QP_SHOTS_DIR);
  (void)plat::WriteWholeFile(plat::JoinPath(QP_SHOTS_DIR, "safe_box_panels.png"), skin::PngFile(shot));
  // A field's edit and the inside of its frame are one colour.
  InputBox* display = bar->GetKeyPad()->GetDisplay();
  ASSERT_NE(display, nullptr);
  // GetX and GetY give the field's centre. It is compared with a point on the same row, 3 pixels
  // in from the left edge.
  const int x = static_cast<int>(display->GetX()), y = static_cast<int>(display->GetY());
  EXPECT_EQ(Pixel(x, y), Pixel(static_cast<int>(display->GetLeft()) + 3, y));
}

TEST_F(SidePanelInputBarTest, RefreshingTheAmountsKeepsTheMenusBorderAndCentring) {
  InputBar* bar = StartBar();
  bar->CreateMoveSilverMenu(100, 20);
  auto* menu = dynamic_cast<PopupMenu*>(bar->GetMoveSilverMenu());
  ASSERT_NE(menu, nullptr);
  Canvas* face = menu->GetFaceAs<Canvas>();
  ASSERT_NE(face, nullptr);
  constexpr uint32_t kBorder = 0x0A503C;
  ASSERT_EQ(face->GetPixel(0, 0) & 0xFFFFFF, kBorder);
  // Only Fix0 and Fix5 are in the file; the four amounts between them must read as 0 instead of
  // keeping their old values.
  ASSERT_TRUE(plat::WriteWholeFile(safe_.user_file, "[FIXDEPOSIT]\nFix0=7\nFix5=123456\n"));
  for (int offer : {1, 0}) {
    SCOPED_TRACE(offer);
    panel_.offer = offer;
    // The load reads the file into the bar and the refresh puts the amounts into the menu, so they
    // are called in this order.
    bar->LoadQuickDepositAmounts();
    bar->RefreshQuickAmounts();
    EXPECT_EQ(face->GetPixel(0, 0) & 0xFFFFFF, kBorder);
    // The last column is width - 1; with the check at 0, 0 this covers the left and right sides.
    EXPECT_EQ(face->GetPixel(static_cast<int32_t>(face->GetWidth()) - 1, 50) & 0xFFFFFF, kBorder);
    const char* const captions[6] = {"7 两", "0 两", "0 两", "0 两", "0 两", "123456 两"};
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      PopupMenuItem* item = menu->GetPopupItem(i);
      ASSERT_NE(item, nullptr);
      // The last two rows are commands, not amounts. Their captions are not compared here, but
      // their centring is, and they stay enabled even with no safe box on offer.
      if (i < 6) {
        EXPECT_EQ(item->GetCaption(), captions[i]);
      }
      const int32_t bytes = static_cast<int32_t>(item->GetCaption().size());
      EXPECT_EQ(item->GetTextX(), (102 - 6 * bytes) / 2) << item->GetCaption();
      // Without a safe box to offer the amounts stay in bold and cannot be picked.
      const bool off = !offer && i < 6;
      EXPECT_EQ(item->IsBold(), off ? 1 : 0);
      EXPECT_EQ(item->IsInputEnabled(), off ? 0 : 1);
    }
  }
}

}  // namespace
