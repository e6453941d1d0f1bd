// Standard MIDI Files from outside: parse, then convert the whole song.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/audio/midi_stream_player.h"

namespace {
// Feeds the input through the player's parser, then fills one reused buffer until conversion
// stops; this sink discards any events.
class Quiet final : public plat::MidiSink {
 public:
  void ShortMessage(uint32_t) override {}
  void AllNotesOff() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At most 1 MiB, so the later cast of size to uint32_t loses nothing.
  if (size > (1u << 20)) return 0;
  static Quiet sink;
  MidiStreamPlayer player(&sink);
  std::vector<uint8_t> bytes(data, data + size);
  if (!player.ParseMidiFile(std::move(bytes), static_cast<uint32_t>(size))) return 0;
  MidiStreamBuffer b;
  b.block = std::make_unique<uint8_t[]>(MidiStreamPlayer::kBufferBytes);
  b.header.data = b.block.get();
  // Ends the run after 100000 fills even if FillBuffer still returns kConvertOk.
  for (int i = 0; i < 100000; ++i) {
    b.max_length = MidiStreamPlayer::kBufferBytes;
    if (player.FillBuffer(false, b) != MidiStreamPlayer::kConvertOk) break;
  }
  return 0;
}
