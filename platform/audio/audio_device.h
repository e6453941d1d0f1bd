#pragma once
// Sound output: short sounds decoded from caller memory (wav, ogg, mp3) and
// played on mixer channels, plus one PCM source (the MIDI synth) mixed in
// under them. A stream handle is a small id that is never reused, so a call
// with a freed or unknown handle simply fails.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace plat {

using AudioStream = uint32_t;  // 0 = none

// What IsActive reports; 0 is the only "not playing" value.
enum AudioActivity : uint32_t {
  kAudioStopped = 0,
  kAudioPlaying = 1,
  kAudioStalled = 2,
  kAudioPaused = 3,
};

// Something that renders interleaved 16-bit stereo PCM on the mixer's thread.
class PcmSource {
 public:
  virtual ~PcmSource() = default;
  virtual void Render(int16_t* stereo, int frames) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens the output; false when no output can be opened.
  [[nodiscard]] virtual bool Init() = 0;
  // Output runs / all output stops (the streams stay).
  [[nodiscard]] virtual bool Start() = 0;
  virtual bool Stop() = 0;
  // Closes the output and frees every stream.
  virtual void Free() = 0;
  virtual bool IsInitialized() const = 0;

  // Master volume 0..1.
  virtual float GetVolume() const = 0;
  virtual bool SetVolume(float volume) = 0;

  // A stream of the sound in `size` bytes at `data`, decoded at once: the
  // device keeps what it plays, so the caller may free the bytes when the
  // call returns. 0 when they cannot be decoded.
  virtual AudioStream StreamCreate(const void* data, size_t size) = 0;
  virtual bool StreamFree(AudioStream stream) = 0;

  // Starts playing. A paused stream resumes and a playing one goes on unless
  // `restart`; a stopped or ended one starts from its beginning.
  [[nodiscard]] virtual bool Play(AudioStream stream, bool restart) = 0;
  virtual bool Pause(AudioStream stream) = 0;
  virtual bool StopStream(AudioStream stream) = 0;
  virtual uint32_t IsActive(AudioStream stream) = 0;
  // A looping stream starts again at its end until it is stopped; applies
  // from its next Play.
  virtual bool SetLoop(AudioStream stream, bool loop) = 0;

  // The output rate in Hz, 0 when nothing is rendered (no PCM source wanted).
  virtual int OutputRate() const = 0;
  // Installs the PCM source mixed under the channels (nullptr removes it).
  // False when this device renders no PCM. The source outlives its use: after
  // SetPcmSource(nullptr) returns, Render is no longer running.
  virtual bool SetPcmSource(PcmSource* source) = 0;
};

// SDL2_mixer output on the default device.
std::unique_ptr<AudioDevice> MakeSdlAudioDevice();

// Output nowhere: a stream of recognised bytes "plays" for `length_ms`
// milliseconds of the current plat::Clock and then ends. Pausing stops that
// time from running.
class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(uint32_t length_ms = 1000) : length_ms_(length_ms) {}

  [[nodiscard]] bool Init() override;
  bool Start() override;
  bool Stop() override;
  void Free() override;
  bool IsInitialized() const override;
  float GetVolume() const override;
  bool SetVolume(float volume) override;
  AudioStream StreamCreate(const void* data, size_t size) override;
  bool StreamFree(AudioStream stream) override;
  [[nodiscard]] bool Play(AudioStream stream, bool restart) override;
  bool Pause(AudioStream stream) override;
  bool StopStream(AudioStream stream) override;
  uint32_t IsActive(AudioStream stream) override;
  bool SetLoop(AudioStream stream, bool loop) override;
  int OutputRate() const override { return 0; }
  bool SetPcmSource(PcmSource*) override { return false; }

  // For tests: refuse Init; how many streams are alive; how often a stream
  // was started from its beginning.
  void set_fail_init(bool fail) { fail_init_ = fail; }
  size_t LiveStreams() const;
  uint32_t Starts(AudioStream stream) const;

 private:
  struct Voice {
    uint32_t state = kAudioStopped;
    uint32_t started = 0;     // tick of the (virtual) start of the sound
    uint32_t paused_at = 0;
    uint32_t starts = 0;
    bool loop = false;
  };
  void Update(Voice& v) const;

  mutable std::mutex m_;
  uint32_t length_ms_;
  bool fail_init_ = false;
  bool initialized_ = false;
  bool running_ = false;
  float volume_ = 1.0f;
  uint32_t next_ = 1;
  std::map<AudioStream, Voice> voices_;
};

// True when `data` starts like a sound file the mixer decodes (RIFF/WAVE,
// Ogg, MP3 with an ID3 tag or a frame sync).
bool LooksLikeSoundFile(const void* data, size_t size);

// The process-wide device: the SDL device unless a test installs another.
AudioDevice& GetAudioDevice();
// Installs `d` (nullptr restores the SDL device). Not owned.
void SetAudioDevice(AudioDevice* d);

}  // namespace plat
