#pragma once
// The voice-line keys, by the index game message 19840340 carries: the voice
// menu's captions, the names of the voice files and the bubbles' texts.

inline constexpr int kVoiceLineCount = 11;
inline constexpr const char* VoiceLineKeys[kVoiceLineCount] = {
    "单", "对", "单龙", "双龙", "你管", "我管", "上分", "霸道！", "牌打的细碎，滋滋臭", "这小牌儿，呱呱滴啊",
    "快点，出个牌磨磨唧唧的",
};

// The quick-chat phrases of the input bar; each is also a voice key.
inline constexpr int kQuickChatPhraseCount = 13;
inline constexpr const char* QuickChatPhrases[kQuickChatPhraseCount] = {
    "霸道！",
    "小样，这下就给你整趴下",
    "这小牌儿，呱呱滴啊",
    "跟你一伙儿，咱俩儿稳赢啊",
    "你们蹦跶的还挺欢",
    "你这牌打的也太烂了啊",
    "牌打的细碎，滋滋臭",
    "这牌打的太熊了",
    "完了，打错了！",
    "等困了，睡着了",
    "不要走，决战到天亮",
    "快点，出个牌磨磨唧唧的",
    "真不好意思，我要离开一下",
};
