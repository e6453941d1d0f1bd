#pragma once
// Which sound a play or a pass makes and which voice file speaks it: the
// effect per play type, the voice key per play, pass, finish and quick-chat
// phrase, and the file name made of the speaker's sex, the dialect and the
// key. Pure functions; the table view plays what they name.
#include <cstdint>
#include <string>

inline constexpr const char* kPassSound = "Snd_Pass";
inline constexpr const char* kFirstOutVoiceKey = "大皇";
inline constexpr const char* kSecondOutVoiceKey = "二皇";

// The sound effect of a play of `type` (one play-type bit).
const char* PlaySoundEffect(uint32_t type);
// The voice key of a play; empty when the type speaks none. `card_value` is
// the value of the play's first card, `coin` a random 0 or 1.
std::string PlayVoiceKey(uint32_t type, uint32_t value, int32_t card_value, int coin);
// `pick` is a random 0, 1 or 2.
std::string PassVoiceKey(int pick);
// "woman_" for a nonzero sex word, else "man_"; "pj_" with the dialect; the
// key; ".ogg".
std::string VoiceFileName(int32_t sex, int dialect, const std::string& key);

// The index of the phrase among the quick-chat phrases, or -1.
int FindQuickChatPhrase(const std::string& phrase);
