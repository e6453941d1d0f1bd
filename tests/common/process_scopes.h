#pragma once
// One scope per process-wide setting a test changes: each installs its value
// for the scope's lifetime and puts back what was there before.
#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/files/user_folders.h"
#include "platform/messages/clock.h"
#include "temp_dir.h"

namespace qp_test {

class ProgramFolderScope {
 public:
  explicit ProgramFolderScope(std::string folder) : old_(plat::ProgramFolder()) {
    plat::SetProgramFolder(std::move(folder));
  }
  ~ProgramFolderScope() { plat::SetProgramFolder(old_); }
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

 private:
  std::string old_;
};

// A fresh, empty program folder of its own for the scope's lifetime.
class TempProgramFolder {
 public:
  TempProgramFolder() : scope_(dir_.path()) {}
  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::string& text) const {
    (void)plat::WriteWholeFile(dir_.File(name), text);
  }

 private:
  TempDir dir_;
  ProgramFolderScope scope_;
};

// Whether the program folder counts as writable (1 or 0); afterwards the
// system is asked again.
class ProgramFolderWritableScope {
 public:
  explicit ProgramFolderWritableScope(int writable) { plat::SetProgramFolderWritable(writable); }
  ~ProgramFolderWritableScope() { plat::SetProgramFolderWritable(-1); }
  ProgramFolderWritableScope(const ProgramFolderWritableScope&) = delete;
  ProgramFolderWritableScope& operator=(const ProgramFolderWritableScope&) = delete;
};

// Installs `clock` (not owned); afterwards the system clock again.
class ClockScope {
 public:
  explicit ClockScope(plat::Clock* clock) { plat::SetClock(clock); }
  ~ClockScope() { plat::SetClock(nullptr); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

// A manual clock of its own, installed for the scope's lifetime.
class ManualClockScope {
 public:
  explicit ManualClockScope(uint32_t tick = 0) : scope_(&clock) { clock.SetTick(tick); }
  plat::ManualClock clock;

 private:
  ClockScope scope_;
};

}  // namespace qp_test
