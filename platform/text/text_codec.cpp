#include "platform/text/text_codec.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// How many bytes below 0x80 `p` starts with, taken eight at a time.
size_t AsciiPrefix(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<uint8_t>(p[i]) < 0x80) ++i;
  return i;
}

// One converter per direction, guarded: iconv_t keeps shift state.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  bool Open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // One conversion call over `in` from a fresh state: how many bytes it
  // took and what it wrote before it stopped.
  size_t Once(const char* in, size_t in_len, std::string* out) {
    out->clear();
    if (!Open()) return 0;
    std::lock_guard<std::mutex> lk(m_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = in_len;
    char buf[32];
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd_, &src, &left, &dst, &room);
    out->assign(buf, size_t(dst - buf));
    return in_len - left;
  }

  // Converts `in`; each byte that cannot be converted is replaced by `bad`
  // (already in the target encoding).
  std::string Run(const char* in, size_t in_len, std::string_view bad) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
    std::lock_guard<std::mutex> lk(m_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = in_len;
    std::vector<char> buf(in_len * 4 + 16);
    while (left > 0) {
      char* dst = buf.data();
      size_t room = buf.size();
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf.data(), dst - buf.data());
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a cut sequence at the end): skip one byte.
        out.append(bad);
        ++src;
        --left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex m_;
};

Converter& GbkToUtf8Conv() {
  static Converter c("UTF-8", "GBK");
  return c;
}
// GBK to UTF-8 without a converter call per text: a GBK character is one
// byte below 0x80 (itself), or starts with a byte of 0x80 or more whose
// meaning depends on it and the byte after it alone. What the converter
// makes of each such pair (the bytes it takes, 1 or 2, and what it writes,
// '?' when it refuses the first byte) is asked once, when first met, and
// kept; the text is then what Converter::Run would make of it whole.
class GbkToUtf8Table {
 public:
  bool Convert(std::string_view gbk, std::string* out) {
    Converter& conv = GbkToUtf8Conv();
    if (!conv.Open()) return false;
    out->clear();
    out->reserve(gbk.size() * 2);
    std::lock_guard<std::mutex> lk(m_);
    const size_t n = gbk.size();
    for (size_t i = 0; i < n;) {
      const size_t ascii = AsciiPrefix(gbk.data() + i, n - i);
      out->append(gbk.data() + i, ascii);
      i += ascii;
      if (i == n) break;
      const auto b = static_cast<uint8_t>(gbk[i]);
      Step& step = i + 1 < n ? pairs_[b - 0x80][static_cast<uint8_t>(gbk[i + 1])] : last_[b - 0x80];
      if (!step.used && !Learn(conv, gbk.substr(i, 2), &step)) return false;
      out->append(step.utf8, step.length);
      i += step.used;
    }
    return true;
  }

 private:
  struct Step {
    uint8_t used;  // 0: not asked yet
    uint8_t length;
    char utf8[6];
  };

  // What Run does at a character that starts the text `s` (one or two bytes).
  static bool Learn(Converter& conv, std::string_view s, Step* step) {
    std::string out;
    size_t used = conv.Once(s.data(), 1, &out);
    if (used == 0 && s.size() == 2) used = conv.Once(s.data(), 2, &out);
    if (used == 0) out = "?", used = 1;
    // Two characters from two bytes would mean the first stands alone,
    // which the one-byte call said it does not.
    if (out.size() > sizeof step->utf8 || (used == 2 && out.empty())) return false;
    std::memcpy(step->utf8, out.data(), out.size());
    step->length = static_cast<uint8_t>(out.size());
    step->used = static_cast<uint8_t>(used);
    return true;
  }

  std::mutex m_;
  Step pairs_[128][256] = {};
  Step last_[128] = {};  // the first byte is the text's last
};

GbkToUtf8Table& GbkToUtf8Steps() {
  static GbkToUtf8Table t;
  return t;
}

Converter& Utf8ToGbkConv() {
  static Converter c("GBK", "UTF-8");
  return c;
}
Converter& GbkToUtf32Conv() {
  static Converter c("UTF-32LE", "GBK");
  return c;
}
Converter& Utf32ToGbkConv() {
  static Converter c("GBK", "UTF-32LE");
  return c;
}

}  // namespace

bool IsAscii(std::string_view s) { return AsciiPrefix(s.data(), s.size()) == s.size(); }

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  std::string out;
  if (GbkToUtf8Steps().Convert(gbk, &out)) return out;
  return GbkToUtf8Conv().Run(gbk.data(), gbk.size(), "?");
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Utf8ToGbkConv().Run(utf8.data(), utf8.size(), "?");
}

std::u32string GbkToUtf32(std::string_view gbk) {
  static const char32_t q = U'?';
  std::string bytes =
      GbkToUtf32Conv().Run(gbk.data(), gbk.size(), std::string_view(reinterpret_cast<const char*>(&q), 4));
  std::u32string out(bytes.size() / 4, U'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
    out[i] = char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
  }
  return out;
}

std::string Utf32ToGbk(std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 4);
  for (char32_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char((c >> 8) & 0xFF));
    bytes.push_back(char((c >> 16) & 0xFF));
    bytes.push_back(char((c >> 24) & 0xFF));
  }
  // A code point GBK lacks takes four input bytes; skip them as one.
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    std::string one = Utf32ToGbkConv().Run(bytes.data() + i, 4, "");
    out += one.empty() ? std::string("?") : one;
  }
  return out;
}

size_t GbkCharLength(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  if (IsGbkLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() &&
      IsGbkTrailByte(static_cast<unsigned char>(s[pos + 1])))
    return 2;
  return 1;
}

size_t GbkPrevCharStart(std::string_view s, size_t pos) {
  if (pos == 0) return 0;
  if (pos > s.size()) pos = s.size();
  size_t i = 0, prev = 0;
  while (i < pos) {
    prev = i;
    i += GbkCharLength(s, i);
  }
  return prev;
}

std::string_view GbkWithoutLoneLead(std::string_view s) {
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += GbkCharLength(s, i);
  }
  if (!s.empty() && i - last == 1 && IsGbkLeadByte(static_cast<unsigned char>(s[last]))) return s.substr(0, last);
  return s;
}

std::string_view GbkTruncate(std::string_view s, size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  size_t i = 0;
  while (i < s.size()) {
    size_t n = GbkCharLength(s, i);
    if (i + n > max_bytes) break;
    i += n;
  }
  return s.substr(0, i);
}

}  // namespace plat
