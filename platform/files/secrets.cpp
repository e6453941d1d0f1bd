/*
 * Converts the secrets between ini text and fixed-size byte arrays. LoadSecrets fetches each value
 * through GetProfileText with an empty default, so a missing key fails the same length check as a
 * wrong one. FormatSecrets writes the same sections and keys, its hex made by Hex, which ParseHex
 * reverses.
 */
#include "platform/files/secrets.h"

#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace plat {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ParseHex(std::string_view text, uint8_t* out, size_t size) {
  // The exact length keeps the index 2 * i + 1 below within the text.
  if (text.size() != size * 2) return false;
  for (size_t i = 0; i < size; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    // Bytes before the bad digit are already in `out`, so a caller must not use it after false.
    if (hi < 0 || lo < 0) return false;
    // "4f" gives hi 4 and lo 15, so 4 << 4 | 15 = 79.
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

namespace {
std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += {digits[p[i] >> 4], digits[p[i] & 15]};
  return out;
}
}  // namespace

std::string FormatSecrets(const Secrets& s) {
  std::string t = "[channel]\n";
  for (size_t i = 0; i < s.channel_keys.size(); ++i)
    t += "Key" + std::to_string(i) + "=" + Hex(s.channel_keys[i].data(), s.channel_keys[i].size()) + "\n";
  t += "Greeting=" + s.greeting + "\n[hall]\nKey=" + Hex(s.hall_key.data(), s.hall_key.size()) +
       "\n[allowlist]\nKey=" + Hex(s.allowlist_key.data(), s.allowlist_key.size()) + "\n";
  return t;
}

std::string DefaultSecretsPath() { return ProgramFolder() + "secrets.ini"; }

std::optional<Secrets> LoadSecrets(std::string_view path, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Secrets> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!FileExists(path)) return fail("secrets file not found: " + std::string(path));
  Secrets s;
  // Key0 to Key5 fill channel_keys in that order; 128 bytes take 256 digits.
  for (int i = 0; i < 6; ++i) {
    std::string name = "Key" + std::to_string(i);
    std::string v = GetProfileText("channel", name, "", path);
    if (!ParseHex(v, s.channel_keys[i].data(), s.channel_keys[i].size()))
      return fail("secrets: [channel] " + name + " must be 256 hex digits");
  }
  s.greeting = GetProfileText("channel", "Greeting", "", path);
  // Counted in bytes, after the ini reader has trimmed the value and removed one pair of quotes.
  if (s.greeting.size() != 20) return fail("secrets: [channel] Greeting must be 20 characters");
  if (!ParseHex(GetProfileText("hall", "Key", "", path), s.hall_key.data(), s.hall_key.size()))
    return fail("secrets: [hall] Key must be 256 hex digits");
  if (!ParseHex(GetProfileText("allowlist", "Key", "", path), s.allowlist_key.data(),
                s.allowlist_key.size()))
    return fail("secrets: [allowlist] Key must be 32 hex digits");
  return s;
}

}  // namespace plat
