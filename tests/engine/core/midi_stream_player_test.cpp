/*
 * Builds small Standard MIDI Files byte by byte, loads them into a player and compares the stream
 * events in its two prepared buffers with words worked out by hand. The later tests play such
 * files against a virtual clock and read what reached a recording sink. The player works on a
 * thread of its own, so a test moves the clock and then waits for that thread before it looks at
 * the sink. Each Probe lives inside its test body, so it stops before the fixture takes the clock
 * away.
 */
#include "process_scopes.h"
#include "engine/core/audio/midi_stream_player.h"

#include <gtest/gtest.h>

#include <optional>
#include <chrono>
#include <string>
#include <vector>

#include "tests/engine/core/midi_test_util.h"

namespace {

using midi_test::Bytes;
using midi_test::Events;
using midi_test::Smf;
using E = midi_test::StreamEvent;

// Delta 0, then a tempo event of three bytes: 0x07A120 is 500000 microseconds per quarter note.
// With 96 ticks to the quarter, one tick lasts about 5.2 ms.
const std::string kTempo500k = Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
const std::string kEnd = Bytes({0x00, 0xFF, 0x2F, 0x00});
// The same tempo as a stream word: the top byte 0x01 marks a tempo event and the lower 24 bits
// hold the microseconds.
constexpr uint32_t kTempoWord = 0x01000000 | 500000;

class Probe : public MidiStreamPlayer {
 public:
  explicit Probe(plat::MidiSink* sink) : MidiStreamPlayer(sink) {}
  ~Probe() override { Stop(0); }  // no callback may reach a half-destroyed probe
  bool Load(const std::string& file, MidiNotifyWindow* w = nullptr) {
    return ParseMidiFile(midi_test::Copy(file), uint32_t(file.size()), w);
  }
  std::vector<E> BufferEvents(int i) {
    return Events(Buffer(i).header.data, Buffer(i).header.bytes_recorded);
  }
  std::vector<std::string> parse_errors;

 protected:
  // Kept so that a test can tell a refusal that reports a text from a silent one.
  void OnParseError(int, const char* text) override { parse_errors.push_back(text); }
};

class Window : public MidiNotifyWindow {
 public:
  bool IsWindow() const override { return alive; }
  void Post(uint32_t m, uintptr_t w, uintptr_t l) override {
    // A post may come from the player's thread while the test reads the list, so both sides take
    // the lock.
    std::lock_guard<std::mutex> lk(mu);
    posts.push_back({m, w, l});
  }
  struct Msg {
    uint32_t m;
    uintptr_t w, l;
  };
  std::atomic<bool> alive{true};
  std::mutex mu;
  std::vector<Msg> posts;
};

class MidiPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_scope_.emplace(&clock_); }
  void TearDown() override { clock_scope_.reset(); }
  // Moves virtual time on until the player has stopped by itself.
  uint32_t PlayOut(Probe& p, uint32_t limit_ms = 5000) {
    // Counts virtual milliseconds in steps of 10. A player that is still going when time runs out
    // gives back the limit itself, which the looping test relies on.
    uint32_t t = 0;
    while (t < limit_ms) {
      p.Poll();
      if (!p.IsPlaying()) break;
      clock_.Advance(10);
      t += 10;
      // Without this wait the clock would run far ahead of the player's thread, and the returned
      // time would say little about the song.
      EXPECT_TRUE(p.WaitSettled(10000));
    }
    return t;
  }
  midi_test::SharedClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  midi_test::Recorder sink_;
};

// ------------------------------------------------------------ golden buffers

