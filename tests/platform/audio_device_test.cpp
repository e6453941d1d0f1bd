/*
 * Checks audio playback on three kinds of output: the null device under a clock moved by hand,
 * SDL's mixer on its dummy driver, and the same mixer writing into a file. Streams are numbers
 * handed out by StreamCreate, where 0 means refused, and once a device is freed its old numbers
 * are dead and no new ones are given. State calls alone do not prove that anything was rendered,
 * so the SDL tests also watch the mixer's thread and the written samples. MIDI music finds its
 * device through the process-wide pointer, so SetAudioDevice has to come before MidiStream::Open.
 */
#include "pump_until.h"
#include "process_scopes.h"
#include "scoped_env.h"
#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include <optional>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/audio/midi_stream.h"
#include "temp_dir.h"

namespace {

// A 16-bit mono WAV of a sine tone.
std::string MakeWav(int ms, int rate = 22050) {
  // Whole samples only: 10 ms at 22050 Hz gives 220, and 50 ms gives 1102 with the half sample
  // dropped.
  int n = rate * ms / 1000;
  // Writes the low byte first whatever the machine's byte order, as WAV files require.
  auto put32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += char(v >> (8 * i)); };
  auto put16 = [](std::string& s, uint16_t v) { s += char(v); s += char(v >> 8); };
  std::string w = "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36, plus two bytes a sample. For 220 samples that is 476.
  put32(w, 36 + n * 2);
  w += "WAVEfmt ";
  // A 16-byte format body: PCM, one channel, the sample rate, bytes per second, 2 bytes per sample
  // frame and 16 bits per sample.
  put32(w, 16);
  put16(w, 1);
  put16(w, 1);
  put32(w, rate);
  put32(w, rate * 2);
  put16(w, 2);
  put16(w, 16);
  w += "data";
  put32(w, n * 2);
  // A 440 Hz tone at 12000 out of 32767 does not clip, and very few of its samples are zero, which
  // matters where the non-silent ones are counted.
  for (int i = 0; i < n; ++i) put16(w, uint16_t(int16_t(12000 * std::sin(i * 2 * 3.14159 * 440 / rate))));
  return w;
}

class NullAudio : public ::testing::Test {
 protected:
  // The manual clock goes in before Init, so that the device measures time on it alone, and
  // TearDown takes it out while clock_ still exists.
  void SetUp() override { clock_scope_.emplace(&clock_); ASSERT_TRUE(dev_.Init()); }
  void TearDown() override { clock_scope_.reset(); }
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  // Every stream on this device lasts 300 ms whatever its data holds; the WAV below is only 10 ms
  // long, yet the tests expect an end at 300.
  plat::NullAudioDevice dev_{300};
  std::string wav_ = MakeWav(10);
};

TEST_F(NullAudio, RecognisedBytesOnly) {
  // The lengths are passed separately because junk contains zero bytes, at which a C string would
  // end.
  const char ogg[] = "OggS....", junk[] = "MThd\0\0\0\6";
  EXPECT_NE(dev_.StreamCreate(wav_.data(), wav_.size()), 0u);
  EXPECT_NE(dev_.StreamCreate(ogg, 8), 0u);
  EXPECT_EQ(dev_.StreamCreate(junk, 8), 0u);
  EXPECT_EQ(dev_.StreamCreate(nullptr, 0), 0u);
  EXPECT_EQ(dev_.LiveStreams(), 2u);
}

TEST_F(NullAudio, StreamEndsAfterItsLengthAndPauseHoldsTime) {
  plat::AudioStream s = dev_.StreamCreate(wav_.data(), wav_.size());
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioStopped);
  ASSERT_TRUE(dev_.Play(s, false));
  clock_.Advance(100);
  ASSERT_TRUE(dev_.Pause(s));
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioPaused);
  clock_.Advance(1000);  // paused time does not count
  ASSERT_TRUE(dev_.Play(s, false));
  // 100 ms before the pause and 199 after it make 299, one short of the stream's 300, so the next
  // single millisecond ends it.
  clock_.Advance(199);
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioPlaying);
  clock_.Advance(1);
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioStopped);
  EXPECT_EQ(dev_.Starts(s), 1u);
}

