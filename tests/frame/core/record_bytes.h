#pragma once
// Records built byte by byte at their documented offsets, independently of
// the structs under test.
#include <cstdint>
#include <cstring>
#include <string>

class RecordBytes {
 public:
  explicit RecordBytes(size_t size) : b_(size, '\0') {}
  RecordBytes& Word(size_t offset, int32_t v) {
    for (int i = 0; i < 4; ++i) b_.at(offset + i) = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  RecordBytes& Text(size_t offset, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) b_.at(offset + i) = s[i];
    return *this;
  }
  RecordBytes& Append(const std::string& more) {
    b_ += more;
    return *this;
  }
  size_t Size() const { return b_.size(); }
  const char* Data() const { return b_.data(); }
  const std::string& Str() const { return b_; }

 private:
  std::string b_;
};

// A seated or watching player as the hall sends it (320 bytes).
inline std::string HallPlayer(int user, int chair, const std::string& name, int look_on = 0,
                              int status = 0, const std::string& nick = "") {
  return RecordBytes(320)
      .Word(0, user)
      .Word(8, status)
      .Text(20, name)
      .Text(52, nick)
      .Word(144, chair)
      .Word(148, look_on)
      .Str();
}

// A player as the server sends it (136 bytes).
inline std::string WirePlayer(int user, int chair, const std::string& name, int silver = 0,
                              int level = 0, int value116 = 0) {
  return RecordBytes(136)
      .Word(0, user)
      .Word(16, chair)
      .Text(36, name)
      .Word(84, silver)
      .Word(88, level)
      .Word(116, value116)
      .Str();
}
