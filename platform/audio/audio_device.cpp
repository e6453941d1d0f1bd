/*
 * Plays sounds through one of two AudioDevice implementations. The null device makes no sound and
 * works out each voice's state from the clock, while the SDL device decodes streams into mixer
 * chunks, plays them on shared channels and can hook in a PCM source. A process-wide pointer picks
 * the device that callers get, with the SDL one as the default. In both, Init must succeed before
 * streams can be created, a handle of 0 means failure, and one mutex guards the stream table. The
 * SDL device also runs a thread that closes the idle output.
 */
#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/messages/clock.h"

namespace plat {

bool LooksLikeSoundFile(const void* data, size_t size) {
  if (!data || size < 4) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  // RIFF is a container for other content too, so the form type at offset 8 decides, which takes
  // 12 bytes to read.
  if (std::memcmp(p, "RIFF", 4) == 0) return size >= 12 && std::memcmp(p + 8, "WAVE", 4) == 0;
  if (std::memcmp(p, "OggS", 4) == 0) return true;
  if (std::memcmp(p, "ID3", 3) == 0) return true;
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0;  // MPEG audio frame sync
}

// ---------------------------------------------------------------- null device

bool NullAudioDevice::Init() {
  std::lock_guard<std::mutex> lk(m_);
  if (fail_init_) return false;
  initialized_ = true;
  running_ = true;
  return true;
}

bool NullAudioDevice::Start() {
  std::lock_guard<std::mutex> lk(m_);
  if (!initialized_) return false;
  running_ = true;
  return true;
}

bool NullAudioDevice::Stop() {
  std::lock_guard<std::mutex> lk(m_);
  if (!initialized_) return false;
  running_ = false;
  // The voices lose their position here: a later Start permits playing again but resumes none of
  // them.
  for (auto& [h, v] : voices_) v.state = kAudioStopped;
  return true;
}

void NullAudioDevice::Free() {
  std::lock_guard<std::mutex> lk(m_);
  // The handle counter is not reset, so a handle from before Free does not match a stream created
  // after the next Init.
  voices_.clear();
  initialized_ = false;
  running_ = false;
}

bool NullAudioDevice::IsInitialized() const {
  std::lock_guard<std::mutex> lk(m_);
  return initialized_;
}

float NullAudioDevice::GetVolume() const {
  std::lock_guard<std::mutex> lk(m_);
  return volume_;
}

bool NullAudioDevice::SetVolume(float volume) {
  std::lock_guard<std::mutex> lk(m_);
  // The negated comparison refuses NaN along with negative numbers; values above 1 are clamped
  // below.
  if (!initialized_ || !(volume >= 0.0f)) return false;
  volume_ = std::min(volume, 1.0f);
  return true;
}

AudioStream NullAudioDevice::StreamCreate(const void* data, size_t size) {
  std::lock_guard<std::mutex> lk(m_);
  if (!initialized_ || !LooksLikeSoundFile(data, size)) return 0;
  AudioStream h = next_++;
  voices_[h] = Voice{};
  return h;
}

bool NullAudioDevice::StreamFree(AudioStream stream) {
  std::lock_guard<std::mutex> lk(m_);
  return voices_.erase(stream) != 0;
}

// Ends a voice whose time has run out. No timer does this, so methods that depend on the current
// state call it first, with m_ held. Looping and paused voices do not run out.
void NullAudioDevice::Update(Voice& v) const {
  if (v.state == kAudioPlaying && !v.loop && GetTickCount() - v.started >= length_ms_) v.state = kAudioStopped;
}

bool NullAudioDevice::Play(AudioStream stream, bool restart) {
  std::lock_guard<std::mutex> lk(m_);
  auto it = voices_.find(stream);
  if (it == voices_.end() || !running_) return false;
  Voice& v = it->second;
  Update(v);
  uint32_t now = GetTickCount();
  if (!restart && v.state == kAudioPaused) {
    // Moves the start forward by the length of the pause, so that paused time does not count as
    // played. Started at 1000, paused at 1400 and resumed at 2000, the voice gets a start of 1600
    // and has still played 400 ms.
    v.started += now - v.paused_at;
    v.state = kAudioPlaying;
  } else if (restart || v.state == kAudioStopped) {
    v.started = now;
    v.state = kAudioPlaying;
    // Counts real starts only; resuming, or playing a voice that already plays without restart,
    // leaves it alone.
    ++v.starts;
  }
  return true;
}

bool NullAudioDevice::SetLoop(AudioStream stream, bool loop) {
  std::lock_guard<std::mutex> lk(m_);
  auto it = voices_.find(stream);
  if (it == voices_.end()) return false;
  it->second.loop = loop;
  return true;
}

bool NullAudioDevice::Pause(AudioStream stream) {
  std::lock_guard<std::mutex> lk(m_);
  auto it = voices_.find(stream);
  if (it == voices_.end()) return false;
  Voice& v = it->second;
  // Settled first, so that a sound that has already run out cannot be paused.
  Update(v);
  if (v.state != kAudioPlaying) return false;
  v.state = kAudioPaused;
  v.paused_at = GetTickCount();
  return true;
}

bool NullAudioDevice::StopStream(AudioStream stream) {
  std::lock_guard<std::mutex> lk(m_);
  auto it = voices_.find(stream);
  if (it == voices_.end()) return false;
  it->second.state = kAudioStopped;
  return true;
}

uint32_t NullAudioDevice::IsActive(AudioStream stream) {
  std::lock_guard<std::mutex> lk(m_);
  auto it = voices_.find(stream);
  if (it == voices_.end()) return kAudioStopped;
  Update(it->second);
  return it->second.state;
}

size_t NullAudioDevice::LiveStreams() const {
  std::lock_guard<std::mutex> lk(m_);
  return voices_.size();
}

uint32_t NullAudioDevice::Starts(AudioStream stream) const {
  std::lock_guard<std::mutex> lk(m_);
  auto it = voices_.find(stream);
  return it == voices_.end() ? 0 : it->second.starts;
}

// ----------------------------------------------------------------- SDL device

namespace {

constexpr int kRate = 44100;
constexpr int kFirstChannels = 16;
// At 44100 Hz a chunk of 1024 frames lasts about 23 ms.
constexpr int kChunkFrames = 1024;
constexpr Uint32 kIdleCloseMs = 3000;

// ALSA's lines while SDL looks for a device ("cannot find card '0'", eight of
// them on a machine without one) are no news to the user: the program says
// once that it has no sound.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Lock order matters in this class: methods take m_ first and may then enter SDL_mixer, which
// takes its audio lock. The hook runs with the audio lock held, so it must never wait for m_; that
// is why the fields it reads are atomic. Channel numbers are reused by the mixer, so a stream's
// channel counts only while Owns confirms it.
class SdlAudioDevice final : public AudioDevice {
 public:
  // The closer thread must be joined before its std::thread member is destroyed, or the program
  // would terminate; Free does that.
  ~SdlAudioDevice() override { Free(); }

