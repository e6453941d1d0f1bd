#pragma once
// What a peer typed, on its way into the chat mark-up: shown as it is, never
// read as tags, links or colours, while its face codes ("#" and a two-byte
// name) still show their faces.
#include <cstddef>
#include <string>
#include <string_view>

// The most of one peer's line the chat keeps: the platform's longest chat
// (a member's 250 bytes) with room to spare, as a server's text is kept.
constexpr size_t kChatLineMaxBytes = 1024;

// The text cut to kChatLineMaxBytes, never inside a two-byte character. A
// longer line is logged as `where`'s.
std::string CutChatLine(std::string_view text, const char* where);

// '<' and '>' get the escape '#'; a '#' that does not start a face code (two
// two-byte characters) is doubled. Two-byte characters are copied whole; a lone lead byte at the end
// is dropped.
std::string NeutraliseChatText(std::string_view text);

// A chat notice's line: the server's own colour tag at its start ("<c=" and
// digits and ">") stays mark-up; what the player typed after it is
// neutralised as above.
std::string NeutraliseChatNoticeLine(std::string_view line);
