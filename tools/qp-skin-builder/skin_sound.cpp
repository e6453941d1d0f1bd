/*
 * Synthesises sounds from arithmetic alone: wav effects, wav voice clips and a midi tune. Effects
 * and voices go through Render, which samples a function of time into floats; Melody, Mixed and
 * Repeat combine such buffers, and WavFile turns the result into 16-bit bytes. The tune has no
 * samples and is written as midi events. Noise starts from fixed seeds, so every run gives the
 * same sounds.
 */
#include "tools/qp-skin-builder/skin_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/text/text_codec.h"

namespace skin {
namespace {

constexpr double kPi = 3.14159265358979323846;

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Deterministic noise.
struct Noise {
  uint32_t state = 0x12345678;
  float Next() {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits, shifted to be centred on zero: 0 gives -1 and 0xFFFFFF gives
    // 8388607/8388608, just under 1.
    return float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
  }
};

using Signal = std::function<float(double t, double length)>;

std::vector<float> Render(double seconds, const Signal& signal) {
  std::vector<float> out(size_t(seconds * kSampleRate));
  // Samples are asked for strictly in time order, which signals with state of their own, such as
  // Burst's noise, rely on.
  for (size_t i = 0; i < out.size(); ++i) out[i] = signal(double(i) / kSampleRate, seconds);
  return out;
}

// Attack then exponential decay.
double Envelope(double t, double attack, double decay) {
  // Rises in a straight line to 1 at `attack`, then falls to about 37% for every `decay` seconds
  // that pass. The division is reached only when t < attack, so an attack of 0 is fine.
  return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

std::vector<float> Tone(double seconds, double freq, double decay, double harmonics = 0.3) {
  return Render(seconds, [=](double t, double) {
    // The second sine is the octave above. With the final 0.5 the peak cannot pass 0.5 * (1 +
    // harmonics), 0.65 by default.
    double s = std::sin(2 * kPi * freq * t) + harmonics * std::sin(4 * kPi * freq * t);
    return float(0.5 * s * Envelope(t, 0.004, decay));
  });
}

std::vector<float> Sweep(double seconds, double from, double to, double decay) {
  return Render(seconds, [=](double t, double length) {
    // The phase is the integral of a frequency moving evenly from `from` to `to`. Multiplying the
    // current frequency by t instead would overshoot: 500 to 900 would end at 1300.
    double phase = 2 * kPi * (from * t + (to - from) * t * t / (2 * length));
    return float(0.45 * std::sin(phase) * Envelope(t, 0.005, decay));
  });
}

std::vector<float> Burst(double seconds, double decay, double tone, uint32_t seed) {
  Noise noise{seed};
  // `mutable` lets the lambda advance its own copy of the noise from sample to sample. A `tone` of
  // 0 leaves pure noise.
  return Render(seconds, [=](double t, double) mutable {
    double s = noise.Next() * 0.7 + (tone > 0 ? 0.4 * std::sin(2 * kPi * tone * t) : 0);
    return float(0.6 * s * Envelope(t, 0.002, decay));
  });
}

// Notes one after another (frequency, seconds).
std::vector<float> Melody(const std::vector<std::pair<double, double>>& notes, double decay) {
  std::vector<float> out;
  for (auto [f, d] : notes) {
    // Each note starts with a fresh attack and is cut at its own length; its tail does not ring
    // into the next.
    std::vector<float> n = Tone(d, f, decay);
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}

std::vector<float> Mixed(std::vector<float> a, const std::vector<float>& b, size_t offset = 0) {
  // Grows `a` with silence when `b` ends later, so the sum never loses the end of either.
  if (a.size() < offset + b.size()) a.resize(offset + b.size(), 0);
  for (size_t i = 0; i < b.size(); ++i) a[offset + i] = std::clamp(a[offset + i] + b[i], -1.0f, 1.0f);
  return a;
}

std::vector<float> Repeat(const std::vector<float>& a, int times, double gap) {
  std::vector<float> out;
  // Copy i starts at i * gap, counted from start to start: six 0.08 s claps with a gap of 0.11
  // last 5 * 0.11 + 0.08 = 0.63 s. A gap shorter than the sound makes copies overlap.
  for (int i = 0; i < times; ++i) out = Mixed(std::move(out), a, size_t(i * gap * kSampleRate));
  return out;
}

std::vector<float> Boom(double seconds, double pitch, uint32_t seed) {
  // Noise over a falling tone; a pitch of 180 drops to 60 by the end.
  return Mixed(Burst(seconds, seconds / 3, 0, seed), Sweep(seconds, pitch, pitch / 3, seconds / 2));
}

// Midi's variable-length number: seven bits a byte, highest group first, the top bit set on all
// but the last. Groups are collected lowest first and written backwards: 240 becomes 0x81 0x70.
// Five bytes hold any 32-bit value.
void PutVarLen(std::string& out, uint32_t v) {
  char bytes[5];
  int n = 0;
  bytes[n++] = char(v & 0x7F);
  while (v >>= 7) bytes[n++] = char(0x80 | (v & 0x7F));
  while (n--) out += bytes[n];
}

void PutBE32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xFF);
}

}  // namespace

std::string WavFile(const std::vector<float>& samples) {
  std::string out = "RIFF";
  const uint32_t data = uint32_t(samples.size() * 2);
  // The size after this field: 4 for "WAVE", 24 for the format chunk, 8 for the data chunk's
  // header, then the samples.
  Put32(out, 36 + data);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kSampleRate);
  Put32(out, kSampleRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, data);
  // Clamping first keeps the result within -32000..32000, so the narrowing to 16 bits cannot wrap.
  for (float s : samples) Put16(out, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000))));
  return out;
}

