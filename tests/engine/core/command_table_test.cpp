// The command table's look-up: single codes, inclusive ranges, the first
// row where two overlap, and codes no row holds.
#include "engine/core/util/command_table.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/core/command_table_cases.h"

namespace {

struct Log {
  std::string seen;
};

constexpr CommandRow<Log> kRows[] = {
    {10, 10, "ten", [](Log& l, const EngineEvent& e) { l.seen += "ten " + std::to_string(e.param1); }},
    {20, 24, "twenties", [](Log& l, const EngineEvent& e) { l.seen += "twenties " + std::to_string(e.code); }},
    {24, 30, "to thirty", [](Log& l, const EngineEvent&) { l.seen += "to thirty"; }},
};

TEST(CommandTable, CodesReachTheirRows) {
  const CommandCase cases[] = {
      {0, nullptr},       {9, nullptr},  {10, "ten"},       {11, nullptr},
      {19, nullptr},      {20, "twenties"}, {22, "twenties"}, {24, "twenties"},  // the first row of two
      {25, "to thirty"},  {30, "to thirty"}, {31, nullptr},  {0xFFFFFFFFu, nullptr},
  };
  ExpectCommandRows<Log>(kRows, cases);
}

TEST(CommandTable, TheRowsHandlerGetsTheEvent) {
  Log log;
  EngineEvent e{1, 10, 7, 0};
  FindCommand<Log>(kRows, e.code)->handle(log, e);
  e.code = 21;
  FindCommand<Log>(kRows, e.code)->handle(log, e);
  EXPECT_EQ(log.seen, "ten 7twenties 21");
}

}  // namespace
