#pragma once
// The record the hall starts the program with: '|'-separated fields, the
// whole of it usually in double quotes. Parsing it and writing it back for a
// relaunch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HallCommandLine {
  static constexpr int kMaxFields = 30;
  // Fewer fields than this mean the program was not started by the hall.
  static constexpr int kMinFields = 9;
  static constexpr size_t kMaxHostLength = 31;
  static constexpr size_t kMaxTitleLength = 127;

  int game_id = 0;
  std::string host;
  int hall_room_id = 0;
  uint32_t hall_window = 0;
  int hall_number = 0;  // the hall's own, only passed back
  int user_id = 0;
  int table_no = -1;
  int chair = -1;
  int look_on = 0;
  int self_start = 0;
  std::string title;
  int port = 0;
  uint32_t room_options = 0;
  uint32_t room_type = 0;
  uint32_t extra_options = 0;

  // Null when the text holds fewer than kMinFields fields. Fields left out at
  // the end keep their defaults; a port of 0 or none becomes `default_port`.
  [[nodiscard]] static std::optional<HallCommandLine> Parse(std::string_view text, int default_port);

  // The record as one text: a double quote, the 15 fields, a double quote.
  // Parse gives it back field for field.
  std::string Format() const;
};

// Decimal text as atoi reads it (blanks, a sign, digits; anything else ends
// it, no digits give 0), but saturating instead of overflowing.
int ParseDecimal(std::string_view text);
