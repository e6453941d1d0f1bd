#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "hex_util.h"
#include "net/qrx_aes.h"
#include "net/qrx_codec.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"
#include "platform/text/wire_reader.h"
#include "temp_dir.h"

namespace {

const uint8_t kKey16[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::vector<uint8_t> Bytes(const CQrxBuffer& b) {
  return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
}

// Tells the optimiser that the bytes at `p` are read and written here, so
// that stores before it stay and reads after it go to memory.
void Escape(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Whether the 16 key bytes still stand anywhere in heap storage the test owns,
// after the object made there was destroyed. The storage outlives the object
// and the barriers keep the optimiser from taking the end of the object's
// life as leave to drop its last stores or the reads of the bytes.
template <class T, class Make>
bool KeyOutlivesObject(Make make) {
  std::unique_ptr<unsigned char[]> storage(new unsigned char[sizeof(T) + alignof(T)]);
  void* at = storage.get();
  size_t room = sizeof(T) + alignof(T);
  at = std::align(alignof(T), sizeof(T), at, room);
  T* object = make(at);
  Escape(object);
  object->~T();
  Escape(at);
  const unsigned char* bytes = static_cast<const unsigned char*>(at);
  return std::search(bytes, bytes + sizeof(T), kKey16, kKey16 + 16) != bytes + sizeof(T);
}

TEST(KeyMaterial, IsWipedWhenItsHolderGoes) {
  EXPECT_FALSE(KeyOutlivesObject<CQrxAes>([](void* at) {
    auto* aes = new (at) CQrxAes;
    EXPECT_TRUE(aes->SetKey(kKey16, 128));
    return aes;
  }));
  EXPECT_FALSE(KeyOutlivesObject<CQrxCodec>(
      [](void* at) { return new (at) CQrxCodec(kKey16, 128, QRX_CIPHER_AES, 0); }));
  EXPECT_FALSE(KeyOutlivesObject<CQrxPacketCore>(
      [](void* at) { return new (at) CQrxPacketCore(kKey16, 128, QRX_CIPHER_AES, 0, 1, 4000); }));
  // The check itself finds a key that is left behind.
  using Plain = std::array<uint8_t, 32>;
  EXPECT_TRUE(KeyOutlivesObject<Plain>([](void* at) {
    auto* a = new (at) Plain{};
    std::copy(kKey16, kKey16 + 16, a->begin() + 3);
    return a;
  }));
}

// FIPS-197 appendix C (and B), on the table code and on the CPU's instructions.
TEST(QrxAes, Fips197Vectors) {
  struct Case {
    std::string key, plain, cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& k : cases) {
    auto key = FromHex(k.key);
    for (bool tables : {true, false}) {
      CQrxAes aes;
      ASSERT_EQ(aes.SetKey(key.data(), static_cast<int>(key.size() * 8)), 1);
      aes.UseTables(tables);
      EXPECT_EQ(aes.Rounds(), static_cast<int>(key.size() / 4 + 6));
      auto plain = FromHex(k.plain);
      uint8_t out[16], back[16];
      aes.EncryptBlock(plain.data(), out);
      EXPECT_EQ(ToHex(out, 16), k.cipher) << k.key << " tables " << tables;
      aes.DecryptBlock(out, back);
      EXPECT_EQ(ToHex(back, 16), k.plain) << k.key << " tables " << tables;
    }
  }
}

TEST(QrxAes, BulkBlocksMatchSingleBlocksAndBadKeysFail) {
  std::mt19937 rng(3);
  std::vector<uint8_t> key(32), data(16 * 21);
  for (auto& b : key) b = static_cast<uint8_t>(rng());
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (int bits : {128, 192, 256}) {
    CQrxAes hw, table;
    hw.SetKey(key.data(), bits);
    table.SetKey(key.data(), bits);
    table.UseTables(true);
    // Every tail after whole groups of eight.
    for (size_t blocks = 1; blocks <= data.size() / 16; ++blocks) {
      const std::vector<uint8_t> in(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(16 * blocks));
      std::vector<uint8_t> bulk(in.size()), one(in.size());
      hw.EncryptBlocks(in.data(), bulk.data(), blocks);
      for (size_t i = 0; i < in.size(); i += 16) table.EncryptBlock(&in[i], &one[i]);
      EXPECT_EQ(bulk, one) << bits << " " << blocks;
      hw.DecryptBlocks(bulk.data(), bulk.data(), blocks);
      EXPECT_EQ(bulk, in) << bits << " " << blocks;
    }
  }
  CQrxAes aes;
  EXPECT_EQ(aes.SetKey(key.data(), 64), 0);
  EXPECT_EQ(aes.SetKey(key.data(), 160), 0);
  EXPECT_EQ(aes.SetKey(nullptr, 128), 0);
}

// Runs ciphered as one stream give each run's own blocks: runs shorter and
// longer than a group, empty ones, one in place, on both kinds of code.
TEST(QrxAes, RunsGiveTheBlocksOfEachRun) {
  std::mt19937 rng(4);
  std::vector<uint8_t> key(16), data(16 * 64);
  for (auto& b : key) b = static_cast<uint8_t>(rng());
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  const std::vector<std::vector<size_t>> tables = {
      {3, 245, 1, 10, 1}, {1}, {0, 2, 0, 7}, {9, 1, 1, 1, 1, 1, 1, 1, 1, 17}, {8, 8}, {5, 3}, {4, 0}};
  for (bool tables_only : {false, true}) {
    CQrxAes aes;
    ASSERT_EQ(aes.SetKey(key.data(), 128), 1);
    aes.UseTables(tables_only);
    for (const auto& sizes : tables) {
      std::vector<std::vector<uint8_t>> ins, outs, wanted;
      for (size_t n : sizes) {
        std::vector<uint8_t> in(16 * n);
        for (auto& b : in) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> w(in.size());
        if (n) aes.EncryptBlocks(in.data(), w.data(), n);
        ins.push_back(in);
        outs.emplace_back(in.size(), 0);
        wanted.push_back(w);
      }
      std::vector<CQrxAes::Run> runs;
      for (size_t i = 0; i < sizes.size(); ++i)
        runs.push_back({ins[i].data(), i == 0 ? ins[i].data() : outs[i].data(), sizes[i]});
      aes.EncryptRuns(runs.data(), runs.size());
      EXPECT_EQ(ins[0], wanted[0]) << "in place, first of " << sizes.size();
      for (size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(outs[i], wanted[i]) << "run " << i << " of " << sizes.size();
    }
  }
}

// The kept schedule follows the key: a change of key (or of its size, or a
// key edited in place) gives that key's cipher, never the last one's.
TEST(QrxAes, KeptScheduleFollowsTheKey) {
  std::vector<uint8_t> a(32, 0x11), b(32, 0x22), block(16, 0x5A);
  auto fresh = [&](const std::vector<uint8_t>& key, int bits) {
    CQrxAes aes;
    aes.SetKey(key.data(), bits);
    std::vector<uint8_t> out(16);
    aes.EncryptBlock(block.data(), out.data());
    return out;
  };
  auto kept = [&](const std::vector<uint8_t>& key, int bits) {
    const CQrxAes* aes = CQrxAes::ForKey(key.data(), bits);
    std::vector<uint8_t> out(16);
    if (aes) aes->EncryptBlock(block.data(), out.data());
    return out;
  };
  struct Step {
    std::vector<uint8_t>* key;
    int bits;
  } steps[] = {{&a, 128}, {&a, 128}, {&b, 128}, {&a, 128}, {&a, 256}, {&a, 192}, {&b, 256}};
  for (const Step& st : steps) EXPECT_EQ(kept(*st.key, st.bits), fresh(*st.key, st.bits)) << st.bits;
  a[3] ^= 1;
  EXPECT_EQ(kept(a, 128), fresh(a, 128));
  EXPECT_EQ(CQrxAes::ForKey(a.data(), 64), nullptr);
  EXPECT_EQ(CQrxAes::ForKey(nullptr, 128), nullptr);
  EXPECT_EQ(kept(a, 128), fresh(a, 128));  // a refusal leaves no stale schedule
}

TEST(QrxAesTransform, LengthsAndWholeBlocks) {
  size_t len = 0;
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 32u}) {
    ASSERT_EQ(CQrxAesTransform::Transform(kKey16, 128, nullptr, 0, nullptr, &len, 0x101), 1);
    EXPECT_EQ(len, 16u);
    std::vector<uint8_t> in(n, 0xAB);
    ASSERT_EQ(CQrxAesTransform::Transform(kKey16, 128, in.data(), n, nullptr, &len, 0x101), 1);
    EXPECT_EQ(len, n - n % 16 + 16);
    std::vector<uint8_t> out(len);
    ASSERT_EQ(CQrxAesTransform::Transform(kKey16, 128, in.data(), n, out.data(), &len, 0x101), 1);
    std::vector<uint8_t> back(len + 16);
    size_t back_len = 0;
    ASSERT_EQ(CQrxAesTransform::Transform(kKey16, 128, out.data(), len, back.data(), &back_len,
                                          0x102), 1);
    EXPECT_EQ(back_len, len + 16);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), back.begin()));
  }
  uint8_t in[20] = {};
  EXPECT_EQ(CQrxAesTransform::Transform(kKey16, 128, in, 20, nullptr, &len, 0x102), 0);
  EXPECT_EQ(CQrxAesTransform::Transform(kKey16, 128, in, 16, nullptr, &len, 0x001), 0);
}