  bool Init() override {
    std::lock_guard<std::mutex> lk(m_);
    if (open_) return true;
    // A machine without a device has none at the next sound either.
    if (no_output_) return false;
    // Must come before SDL opens the audio subsystem, since that is when ALSA would print.
    snd_lib_error_set_handler(&QuietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      no_output_ = true;
      return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      no_output_ = true;
      return false;
    }
    // The device may have been opened with other values than those asked for, so the real ones are
    // read back; OpenOutput reuses them.
    Mix_QuerySpec(&freq_, &format_, &channels_);
    // The PCM source renders 16-bit stereo; any other format gets no source.
    rate_ = (format_ == AUDIO_S16SYS && channels_ == 2) ? freq_ : 0;
    owners_.assign(Mix_AllocateChannels(kFirstChannels), 0);
    open_ = true;
    output_open_ = true;
    running_ = true;
    ApplyVolume();
    last_use_ = SDL_GetTicks();
    // The thread blocks on m_ until Init returns, so it sees the finished state.
    closer_ = std::thread([this] { CloseWhenIdle(); });
    return true;
  }

  bool Start() override {
    std::lock_guard<std::mutex> lk(m_);
    if (!open_) return false;
    if (!running_) {
      running_ = true;
      // Stop paused every channel, so only those whose stream the user had not paused are resumed.
      // A channel that has passed to another stream is skipped by Owns.
      for (auto& [h, s] : streams_)
        if (output_open_ && Owns(h, s) && !s.user_paused) Mix_Resume(s.channel);
    }
    return true;
  }

