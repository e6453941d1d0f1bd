#pragma once
// What the table view asks of the replay board when it records a game. The
// replay board implements it.
#include <cstddef>
#include <cstdint>
#include <string>

class ReplayRecorder {
 public:
  virtual ~ReplayRecorder() = default;
  virtual void StartRecording() = 0;
  virtual void RecordTableInfo() = 0;
  virtual void RecordStep(uint32_t id, const void* body, size_t length) = 0;
  // The saved file's path, empty when nothing was saved.
  virtual std::string SaveReplay(int recording_enabled) = 0;
  // Why the last SaveReplay saved nothing (GBK), empty when it saved.
  virtual std::string SaveError() const { return {}; }
  virtual int IsRecording() = 0;
};
