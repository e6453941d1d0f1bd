#pragma once
// What the table view asks of the replay board when it records a game. The
// replay board, when one is built, implements it.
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
  virtual int IsRecording() = 0;
};

// The folder of a saved replay: the path before its last separator; a path
// without one, or whose only one is its first character, stays whole.
std::string ReplayFolder(const std::string& path);
