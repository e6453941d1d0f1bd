#pragma once
// The growable byte buffer every stage of the packet path works in. Storage
// grows in whole granules (by half its size at least when appended to) and
// never shrinks, so a buffer reused for every packet stops allocating once it
// has seen the largest one.
#include <cstddef>
#include <cstdint>
#include <utility>

class CQrxBuffer {
 public:
  static constexpr size_t kGranule = 1024;

  CQrxBuffer() = default;
  virtual ~CQrxBuffer();
  CQrxBuffer(const CQrxBuffer&) = delete;
  CQrxBuffer& operator=(const CQrxBuffer&) = delete;
  CQrxBuffer(CQrxBuffer&& other) noexcept { Swap(other); }
  CQrxBuffer& operator=(CQrxBuffer&& other) noexcept {
    if (this != &other) {
      CQrxBuffer gone;
      Swap(other);
      other.Swap(gone);
    }
    return *this;
  }
  void Swap(CQrxBuffer& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(capacity_, other.capacity_);
  }

  size_t Size() const { return begin_ ? static_cast<size_t>(end_ - begin_) : 0; }
  size_t GetCapacity() const { return capacity_; }
  // Pointer to the byte at `offset` (null without storage).
  uint8_t* Data(size_t offset = 0) { return begin_ ? begin_ + offset : nullptr; }
  const uint8_t* Data(size_t offset = 0) const { return begin_ ? begin_ + offset : nullptr; }

  size_t Append(const void* bytes, size_t n);
  size_t Prepend(const void* bytes, size_t n);
  // Drops min(n, size) bytes from the front; n above the capacity drops nothing.
  size_t Erase(size_t n);
  // As Erase, copying the dropped bytes to `dst` first.
  size_t Read(void* dst, size_t n);
  void Clear();
  // Makes room for n bytes in all; false when the storage cannot be had.
  [[nodiscard]] bool Reserve(size_t n);
  // Grows by n bytes left for the caller to fill; null when storage cannot be had.
  uint8_t* Extend(size_t n);
  // Keeps the first min(n, size) bytes.
  void Truncate(size_t n) {
    if (n < Size()) end_ = begin_ + n;
  }
  // Replaces the contents with n bytes.
  size_t Assign(const void* bytes, size_t n);

 private:
  bool Grow(size_t need);

  uint8_t* begin_ = nullptr;
  uint8_t* end_ = nullptr;
  size_t capacity_ = 0;
};
