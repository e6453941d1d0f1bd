/*
 * Checks a growable byte buffer, a CRC-32 calculator and a Base64 codec against fixed values, with
 * zlib as the reference for the CRC. Most cases call the class directly and compare sizes, return
 * values and bytes. The progress case differs: Compute returns a handle at once and reports
 * through a window object, so a recording window collects the messages under a mutex and signals
 * an event when the result arrives. Random data comes from fixed seeds, so a failure repeats on
 * the next run.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "net/base64_codec.h"
#include "net/qrx_buffer.h"
#include "net/qrx_crc32.h"
#include "platform/messages/sync.h"

namespace {

TEST(QrxBuffer, GrowsInWholeGranulesAndNeverShrinks) {
  CQrxBuffer b;
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.GetCapacity(), 0u);
  EXPECT_EQ(b.Data(), nullptr);

  // One byte over a 1024-byte granule needs two, hence 2048; reserving 4000 rounds up to four
  // granules, 4096.
  std::vector<uint8_t> bytes(1025, 7);
  EXPECT_EQ(b.Append(bytes.data(), bytes.size()), 1025u);
  EXPECT_EQ(b.GetCapacity(), 2048u);
  (void)b.Reserve(4000);
  EXPECT_EQ(b.GetCapacity(), 4096u);
  b.Clear();
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.GetCapacity(), 4096u);

  // Clearing a buffer that never held data still allocates one granule, so Data() is no longer
  // null afterwards.
  CQrxBuffer fresh;
  fresh.Clear();
  EXPECT_EQ(fresh.GetCapacity(), 1024u);
  EXPECT_NE(fresh.Data(), nullptr);
}

TEST(QrxBuffer, PrependEraseAndRead) {
  CQrxBuffer b;
  b.Append("cdef", 4);
  b.Prepend("ab", 2);
  ASSERT_EQ(b.Size(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), 6), "abcdef");

  // Read consumes what it copies: the two bytes leave the front and the rest moves up to Data().
  char out[3] = {};
  EXPECT_EQ(b.Read(out, 2), 2u);
  EXPECT_EQ(std::string(out, 2), "ab");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), b.Size()), "cdef");

  // More than the size but within the capacity empties it and returns the old size.
  EXPECT_EQ(b.Erase(100), 4u);
  EXPECT_EQ(b.Size(), 0u);
  // More than the capacity drops nothing.
  b.Append("xy", 2);
  EXPECT_EQ(b.Erase(b.GetCapacity() + 1), 0u);
  EXPECT_EQ(b.Size(), 2u);
}

TEST(QrxCrc32, StandardCheckValuesAndTable) {
  const CQrxCrc32& crc = QrxCrc32();
  EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc.Compute("", 0), 0u);
  EXPECT_EQ(crc.Compute(nullptr, 5), 0u);
  // The first entries of the reflected IEEE table.
  EXPECT_EQ(crc.Table()[1], 0x77073096u);
  // Entry 128 is the reflected polynomial itself: seven shifts bring 0x80 down to 1, and the
  // eighth shifts that bit out and applies the polynomial once.
  EXPECT_EQ(crc.Table()[128], 0xEDB88320u);
  EXPECT_EQ(crc.Table()[255], 0x2D02EF8Du);
}

TEST(QrxCrc32, AgreesWithZlibOnRandomBuffersAndSplits) {
  std::mt19937 rng(12345);
  const CQrxCrc32& crc = QrxCrc32();
  // The lengths sit on and around 16, 64 and 128, where an implementation working in blocks would
  // change path, and 70001 leaves an odd tail.
  for (size_t n : {1u, 15u, 16u, 63u, 64u, 127u, 128u, 129u, 1000u, 4096u, 70001u}) {
    std::vector<uint8_t> data(n);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Unaligned starts too.
    for (size_t off : {0u, 1u, 3u}) {
      if (off >= n) continue;
      uLong want = crc32(0L, data.data() + off, static_cast<uInt>(n - off));
      EXPECT_EQ(crc.Compute(data.data() + off, n - off), want) << n << " " << off;
    }
    // Update works on the raw register: the caller starts it with all ones, passes each result
    // into the next call and inverts the last one. With n = 1 the cut is 0, so an empty first
    // piece must leave the register unchanged.
    size_t cut = n / 3;
    uint32_t v = crc.Update(data.data(), cut, 0xFFFFFFFFu);
    v = crc.Update(data.data() + cut, n - cut, v);
    EXPECT_EQ(~v, crc32(0L, data.data(), static_cast<uInt>(n)));
  }
}

// Stands in for the window that receives progress. Ordinary posts and the parent's post go to
// separate lists, both guarded by m, because they may arrive from another thread while the test
// waits.
class RecordingWindow : public CrcProgressWindow {
 public:
  bool IsWindow() override { return alive; }
  void Post(uint32_t msg, uintptr_t w, intptr_t l) override {
    std::lock_guard<std::mutex> g(m);
    posts.push_back({msg, w, l});
  }
  void PostToParent(uint32_t msg, uintptr_t w, intptr_t l) override {
    {
      std::lock_guard<std::mutex> g(m);
      parent.push_back({msg, w, l});
    }
    // Set after the record is stored and the lock released, so a woken test finds the entry and
    // can take m without contention.
    done.Set();
  }
  struct Post_ {
    uint32_t msg;
    uintptr_t w;
    intptr_t l;
  };
  std::atomic<bool> alive{true};
  std::mutex m;
  std::vector<Post_> posts, parent;
  plat::Event done{true, false};
};

TEST(QrxCrc32, ProgressVariantPostsPercentagesAndTheResult) {
  std::vector<uint8_t> data(250000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  auto w = std::make_shared<RecordingWindow>();
  uint32_t handle = QrxCrc32().Compute(data.data(), data.size(), w);
  ASSERT_NE(handle, 0u);
  // The result message comes last, so once this wait succeeds the progress posts are complete as
  // well.
  ASSERT_EQ(w->done.Wait(5000), plat::WaitResult::kSignaled);
  std::lock_guard<std::mutex> g(w->m);
  ASSERT_EQ(w->parent.size(), 1u);
  EXPECT_EQ(w->parent[0].msg, 0xADB1u);
  EXPECT_EQ(w->parent[0].w, handle);
  EXPECT_EQ(static_cast<uint32_t>(w->parent[0].l), crc32(0L, data.data(), data.size()));
  ASSERT_GE(w->posts.size(), 2u);
  EXPECT_EQ(w->posts[0].msg, 1026u);
  EXPECT_EQ(w->posts[1].msg, 1030u);
  EXPECT_EQ(w->posts[1].l, 100);
  // Three pieces of 102400 bytes: 0 %, 40 % and 81 % done before each.
  std::vector<uintptr_t> pos;
  // The first two posts are setup messages; positions start at index 2. They are truncated
  // percentages: 102400 of 250000 is 40.96, giving 40, and 204800 is 81.92, giving 81.
  for (size_t i = 2; i < w->posts.size(); ++i) pos.push_back(w->posts[i].w);
  EXPECT_EQ(pos, (std::vector<uintptr_t>{0, 40, 81}));
}

// Input whose length is a multiple of three needs no padding, yet the codec still ends it with one
// "=", so "abc" becomes "YWJj=" and empty input becomes "=".
TEST(Base64, EncodesWithTheClosingMarkAndLineBreaks) {
  CBase64Codec c;
  struct Case {
    std::string in, out;
  } cases[] = {{"", "="}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj="}, {"abcd", "YWJjZA=="}};
  for (const auto& k : cases) {
    std::string s;
    EXPECT_EQ(c.EncodeToString(std::vector<uint8_t>(k.in.begin(), k.in.end()), s), 1);
    EXPECT_EQ(s, k.out) << k.in;
  }
  std::vector<uint8_t> long_input(60, 'x');  // 80 characters and "="
  std::string s;
  c.EncodeToString(long_input, s);
  ASSERT_GT(s.size(), 74u);
  // The line break follows 72 characters. The remaining 8 and the closing mark fit on the second
  // line, so there is no further break; the array form has none at all, hence 80 + 1 bytes.
  EXPECT_EQ(s.substr(72, 2), "\r\n");
  EXPECT_EQ(s.find("\r\n", 74), std::string::npos);
  std::vector<uint8_t> arr;
  c.EncodeToArray(long_input, arr);
  EXPECT_EQ(std::string(arr.begin(), arr.end()).find('\r'), std::string::npos);
  EXPECT_EQ(arr.size(), 81u);
}

TEST(Base64, DecodeTableAndResults) {
  CBase64Codec c;
  c.InitDecodeTable();
  EXPECT_EQ(c.DecodeValue('A'), 0);
  EXPECT_EQ(c.DecodeValue('z'), 51);
  EXPECT_EQ(c.DecodeValue('/'), 63);
  // Blanks have their own code, -2, because decoding skips them, while -1 marks a character that
  // makes the input invalid.
  for (uint8_t blank : {'\t', '\n', '\r', ' '}) EXPECT_EQ(c.DecodeValue(blank), -2);
  EXPECT_EQ(c.DecodeValue('*'), -1);
  EXPECT_EQ(c.DecodeValue(0x80), -1);

  struct Case {
    std::string in;
    int result;
    std::string out;
  } cases[] = {
      {"YWJj=", 1, "abc"}, {"YWJj", 0, "abc"},      {"YQ==", 1, "a"},   {"YWI=", 1, "ab"},
      {"YW Jj\r\n=", 1, "abc"}, {"YW*j=", 0, ""}, {"=", 1, ""},
  };
  // A result of 1 requires the closing "=": "YWJj" still yields "abc" but returns 0. For the
  // invalid character the output text is left open, though both decoders must agree on it.
  for (const auto& k : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(c.DecodeToArray2(k.in, out), k.result) << k.in;
    if (k.in != "YW*j=") {
      EXPECT_EQ(std::string(out.begin(), out.end()), k.out) << k.in;
    }
    std::vector<uint8_t> arr(k.in.begin(), k.in.end()), out2;
    EXPECT_EQ(c.DecodeToArray(arr, out2), k.result);
    EXPECT_EQ(out, out2);
  }
  // Round trip over every length up to a few lines.
  std::mt19937 rng(7);
  // 199 bytes encode to 268 characters, so the longer inputs also prove that the decoder passes
  // over the encoder's own line breaks.
  for (size_t n = 0; n < 200; ++n) {
    std::vector<uint8_t> in(n), out;
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    std::string s;
    c.EncodeToString(in, s);
    EXPECT_EQ(c.DecodeToArray2(s, out), 1);
    EXPECT_EQ(out, in);
  }
}

}  // namespace

namespace {
// Each piece is larger than a granule, so growing only to the needed size would change the
// capacity on each of the 2000 appends. Fewer than 40 changes for about 8 MB requires growth in
// proportion to the size.
TEST(QrxBuffer, AppendingPieceByPieceGrowsGeometrically) {
  CQrxBuffer b;
  std::vector<uint8_t> piece(4004, 1);
  int moves = 0;
  size_t cap = 0;
  for (int i = 0; i < 2000; ++i) {
    b.Append(piece.data(), piece.size());
    if (b.GetCapacity() != cap) ++moves;
    cap = b.GetCapacity();
    EXPECT_EQ(cap % 1024, 0u);
  }
  EXPECT_EQ(b.Size(), 2000u * 4004);
  EXPECT_LT(moves, 40);
}
}  // namespace
