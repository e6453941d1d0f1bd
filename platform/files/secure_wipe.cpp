/*
 * Zeroes memory with explicit_bzero; the string and vector forms wipe first, while size() still
 * gives the length.
 */
#include "platform/files/secure_wipe.h"

#include <string.h>

namespace plat {

void SecureWipe(void* p, size_t n) {
  if (p && n) explicit_bzero(p, n);
}

void SecureWipe(std::string& s) {
  SecureWipe(s.data(), s.size());
  s.clear();
}

void SecureWipe(std::vector<unsigned char>& v) {
  SecureWipe(v.data(), v.size());
  v.clear();
}

}  // namespace plat
