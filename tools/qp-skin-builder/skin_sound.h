#pragma once
// The skin's sounds, synthesised: effects and voice lines as 16-bit mono WAV
// files, the background music as a small standard MIDI file.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skin {

constexpr int kSampleRate = 22050;

// Samples in -1..1 as a 16-bit mono WAV file.
std::string WavFile(const std::vector<float>& samples);

// Every effect of the table and the frame: (title, WAV bytes).
std::vector<std::pair<std::string, std::string>> SoundEffects();

// A clip that says `key` (GBK) in the voice's own pitch: one vowel-like
// syllable per character, each character's sound fixed by its bytes, so that
// different keys sound different.
std::string VoiceClip(std::string_view gbk_key, bool woman);

// A short looping tune, format 0, one track.
std::string MusicFile();

}  // namespace skin
