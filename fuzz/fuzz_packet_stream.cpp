// Received bytes through unframing, validation, reassembly, reply matching and
// parsing, cut at boundaries the input chooses.
#include <cstddef>
#include <cstdint>

#include "net/qrx_log.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"

namespace {
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Each rejected length is a log line; on disk, its open, append and close
  // took more time than the packet core and told the fuzzer nothing.
  QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  CQrxPacketCore core(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer peer;
  core.ResetReply(peer, data[0] % 4);
  size_t step = 1 + data[1] % 97;
  data += 2;
  size -= 2;
  for (size_t pos = 0; pos < size; pos += step) {
    size_t n = size - pos < step ? size - pos : step;
    if (core.ReceiveBytes(peer, data + pos, n) == CQrxPacketCore::Take::kError)
      core.ResetReply(peer, 1);
  }
  QrxMessage reply{};
  if (core.TakeReply(peer, &reply)) FreeMessageBody(&reply);
  return 0;
}
