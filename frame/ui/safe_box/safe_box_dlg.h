#pragma once
// The safe box: its balance, the advert that leads to the pay page, and the
// two moves ("划拨到游戏", "存入保险箱"), whose dialogs it makes on first use.
#include <cstdint>

#include "frame/ui/safe_box/safe_box_panel.h"

class Canvas;
class SaveDepositDlg;
class TakeDepositDlg;

inline constexpr uint32_t CMD_SAFE_BOX_TAKE = 80000002;
inline constexpr uint32_t CMD_SAFE_BOX_SAVE = 80000003;
inline constexpr uint32_t CMD_SAFE_BOX_CLOSE = 80000004;
inline constexpr uint32_t CMD_SAFE_BOX_REFRESH = 80000005;

class SafeBoxDlg : public SafeBoxPanel {
 public:
  static constexpr const char* kName = "SafeBoxDlg";

  int OnEvent(const EngineEvent* event) override;
  virtual void CreateBox(int32_t balance);
  virtual void DrawBody();
  virtual void ShowSaveDialog();
  virtual void ShowTakeDialog();

  int32_t GetBalance() const { return balance_; }
  // Negative balances are ignored.
  void SetBalance(int32_t balance) {
    if (balance >= 0) balance_ = balance;
  }
  // Fetches the balance again (no wait tip); redraws when it changed.
  void RefreshBalance();
  void CenterSubDialogs();
  SaveDepositDlg* GetSaveDialog();
  TakeDepositDlg* GetTakeDialog();

 private:
  void CreateBody();
  void CreateButtons();

  int32_t balance_ = 0;
  int32_t panel_width_ = 0;
  int32_t panel_height_ = 0;
  uint32_t save_id_ = 0;
  uint32_t take_id_ = 0;
  uint32_t body_id_ = 0;
  uint32_t advert_id_ = 0;
  uint32_t text_id_ = 0;
  int32_t row_y_ = 0;
};
