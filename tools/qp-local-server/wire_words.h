#pragma once
// Small records of 32-bit words, as most notification bodies are.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/text/wire_reader.h"

// The words, zero-padded to `size` bytes.
inline std::string WireWords(std::initializer_list<int32_t> words, size_t size = 0) {
  plat::WireWriter w;
  for (int32_t v : words) w.I32(v);
  std::string s = w.Take();
  s.resize(std::max(size, s.size()), '\0');
  return s;
}

// Writes a word at `offset` when it fits.
inline void PutWireWord(std::string& s, size_t offset, int32_t v) {
  if (offset + 4 <= s.size()) std::memcpy(&s[offset], &v, 4);
}

// The word at `offset`, 0 past the end.
inline int32_t WireWordAt(const std::string& s, size_t offset) {
  plat::WireReader r(s);
  r.Skip(offset);
  return r.I32();
}
