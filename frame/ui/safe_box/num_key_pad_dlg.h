#pragma once
// The protection-password keypad: ten digit keys, shuffled each time the
// panel is shown, backspace, OK and a display of one "*" per digit. OK makes
// the check value of the digits and the server's number and hands back to
// the take dialog (mode 0) or the input bar (mode 1) at once. The digits are
// wiped as soon as the value is made and whenever the panel hides, and the
// value itself after the hand-off, so neither lingers.
#include <array>
#include <cstdint>

#include "frame/ui/safe_box/safe_box_panel.h"
#include "frame/ui/safe_box/safe_box_rules.h"

class Button;
class InputBox;

inline constexpr uint32_t CMD_KEYPAD_TO_INPUT_BAR = 80000021;
inline constexpr uint32_t CMD_KEYPAD_TO_TAKE = 80000012;
inline constexpr uint32_t CMD_KEYPAD_OK = 80000015;
inline constexpr uint32_t CMD_KEYPAD_CLOSE = 80000016;
inline constexpr uint32_t CMD_KEYPAD_DIGIT = 80000017;
inline constexpr uint32_t CMD_KEYPAD_BACK = 80000018;

class NumKeyPadDlg : public SafeBoxPanel {
 public:
  static constexpr const char* kName = "NumKeyPadDlg";
  static constexpr int kKeys = 12;

  ~NumKeyPadDlg() override;
  void Show() override;
  void Hide() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void CreatePad(int32_t n);
  virtual void OnOk();
  virtual void PressKey(int index);
  virtual void Backspace();
  virtual void ClearInput();
  virtual void ShuffleAndLabelKeys();

  void SetNumber(int32_t n) { server_number_ = n; }
  void SetMode(uint32_t mode) { hand_off_mode_ = mode; }
  // The value for the withdrawal being handed back to; 0 outside a hand-off.
  int32_t GetCheckValue() const { return check_value_; }
  // For tests: the shuffle's source.
  void SetRandom(RandomBelow below) { below_ = std::move(below); }

  int32_t GetNumber() const { return server_number_; }
  uint32_t GetMode() const { return hand_off_mode_; }
  size_t GetTypedCount() const { return typed_count_; }
  const std::array<int32_t, 10>& GetKeyDigits() const { return key_digits_; }
  Button* GetKey(int index);
  InputBox* GetDisplay();

 private:
  void CreateDisplay();
  void CreateKeys();
  void UpdateDisplay();
  void WipeTyped();

  uint32_t hand_off_mode_ = 0;
  int32_t server_number_ = 0;
  int32_t check_value_ = 0;
  std::array<int32_t, 10> key_digits_{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::array<char, 20> typed_{};
  size_t typed_count_ = 0;
  std::array<uint32_t, kKeys> key_ids_{};
  uint32_t display_id_ = 0;
  RandomBelow below_ = StrongRandomBelow;
};
