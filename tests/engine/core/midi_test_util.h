#pragma once
// Helpers for the MIDI player tests: Standard MIDI Files built byte by byte,
// and the stream tests' clock and recording sink.
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pump_until.h"
#include "platform/messages/clock.h"
#include "platform/audio/midi_stream.h"
#include "tests/platform/midi_test_sink.h"

namespace midi_test {

inline std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A file of the given tracks (raw MTrk data, events with their deltas).
inline std::string Smf(uint16_t division, const std::vector<std::string>& tracks, uint16_t format = 1) {
  std::string f = "MThd" + Be32(6);
  f += {char(format >> 8), char(format), char(tracks.size() >> 8), char(tracks.size()),
        char(division >> 8), char(division)};
  for (const std::string& t : tracks) f += "MTrk" + Be32(uint32_t(t.size())) + t;
  return f;
}

inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += char(v);
  return s;
}

inline std::vector<uint8_t> Copy(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The stream events of a buffer as {delta, stream id, word} triples.
struct StreamEvent {
  uint32_t delta, id, word;
  bool operator==(const StreamEvent&) const = default;
};
inline std::vector<StreamEvent> Events(const uint8_t* data, uint32_t bytes) {
  std::vector<StreamEvent> v;
  for (uint32_t i = 0; i + 12 <= bytes; i += 12) {
    StreamEvent e;
    std::memcpy(&e, data + i, 12);
    v.push_back(e);
  }
  return v;
}


}  // namespace midi_test