std::vector<std::pair<std::string, std::string>> SoundEffects() {
  // Note frequencies in Hz; doubling one below gives the octave above.
  const double C5 = 523.25, E5 = 659.25, G5 = 783.99, C6 = 1046.5, A4 = 440.0, F5 = 698.46;
  std::vector<std::pair<std::string, std::vector<float>>> list = {
      {"SndTouchButton", Tone(0.03, 2400, 0.008, 0)},
      {"SndHitButton", Mixed(Burst(0.05, 0.01, 0, 7), Tone(0.05, 1200, 0.015))},
      {"SndSelectBlock", Tone(0.06, 1600, 0.02)},
      {"SndHi", Melody({{E5, 0.12}, {C6, 0.25}}, 0.08)},
      {"SndAhoo", Sweep(0.4, 500, 900, 0.25)},
      {"SndFa", Sweep(0.3, 900, 500, 0.2)},
      {"Snd_msg", Melody({{G5, 0.09}, {C6, 0.2}}, 0.07)},
      {"snd_msg", Melody({{C5, 0.09}, {G5, 0.2}}, 0.07)},
      {"snd_dang", Tone(0.6, 880, 0.25, 0.6)},
      {"Snd_GameStart", Melody({{C5, 0.12}, {E5, 0.12}, {G5, 0.12}, {C6, 0.35}}, 0.1)},
      {"Snd_GameWin", Melody({{G5, 0.15}, {E5, 0.15}, {C5, 0.4}}, 0.15)},
      {"Snd_clap", Repeat(Burst(0.08, 0.02, 0, 21), 6, 0.11)},
      {"Snd_Start", Melody({{A4, 0.1}, {E5, 0.25}}, 0.1)},
      {"Snd_DealCard", Burst(0.045, 0.01, 0, 3)},
      {"Snd_HitCard", Burst(0.04, 0.008, 3000, 5)},
      {"snd_sort", Repeat(Burst(0.03, 0.008, 0, 9), 4, 0.04)},
      {"snd_ArrageTable", Melody({{F5, 0.08}, {A4 * 2, 0.08}, {C6, 0.2}}, 0.06)},
      {"Snd_Throw", Mixed(Burst(0.12, 0.03, 0, 11), Tone(0.12, 300, 0.04))},
      {"Snd_Cai", Melody({{E5, 0.08}, {G5, 0.08}, {E5 * 2, 0.25}}, 0.08)},
      {"Snd_Bomb4", Boom(0.7, 180, 13)},
      {"Snd_Bomb5", Boom(0.8, 160, 15)},
      {"Snd_Bomb6", Boom(0.9, 140, 17)},
      {"Snd_Bomb78", Boom(1.1, 120, 19)},
      {"Snd_4King", Mixed(Boom(1.2, 100, 23), Melody({{C5, 0.2}, {G5, 0.2}, {C6, 0.6}}, 0.2))},
      {"Snd_Pass", Repeat(Mixed(Burst(0.06, 0.015, 0, 31), Tone(0.06, 220, 0.02)), 2, 0.14)},
      {"Snd_WinScore", Melody({{C6, 0.06}, {E5 * 2, 0.06}, {G5 * 2, 0.18}}, 0.05)},
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [name, samples] : list) out.emplace_back(name, WavFile(samples));
  return out;
}

