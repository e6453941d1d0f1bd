/*
 * Keys the game channel's connection and frames its greeting. The constructor copies key blocks
 * and greeting from the secrets, and both keying methods end in the packet core's SetCodecParams.
 * The destructor wipes the copies after closing.
 */
#include "net/game_channel_socket.h"

#include "net/qrx_log.h"
#include "platform/files/secure_wipe.h"

CGameChannelSocket::CGameChannelSocket(const plat::Secrets& secrets, const uint8_t* key,
                                       int key_bits, uint32_t cipher_flags,
                                       uint32_t compress_flags)
    : CQrxSocket(nullptr, 0, cipher_flags, compress_flags, 1, kQrxMaxFragment),
      keys_(secrets.channel_keys),
      greeting_(secrets.greeting) {
  // Runs after keys_ is filled, since a null key falls back to block 0.
  CGameChannelSocket::SetCodecParams(key, key_bits, cipher_flags, compress_flags);
}

CGameChannelSocket::~CGameChannelSocket() {
  // The worker must be gone before this part of the object is.
  Close();
  // sizeof counts bytes, 6 * 128 = 768; keys_.size() would give 6.
  plat::SecureWipe(keys_.data(), sizeof keys_);
  plat::SecureWipe(greeting_);
}

int CGameChannelSocket::SetCodecParams(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                                       uint32_t compress_flags) {
  if (!key) return CQrxPacketCore::SetCodecParams(keys_[0].data(), 128, cipher_flags, compress_flags);
  return CQrxPacketCore::SetCodecParams(key, key_bits, cipher_flags, compress_flags);
}

int CGameChannelSocket::SelectKey(int index, uint32_t cipher_flags, uint32_t compress_flags) {
  // Checked while signed, as the cast below would turn -1 into a huge index.
  if (index < 0 || index >= kKeyBlocks) {
    QrxLog("SelectKey: no key block %d", index);
    return 0;
  }
  return CQrxPacketCore::SetCodecParams(keys_[static_cast<size_t>(index)].data(), 128, cipher_flags,
                                        compress_flags);
}

int CGameChannelSocket::GreetingFrame(CQrxBuffer& out) const {
  // The + 1 takes in the terminating zero: 20 characters give 21.
  return LayoutRawFrame(greeting_.c_str(), greeting_.size() + 1, out);
}
