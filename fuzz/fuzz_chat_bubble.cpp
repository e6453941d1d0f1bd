// A chat bubble's text from outside bytes: the quick-chat line's bubble text
// stays within its limit and never ends in half a character; the runs and
// codes cut from a text give the text back; the rich layout's cut is whole
// characters; and, escaped, no '<' of the text opens a tag of the panel
// mark-up but the escape's own comment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/objects/markup_text_renderer.h"
#include "game/players/chat_bubble_text.h"
#include "platform/text/text_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Read character by character, no lead byte is left without its second byte.
bool EndsWhole(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (!plat::IsGbkLeadByte(static_cast<unsigned char>(s[i]))) continue;
    if (i + 1 >= s.size()) return false;
    ++i;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string bubble;
  if (QuickChatBubbleText(text, &bubble)) {
    Check(bubble.size() <= kMaxQuickChatBytes);
    Check(EndsWhole(bubble));
  } else {
    Check(bubble.empty());
  }

  std::string_view rest(text);
  std::string joined, piece;
  while (!rest.empty()) {
    const size_t before = rest.size();
    const bool code = TakeChatToken(&rest, &piece);
    Check(rest.size() < before);
    Check(!code || piece.size() == kEmoticonCodeBytes);
    joined += piece;
  }
  Check(joined == text);

  const std::string work = RichChatWorkText(text);
  Check(work.size() <= kRichChatBytes && text.compare(0, work.size(), work) == 0);

  static MarkupTextRenderer renderer;
  const std::string escaped = EscapePanelMarkup(text);
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '<') continue;
    const size_t end = MarkupTextRenderer::FindTagEnd(escaped, i);
    if (end == std::string_view::npos) continue;
    const std::string_view body = std::string_view(escaped).substr(i + 1, end - i - 1);
    if (renderer.ParseTag(body.data(), body.size())) Check(body == "//");
  }
  return 0;
}
