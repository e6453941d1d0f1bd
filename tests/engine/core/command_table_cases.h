#pragma once
// Checks an object's command table against a list of cases written from the
// command codes: each code reaches the row of the case's name (or none), and
// every row is reached by some case, so that a new row needs its case.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>

#include "engine/core/util/command_table.h"

struct CommandCase {
  uint32_t code;
  const char* row;  // null: no row takes it
};

template <class Owner>
void ExpectCommandRows(std::span<const CommandRow<Owner>> rows, std::span<const CommandCase> cases) {
  std::set<const CommandRow<Owner>*> reached;
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.code);
    const CommandRow<Owner>* row = FindCommand(rows, c.code);
    if (!c.row) {
      EXPECT_EQ(row, nullptr) << row->name;
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, c.row);
    reached.insert(row);
  }
  EXPECT_EQ(reached.size(), rows.size());
}
