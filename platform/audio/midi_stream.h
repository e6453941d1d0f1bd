#pragma once
// A MIDI output stream: the caller queues buffers of timed events (12 bytes
// each: delta ticks, stream id, event word) and our own scheduler thread plays
// them by tempo and time division into a FluidSynth synth that is mixed into
// the audio device. Without a synth or an output it plays silently with the
// same timing. Buffers come back through the callback when they have played
// (or were stopped), and events carrying the callback flag report their
// position. Callbacks run on the scheduler thread and may queue buffers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

// Results of stream calls; 0 is success.
enum MidiResult : uint32_t {
  kMidiOk = 0,
  kMidiErrInvalidHandle = 5,
  kMidiErrInvalidParam = 11,
  kMidiErrUnprepared = 64,
  kMidiErrStillPlaying = 65,
};

// Callback messages.
enum MidiCallbackMessage : uint32_t {
  kMidiOpen = 967,
  kMidiClose = 968,
  kMidiDone = 969,
  kMidiPosition = 970,
};

// Event word layout.
constexpr uint32_t kMidiEventCallback = 0x40000000;  // report the position when played
constexpr uint32_t kMidiEventLong = 0x80000000;      // parameters of (low 24 bits) bytes follow
constexpr uint32_t kMidiEventTempo = 0x01;           // in the high byte: tempo in us / quarter
constexpr uint32_t kMidiEventShort = 0x00;
constexpr uint32_t kMidiEventNop = 0x02;

struct MidiHeader {
  uint8_t* data = nullptr;
  uint32_t buffer_length = 0;
  uint32_t bytes_recorded = 0;  // bytes of events to play
  uintptr_t user = 0;
  uint32_t flags = 0;           // kMidiHeader* bits
  uint32_t offset = 0;          // of the event that made the last position callback
};
constexpr uint32_t kMidiHeaderDone = 1;
constexpr uint32_t kMidiHeaderPrepared = 2;
constexpr uint32_t kMidiHeaderQueued = 4;

class MidiStream;
using MidiCallback = void (*)(MidiStream* stream, uint32_t message, void* instance, uintptr_t param1,
                              uintptr_t param2);

// Sink for played short messages; the synth in production, a recorder in tests.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual void ShortMessage(uint32_t message) = 0;
  virtual void AllNotesOff() = 0;
};

class MidiStream {
 public:
  // Opens a stream (paused, empty) that reports to `callback` with `instance`.
  // `sink` null: the shared synth when an output takes PCM, else silence.
  static MidiResult Open(std::unique_ptr<MidiStream>* out, MidiCallback callback, void* instance,
                         MidiSink* sink = nullptr);
  ~MidiStream();
  MidiStream(const MidiStream&) = delete;
  MidiStream& operator=(const MidiStream&) = delete;

  // Time division: ticks per quarter note, or SMPTE when the top bit is set.
  MidiResult SetTimeDivision(uint32_t division);
  uint32_t TimeDivision() const;
  MidiResult SetTempo(uint32_t us_per_quarter);
  uint32_t Tempo() const;

  static MidiResult Prepare(MidiHeader* h);
  static MidiResult Unprepare(MidiHeader* h);
  // Queues a prepared buffer behind the others.
  MidiResult Out(MidiHeader* h);
  // Runs / pauses playback; position and queue are kept.
  MidiResult Restart();
  MidiResult Pause();
  // Stops: notes off, every queued buffer returned as done, paused at tick 0.
  MidiResult Stop();
  // As Stop, for the whole output.
  MidiResult Reset();
  // Returns what is still queued, reports the close and ends the thread.
  // Must not be called from a callback.
  MidiResult Close();

  // Ticks played since the stream was opened or last stopped.
  uint64_t PositionTicks() const;

  // Waits at most `timeout_ms` of real time until the stream's thread has
  // played what is due by the clock's time at the call and made its reports;
  // false when it had not by then. For tests on a clock of their own: what
  // has not happened then does not happen before the clock moves.
  bool WaitSettled(int timeout_ms);

 private:
  MidiStream(MidiCallback cb, void* instance, MidiSink* sink);
  struct Pending {
    uint32_t message;
    MidiHeader* header;
  };
  void Thread();
  void ReturnAllLocked();
  int64_t NowMicros() const;

  MidiCallback callback_;
  void* instance_;
  MidiSink* sink_;
  bool uses_shared_ = false;  // the process's synth, released at Close

  mutable std::mutex m_;
  std::condition_variable cv_;
  bool quit_ = false;
  bool closed_ = false;
  bool running_ = false;
  uint32_t division_ = 96;
  uint32_t tempo_ = 500000;
  std::deque<MidiHeader*> queue_;
  uint32_t read_pos_ = 0;          // within queue_.front()
  int64_t stream_us_ = 0;          // playing time since the last stop
  int64_t last_event_us_ = 0;      // stream time of the last played event
  int64_t last_now_us_ = 0;
  uint64_t ticks_ = 0;
  std::deque<Pending> callbacks_;
  bool reporting_ = false;      // a callback runs
  int64_t settled_us_ = -1;     // the clock's time the thread last caught up with
  std::condition_variable settled_cv_;
  std::thread thread_;
};

}  // namespace plat
