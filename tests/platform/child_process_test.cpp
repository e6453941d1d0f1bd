// The tests' own program starter: a program that never ran is not started.
#include "child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "temp_dir.h"

namespace {

TEST(ChildProcess, AProgramThatCannotRunIsNotStarted) {
  TempDir dir;
  ChildProcess missing({"/nonexistent/program"}, {}, dir.File("missing.txt"));
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.exec_error(), ENOENT);
  ChildProcess unwritable({"/bin/true"}, {}, dir.File("no/such/folder/out.txt"));
  EXPECT_FALSE(unwritable.started()) << "its output has nowhere to go";

  ChildProcess ran({"/bin/sh", "-c", "exit 3"}, {}, dir.File("ran.txt"));
  ASSERT_TRUE(ran.started());
  EXPECT_EQ(ran.exec_error(), 0);
  EXPECT_EQ(ran.Wait(std::chrono::seconds(20)), 3);
}

}  // namespace
