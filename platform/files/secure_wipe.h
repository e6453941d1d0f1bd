#pragma once
// Clearing memory that held key material or credentials, with stores the
// compiler may not drop as dead (explicit_bzero).
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

void SecureWipe(void* p, size_t n);
// Wipes the characters (not only the size) and empties the string.
void SecureWipe(std::string& s);
void SecureWipe(std::vector<unsigned char>& v);

}  // namespace plat
