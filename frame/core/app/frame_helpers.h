#pragma once
// Small frame-wide functions: trimming and splitting texts, the machine
// identifier and the hall's paths from the shared ini file, the program's
// sound resources, wealth titles, colour texts, bounded copies for narrow
// display fields and the taskbar flash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Removes trailing, then leading blanks (only ' '), in place.
char* TrimSpaces(char* text);
void TrimSpaces(std::string& text);

// Splits `text` in place at '|' into at most `n` fields (each '|' used becomes
// a NUL). Empty fields count. When n fields are taken and a '|' follows,
// `rest` points after it; else it is null. A null text gives 0.
int SplitByBar(char* text, char** fields, int n, char** rest);

// "hkmr.ini" in the system folder; section [SYSTEM].
std::string SharedIniPath();

// The 31-character machine identifier (and its NUL) into a 32-byte buffer.
void GetMachineUniqueId(char* buffer);
// The same from a known adapter list (`adapters` as GetEthernetAddresses
// answers, `addresses` its 128-byte buffer).
void MachineUniqueIdFromAdapters(int adapters, const uint8_t* addresses, char* buffer);

std::string GetHallExePath();
// The drive and folder of the hall program, ending with a separator; empty
// when the hall's path is not known.
std::string GetHallPath();
std::string GetAdvertDomainFile();

// Plays the program's "sound" resource `id` from memory; the next sound
// replaces the one playing. 0 when there is no such resource or no output,
// or when kSoundNoStop is given and the last sound still plays. The flags
// are the system sound call's; the sound always plays from memory without a
// default sound, and never blocks.
constexpr uint32_t kSoundAsync = 0x1;
constexpr uint32_t kSoundLoop = 0x8;    // until the next sound
constexpr uint32_t kSoundNoStop = 0x10;
constexpr int kFirstSoundResource = 29010;
constexpr int kLastSoundResource = 29015;
int PlaySoundResource(int id, uint32_t flags);

std::string GetWealthTitle(int amount);

// "r g b" (blank-separated numbers) as 0x00BBGGRR; one number stands for all
// three; an empty or null text gives `def`.
uint32_t ParseRgbText(const char* text, uint32_t def);

std::string IntToString(int value);

// Copies `source` into a field of `size` bytes; a longer text is cut on a
// character boundary and marked with dots. A source of exactly `size` bytes
// is copied without a NUL.
void CopyStringBounded(const char* source, char* destination, int size);

// A fixed text field of a record: up to its first NUL, never past its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Flashes the main window's taskbar button once unless it is in front.
void FlashIfInactive(uint32_t main_window);
