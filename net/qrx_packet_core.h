#pragma once
// The packet path of a connection without its socket: laying out, encoding,
// framing and sending a message; validating, reassembling, matching and
// parsing what arrives. The connection puts it on a socket by supplying
// SendAll and taking what OnMessage hands over.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "net/qrx_buffer.h"
#include "net/qrx_codec.h"
#include "net/qrx_packet.h"
#include "platform/sockets/sockets.h"
#include "platform/messages/sync.h"

// The state of one peer of a connection.
struct QrxPeer {
  QrxPeer() = default;
  ~QrxPeer();
  QrxPeer(const QrxPeer&) = delete;
  QrxPeer& operator=(const QrxPeer&) = delete;

  std::atomic<int32_t> closing{0};
  plat::Event reply_event{true, false};
  QrxMessage reply_slot{};
  bool reply_present = false;  // the slot holds a reply not yet taken
  plat::CriticalSection reply_slot_lock;
  CQrxBuffer receive_buffer;
  CQrxBuffer request_buffer;
  uint32_t request_id = 0;  // under reassembly, 0 for none
  uint32_t request_last = 0;
  plat::CriticalSection reply_lock;
  CQrxBuffer reply_buffer;
  uint32_t expected_reply = 0;  // 0 for none
  uint32_t reply_last = 0;
  // Taken by the sender alone (see SendEncoded).
  std::atomic<uint32_t> message_counter{0};
  std::atomic<uint32_t> serial_counter{0};
};

class CQrxPacketCore {
 public:
  // A message under reassembly may grow to this; beyond it is dropped.
  static constexpr size_t kMaxReassembly = 8u << 20;

  enum class Take { kOk, kError };

  CQrxPacketCore(const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags,
                 int always_crc, size_t max_fragment);
  virtual ~CQrxPacketCore();
  CQrxPacketCore(const CQrxPacketCore&) = delete;
  CQrxPacketCore& operator=(const CQrxPacketCore&) = delete;

  virtual int SetCodecParams(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                             uint32_t compress_flags);

  // Lays out, encodes (cipher and compression flags 0: the defaults) and
  // sends one message to the peer; waiting makes the peer expect its reply.
  // 0 when the message cannot be encoded or a packet cannot be sent whole.
  // The sends to one peer are made one at a time (the connection's send lock).
  int SendEncoded(QrxPeer& peer, const QrxMessage& message, uint32_t wait_flag,
                  uint32_t cipher_flags, uint32_t compress_flags, int crc_flag);
  // Whether SendEncoded hands a message of several packets to the socket in
  // one call with these flags (AES alone); else it sends packet by packet.
  [[nodiscard]] bool SendsInOneCall(uint32_t cipher_flags, uint32_t compress_flags) const;
  // Lays out and encodes a message with the default flags, where they are
  // AES alone, as its whole packets ready to send: heads of `type` with the
  // message id and reply flag given, serials from `serial` + 1 on, and each
  // packet summed when `crc`. The count of packets; 0 (nothing laid out)
  // with other flags or when the message cannot be encoded.
  size_t EncodePackets(const QrxMessage& message, uint32_t type, uint32_t message_id, uint32_t reply_wanted,
                       uint32_t serial, bool crc, CQrxBuffer& wire);
  // Lays out and encodes a message into frames.
  int EncodeMessage(const QrxMessage& message, uint32_t cipher_flags, uint32_t compress_flags,
                    CQrxBuffer& frames);
  // Lays out and encodes a message (not framed).
  int EncodeRecord(const QrxMessage& message, uint32_t cipher_flags, uint32_t compress_flags,
                   CQrxBuffer& encoded);

  // Appends received bytes to the peer's receive buffer and takes every whole
  // packet off it. kError is the connection error the owner hears about.
  Take ReceiveBytes(QrxPeer& peer, const uint8_t* bytes, size_t n);
  Take TakePackets(QrxPeer& peer);

  // Copies the reply that the slot holds into `out` (the caller frees its
  // body) and empties the slot; 0 when the slot is empty.
  int TakeReply(QrxPeer& peer, QrxMessage* out);

