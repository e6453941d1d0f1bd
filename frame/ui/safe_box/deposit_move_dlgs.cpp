/*
 * Runs the two dialogs that move silver between the game and the safe box. The OK code comes back
 * through OnEvent to OnOk, which reads the box into amount_. Saving then asks for confirmation and
 * reaches DoMove with CMD_SAVE_CONFIRMED; taking asks the protection question and reaches DoMove
 * at once or with the keypad's CMD_KEYPAD_TO_TAKE. The dialog object must outlive its HidePanel in
 * between, since DoMove still reads amount_ and game_title_. A finished move refreshes the safe
 * box, found by name, and closes it once the message is confirmed.
 */
#include "frame/ui/safe_box/deposit_move_dlgs.h"

#include <cstdio>
#include <cstring>

#include "engine/objects/canvas.h"
#include "frame/ui/safe_box/combo_input.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/safe_box/num_key_pad_dlg.h"
#include "frame/ui/safe_box/safe_box_dlg.h"
#include "frame/ui/safe_box/safe_box_rules.h"
#include "frame/ui/safe_box/safe_box_services.h"
#include "platform/files/ini_file.h"

namespace {

constexpr const char* kHistorySection = "DEPOSIT";
constexpr const char* kSavingTip = "正在存银子，请您稍候......";
constexpr const char* kTakingTip = "正在取银子，请您稍等......";

}  // namespace

ComboInput* MoveSilverDlg::GetAmountBox() { return FindObjectAs<ComboInput>(amount_box_id_); }

void MoveSilverDlg::FocusAmount() {
  if (ComboInput* box = GetAmountBox()) box->Focus();
}

// The order matters: DrawBody writes game_title_ onto the canvas that MakeBodyCanvas provides, and
// CreateAmountBox measures that canvas to place the box.
void MoveSilverDlg::CreateDialog(const std::string& game_title) {
  SetName(Name());
  game_title_ = game_title;
  MakePanel(Title(), 260, 190);
  MakeBodyCanvas();
  DrawBody();
  MakeOkCancel(OkCode(), CancelCode());
  CreateAmountBox();
}

void MoveSilverDlg::CreateAmountBox() {
  Canvas* body = GetBody();
  auto* box = new ComboInput;
  box->SetZ(GetZ() + kChildZ);
  Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  amount_box_id_ = box->GetID();
  (body ? static_cast<GameObject*>(body) : this)->AddChild(box, LINK_FACE_DEFAULT);
  box->SetComboWidth(100);
  // Eight digits at most, so 99999999 is the largest amount that can be typed, well inside
  // int32_t.
  box->SetMaxLength(8);
  if (body) {
    int32_t x = 0, y = 0;
    AmountBoxCentre(body->GetWidth(), body->GetHeight(), &x, &y);
    box->MoveTo(body->GetLeft() + x, body->GetTop() + y);
  }
  box->Layout();
  box->Refresh();
  const std::string ini = GetSafeBoxServices().GetGameIniPath();
  history_ = ParseDepositHistory(ini.empty() ? std::string() : plat::GetProfileText(kHistorySection, HistoryKey(), "", ini));
  // Added from the front, so if the ini held more than the combo keeps, the earliest entries would
  // drop out of the list.
  for (int32_t v : history_) box->AddHistory(std::to_string(v).c_str());
}

void MoveSilverDlg::AmountBoxCentre(int32_t w, int32_t, int32_t* x, int32_t* y) const {
  // Between "划出" and "两存入保险箱" on the second line.
  *x = 80;
  *y = w / 3 - 3;
}

// The first line reads "从保险箱中取出", the box, "两"; the second line, "到"
// and the game title, stays clear of it.
void TakeDepositDlg::AmountBoxCentre(int32_t w, int32_t h, int32_t* x, int32_t* y) const {
  // The box is centred in the gap between the two texts: a body 240 wide leaves 84 to 214, so x is
  // 149. The 6 added to y is half of a 12-pixel text line.
  constexpr int32_t kTextWidth = 7 * 12;  // the seven characters of the line's start
  constexpr int32_t kUnitWidth = 26;      // "两" at the right
  *x = (kTextWidth + w - kUnitWidth) / 2;
  *y = h / 7 + 6;
}

// Overwrites amount_ even when it fails. A missing box counts as 0 and leads to the same message
// as an empty amount.
bool MoveSilverDlg::ReadAmount() {
  ComboInput* box = GetAmountBox();
  amount_ = box ? AmountFromText(box->GetText()) : 0;
  if (amount_ > 0) return true;
  ShowBox("请输入银子数额。");
  return false;
}

// An amount that AddDepositHistory turns down reaches neither the drop-down nor the ini, which
// keeps both in step with history_. Without an ini path the history lasts only as long as the
// dialog.
void MoveSilverDlg::WriteHistory() {
  if (!AddDepositHistory(&history_, amount_)) return;
  if (ComboInput* box = GetAmountBox()) box->AddHistory(std::to_string(amount_).c_str());
  const std::string ini = GetSafeBoxServices().GetGameIniPath();
  if (!ini.empty()) (void)plat::WritePrivateProfileString(kHistorySection, HistoryKey(), FormatDepositHistory(history_).c_str(), ini);
}

void MoveSilverDlg::DrawLine(int32_t y) {
  Canvas* body = GetBody();
  if (!body) return;
  body->SetTextColour(0x64A08C, 1.0);
  body->DrawLine(0, y, body->GetWidth(), y);
  // Lines share the text colour, so it is set back to 0 for whatever is written on the body next.
  body->SetTextColour(0, 1.0);
}

