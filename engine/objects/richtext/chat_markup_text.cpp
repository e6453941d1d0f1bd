/*
 * Walks GBK text character by character, using one shared length rule for both escaping and
 * cutting.
 */
#include "engine/objects/richtext/chat_markup_text.h"

#include <cstdint>

#include "platform/text/text_codec.h"

namespace {

// A lead byte that is last, or followed by a zero byte, counts as a single byte.
size_t CharLength(std::string_view text, size_t i) {
  return static_cast<uint8_t>(text[i]) >= 129 && i + 1 < text.size() && text[i + 1] != 0 ? 2 : 1;
}

}  // namespace

std::string EscapeChatMarkup(std::string_view text) {
  // What follows the text in its line must not become a lone lead's trail.
  const std::string_view plain = plat::GbkWithoutLoneLead(text);
  std::string out;
  out.reserve(plain.size() + plain.size() / 8);
  for (size_t i = 0; i < plain.size();) {
    const size_t n = CharLength(plain, i);
    const char c = plain[i];
    // Only single bytes are tested, so a trail byte is never escaped; "a<b" becomes "a#<b".
    if (n == 1 && (c == '#' || c == '<' || c == '>')) out.push_back('#');
    out.append(plain.substr(i, n));
    i += n;
  }
  return out;
}

size_t GbkPrefixLength(std::string_view text, size_t max_bytes) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = CharLength(text, i);
    // With a budget of 4, one single byte and two double ones stop at 3.
    if (i + n > max_bytes) break;
    i += n;
  }
  return i;
}
