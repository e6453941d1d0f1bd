#pragma once
// Puts the program folder in a fresh temporary folder and the clock under the
// test's control, and restores both afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "process_scopes.h"
#include "engine/core/util/error_box.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "temp_dir.h"

class EngineTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace(dir_.path());
    plat::LocalTime t;
    t.year = 2016, t.month = 4, t.day = 19, t.hour = 9, t.minute = 5, t.second = 7;
    clock_.SetNow(t);
    clock_scope_.emplace(&clock_);
    boxes().clear();
    SetErrorBoxHandler(&RecordBox);
  }
  void TearDown() override {
    SetErrorBoxHandler(nullptr);
    clock_scope_.reset();
    folder_.reset();
  }

  static std::vector<ErrorBoxRequest>& boxes() {
    static std::vector<ErrorBoxRequest> list;
    return list;
  }
  static void RecordBox(const ErrorBoxRequest& box) { boxes().push_back(box); }

  // The file's lines without their CR LF; empty when it does not exist.
  std::vector<std::string> Lines(const std::string& name) const {
    std::vector<std::string> out;
    auto data = plat::ReadWholeFile(dir_.File(name));
    if (!data) return out;
    size_t start = 0;
    for (size_t pos; (pos = data->find("\r\n", start)) != std::string::npos; start = pos + 2)
      out.push_back(data->substr(start, pos - start));
    if (start < data->size()) out.push_back(data->substr(start) + "<no CR LF>");
    return out;
  }
  std::vector<std::string> GameLog() const { return Lines("Game20160419.log"); }

  TempDir dir_;
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  std::optional<qp_test::ProgramFolderScope> folder_;
};
