#include "frame/core/hall/hall_command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

constexpr int kDefaultPort = 21264;

TEST(HallCommandLine, FullRecordInQuotes) {
  auto line = HallCommandLine::Parse("\"77|game.example|301|4660|9|100023|5|2|1|1|九鸦翎 一区|7000|4|66|262144\"",
                                     kDefaultPort);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->game_id, 77);
  EXPECT_EQ(line->host, "game.example");
  EXPECT_EQ(line->hall_room_id, 301);
  EXPECT_EQ(line->hall_window, 4660u);
  EXPECT_EQ(line->hall_number, 9);
  EXPECT_EQ(line->user_id, 100023);
  EXPECT_EQ(line->table_no, 5);
  EXPECT_EQ(line->chair, 2);
  EXPECT_EQ(line->look_on, 1);
  EXPECT_EQ(line->self_start, 1);
  EXPECT_EQ(line->title, "九鸦翎 一区");
  EXPECT_EQ(line->port, 7000);
  EXPECT_EQ(line->room_options, 4u);
  EXPECT_EQ(line->room_type, 66u);
  EXPECT_EQ(line->extra_options, 0x40000u);
}

TEST(HallCommandLine, FieldCountsQuotesAndPort) {
  struct Case {
    const char* text;
    bool accepted;
    int user_id;
    int self_start;
    std::string title;
    int port;
    uint32_t extra_options;
  } cases[] = {
      // Exactly nine fields: the rest keep their defaults, the port is the default.
      {"\"1|h|2|3|4|5|6|7|0\"", true, 5, 0, "", kDefaultPort, 0},
      {"1|h|2|3|4|5|6|7|0", true, 5, 0, "", kDefaultPort, 0},
      // Without a leading quote nothing is cut, so a trailing quote stays in the last field.
      {"1|h|2|3|4|5|6|7|0|1|T|0|0|0|9\"", true, 5, 1, "T", kDefaultPort, 9},
      // A leading quote cuts the last character, whatever it is.
      {"\"1|h|2|3|4|5|6|7|0|1|T|8000|0|0|95", true, 5, 1, "T", 8000, 9},
      {"\"1|h|2|3|4|5|6|7|0|1|T|0\"", true, 5, 1, "T", kDefaultPort, 0},
      {"\"1|h|2|3|4|5|6|7|0|1|T|\"", true, 5, 1, "T", kDefaultPort, 0},
      {"\"1|h|2|3|4|5|6|7|0|1\"", true, 5, 1, "", kDefaultPort, 0},
      // Empty fields between bars count; non-numbers read as 0.
      {"||||||||", true, 0, 0, "", kDefaultPort, 0},
      {"\"1|h|2|3|4|x5|6|7|0\"", true, 0, 0, "", kDefaultPort, 0},
      // Fewer than nine fields: not a hall start.
      {"\"1|h|2|3|4|5|6|7\"", false, 0, 0, "", 0, 0},
      {"1|h|2|3|4|5|6|7|", true, 5, 0, "", kDefaultPort, 0},
      {"\"1|h|2|3|4|5|6|7|\"", true, 5, 0, "", kDefaultPort, 0},
      // The cut takes the look-on flag's digit: still nine fields, the last one empty.
      {"\"1|h|2|3|4|5|6|7|0", true, 5, 0, "", kDefaultPort, 0},
      {"", false, 0, 0, "", 0, 0},
      {"\"", false, 0, 0, "", 0, 0},
      {"/home/user/replays/a.qprep", false, 0, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    auto line = HallCommandLine::Parse(c.text, kDefaultPort);
    ASSERT_EQ(line.has_value(), c.accepted) << c.text;
    if (!line) continue;
    EXPECT_EQ(line->user_id, c.user_id) << c.text;
    EXPECT_EQ(line->self_start, c.self_start) << c.text;
    EXPECT_EQ(line->title, c.title) << c.text;
    EXPECT_EQ(line->port, c.port) << c.text;
    EXPECT_EQ(line->extra_options, c.extra_options) << c.text;
    EXPECT_EQ(line->table_no, c.text[0] == '|' ? 0 : 6) << c.text;
  }
}

TEST(HallCommandLine, LongTextsAreCutOnCharacterBoundaries) {
  std::string host(40, 'a');
  // 126 ASCII bytes and a two-byte character would end at 128: the character goes.
  std::string title = std::string(126, 't') + "鸦";
  auto line = HallCommandLine::Parse("\"1|" + host + "|2|3|4|5|6|7|0|0|" + title + "|0|0|0|0\"", kDefaultPort);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->host, std::string(31, 'a'));
  EXPECT_EQ(line->title, std::string(126, 't'));
  // Up to 30 fields are taken; a bar after the 30th ends the split.
  std::string many = "\"1|h|2|3|4|5|6|7|0";
  for (int i = 9; i < 40; ++i) many += "|" + std::to_string(i);
  many += "\"";
  line = HallCommandLine::Parse(many, kDefaultPort);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->extra_options, 14u);
}

TEST(HallCommandLine, FormatParsesBackIntoTheSameFields) {
  HallCommandLine line;
  line.game_id = 77;
  line.host = "127.0.0.1";
  line.hall_room_id = -3;
  line.hall_window = 0xC0000123;
  line.hall_number = 9;
  line.user_id = 100023;
  line.table_no = 4;
  line.chair = 3;
  line.look_on = 0;
  line.self_start = 1;
  line.title = "九鸦翎";
  line.port = 7000;
  line.room_options = 0x80000004;
  line.room_type = 0x1000042;
  line.extra_options = 0x60000;
  std::string text = line.Format();
  EXPECT_EQ(text, "\"77|127.0.0.1|-3|-1073741533|9|100023|4|3|0|1|九鸦翎|7000|-2147483644|16777282|393216\"");
  auto back = HallCommandLine::Parse(text, kDefaultPort);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Format(), text);
  EXPECT_EQ(back->hall_window, line.hall_window);
  EXPECT_EQ(back->room_options, line.room_options);
}

TEST(HallCommandLine, ParseDecimalReadsLikeAtoiWithoutOverflow) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"", 0},
      {"x", 0},
      {"12", 12},
      {"  -7", -7},
      {"+8z", 8},
      {"3|4", 3},
      {"- 1", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

}  // namespace
