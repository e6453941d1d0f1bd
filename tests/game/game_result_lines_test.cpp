// The texts of a game's end: the chat's score lines for a table of names and
// scores (padding, signs, colours, escaping, GBK cuts) and the result box's
// values from a play record.
#include <gtest/gtest.h>

#include <string>

#include "game/view/game_result_lines.h"

namespace {

// Padding for the expected score lines. The 22 bytes count the leading blank, both brackets and
// the name, so a name of n bytes gets 19 - n blanks: 17 for "P0", 1 for 18 bytes, none from 19 up.
std::string Blanks(size_t n) { return std::string(n, ' '); }

TEST(ResultLinesTest, ScoreLinesPadNamesTo22BytesAndSignScores) {
  std::string wide;
  for (int i = 0; i < 16; ++i) wide += "张";  // 32 GBK bytes
  struct Case {
    const char* what;
    std::string name;
    // Zero is written "+0" in a chat line, whereas SignedNumber gives a bare "0".
    int score;
    // Picks the colour of both tags in the line, 255 for the user's own and 2302755 for others.
    bool own;
    std::string line;
  };
  const Case cases[] = {
      {"own, zero", "P0", 0, true, " <c=255>[P0]" + Blanks(17) + "<c=255>+0分\r\n"},
      {"other, negative", "P1", -15, false, " <c=2302755>[P1]" + Blanks(17) + "<c=2302755>-15分\r\n"},
      {"positive", "P2", 12, false, " <c=2302755>[P2]" + Blanks(17) + "<c=2302755>+12分\r\n"},
      {"18 bytes: one blank", "ABCDEFGHIJKLMNOPQR", 3, false,
       " <c=2302755>[ABCDEFGHIJKLMNOPQR] <c=2302755>+3分\r\n"},
      {"19 bytes: none", "ABCDEFGHIJKLMNOPQRS", 3, false, " <c=2302755>[ABCDEFGHIJKLMNOPQRS]<c=2302755>+3分\r\n"},
      {"GBK name", "张三", 5, true, " <c=255>[张三]" + Blanks(15) + "<c=255>+5分\r\n"},
      {"mark-up escaped, padded by what shows", "a<b>#", 1, false,
       " <c=2302755>[a#<b#>##]" + Blanks(14) + "<c=2302755>+1分\r\n"},
      {"half a character at the end dropped", "abc\xD5", 2, false,
       " <c=2302755>[abc]" + Blanks(16) + "<c=2302755>+2分\r\n"},
      {"long name cut between characters", wide, -1, false,
       " <c=2302755>[" + wide.substr(0, 30) + "]<c=2302755>-1分\r\n"},
      {"empty name", "", 0, false, " <c=2302755>[]" + Blanks(19) + "<c=2302755>+0分\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultScoreLine(c.name, c.score, c.own), c.line) << c.what;
  EXPECT_EQ(ResultChatHeader(), " <c=0><size=14>===本局得分===\r\n");
}

// A name keeps at most 31 bytes, and fewer when the cut would split a two-byte character. The
// 32-byte name of the test above therefore ends at 30.
TEST(ResultLinesTest, NamesAreCutOnCharacterBoundaries) {
  EXPECT_EQ(ResultName("P0"), "P0");
  // A trail byte in the ASCII range is part of its character, not a cut point.
  EXPECT_EQ(ResultName("\x81\x40\xD5"), "\x81\x40");
  const std::string ascii(40, 'x');
  EXPECT_EQ(ResultName(ascii), ascii.substr(0, 31));
  // The single leading byte shifts the characters: 1 + 15 * 2 = 31, so here the limit falls on a
  // boundary and all 31 bytes stay.
  std::string odd = "a";
  for (int i = 0; i < 16; ++i) odd += "张";  // 33 bytes: 31 fall between two characters
  EXPECT_EQ(ResultName(odd), odd.substr(0, 31));
  EXPECT_EQ(SignedNumber(0), "0");
  EXPECT_EQ(SignedNumber(-7), "-7");
  EXPECT_EQ(SignedNumber(7), "+7");
}

// A record in which scores and silver differ for each chair except chair 2, where both are 0, so a
// value taken from the wrong array shows. Scores cover positive, negative and zero, and places
// include 0 and the out-of-range 9.
CardPlayInfo Record() {
  CardPlayInfo p{};
  const int32_t score[4] = {10, -15, 0, 7}, silver[4] = {100, -200, 0, 50}, place[4] = {1, 3, 0, 9};
  for (int c = 0; c < 4; ++c) {
    p.scoreChange[c] = score[c];
    p.silverChange[c] = silver[c];
    p.finishPlace[c] = place[c];
  }
  p.teamPoints[0] = 80;
  p.teamPoints[1] = 120;
  p.teamAdjust[0] = -20;
  p.teamAdjust[1] = 0;
  p.stakeAmount = 500;
  p.baseScore = 6;
  p.doubled = 1;
  return p;
}

TEST(ResultLinesTest, TheBoxShowsRowsSidesAndTheNextBaseFromTheRecord) {
  const CardPlayInfo p = Record();
  const std::string names[4] = {"P0", "P1", "P2", "P3"};
  // The user at chair 1: own, partner (3), the chair after the user (0), the last (2).
  const int32_t rows[4] = {1, 3, 0, 2};
  struct Row {
    int32_t chair, place;
    uint32_t colour;
    const char* value;
  };
  struct Case {
    // Switches the row values, the label and the base together: silverChange with stakeAmount
    // (500), or scoreChange with baseScore (6).
    bool silver;
    Row rows[4];
    const char* label;
    const char* base;
  };
  const Case cases[] = {
      {false,
       {{1, 3, 0x01CFFB, "-15"}, {3, 0, 0xD9ECE0, "+7"}, {0, 1, 0xD9ECE0, "+10"}, {2, 0, 0xD9ECE0, "0"}},
       "下局基础分",
       "6"},
      {true,
       {{1, 3, 0x01CFFB, "-200"}, {3, 0, 0xD9ECE0, "+50"}, {0, 1, 0xD9ECE0, "+100"}, {2, 0, 0xD9ECE0, "0"}},
       "下局基础银",
       "500"},
  };
  for (const Case& c : cases) {
    const ResultBoxContent box = MakeResultBoxContent(p, rows, 4, 1, c.silver, names);
    ASSERT_EQ(box.rows, 4);
    // Rows follow the order of the chair list, not of the chairs. Row 1 is chair 3, so it shows +7
    // or +50, and its place 9 comes out as 0.
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(box.row[r].chair, c.rows[r].chair) << r;
      EXPECT_EQ(box.row[r].place, c.rows[r].place) << r;  // 0 and out-of-range places draw none
      EXPECT_EQ(box.row[r].colour, c.rows[r].colour) << r;
      EXPECT_EQ(box.row[r].value, c.rows[r].value) << r;
      EXPECT_EQ(box.row[r].name, names[c.rows[r].chair]);
    }
    // The user's side (chair 1's, side 1) on the upper line.
    EXPECT_EQ(box.own_points, "120");
    EXPECT_EQ(box.other_points, "80");
    EXPECT_EQ(box.own_bonus, "0");
    EXPECT_EQ(box.other_bonus, "-20");
    EXPECT_STREQ(box.base_label, c.label);
    EXPECT_EQ(box.base_value, c.base);
    EXPECT_TRUE(box.sweep);
    // Frame 1 is the losing one: chair 1 has -15 in score and -200 in silver.
    EXPECT_EQ(box.outcome_frame, 1);
  }
}

TEST(ResultLinesTest, OnlyAScoreAboveZeroWinsAndBadChairsAreSkipped) {
  CardPlayInfo p = Record();
  const std::string names[4] = {"P0", "P1", "P2", "P3"};
  const int32_t rows[4] = {0, 2, 3, 1};
  // Scores 10, -15, 0 and 7: the user's 0 loses as a negative one does.
  const int32_t frames[4] = {0, 1, 1, 0};
  for (int own = 0; own < 4; ++own)
    EXPECT_EQ(MakeResultBoxContent(p, rows, 4, own, false, names).outcome_frame, frames[own]) << own;
  p.doubled = 0;
  // -1 and 4 lie outside chairs 0 to 3. The valid ones close up, so chair 2 moves from position 3
  // of the list to row 1 and the row count is 2.
  const int32_t bad[4] = {0, -1, 4, 2};
  const ResultBoxContent box = MakeResultBoxContent(p, bad, 4, 0, false, names);
  EXPECT_EQ(box.rows, 2);
  EXPECT_EQ(box.row[1].chair, 2);
  EXPECT_FALSE(box.sweep);
  EXPECT_EQ(box.outcome_frame, 0);
  EXPECT_EQ(MakeResultBoxContent(p, rows, 0, 0, false, names).rows, 0);
}

}  // namespace
