/*
 * Picks sound and voice names from plain numbers and strings, keeping no state. A play type gives
 * an effect through PlaySoundEffect and a key through PlayVoiceKey, a pass its key through
 * PassVoiceKey. VoiceFileName then wraps a key in sex and dialect, so 1, 1 and "王炸" become
 * "woman_pj_王炸.ogg".
 */
#include "game/view/voice_lines.h"

#include <cstdio>

#include "game/view/voice_line_keys.h"
#include "rules/play_types.h"

namespace {

std::string Numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof(text), format, n);
  return text;
}

}  // namespace

const char* PlaySoundEffect(uint32_t type) {
  // Rests on the order of the play-type values: a type below kPlayBomb gets the plain throw sound.
  if (type < kPlayBomb) return "Snd_Throw";
  if (type == kPlayMixed510K || type == kPlaySameSuit510K) return "Snd_Cai";
  return "Snd_Bomb4";
}

std::string PlayVoiceKey(uint32_t type, uint32_t value, int32_t card_value, int coin) {
  switch (type) {
    // The spoken number is one above the card value: 9 gives "10".
    case kPlaySingle: return Numbered("%d", card_value + 1);
    case kPlayPair: return Numbered("对_%d", card_value + 1);
    case kPlaySingleRun: return "单龙";
    case kPlayPairRun: return "双龙";
    case kPlayBomb:
    case kPlayGroup: return Numbered("炸%d", coin ? 1 : 0);
    case kPlayMixed510K: return "510k";
    case kPlayJokerPair: return "王炸";
    case kPlaySameSuit510K:
      switch (value) {
        // The suffix runs against the value: 10004 is _1 and 10001 is _4.
        case 10004: return "正510k_1";
        case 10003: return "正510k_2";
        case 10002: return "正510k_3";
        case 10001: return "正510k_4";
        default: return "正510k";
      }
    default: return {};
  }
}

// A pick outside 0 to 2 falls back to 过0.
std::string PassVoiceKey(int pick) { return Numbered("过%d", pick >= 0 && pick <= 2 ? pick : 0); }

std::string VoiceFileName(int32_t sex, int dialect, const std::string& key) {
  std::string name = sex != 0 ? "woman_" : "man_";
  if (dialect) name += "pj_";
  return name + key + ".ogg";
}

int FindQuickChatPhrase(const std::string& phrase) {
  for (int i = 0; i < kQuickChatPhraseCount; ++i)
    if (phrase == QuickChatPhrases[i]) return i;
  return -1;
}