  bool Stop() override {
    std::lock_guard<std::mutex> lk(m_);
    if (!open_) return false;
    running_ = false;
    if (output_open_) Mix_Pause(-1);
    return true;
  }

  void Free() override {
    std::unique_lock<std::mutex> lk(m_);
    if (!open_) return;
    // Cleared before the wake-up, because the closer's loop ends when it sees open_ false.
    open_ = false;
    idle_.notify_all();
    std::thread closer = std::move(closer_);
    // The closer needs m_ to leave its wait, so joining it with the lock held would deadlock.
    lk.unlock();
    if (closer.joinable()) closer.join();
    lk.lock();
    source_ = nullptr;
    if (output_open_) {
      // The hook and the channels are stopped before the chunks are freed, so the mixer no longer
      // reads from them.
      Mix_HookMusic(nullptr, nullptr);
      Mix_HaltChannel(-1);
    }
    for (auto& [h, s] : streams_) Mix_FreeChunk(s.chunk);
    streams_.clear();
    owners_.clear();
    if (output_open_) Mix_CloseAudio();
    output_open_ = false;
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    running_ = false;
    rate_ = 0;
  }

  bool IsInitialized() const override {
    std::lock_guard<std::mutex> lk(m_);
    return open_;
  }

  float GetVolume() const override { return volume_.load(); }

  bool SetVolume(float volume) override {
    std::lock_guard<std::mutex> lk(m_);
    if (!open_ || !(volume >= 0.0f)) return false;
    volume_ = std::min(volume, 1.0f);
    ApplyVolume();
    return true;
  }

  AudioStream StreamCreate(const void* data, size_t size) override {
    std::lock_guard<std::mutex> lk(m_);
    // The output has to be open because the mixer decodes into the output's format. SDL takes the
    // size as an int, hence the upper bound.
    if (!open_ || !data || size == 0 || size > 0x7FFFFFFF || !OpenOutput()) return 0;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return 0;
    // The 1 hands rw to the mixer, which closes it on failure too. The sound is decoded whole, so
    // the caller's bytes are not needed afterwards.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) return 0;
    AudioStream h = next_++;
    streams_[h] = Stream{chunk};
    return h;
  }

  bool StreamFree(AudioStream stream) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return false;
    // Halts the channel only if this stream still holds it; otherwise another stream's sound would
    // be cut off.
    if (output_open_ && Owns(stream, it->second)) {
      Mix_HaltChannel(it->second.channel);
      owners_[it->second.channel] = 0;
    }
    Mix_FreeChunk(it->second.chunk);
    streams_.erase(it);
    return true;
  }

  bool Play(AudioStream stream, bool restart) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = streams_.find(stream);
    // OpenOutput runs before the channel is looked at, because reopening resets every stream's
    // channel to -1.
    if (it == streams_.end() || !running_ || !OpenOutput()) return false;
    Stream& s = it->second;
    last_use_ = SDL_GetTicks();
    // The mixer also counts a paused channel as playing, so a paused sound is resumed in this
    // branch instead of being started again.
    if (Owns(stream, s) && Mix_Playing(s.channel)) {
      if (!restart) {
        if (Mix_Paused(s.channel)) Mix_Resume(s.channel);
        s.user_paused = false;
        return true;
      }
      Mix_HaltChannel(s.channel);
    }
    // The loop flag is read only here, so a SetLoop during playback takes effect at the next
    // start. -1 repeats without end, 0 plays once.
    int ch = Mix_PlayChannel(-1, s.chunk, s.loop ? -1 : 0);
    if (ch < 0) {
      // All channels busy: double them and try once more.
      int n = Mix_AllocateChannels(static_cast<int>(owners_.size()) * 2);
      owners_.resize(n, 0);
      ch = Mix_PlayChannel(-1, s.chunk, s.loop ? -1 : 0);
      if (ch < 0) return false;
    }
    if (static_cast<size_t>(ch) >= owners_.size()) owners_.resize(ch + 1, 0);
    // A newly added channel starts at the mixer's full volume, so the level is set on each start.
    Mix_Volume(ch, VolumeLevel());
    // Taking the channel over ends the former stream's claim: if stream 3 finished on channel 0
    // and stream 5 now gets it, stream 3 still stores 0 but Owns fails for it.
    owners_[ch] = stream;
    s.channel = ch;
    s.user_paused = false;
    return true;
  }

