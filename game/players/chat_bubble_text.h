#pragma once
// The chat bubble's text rules: the 77 emoticon codes ("#" and two two-byte
// characters; a code's place in the table is its number), cutting a text into
// runs and codes, and keeping another player's text literal in the panel
// mark-up the bubble draws with.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/objects/markup_text_renderer.h"

inline constexpr int kEmoticonCount = 77;
inline constexpr size_t kEmoticonCodeBytes = 5;
extern const char* const g_EmoticonCodes[kEmoticonCount];

// The number of the first code of the table (in table order) found anywhere
// in the text, or -1.
int FindEmoticonCode(std::string_view text);
// The picture of a code: "qzf" and the code's two characters.
std::string EmoticonImageName(std::string_view code);

// Cuts the next piece off the front of `buffer`: a whole code (answer true),
// or a run of text up to the next "#" (answer false). A "#" that starts no
// code is text. GBK trail bytes are never "#", so a run never splits a
// character.
bool TakeChatToken(std::string_view* buffer, std::string* piece);

// What the rich layout takes of a text: at most kRichChatBytes bytes, never
// half a character.
inline constexpr size_t kRichChatBytes = 127;
std::string RichChatWorkText(std::string_view text);

// The bubble's text of a quick-chat line (the mark-up text of a chat
// notification): what follows its first '>', without the last two bytes (the
// line end). Empty when the line has no '>', is too short to hold the line
// end, or would leave more than kMaxQuickChatBytes.
inline constexpr size_t kMaxQuickChatBytes = 255;
bool QuickChatBubbleText(std::string_view line, std::string* out);
