/*
 * Takes the protection password on keys whose digits are shuffled at each Show and turns it into a
 * check value for whoever waits for it. A digit key sends its position, which PressKey translates
 * through key_digits_ into the digit added to typed_, while the display receives only asterisks.
 * OnOk computes the value from typed_ and server_number_ and calls the receiver that
 * hand_off_mode_ selects. The value holds only during that call, and the typed digits are wiped
 * before it, as they are on Hide, ClearInput and destruction.
 */
#include "frame/ui/safe_box/num_key_pad_dlg.h"

#include <cstdio>
#include <string>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/ui/safe_box/input_box.h"
#include "frame/ui/chat/input_edit.h"
#include "platform/files/secure_wipe.h"

NumKeyPadDlg::~NumKeyPadDlg() { WipeTyped(); }

void NumKeyPadDlg::WipeTyped() {
  // Covers the whole array, not only the first typed_count_ places.
  plat::SecureWipe(typed_.data(), typed_.size());
  typed_count_ = 0;
}

Button* NumKeyPadDlg::GetKey(int index) {
  return index >= 0 && index < kKeys ? FindObjectAs<Button>(key_ids_[static_cast<size_t>(index)]) : nullptr;
}

InputBox* NumKeyPadDlg::GetDisplay() { return FindObjectAs<InputBox>(display_id_); }

void NumKeyPadDlg::CreatePad(int32_t n) {
  SetName(kName);
  server_number_ = n;
  MakePanel("请输入保护密码", 190, 180);
  CreateDisplay();
  CreateKeys();
}

void NumKeyPadDlg::CreateDisplay() {
  auto* box = new InputBox;
  box->SetZ(GetZ() + kChildZ);
  Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  display_id_ = box->GetID();
  box->SetEditFlags(box->GetEditFlags() & ~7u);
  box->SetMaxLength(static_cast<int32_t>(kPasswordMaxDigits));
  box->SetBoxSize(166, 32);
  Canvas* body = GetBodyCanvas();
  Rect r{};
  GetBodyRect(&r);
  // The 83 and 16 are half of the 166 x 32 box, which leaves a margin of 12 from the body's
  // corner.
  box->MoveTo(GetLeft() + r.left + 12 + 83, GetTop() + r.top + 12 + 16);
  box->Show();
  box->Refresh();
  (body ? static_cast<GameObject*>(body) : this)->AddChild(box, 0x1980A2);
}

void NumKeyPadDlg::CreateKeys() {
  MakeCloseButton(CMD_KEYPAD_CLOSE);
  Rect r{};
  GetBodyRect(&r);
  GameObject* body = GetBodyCanvas();
  for (int i = 0; i < kKeys; ++i) {
    const uint32_t code = i < 10 ? CMD_KEYPAD_DIGIT : i == 10 ? CMD_KEYPAD_BACK : CMD_KEYPAD_OK;
    const char* caption = i == 10 ? "←" : i == 11 ? "确定" : nullptr;
    // Digit keys carry their position i rather than a digit, because the digits change with each
    // shuffle.
    Button* key = MakeButton("系统通知框_按钮", code, i < 10 ? static_cast<uintptr_t>(i) : 0, caption,
                             i == 11 ? 14 : 18, body);
    if (!key) continue;
    key->SetSize(34, 30);
    // Four keys to a row: key 5 is in column 1 of row 1, so its centre lies at 44 + 29 = 73 and 41
    // + 71 = 112 from the body's corner.
    key->MoveTo(GetLeft() + r.left + 44 * (i % 4) + 29, GetTop() + r.top + 41 * (i / 4) + 71);
    key->Refresh();
    key_ids_[static_cast<size_t>(i)] = key->GetID();
  }
}

