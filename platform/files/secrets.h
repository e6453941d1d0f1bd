#pragma once
// Key material that must match between the client and its server and hall: the
// six channel key blocks, the channel greeting, the hall key block and the
// allow-list key. Read from "secrets.ini" beside the program, never logged.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct Secrets {
  std::array<std::array<uint8_t, 128>, 6> channel_keys{};
  std::string greeting;  // 20 characters
  std::array<uint8_t, 128> hall_key{};
  std::array<uint8_t, 16> allowlist_key{};
};

// Reads and checks the file; nullopt (with `error` set) when it is missing or
// any value has the wrong length or is not hex.
[[nodiscard]] std::optional<Secrets> LoadSecrets(std::string_view path, std::string* error = nullptr);
// The file's text for these secrets, as LoadSecrets reads it back (the
// stand-ins and tests write their own).
std::string FormatSecrets(const Secrets& secrets);
// "<program folder>secrets.ini".
std::string DefaultSecretsPath();

// Hex text of exactly 2 * out.size() digits into bytes.
[[nodiscard]] bool ParseHex(std::string_view text, uint8_t* out, size_t size);

}  // namespace plat
