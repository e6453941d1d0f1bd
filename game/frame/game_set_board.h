#pragma once
// The settings board inside the table view: five check boxes (music, sound
// effects, dialect voices, the pass knock, see-cards requests) on a draggable
// picture with OK and Cancel. The boxes change the application's settings
// only on OK, which also has the table view apply the sounds at once; Cancel
// puts the boxes back to the stored values. The ini is written at exit.
//
// UI thread only.
#include <cstdint>

#include "engine/objects/control.h"

class CheckBox;

// A press on a row's label toggles its box.
inline constexpr uint32_t CMD_SET_TOGGLE_EFFECTS = 80000106;
inline constexpr uint32_t CMD_SET_TOGGLE_MUSIC = 80000107;
inline constexpr uint32_t CMD_SET_TOGGLE_PASS_SOUND = 80000108;
inline constexpr uint32_t CMD_SET_TOGGLE_REJECT_ASK = 80000109;
inline constexpr uint32_t CMD_SET_TOGGLE_DIALECT = 80000110;
inline constexpr uint32_t EVENT_SETBOARD_OK = 19840378;
inline constexpr uint32_t EVENT_SETBOARD_CANCEL = 19840379;

class CGameSetBoard : public Control {
 public:
  static constexpr double kFaceZ = 80000;

  CGameSetBoard() = default;
  ~CGameSetBoard() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;
  // The boxes into the settings; the table view applies the sounds.
  virtual void Apply();

  CheckBox* GetEffectsBox() const { return boxes_[kEffectsRow]; }
  CheckBox* GetMusicBox() const { return boxes_[kMusicRow]; }
  CheckBox* GetPassSoundBox() const { return boxes_[kPassSoundRow]; }
  CheckBox* GetRejectAskBox() const { return boxes_[kRejectAskRow]; }
  CheckBox* GetDialectBox() const { return boxes_[kDialectRow]; }

 private:
  // The rows top to bottom.
  enum Row { kMusicRow, kEffectsRow, kDialectRow, kPassSoundRow, kRejectAskRow, kRowCount };

  CheckBox* boxes_[kRowCount] = {};
};