TEST_F(NullAudio, PlayWithoutRestartGoesOnAndEndedStreamStartsAgain) {
  plat::AudioStream s = dev_.StreamCreate(wav_.data(), wav_.size());
  ASSERT_TRUE(dev_.Play(s, false));
  clock_.Advance(200);
  // Had this call started over, the stream would still be playing 100 ms later; 200 + 100 = 300
  // shows that it kept its position and did not count as a new start.
  ASSERT_TRUE(dev_.Play(s, false));  // goes on
  clock_.Advance(100);
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioStopped);
  ASSERT_TRUE(dev_.Play(s, false));  // from the start again
  EXPECT_EQ(dev_.Starts(s), 2u);
  clock_.Advance(200);
  // With restart the position drops from 200 back to 0, so 200 ms later the stream is still
  // playing. Going on would have put it at 400, past the end.
  ASSERT_TRUE(dev_.Play(s, true));
  clock_.Advance(200);
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioPlaying);
  EXPECT_EQ(dev_.Starts(s), 3u);
  ASSERT_TRUE(dev_.StopStream(s));
  EXPECT_EQ(dev_.IsActive(s), plat::kAudioStopped);
}

TEST_F(NullAudio, FreedAndUnknownHandlesAreRefused) {
  plat::AudioStream s = dev_.StreamCreate(wav_.data(), wav_.size());
  ASSERT_TRUE(dev_.Play(s, false));
  ASSERT_TRUE(dev_.StreamFree(s));
  // A freed handle, the null handle and one that was never issued behave alike: the calls return
  // false, and the state reads as stopped.
  for (plat::AudioStream h : {s, 0u, 12345u}) {
    EXPECT_FALSE(dev_.StreamFree(h));
    EXPECT_FALSE(dev_.Play(h, true));
    EXPECT_FALSE(dev_.Pause(h));
    EXPECT_FALSE(dev_.StopStream(h));
    EXPECT_EQ(dev_.IsActive(h), plat::kAudioStopped);
  }
  plat::AudioStream t = dev_.StreamCreate(wav_.data(), wav_.size());
  EXPECT_NE(t, s);  // handles are not reused
  dev_.Free();
  EXPECT_EQ(dev_.LiveStreams(), 0u);
  EXPECT_EQ(dev_.StreamCreate(wav_.data(), wav_.size()), 0u);
}

TEST(AudioDevice, ProcessWideDeviceCanBeReplaced) {
  plat::NullAudioDevice null;
  plat::SetAudioDevice(&null);
  EXPECT_EQ(&plat::GetAudioDevice(), &null);
  // The global pointer refers to a local object, so it has to be reset before that object goes;
  // null brings back some other default device.
  plat::SetAudioDevice(nullptr);
  EXPECT_NE(&plat::GetAudioDevice(), &null);
}

// The mixer on SDL's dummy driver: channel states.
TEST(SdlAudio, ChannelStatesAndFreedHandles) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto dev = plat::MakeSdlAudioDevice();
  ASSERT_TRUE(dev->Init());
  // Two seconds, long enough that the sound does not end by itself while its states are checked.
  std::string wav = MakeWav(2000);
  plat::AudioStream s = dev->StreamCreate(wav.data(), wav.size());
  ASSERT_NE(s, 0u);
  EXPECT_EQ(dev->IsActive(s), plat::kAudioStopped);
  // Pausing a stream that has not been started is refused, unlike the pause below after Play.
  EXPECT_FALSE(dev->Pause(s));
  ASSERT_TRUE(dev->Play(s, false));
  EXPECT_EQ(dev->IsActive(s), plat::kAudioPlaying);
  ASSERT_TRUE(dev->Pause(s));
  EXPECT_EQ(dev->IsActive(s), plat::kAudioPaused);
  ASSERT_TRUE(dev->Play(s, false));
  EXPECT_EQ(dev->IsActive(s), plat::kAudioPlaying);
  ASSERT_TRUE(dev->StopStream(s));
  EXPECT_EQ(dev->IsActive(s), plat::kAudioStopped);
  ASSERT_TRUE(dev->SetVolume(0.25f));
  EXPECT_FLOAT_EQ(dev->GetVolume(), 0.25f);
  // Many at once: the mixer grows its channels.
  std::vector<plat::AudioStream> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(dev->StreamCreate(wav.data(), wav.size()));
    ASSERT_TRUE(dev->Play(many.back(), false));
  }
  for (plat::AudioStream m : many) EXPECT_EQ(dev->IsActive(m), plat::kAudioPlaying);
  ASSERT_TRUE(dev->StreamFree(s));
  EXPECT_FALSE(dev->Play(s, true));
  EXPECT_FALSE(dev->StopStream(s));
  EXPECT_EQ(dev->IsActive(s), plat::kAudioStopped);
  dev->Free();
  EXPECT_FALSE(dev->IsInitialized());
  EXPECT_EQ(dev->IsActive(many[0]), plat::kAudioStopped);
  EXPECT_EQ(dev->StreamCreate(wav.data(), wav.size()), 0u);
}

