#pragma once
// Engine module 1004: plays the game's sounds by resource name. Short sounds
// play on audio-device streams kept in the sound table; MIDI files play on
// the one MidiStreamPlayer, which every channel operation calls channel 0.
// Each started sound has a play record that counts its plays and names the
// event posted to ObjectModule when it is over. UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/modules/engine_event.h"
#include "engine/core/modules/engine_module.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/audio/midi_stream_player.h"
#include "engine/core/util/name_hash.h"
#include "engine/core/resources/resource_module.h"
#include "platform/audio/audio_device.h"

struct SoundEntry {
  plat::AudioStream stream = 0;  // holds the decoded sound; the file's bytes are not kept
};

struct SoundPlayRecord {
  uint32_t channel = 0;     // 0 = the MIDI player
  int32_t plays_left = 0;   // plays still to come, the current one included
  EngineEvent notify;       // code 0 = none
  SoundPlayRecord* next = nullptr;
};

class MusicModule : public EngineModule {
 public:
  static constexpr uint32_t kId = 1004;
  static constexpr uint32_t kMaxQueue = 8096;
  static constexpr uint32_t kRunInterval = 100;
  static constexpr uint32_t kRecordPoolCount = 32;

  MusicModule();
  ~MusicModule() override;

  int Initial() override;
  void Release() override;
  int Run() override;
  // Playing sounds are looked at every run interval, to repeat or report them.
  uint32_t IdleFor(uint32_t /*now*/) const override {
    return HasMessages() ? 0 : head_ ? kRunInterval : kNoDeadline;
  }
  uint32_t GetID() const override { return kId; }
  const char* GetName() const override { return "MusicModule"; }
  int32_t OnMessage(uint32_t, uintptr_t, uintptr_t) override { return 1; }
  uint32_t GetMaxQueue() const override { return kMaxQueue; }

  virtual void SetMute(uint32_t flag) { muted_ = flag; }
  virtual uint32_t PlaySoundByKey(const NameHashKey& key, int32_t plays, const EngineEvent* notify);
  virtual uint32_t PlaySoundByName(std::string_view name, int32_t plays, const EngineEvent* notify);
  virtual void SetVolume(float volume);
  virtual float GetVolume();
  virtual void UnloadSound(std::string_view name);
  virtual void PauseChannel(uint32_t channel);
  virtual void StopChannel(uint32_t channel);
  virtual void ResumeChannel(uint32_t channel, int restart);
  virtual void StopAll();
  virtual uint32_t IsChannelActive(uint32_t channel);
  virtual int LoadSound(const NameHashKey& key, uint32_t* channel);
  virtual uint32_t PlayChannel(uint32_t channel, int32_t plays, const EngineEvent* notify);
  virtual int PlayMidi(int32_t plays, const EngineEvent* notify);
  virtual void NotifyFinished(const EngineEvent* notify);

  // The key a sound name plays under: its title with ".sound".
  static NameHashKey SoundKey(std::string_view name);

  uint32_t IsMuted() const { return muted_; }
  bool IsLibraryLoaded() const { return audio_ != nullptr; }
  MidiStreamPlayer* GetMidiPlayer() const { return midi_.get(); }
  size_t SoundCount() const { return sounds_.size(); }
  size_t PlayRecordCount() const;
  const SoundPlayRecord* FirstPlayRecord() const { return head_; }

 private:
  SoundPlayRecord* NewRecord();
  void FreeRecord(SoundPlayRecord* r);
  void Append(SoundPlayRecord* r);
  // Unlinks `r` (whose predecessor is `prev`, or null at the head); answers
  // the record that followed it.
  SoundPlayRecord* Unlink(SoundPlayRecord* prev, SoundPlayRecord* r);
  void FreeSounds();

  uint32_t muted_ = 0;
  float volume_ = 1.0f;
  plat::AudioDevice* audio_ = nullptr;  // the "library": null until Initial succeeds
  SoundPlayRecord* head_ = nullptr;
  MemoryPool pool_;
  ResourceModule* resources_ = nullptr;
  std::map<NameHashKey, SoundEntry, NameHashKeyOrder> sounds_;
  std::unique_ptr<MidiStreamPlayer> midi_;
};