  bool SetLoop(AudioStream stream, bool loop) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return false;
    it->second.loop = loop;
    return true;
  }

  bool Pause(AudioStream stream) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = streams_.find(stream);
    // A sound that is already paused still counts as playing here, so pausing it again succeeds.
    if (it == streams_.end() || !Playing(stream, it->second)) return false;
    Mix_Pause(it->second.channel);
    it->second.user_paused = true;
    return true;
  }

  bool StopStream(AudioStream stream) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return false;
    if (output_open_ && Owns(stream, it->second)) {
      Mix_HaltChannel(it->second.channel);
      owners_[it->second.channel] = 0;
      it->second.channel = -1;
    }
    // Cleared even when nothing was playing, so an old pause does not outlive the stop.
    it->second.user_paused = false;
    return true;
  }

  uint32_t IsActive(AudioStream stream) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = streams_.find(stream);
    if (it == streams_.end() || !Playing(stream, it->second)) return kAudioStopped;
    return Mix_Paused(it->second.channel) ? kAudioPaused : kAudioPlaying;
  }

  // 0 tells the caller that no PCM source can be used, either because the device is closed or
  // because its format is not 16-bit stereo.
  int OutputRate() const override {
    std::lock_guard<std::mutex> lk(m_);
    return open_ ? rate_ : 0;
  }

  // The source is not owned: it must stay alive until a later call has replaced or removed it, or
  // Free has returned.
  bool SetPcmSource(PcmSource* source) override {
    std::lock_guard<std::mutex> lk(m_);
    if (!open_ || rate_ == 0 || (source && !OpenOutput())) return false;
    // Removing a source also counts as use, so the idle time starts from its removal.
    last_use_ = SDL_GetTicks();
    if (!output_open_) {  // nothing renders the old source
      source_ = source;
      return true;
    }
    // Mix_HookMusic takes the audio lock, so the old source is out of use
    // once it returns; the hook may read source_ until then.
    if (source) {
      source_ = source;
      Mix_HookMusic(&SdlAudioDevice::Hook, this);
    } else {
      Mix_HookMusic(nullptr, nullptr);
      source_ = nullptr;
    }
    return true;
  }

 private:
  // One decoded sound; the device owns the chunk and frees it in StreamFree or Free. The channel
  // is the last one used, or -1.
  struct Stream {
    Mix_Chunk* chunk = nullptr;
    int channel = -1;
    bool user_paused = false;
    bool loop = false;
  };

  bool Playing(AudioStream h, const Stream& s) const { return output_open_ && Owns(h, s) && Mix_Playing(s.channel); }

  // The output again as it was first opened, when it was closed while idle:
  // the same format, so the streams decoded for it still fit.
  bool OpenOutput() {
    if (output_open_) return true;
    // The final 0 forbids any change of format, so SDL converts if the hardware differs now.
    if (Mix_OpenAudioDevice(freq_, format_, channels_, kChunkFrames, nullptr, 0) != 0) return false;
    output_open_ = true;
    // Keeps the grown channel count: after a doubling to 32, the reopened output gets 32 again.
    const int n = Mix_AllocateChannels(static_cast<int>(std::max<size_t>(owners_.size(), kFirstChannels)));
    owners_.assign(n, 0);
    for (auto& [h, s] : streams_) s.channel = -1;
    ApplyVolume();
    // StreamCreate can reopen the output while the device is stopped, so the pause is applied
    // anew.
    if (!running_) Mix_Pause(-1);
    if (source_) Mix_HookMusic(&SdlAudioDevice::Hook, this);
    last_use_ = SDL_GetTicks();
    // With the output closed, the closer waits without a time limit and needs this to start timing
    // again.
    idle_.notify_all();
    return true;
  }

  // The mixer's thread runs as long as the output is open, silent or not: it
  // is closed once nothing has played for a while, and opened again by the
  // next sound.
  void CloseWhenIdle() {
    std::unique_lock<std::mutex> lk(m_);
    while (open_) {
      if (!output_open_) {
        idle_.wait(lk);
        continue;
      }
      idle_.wait_for(lk, std::chrono::milliseconds(kIdleCloseMs));
      // Paused sounds count as playing, so they keep the output open and hold their position.
      if (!open_ || !output_open_ || source_ || Mix_Playing(-1) > 0) continue;
      // Time runs from the last start, not the end. A 500 ms sound started at tick 10000 is over
      // by a wake-up at 12000, but only 2000 ms have passed, so the output stays open for another
      // round.
      if (SDL_GetTicks() - last_use_ < kIdleCloseMs) continue;
      Mix_CloseAudio();
      output_open_ = false;
      // Closing drops all channels, so every claim to one goes with them; the decoded chunks stay
      // for the next opening.
      for (auto& [h, s] : streams_) s.channel = -1;
      std::fill(owners_.begin(), owners_.end(), 0);
    }
  }

  // Handles start at 1, so the 0 of a free channel matches no stream.
  bool Owns(AudioStream h, const Stream& s) const {
    return s.channel >= 0 && static_cast<size_t>(s.channel) < owners_.size() && owners_[s.channel] == h;
  }
  // Rounds to the mixer's scale of 0 to 128: 0.5 gives 64.
  int VolumeLevel() const { return static_cast<int>(volume_.load() * MIX_MAX_VOLUME + 0.5f); }
  void ApplyVolume() {
    if (output_open_) Mix_Volume(-1, VolumeLevel());
  }

  static void SDLCALL Hook(void* self, Uint8* stream, int len) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    // Runs under the mixer's audio lock. A new source is stored before the
    // hook is set again, which waits for a pass already under way, so the old
    // source is out of use once SetPcmSource returns.
    PcmSource* src = d->source_.load();
    if (!src || !d->running_.load()) return;  // the mixer has cleared the buffer
    auto* pcm = reinterpret_cast<int16_t*>(stream);
    // A frame is two 16-bit samples, 4 bytes, so 4096 bytes are 1024 frames.
    int frames = len / 4;
    src->Render(pcm, frames);
    // Channel volumes do not reach the hook's output, so the gain is applied to the samples here.
    float gain = d->volume_.load();
    if (gain < 1.0f)
      for (int i = 0; i < frames * 2; ++i) pcm[i] = static_cast<int16_t>(pcm[i] * gain);
  }

  mutable std::mutex m_;
  std::condition_variable idle_;
  std::thread closer_;
  bool open_ = false;
  bool output_open_ = false;
  bool no_output_ = false;  // the first open found no device
  int freq_ = 0, channels_ = 0;
  Uint16 format_ = 0;
  Uint32 last_use_ = 0;  // SDL ticks of the last sound started
  std::atomic<bool> running_{false};
  std::atomic<float> volume_{1.0f};
  int rate_ = 0;
  AudioStream next_ = 1;
  std::map<AudioStream, Stream> streams_;
  std::vector<AudioStream> owners_;  // mixer channel -> stream that last played on it
  std::atomic<PcmSource*> source_{nullptr};
};

AudioDevice& SdlDevice() {
  // Made on first use and not yet initialized; the caller still has to call Init.
  static std::unique_ptr<AudioDevice> device = MakeSdlAudioDevice();
  return *device;
}

std::atomic<AudioDevice*> g_device{nullptr};

}  // namespace

std::unique_ptr<AudioDevice> MakeSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

AudioDevice& GetAudioDevice() {
  AudioDevice* d = g_device.load();
  return d ? *d : SdlDevice();
}

// The pointer is not owned, so the device must outlive its use here; null brings the SDL device
// back.
void SetAudioDevice(AudioDevice* d) { g_device.store(d); }

}  // namespace plat
