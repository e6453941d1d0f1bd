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

  CheckBox* GetEffectsBox() const { return effects_; }
  CheckBox* GetMusicBox() const { return music_; }
  CheckBox* GetPassSoundBox() const { return pass_sound_; }
  CheckBox* GetRejectAskBox() const { return reject_ask_; }
  CheckBox* GetDialectBox() const { return dialect_; }

 private:
  CheckBox* effects_ = nullptr;
  CheckBox* music_ = nullptr;
  CheckBox* pass_sound_ = nullptr;
  CheckBox* reject_ask_ = nullptr;
  CheckBox* dialect_ = nullptr;
};