void NumKeyPadDlg::ShuffleAndLabelKeys() {
  // All keys must exist before anything is shuffled; the loop below relies on this when it uses
  // GetKey(i) without a check.
  for (int i = 0; i < kKeys; ++i)
    if (!GetKey(i)) return;
  ShuffleKeyDigits(key_digits_.data(), key_digits_.size(), below_);
  for (int i = 0; i < 10; ++i) {
    Canvas* face = GetKey(i)->GetCaptionCanvas();
    if (!face) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", key_digits_[static_cast<size_t>(i)]);
    face->Clear();
    face->SetFont(18, 400, kFace);
    face->SetTextColour(0x2D22, 1.0);
    face->DrawTextCentred(face->GetWidth() / 2, face->GetHeight() / 2, text);
    face->Refresh();
  }
}

void NumKeyPadDlg::Show() {
  // Done before the panel appears, so the labels of the last showing are not seen again.
  ShuffleAndLabelKeys();
  SafeBoxPanel::Show();
}

void NumKeyPadDlg::Hide() {
  WipeTyped();
  if (InputBox* display = GetDisplay()) display->ClearText();
  SafeBoxPanel::Hide();
}

void NumKeyPadDlg::PressKey(int index) {
  if (index < 0 || index >= 10 || !GetDisplay() || typed_count_ >= kPasswordMaxDigits) return;
  // The key at position 3 labelled 7 adds '7'. The terminator goes one place further, so typed_
  // needs room for kPasswordMaxDigits + 1 characters.
  typed_[typed_count_++] = static_cast<char>('0' + key_digits_[static_cast<size_t>(index)]);
  typed_[typed_count_] = 0;
  UpdateDisplay();
}

void NumKeyPadDlg::Backspace() {
  if (!GetDisplay() || typed_count_ == 0) return;
  typed_[--typed_count_] = 0;
  UpdateDisplay();
}

void NumKeyPadDlg::UpdateDisplay() {
  InputBox* display = GetDisplay();
  if (!display) return;
  // Cleared first because SetText appends; without it, three digits typed one by one would show
  // six asterisks.
  display->ClearText();
  if (typed_count_ > 0) display->SetText(std::string(typed_count_, '*').c_str());
}

void NumKeyPadDlg::ClearInput() {
  WipeTyped();
  if (InputBox* display = GetDisplay()) display->ClearText();
}

void NumKeyPadDlg::OnOk() {
  const std::optional<int32_t> value =
      ProtectionCheckValue(std::string_view(typed_.data(), typed_count_), server_number_);
  // When no value comes back the typed digits stay, so the player can go on from them.
  if (!value) {
    char text[96];
    std::snprintf(text, sizeof text, "保护密码至少要有%d位,不能超过%d位。", static_cast<int>(kPasswordMinDigits),
                  static_cast<int>(kPasswordMaxDigits));
    ShowBox(text);
    return;
  }
  WipeTyped();
  // Set before the receiver is called, because a take runs to its end inside OnEvent and fetches
  // the value there.
  check_value_ = *value;
  // With a mode other than 0 or 1 there is no receiver, and the value is dropped.
  const char* receiver = hand_off_mode_ == 0 ? "TakeDepositDlg" : hand_off_mode_ == 1 ? "InputBar" : nullptr;
  if (receiver) {
    if (GameObject* target = FindObjectByName(receiver)) {
      EngineEvent e{0, hand_off_mode_ == 0 ? CMD_KEYPAD_TO_TAKE : CMD_KEYPAD_TO_INPUT_BAR, 0, 0};
      target->OnEvent(&e);
    }
  }
  // One value per question: a later take without the keypad sends 0.
  check_value_ = 0;
  HidePanel();
}

int NumKeyPadDlg::OnEvent(const EngineEvent* event) {
  if (event) {
    switch (event->code) {
      case CMD_KEYPAD_OK: OnOk(); break;
      case CMD_KEYPAD_CLOSE: HidePanel(); break;
      // The range is checked before the cast, since a large param1 could become a valid index when
      // narrowed to int; PressKey ignores -1.
      case CMD_KEYPAD_DIGIT: PressKey(event->param1 < 10 ? static_cast<int>(event->param1) : -1); break;
      case CMD_KEYPAD_BACK: Backspace(); break;
      default: break;
    }
  }
  return SafeBoxPanel::OnEvent(event);
}