// One syllable per character, with silence for the three punctuation marks. Pitch contour and
// vowel come from a hash of the character, so it sounds alike in every clip; `woman` changes only
// the base pitch.
std::string VoiceClip(std::string_view gbk_key, bool woman) {
  const double base = woman ? 220 : 120;
  std::vector<float> out;
  std::u32string text = plat::GbkToUtf32(gbk_key);
  for (char32_t c : text) {
    const bool pause = c == U'，' || c == U'！' || c == U'、';
    const double length = pause ? 0.08 : 0.14;
    // The character picks its tone contour and its vowel (two formants).
    const uint32_t h = uint32_t(c) * 2654435761u;
    // One of five contours: -0.24, -0.12, 0, 0.12 or 0.24 of the base pitch.
    const double rise = (int((h >> 3) % 5) - 2) * 0.12;
    const double f1 = 300 + (h >> 8) % 500, f2 = 900 + (h >> 16) % 1400;
    std::vector<float> syllable = Render(length, [=](double t, double len) {
      if (pause) return 0.0f;
      double pitch = base * (1 + rise * t / len);
      double s = 0;
      for (int k = 1; k <= 12; ++k) {
        double f = pitch * k;
        const double a = (f - f1) / 180, b = (f - f2) / 260;
        // Harmonics near either formant come out loudest, which gives the vowel its colour.
        double gain = std::exp(-a * a) + 0.6 * std::exp(-b * b);
        s += gain * std::sin(2 * kPi * f * t);
      }
      // Half a sine wave, zero at both ends, so neighbouring syllables join without a click.
      double env = std::sin(kPi * t / len);
      return float(0.3 * s * env);
    });
    out.insert(out.end(), syllable.begin(), syllable.end());
  }
  // Text without characters still gives a tenth of a second of silence, not a wav without samples.
  if (out.empty()) out.assign(kSampleRate / 10, 0.0f);
  return WavFile(out);
}

std::string MusicFile() {
  std::string track;
  auto event = [&](uint32_t delta, std::initializer_list<int> bytes) {
    PutVarLen(track, delta);
    for (int b : bytes) track += char(b);
  };
  event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a beat
  event(0, {0xC0, 0});                             // piano
  event(0, {0xC1, 32});                            // bass
  const int tune[] = {60, 64, 67, 72, 71, 67, 64, 62, 60, 65, 69, 72, 70, 67, 64, 60};
  const int bass[] = {48, 48, 53, 53, 55, 55, 48, 48};
  const int q = 240;  // ticks of an eighth at 480 a beat
  for (int i = 0; i < 16; ++i) {
    if (i % 2 == 0) event(0, {0x91, bass[i / 2], 70});
    event(0, {0x90, tune[i], 90});
    // Only this event moves time on: 16 eighths of 240 ticks, a quarter second each, make 4
    // seconds. The bass starts on even steps and stops on odd ones, so its notes last a full beat.
    event(q, {0x80, tune[i], 0});
    if (i % 2 == 1) event(0, {0x81, bass[i / 2], 0});
  }
  event(0, {0xFF, 0x2F, 0x00});
  std::string out = "MThd";
  PutBE32(out, 6);
  // The explicit length is needed because the string starts with zero bytes, which would otherwise
  // end it.
  out += std::string("\0\0\0\1\x01\xE0", 6);  // format 0, one track, 480 ticks a beat
  out += "MTrk";
  // The length precedes the events, so the track is built in full first.
  PutBE32(out, uint32_t(track.size()));
  return out + track;
}

}  // namespace skin
