#pragma once
// Plays one Standard MIDI File from memory on a MIDI stream. The tracks are
// merged by time and converted a little at a time into two stream buffers of
// 1024 bytes; each buffer that comes back from the stream is refilled and
// queued again, so only about 60 ms of music is ever queued ahead.
//
// Threads: everything runs on the owning thread except OnBufferDone and
// OnPositionEvent, which run on the stream's thread. The two sides share the
// callback state, the returned-buffer count, the playing flag and the channel
// volumes (all atomics) and the "buffer returned" event; no lock is taken.
// The stop at the song's end is left by the stream's thread for the owning
// thread, which runs it from Poll (and from Play and Stop).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/midi_stream.h"
#include "platform/messages/sync.h"

// Where volume notices go: a window that may go away.
class MidiNotifyWindow {
 public:
  virtual ~MidiNotifyWindow() = default;
  virtual bool IsWindow() const = 0;
  virtual void Post(uint32_t message, uintptr_t wparam, uintptr_t lparam) = 0;
};

// WM_USER + 23: wparam the player, lparam channel | volume percent << 16.
inline constexpr uint32_t kMidiVolumeNotice = 0x417;

struct MidiTrack {
  static constexpr uint32_t kEnded = 1;
  uint32_t flags = 0;
  uint32_t length = 0;   // bytes of the chunk's data
  uint32_t start = 0;    // offset of the data in the file
  uint32_t pos = 0;      // read offset in the file
  uint32_t next_tick = 0;
  uint8_t running_status = 0;
};

struct MidiTrackEvent {
  uint32_t tick = 0;
  uint8_t status = 0;
  uint8_t data[2] = {0, 0};  // meta events: data[0] is the meta type
  uint32_t length = 0;       // bytes of a channel message, or of SysEx/meta data
  uint8_t* block = nullptr;  // copy of the SysEx/meta data
};

struct MidiStreamBuffer {
  plat::MidiHeader header;
  uint32_t start_offset = 0;
  uint32_t max_length = 0;
  uint32_t bytes_written = 0;
  uint32_t first_tick = 0;
  bool times_up = false;
  std::unique_ptr<uint8_t[]> block;
};

class MidiStreamPlayer {
 public:
  static constexpr uint32_t kBufferBytes = 1024;
  static constexpr uint32_t kEventBytes = 12;
  static constexpr uint32_t kTempoMultiplier = 100;

  // Converter results.
  static constexpr int kConvertOk = 0;
  static constexpr int kConvertCorrupt = -101;
  static constexpr int kConvertStuck = -102;
  static constexpr int kConvertDone = -103;
  static constexpr int kConvertBufferFull = -104;
  static constexpr int kConvertMetaSkipped = -105;

  // Callback states.
  static constexpr int kStateRunning = 0;
  static constexpr int kStateStopping = 100;
  static constexpr int kStateQuiet = 200;
  static constexpr int kStateEnding = 300;

  // Converter flags.
  static constexpr uint32_t kSongAtEnd = 1;
  static constexpr uint32_t kTrackFailed = 2;
  static constexpr uint32_t kEventPending = 4;

  // `sink` receives the played messages; null plays into the shared synth
  // (or silently when there is no output).
  explicit MidiStreamPlayer(plat::MidiSink* sink = nullptr);
  virtual ~MidiStreamPlayer();
  MidiStreamPlayer(const MidiStreamPlayer&) = delete;
  MidiStreamPlayer& operator=(const MidiStreamPlayer&) = delete;

  // Takes the file's bytes (also when it refuses them) and opens the stream
  // paused with both buffers queued. False for a second file, a file that is
  // not a Standard MIDI File, or a stream that cannot be opened.
  [[nodiscard]] bool ParseMidiFile(std::vector<uint8_t> bytes, uint32_t count, MidiNotifyWindow* window = nullptr);

  int Play(int loop);
  int Pause();
  int Resume();
  int Stop(int reopen);
  int RewindTracks();
  // Runs the end-of-song stop that the stream's thread left pending.
  void Poll();

  bool IsPlaying() const { return playing_.load(); }
  bool IsPaused() const { return paused_; }
  bool IsLoaded() const { return loaded_; }
  bool HasStream() const { return stream_ != nullptr; }
  int CallbackState() const { return state_.load(); }
  uint32_t ChannelVolume(int channel) const { return volumes_[channel & 15].load(); }
  uint32_t Division() const { return division_; }
  uint32_t SpanLimit() const { return span_limit_; }
  uint32_t CurrentTempo() const { return tempo_; }
  uint32_t ConverterFlags() const { return converter_flags_; }
  const MidiStreamBuffer& Buffer(int i) const { return buffers_[i & 1]; }
  uint32_t DataBlocks() const { return data_blocks_; }

  // The converter, one buffer at a time (public for tests).
  int FillBuffer(bool reset, MidiStreamBuffer& buffer);
  // For tests on a clock of their own: the stream has played what is due by
  // the clock's time (plat::MidiStream::WaitSettled); true without a stream.
  bool WaitSettled(int timeout_ms) { return !stream_ || stream_->WaitSettled(timeout_ms); }

 protected:
  virtual void OnError(uint32_t /*result*/) {}
  virtual void OnParseError(int /*track*/, const char* /*text*/) {}
  virtual void OnOpen() {}
  virtual void OnClose() {}
  virtual void OnBufferDone(plat::MidiHeader* header);
  virtual void OnPositionEvent(plat::MidiHeader* header, const uint8_t* event);

 private:
  static void StreamCallback(plat::MidiStream* stream, uint32_t message, void* instance, uintptr_t p1,
                             uintptr_t p2);
  [[nodiscard]] bool ReadVarLength(MidiTrack& track, uint32_t* value);
  bool ReadByte(MidiTrack& track, uint8_t* b);
  [[nodiscard]] bool ReadTrackEvent(int track, MidiTrackEvent& event);
  bool CopyEventData(MidiTrack& track, int index, MidiTrackEvent& event, uint32_t length,
                     const char* truncated);
  void FreeEventData(MidiTrackEvent& event);
  int AddEventToBuffer(MidiTrackEvent& event, MidiStreamBuffer& buffer);
  int AddAndHandle(MidiTrackEvent& event, MidiStreamBuffer& buffer, bool* stop);
  [[nodiscard]] bool OpenStream();
  bool OpenAndQueue();
  void FreeBuffers();
  void CloseStream();
  void ResetBuffer(MidiStreamBuffer& b);
  void FinishSong();

  plat::MidiSink* sink_;
  std::vector<uint8_t> bytes_;
  bool loaded_ = false;
  uint32_t count_ = 0;
  uint32_t division_ = 0;
  std::vector<MidiTrack> tracks_;
  std::atomic<bool> playing_{false};
  bool paused_ = false;
  std::unique_ptr<plat::MidiStream> stream_;
  int loop_ = 0;
  uint32_t current_time_ = 0;
  uint32_t span_limit_ = 0;
  uint32_t tempo_ = 0;
  bool insert_tempo_ = false;
  bool buffers_prepared_ = false;
  int current_buffer_ = 0;
  std::atomic<int> returned_{0};
  std::atomic<int> state_{kStateRunning};
  std::atomic<bool> end_pending_{false};
  plat::Event buffer_returned_{false, false};  // "Wait For Buffer Return"
  MidiNotifyWindow* window_ = nullptr;
  std::atomic<uint32_t> volumes_[16];
  MidiStreamBuffer buffers_[2];
  uint32_t converter_flags_ = 0;
  MidiTrackEvent pending_;
  uint32_t data_blocks_ = 0;
};
