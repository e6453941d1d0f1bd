#pragma once
// Plain text on its way into a rich-text view: escaped so that the chat
// mark-up shows it as it is, and cut to a byte budget without splitting a
// two-byte character.
#include <cstddef>
#include <string>
#include <string_view>

// Every '#', '<' and '>' gets the escape '#'; two-byte characters are copied
// whole, as the mark-up reads them; a lone lead byte at the end is dropped.
std::string EscapeChatMarkup(std::string_view plain);
// The longest prefix of at most `max_bytes` bytes that ends on a character
// boundary (a byte of 129 or more and the byte after it are one character).
size_t GbkPrefixLength(std::string_view text, size_t max_bytes);
