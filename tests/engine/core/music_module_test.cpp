#include "pump_until.h"
#include "process_scopes.h"
#include "engine/core/audio/music_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/modules/game_core.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/util/engine_log.h"
#include "platform/files/files.h"
#include "tests/engine/core/midi_test_util.h"
#include "temp_dir.h"

namespace {

using midi_test::Bytes;
using midi_test::Smf;

// Module 1002 as far as the notify events go: takes and frees them.
class FakeObjects : public EngineModule {
 public:
  // Interval 0 lets it run on every pass in which core time has moved, so one millisecond is
  // enough to deliver.
  FakeObjects() { SetInterval(0); }
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override {
    DrainMessages();
    return 1;
  }
  // Answers under the object module's own id, so that the events the music module posts find their
  // way here.
  uint32_t GetID() const override { return kObjectModuleId; }
  const char* GetName() const override { return "ObjectModule"; }
  int32_t OnMessage(uint32_t message, uintptr_t w, uintptr_t l) override {
    if (message == module_msg::kDeliverHeapEvent) {
      // The message carries a pointer to an event on the heap, and the receiver has to free it.
      // The copy in `events` is what the tests look at.
      auto* e = reinterpret_cast<EngineEvent*>(w);
      events.push_back(*e);
      EXPECT_EQ(l, 0u);
      delete e;
    }
    return QUILLMOSS_RETURN_OK;
  }
  std::vector<EngineEvent> events;
};

// The length is given because the text has zero bytes in it and would otherwise end after five
// characters. It is a bare header without samples; the playing time comes from the device.
const std::string kWav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
constexpr uint32_t kSoundMs = 250;

class MusicModuleTest : public ::testing::Test {
 protected:
  // The clock and the audio device must be in place before a music module starts, as it opens the
  // device while loading. The resource module comes first for the same reason: without it the
  // music module refuses to load.
  void SetUp() override {
    folder_.emplace(dir_.path());
    clock_scope_.emplace(&clock_);
    plat::SetAudioDevice(&audio_);
    core_ = std::make_unique<GameCore>();
    res_ = new ResourceModule;
    objects_ = new FakeObjects;
    ASSERT_EQ(core_->LoadModule(res_, 1, 1), QUILLMOSS_RETURN_OK);
    ASSERT_EQ(core_->LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    Add("sounds\\Snd_Pass.wav", kWav);
    ASSERT_TRUE(plat::WriteWholeFile(dir_.File("Snd_HitCard.ogg"), "OggS-----"));
    res_->LoadFile(dir_.File("Snd_HitCard.ogg"));  // read again from the file when asked again
    Add("broken.wav", "not a sound at all");
  }
  void TearDown() override {
    // The core goes first, since its modules may still use the device and the clock while they
    // shut down.
    core_.reset();
    plat::SetAudioDevice(nullptr);
    clock_scope_.reset();
    folder_.reset();
  }
  void Add(const std::string& name, const std::string& bytes) {
    res_->RegisterMemory(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // Gives null if the core refuses the module. Disabling it keeps RunModules in Delivered() from
  // running it too, so that plays are counted only where a test calls Run.
  MusicModule* LoadMusic() {
    auto* m = new MusicModule;
    if (core_->LoadModule(m, 1, 0) != QUILLMOSS_RETURN_OK) return nullptr;
    m->Disable();  // the tests run it themselves
    return m;
  }
  // Lets the sounds play on for `ms` and runs the module once.
  void PlayOn(MusicModule* m, uint32_t ms) {
    clock_.Advance(ms);
    m->Run();
  }
  // Delivers what was posted to ObjectModule.
  std::vector<EngineEvent> Delivered() {
    clock_.Advance(1);  // ObjectModule runs when core time has moved
    core_->RunModules();
    // The list is never cleared, so later checks in a test see the running total and not just the
    // new events.
    return objects_->events;
  }

  TempDir dir_;
  std::optional<qp_test::ProgramFolderScope> folder_;
  midi_test::SharedClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  // Declared before the core, so that it is still there when the core is destroyed.
  plat::NullAudioDevice audio_{kSoundMs};
  std::unique_ptr<GameCore> core_;
  ResourceModule* res_ = nullptr;
  FakeObjects* objects_ = nullptr;
};

TEST_F(MusicModuleTest, NoModuleWithoutResourcesOrOutput) {
  {
    // This core has no resource module, which alone is enough for the load to fail.
    GameCore bare;
    EXPECT_EQ(bare.LoadModule(new MusicModule, 1, 0), QUILLMOSS_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(bare.FindModule(MusicModule::kId), nullptr);
  }
  audio_.set_fail_init(true);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(core_->LoadModule(new MusicModule, 1, 0), QUILLMOSS_RETURN_MODULE_INITIAL_FAILD);
  // Without a device the user is told once, in the terminal and the log.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "wvbn: no sound device: sounds are off\n");
  const std::string log = plat::ReadWholeFile(GameLogPath(clock_.Now())).value_or("");
  EXPECT_NE(log.find("no sound device: sounds are off"), std::string::npos) << log;
  EXPECT_EQ(core_->FindModule(MusicModule::kId), nullptr);
  audio_.set_fail_init(false);
  MusicModule* m = LoadMusic();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(core_->FindModule(MusicModule::kId), m);
  EXPECT_EQ(m->GetInterval(), 100u);
  EXPECT_EQ(m->GetMaxQueue(), 8096u);
  EXPECT_EQ(m->OnMessage(1019, 0, 0), 1);
  EXPECT_STREQ(m->GetName(), "MusicModule");
}

TEST_F(MusicModuleTest, PlaysCountedOnceThreeTimesAndForEver) {
  struct Case {
    // 0 means for ever. The call itself makes the first start and each finished round one more
    // while plays remain: 3 plays have started 3 times after 2 rounds, with the last still
    // sounding and its record kept. The third round only removes the record.
    int32_t plays;
    uint32_t rounds;         // sound lengths played through
    uint32_t starts;         // expected starts of the stream after them
    bool record_left;
  } cases[] = {{1, 1, 1, false}, {3, 2, 3, true}, {3, 3, 3, false}, {0, 10, 11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plays);
    MusicModule* m = LoadMusic();
    uint32_t ch = m->PlaySoundByName("Snd_Pass", c.plays, nullptr);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(m->IsChannelActive(ch), plat::kAudioPlaying);
    for (uint32_t i = 0; i < c.rounds; ++i) PlayOn(m, kSoundMs);
    EXPECT_EQ(audio_.Starts(ch), c.starts);
    EXPECT_EQ(m->PlayRecordCount(), c.record_left ? 1u : 0u);
    // Unloading gives the next case a new module without records.
    EXPECT_EQ(core_->UnloadModule(MusicModule::kId), QUILLMOSS_RETURN_OK);
  }
}

TEST_F(MusicModuleTest, NotifyPostedOnceAtTheEndOrOnStop) {
  MusicModule* m = LoadMusic();
  // The fields are target, code and two parameters. A code of 0 stands for no event.
  EngineEvent done{7, 80000001, 3, 4}, none{7, 0, 0, 0};
  uint32_t ch = m->PlaySoundByName("Snd_Pass", 2, &done);
  m->PlaySoundByName("Snd_HitCard", 1, &none);
  PlayOn(m, kSoundMs);
  EXPECT_TRUE(Delivered().empty());  // one play still to come
  PlayOn(m, kSoundMs);
  // One round more than the two plays need, to show that the event is not posted again.
  PlayOn(m, kSoundMs);
  auto ev = Delivered();
  ASSERT_EQ(ev.size(), 1u);  // the code-0 event posts nothing
  EXPECT_EQ(ev[0].target, 7u);
  EXPECT_EQ(ev[0].code, 80000001u);
  EXPECT_EQ(ev[0].param1, 3u);
  EXPECT_EQ(ev[0].param2, 4u);
  EXPECT_EQ(m->PlayRecordCount(), 0u);

  m->PlaySoundByName("Snd_Pass", 5, &done);
  // The second play reuses the loaded stream, so the channel from the first call is still the
  // right one.
  m->StopChannel(ch);
  EXPECT_EQ(m->IsChannelActive(ch), 0u);
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  PlayOn(m, kSoundMs);
  // One event from the song that ended and one from the stop, although four of the five plays were
  // still to come.
  EXPECT_EQ(Delivered().size(), 2u);

  m->PlaySoundByName("Snd_Pass", 0, &done);
  m->PlaySoundByName("Snd_HitCard", 0, &done);
  m->StopAll();
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  // StopAll posts for each record it ends: two more on top of the two before.
  EXPECT_EQ(Delivered().size(), 4u);
  m->StopChannel(ch);  // no record left: nothing more
  EXPECT_EQ(Delivered().size(), 4u);
}

TEST_F(MusicModuleTest, StreamsAreLoadedOnceAndReused) {
  MusicModule* m = LoadMusic();
  uint32_t a = m->PlaySoundByName("Snd_HitCard", 1, nullptr);
  uint32_t b = m->PlaySoundByName("sounds\\Snd_HitCard.wav", 1, nullptr);  // same title, same key
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(m->SoundCount(), 1u);
  EXPECT_EQ(audio_.Starts(a), 1u);  // the second play found it playing
  PlayOn(m, kSoundMs);
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  // The stream stays loaded after its sound has ended, so the same channel comes back and is just
  // started again.
  EXPECT_EQ(m->PlaySoundByName("Snd_HitCard", 1, nullptr), a);
  EXPECT_EQ(audio_.Starts(a), 2u);

  m->UnloadSound("Snd_HitCard");
  EXPECT_EQ(m->SoundCount(), 0u);
  EXPECT_EQ(m->IsChannelActive(a), 0u);  // the freed stream reads as stopped
  // The record outlives the unloading. The next Run finds its channel stopped and drops it,
  // however little time has passed.
  PlayOn(m, 10);
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  // The resource came from a file and can be read again, so the sound loads once more, as a new
  // stream.
  uint32_t c = m->PlaySoundByName("Snd_HitCard", 1, nullptr);
  EXPECT_NE(c, a);
}

TEST_F(MusicModuleTest, UnknownAndUndecodableSoundsPlayNothing) {
  MusicModule* m = LoadMusic();
  EXPECT_EQ(m->PlaySoundByName("NoSuchSound", 1, nullptr), 0u);
  // This resource is found but the device cannot decode it. Neither a table entry nor a record may
  // remain, or later plays would get channel 0 from the table.
  EXPECT_EQ(m->PlaySoundByName("broken", 1, nullptr), 0u);
  EXPECT_EQ(m->SoundCount(), 0u);  // not kept as stream 0
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  EXPECT_EQ(m->GetMidiPlayer(), nullptr);
  EXPECT_EQ(audio_.LiveStreams(), 0u);
}

TEST_F(MusicModuleTest, MuteStopsPlayAndUnloadByName) {
  MusicModule* m = LoadMusic();
  uint32_t ch = m->PlaySoundByName("Snd_Pass", 1, nullptr);
  m->SetMute(1);
  EXPECT_EQ(m->PlaySoundByName("Snd_HitCard", 1, nullptr), 0u);
  m->UnloadSound("Snd_Pass");
  // While muted, unloading by name does nothing either: the one sound loaded before is still
  // there.
  EXPECT_EQ(m->SoundCount(), 1u);
  EXPECT_EQ(m->IsChannelActive(ch), plat::kAudioPlaying);  // what plays goes on
  m->SetMute(0);
  EXPECT_NE(m->PlaySoundByName("Snd_HitCard", 1, nullptr), 0u);
}

TEST_F(MusicModuleTest, PauseResumeVolumeAndRelease) {
  MusicModule* m = LoadMusic();
  uint32_t ch = m->PlaySoundByName("Snd_Pass", 1, nullptr);
  m->PauseChannel(ch);
  // Four sound lengths go by, yet the play is not used up.
  PlayOn(m, 1000);  // a paused channel is active and not counted
  EXPECT_EQ(m->IsChannelActive(ch), plat::kAudioPaused);
  EXPECT_EQ(m->PlayRecordCount(), 1u);
  m->ResumeChannel(ch, 0);
  PlayOn(m, kSoundMs);
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  m->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(m->GetVolume(), 0.5f);
  // Called directly, so the module object lives on without its library. Its calls must still
  // answer, with 0 for a play and for a channel's state.
  m->Release();
  EXPECT_FALSE(m->IsLibraryLoaded());
  EXPECT_EQ(m->SoundCount(), 0u);
  EXPECT_EQ(m->PlaySoundByName("Snd_Pass", 1, nullptr), 0u);
  EXPECT_EQ(m->IsChannelActive(ch), 0u);
}

// ------------------------------------------------------------ MIDI

const std::string kTempo500k = Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
const std::string kEnd = Bytes({0x00, 0xFF, 0x2F, 0x00});
// Two notes, 250 ms apart.
const std::string kSong = Smf(96, {kTempo500k + Bytes({0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00}) + kEnd});

class MusicMidiTest : public MusicModuleTest {
 protected:
  // The base fixture has to come first because Add needs the resource module it creates.
  void SetUp() override {
    MusicModuleTest::SetUp();
    Add("music\\default.mid", kSong);
    // 48 ticks to the quarter instead of 96, so that a test can tell by Division() which song the
    // player holds.
    Add("other.mid", Smf(48, {kEnd}));
    // The first four bytes make it look like MIDI, so it gets as far as the player, which then
    // refuses it.
    Add("junk.mid", "MThd but nothing more");
    Add("long.midi", kSong);
  }
};

TEST_F(MusicMidiTest, MidiPlaysOnChannelZeroAndIsCounted) {
  MusicModule* m = LoadMusic();
  EngineEvent done{9, 80000002, 0, 0};
  // MIDI returns 0 on success too, the same value as a failed play. Only the player and the record
  // show that it started.
  EXPECT_EQ(m->PlaySoundByName("default", 2, &done), 0u);  // no channel for MIDI
  ASSERT_NE(m->GetMidiPlayer(), nullptr);
  EXPECT_EQ(m->IsChannelActive(0), 1u);
  ASSERT_EQ(m->PlayRecordCount(), 1u);
  EXPECT_EQ(m->FirstPlayRecord()->channel, 0u);
  EXPECT_EQ(m->SoundCount(), 0u);
  // Moves virtual time in steps, running the module, until the song is over.
  ASSERT_TRUE(qp_test::PumpVirtualUntil(
      [&] {
        // Run has to go on during the wait, as it is what starts the second play and counts the
        // record down.
        m->Run();
        return m->PlayRecordCount() == 0;
      },
      [&] {
        // The short real sleep lets the player's thread keep up with the virtual clock.
        clock_.Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      5000));
  auto ev = Delivered();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, 80000002u);
  EXPECT_EQ(m->IsChannelActive(0), 0u);
}

TEST_F(MusicMidiTest, StopKeepsTheRecordStopAllEndsIt) {
  MusicModule* m = LoadMusic();
  m->PlaySoundByName("default", 0, nullptr);
  // Unlike a sound's channel, channel 0 only has its player stopped here and keeps its record, so
  // the next Run takes it for a finished round.
  m->StopChannel(0);
  EXPECT_EQ(m->IsChannelActive(0), 0u);
  EXPECT_EQ(m->PlayRecordCount(), 1u);
  m->Run();  // plays left: started again
  EXPECT_EQ(m->IsChannelActive(0), 1u);
  m->PauseChannel(0);
  EXPECT_TRUE(m->GetMidiPlayer()->IsPaused());
  m->ResumeChannel(0, 1);
  EXPECT_FALSE(m->GetMidiPlayer()->IsPaused());
  m->StopAll();
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  EXPECT_EQ(m->IsChannelActive(0), 0u);
  // With the record gone there is nothing left to start again.
  m->Run();
  EXPECT_EQ(m->IsChannelActive(0), 0u);
}

TEST_F(MusicMidiTest, SecondMidiReplacesTheFirst) {
  MusicModule* m = LoadMusic();
  m->PlaySoundByName("default", 0, nullptr);
  ASSERT_EQ(m->GetMidiPlayer()->Division(), 96u);
  m->PlaySoundByName("other", 1, nullptr);
  ASSERT_NE(m->GetMidiPlayer(), nullptr);
  EXPECT_EQ(m->GetMidiPlayer()->Division(), 48u);
  EXPECT_EQ(m->PlayRecordCount(), 2u);  // both records now apply to the new player
  // A name missing from the sound table is taken to mean the music, whatever the name is.
  m->UnloadSound("NotLoaded");  // not in the table: the MIDI player goes
  EXPECT_EQ(m->GetMidiPlayer(), nullptr);
  EXPECT_EQ(m->IsChannelActive(0), 0u);
  m->StopChannel(0);  // without a player it takes a record of channel 0 like any channel
  EXPECT_EQ(m->PlayRecordCount(), 1u);
  // A memory block cannot be read again, so it kept its bytes: the music starts again.
  m->PlaySoundByName("default", 1, nullptr);
  ASSERT_NE(m->GetMidiPlayer(), nullptr);
  EXPECT_TRUE(m->GetMidiPlayer()->IsPlaying());
}

TEST_F(MusicMidiTest, RefusedMidiAndMidiExtension) {
  MusicModule* m = LoadMusic();
  EXPECT_EQ(m->PlaySoundByName("junk", 1, nullptr), 0u);
  // The refused file leaves a player without a stream, and the play is recorded all the same.
  ASSERT_NE(m->GetMidiPlayer(), nullptr);
  EXPECT_FALSE(m->GetMidiPlayer()->HasStream());
  EXPECT_EQ(m->PlayRecordCount(), 1u);
  m->Run();  // the player never started: its record is counted down
  EXPECT_EQ(m->PlayRecordCount(), 0u);
  // The name is looked up with the common sound suffix, which ".mid" is mapped to and ".midi" is
  // not. So nothing is found, and unlike the junk file it leaves no record.
  EXPECT_EQ(m->PlaySoundByName("long", 1, nullptr), 0u);  // ".midi" keeps its own suffix
  EXPECT_EQ(m->PlayRecordCount(), 0u);
}

}  // namespace
