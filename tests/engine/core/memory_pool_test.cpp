/*
 * Checks a pool that carves 8-byte aligned chunks out of larger blocks: how it grows, reuses freed
 * chunks, ignores frees that do not belong to it, and gives memory back on Reset and Destroy. Each
 * chunk costs its size plus 8 bytes, and the expected totals and addresses build on that. The
 * reserved and used totals are shared by all pools, so the tests compare them with values taken
 * beforehand.
 */
#include "engine/core/modules/memory_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Record16 {
  uint64_t a, b;
};

TEST(MemoryPool, GrowsByDoublingBlocks) {
  int64_t reserved0 = MemoryPool::TotalReserved();
  int64_t used0 = MemoryPool::TotalUsed();
  MemoryPool pool;
  // 64 records of 16 + 8 bytes make a first block of 64 * 24 = 1536 bytes.
  pool.Init(sizeof(Record16), 64);
  EXPECT_EQ(pool.GetTotal(), 1536u);
  EXPECT_EQ(pool.GetBlockCount(), 1u);
  EXPECT_EQ(MemoryPool::TotalReserved() - reserved0, 1536);

  std::vector<void*> p;
  for (int i = 0; i < 64; ++i) p.push_back(pool.Alloc(sizeof(Record16)));
  EXPECT_EQ(pool.GetBlockCount(), 1u);  // each takes 24 bytes: 64 fit exactly
  for (int i = 1; i < 64; ++i) EXPECT_EQ(static_cast<char*>(p[i]) - static_cast<char*>(p[i - 1]), 24);
  // The used total counts only the bytes asked for, here 1024 of the 1536.
  EXPECT_EQ(MemoryPool::TotalUsed() - used0, 64 * 16);

  p.push_back(pool.Alloc(16));
  EXPECT_EQ(pool.GetBlockCount(), 2u);
  EXPECT_EQ(pool.GetTotal(), 3072u);
  EXPECT_EQ(pool.GetNextBlockSize(), 3072u);

  // 5000 + 8 = 5008 exceeds the planned 3072. The planned size still doubles to 6144.
  void* big = pool.Alloc(5000);  // larger than the next block: a block of exactly n + 8
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(pool.GetTotal(), 3072u + 5008u);
  EXPECT_EQ(pool.GetNextBlockSize(), 6144u);

  pool.Destroy();
  EXPECT_EQ(MemoryPool::TotalReserved(), reserved0);
  EXPECT_EQ(MemoryPool::TotalUsed(), used0);
  EXPECT_EQ(pool.Alloc(8), nullptr);
}

TEST(MemoryPool, FreedChunkIsReusedAndSplit) {
  MemoryPool pool;
  pool.Init(16, 4);
  void* a = pool.Alloc(16);
  uint32_t free_before = pool.GetFree();
  pool.Free(a);
  EXPECT_EQ(pool.GetFree(), free_before + 16);
  // 16 is not below 8 + 8: split into the 8 handed out and an empty free chunk.
  void* b = pool.Alloc(8);
  EXPECT_EQ(b, a);
  // The old 16 bytes now hold 8 of data and 8 of overhead, so the empty chunk's data begins at a +
  // 16.
  void* c = pool.Alloc(0);
  EXPECT_EQ(c, static_cast<char*>(a) + 16);  // the empty chunk serves a zero-byte request
}

TEST(MemoryPool, ForeignAndRepeatedFreesChangeNothing) {
  MemoryPool one, other;
  one.Init(16, 8);
  other.Init(16, 8);
  void* mine = one.Alloc(16);
  void* theirs = other.Alloc(16);
  int64_t used = MemoryPool::TotalUsed();
  uint32_t free_bytes = one.GetFree();
  one.Free(theirs);
  one.Free(static_cast<char*>(mine) + 4);  // inside a chunk, not its start
  int local = 0;
  one.Free(&local);
  one.Free(nullptr);
  EXPECT_EQ(one.GetFree(), free_bytes);
  EXPECT_EQ(MemoryPool::TotalUsed(), used);
  one.Free(mine);
  one.Free(mine);
  EXPECT_EQ(one.GetFree(), free_bytes + 16);
  // The chunk is handed out just once, so the second Free did not list it twice.
  EXPECT_EQ(one.Alloc(16), mine);
  EXPECT_NE(one.Alloc(16), mine);
}

TEST(MemoryPool, ResetGivesEverythingBack) {
  MemoryPool pool;
  pool.Init(16, 64);
  int64_t used0 = MemoryPool::TotalUsed();
  void* first = nullptr;
  // 100 chunks of 24 bytes need 2400, more than the first block of 1536 holds. After Reset,
  // handing out begins at the first address again.
  for (int i = 0; i < 100; ++i) {
    void* p = pool.Alloc(16);
    if (i == 0) first = p;
  }
  EXPECT_EQ(MemoryPool::TotalUsed() - used0, 1600);
  pool.Reset();
  EXPECT_EQ(MemoryPool::TotalUsed(), used0);
  EXPECT_EQ(pool.GetFree(), pool.GetTotal());
  uint32_t blocks = pool.GetBlockCount();
  for (int i = 0; i < 64; ++i) {
    void* p = pool.Alloc(16);
    if (i == 0) {
      EXPECT_EQ(p, first);
    }
  }
  EXPECT_EQ(pool.GetBlockCount(), blocks);
}

TEST(MemoryPool, OddSizesStayAligned) {
  MemoryPool pool;
  pool.Init(13, 3);
  for (uint32_t n : {1u, 13u, 7u, 100u, 3u}) {
    void* p = pool.Alloc(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
  }
  EXPECT_EQ(pool.Alloc(0x80000000u), nullptr);
}

}  // namespace
