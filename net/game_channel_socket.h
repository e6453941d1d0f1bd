#pragma once
// The connection of the game channel: fixed parameters (a CRC on every packet,
// fragments of 4000 bytes), a table of six cipher key blocks to select from by
// index, and the greeting sent before the first packet. The key blocks and the
// greeting are settings shared with the server, never part of the program.
#include <array>
#include <cstdint>
#include <string>

#include "net/qrx_socket.h"
#include "platform/files/secrets.h"

class CGameChannelSocket : public CQrxSocket {
 public:
  static constexpr int kKeyBlocks = 6;
  static constexpr size_t kKeyBlockSize = 128;
  static constexpr size_t kGreetingLength = 20;

  CGameChannelSocket(const plat::Secrets& secrets, const uint8_t* key, int key_bits,
                     uint32_t cipher_flags, uint32_t compress_flags);
  ~CGameChannelSocket() override;

  // A null key selects key block 0 with 128 key bits.
  int SetCodecParams(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                     uint32_t compress_flags) override;
  // Keys from the first 16 bytes of block `index` (0..5); 0 for any other index,
  // and then nothing changes.
  virtual int SelectKey(int index, uint32_t cipher_flags, uint32_t compress_flags);

  const char* ChannelGreeting() const { return greeting_.c_str(); }
  size_t ChannelGreetingLength() const { return greeting_.size(); }
  // The raw first frame: the word 21 and the greeting with its zero.
  int GreetingFrame(CQrxBuffer& out) const;

 private:
  std::array<std::array<uint8_t, kKeyBlockSize>, kKeyBlocks> keys_{};
  std::string greeting_;
};