TEST_F(MidiPlayerTest, TempoFirstAndRunningStatus) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(Smf(96, {kTempo500k + Bytes({0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00}) + kEnd})));
  // A word holds status, key and velocity from the low byte up: 0x643C90 is note-on 0x90, key
  // 0x3C, velocity 0x64. The second note has no status byte in the file and reuses 0x90. The
  // end-of-track event leaves no word.
  EXPECT_EQ(p.BufferEvents(0), (std::vector<E>{{0, 0, kTempoWord}, {0, 0, 0x643C90}, {96, 0, 0x3C90}}));
  EXPECT_TRUE(p.BufferEvents(1).empty());
  EXPECT_EQ(p.CurrentTempo(), 500000u);
  // 5760000 / 500000 is 11.52, cut to 11 ticks, so one buffer covers roughly 60 ms of music.
  EXPECT_EQ(p.SpanLimit(), 96u * 60000 / 500000);
  EXPECT_EQ(p.Division(), 96u);
  EXPECT_TRUE(p.HasStream());
  EXPECT_FALSE(p.IsPlaying());
  for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(p.ChannelVolume(ch), 100u);
}

TEST_F(MidiPlayerTest, TracksMergeByTimeEarlierTrackFirst) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(Smf(96, {Bytes({0x00, 0x90, 0x3C, 0x64, 0x10, 0x80, 0x3C, 0x00}) + kEnd,
                              Bytes({0x00, 0x91, 0x40, 0x64, 0x10, 0x81, 0x40, 0x00}) + kEnd})));
  // Ticks 0 and 16 are both shared by the two tracks. The first track's event goes in front and
  // carries the delta; the other follows with delta 0.
  EXPECT_EQ(p.BufferEvents(0),
            (std::vector<E>{{0, 0, 0x643C90}, {0, 0, 0x644091}, {16, 0, 0x3C80}, {0, 0, 0x4081}}));
}

TEST_F(MidiPlayerTest, SkippedSysExAndMetaKeepTheSongsTime) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(Smf(96, {Bytes({0x00, 0x90, 0x3C, 0x64,                    // tick 0
                                     0x0A, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,        // tick 10, SysEx
                                     0x0A, 0xFF, 0x01, 0x02, 'h', 'i',          // tick 20, text
                                     0x0A, 0x80, 0x3C, 0x00}) +                 // tick 30
                              kEnd})));
  // The deltas of the skipped events are not lost: 10 + 10 + 10 ticks add up to the 30 in front of
  // the note-off.
  EXPECT_EQ(p.BufferEvents(0), (std::vector<E>{{0, 0, 0x643C90}, {30, 0, 0x3C80}}));
  EXPECT_EQ(p.DataBlocks(), 0u);
}

// Gives `count` note-ons of one key, the first at tick 0 and the rest 4 ticks apart by running
// status. No velocity is 0, so the notes are never released.
std::string EveryFourTicks(int count) {
  std::string t = kTempo500k + Bytes({0x00, 0x90, 0x3C, 0x64});
  for (int i = 1; i < count; ++i) t += Bytes({0x04, 0x3C, 0x64});
  return Smf(96, {t + kEnd});
}

TEST_F(MidiPlayerTest, BufferClosesOneEventAfterItsSpanPassesTheLimit) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(EveryFourTicks(40)));  // span limit 11 ticks
  const uint32_t on = 0x643C90;
  // The deltas reach 12 at tick 12, which passes 11, and the event at tick 16 still goes in before
  // the buffer closes.
  EXPECT_EQ(p.BufferEvents(0), (std::vector<E>{{0, 0, kTempoWord}, {0, 0, on}, {4, 0, on}, {4, 0, on},
                                               {4, 0, on}, {4, 0, on}}));  // ticks 0..16
  // The span starts afresh but counts the first delta: 4 + 4 + 4 passes 11 at tick 28, and tick 32
  // is the one extra event.
  EXPECT_EQ(p.BufferEvents(1), (std::vector<E>{{4, 0, on}, {4, 0, on}, {4, 0, on}, {4, 0, on}}));  // 20..32
  // The event at tick 36 is already read from the track and waits in the converter for the next
  // buffer.
  EXPECT_EQ(p.ConverterFlags(), MidiStreamPlayer::kEventPending);
}

