/*
 * Plays queued buffers of timed MIDI events on one scheduler thread per stream and voices the
 * notes through a synth shared by the process. Out appends a buffer and Restart lets stream time
 * run; Thread then adds the elapsed clock time, plays the events that have come due and collects
 * reports, which it delivers with the lock released. m_ guards this state between the callers and
 * the thread, while the shared synth has its own mutex and user count. Close joins the thread
 * before it gives the synth back.
 */
#include "platform/audio/midi_stream.h"

#include <fluidsynth.h>

#include <chrono>
#include <cstring>

#include "platform/audio/audio_device.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"

namespace plat {

namespace {

const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

// One General MIDI synth for the process, rendered by the audio device under
// its sound channels. Note calls come from the stream's thread, rendering from
// the mixer's; FluidSynth's API is thread-safe for that.
class Synth final : public MidiSink, public PcmSource {
 public:
  // Keeps the first font that loads and returns null when none does. The synth uses the settings,
  // so it is deleted before them.
  static Synth* Create(int rate) {
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setint(settings, "synth.threadsafe-api", 1);
    // The samples of an instrument are read when a channel selects it, not
    // the whole font's at once: a game's music uses a few of its 128.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
      delete_fluid_settings(settings);
      return nullptr;
    }
    for (const char* path : kSoundFonts) {
      if (FileExists(path) && fluid_synth_sfload(synth, path, 1) != FLUID_FAILED)
        return new Synth(settings, synth, rate);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  ~Synth() override {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  int rate() const { return rate_; }

  // The status sits in the low byte with the data bytes above it: 0x643C90 is note on, channel 0,
  // key 60, velocity 100.
  void ShortMessage(uint32_t msg) override {
    int status = msg & 0xFF, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
    int ch = status & 0x0F;
    switch (status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth_, ch, d1); break;
      case 0x90: fluid_synth_noteon(synth_, ch, d1, d2); break;
      case 0xA0: fluid_synth_key_pressure(synth_, ch, d1, d2); break;
      case 0xB0: fluid_synth_cc(synth_, ch, d1, d2); break;
      case 0xC0: fluid_synth_program_change(synth_, ch, d1); break;
      case 0xD0: fluid_synth_channel_pressure(synth_, ch, d1); break;
      // Two 7-bit halves, low one first: d1 = 0 and d2 = 64 give 8192, the centre of the bend
      // range.
      case 0xE0: fluid_synth_pitch_bend(synth_, ch, d1 | d2 << 7); break;
      default: break;
    }
  }
  void AllNotesOff() override { fluid_synth_all_notes_off(synth_, -1); }

  void Render(int16_t* stereo, int frames) override {
    fluid_synth_write_s16(synth_, frames, stereo, 0, 2, stereo, 1, 2);
  }

 private:
  Synth(fluid_settings_t* s, fluid_synth_t* y, int rate) : settings_(s), synth_(y), rate_(rate) {}
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  int rate_;
};

struct SharedSynthState {
  std::mutex m;
  std::unique_ptr<Synth> synth;
  bool font_missing = false;
  int users = 0;  // open streams playing into it
};

SharedSynthState& Shared() {
  static SharedSynthState state;
  return state;
}

// The synth when the current audio device renders PCM, for one more stream;
// null (silence) when it does not or no sound font is installed.
MidiSink* SharedSynth() {
  SharedSynthState& s = Shared();
  std::lock_guard<std::mutex> lk(s.m);
  AudioDevice& dev = GetAudioDevice();
  int rate = dev.OutputRate();
  if (rate <= 0 || s.font_missing) return nullptr;
  if (!s.synth || s.synth->rate() != rate) {
    // The mixer's thread may be inside Render, so the device has to drop the old synth before
    // reset destroys it.
    dev.SetPcmSource(nullptr);
    s.synth.reset(Synth::Create(rate));
    if (!s.synth) {
      s.font_missing = true;
      return nullptr;
    }
  }
  // A user is counted only once the device has accepted the source, so a null result needs no
  // release.
  if (!dev.SetPcmSource(s.synth.get())) return nullptr;
  ++s.users;
  return s.synth.get();
}

// A stream on the shared synth has closed: with none left the device renders
// it no more, so an idle output can close.
void ReleaseSharedSynth() {
  SharedSynthState& s = Shared();
  std::lock_guard<std::mutex> lk(s.m);
  if (s.users > 0 && --s.users == 0) GetAudioDevice().SetPcmSource(nullptr);
}

// Copies the bytes because an event need not be aligned for a 32-bit read.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

constexpr size_t kEventSize = 12;

}  // namespace

MidiStream::MidiStream(MidiCallback cb, void* instance, MidiSink* sink)
    : callback_(cb), instance_(instance), sink_(sink) {}

MidiResult MidiStream::Open(std::unique_ptr<MidiStream>* out, MidiCallback callback, void* instance,
                            MidiSink* sink) {
  if (!out) return kMidiErrInvalidParam;
  const bool shared = !sink;
  if (!sink) sink = SharedSynth();
  std::unique_ptr<MidiStream> s(new MidiStream(callback, instance, sink));
  s->uses_shared_ = shared && sink;
  s->last_now_us_ = s->NowMicros();
  // Queued before the thread starts, so the open report comes first. It can reach the callback
  // before *out is set.
  s->callbacks_.push_back({kMidiOpen, nullptr});
  s->thread_ = std::thread([p = s.get()] { p->Thread(); });
  *out = std::move(s);
  return kMidiOk;
}

MidiStream::~MidiStream() { Close(); }

int64_t MidiStream::NowMicros() const {
  Clock& c = GetClock();
  int64_t f = c.HighResFrequency();
  if (f <= 0) return int64_t(c.TickCount()) * 1000;
  // An integer product would overflow 64 bits after about 9.2e12 counts, which a 10 MHz counter
  // reaches in under 11 days.
  return static_cast<int64_t>(static_cast<long double>(c.HighResCounter()) * 1000000.0L / f);
}

MidiResult MidiStream::SetTimeDivision(uint32_t division) {
  std::lock_guard<std::mutex> lk(m_);
  if (closed_) return kMidiErrInvalidHandle;
  // With the top bit set, the high byte is the negated frame rate and the low byte the ticks per
  // frame: 0xE728 is 25 frames of 40 ticks. Zero ticks are refused because Thread divides by them.
  uint32_t ticks = (division & 0x8000) ? (division & 0xFF) : division;
  if (division > 0xFFFF || ticks == 0) return kMidiErrInvalidParam;
  if ((division & 0x8000) && -static_cast<int8_t>(division >> 8) <= 0) return kMidiErrInvalidParam;
  division_ = division;
  // New timing can make a queued event due already, so the caught-up mark is withdrawn until the
  // thread has made another pass.
  settled_us_ = -1;
  return kMidiOk;
}

uint32_t MidiStream::TimeDivision() const {
  std::lock_guard<std::mutex> lk(m_);
  return division_;
}

MidiResult MidiStream::SetTempo(uint32_t us_per_quarter) {
  std::lock_guard<std::mutex> lk(m_);
  if (closed_) return kMidiErrInvalidHandle;
  if (us_per_quarter == 0 || us_per_quarter > 0xFFFFFF) return kMidiErrInvalidParam;
  tempo_ = us_per_quarter;
  settled_us_ = -1;
  return kMidiOk;
}

uint32_t MidiStream::Tempo() const {
  std::lock_guard<std::mutex> lk(m_);
  return tempo_;
}

MidiResult MidiStream::Prepare(MidiHeader* h) {
  if (!h || !h->data || h->buffer_length == 0) return kMidiErrInvalidParam;
  h->flags |= kMidiHeaderPrepared;
  return kMidiOk;
}

MidiResult MidiStream::Unprepare(MidiHeader* h) {
  if (!h) return kMidiErrInvalidParam;
  if (h->flags & kMidiHeaderQueued) return kMidiErrStillPlaying;
  h->flags &= ~kMidiHeaderPrepared;
  return kMidiOk;
}

// Only the pointer is queued: header and data must stay alive and unchanged until the buffer is
// returned as done.
MidiResult MidiStream::Out(MidiHeader* h) {
  if (!h) return kMidiErrInvalidParam;
  std::lock_guard<std::mutex> lk(m_);
  if (closed_) return kMidiErrInvalidHandle;
  if (!(h->flags & kMidiHeaderPrepared)) return kMidiErrUnprepared;
  if (h->flags & kMidiHeaderQueued) return kMidiErrStillPlaying;
  if (!h->data || h->bytes_recorded > h->buffer_length) return kMidiErrInvalidParam;
  h->flags = (h->flags & ~kMidiHeaderDone) | kMidiHeaderQueued;
  queue_.push_back(h);
  settled_us_ = -1;  // what it holds may be due already
  cv_.notify_all();
  return kMidiOk;
}

MidiResult MidiStream::Restart() {
  std::lock_guard<std::mutex> lk(m_);
  if (closed_) return kMidiErrInvalidHandle;
  if (!running_) {
    running_ = true;
    // The thread sleeps while paused, so the old reading may be stale; without this the pause
    // would count as playing time.
    last_now_us_ = NowMicros();
    settled_us_ = -1;
  }
  cv_.notify_all();
  return kMidiOk;
}

MidiResult MidiStream::Pause() {
  std::lock_guard<std::mutex> lk(m_);
  if (closed_) return kMidiErrInvalidHandle;
  if (running_) {
    int64_t now = NowMicros();
    // Books the time played since the last reading before running_ drops, since Thread adds time
    // only while running.
    stream_us_ += now - last_now_us_;
    last_now_us_ = now;
    running_ = false;
    if (sink_) sink_->AllNotesOff();
  }
  cv_.notify_all();
  return kMidiOk;
}

// Needs m_ held. The flags change at once, but the done reports wait for the thread to deliver
// them. Tempo and time division are kept.
void MidiStream::ReturnAllLocked() {
  for (MidiHeader* h : queue_) {
    h->flags = (h->flags & ~kMidiHeaderQueued) | kMidiHeaderDone;
    callbacks_.push_back({kMidiDone, h});
  }
  queue_.clear();
  read_pos_ = 0;
  stream_us_ = last_event_us_ = 0;
  ticks_ = 0;
  running_ = false;
  if (sink_) sink_->AllNotesOff();
  cv_.notify_all();
}

MidiResult MidiStream::Stop() {
  std::lock_guard<std::mutex> lk(m_);
  if (closed_) return kMidiErrInvalidHandle;
  ReturnAllLocked();
  return kMidiOk;
}

MidiResult MidiStream::Reset() { return Stop(); }

MidiResult MidiStream::Close() {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (closed_) return kMidiErrInvalidHandle;
    // A callback runs on this thread, which cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id()) return kMidiErrInvalidParam;
    ReturnAllLocked();
    // Follows the done reports just queued; Thread empties callbacks_ before it looks at quit_, so
    // all are delivered before the join returns.
    callbacks_.push_back({kMidiClose, nullptr});
    closed_ = true;
    quit_ = true;
    cv_.notify_all();
  }
  // Joined without the lock, which the thread needs in order to finish.
  if (thread_.joinable()) thread_.join();
  if (uses_shared_) {
    uses_shared_ = false;
    ReleaseSharedSynth();
  }
  return kMidiOk;
}

bool MidiStream::WaitSettled(int timeout_ms) {
  std::unique_lock<std::mutex> lk(m_);
  if (closed_) return true;
  const int64_t target = NowMicros();
  cv_.notify_all();
  // Paused or with nothing queued, nothing plays whatever the time.
  return settled_cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] {
    // An empty callbacks_ is not enough, as the last report may still be running; reporting_
    // covers that.
    return callbacks_.empty() && !reporting_ && (!running_ || queue_.empty() || settled_us_ >= target);
  });
}

