#pragma once
// Allocator for the many small blocks the engine makes and returns every
// frame. Allocations are carved first-fit out of large blocks of doubling
// size; everything can be given back at once. Not locked: each pool belongs to
// one module on the UI thread.
#include <cstdint>

class MemoryPool {
 public:
  // Bytes before each allocation.
  static constexpr uint32_t kChunkHeader = 8;

  MemoryPool() = default;
  ~MemoryPool();
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

  // Element size should be sizeof the record the pool holds. The first block
  // takes (element size + 8) * element count bytes.
  void Init(uint32_t element_size, uint32_t element_count);
  // n bytes aligned to 8, or nullptr when the pool has no block (not
  // initialised, destroyed) or n is absurdly large. Sizes are rounded up to a
  // multiple of 8 so that every allocation stays aligned.
  void* Alloc(uint32_t n);
  // Pointers this pool did not hand out, or already freed, are ignored.
  void Free(void* p);
  // Gives every allocation back at once; the blocks stay.
  void Reset();
  void Destroy();

  uint32_t GetTotal() const { return total_; }
  uint32_t GetFree() const { return free_; }
  uint32_t GetNextBlockSize() const { return next_block_size_; }
  uint32_t GetBlockCount() const { return block_count_; }

  // Over all pools of the process: bytes of live blocks, and bytes handed
  // out and not yet freed.
  static int64_t TotalReserved();
  static int64_t TotalUsed();

 private:
  struct Block;
  Block* NewBlock(int64_t size);  // -1: the next block size
  void* AllocInBlock(Block* block, uint32_t n);
  void FreeBlocks(Block* block);

  uint32_t total_ = 0;
  uint32_t free_ = 0;
  uint32_t next_block_size_ = 0;
  uint32_t block_count_ = 0;
  Block* first_ = nullptr;
};
