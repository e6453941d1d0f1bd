#include "engine/core/audio/music_module.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "engine/core/modules/game_core.h"
#include "engine/core/util/engine_log.h"
#include "engine/core/util/engine_strings.h"
#include "engine/core/modules/module_message.h"

MusicModule::MusicModule() { pool_.Init(sizeof(SoundPlayRecord), kRecordPoolCount); }

MusicModule::~MusicModule() {
  midi_.reset();
  while (head_) head_ = Unlink(nullptr, head_);
  FreeSounds();
}

NameHashKey MusicModule::SoundKey(std::string_view name) {
  return MakeNameHashKey(GetFileTitle(name) + ".sound");
}

// ------------------------------------------------------------ module

namespace {
constexpr const char* kNoSound = "no sound device: sounds are off";
}  // namespace

int MusicModule::Initial() {
  resources_ = dynamic_cast<ResourceModule*>(FindModule(kResourceModuleId));
  if (!resources_) return 0;
  plat::AudioDevice& audio = plat::GetAudioDevice();
  if (!audio.Init()) {
    // No output: the engine runs without module 1004, and the user hears why
    // once, here; the device does not look again for later sounds.
    std::fprintf(stderr, "wvbn: %s\n", kNoSound);
    WriteGameLogText(kNoSound);
    return 0;
  }
  (void)audio.Start();
  audio_ = &audio;
  volume_ = audio.GetVolume();
  SetInterval(kRunInterval);
  return 1;
}

void MusicModule::FreeSounds() {
  if (audio_)
    for (auto& [key, entry] : sounds_) audio_->StreamFree(entry.stream);
  sounds_.clear();
}

void MusicModule::Release() {
  if (audio_) {
    audio_->Stop();
    audio_->Free();  // frees every stream
    audio_ = nullptr;
  }
  sounds_.clear();
}

int MusicModule::Run() {
  SoundPlayRecord* prev = nullptr;
  for (SoundPlayRecord* r = head_; r;) {
    if (IsChannelActive(r->channel) != 0) {
      prev = r;
      r = r->next;
      continue;
    }
    // 0 wraps here, so a sound started with 0 plays on until it is stopped.
    r->plays_left = static_cast<int32_t>(static_cast<uint32_t>(r->plays_left) - 1);
    if (r->plays_left != 0) {
      ResumeChannel(r->channel, 1);
      prev = r;
      r = r->next;
      continue;
    }
    NotifyFinished(&r->notify);
    r = Unlink(prev, r);
  }
  return 1;
}

// ------------------------------------------------------------ play records

SoundPlayRecord* MusicModule::NewRecord() {
  void* p = pool_.Alloc(sizeof(SoundPlayRecord));
  if (GetCore()) GetCore()->Wake();
  return p ? new (p) SoundPlayRecord{} : nullptr;
}

void MusicModule::FreeRecord(SoundPlayRecord* r) {
  r->~SoundPlayRecord();
  pool_.Free(r);
}

void MusicModule::Append(SoundPlayRecord* r) {
  SoundPlayRecord** at = &head_;
  while (*at) at = &(*at)->next;
  *at = r;
}

SoundPlayRecord* MusicModule::Unlink(SoundPlayRecord* prev, SoundPlayRecord* r) {
  SoundPlayRecord* next = r->next;
  (prev ? prev->next : head_) = next;
  FreeRecord(r);
  return next;
}

size_t MusicModule::PlayRecordCount() const {
  size_t n = 0;
  for (const SoundPlayRecord* r = head_; r; r = r->next) ++n;
  return n;
}

void MusicModule::NotifyFinished(const EngineEvent* notify) {
  if (!notify || notify->code == 0) return;
  // ObjectModule delivers the copy on its next run and deletes it.
  auto* copy = new EngineEvent(*notify);
  PostToModule(kObjectModuleId, module_msg::kDeliverHeapEvent, reinterpret_cast<uintptr_t>(copy), 0);
}

// ------------------------------------------------------------ playing

uint32_t MusicModule::PlaySoundByName(std::string_view name, int32_t plays, const EngineEvent* notify) {
  if (!audio_ || muted_) return 0;
  return PlaySoundByKey(SoundKey(name), plays, notify);
}

uint32_t MusicModule::PlaySoundByKey(const NameHashKey& key, int32_t plays, const EngineEvent* notify) {
  auto it = sounds_.find(key);
  if (it != sounds_.end()) return PlayChannel(it->second.stream, plays, notify);
  uint32_t channel = 0;
  if (!LoadSound(key, &channel)) return 0;
  if (channel == 0) {  // a MIDI file
    PlayMidi(plays, notify);
    return 0;
  }
  return PlayChannel(channel, plays, notify);
}

