/*
 * Gathers small helpers for the application: text trimming, splitting and bounded copying, a
 * machine id, paths of the hall program, sound playback, and conversions for titles and colours.
 * The machine id and the hall paths share one ini file, and the advert file's path is built on the
 * hall folder, which in turn comes from the stored program path. Most helpers keep no state; sound
 * playback holds the current stream between calls under a lock.
 */
#include "frame/core/app/frame_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "net/system_helpers.h"
#include "platform/audio/audio_device.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_resources.h"
#include "platform/display/taskbar_flash.h"

namespace {

constexpr size_t kUniqueIdSize = 32;
constexpr size_t kExePathSize = 260;

}  // namespace

char* TrimSpaces(char* text) {
  if (!text) return text;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  // The ranges overlap, hence memmove; the extra byte carries the NUL. For "  ab " the trailing
  // cut leaves n = 4, lead is 2, and 3 bytes move.
  if (lead) std::memmove(text, text + lead, n - lead + 1);
  return text;
}

void TrimSpaces(std::string& text) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(end + 1);
  text.erase(0, text.find_first_not_of(' '));
}

// Cuts the text in place, so the fields point into it and live only as long as it does. With n =
// 2, "a|b|c" gives "a" and "b" and leaves rest at "c". Empty text still counts as one empty field.
int SplitByBar(char* text, char** fields, int n, char** rest) {
  if (rest) *rest = nullptr;
  if (!text || !fields || n <= 0) return 0;
  int count = 0;
  char* p = text;
  for (;;) {
    fields[count++] = p;
    while (*p && *p != '|') ++p;
    // The text ended before the fields ran out, so rest stays null; after a bar that closes the
    // last field it is set, even to an empty string.
    if (!*p) return count;
    *p++ = '\0';
    if (count == n) {
      if (rest) *rest = p;
      return count;
    }
  }
}

std::string SharedIniPath() { return plat::JoinPath(plat::SystemFolder(), "hkmr.ini"); }

// The buffer must hold 32 bytes, since the whole id array is copied. Adapter addresses take
// precedence over the id stored in the ini file.
void MachineUniqueIdFromAdapters(int adapters, const uint8_t* addresses, char* buffer) {
  char id[kUniqueIdSize] = {};
  if (adapters > 0 && addresses) {
    std::string hex;
    BytesToHex(addresses, static_cast<int>(kEthernetBufferSize), &hex);
    // One byte less than the array, whose zero fill supplies the NUL.
    std::memcpy(id, hex.data(), kUniqueIdSize - 1);
  } else {
    plat::GetPrivateProfileString("SYSTEM", "UniqueID", "", id, sizeof(id), SharedIniPath());
  }
  TrimSpaces(id);
  // A newly made id is written back so that later runs without an adapter read the same one.
  if (id[0] == '\0' && MakeUniqueId(id))
    (void)plat::WritePrivateProfileString("SYSTEM", "UniqueID", id, SharedIniPath());
  std::memcpy(buffer, id, kUniqueIdSize);
}

void GetMachineUniqueId(char* buffer) {
  if (!buffer) return;
  uint8_t addresses[kEthernetBufferSize] = {};
  int adapters = GetEthernetAddresses(addresses);
  MachineUniqueIdFromAdapters(adapters, addresses, buffer);
}

std::string GetHallExePath() {
  char path[kExePathSize] = {};
  plat::GetPrivateProfileString("SYSTEM", "ExePath", "", path, sizeof(path), SharedIniPath());
  return path;
}