TEST_F(MidiPlayerTest, PlayInsertsTheCurrentTempoBeforeTheNextEvent) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(EveryFourTicks(40)));
  ASSERT_EQ(p.Play(0), 1);  // the clock stands still: no buffer comes back
  // With the clock still, the player's own buffers stay queued, so the test converts into one it
  // made itself. `block` owns the memory and `header.data` only points into it.
  MidiStreamBuffer b;
  b.block = std::make_unique<uint8_t[]>(MidiStreamPlayer::kBufferBytes);
  b.header.data = b.block.get();
  b.max_length = MidiStreamPlayer::kBufferBytes;
  ASSERT_EQ(p.FillBuffer(false, b), MidiStreamPlayer::kConvertOk);
  auto ev = Events(b.header.data, b.bytes_written);
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0], (E{0, 0, kTempoWord}));
  EXPECT_EQ(ev[1], (E{4, 0, 0x643C90}));  // the pending event at tick 36
}

TEST_F(MidiPlayerTest, BadTempoEventsAreIgnored) {
  // The first event has two data bytes instead of three, the second a tempo of 0. Either must
  // leave the tempo unset, since the span limit is worked out by dividing by it.
  for (const std::string& tempo : {Bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
                                   Bytes({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00})}) {
    Probe p(&sink_);
    ASSERT_TRUE(p.Load(Smf(96, {tempo + Bytes({0x00, 0x90, 0x3C, 0x64}) + kEnd})));
    EXPECT_EQ(p.BufferEvents(0), (std::vector<E>{{0, 0, 0x643C90}}));
    EXPECT_EQ(p.CurrentTempo(), 0u);
    EXPECT_EQ(p.SpanLimit(), 0u);
  }
}

// ------------------------------------------------------------ refused files

TEST_F(MidiPlayerTest, MalformedFilesAreRefused) {
  // A valid header: length 6, format 1, one track, 96 ticks to the quarter. The cases below vary
  // it or what follows it.
  const std::string hdr = "MThd" + midi_test::Be32(6) + Bytes({0, 1, 0, 1, 0, 96});
  // Each file breaks one rule. In "huge SysEx" the length bytes 8F FF FF 7F, seven bits each,
  // claim 33554431 bytes where one is present. "Five-byte delta" goes beyond the four bytes a
  // variable-length number may take.
  struct Case {
    const char* what;
    std::string file;
    const char* error;  // expected parse error text, or null
  } cases[] = {
      {"empty", "", nullptr},
      {"short header", "MThd", nullptr},
      {"not MThd", "MThx" + hdr.substr(4), nullptr},
      {"header length 7", "MThd" + midi_test::Be32(7) + Bytes({0, 1, 0, 1, 0, 96, 0}), nullptr},
      {"chunk not MTrk", hdr + "MTrx" + midi_test::Be32(4) + kEnd, nullptr},
      {"chunk past the end", hdr + "MTrk" + midi_test::Be32(100) + kEnd, nullptr},
      {"missing chunk", hdr, nullptr},
      {"five-byte delta", Smf(96, {Bytes({0x81, 0x80, 0x80, 0x80, 0x00}) + kEnd}), nullptr},
      {"division 0", Smf(0, {kEnd}), nullptr},
      {"running status", Smf(96, {Bytes({0x00, 0x3C, 0x64}) + kEnd}), "Reference to missing running status."},
      {"huge SysEx", Smf(96, {Bytes({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01}) + kEnd}), "SysEx event truncated"},
      {"SysEx length", Smf(96, {Bytes({0x00, 0xF0})}), "SysEx event truncated (length)"},
      {"meta length", Smf(96, {Bytes({0x00, 0xFF, 0x01})}), "Meta event truncated (length)"},
      {"meta data", Smf(96, {Bytes({0x00, 0xFF, 0x01, 0x10, 0x41})}), "Meta event truncated"},
      {"bad status", Smf(96, {Bytes({0x00, 0xF4, 0x00}) + kEnd}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe p(&sink_);
    EXPECT_FALSE(p.Load(c.file));
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.DataBlocks(), 0u);
    // A null error means the load fails without a call to OnParseError; otherwise exactly one text
    // is reported.
    if (c.error) {
      ASSERT_EQ(p.parse_errors.size(), 1u);
      EXPECT_EQ(p.parse_errors[0], c.error);
    } else {
      EXPECT_TRUE(p.parse_errors.empty());
    }
    // Tied to HasStream and not to the case: a refused file may still have left a stream open, and
    // Play then answers 1.
    EXPECT_EQ(p.Play(0), p.HasStream() ? 1 : 0);
  }
}

TEST_F(MidiPlayerTest, SecondFileRefusedAndLongestDeltaAccepted) {
  Probe p(&sink_);
  // FF FF FF 7F is the largest four-byte delta: 28 one bits, 0x0FFFFFFF.
  std::string f = Smf(96, {Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64}) + kEnd});
  ASSERT_TRUE(p.Load(f));
  EXPECT_EQ(p.BufferEvents(0), (std::vector<E>{{0x0FFFFFFF, 0, 0x643C90}}));
  // A player takes one song for its lifetime; even the same file is turned down the second time.
  EXPECT_FALSE(p.Load(f));
}

