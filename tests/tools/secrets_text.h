#pragma once
// secrets.ini text for a set of test secrets, as ./run.sh setup writes it.
#include <cstdint>
#include <string>

#include "platform/secrets.h"

inline std::string SecretsText(const plat::Secrets& s) {
  auto hex = [](const uint8_t* p, size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) out += {d[p[i] >> 4], d[p[i] & 15]};
    return out;
  };
  std::string t = "[channel]\n";
  for (size_t i = 0; i < 6; ++i) t += "Key" + std::to_string(i) + "=" + hex(s.channel_keys[i].data(), 128) + "\n";
  t += "Greeting=" + s.greeting + "\n[hall]\nKey=" + hex(s.hall_key.data(), 128) + "\n[allowlist]\nKey=" +
       hex(s.allowlist_key.data(), 16) + "\n";
  return t;
}
