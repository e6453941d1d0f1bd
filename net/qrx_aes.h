#pragma once
// AES (FIPS-197) over single 16-byte blocks, as the cipher stage uses it in
// ECB mode. The S-boxes and round tables are generated once per process from
// the field definitions; where the CPU has AES instructions they do the rounds.
#include <cstddef>
#include <cstdint>

class CQrxAes {
 public:
  static constexpr size_t kBlock = 16;

  CQrxAes() = default;
  // The key schedule is as secret as the key: it is wiped here.
  virtual ~CQrxAes();
  // Key bits 128, 192 or 256 ((bits + 31) / 32 words of 4, 6 or 8); 0 for any other.
  virtual int SetKey(const uint8_t* key, int key_bits);
  virtual void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  virtual void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

  // Whole blocks at once, independently (ECB); in and out may be the same.
  void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;
  void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;
  // The blocks of several runs, each to its own place, ciphered as though
  // they were one run: the blocks at the end of one go side by side with
  // those at the start of the next. A run may be ciphered in place; runs
  // must not overlap otherwise.
  struct Run {
    const uint8_t* in;
    uint8_t* out;
    size_t blocks;
  };
  void EncryptRuns(const Run* runs, size_t count) const;

  // This thread's schedule for `key`, made again only when the key differs
  // from the last one asked for (a connection keeps one key); wiped when the
  // thread ends. Null for a key size SetKey refuses.
  static const CQrxAes* ForKey(const uint8_t* key, int key_bits);

  int Rounds() const { return rounds_; }
  // Forces the table code even where AES instructions exist (for comparison).
  void UseTables(bool tables) { use_hw_ = !tables && hw_available_; }
  bool UsesHardware() const { return use_hw_; }

 private:
  void EncryptTable(const uint8_t* in, uint8_t* out) const;
  void DecryptTable(const uint8_t* in, uint8_t* out) const;

  int key_words_ = 0;
  int rounds_ = 0;
  uint32_t ek_[60] = {};  // FIPS-197 key schedule, words big-endian
  uint32_t dk_[60] = {};  // equivalent inverse cipher schedule
  alignas(16) uint8_t ekb_[15][16] = {};
  alignas(16) uint8_t dkb_[15][16] = {};
  bool hw_available_ = false;
  bool use_hw_ = false;
};
