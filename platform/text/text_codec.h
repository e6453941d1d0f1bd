#pragma once
// GBK is the program's text encoding; UTF-8 and UTF-32 appear only at the
// edges (file names on disk, fonts, SDL text input).
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Characters that cannot be converted become '?'.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
std::u32string GbkToUtf32(std::string_view gbk);
std::string Utf32ToGbk(std::u32string_view text);

inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Length in bytes (1 or 2) of the character that starts at `pos`; a lead byte
// with no valid trail byte counts as one.
size_t GbkCharLength(std::string_view s, size_t pos);
// Start of the character before `pos`, scanning from the string's start so that
// trail bytes in the ASCII range are not mistaken for characters.
size_t GbkPrevCharStart(std::string_view s, size_t pos);
// Longest prefix of at most `max_bytes` that does not split a character.
std::string_view GbkTruncate(std::string_view s, size_t max_bytes);
// The text without a lead byte it may end in: joined to what follows, that
// byte would take the next byte as its trail. Each part of a joined line is
// cut so first.
std::string_view GbkWithoutLoneLead(std::string_view s);
bool IsAscii(std::string_view s);

}  // namespace plat