// ------------------------------------------------------------ playing

const std::string kThreeNotes = Smf(96, {kTempo500k + Bytes({0x00, 0x90, 0x3C, 0x64,  // 0 ms
                                                             0x30, 0x3C, 0x00,        // 250 ms
                                                             0x30, 0x90, 0x3E, 0x64}) +  // 500 ms
                                         kEnd});

TEST_F(MidiPlayerTest, SongEndsByItselfAndPlaysAgainFromTheStart) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(kThreeNotes));
  ASSERT_EQ(p.Play(0), 1);
  EXPECT_TRUE(p.IsPlaying());
  uint32_t t = PlayOut(p);
  // Not before the last note; after it only as late as the player's thread
  // catches up with the virtual clock, which a loaded machine delays.
  EXPECT_GE(t, 500u);
  EXPECT_LT(t, 5000u);
  EXPECT_FALSE(p.IsPlaying());
  // Only the notes reach the sink's message list; the tempo event in front of them is not among
  // them.
  EXPECT_EQ(sink_.messages(), (std::vector<uint32_t>{0x643C90, 0x3C90, 0x643E90}));
  EXPECT_TRUE(p.HasStream());  // reopened for the next play
  ASSERT_EQ(p.Play(0), 1);
  PlayOut(p);
  EXPECT_EQ(sink_.size(), 6u);
  EXPECT_EQ(sink_.messages()[3], 0x643C90u);
}

TEST_F(MidiPlayerTest, LoopingSongGoesOn) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(kThreeNotes));
  ASSERT_EQ(p.Play(1), 1);
  // Getting the full limit back means that no poll in 1500 ms found the player stopped.
  EXPECT_EQ(PlayOut(p, 1500), 1500u);
  EXPECT_TRUE(p.IsPlaying());
  // The last note of a round falls at 500 ms, so 1500 ms leave room for at least two rounds of
  // three messages.
  EXPECT_GE(sink_.size(), 6u);
  EXPECT_EQ(p.Stop(0), 1);
  EXPECT_FALSE(p.IsPlaying());
}

