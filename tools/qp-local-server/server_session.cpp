/*
 * Carries one client connection of the local server: checks its greeting, turns received bytes
 * into requests for the handler, and sends replies and notifications back as packets. Input runs
 * from OnReadable through TakeGreeting and then the packet core to OnMessage. Output runs from
 * SendRecord to Write, which queues in `out_` what the socket does not take; Flush sends that on
 * when OnWritable is called. A failed send or a bad packet closes the session in the middle of a
 * call, so `closed_` is tested again before going on.
 */
#include "tools/qp-local-server/server_session.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "platform/messages/clock.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/server_log.h"

namespace {
constexpr size_t kGreetingFrame = 4 + 21;  // the word 21, 20 characters and their zero
}

ServerSession::ServerSession(LocalServer& server, uint32_t id, plat::SOCKET socket)
    : CQrxPacketCore(server.config().secrets.channel_keys[static_cast<size_t>(server.config().key_index)].data(),
                     128, server.config().cipher_flags, server.config().compress_flags, 1, kQrxMaxFragment),
      server_(server),
      id_(id),
      socket_(socket) {
  SetSocketHandle(socket);
  SetConnectionId(id);
  started_at_ = last_heard_at_ = plat::GetTickCount();
  plat::SocketAddress peer;
  if (plat::SocketGetPeerName(socket, &peer)) peer_ip_ = peer.ip_be;
}

ServerSession::~ServerSession() { Close(); }

// The flag is set before the server is told, so a second Close, such as the destructor's, does
// nothing.
void ServerSession::Close() {
  if (closed_) return;
  closed_ = true;
  plat::SocketClose(socket_);
  server_.SessionEnded(this);
}

// With nothing queued this closes at once; otherwise Flush closes when the last queued byte has
// gone to the socket.
void ServerSession::CloseAfterSending() {
  close_after_flush_ = true;
  Flush();
}

void ServerSession::OnPeerClosed(int) {
  OnReadable();  // whatever came before the end
  Close();
}

// Gathers the greeting over several reads if need be, and moves `data` and `n` past the bytes
// used. If 10 bytes come first and 40 next, it takes 10, then 15, and leaves 25 for the packet
// reader.
void ServerSession::TakeGreeting(const uint8_t*& data, size_t& n) {
  size_t take = std::min(n, kGreetingFrame - greeting_.size());
  greeting_.append(reinterpret_cast<const char*>(data), take);
  data += take;
  n -= take;
  if (greeting_.size() < kGreetingFrame) return;
  std::string want(4, '\0');
  // The length word has its low byte first: 21, then three zeros.
  want[0] = 21;
  want += server_.config().secrets.greeting;
  want.push_back('\0');
  if (server_.config().secrets.greeting.size() != 20 || greeting_ != want) {
    QrxLog("local server: session %u sent a wrong greeting, closing", id_);
    server_.NoteRefused();
    Close();
    return;
  }
  greeted_ = true;
  greeted_at_ = plat::GetTickCount();
  if (server_.handler()) server_.handler()->OnConnected(*this);
}

void ServerSession::OnReadable() {
  if (closed_ || !server_.reading()) return;
  constexpr size_t kChunk = 64 * 1024;
  CQrxBuffer& in = peer_.receive_buffer;
  for (;;) {
    // Received straight behind the part packet the buffer may hold.
    const size_t had = in.Size();
    uint8_t* room = in.Extend(kChunk);
    if (!room) {
      QrxLog("local server: session %u cannot buffer what it receives, closing", id_);
      Close();
      return;
    }
    int r = plat::SocketRecv(socket_, room, static_cast<int>(kChunk));
    // Gives back the room that was not filled; a failed read leaves the buffer as it was.
    in.Truncate(had + static_cast<size_t>(r > 0 ? r : 0));
    // The end of the stream just returns here too: OnPeerClosed does the closing.
    if (r <= 0) return;
    last_heard_at_ = plat::GetTickCount();
    if (!greeted_) {
      // Nothing is kept before the greeting is whole, so it starts the buffer.
      const uint8_t* data = in.Data();
      size_t n = in.Size();
      TakeGreeting(data, n);
      if (closed_) return;
      // Drops the greeting's part and keeps the `n` bytes behind it, which may already be packets.
      in.Erase(in.Size() - n);
      if (!greeted_) continue;
    }
    if (in.Size() && TakePackets(peer_) == Take::kError) {
      QrxLog("local server: bad packet from session %u, closing", id_);
      Close();
      return;
    }
    // Handling a request may have closed the session or stopped the server's reading.
    if (closed_ || !server_.reading()) return;
    if (static_cast<size_t>(r) < kChunk) return;  // drained; FD_READ tells of more
  }
}