void MoveSilverDlg::SendToSafeBox(uint32_t code) {
  // Looked up by name at each send; when no safe box is found, the event is dropped.
  if (GameObject* box = FindObjectByName(SafeBoxDlg::kName)) {
    EngineEvent e{0, code, 0, 0};
    box->OnEvent(&e);
  }
}

int MoveSilverDlg::OnEvent(const EngineEvent* event) {
  if (event) {
    const uint32_t code = event->code;
    if (code == CMD_MOVE_DONE_CONFIRMED) {
      SendToSafeBox(CMD_SAFE_BOX_CLOSE);
    } else if (code == OkCode()) {
      OnOk();
    } else if (code == CancelCode()) {
      HidePanel();
    } else if ((code == CMD_SAVE_CONFIRMED && OkCode() == CMD_SAVE_OK) ||
               (code == CMD_KEYPAD_TO_TAKE && OkCode() == CMD_TAKE_OK)) {
      // Each event starts a move only in its own dialog: CMD_KEYPAD_TO_TAKE does nothing in the
      // save dialog, whose OkCode is CMD_SAVE_OK.
      DoMove();
    }
  }
  return SafeBoxPanel::OnEvent(event);
}

void SaveDepositDlg::DrawBody() {
  Canvas* b = ClearBody();
  if (!b) return;
  const int32_t w = b->GetWidth(), h = b->GetHeight();
  b->DrawText(0, h / 7, "从");
  b->DrawText(0, 2 * h / 5 + 5, "划出");
  b->DrawText(135, 2 * h / 5 + 5, "两存入保险箱");
  b->SetFont(20, 800, kFace);
  b->DrawText(25, h / 7 - 6, game_title_.c_str());
  b->SetFont(12, 400, kFace);
  DrawLine(2 * h / 3 + 15);
  (void)w;
  b->Refresh();
}

void SaveDepositDlg::OnOk() {
  if (!ReadAmount()) return;
  char text[256];
  std::snprintf(text, sizeof text, "确定要从【%s】划出【%d两】银子到保险箱?", game_title_.c_str(), amount_);
  // Carries this dialog's id, so accepting the question comes back to OnEvent and from there to
  // DoMove.
  EngineEvent ok{GetID(), CMD_SAVE_CONFIRMED, 0, 0};
  ShowBox(text, &ok, 53);
  HidePanel();
}

void SaveDepositDlg::DoMove() {
  FrameServices& f = GetFrameServices();
  std::string error;
  uint32_t reply = 0;
  f.ShowWaitTip(kSavingTip, 1);
  // amount_ is passed by address and may come back changed. The history then records the changed
  // value, and after a kReplyGiftKeep refusal that value replaces the text in the box.
  const int ok = GetSafeBoxServices().SafeBoxDeposit(&error, &amount_, &reply);
  // Taken down before the result is looked at, so the tip goes away on success and failure alike.
  f.ShowWaitTip(kSavingTip, 0);
  if (ok) {
    SendToSafeBox(CMD_SAFE_BOX_REFRESH);
    WriteHistory();
    EngineEvent done{GetID(), CMD_MOVE_DONE_CONFIRMED, 0, 0};
    ShowBox("银子已经存入保险箱！", &done);
    return;
  }
  ShowBox(error);
  if (reply == kReplyGiftKeep) {
    if (ComboInput* box = GetAmountBox()) {
      box->ClearText();
      box->SetText(std::to_string(amount_).c_str());
    }
  }
}

void TakeDepositDlg::DrawBody() {
  Canvas* b = ClearBody();
  if (!b) return;
  const int32_t w = b->GetWidth(), h = b->GetHeight();
  b->DrawText(0, h / 7, "从保险箱中取出");
  b->DrawText(w - 26, h / 7, "两");
  b->DrawText(0, 2 * h / 5 + 5, "到");
  b->SetFont(20, 800, kFace);
  b->DrawText(30, 2 * h / 5 - 1, game_title_.c_str());
  b->SetFont(12, 400, kFace);
  DrawLine(2 * h / 3 + 15);
  b->Refresh();
}

void TakeDepositDlg::OnOk() {
  if (!ReadAmount()) return;
  int32_t n = 0;
  std::string error;
  switch (AskProtectionQuestion(&n, &error)) {
    case TakeStep::kAskPassword: {
      // The take pauses here with amount_ already read; n goes along to the keypad, and DoMove
      // runs when CMD_KEYPAD_TO_TAKE arrives.
      if (auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName))) bar->ShowKeyPad(1, n, 0);
      HidePanel();
      break;
    }
    case TakeStep::kTakeWithoutCheck:
      DoMove();
      HidePanel();
      break;
    case TakeStep::kShowError:
      // The dialog stays open, so the amount can be changed and tried again.
      ShowBox(error);
      break;
  }
}

void TakeDepositDlg::DoMove() {
  FrameServices& f = GetFrameServices();
  auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName));
  f.ShowWaitTip(kTakingTip, 1);
  // Must be read during the keypad's hand-off, because NumKeyPadDlg sets its value back to 0 as
  // soon as the event returns. Without an input bar 0 is sent.
  const int32_t check = bar ? bar->GetKeyPadCheckValue() : 0;
  std::string error;
  const int ok = GetSafeBoxServices().SafeBoxTakeOut(&error, amount_, check);
  f.ShowWaitTip(kTakingTip, 0);
  // A failed take leaves the history and the safe box display as they were.
  if (!ok) {
    ShowBox(error);
    return;
  }
  WriteHistory();
  SendToSafeBox(CMD_SAFE_BOX_REFRESH);
  char text[256];
  std::snprintf(text, sizeof text, "银子已经成功划入 %s", game_title_.c_str());
  EngineEvent done{GetID(), CMD_MOVE_DONE_CONFIRMED, 0, 0};
  ShowBox(text, &done);
}
