#pragma once
// A growable byte array with one cursor for writing and reading back, in which
// replay files are assembled and read. Writes land at the cursor.
#include <cstdint>
#include <vector>

class ByteBuffer {
 public:
  static constexpr int32_t kInitialCapacity = 32;

  ByteBuffer();

  unsigned char* GetData() { return data_.data(); }
  const unsigned char* GetData() const { return data_.data(); }
  int32_t GetSize() const { return size_; }
  int32_t GetCapacity() const { return static_cast<int32_t>(data_.size()); }
  unsigned char* GetCursor() { return data_.data() + cursor_; }
  int32_t GetCursorOffset() const { return cursor_; }
  // Storage + offset; offset == size points just past the data. nullptr
  // beyond that or below 0.
  unsigned char* At(int32_t offset);
  // Copies n bytes to the cursor and moves it on; size grows by n. Answers
  // the new size (unchanged when n is negative or the buffer would pass 2 GB).
  int32_t Append(const void* bytes, int32_t n);
  // Empties and zero-fills the buffer; the capacity stays. Answers 0.
  int32_t Reset();
  // The cursor moves to the position, kept within 0..size.
  void Seek(int32_t position);
  void Skip(int32_t n);

 private:
  void Grow();

  std::vector<unsigned char> data_;
  int32_t size_ = 0;
  int32_t cursor_ = 0;
};
