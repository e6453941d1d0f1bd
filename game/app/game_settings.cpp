/*
 * Moves the user settings between memory and the ini file, with one key table driving both
 * directions so that they cannot drift apart.
 */
#include "game/app/game_settings.h"

#include <cstdio>

#include "platform/files/ini_file.h"

namespace {

struct Key {
  const char* name;
  int32_t GameSettings::*field;
  int def;
};

// These defaults apply to keys missing from the ini: sort type and dialect then become 1, although
// the struct starts them at 0.
constexpr Key kKeys[] = {
    {"SoundEffect", &GameSettings::sound_effect, 0},
    {"Music", &GameSettings::music, 0},
    {"RejectKanPaiAsk", &GameSettings::reject_card_view, 0},
    {"RejectPassSound", &GameSettings::reject_pass_sound, 0},
    {"SortType", &GameSettings::sort_type, 1},
    {"FangYan", &GameSettings::dialect, 1},
    {"GuideRemind", &GameSettings::guide_remind, 0},
};

}  // namespace

void GameSettings::Read(const std::string& ini_path) {
  for (const Key& key : kKeys) this->*key.field = plat::GetPrivateProfileInt(kSection, key.name, key.def, ini_path);
}

bool GameSettings::Write(const std::string& ini_path) const {
  bool ok = true;
  for (const Key& key : kKeys) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", this->*key.field);
    // The write stands before "&& ok", so one failed key does not stop the later ones from being
    // written.
    ok = plat::WritePrivateProfileString(kSection, key.name, text, ini_path) && ok;
  }
  return ok;
}