std::string GetHallPath() {
  std::string exe = GetHallExePath();
  std::string folder;
  SplitPathParts(exe.c_str(), kPathDrive | kPathFolder, &folder);
  // An empty folder gets no separator, or it would turn into a path at the root.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string GetAdvertDomainFile() { return GetHallPath() + "Share\\advert\\domain.dat"; }

int PlaySoundResource(int id, uint32_t flags) {
  // One sound at a time, as the system's sound call: a new one ends the last.
  static std::mutex m;
  static plat::AudioStream playing = 0;
  auto bytes = plat::FindProgramResource("sound", id);
  if (!bytes) return 0;
  // Held to the end, so checking, ending and replacing the current stream is one step for
  // concurrent callers.
  std::lock_guard<std::mutex> g(m);
  plat::AudioDevice& device = plat::GetAudioDevice();
  if (!device.IsInitialized() && !device.Init()) return 0;
  if (playing) {
    // Asked not to stop a sound that still plays: this one is not played.
    if ((flags & kSoundNoStop) && device.IsActive(playing)) return 0;
    // The old sound ends before the new stream exists, so a failure below leaves silence and no
    // stale handle.
    device.StreamFree(playing);
    playing = 0;
  }
  plat::AudioStream s = device.StreamCreate(bytes->data(), bytes->size());
  if (!s) return 0;
  device.SetLoop(s, (flags & kSoundLoop) != 0);
  if (!device.Play(s, true)) {
    device.StreamFree(s);
    return 0;
  }
  playing = s;
  return 1;
}

std::string GetWealthTitle(int amount) {
  static const char* const kTitles[] = {
      "临时工", "合同工", "正式工", "副主管", "主管", "副经理", "经理",
      "副总经理", "总经理", "副总裁", "总裁", "董事", "副董事长", "董事长",
      "富豪", "大富豪", "超级富豪", "超级大富豪", "世界首富",
  };
  constexpr int kCount = sizeof(kTitles) / sizeof(kTitles[0]);
  if (amount < 0) return "负债";
  // Thresholds double from 100, tried from the highest down. An amount of 250 misses 400 but
  // reaches 200, so it takes the second title; below 100 none fits.
  for (int k = kCount - 1; k >= 0; --k)
    if (static_cast<int64_t>(amount) >= (int64_t{100} << k)) return kTitles[k];
  return "待业";
}

uint32_t ParseRgbText(const char* text, uint32_t def) {
  if (!text || !*text) return def;
  std::string cur = text;
  uint32_t parts[3];
  for (int i = 0; i < 3; ++i) {
    // Each part keeps its low 8 bits, and the first lands in the lowest byte: "255 128 0" gives
    // 0x0080FF. When no blank is left the same number is read again, so "128" gives 0x808080.
    parts[i] = static_cast<uint32_t>(std::strtol(cur.c_str(), nullptr, 10)) & 0xFF;
    size_t blank = cur.find(' ');
    if (blank != std::string::npos) {
      cur.erase(0, blank + 1);
      TrimSpaces(cur);
    }
  }
  return parts[0] | parts[1] << 8 | parts[2] << 16;
}

std::string IntToString(int value) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%d", value);
  return buf;
}

void CopyStringBounded(const char* source, char* destination, int size) {
  if (!source || !destination || size <= 0) return;
  const auto* src = reinterpret_cast<const unsigned char*>(source);
  size_t len = std::strlen(source);
  size_t field = static_cast<size_t>(size);
  if (len <= field) {
    std::memcpy(destination, source, len);
    if (len < field) destination[len] = '\0';
    return;
  }
  // A byte of 129 or more starts a two-byte character, which must not be cut in half.
  auto char_len = [&](size_t at) -> size_t { return src[at] >= 129 ? 2 : 1; };
  if (field < 5) {
    // Too narrow for the dots: whole characters and a NUL.
    size_t i = 0;
    while (i + char_len(i) <= field - 1) i += char_len(i);
    std::memcpy(destination, source, i);
    destination[i] = '\0';
    return;
  }
  // Whole characters are stepped over, so i stops at field - 4 or one past it. For a size of 10
  // that is 6 or 7.
  size_t i = 0;
  while (i < field - 4) i += char_len(i);
  std::memcpy(destination, source, i);
  if (i == field - 4) {
    // With size 10 and i = 6, a single byte goes to 6 and dots to 7 and 8; a two-byte character
    // fills 6 and 7, leaving room for one dot at 8.
    if (char_len(i) == 1) {
      destination[i] = source[i];
      destination[i + 1] = '.';
    } else {
      destination[i] = source[i];
      destination[i + 1] = source[i + 1];
    }
    destination[field - 2] = '.';
    destination[field - 1] = '\0';
  } else {
    destination[field - 3] = '.';
    destination[field - 2] = '.';
    destination[field - 1] = '\0';
  }
}

void FlashIfInactive(uint32_t main_window) { plat::FlashTaskbarIfInactive(main_window); }
