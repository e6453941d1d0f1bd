#pragma once
// Bounded reading and writing of the little-endian records that cross the
// wire, files and the hall. A read past the end yields zeros and marks the
// reader short, so a record is checked once, after it has been read whole.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

static_assert(std::endian::native == std::endian::little, "records are copied as little-endian words");

class WireReader {
 public:
  WireReader(const void* data, size_t size)
      : p_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit WireReader(std::string_view bytes) : WireReader(bytes.data(), bytes.size()) {}

  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  uint16_t U16() {
    uint8_t b[2] = {};
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4] = {};
    Take(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() {
    uint64_t lo = U32();
    return lo | uint64_t(U32()) << 32;
  }

  // Copies n bytes; past the end the copy is zero-filled and the reader short.
  bool Bytes(void* dst, size_t n) { return Take(dst, n); }

  // A fixed field of `field` bytes holding a NUL-terminated string; the text
  // ends at the first NUL or the field's end.
  std::string FixedString(size_t field) {
    std::string out;
    if (!Need(field)) {
      pos_ = size_;
      return out;
    }
    const char* s = reinterpret_cast<const char*>(p_ + pos_);
    size_t n = 0;
    while (n < field && s[n] != '\0') ++n;
    out.assign(s, n);
    pos_ += field;
    return out;
  }

  // A whole plain record (trivially copyable, declared at its wire size).
  template <class T>
  bool Record(T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    return Take(&out, sizeof(T));
  }

  bool Skip(size_t n) {
    if (!Need(n)) {
      pos_ = size_;
      return false;
    }
    pos_ += n;
    return true;
  }

  // A view of the next n bytes, empty (and the reader short) when they are not there.
  std::string_view View(size_t n) {
    if (!Need(n)) {
      pos_ = size_;
      return {};
    }
    std::string_view v(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return v;
  }

  size_t Remaining() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  size_t Size() const { return size_; }
  bool Short() const { return short_; }
  bool Ok() const { return !short_; }
  // True when there are at least n more bytes; does not mark the reader.
  bool Has(size_t n) const { return n <= size_ - pos_; }

 private:
  bool Need(size_t n) {
    if (n <= size_ - pos_) return true;
    short_ = true;
    return false;
  }
  bool Take(void* dst, size_t n) {
    if (n == 0) return true;
    if (!Need(n)) {
      std::memset(dst, 0, n);
      pos_ = size_;
      return false;
    }
    std::memcpy(dst, p_ + pos_, n);
    pos_ += n;
    return true;
  }

  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  bool short_ = false;
};

// The index-th 32-bit word of a record, 0 when the record is shorter (or absent).
inline int32_t WordAt(const void* data, size_t size, size_t index) {
  if (!data || index >= size / 4) return 0;
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * index, 4);
  return v;
}

class WireWriter {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  // `s` cut to field - 1 bytes, NUL-padded to the field.
  void FixedString(std::string_view s, size_t field) {
    if (field == 0) return;
    size_t n = s.size() < field - 1 ? s.size() : field - 1;
    out_.append(s.data(), n);
    out_.append(field - n, '\0');
  }
  template <class T>
  void Record(const T& r) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&r, sizeof(T));
  }
  const std::string& Data() const { return out_; }
  std::string Take() { return std::move(out_); }
  size_t Size() const { return out_.size(); }

 private:
  std::string out_;
};

}  // namespace plat
