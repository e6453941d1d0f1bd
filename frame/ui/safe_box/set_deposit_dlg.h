#pragma once
// "快速设银": edits the six quick amounts of the move-silver menu and saves
// them to the per-user file; the input bar reads them from there again.
#include <array>
#include <cstdint>

#include "frame/ui/safe_box/safe_box_panel.h"
#include "frame/ui/safe_box/safe_box_rules.h"

class InputBox;

inline constexpr uint32_t CMD_QUICK_SET_OK = 80000019;
inline constexpr uint32_t CMD_QUICK_SET_CANCEL = 80000020;

class SetDepositDlg : public SafeBoxPanel {
 public:
  static constexpr const char* kName = "SetDepositDlg";

  int OnEvent(const EngineEvent* event) override;
  virtual void CreateDialog();
  virtual void DrawBody();
  virtual void CreateInputs();
  // False (and the dialog stays open with a message) when an amount is
  // negative or the file could not be written.
  [[nodiscard]] virtual bool Save();

  void SetAmounts(const QuickAmounts& amounts);
  const QuickAmounts& GetAmounts() const { return amounts_; }
  InputBox* GetInput(int index);

 private:
  QuickAmounts amounts_{};
  std::array<uint32_t, 6> input_ids_{};
};
