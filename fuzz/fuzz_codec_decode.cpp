// Encoded messages from the wire: the cipher and compression stages undone by
// what their headers say, then the message record read.
#include <cstddef>
#include <cstdint>

#include "net/qrx_codec.h"
#include "net/qrx_packet.h"

namespace {
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQrxBuffer buffer;
  buffer.Append(data, size);
  CQrxCodec codec(kKey, 128, 0, 0);
  codec.Process(buffer, 2);

  // The same bytes as a reassembly buffer: a head and length-prefixed frames.
  QrxPeerHead* head = nullptr;
  QrxMessage* message = nullptr;
  if (ParsePacket(data, size, &head, &message, kKey, 128, 0, 0, 4000)) FreeReceived(head, message);
  return 0;
}
