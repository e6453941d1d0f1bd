/*
 * Checks how ParamValue turns text into numbers and how SplitParamList cuts a comma list into
 * values.
 */
#include "engine/core/util/param_value.h"

#include <gtest/gtest.h>

namespace {

TEST(ParamValue, AsBool) {
  // Just the exact "TRUE" is a word for 1; "true" and "TRUE " give 0, while numeric text keeps its
  // value.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"TRUE", 1}, {"FALSE", 0}, {"true", 0}, {"2", 2}, {"-1", -1}, {"TRUE ", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParamValue(c.text).AsBool(), c.value);
  }
  EXPECT_EQ(ParamValue("12abc").AsInt(), 12);
}

TEST(ParamValue, SplitListMakesKindFiveValues) {
  std::vector<ParamValue> values;
  // The trailing comma adds no fourth value.
  EXPECT_EQ(SplitParamList("5,,7,", values), 3u);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].AsInt(), 5);
  EXPECT_EQ(values[1].GetText(), "");
  EXPECT_EQ(values[2].GetText(), "7");
  for (const ParamValue& v : values) {
    EXPECT_EQ(v.GetKind(), 5);
    EXPECT_EQ(v.GetFlag(), 0);
  }
  EXPECT_EQ(SplitParamList("", values), 0u);
  // An empty list leaves earlier values in place.
  EXPECT_EQ(values.size(), 3u);

  ParamValue copy = values[0];
  copy.SetKind(1, 2);
  EXPECT_EQ(copy.GetText(), "5");
  EXPECT_EQ(values[0].GetKind(), 5);
}

}  // namespace
