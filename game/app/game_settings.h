#pragma once
// The game's seven user settings, section [GAMESET] of the game ini: read
// once at start-up, changed in memory by the boards and the table view, and
// written back once at exit. The section's other keys are left alone.
#include <cstdint>
#include <string>

struct GameSettings {
  int32_t sound_effect = 0;       // nonzero: sound effects on
  int32_t music = 0;              // nonzero: background music on
  int32_t reject_card_view = 0;   // nonzero: lookers-on's see-cards requests refused unasked
  int32_t reject_pass_sound = 0;  // nonzero: no sound when a player passes
  int32_t sort_type = 0;          // the table view's sort mode at the end of the last game
  int32_t dialect = 0;            // nonzero: voice lines in the regional dialect
  int32_t guide_remind = 0;       // nonzero: the guide does not open by itself

  static constexpr const char* kSection = "GAMESET";

  // Every key, in this order; missing keys take their defaults.
  void Read(const std::string& ini_path);
  // Every key, in the same order, as "%d". False when a key could not be written.
  [[nodiscard]] bool Write(const std::string& ini_path) const;
};
