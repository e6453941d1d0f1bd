/*
 * Turns the record of a finished game into finished strings and values, without drawing or sending
 * them. Chat line and result box both cut names through ResultName, so a long name looks alike in
 * both, while only the chat line escapes mark-up here. The functions keep no state between calls
 * and can run in any order.
 */
#include "game/view/game_result_lines.h"

#include <cstdio>

#include "engine/objects/richtext/chat_markup_text.h"
#include "platform/text/text_codec.h"

namespace {

constexpr size_t kScoreLinePrefix = 22;

bool ValidChair(int32_t chair) { return chair >= 0 && chair < 4; }

}  // namespace

std::string ResultName(std::string_view name) {
  std::string_view cut = plat::GbkTruncate(name, kResultNameBytes);
  // A lead byte without its trail byte at the very end.
  if (!cut.empty() && plat::IsGbkLeadByte(static_cast<unsigned char>(cut.back())) &&
      plat::GbkPrevCharStart(cut, cut.size()) == cut.size() - 1)
    cut.remove_suffix(1);
  return std::string(cut);
}

std::string SignedNumber(int32_t value) {
  // The longest value, "-2147483648", takes 11 characters and the terminator, so 16 bytes are
  // enough.
  char text[16];
  std::snprintf(text, sizeof(text), value > 0 ? "+%d" : "%d", value);
  return text;
}

std::string ResultChatHeader() { return " <c=0><size=14>===本局得分===\r\n"; }

std::string ResultScoreLine(std::string_view name, int32_t score, bool own) {
  const int32_t colour = own ? kOwnScoreLineColour : kOtherScoreLineColour;
  const std::string shown = ResultName(name);
  std::string line = " <c=" + std::to_string(colour) + ">[" + EscapeChatMarkup(shown) + "]";
  const size_t n = shown.size() + 2;
  // The 22 bytes include the line's leading blank. A 6-byte name gives n = 8 and 13 blanks: 1 + 8
  // + 13 = 22. From n = 21 on, no blank is added.
  if (n <= kScoreLinePrefix - 2) line.append(kScoreLinePrefix - 1 - n, ' ');
  char tail[48];
  // Zero gets a plus sign here, "+0", whereas SignedNumber writes "0".
  std::snprintf(tail, sizeof(tail), score >= 0 ? "<c=%d>+%d分\r\n" : "<c=%d>%d分\r\n", colour, score);
  return line + tail;
}

ResultBoxContent MakeResultBoxContent(const CardPlayInfo& record, const int32_t* row_chairs, int rows, int own_chair,
                                      bool silver_room, const std::string* names) {
  ResultBoxContent box;
  for (int r = 0; r < rows && r < 4 && row_chairs; ++r) {
    const int32_t c = row_chairs[r];
    if (!ValidChair(c)) continue;
    // rows advances for valid chairs only, so the filled rows stay together: chairs {2, -1, 0}
    // fill rows 0 and 1.
    ResultBoxRow& row = box.row[box.rows++];
    row.chair = c;
    const int32_t place = record.finishPlace[c];
    row.place = place >= 1 && place <= 4 ? place : 0;
    row.name = names ? ResultName(names[c]) : std::string();
    row.colour = c == own_chair ? kOwnResultNameColour : kOtherResultNameColour;
    row.value = SignedNumber(silver_room ? record.silverChange[c] : record.scoreChange[c]);
  }
  const int own = ValidChair(own_chair) ? own_chair : 0;
  // Chairs 0 and 2 use team entry 0, chairs 1 and 3 entry 1. For own chair 3, t is 1 and o is 0;
  // an invalid own chair counts as chair 0.
  const int t = own % 2, o = (own + 1) % 2;
  box.own_points = std::to_string(record.teamPoints[t]);
  box.other_points = std::to_string(record.teamPoints[o]);
  box.own_bonus = SignedNumber(record.teamAdjust[t]);
  box.other_bonus = SignedNumber(record.teamAdjust[o]);
  box.base_label = silver_room ? "下局基础银" : "下局基础分";
  box.base_value = std::to_string(silver_room ? record.stakeAmount : record.baseScore);
  box.sweep = record.doubled != 0;
  // A score change of 0, or an own chair outside 0 to 3, gives frame 1.
  box.outcome_frame = ValidChair(own_chair) && record.scoreChange[own_chair] > 0 ? 0 : 1;
  return box;
}
