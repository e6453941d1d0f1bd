#pragma once
// The voice-line keys, by the index game message 19840340 carries: the voice
// menu's captions, the names of the voice files and the bubbles' texts.

inline constexpr int kVoiceLineCount = 11;
inline constexpr const char* VoiceLineKeys[kVoiceLineCount] = {
    "单", "对", "单龙", "双龙", "你管", "我管", "上分", "霸道！", "牌打的细碎，滋滋臭", "这小牌儿，呱呱滴啊",
    "快点，出个牌磨磨唧唧的",
};
