#pragma once
// The bar at the bottom of the side panel: the side panel's buttons in a row,
// the chat line with its quick-chat list and the send button. It also owns
// the safe-box entry points: the move-silver menu of the safe-box button with
// six quick amounts, the quick set (bring the game's silver to an amount by a
// deposit or a protected withdrawal), the safe box, the quick-set dialog and
// the protection-password keypad, each made on first use and kept.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "engine/objects/control.h"
#include "frame/ui/safe_box/safe_box_rules.h"

class Button;
class Canvas;
class MenuObject;
class NumKeyPadDlg;
class RichTextEdit;
class SafeBoxDlg;
class SetDepositDlg;

inline constexpr uint32_t CMD_MOVE_SILVER_SAFE_BOX = 80000079;
inline constexpr uint32_t CMD_MOVE_SILVER_QUICK_SET = 80000080;
inline constexpr uint32_t CMD_MOVE_SILVER_AMOUNT = 80000081;
inline constexpr uint32_t CMD_SILVER_LIMIT_QUICK_SET = 80000082;
inline constexpr uint32_t CMD_MOVE_SILVER_FOCUS_LOST = 80010000;

class InputBar : public Control {
 public:
  static constexpr const char* kName = "InputBar";
  static constexpr const char* kLayerName = "SubSystem";
  static constexpr const char* kSafeBoxButtonName = "系统栏划银按钮";
  static constexpr int kButtonSlots = 20;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void Layout();
  // 1 when placed; 0 when every place is taken.
  virtual int AddButton(GameObject* object);
  virtual void AppendInput(const char* text);
  virtual void ClearInput();
  virtual void SubmitInput();
  virtual void AddQuickChat(const char* text);
  virtual void ToggleQuickChat();
  virtual void CreateMoveSilverMenu(int32_t width, int32_t item_height);
  virtual void ShowMoveSilverMenu(int flag);
  virtual void OpenSafeBox();
  virtual void ShowQuickSetDialog();
  virtual void ShowKeyPad(int show, int32_t n, uint32_t mode);
  virtual void QuickTakeOut(int32_t target, int32_t check_value);
  virtual int32_t GetKeyPadCheckValue();
  // The move-silver menu's caption of a quick amount.
  static std::string QuickAmountCaption(int32_t amount);
  virtual void LoadQuickDepositAmounts();
  virtual void RefreshQuickAmounts();
  virtual void QuickSet(int32_t target);
  // The edit line's state word; non-zero (a line being written) lets a
  // picked face into the line.
  uint32_t GetEditState();

  RichTextEdit* GetEdit();
  Button* GetQuickChatButton();
  Button* GetSendButton();
  MenuObject* GetQuickChatMenu();
  MenuObject* GetMoveSilverMenu();
  SafeBoxDlg* GetSafeBox();
  SetDepositDlg* GetQuickSetDialog();
  NumKeyPadDlg* GetKeyPad();
  GameObject* GetButton(int slot);
  const QuickAmounts& GetQuickAmounts() const { return quick_amounts_; }
  int32_t GetPendingQuickTarget() const { return pending_quick_target_; }
  int GetSelectedQuickAmount() const { return selected_quick_amount_; }

 private:
  uint32_t LayerId();
  void Centre(GameObject* object);

  // A deque keeps each phrase where it is, so the rows can point at theirs.
  std::deque<std::string> quick_chat_phrases_;
  std::array<uint32_t, kButtonSlots> button_ids_{};
  uint32_t edit_id_ = 0;
  uint32_t quick_chat_button_id_ = 0;
  uint32_t send_button_id_ = 0;
  uint32_t quick_chat_menu_id_ = 0;
  uint32_t input_box_canvas_id_ = 0;
  uint32_t safe_box_id_ = 0;
  uint32_t quick_set_id_ = 0;
  uint32_t move_silver_menu_id_ = 0;
  int selected_quick_amount_ = 0;
  QuickAmounts quick_amounts_{};
  int32_t pending_quick_target_ = 0;
  uint32_t key_pad_id_ = 0;
};
