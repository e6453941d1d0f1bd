/*
 * Turns chat text into pieces that the bubble can lay out. Callers take pieces off a shrinking
 * view until it is empty, each piece being one emoticon code or one run of plain text, and a
 * code's piece then gives its picture name. Quick-chat lines and long texts are first cut by whole
 * GBK characters, so no later step meets half of one.
 */
#include "game/players/chat_bubble_text.h"

#include "engine/objects/richtext/chat_markup_text.h"
#include "platform/text/text_codec.h"

const char* const g_EmoticonCodes[kEmoticonCount] = {
    "#嗯哈", "#白眼", "#坏笑", "#抽烟", "#呲牙", "#大哭", "#调皮", "#发怒", "#飞吻", "#流汗", "#惊吓", "#囧囧", "#耍酷",
    "#犯困", "#鼻血", "#拍砖", "#爱钱", "#好色", "#好衰", "#呕吐", "#微笑", "#委屈", "#疑问", "#头晕", "#再见", "#安静",
    "#鄙视", "#害羞", "#魂魄", "#加油", "#抠鼻", "#佩服", "#睡觉", "#捂耳", "#邪恶", "#不行", "#好的", "#爱心", "#安慰",
    "#抱歉", "#闭嘴", "#便便", "#财神", "#打牌", "#大兵", "#呆住", "#电话", "#凋谢", "#恭喜", "#鼓掌", "#胡牌", "#饥饿",
    "#惊愕", "#礼物", "#没钱", "#玫瑰", "#敲打", "#庆祝", "#弱小", "#生病", "#生气", "#胜利", "#时间", "#太阳", "#偷笑",
    "#投降", "#握手", "#无聊", "#无奈", "#羡慕", "#心碎", "#摇头", "#有钱", "#月亮", "#炸弹", "#咒骂", "#猪头",
};

int FindEmoticonCode(std::string_view text) {
  if (text.find('#') == std::string_view::npos) return -1;
  // Table order decides, not place in the text: with two codes present the lower index is
  // returned, even if it stands later.
  for (int i = 0; i < kEmoticonCount; ++i)
    if (text.find(g_EmoticonCodes[i]) != std::string_view::npos) return i;
  return -1;
}

std::string EmoticonImageName(std::string_view code) {
  return "qzf" + std::string(code.size() > 1 ? code.substr(1) : std::string_view());
}

bool TakeChatToken(std::string_view* buffer, std::string* piece) {
  piece->clear();
  if (buffer->empty()) return false;
  // The slice is exactly one code long, so a match can only be a code at the very front.
  if ((*buffer)[0] == '#' && buffer->size() >= kEmoticonCodeBytes &&
      FindEmoticonCode(buffer->substr(0, kEmoticonCodeBytes)) >= 0) {
    piece->assign(buffer->substr(0, kEmoticonCodeBytes));
    buffer->remove_prefix(kEmoticonCodeBytes);
    return true;
  }
  // Searching from 1 skips a leading "#" that starts no code, so at least one byte is taken and
  // the caller's loop ends: "#abc#微笑" gives "#abc", then the code.
  size_t end = buffer->find('#', 1);
  if (end == std::string_view::npos) end = buffer->size();
  piece->assign(buffer->substr(0, end));
  buffer->remove_prefix(end);
  return false;
}

bool QuickChatBubbleText(std::string_view line, std::string* out) {
  out->clear();
  const size_t mark = line.find('>');
  if (mark == std::string_view::npos) return false;
  const std::string_view rest = line.substr(mark + 1);
  // The size is tested against 2 first because the unsigned subtraction would wrap on a shorter
  // rest.
  if (rest.size() < 2 || rest.size() - 2 > kMaxQuickChatBytes) return false;
  const std::string_view text = rest.substr(0, rest.size() - 2);
  // Dropping two bytes may leave half a character at the end: it goes too.
  size_t whole = 0;
  while (whole < text.size()) {
    const bool lead = plat::IsGbkLeadByte(static_cast<unsigned char>(text[whole]));
    if (lead && whole + 1 >= text.size()) break;
    whole += lead ? 2 : 1;
  }
  out->assign(text.substr(0, whole));
  return true;
}

std::string RichChatWorkText(std::string_view text) {
  return std::string(text.substr(0, GbkPrefixLength(text, kRichChatBytes)));
}
