#pragma once
// For a test that needs what a process cannot give back once it has been
// used (the browser engine starts once per process, GTK cannot be unloaded):
// when an earlier test of the binary used it, the test runs again alone, in a
// fresh run of the same binary, and its result is this test's. Run alone (as
// ctest runs each test) it runs here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "file_text.h"
#include "temp_dir.h"

namespace qp_test {

// True when the current test ran in a process of its own (its result already
// given here): the caller returns at once. False when it runs in this one.
inline bool RanInOwnProcess(bool this_process_is_used) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const char* apart = std::getenv("QP_TEST_APART");
  if (!this_process_is_used || (apart && name == apart)) return false;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    ADD_FAILURE() << "the test binary cannot be found to run " << name << " again";
    return true;
  }
  self[n] = '\0';
  TempDir dir;
  const std::string out = dir.File("apart.txt");
  ChildProcess child({self, "--gtest_filter=" + name}, {"QP_TEST_APART=" + name}, out);
  const std::optional<int> status = child.Wait(std::chrono::minutes(5));
  const std::string text = Read(out);
  if (!status || *status != 0) {
    ADD_FAILURE() << name << " run alone " << (status ? "failed" : "did not end") << ":\n" << text;
  } else if (text.find("[  SKIPPED ] 1 test") != std::string::npos) {
    GTEST_MESSAGE_("", ::testing::TestPartResult::kSkip) << name << " run alone was skipped:\n" << text;
  }
  return true;
}

}  // namespace qp_test
