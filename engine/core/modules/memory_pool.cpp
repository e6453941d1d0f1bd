/*
 * Hands out variable-sized pieces from large blocks, searching the blocks in order and adding a
 * bigger one when none has room. Each chunk carries a small header with its size and either the
 * offset of the next free chunk or an in-use mark. Free returns a chunk to its own block's list,
 * Reset makes every block one free chunk again, and Destroy gives the blocks back. Two
 * process-wide totals follow all pools together.
 */
#include "engine/core/modules/memory_pool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<int64_t> g_reserved{0};
std::atomic<int64_t> g_used{0};

// Free-list links are offsets into the block's chunk area, so a chunk header
// stays 8 bytes on a 64-bit build.
constexpr uint32_t kEndOfList = 0xFFFFFFFFu;
// Stands in a chunk's next field while it is handed out; Free ignores a chunk without it, such as
// one freed twice.
constexpr uint32_t kInUse = 0xFFFFFFFEu;
constexpr uint32_t kLargestRequest = 0x40000000u;

struct Chunk {
  uint32_t size;
  uint32_t next;
};
static_assert(sizeof(Chunk) == MemoryPool::kChunkHeader);

// 13 becomes 16, and 16 stays 16.
uint32_t RoundUp8(uint64_t n) { return static_cast<uint32_t>((n + 7) & ~uint64_t(7)); }
}  // namespace

// The alignment makes the chunk area start on a 16-byte boundary, so the data behind each 8-byte
// chunk header is 8-byte aligned.
struct alignas(16) MemoryPool::Block {
  uint32_t size;       // bytes of the chunk area
  uint32_t free_head;  // offset of the first free chunk
  Block* next;

  unsigned char* Area() { return reinterpret_cast<unsigned char*>(this + 1); }
  Chunk* At(uint32_t offset) { return reinterpret_cast<Chunk*>(Area() + offset); }
  bool Contains(const void* p) {
    auto* b = static_cast<const unsigned char*>(p);
    return b >= Area() && b < Area() + size;
  }
  void MakeOneFreeChunk() {
    Chunk* c = At(0);
    c->size = size - kChunkHeader;
    c->next = kEndOfList;
    free_head = 0;
  }
};

MemoryPool::~MemoryPool() { Destroy(); }

int64_t MemoryPool::TotalReserved() { return g_reserved.load(); }
int64_t MemoryPool::TotalUsed() { return g_used.load(); }

// Headers are counted in: 10 elements of 24 bytes give a block of (24 + 8) * 10 = 320 bytes, which
// holds exactly ten. Anything handed out earlier is gone.
void MemoryPool::Init(uint32_t element_size, uint32_t element_count) {
  Destroy();
  total_ = free_ = block_count_ = 0;
  uint64_t size = (uint64_t(element_size) + kChunkHeader) * element_count;
  next_block_size_ = static_cast<uint32_t>(std::min<uint64_t>(size, kLargestRequest));
  NewBlock(-1);
}

MemoryPool::Block* MemoryPool::NewBlock(int64_t size) {
  if (size < 0) size = next_block_size_;
  uint32_t bytes = std::max<uint32_t>(RoundUp8(static_cast<uint64_t>(size)), kChunkHeader);
  void* raw = ::operator new(sizeof(Block) + bytes, std::align_val_t{alignof(Block)});
  std::memset(raw, 0, sizeof(Block) + bytes);
  Block* block = new (raw) Block{bytes, 0, nullptr};
  block->MakeOneFreeChunk();
  Block** link = &first_;
  while (*link) link = &(*link)->next;
  *link = block;
  g_reserved += bytes;
  total_ += bytes;
  free_ += bytes;
  ++block_count_;
  return block;
}

// First fit. `link` points at whichever offset leads to the current chunk, so the list head and
// later entries are unlinked alike.
void* MemoryPool::AllocInBlock(Block* block, uint32_t n) {
  uint32_t* link = &block->free_head;
  while (*link != kEndOfList) {
    uint32_t offset = *link;
    Chunk* c = block->At(offset);
    if (c->size >= n) {
      if (c->size == n) {
        *link = c->next;
      } else if (c->size < n + kChunkHeader) {
        // Too little is left for another chunk; it stays unused until Reset.
        *link = c->next;
        c->size = n;
      } else {
        // Taking 24 bytes from a free chunk of 56 leaves a new chunk 32 bytes further on with 56 -
        // 24 - 8 = 24 bytes.
        uint32_t rest_offset = offset + kChunkHeader + n;
        Chunk* rest = block->At(rest_offset);
        rest->size = c->size - n - kChunkHeader;
        rest->next = c->next;
        *link = rest_offset;
        c->size = n;
      }
      c->next = kInUse;
      return reinterpret_cast<unsigned char*>(c) + kChunkHeader;
    }
    link = &c->next;
  }
  return nullptr;
}

void* MemoryPool::Alloc(uint32_t n) {
  if (!first_ || n > kLargestRequest) return nullptr;
  n = RoundUp8(n);
  void* p = nullptr;
  for (Block* b = first_; b && !p; b = b->next) p = AllocInBlock(b, n);
  if (!p) {
    // The block must hold the request and its header: with 320 planned, a request for 1000 gets
    // 1008 bytes, and the next planned size becomes 640.
    Block* b = NewBlock(std::max<int64_t>(int64_t(n) + kChunkHeader, next_block_size_));
    if (next_block_size_ < kLargestRequest) next_block_size_ = std::max<uint32_t>(next_block_size_ * 2, 8);
    p = AllocInBlock(b, n);
  }
  if (p) {
    // Only the data bytes are counted; headers stay in free_, so total_ - free_ is exactly what is
    // handed out.
    g_used += n;
    free_ -= n;
  }
  return p;
}

void MemoryPool::Free(void* p) {
  if (!p) return;
  for (Block* b = first_; b; b = b->next) {
    if (!b->Contains(p)) continue;
    auto offset = static_cast<uint32_t>(static_cast<unsigned char*>(p) - b->Area());
    if (offset < kChunkHeader || offset % 8 != 0) return;
    Chunk* c = b->At(offset - kChunkHeader);
    if (c->next != kInUse) return;
    g_used -= c->size;
    free_ += c->size;
    // Neighbouring free chunks are not joined, so a block cut into small pieces stays that way
    // until Reset.
    c->next = b->free_head;
    b->free_head = offset - kChunkHeader;
    return;
  }
}

// Keeps the blocks but ends the life of every pointer handed out; the old contents are not zeroed.
void MemoryPool::Reset() {
  g_used -= int64_t(total_) - int64_t(free_);
  for (Block* b = first_; b; b = b->next) b->MakeOneFreeChunk();
  free_ = total_;
}

void MemoryPool::FreeBlocks(Block* block) {
  while (block) {
    Block* next = block->next;
    g_reserved -= block->size;
    block->~Block();
    ::operator delete(static_cast<void*>(block), std::align_val_t{alignof(Block)});
    block = next;
  }
}

void MemoryPool::Destroy() {
  // Whatever was still handed out goes with the blocks.
  g_used -= int64_t(total_) - int64_t(free_);
  FreeBlocks(first_);
  first_ = nullptr;
  total_ = free_ = block_count_ = 0;
}