  virtual int ValidatePacket(const uint8_t* packet, size_t length);
  // 1 when handled (taken, ignored or dropped without error), 0 on a handling error.
  virtual int HandlePacket(QrxPeer& peer, const uint8_t* packet, size_t length);
  // Takes ownership of both records.
  virtual void OnMessage(QrxPeerHead* head, QrxMessage* message);
  // Stores a parsed reply in the slot and wakes the sender; takes the message.
  virtual void OnReply(QrxPeer& peer, QrxMessage* message);
  virtual int SendMessage(QrxPeer& peer, const CQrxBuffer& frames, uint32_t wait_flag,
                          int crc_flag);
  // The same for an encoded message not yet cut into frames.
  int SendPieces(QrxPeer& peer, const CQrxBuffer& encoded, uint32_t wait_flag, int crc_flag);
  virtual int SendFragment(QrxPeer& peer, const QrxPacketHeader& header, const uint8_t* fragment,
                           size_t length, int crc_flag);
  // Sends the bytes whole; returns how many were sent. Here nothing is
  // connected, so nothing is sent.
  virtual size_t SendAll(QrxPeer& peer, const uint8_t* data, size_t n);
  // The same for pieces sent in order; here one SendAll a piece.
  virtual size_t SendAllGather(QrxPeer& peer, const plat::SocketSlice* slices, size_t count);
  virtual void ResetReply(QrxPeer& peer, uint32_t expected_id);
  virtual void GetReplyState(QrxPeer& peer, uint32_t* expected_id, uint32_t* last_index);
  // Appends one fragment (the head first for index 1) to a reassembly buffer;
  // 0 when it would pass kMaxReassembly.
  virtual int AppendFragment(CQrxBuffer& buffer, const QrxPeerHead* head, const uint8_t* fragment,
                             uint32_t length);
  virtual size_t Frame(const CQrxBuffer& input, CQrxBuffer& out);

  int GetSocketHandle() const { return socket_; }
  void SetSocketHandle(int s) { socket_ = s; }
  uint32_t GetConnectionId() const { return connection_id_.load(); }
  void SetConnectionId(uint32_t id) { connection_id_.store(id); }
  size_t MaxFragment() const { return max_fragment_; }
  int AlwaysCrc() const { return always_crc_; }
  uint32_t CipherFlags() const { return codec_.CipherFlags(); }
  uint32_t CompressFlags() const { return codec_.CompressFlags(); }
  int KeyBits() const { return codec_.KeyBits(); }

 protected:
  const uint8_t* Key() const { return codec_.Key(); }

 private:
  int HandleRequestFragment(QrxPeer& peer, const QrxPacketHeader& h, const uint8_t* fragment,
                            uint32_t length);
  int HandleReplyFragment(QrxPeer& peer, const QrxPacketHeader& h, const uint8_t* fragment,
                          uint32_t length);
  QrxPeerHead MakeHead(const QrxPacketHeader& h) const;
  // One fragment of a message or reply under reassembly, appended to
  // `buffer` (the head before the first) with its index noted in `last`.
  enum class Assembly { kOverflow, kMore, kWhole };
  Assembly AddFragment(CQrxBuffer& buffer, uint32_t& last, const QrxPacketHeader& h, const uint8_t* fragment,
                       uint32_t length, const char* what);
  int ParseAssembled(const CQrxBuffer& buffer, QrxPeerHead** head, QrxMessage** message);
  // A message whole in one packet, from the fragment where it lies in the
  // packet (its length word just before it).
  int DecodeOne(const uint8_t* fragment, uint32_t length, QrxMessage** message);
  // With `fragment` 0 the record alone; else the record cut into fragments of
  // that size, each behind room for its packet's head.
  int EncryptRecord(const QrxMessage& message, uint32_t cipher_flags, CQrxBuffer& out,
                    size_t fragment);
  int SendInPlace(QrxPeer& peer, CQrxBuffer& wire, uint32_t wait_flag, int crc_flag);
  // What the heads of one message's packets share; their other words but
  // index, last flag and serial are 0.
  struct Head {
    uint32_t type;
    uint32_t message_id;
    uint32_t reply_wanted;
  };
  // Fills in the heads of the packets of an encoded message laid out as
  // EncryptRecord cuts it from `h` (index, last flag and serial from `serial`
  // + 1 on each its own) and, with `crc`, their sums. The count of packets.
  uint32_t WriteHeads(CQrxBuffer& wire, const Head& h, uint32_t serial, bool crc) const;
  // Sends the pieces (frames) of one message, filling one header for all.
  template <class NextPiece, class SendOne>
  int SendFrames(QrxPeer& peer, uint32_t wait_flag, int crc_flag, NextPiece next, SendOne send);

  int socket_ = -1;
  std::atomic<uint32_t> connection_id_{0};
  CQrxCodec codec_{nullptr, 0, 0, 0};  // the defaults: key, bits and flags
  int always_crc_ = 0;
  size_t max_fragment_ = kQrxMaxFragment;
};
