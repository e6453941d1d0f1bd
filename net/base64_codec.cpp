/*
 * Converts bytes to base64 text and back. An encoding ends in at least one '=', and Decode takes
 * that sign as the end of the data, so text without it is reported as failed. The decode table is
 * filled on the first Decode call and kept in the object. Encode and Decode both clear their
 * output before they write to it.
 */
#include "net/base64_codec.h"

void CBase64Codec::InitDecodeTable() {
  // The order matters: the whole table is made invalid first, then the 64 symbols and the
  // whitespace overwrite their entries.
  for (int& v : decode_) v = kInvalid;
  for (int i = 0; i < 64; ++i) decode_[static_cast<uint8_t>(kAlphabet[i])] = i;
  for (uint8_t c : {'\t', '\n', '\r', ' '}) decode_[c] = kSkip;
  table_built_ = true;
}

void CBase64Codec::Encode(const uint8_t* p, size_t n, size_t line, std::string& out) {
  out.clear();
  size_t col = 0;
  auto put = [&](char c) {
    out.push_back(c);
    // A line of 0 means no breaks; otherwise a break also follows a last line that is exactly
    // full.
    if (line && ++col == line) {
      out += "\r\n";
      col = 0;
    }
  };
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Bytes 4D 61 6E make 0x4D616E, which splits into the symbols 19, 22, 5 and 46.
    uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  size_t rest = n - i;
  if (rest == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put('=');
    put('=');
  } else if (rest == 2) {
    uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put('=');
  } else {
    // No padding is due here, yet Decode needs the sign to return 1; empty input gives just '='.
    put('=');
  }
}

int CBase64Codec::EncodeToString(const std::vector<uint8_t>& bytes, std::string& out) {
  Encode(bytes.data(), bytes.size(), 72, out);
  return 1;
}

int CBase64Codec::EncodeToArray(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
  std::string s;
  Encode(bytes.data(), bytes.size(), 0, s);
  out.assign(s.begin(), s.end());
  return 1;
}

int CBase64Codec::Decode(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  if (!table_built_) InitDecodeTable();
  out.clear();
  uint32_t acc = 0;
  int held = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == '=') {
      // The symbols of the last, short group give one or two bytes.
      if (held == 2) out.push_back(static_cast<uint8_t>(acc >> 4));
      else if (held == 3) {
        // Three symbols hold 18 bits: the upper 16 are the two bytes, the last 2 are dropped.
        out.push_back(static_cast<uint8_t>(acc >> 10));
        out.push_back(static_cast<uint8_t>(acc >> 2));
      }
      return 1;
    }
    int v = decode_[c];
    if (v == kSkip) continue;
    // On failure out keeps the bytes decoded so far.
    if (v == kInvalid) return 0;
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++held == 4) {
      out.push_back(static_cast<uint8_t>(acc >> 16));
      out.push_back(static_cast<uint8_t>(acc >> 8));
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      held = 0;
    }
  }
  return 0;
}

int CBase64Codec::DecodeToArray(const std::vector<uint8_t>& encoded, std::vector<uint8_t>& out) {
  return Decode(encoded.data(), encoded.size(), out);
}

int CBase64Codec::DecodeToArray2(std::string_view text, std::vector<uint8_t>& out) {
  return Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}
