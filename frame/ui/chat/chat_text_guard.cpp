#include "frame/ui/chat/chat_text_guard.h"

#include "engine/core/util/engine_log.h"
#include "engine/objects/richtext/chat_markup_text.h"

namespace {

bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x81; }

}  // namespace

std::string NeutraliseChatText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsLeadByte(c)) {
      if (i + 1 >= text.size()) break;
      out += c;
      out += text[++i];
      continue;
    }
    if (c == '<' || c == '>') {
      out += '#';
      out += c;
    } else if (c == '#') {
      // Only a face code stays live: "#" and two two-byte characters, so the
      // face's five bytes can never swallow an escape.
      const bool face = i + 4 < text.size() && IsLeadByte(text[i + 1]) && text[i + 2] != '\0' &&
                        IsLeadByte(text[i + 3]) && text[i + 4] != '\0';
      out += face ? "#" : "##";
    } else if (c != '\0') {
      out += c;
    }
  }
  return out;
}

std::string NeutraliseChatNoticeLine(std::string_view line) {
  size_t tag = 0;
  if (line.substr(0, 3) == "<c=") {
    size_t i = 3;
    while (i < line.size() && i < 3 + 10 && line[i] >= '0' && line[i] <= '9') ++i;
    if (i > 3 && i < line.size() && line[i] == '>') tag = i + 1;
  }
  return std::string(line.substr(0, tag)) + NeutraliseChatText(line.substr(tag));
}

std::string CutChatLine(std::string_view text, const char* where) {
  if (text.size() <= kChatLineMaxBytes) return std::string(text);
  // Each byte shown becomes a laid-out cell: a line no peer can type may
  // not cost what an evening of chat does.
  WriteGameLog("%s---->a line of %u bytes, cut to %u", where, unsigned(text.size()), unsigned(kChatLineMaxBytes));
  return std::string(text.substr(0, GbkPrefixLength(text, kChatLineMaxBytes)));
}