int MusicModule::LoadSound(const NameHashKey& key, uint32_t* channel) {
  if (!resources_ || !resources_->HasResource(key)) return 0;
  ResourceRecord* record = resources_->GetRecord(key);
  if (!record) return 0;
  // The bytes leave a record that can read them again from its file or pack;
  // one that cannot (a memory block or a pack in memory) keeps its own.
  std::vector<uint8_t> bytes;
  if (!record->path.empty() || record->file) {
    bytes = std::move(record->data);
    record->data.clear();
    record->loaded = false;
  } else {
    bytes = record->data;
  }
  uint32_t size = std::min<uint32_t>(record->size, static_cast<uint32_t>(bytes.size()));
  if (record->kind == ResourceKindCode(".mid") || record->kind == ResourceKindCode(".midi")) {
    midi_.reset();
    midi_ = std::make_unique<MidiStreamPlayer>();
    // The player owns the bytes from here on, also when it refuses them.
    (void)midi_->ParseMidiFile(std::move(bytes), size, nullptr);
    return 1;
  }
  if (!audio_) return 0;
  plat::AudioStream stream = audio_->StreamCreate(bytes.data(), size);
  // A stream that did not open is not kept: as 0 it would stand for the MIDI
  // player in every channel call.
  if (stream == 0) return 0;
  auto [it, inserted] = sounds_.try_emplace(key);
  if (!inserted) {
    audio_->StreamFree(stream);
    *channel = it->second.stream;
    return 1;
  }
  it->second.stream = stream;
  *channel = stream;
  return 1;
}

uint32_t MusicModule::PlayChannel(uint32_t channel, int32_t plays, const EngineEvent* notify) {
  if (audio_) (void)audio_->Play(channel, false);
  SoundPlayRecord* r = NewRecord();
  if (!r) return channel;
  r->channel = channel;
  r->plays_left = plays;
  if (notify) r->notify = *notify;
  Append(r);
  return channel;
}

int MusicModule::PlayMidi(int32_t plays, const EngineEvent* notify) {
  if (!midi_) return 0;
  midi_->Play(0);
  SoundPlayRecord* r = NewRecord();
  if (!r) return 1;
  r->channel = 0;
  r->plays_left = plays;
  if (notify) r->notify = *notify;
  Append(r);
  return 1;
}

void MusicModule::SetVolume(float volume) {
  volume_ = volume;
  if (audio_) audio_->SetVolume(volume);
}

float MusicModule::GetVolume() { return audio_ ? audio_->GetVolume() : volume_; }

void MusicModule::UnloadSound(std::string_view name) {
  if (!audio_ || muted_) return;
  auto it = sounds_.find(SoundKey(name));
  if (it == sounds_.end()) {
    midi_.reset();  // its destructor stops it
    return;
  }
  // Play records of the stream stay; the freed handle reads as stopped.
  audio_->StreamFree(it->second.stream);
  sounds_.erase(it);
}

void MusicModule::PauseChannel(uint32_t channel) {
  if (channel == 0 && midi_) {
    midi_->Pause();
  } else if (audio_) {
    audio_->Pause(channel);
  }
}

void MusicModule::StopChannel(uint32_t channel) {
  if (channel == 0 && midi_) {
    midi_->Stop(1);  // its play records stay
    return;
  }
  SoundPlayRecord* prev = nullptr;
  for (SoundPlayRecord* r = head_; r; prev = r, r = r->next) {
    if (r->channel != channel) continue;
    EngineEvent notify = r->notify;
    Unlink(prev, r);
    NotifyFinished(&notify);
    break;
  }
  if (audio_) audio_->StopStream(channel);
}

void MusicModule::ResumeChannel(uint32_t channel, int restart) {
  if (channel == 0 && midi_) {
    midi_->Play(0);
  } else if (audio_) {
    (void)audio_->Play(channel, restart != 0);
  }
}

void MusicModule::StopAll() {
  while (head_) {
    SoundPlayRecord* r = head_;
    if (r->channel == 0 && midi_) {
      midi_->Stop(1);
    } else if (audio_) {
      audio_->StopStream(r->channel);
    }
    EngineEvent notify = r->notify;
    Unlink(nullptr, r);
    NotifyFinished(&notify);
  }
}

uint32_t MusicModule::IsChannelActive(uint32_t channel) {
  if (channel == 0) {
    if (!midi_) return 0;
    midi_->Poll();  // the song's end is finished here, on the owning thread
    return midi_->IsPlaying() ? 1 : 0;
  }
  return audio_ ? audio_->IsActive(channel) : 0;
}