// SDL's mixer threads of this process (SDL names them SDLAudio...).
int MixerThreads() {
  int n = 0;
  std::error_code ec;
  // Linux lists a directory for each thread here, with its name in comm. The error code keeps a
  // failed listing from throwing, and a thread that ends before its name is read is skipped.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    auto comm = plat::ReadWholeFile((task.path() / "comm").string());
    if (comm && std::string(comm->begin(), comm->end()).rfind("SDLAudio", 0) == 0) ++n;
  }
  return n;
}

// An open output keeps the mixer's thread waking to render silence: it is
// closed once nothing plays, and the next sound opens it again and is heard.
TEST(SdlAudio, OutputRunsOnlyWhileSoundsPlay) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto dev = plat::MakeSdlAudioDevice();
  ASSERT_TRUE(dev->Init());
  std::string wav = MakeWav(100);
  plat::AudioStream s = dev->StreamCreate(wav.data(), wav.size());
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(dev->SetVolume(0.5f));
  const auto wait = qp_test::milliseconds(15000);
  ASSERT_TRUE(qp_test::WaitUntil([] { return MixerThreads() == 0; }, wait)) << "the idle output stays open";
  // The second round proves that an output closed after the first can be opened and closed again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(dev->Play(s, true));
    EXPECT_EQ(dev->IsActive(s), plat::kAudioPlaying);
    // The thread names itself once it runs.
    EXPECT_TRUE(qp_test::WaitUntil([] { return MixerThreads() == 1; }, wait));
    // The volume was set before the output was closed and reopened, and must survive that.
    EXPECT_FLOAT_EQ(dev->GetVolume(), 0.5f);
    ASSERT_TRUE(qp_test::WaitUntil([&] { return dev->IsActive(s) == plat::kAudioStopped; }, wait));
    ASSERT_TRUE(qp_test::WaitUntil([] { return MixerThreads() == 0; }, wait)) << "round " << round;
    EXPECT_EQ(dev->IsActive(s), plat::kAudioStopped);
  }
  // Music holds the output open while its stream is open, and lets it go with it.
  plat::SetAudioDevice(dev.get());
  std::unique_ptr<plat::MidiStream> midi;
  ASSERT_EQ(plat::MidiStream::Open(&midi, nullptr, nullptr), plat::kMidiOk);
  // Opening the music is enough to open the output; no notes have been queued and Restart has not
  // been called.
  EXPECT_TRUE(qp_test::WaitUntil([] { return MixerThreads() == 1; }, wait)) << "the music has no output";
  EXPECT_EQ(midi->Close(), plat::kMidiOk);
  EXPECT_TRUE(qp_test::WaitUntil([] { return MixerThreads() == 0; }, wait)) << "the closed music holds the output";
  midi.reset();
  plat::SetAudioDevice(nullptr);
  // A sound decoded while the output is closed still plays.
  plat::AudioStream t = dev->StreamCreate(wav.data(), wav.size());
  ASSERT_NE(t, 0u);
  ASSERT_TRUE(dev->Play(t, false));
  EXPECT_EQ(dev->IsActive(t), plat::kAudioPlaying);
  // Frees the device with a sound still playing. The thread count is checked without waiting, so
  // Free must have ended the mixer's thread before it returns.
  dev->Free();
  EXPECT_EQ(MixerThreads(), 0);
}

