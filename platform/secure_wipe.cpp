/*
 * Overwrites memory with zeros through volatile writes, which the compiler may not drop as dead
 * stores.
 */
#include "platform/secure_wipe.h"

namespace plat {

void SecureWipe(void* p, size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

void SecureWipe(std::string& s) {
  // Wiped while size() still counts the bytes.
  SecureWipe(s.data(), s.size());
  s.clear();
}

void SecureWipe(std::vector<unsigned char>& v) {
  SecureWipe(v.data(), v.size());
  v.clear();
}

}  // namespace plat
