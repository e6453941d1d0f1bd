/*
 * Derives a user's sign by keyed hashing and checks a presented one by deriving it again, so no
 * sign has to be kept.
 */
#include "tools/qp-local-store/stand_in_sign.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>

std::string StandInSign(const std::array<uint8_t, 128>& key, int32_t user_id) {
  const std::string text = "qp-page-sign:" + std::to_string(user_id);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), mac, &size))
    return {};
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", mac[i]);
    hex += two;
  }
  return hex;
}

bool IsStandInSign(const std::array<uint8_t, 128>& key, int32_t user_id, std::string_view sign) {
  const std::string want = StandInSign(key, user_id);
  // An empty result means the HMAC failed and must match nothing. The sizes are compared first
  // because CRYPTO_memcmp reads the given length from both buffers.
  return !want.empty() && sign.size() == want.size() && CRYPTO_memcmp(sign.data(), want.data(), want.size()) == 0;
}