// SDL's disk driver writes what the mixer outputs into a file.
class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = tmp_.File("out.raw");
    // SDL reads these variables when it opens its audio, so they must be set before the device is
    // made and initialised.
    driver_.emplace("SDL_AUDIODRIVER", "disk");
    file_.emplace("SDL_DISKAUDIOFILE", out_);
    delay_.emplace("SDL_DISKAUDIODELAY", "1");
    dev_ = plat::MakeSdlAudioDevice();
    ASSERT_TRUE(dev_->Init());
  }
  void TearDown() override {
    // The device goes first, while the folder it writes to and the driver variables are still in
    // place.
    dev_.reset();
    plat::SetAudioDevice(nullptr);
  }
  // Counts non-zero 16-bit samples written so far.
  size_t NonSilentSamples() {
    auto bytes = plat::ReadWholeFile(out_);
    if (!bytes) return 0;
    size_t n = 0;
    // The file may be read while the mixer is still writing, so a trailing odd byte is left out,
    // and a file that is not there yet counts as no samples.
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
      int16_t v;
      std::memcpy(&v, bytes->data() + i, 2);
      if (v != 0) ++n;
    }
    return n;
  }
  TempDir tmp_;
  std::string out_;
  std::optional<ScopedEnv> driver_, file_, delay_;
  std::unique_ptr<plat::AudioDevice> dev_;
};

TEST_F(DiskAudio, PlayedSoundWritesNonSilentSamples) {
  std::string wav = MakeWav(50);
  plat::AudioStream s = dev_->StreamCreate(wav.data(), wav.size());
  ASSERT_NE(s, 0u);
  // The tag alone is not a sound: the mixer has to decode the data, so four bytes are refused.
  EXPECT_EQ(dev_->StreamCreate("RIFF", 4), 0u);
  EXPECT_EQ(NonSilentSamples(), 0u);
  ASSERT_TRUE(dev_->Play(s, false));
  EXPECT_NE(dev_->IsActive(s), plat::kAudioStopped);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return dev_->IsActive(s) == plat::kAudioStopped; }, qp_test::milliseconds(3000)));
  dev_->Free();  // flushes the file
  // The tone itself has 1102 samples, so the bound of 1000 needs nearly all of it to have reached
  // the file.
  EXPECT_GT(NonSilentSamples(), 1000u);
  EXPECT_FALSE(dev_->Play(s, false));  // freed with the device
}

TEST_F(DiskAudio, MidiNotesAreMixedIn) {
  plat::SetAudioDevice(dev_.get());
  std::unique_ptr<plat::MidiStream> midi;
  // Static, because a lambda that captures nothing can still use it and so serve as a plain
  // callback. It is reset by hand since it would keep its value if the test were repeated.
  static std::atomic<bool> done;
  done = false;
  auto cb = [](plat::MidiStream*, uint32_t msg, void*, uintptr_t, uintptr_t) {
    if (msg == plat::kMidiDone) done = true;
  };
  ASSERT_EQ(plat::MidiStream::Open(&midi, cb, nullptr), plat::kMidiOk);
  // Each event takes three words: the delay in ticks, a stream id and the message, with its status
  // in the low byte. 0x7F3C90 is note on (0x90) for note 60 (0x3C) at velocity 127 (0x7F).
  uint32_t events[] = {0, 0, 0x7F3C90, 48, 0, 0x003C80};  // note on, then off an eighth later
  plat::MidiHeader h;
  h.data = reinterpret_cast<uint8_t*>(events);
  h.buffer_length = h.bytes_recorded = sizeof events;
  // The order matters: the header is prepared before Out queues it, and playback begins only with
  // Restart.
  ASSERT_EQ(plat::MidiStream::Prepare(&h), plat::kMidiOk);
  ASSERT_EQ(midi->Out(&h), plat::kMidiOk);
  ASSERT_EQ(midi->Restart(), plat::kMidiOk);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return done.load(); }, qp_test::milliseconds(3000)));
  // Until the mixer's output holds the note, however slow the machine.
  EXPECT_TRUE(qp_test::WaitUntil([&] { return NonSilentSamples() > 1000; }, qp_test::milliseconds(10000)));
  midi->Close();
  dev_->Free();
  EXPECT_GT(NonSilentSamples(), 1000u);
}

}  // namespace
