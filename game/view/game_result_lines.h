#pragma once
// The texts of a game's end, built from the play record: the score lines the
// chat shows and what the result box draws in its rows and side lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/core/app/frame_records.h"
#include "rules/table_records.h"

// A player name's room in the player record, without its terminator.
inline constexpr size_t kResultNameBytes = sizeof(PlayerRecord::name) - 1;
inline constexpr int32_t kOwnScoreLineColour = 255;
inline constexpr int32_t kOtherScoreLineColour = 0x232323;
inline constexpr uint32_t kOwnResultNameColour = 0x01CFFB;
inline constexpr uint32_t kOtherResultNameColour = 0xD9ECE0;

// The name as the end of a game shows it: at most kResultNameBytes, cut
// between characters, and never ending in half a character, which would
// swallow the byte after it.
std::string ResultName(std::string_view name);
// "+n" above 0, else "n".
std::string SignedNumber(int32_t value);
std::string ResultChatHeader();
// " <c=colour>[name]", blanks up to 22 bytes, "<c=colour>+score分" and a line end;
// the name is mark-up escaped, the blanks count its shown bytes.
std::string ResultScoreLine(std::string_view name, int32_t score, bool own);

struct ResultBoxRow {
  int32_t chair = -1;
  int32_t place = 0;  // 1 to 4; 0 draws no place picture
  std::string name;
  uint32_t colour = 0;
  std::string value;
};

struct ResultBoxContent {
  int rows = 0;
  ResultBoxRow row[4];
  std::string own_points, other_points, own_bonus, other_bonus;
  const char* base_label = "";
  std::string base_value;
  bool sweep = false;
  int32_t outcome_frame = 1;  // 0 won, 1 not
};

// Rows in the order of `row_chairs` (chairs 0 to 3; others are skipped);
// `names` holds the four chairs' names.
ResultBoxContent MakeResultBoxContent(const CardPlayInfo& record, const int32_t* row_chairs, int rows, int own_chair,
                                      bool silver_room, const std::string* names);