// Copies the message into `request_` before FreeReceived gives it up. The next message overwrites
// that record, so a handler that answers later needs its own copy.
void ServerSession::OnMessage(QrxPeerHead* head, QrxMessage* message) {
  // Handlers only reply, notify or post: none receives while it handles one.
  ServerRequest& r = request_;
  r.session = id_;
  r.id = message->Id();
  r.message_id = head->message_id;
  r.reply_wanted = head->reply_wanted;
  if (message->body_length > 0 && message->body)
    r.body.assign(reinterpret_cast<const char*>(message->body), static_cast<size_t>(message->body_length));
  else
    r.body.clear();
  FreeReceived(head, message);
  server_.Record(r);
  if (server_.handler()) server_.handler()->OnRequest(*this, r);
}

bool ServerSession::Reply(const ServerRequest& request, uint32_t reply_id, const std::string& body,
                          uint32_t delay_ms) {
  return SendRecord(kQrxTypeReply, request.message_id, reply_id, body, delay_ms);
}

bool ServerSession::Notify(uint32_t id, const std::string& body) {
  // A notification has no request whose message id it could carry, so the session numbers it from
  // its own counter.
  return SendRecord(kQrxTypeMessage, ++notify_id_, id, body, 0);
}

// True means the record was handed to Write or SendLater, not that the client has it: Write may
// have closed the session meanwhile.
bool ServerSession::SendRecord(uint32_t type, uint32_t message_id, uint32_t id, const std::string& body,
                               uint32_t delay_ms) {
  if (closed_) return false;
  uint32_t param = 0;
  // Taken once for the whole record, so all its fragments see the same fault.
  ServerFault fault = server_.TakeFault(&param);
  if (fault == ServerFault::kLateReply) delay_ms += param;
  if (fault == ServerFault::kReplyIdAhead && type == kQrxTypeReply) ++message_id;

  QrxMessage m{};
  m.header[1] = id;
  m.body_length = static_cast<int32_t>(body.size());
  // Points into the caller's string without a copy; `m` does not outlive this call.
  m.body = body.empty() ? nullptr : reinterpret_cast<uint8_t*>(const_cast<char*>(body.data()));
  // Reused for every message, so that sending does not allocate.
  thread_local CQrxBuffer encoded;
  if (fault == ServerFault::kNone && delay_ms == 0) {
    // Encrypted straight into its packets and sent from there.
    const size_t packets = EncodePackets(m, type, message_id, 0, serial_, true, encoded);
    // With no packets made, the longer way below runs and logs a record that cannot be encoded.
    if (packets > 0) {
      serial_ += static_cast<uint32_t>(packets);
      Write(encoded.Data(), encoded.Size());
      return true;
    }
  }
  thread_local CQrxBuffer packet;
  thread_local std::string wire;
  if (!EncodeRecord(m, 0, 0, encoded)) {
    QrxLog("local server: message %u cannot be encoded", id);
    return false;
  }
  // Fragments of the maximum length, the last one holding the rest.
  thread_local std::vector<std::pair<const uint8_t*, uint32_t>> pieces;
  pieces.clear();
  // With a maximum of 1000, say, 2500 bytes give pieces of 1000, 1000 and 500, sent as fragments 1
  // to 3 with `last_flag` on the third.
  for (size_t pos = 0; pos < encoded.Size(); pos += MaxFragment()) {
    size_t n = std::min(MaxFragment(), encoded.Size() - pos);
    pieces.emplace_back(encoded.Data(pos), static_cast<uint32_t>(n));
  }
  wire.clear();
  wire.reserve(encoded.Size() + pieces.size() * kQrxOffFragment);
  for (size_t i = 0; i < pieces.size(); ++i) {
    QrxPacketHeader h{};
    h.type = type;
    h.serial = ++serial_;
    h.message_id = message_id;
    h.fragment_index = static_cast<uint32_t>(i) + 1;
    // Three fragments go out numbered 1, 3 and 4; a lone one goes out as 2.
    if (fault == ServerFault::kFragmentGap && (i >= 1 || pieces.size() == 1)) ++h.fragment_index;
    h.last_flag = i + 1 == pieces.size() ? 1 : 0;
    packet.Assign(nullptr, 0);
    if (!BuildPacket(h, pieces[i].first, pieces[i].second, true, packet)) return false;
    // Flipped after the packet is built, so the stored checksum no longer matches the content.
    if (fault == ServerFault::kBadCrc && i == 0) packet.Data()[kQrxOffCrc] ^= 0x01;
    wire.append(reinterpret_cast<const char*>(packet.Data()), packet.Size());
    if (fault == ServerFault::kCloseMidMessage) {
      // Half of the first packet is all that goes out before the connection closes.
      wire.resize(wire.size() / 2);
      break;
    }
  }
  bool close_after = fault == ServerFault::kCloseMidMessage;
  if (delay_ms > 0) {
    // Named by id, not by pointer, as the session may have ended when the delay is over.
    server_.SendLater(id_, wire, delay_ms, close_after);
    return true;
  }
  Write(wire);
  if (close_after) CloseAfterSending();
  return true;
}

