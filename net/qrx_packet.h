#pragma once
// The wire format of the game channel: packets of a 52-byte header, a
// fragment length and the fragment; the message record inside the encoded
// fragments; and the records the library hands to its owner.
#include <cstddef>
#include <cstdint>

#include "net/qrx_buffer.h"

// Carries one received message to the connection's owner: wParam the
// QrxPeerHead, lParam the QrxMessage; the receiver frees both.
constexpr uint32_t WM_QRX_PACKET = 2025;
// The library's own events (the connection closed, or failed), carried as
// WM_QRX_PACKET is but under a message of their own, so that nothing from the
// wire can pass for one: a wire message with one of these ids is dropped.
constexpr uint32_t WM_QRX_EVENT = 2026;
constexpr uint32_t QRX_EVENT_CLOSED = 1;
constexpr uint32_t QRX_EVENT_ERROR = 2;
constexpr bool IsQrxEventId(uint32_t id) { return id == QRX_EVENT_CLOSED || id == QRX_EVENT_ERROR; }

constexpr uint32_t kQrxTypeMessage = 1;  // request or notification
constexpr uint32_t kQrxTypeReply = 2;
constexpr size_t kQrxMaxFragment = 4000;
constexpr size_t kQrxPacketHeaderSize = 52;
// The header and the fragment length word: N = L + 56.
constexpr size_t kQrxPacketOverhead = kQrxPacketHeaderSize + 4;
constexpr size_t kQrxMessageHeaderSize = 28;  // six words and the body length

struct QrxPacketHeader {
  uint32_t type;
  uint32_t serial;
  uint32_t crc_flag;
  uint32_t crc;
  uint32_t reserved4;
  uint32_t reserved5;
  uint32_t message_id;
  uint32_t fragment_index;
  uint32_t last_flag;
  uint32_t reserved9;
  uint32_t reply_wanted;
  uint32_t reserved11;
  uint32_t reserved12;
};
static_assert(sizeof(QrxPacketHeader) == kQrxPacketHeaderSize);

// Byte offsets inside a whole packet (from its N word).
constexpr size_t kQrxOffCrcFlag = 4 + offsetof(QrxPacketHeader, crc_flag);
constexpr size_t kQrxOffCrc = 4 + offsetof(QrxPacketHeader, crc);
constexpr size_t kQrxOffFragmentLength = 4 + kQrxPacketHeaderSize;
constexpr size_t kQrxOffFragment = kQrxOffFragmentLength + 4;
static_assert(kQrxOffCrcFlag == 12 && kQrxOffCrc == 16 && kQrxOffFragment == 60);

// A message as the library takes and returns it. One the library allocates
// owns its body (new[]).
struct QrxMessage {
  uint32_t header[6];  // word 1: the message id
  int32_t body_length;
  uint8_t* body;  // null when the length is 0

  uint32_t Id() const { return header[1]; }
};

// The head that travels with every received message, and that a caller
// passes to a send (word 0 the socket, word 2 the wait flag).
struct QrxPeerHead {
  uint32_t socket;
  uint32_t message_id;
  uint32_t reply_wanted;
  uint32_t connection_id;
  uint32_t unused[2];
};
static_assert(sizeof(QrxPeerHead) == 24);

void FreeMessageBody(QrxMessage* message);
// Copies the header words and the length and makes a new copy of the body.
// 0 (and an empty destination) when the source is inconsistent.
int CopyMessage(QrxMessage* destination, const QrxMessage* source);
// Frees what the library handed over with WM_QRX_PACKET: the body, then both records.
void FreeReceived(QrxPeerHead* head, QrxMessage* message);
// Makes the message queues free the records of a WM_QRX_PACKET or
// WM_QRX_EVENT they drop unread (every socket does it when made).
void RegisterReceivedDisposers();

// The message record: six header words, the body length and the body.
int LayoutMessage(const QrxMessage& message, CQrxBuffer& out);
// A raw frame: the length word and the bytes (the channel greeting's form).
int LayoutRawFrame(const void* data, size_t length, CQrxBuffer& out);

// Cuts the input into frames of at most `maximum` bytes, each a length word and
// its bytes, appended to the output; returns the number of frames.
size_t FramePackets(const uint8_t* input, size_t length, CQrxBuffer& out, size_t maximum);
// Joins frames back into the output; returns the number of frames, 0 on failure.
size_t UnframePackets(const uint8_t* input, size_t length, CQrxBuffer& out, size_t maximum);

// The CRC of a whole packet, computed with header words 2 and 3 taken as 0.
uint32_t PacketCrc(const uint8_t* packet, size_t length);
// Builds a whole packet (N, header, L, fragment) into the output; with `crc`
// set the CRC and its flag are filled in.
int BuildPacket(const QrxPacketHeader& header, const uint8_t* fragment, size_t length, bool crc,
                CQrxBuffer& out);

// Decodes one message from its length-prefixed fragments where they lie (a
// packet's own, from its fragment length word on, or a reassembly's): 1 with
// a new message, or 0 with none.
int DecodeMessage(const uint8_t* frames, size_t length, QrxMessage** message, const uint8_t* key, int key_bits,
                  uint32_t cipher_flags, uint32_t compress_flags, size_t maximum);
// Parses reassembled bytes (the head record, then length-prefixed fragments):
// 1 with a new head and a new message, or 0 with neither.
int ParsePacket(const uint8_t* bytes, size_t length, QrxPeerHead** head, QrxMessage** message,
                const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags,
                size_t maximum);
