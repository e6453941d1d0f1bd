#pragma once
// The two move dialogs of the safe box: "存入保险箱" moves silver from the
// game into the safe box, "划拨到游戏" from the safe box into the game (after
// the protection-password question and, when a password is set, the
// keypad). Both keep the amounts of their last moves in the game's ini.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/ui/safe_box/safe_box_panel.h"

class ComboInput;

inline constexpr uint32_t CMD_MOVE_DONE_CONFIRMED = 80000006;
inline constexpr uint32_t CMD_SAVE_OK = 80000007;
inline constexpr uint32_t CMD_SAVE_CANCEL = 80000008;
inline constexpr uint32_t CMD_SAVE_CONFIRMED = 80000009;
inline constexpr uint32_t CMD_TAKE_OK = 80000010;
inline constexpr uint32_t CMD_TAKE_CANCEL = 80000011;

class MoveSilverDlg : public SafeBoxPanel {
 public:
  int OnEvent(const EngineEvent* event) override;
  virtual void CreateDialog(const std::string& game_title);
  virtual void DrawBody() = 0;
  virtual void OnOk() = 0;
  virtual void DoMove() = 0;

  void FocusAmount();
  ComboInput* GetAmountBox();
  const std::vector<int32_t>& GetHistory() const { return history_; }
  int32_t GetAmount() const { return amount_; }

 protected:
  virtual const char* Name() const = 0;
  virtual const char* Title() const = 0;
  virtual const char* HistoryKey() const = 0;
  virtual uint32_t OkCode() const = 0;
  virtual uint32_t CancelCode() const = 0;
  // Where the amount box's centre lies on the body canvas of `w` × `h`: on
  // the line that names the amount.
  virtual void AmountBoxCentre(int32_t w, int32_t h, int32_t* x, int32_t* y) const;
  // The amount of the box; false (and the box asks for one) when not positive.
  [[nodiscard]] bool ReadAmount();
  // After a successful move: the amount joins the history and the ini.
  void WriteHistory();
  void DrawLine(int32_t y);
  void SendToSafeBox(uint32_t code);

  int32_t amount_ = 0;
  std::string game_title_;
  std::vector<int32_t> history_;

 private:
  void CreateAmountBox();
  uint32_t amount_box_id_ = 0;
};

class SaveDepositDlg : public MoveSilverDlg {
 public:
  static constexpr const char* kName = "SaveDepositDlg";
  void DrawBody() override;
  void OnOk() override;
  void DoMove() override;

 protected:
  const char* Name() const override { return kName; }
  const char* Title() const override { return "存入保险箱"; }
  const char* HistoryKey() const override { return "Save"; }
  uint32_t OkCode() const override { return CMD_SAVE_OK; }
  uint32_t CancelCode() const override { return CMD_SAVE_CANCEL; }
};

class TakeDepositDlg : public MoveSilverDlg {
 public:
  static constexpr const char* kName = "TakeDepositDlg";
  void DrawBody() override;
  void OnOk() override;
  void DoMove() override;

 protected:
  const char* Name() const override { return kName; }
  const char* Title() const override { return "划拨到游戏"; }
  const char* HistoryKey() const override { return "Take"; }
  uint32_t OkCode() const override { return CMD_TAKE_OK; }
  uint32_t CancelCode() const override { return CMD_TAKE_CANCEL; }
  void AmountBoxCentre(int32_t w, int32_t h, int32_t* x, int32_t* y) const override;
};
