/*
 * Reads the hall's start text into a HallCommandLine and writes one back. Parse strips the quotes,
 * splits a private copy at the bars and converts the fields by position; Format emits the same
 * positions, so the two must change together. ParseDecimal gives a value for any text, so only too
 * few fields make Parse fail.
 */
#include "frame/core/hall/hall_command_line.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "frame/core/app/frame_helpers.h"
#include "platform/text/text_codec.h"

namespace {

// At most `limit` bytes, never ending inside a two-byte character.
std::string CutGbk(const char* text, size_t limit) {
  size_t n = 0;
  while (text[n]) {
    // A lead byte counts as two only if a byte follows it, so the scan can't step over the NUL.
    // With limit 31 and 30 bytes taken, a two-byte character would make 32 and is dropped whole.
    size_t step = plat::IsGbkLeadByte(static_cast<unsigned char>(text[n])) && text[n + 1] ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  return std::string(text, n);
}

}  // namespace

int ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping just past 2147483648 keeps the int64_t from overflowing on long digit strings, yet
    // lets -2147483648 through exactly; 4294967295 stops here and comes back as INT_MAX.
    if (value > static_cast<int64_t>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::optional<HallCommandLine> HallCommandLine::Parse(std::string_view text, int default_port) {
  std::string buffer(text);
  if (!buffer.empty() && buffer.front() == '"') {
    // The hall's quotes: the first and the last character go, whatever the last is.
    buffer.erase(0, 1);
    if (!buffer.empty()) buffer.pop_back();
  }
  // Fields are cut at a NUL, as the hall's own text would be.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  char* fields[kMaxFields] = {};
  int count = SplitByBar(buffer.data(), fields, kMaxFields, nullptr);
  if (count < kMinFields) return std::nullopt;

  auto number = [&](int i) { return ParseDecimal(fields[i]); };
  HallCommandLine line;
  line.game_id = number(0);
  line.host = CutGbk(fields[1], kMaxHostLength);
  line.hall_room_id = number(2);
  line.hall_window = static_cast<uint32_t>(number(3));
  line.hall_number = number(4);
  line.user_id = number(5);
  line.table_no = number(6);
  line.chair = number(7);
  line.look_on = number(8);
  // The count check vouches for the first nine fields only; from here each needs its own test.
  if (count > 9) line.self_start = number(9);
  if (count > 10) line.title = CutGbk(fields[10], kMaxTitleLength);
  if (count > 11) line.port = number(11);
  if (line.port == 0) line.port = default_port;
  if (count > 12) line.room_options = static_cast<uint32_t>(number(12));
  if (count > 13) line.room_type = static_cast<uint32_t>(number(13));
  if (count > 14) line.extra_options = static_cast<uint32_t>(number(14));
  return line;
}

std::string HallCommandLine::Format() const {
  auto n = [](int64_t v) { return std::to_string(v); };
  std::string text = "\"";
  // Unsigned words are written as signed because ParseDecimal saturates: 0x80000001 goes out as
  // -2147483647 and returns intact, while 2147483649 would come back as INT_MAX.
  text += n(game_id) + "|" + host + "|" + n(hall_room_id) + "|" + n(static_cast<int32_t>(hall_window)) + "|" +
          n(hall_number) + "|" + n(user_id) + "|" + n(table_no) + "|" + n(chair) + "|" + n(look_on) + "|" +
          n(self_start) + "|" + title + "|" + n(port) + "|" + n(static_cast<int32_t>(room_options)) + "|" +
          n(static_cast<int32_t>(room_type)) + "|" + n(static_cast<int32_t>(extra_options));
  text += "\"";
  return text;
}
