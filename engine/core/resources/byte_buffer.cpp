/*
 * Keeps bytes in storage that doubles when needed and stays larger than the contents.
 */
#include "engine/core/resources/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

ByteBuffer::ByteBuffer() : data_(kInitialCapacity, 0) {}

unsigned char* ByteBuffer::At(int32_t offset) {
  if (offset < 0 || offset > size_) return nullptr;
  return data_.data() + offset;
}

// With 30 bytes held and a capacity of 32, appending 1 fits, while appending 2 doubles the storage
// to 64.
int32_t ByteBuffer::Append(const void* bytes, int32_t n) {
  if (n < 0 || (n > 0 && !bytes)) return size_;
  // Capacity must stay above size + n and still fit the signed size.
  if (int64_t(size_) + n >= std::numeric_limits<int32_t>::max() / 2) return size_;
  while (size_ + n >= GetCapacity()) Grow();
  if (n > 0) std::memcpy(data_.data() + cursor_, bytes, static_cast<size_t>(n));
  cursor_ += n;
  size_ += n;
  return size_;
}

int32_t ByteBuffer::Reset() {
  size_ = 0;
  cursor_ = 0;
  std::fill(data_.begin(), data_.end(), 0);
  return 0;
}

void ByteBuffer::Seek(int32_t position) { cursor_ = std::clamp(position, 0, size_); }

// The sum is made in 64 bits, so a huge n is clamped instead of overflowing.
void ByteBuffer::Skip(int32_t n) { cursor_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t(cursor_) + n, 0, size_)); }

void ByteBuffer::Grow() {
  // Resizing may move the storage, so pointers taken earlier from GetData, GetCursor or At must be
  // fetched again.
  data_.resize(data_.size() * 2, 0);
  cursor_ = size_;
}
