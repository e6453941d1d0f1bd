#pragma once
// For tests of MIDI streams and what plays on them: a clock the test moves
// while the stream's thread reads it, and a sink that records what was played.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/messages/clock.h"
#include "platform/audio/midi_stream.h"

namespace midi_test {

class SharedClock final : public plat::Clock {
 public:
  uint32_t TickCount() override { return ms_.load(); }
  int64_t HighResCounter() override { return int64_t(ms_.load()) * 1000; }
  int64_t HighResFrequency() override { return 1000000; }
  plat::LocalTime Now() override { return {}; }
  int64_t UnixTime() override { return 0; }
  void Advance(uint32_t ms) { ms_ += ms; }

 private:
  std::atomic<uint32_t> ms_{1000};
};

class Recorder final : public plat::MidiSink {
 public:
  void ShortMessage(uint32_t m) override {
    std::lock_guard<std::mutex> lk(m_);
    messages_.push_back(m);
  }
  void AllNotesOff() override { ++notes_off_; }
  std::vector<uint32_t> messages() {
    std::lock_guard<std::mutex> lk(m_);
    return messages_;
  }
  size_t size() { return messages().size(); }
  std::atomic<int> notes_off_{0};

 private:
  std::mutex m_;
  std::vector<uint32_t> messages_;
};

}  // namespace midi_test