uint64_t MidiStream::PositionTicks() const {
  std::lock_guard<std::mutex> lk(m_);
  return ticks_;
}

void MidiStream::Thread() {
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    while (!callbacks_.empty()) {
      Pending p = callbacks_.front();
      callbacks_.pop_front();
      reporting_ = true;
      // Unlocked so that the callback can call Out, Pause or Stop, which take m_ themselves.
      lk.unlock();
      if (callback_) callback_(this, p.message, instance_, reinterpret_cast<uintptr_t>(p.header), 0);
      lk.lock();
      reporting_ = false;
    }
    if (quit_) return;

    int64_t now = NowMicros();
    if (running_) stream_us_ += now - last_now_us_;
    last_now_us_ = now;

    // Stops at the first pending report, so it is delivered before another event plays.
    while (running_ && !queue_.empty() && callbacks_.empty()) {
      MidiHeader* h = queue_.front();
      // Fewer than 12 bytes left end the buffer: with 30 recorded, events at 0 and 12 play and 24
      // does not. last_event_us_ carries over, so the next buffer's deltas continue from there.
      if (read_pos_ + kEventSize > h->bytes_recorded) {
        queue_.pop_front();
        read_pos_ = 0;
        h->flags = (h->flags & ~kMidiHeaderQueued) | kMidiHeaderDone;
        callbacks_.push_back({kMidiDone, h});
        break;
      }
      const uint8_t* e = h->data + read_pos_;
      uint32_t delta = ReadU32(e);
      uint32_t word = ReadU32(e + 8);
      int64_t due;
      if (division_ & 0x8000) {
        // Tempo plays no part here: 0xE728 gives 25 * 40 = 1000 ticks a second, so a delta of 500
        // is 500000 us.
        int64_t per_second = int64_t(-static_cast<int8_t>(division_ >> 8)) * (division_ & 0xFF);
        due = last_event_us_ + int64_t(delta) * 1000000 / per_second;
      } else {
        // At the default tempo 500000 and division 96, a delta of 48 is 250000 us.
        due = last_event_us_ + int64_t(delta) * tempo_ / division_;
      }
      // Nothing has been consumed yet, so the next pass works out the due time again with the
      // tempo then in force.
      if (due > stream_us_) break;
      // Takes the due time, not the current one, so late wake-ups do not add up to drift.
      last_event_us_ = due;
      ticks_ += delta;
      uint32_t size = kEventSize;
      // Parameters are padded to four bytes: 5 bytes take 8, making the event 20 long.
      if (word & kMidiEventLong) size += ((word & 0xFFFFFF) + 3) & ~3u;
      uint32_t type = (word >> 24) & 0x3F;
      if (type == kMidiEventShort && !(word & kMidiEventLong)) {
        if (sink_) sink_->ShortMessage(word & 0xFFFFFF);
      } else if (type == kMidiEventTempo && (word & 0xFFFFFF) != 0) {
        // Counts from the next event on; this one's due time is already fixed.
        tempo_ = word & 0xFFFFFF;
      }
      if (word & kMidiEventCallback) {
        // Reported before the next event is played, so the offset stays valid.
        h->offset = read_pos_;
        callbacks_.push_back({kMidiPosition, h});
      }
      // A long event that claims more than the buffer holds ends the buffer.
      read_pos_ = (size > h->bytes_recorded - read_pos_) ? h->bytes_recorded : read_pos_ + size;
    }
    if (!callbacks_.empty()) continue;
    // The time read before the events were played, so an event that came due during the pass is
    // not claimed as played.
    settled_us_ = now;
    settled_cv_.notify_all();
    // With events waiting, the clock is polled every millisecond; otherwise the thread sleeps
    // until it is notified.
    if (running_ && !queue_.empty())
      cv_.wait_for(lk, std::chrono::milliseconds(1));
    else
      cv_.wait(lk, [this] { return quit_ || !callbacks_.empty() || (running_ && !queue_.empty()); });
  }
}

}  // namespace plat
