#pragma once
// The tests' keys: the same for every test, so that a server, hall or client a
// test starts and the test itself agree whether they read the keys from a
// file or are handed them. The greeting is hex digits, as the keys file keeps it.
#include <cstdint>

#include "platform/files/secrets.h"

namespace qp_test {

inline plat::Secrets TestSecrets() {
  plat::Secrets s;
  for (size_t b = 0; b < s.channel_keys.size(); ++b)
    for (size_t i = 0; i < s.channel_keys[b].size(); ++i)
      s.channel_keys[b][i] = static_cast<uint8_t>(b * 41 + i * 7 + 3);
  s.greeting = "00112233445566778899";
  for (size_t i = 0; i < s.hall_key.size(); ++i) s.hall_key[i] = static_cast<uint8_t>(i * 5 + 1);
  return s;
}

}  // namespace qp_test