void ServerSession::Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }

void ServerSession::Write(const void* data, size_t size) {
  if (closed_) return;
  const std::string_view bytes(static_cast<const char*>(data), size);
  // Counts the waiting and the new bytes before sending any: with a limit of 1000 and 900 waiting,
  // 200 more close the session.
  if (out_.size() + bytes.size() > server_.config().max_queued_bytes) {
    ServerLog("session %u: the client reads nothing and %zu bytes wait for it; closing", id_, out_.size());
    Close();
    return;
  }
  size_t sent = 0;
  // Nothing waits before these bytes: they go straight from the caller's
  // buffer, and only what the socket does not take is queued.
  while (out_.empty() && sent < bytes.size()) {
    const size_t piece = std::min<size_t>(bytes.size() - sent, 1 << 20);
    int n = plat::SocketSend(socket_, bytes.data() + sent, static_cast<int>(piece));
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && plat::GetLastSocketError() == plat::WSAEWOULDBLOCK) break;  // FD_WRITE goes on
    QrxLog("local server: session %u send failed (error %d), closing", id_, plat::GetLastSocketError());
    Close();
    return;
  }
  out_.append(bytes, sent, std::string::npos);
  // Also carries out a close that CloseAfterSending left pending.
  Flush();
}

void ServerSession::OnWritable() { Flush(); }

void ServerSession::Flush() {
  while (!closed_ && !out_.empty()) {
    int n = plat::SocketSend(socket_, out_.data(), static_cast<int>(std::min<size_t>(out_.size(), 1 << 20)));
    if (n > 0) {
      out_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && plat::GetLastSocketError() == plat::WSAEWOULDBLOCK) return;  // FD_WRITE goes on
    QrxLog("local server: session %u send failed (error %d), closing", id_, plat::GetLastSocketError());
    Close();
    return;
  }
  if (!closed_ && close_after_flush_ && out_.empty()) Close();
}