TEST(QrxCodec, GoldenMessageWithTheCipherStage) {
  // Request 201001 without a body, AES-128 keyed 00..0f: the ciphertext was
  // computed with another AES implementation.
  plat::WireWriter w;
  w.U32(0);
  w.U32(201001);
  for (int i = 0; i < 5; ++i) w.U32(0);
  CQrxBuffer b;
  b.Append(w.Data().data(), w.Size());
  CQrxCodec codec(kKey16, 128, QRX_CIPHER_AES, 0);
  ASSERT_EQ(codec.Process(b, 1), 1);
  EXPECT_EQ(ToHex(b.Data(), b.Size()),
            "0001000030000000000000000000000040000000"
            "8bd7c82bf357e8c6dabdb0b8bbb8b303f0f90c6f4c7a775daf8b6ee826aa637d"
            "c6a13b37878f5b826f4f8162a1c8d879c6a13b37878f5b826f4f8162a1c8d879");
  ASSERT_EQ(codec.Process(b, 2), 1);
  EXPECT_EQ(std::string(b.Data(), b.Data() + b.Size()), w.Data());
}

TEST(QrxCodec, RoundTripsInEveryFlagCombination) {
  std::mt19937 rng(11);
  for (uint32_t cipher : {0u, QRX_CIPHER_AES}) {
    for (uint32_t zip : {0u, QRX_COMPRESS_ZLIB}) {
      for (size_t n : {0u, 1u, 16u, 28u, 4000u, 70000u}) {
        std::vector<uint8_t> in(n);
        // Half random, half repeated, so that compression has work to do.
        for (size_t i = 0; i < n; ++i) in[i] = i < n / 2 ? static_cast<uint8_t>(rng()) : 'z';
        CQrxBuffer b;
        b.Append(in.data(), n);
        CQrxCodec enc(kKey16, 128, cipher, zip);
        ASSERT_EQ(enc.Process(b, 1), 1);
        plat::WireReader r(b.Data(), b.Size());
        EXPECT_EQ(r.U32(), cipher);
        // The receiver undoes what the headers name, whatever its own flags.
        CQrxCodec dec(kKey16, 128, 0, 0);
        ASSERT_EQ(dec.Process(b, 2), 1) << cipher << " " << zip << " " << n;
        EXPECT_EQ(Bytes(b), in) << cipher << " " << zip << " " << n;
      }
    }
  }
}