TEST_F(MidiPlayerTest, StopPauseAndResume) {
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(kThreeNotes));
  EXPECT_EQ(p.Pause(), 0);
  EXPECT_FALSE(p.IsPaused());  // not playing: nothing to pause
  ASSERT_EQ(p.Play(0), 1);
  // The first note is due at 0 ms, so the clock need not move; this waits in real time for the
  // player's thread.
  ASSERT_TRUE(qp_test::WaitUntil([&] { return sink_.size() == 1; }, qp_test::milliseconds(2000)));
  p.Pause();
  EXPECT_TRUE(p.IsPaused());
  clock_.Advance(5000);
  ASSERT_TRUE(p.WaitSettled(10000));
  EXPECT_EQ(sink_.size(), 1u) << "a paused player played on";
  EXPECT_EQ(p.Play(0), 1);  // a paused player resumes
  EXPECT_FALSE(p.IsPaused());
  // The 5000 ms spent paused do not count. 260 ms more reach the note-off at 250 ms but not the
  // note at 500 ms.
  clock_.Advance(260);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return sink_.size() == 2; }, qp_test::milliseconds(2000)));

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.Stop(1), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));  // not the 2 s time-out
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(p.CallbackState(), MidiStreamPlayer::kStateRunning);
  EXPECT_TRUE(p.HasStream());
  EXPECT_EQ(p.Stop(1), 1);  // stopping a stopped player is harmless
  ASSERT_EQ(p.Play(0), 1);
  PlayOut(p);
  EXPECT_FALSE(p.IsPlaying());
}

TEST_F(MidiPlayerTest, VolumeControllersSetChannelVolumes) {
  // Declared before the probe so that it outlives it: the probe still stops its playing in its
  // destructor.
  Window w;
  Probe p(&sink_);
  ASSERT_TRUE(p.Load(Smf(96, {Bytes({0x00, 0xB2, 0x07, 0x7F, 0x30, 0xB2, 0x07, 0x40, 0x00, 0xB3, 0x0A, 0x40}) + kEnd}),
                     &w));
  // The top byte 0x40 is set on the two volume changes (controller 7) and not on controller 0x0A.
  // In the Windows stream format this flag asks for a callback when the event is played, and that
  // is how the player learns the volume.
  EXPECT_EQ(p.BufferEvents(0), (std::vector<E>{{0, 0, 0x407F07B2}, {48, 0, 0x404007B2}, {0, 0, 0x400AB3}}));
  ASSERT_EQ(p.Play(0), 1);
  PlayOut(p);
  // Volumes are percentages of 127: 0x40 is 64, and 64 * 100 / 127 gives 50.
  EXPECT_EQ(p.ChannelVolume(2), 50u);
  EXPECT_EQ(p.ChannelVolume(3), 100u);
  std::lock_guard<std::mutex> lk(w.mu);
  ASSERT_EQ(w.posts.size(), 2u);
  EXPECT_EQ(w.posts[0].m, kMidiVolumeNotice);
  EXPECT_EQ(w.posts[0].w, reinterpret_cast<uintptr_t>(static_cast<MidiStreamPlayer*>(&p)));
  // The low 16 bits carry the channel and the high 16 bits the percentage.
  EXPECT_EQ(w.posts[0].l, 2u | 100u << 16);
  EXPECT_EQ(w.posts[1].l, 2u | 50u << 16);
}

TEST_F(MidiPlayerTest, DestroyedWhilePlaying) {
  auto p = std::make_unique<Probe>(&sink_);
  // The last of 300 notes lies at tick 1196, about 6.2 s in, so the song is far from over when the
  // player goes.
  ASSERT_TRUE(p->Load(EveryFourTicks(300)));
  ASSERT_EQ(p->Play(0), 1);
  clock_.Advance(100);
  ASSERT_TRUE(p->WaitSettled(10000));
  ASSERT_GT(sink_.size(), 0u) << "nothing sounded before the player went";
  p.reset();
  // The notes still sounding are silenced, and the stream's thread has ended
  // with the player: nothing plays on.
  EXPECT_GE(sink_.notes_off_.load(), 1);
  const size_t played = sink_.size();
  clock_.Advance(1000);
  EXPECT_EQ(sink_.size(), played);
}

}  // namespace
