/*
 * Keeps bytes in one malloc'd block with the contents at its front, so taking bytes off the front
 * moves the rest down. Appending or prepending past the capacity grows it by about half or more,
 * and a failed growth leaves the old block in place.
 */
#include "net/qrx_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

CQrxBuffer::~CQrxBuffer() { std::free(begin_); }

bool CQrxBuffer::Reserve(size_t n) {
  if (n <= capacity_) return true;
  if (n > SIZE_MAX - kGranule) return false;
  // Rounds up to whole granules: 1025 bytes become 2048.
  size_t cap = (n + kGranule - 1) / kGranule * kGranule;
  size_t size = Size();
  auto* p = static_cast<uint8_t*>(std::malloc(cap));
  if (!p) return false;
  if (size) std::memcpy(p, begin_, size);
  std::free(begin_);
  begin_ = p;
  end_ = p + size;
  capacity_ = cap;
  return true;
}

bool CQrxBuffer::Grow(size_t need) {
  if (need <= capacity_) return true;
  // Growing by half at least keeps a buffer that is appended to piece by
  // piece (a long message under reassembly) from being copied for every piece.
  size_t step = capacity_ / 2;
  // With a capacity of 4096, a need of 4100 becomes 6144.
  if (capacity_ <= SIZE_MAX - step && need < capacity_ + step) need = capacity_ + step;
  return Reserve(need);
}

// Null bytes append n zeros. The source must not lie in this buffer, because Grow may free the old
// storage before the copy.
size_t CQrxBuffer::Append(const void* bytes, size_t n) {
  if (n == 0) return 0;
  size_t size = Size();
  if (n > SIZE_MAX - size || !Grow(size + n)) return 0;
  if (bytes) std::memcpy(end_, bytes, n);
  else std::memset(end_, 0, n);
  end_ += n;
  return n;
}

size_t CQrxBuffer::Prepend(const void* bytes, size_t n) {
  if (n == 0) return 0;
  size_t size = Size();
  if (n > SIZE_MAX - size) return 0;
  if (size + n > capacity_) {
    // Growing anyway: copy once, straight to the new place.
    CQrxBuffer grown;
    size_t need = size + n;
    if (need < capacity_ + capacity_ / 2) need = capacity_ + capacity_ / 2;
    if (!grown.Reserve(need)) return 0;
    if (size) std::memcpy(grown.begin_ + n, begin_, size);
    grown.end_ = grown.begin_ + n + size;
    Swap(grown);
  } else {
    // The old and new places overlap when n is less than the size, hence memmove.
    std::memmove(begin_ + n, begin_, size);
    end_ += n;
  }
  if (bytes) std::memcpy(begin_, bytes, n);
  else std::memset(begin_, 0, n);
  return n;
}

size_t CQrxBuffer::Erase(size_t n) { return Read(nullptr, n); }

size_t CQrxBuffer::Read(void* dst, size_t n) {
  if (n > capacity_) return 0;
  size_t size = Size();
  if (n > size) n = size;
  if (n == 0) return 0;
  if (dst) std::memcpy(dst, begin_, n);
  std::memmove(begin_, begin_ + n, size - n);
  end_ -= n;
  return n;
}

void CQrxBuffer::Clear() {
  // Gives even a fresh buffer one granule, so that Data() is not null afterwards unless the
  // allocation failed.
  if (capacity_ < kGranule) (void)Reserve(kGranule);
  end_ = begin_;
}

uint8_t* CQrxBuffer::Extend(size_t n) {
  size_t size = Size();
  if (n > SIZE_MAX - size || !Grow(size + n) || !begin_) return nullptr;
  uint8_t* p = end_;
  end_ += n;
  return p;
}

size_t CQrxBuffer::Assign(const void* bytes, size_t n) {
  end_ = begin_;
  return Append(bytes, n);
}