TEST(QrxCodec, StageSizes) {
  // An empty input: the compression stage header makes the cipher input 20
  // bytes, so two blocks of ciphertext.
  CQrxBuffer b;
  CQrxCodec codec(kKey16, 128, QRX_CIPHER_AES, 0);
  ASSERT_EQ(codec.Process(b, 1), 1);
  EXPECT_EQ(b.Size(), 20u + 32u);
  // 16 bytes into the cipher stage give 32 bytes; decoding keeps 16.
  CQrxBuffer c;
  c.Append("0123456789abcdef", 16);
  ASSERT_EQ(codec.CipherStage(c, 1), 1);
  plat::WireReader r(c.Data(), c.Size());
  EXPECT_EQ(r.U32(), QRX_CIPHER_AES);
  EXPECT_EQ(r.U32(), 16u);
  r.Skip(8);
  EXPECT_EQ(r.U32(), 32u);
  EXPECT_EQ(c.Size(), 52u);
  ASSERT_EQ(codec.CipherStage(c, 2), 1);
  EXPECT_EQ(std::string(c.Data(), c.Data() + c.Size()), "0123456789abcdef");
}

TEST(QrxCodec, PlainStagesDecodeWithoutAKey) {
  CQrxBuffer b;
  b.Append("hello", 5);
  CQrxCodec plain(nullptr, 0, 0, 0);
  ASSERT_EQ(plain.Process(b, 1), 1);
  EXPECT_EQ(b.Size(), 45u);
  ASSERT_EQ(plain.Process(b, 2), 1);
  EXPECT_EQ(std::string(b.Data(), b.Data() + b.Size()), "hello");
}

