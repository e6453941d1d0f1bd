/*
 * Lets the user edit the six quick amounts and stores them in the per-user file. CreateDialog
 * makes the body canvas before the drawing and the input boxes, which both need it. SetAmounts
 * fills the boxes from amounts_, and Save goes the other way, checking the values before it writes
 * them.
 */
#include "frame/ui/safe_box/set_deposit_dlg.h"

#include <cstdio>
#include <string>

#include "engine/objects/canvas.h"
#include "frame/ui/safe_box/input_box.h"
#include "frame/ui/safe_box/safe_box_services.h"

InputBox* SetDepositDlg::GetInput(int index) {
  return index >= 0 && index < 6 ? FindObjectAs<InputBox>(input_ids_[static_cast<size_t>(index)]) : nullptr;
}

void SetDepositDlg::CreateDialog() {
  SetName(kName);
  MakePanel("快速设银", 260, 270);
  MakeBodyCanvas();
  DrawBody();
  CreateInputs();
  MakeOkCancel(CMD_QUICK_SET_OK, CMD_QUICK_SET_CANCEL);
}

void SetDepositDlg::DrawBody() {
  Canvas* b = ClearBody();
  if (!b) return;
  const int32_t w = b->GetWidth(), h = b->GetHeight();
  b->DrawText(0, 0, "你可以直接把游戏当前银子设置为下面六个设定值中的一个。");
  b->SetTextColour(0x64A08C, 1.0);
  b->DrawLine(0, 5 * h / 6 + 5, w, 5 * h / 6 + 5);
  b->Refresh();
}

void SetDepositDlg::CreateInputs() {
  Canvas* b = GetBody();
  if (!b) return;
  b->SetTextColour(0, 1.0);
  for (int i = 0; i < 6; ++i) {
    // Rows are 25 apart. The label is drawn from y but the box is placed by its centre, 7 lower:
    // in the last row 165 and 172.
    const int32_t y = 40 + 25 * i;
    char label[8];
    std::snprintf(label, sizeof label, "%d.", i + 1);
    b->DrawText(40, y, label);
    b->DrawText(165, y, "两");
    auto* box = new InputBox;
    box->SetZ(GetZ() + kChildZ);
    Register(box);
    if (!box->IsRegistered()) {
      // The box is dropped without storing its id, so its row has a label but no field, and Save
      // keeps that row's amount from amounts_.
      delete box;
      continue;
    }
    input_ids_[static_cast<size_t>(i)] = box->GetID();
    b->AddChild(box, LINK_FACE_DEFAULT);
    // Eight digits make at most 99999999, which fits an int32_t.
    box->SetMaxLength(8);
    box->SetBoxWidth(90);
    box->MoveTo(b->GetLeft() + 110, b->GetTop() + 25 * i + 47);
    box->Layout();
    box->Show();
    box->Refresh();
  }
  b->Refresh();
}

void SetDepositDlg::SetAmounts(const QuickAmounts& amounts) {
  amounts_ = amounts;
  for (int i = 0; i < 6; ++i) {
    if (InputBox* box = GetInput(i)) {
      box->ClearText();
      box->SetText(std::to_string(amounts_[static_cast<size_t>(i)]).c_str());
    }
  }
}

// A negative value is refused before amounts_ or the file changes. An emptied field counts as 0
// and is accepted. The panel hides only after a successful write; otherwise it stays open with the
// entries in place.
bool SetDepositDlg::Save() {
  QuickAmounts values = amounts_;
  for (int i = 0; i < 6; ++i)
    if (InputBox* box = GetInput(i)) values[static_cast<size_t>(i)] = AmountFromText(box->GetText());
  for (int32_t v : values) {
    if (v < 0) {
      ShowBox("设定值不能是负数。");
      return false;
    }
  }
  amounts_ = values;
  if (!SaveQuickAmounts(GetSafeBoxServices().GetUserDataPath(), values)) {
    ShowBox("快速设银的设定值保存失败。");
    return false;
  }
  HidePanel();
  return true;
}

int SetDepositDlg::OnEvent(const EngineEvent* event) {
  // The result can be dropped because Save itself shows the message or hides the panel.
  if (event && event->code == CMD_QUICK_SET_OK) (void)Save();
  if (event && event->code == CMD_QUICK_SET_CANCEL) HidePanel();
  return SafeBoxPanel::OnEvent(event);
}