// Builds a stage header by hand.
CQrxBuffer Stage(uint32_t flags, uint32_t input, uint32_t payload, const std::vector<uint8_t>& body) {
  plat::WireWriter w;
  w.U32(flags);
  w.U32(input);
  w.U32(0);
  w.U32(0);
  w.U32(payload);
  w.Bytes(body.data(), body.size());
  CQrxBuffer b;
  b.Append(w.Data().data(), w.Size());
  return b;
}

TEST(QrxCodec, MalformedStagesFail) {
  CQrxCodec codec(kKey16, 128, 0, 0);
  std::vector<uint8_t> zipped;
  std::vector<uint8_t> text(100, 'q');
  ASSERT_EQ(ZlibCompress(text.data(), text.size(), &zipped), 1);
  uint32_t zn = static_cast<uint32_t>(zipped.size());
  std::vector<uint8_t> block32(32, 0);
  struct Case {
    const char* what;
    int stage;  // 1 compression, 2 cipher
    CQrxBuffer buffer;
    int want;
  };
  Case cases[] = {
      {"good zlib", 1, Stage(0x400, 100, zn, zipped), 1},
      {"zlib payload length too small", 1, Stage(0x400, 100, zn - 1, zipped), 0},
      {"zlib payload length too large", 1, Stage(0x400, 100, zn + 1, zipped), 0},
      {"compression flags without 0x400", 1, Stage(0x200, 100, zn, zipped), 0},
      {"short header", 1, Stage(0, 0, 0, {}), 1},
      {"good cipher", 2, Stage(0x100, 20, 32, block32), 1},
      {"cipher payload not whole blocks", 2, Stage(0x100, 20, 24, std::vector<uint8_t>(24)), 0},
      {"cipher input above payload", 2, Stage(0x100, 33, 32, block32), 0},
      {"cipher payload length mismatch", 2, Stage(0x100, 20, 48, block32), 0},
      {"cipher flags without 0x100", 2, Stage(0x800, 20, 32, block32), 0},
      {"cipher flags 0x100 with more", 2, Stage(0x500, 20, 32, block32), 0},
      {"compression flags 0x400 with more", 1, Stage(0x500, 100, zn, zipped), 0},
      {"a stored stage", 1, Stage(0, 5, 5, std::vector<uint8_t>(5, 'x')), 1},
      {"a stored stage as the cipher stage", 2, Stage(0, 5, 5, std::vector<uint8_t>(5, 'x')), 1},
      {"a stored stage whose payload length lies", 1, Stage(0, 5, 900, std::vector<uint8_t>(5, 'x')), 0},
      {"a stored stage whose payload length lies low", 2, Stage(0, 5, 4, std::vector<uint8_t>(5, 'x')), 0},
      {"a stored stage whose input length lies", 1, Stage(0, 900, 5, std::vector<uint8_t>(5, 'x')), 0},
  };
  for (auto& k : cases) {
    int got = k.stage == 1 ? codec.CompressStage(k.buffer, 2) : codec.CipherStage(k.buffer, 2);
    EXPECT_EQ(got, k.want) << k.what;
  }
  CQrxBuffer tiny;
  tiny.Append("abc", 3);
  EXPECT_EQ(codec.CompressStage(tiny, 2), 0);
  EXPECT_EQ(codec.CipherStage(tiny, 2), 0);
  EXPECT_EQ(codec.Process(tiny, 3), 0);
  // A cipher stage without a key fails to decode.
  CQrxCodec keyless(nullptr, 0, 0, 0);
  CQrxBuffer c = Stage(0x100, 20, 32, block32);
  EXPECT_EQ(keyless.CipherStage(c, 2), 0);
}

TEST(QrxCodec, InflateOutputIsCapped) {
  std::vector<uint8_t> zeros(kQrxMaxMessageBytes + 4096, 0), packed, out;
  ASSERT_EQ(ZlibCompress(zeros.data(), zeros.size(), &packed), 1);
  EXPECT_LT(packed.size(), 64u * 1024);
  EXPECT_EQ(ZlibDecompress(packed.data(), packed.size(), &out), 0);
  zeros.resize(kQrxMaxMessageBytes);
  ASSERT_EQ(ZlibCompress(zeros.data(), zeros.size(), &packed), 1);
  EXPECT_EQ(ZlibDecompress(packed.data(), packed.size(), &out), 1);
  EXPECT_EQ(out.size(), kQrxMaxMessageBytes);
}

TEST(QrxCodec, ZlibOutputIsNeverFinished) {
  std::vector<uint8_t> text(50000, 'a'), packed;
  ASSERT_EQ(CQrxZipTransform::Transform(text.data(), text.size(), &packed, 0x401), 1);
  // A sync flush ends in the empty stored block 00 00 ff ff.
  ASSERT_GE(packed.size(), 4u);
  EXPECT_EQ(ToHex(&packed[packed.size() - 4], 4), "0000ffff");
  std::vector<uint8_t> back;
  EXPECT_EQ(CQrxZipTransform::Transform(packed.data(), packed.size(), &back, 0x002), 0);
  ASSERT_EQ(CQrxZipTransform::Transform(packed.data(), packed.size(), &back, 0x402), 1);
  EXPECT_EQ(back, text);
}

TEST(QrxCodec, TransformFileRoundTrip) {
  TempDir dir;
  std::string src = dir.File("plain.bin"), enc = dir.File("enc.bin"), dec = dir.File("dec.bin");
  std::string data;
  for (int i = 0; i < 10000; ++i) data.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(plat::WriteWholeFile(src, data));
  CQrxCodec codec(kKey16, 128, QRX_CIPHER_AES, 0);
  ASSERT_EQ(codec.TransformFile(src, enc, 4096, 1), 1);
  auto e = plat::ReadWholeFile(enc);
  ASSERT_TRUE(e);
  // Three chunks, each a stage header and whole blocks (1808 is a multiple
  // of 16, so it gains a block of zeros).
  EXPECT_EQ(e->size(), 3 * 20u + 4112 + 4112 + 1824);
  ASSERT_EQ(codec.TransformFile(enc, dec, 4096, 2), 1);
  EXPECT_EQ(plat::ReadWholeFile(dec), data);
  // A cut-off file fails.
  ASSERT_TRUE(plat::WriteWholeFile(enc, e->substr(0, e->size() - 5)));
  EXPECT_EQ(codec.TransformFile(enc, dec, 4096, 2), 0);
  EXPECT_EQ(codec.TransformFile(dir.File("missing"), dec, 4096, 1), 0);
}

}  // namespace
