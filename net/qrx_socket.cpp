#include "net/qrx_socket.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>

#include "net/qrx_log.h"
#include "net/system_helpers.h"

namespace {

std::atomic<uint32_t> g_next_connection_id{0};

uint32_t NextConnectionId() {
  uint32_t id = g_next_connection_id.fetch_add(1) + 1;
  if (id == 0) id = g_next_connection_id.fetch_add(1) + 1;  // 0 means closed
  return id;
}

bool ResolveTo(const char* host, int port, plat::SocketAddress* out) {
  QrxSockAddrIn sa{};
  if (!ResolveAddress(host, port, &sa)) return false;
  out->ip_be = sa.addr_be;
  out->port = static_cast<uint16_t>(port);
  return true;
}

// Counts a send in flight for as long as it lives.
class InFlight {
 public:
  explicit InFlight(std::atomic<int32_t>& n) : n_(n) { n_.fetch_add(1); }
  ~InFlight() { n_.fetch_sub(1); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::atomic<int32_t>& n_;
};

// The connection whose reads this thread holds, if any: a handler that
// sends and waits from inside the reading must not take the reads again.
thread_local const void* t_reading = nullptr;
// The connection whose reads this thread's sender took before its request
// left and gives back after the reply.
thread_local const void* t_taken = nullptr;

class Reading {
 public:
  explicit Reading(const void* connection) : saved_(t_reading) { t_reading = connection; }
  ~Reading() { t_reading = saved_; }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

 private:
  const void* saved_;
};

}  // namespace

int RegisterSocketWindowClass() { return 1; }
int UnregisterSocketWindowClass() { return 1; }

std::string MakePeerKey(const char* host, int port) {
  return std::string(host ? host : "") + ":" + std::to_string(port);
}

// The worker's hidden window: the worker's loop handles its notifications
// itself, so the procedure has nothing to do.
class CQrxSocket::NotifyWindow : public plat::Window {
 public:
  ~NotifyWindow() override { Destroy(); }
};

CQrxSocket::CQrxSocket(const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags,
                       int always_crc, size_t max_fragment)
    : CQrxPacketCore(key, key_bits, cipher_flags, compress_flags, always_crc, max_fragment) {
  RegisterReceivedDisposers();
}

CQrxSocket::~CQrxSocket() { CQrxSocket::Close(); }

int CQrxSocket::Connect(const char* host, int port, int connect_timeout_s, plat::HWND owner_window,
                        plat::ThreadId owner_thread, int wait_first, const void* first_data, int first_length,
                        uint32_t first_timeout_ms, uintptr_t) {
  if (socket_.load() != -1 || worker_.joinable()) Close();
  plat::SOCKET s = CreateSocket();
  if (s == plat::kInvalidSocket) {
    QrxLog("connection: no socket (error %d)", plat::GetLastSocketError());
    return 0;
  }
  return Create(s, owner_window, owner_thread, wait_first, first_data, first_length, first_timeout_ms, host, port,
                connect_timeout_s, false);
}

int CQrxSocket::Attach(plat::SOCKET socket, plat::HWND owner_window, plat::ThreadId owner_thread, int wait_first,
                       const void* first_data, int first_length, uint32_t first_timeout_ms, const char* host,
                       int port, int connect_timeout_s) {
  if (socket == plat::kInvalidSocket) return 0;
  if (socket_.load() != -1 || worker_.joinable()) Close();
  return Create(socket, owner_window, owner_thread, wait_first, first_data, first_length, first_timeout_ms, host,
                port, connect_timeout_s, true);
}

plat::SOCKET CQrxSocket::CreateSocket() { return plat::SocketCreate(); }

int CQrxSocket::Create(plat::SOCKET socket, plat::HWND owner_window, plat::ThreadId owner_thread, int wait_first,
                       const void* first_data, int first_length, uint32_t first_timeout_ms, const char* host,
                       int port, int connect_timeout_s, bool already_connected) {
  owner_window_ = owner_window;
  owner_thread_ = owner_thread;
  posts_thread_ = owner_window ? plat::GetWindowThreadId(owner_window) : owner_thread;
  wait_first_ = wait_first;
  quit_event_.Reset();
  quitting_ = false;
  write_event_.Reset();
  ready_event_.Reset();
  worker_failed_ = false;
  worker_ended_ = false;
  worker_id_ = 0;
  socket_ = socket;
  SetSocketHandle(socket);
  SetConnectionId(NextConnectionId());

  if (!ConnectTo(host, port, connect_timeout_s, already_connected)) {
    QrxLog("connection to %s:%d failed (error %d)", host ? host : "", port, plat::GetLastSocketError());
    Close();
    return 0;
  }
  // Between games nothing may pass for minutes; a server whose host or path
  // is gone then never answers nor closes. The system's probes find it.
  if (!plat::SocketSetKeepAlive(socket_.load(), kKeepAliveIdleS, kKeepAliveIntervalS, kKeepAliveCount))
    QrxLog("connection: no keep-alive probes (error %d)", plat::GetLastSocketError());
  if (!AddPeer(host, port)) {
    Close();
    return 0;
  }
  // Only a connection that has a first frame sends one: an empty frame would
  // be a stray length word at the start of the stream.
  if (!wait_first && first_data && first_length > 0) {
    if (SendRaw(first_data, first_length) != first_length + 4) {
      QrxLog("connection: first frame not sent");
      Close();
      return 0;
    }
  }
  worker_ = std::thread([this] { WorkerMain(); });
  if (!WaitWorkerReady()) {
    QrxLog("connection: worker did not start");
    Close();
    return 0;
  }
  if (wait_first && !WaitFirstMessage(first_timeout_ms, host, port)) {
    QrxLog("connection: no first data from the server within %u ms", first_timeout_ms);
    Close();
    return 0;
  }
  return 1;
}

int CQrxSocket::ConnectTo(const char* host, int port, int connect_timeout_s, bool already_connected) {
  if (already_connected) return 1;
  plat::SocketAddress target;
  if (!ResolveTo(host, port, &target)) {
    plat::SetLastSocketError(plat::WSAEINVAL);
    return 0;
  }
  uint32_t ms = connect_timeout_s > 0 ? static_cast<uint32_t>(connect_timeout_s) * 1000u : 0u;
  return plat::SocketConnectWait(socket_.load(), target, ms) ? 1 : 0;
}

int CQrxSocket::Bind(const char* host, int port) {
  plat::SocketAddress a;
  if (!ResolveTo(host, port, &a)) return 0;
  return plat::SocketBind(socket_.load(), a) ? 1 : 0;
}

int CQrxSocket::IsConnected() { return IsSocketConnected(socket_.load()); }

std::shared_ptr<QrxPeer> CQrxSocket::AddPeer(const char* host, int port) {
  auto peer = std::make_shared<QrxPeer>();
  StorePeer(MakePeerKey(host, port), peer);
  return peer;
}

void CQrxSocket::StorePeer(const std::string& key, std::shared_ptr<QrxPeer> peer) {
  plat::ScopedLock lock(peers_lock_);
  peers_[key] = std::move(peer);  // a peer already under the key is released
}

std::shared_ptr<QrxPeer> CQrxSocket::FindPeer(const char* host, int port) {
  plat::ScopedLock lock(peers_lock_);
  // A sole peer is the answer whatever the key.
  if (peers_.size() == 1) return peers_.begin()->second;
  auto it = peers_.find(MakePeerKey(host, port));
  if (it != peers_.end()) return it->second;
  return peers_.empty() ? nullptr : peers_.begin()->second;
}

std::shared_ptr<QrxPeer> CQrxSocket::DefaultPeer() {
  plat::ScopedLock lock(peers_lock_);
  return peers_.empty() ? nullptr : peers_.begin()->second;
}

void CQrxSocket::MarkPeersClosing() {
  plat::ScopedLock lock(peers_lock_);
  for (auto& [key, peer] : peers_) peer->closing.fetch_add(1);
}

void CQrxSocket::FreePeers() {
  // A sender that still holds a peer keeps it alive until it lets go.
  std::unordered_map<std::string, std::shared_ptr<QrxPeer>> gone;
  {
    plat::ScopedLock lock(peers_lock_);
    gone.swap(peers_);
  }
}

int CQrxSocket::CreateNotifyWindow() {
  window_ = std::make_unique<NotifyWindow>();
  return window_->CreateMessageOnly() ? 1 : 0;
}

int CQrxSocket::WaitWorkerReady() {
  // The worker's queue exists once a post to it succeeds.
  int failures = 0;
  for (;;) {
    if (worker_failed_.load()) return 0;
    plat::ThreadId id = worker_id_.load();
    if (id != 0 && plat::PostThreadMessage(id, WM_QRX_WORKER_READY, 0, 0)) break;
    if (++failures >= 51) return 0;
    if (quit_event_.Wait(100) == plat::WaitResult::kSignaled) return 0;
  }
  for (int i = 0; i < 50; ++i) {
    if (ready_event_.Wait(100) == plat::WaitResult::kSignaled) return 1;
    if (worker_failed_.load() || quitting_.load()) return 0;
  }
  return 1;  // a slow worker still takes its notifications when it gets there
}

void CQrxSocket::WorkerMain() {
  plat::MessageQueue::Current();
  if (!CreateNotifyWindow() ||
      !plat::AsyncSelect(socket_.load(), window_->handle(), WM_QRX_SOCKET_NOTIFY, kQrxSocketEvents)) {
    QrxLog("connection worker: no notification window (error %d)", plat::GetLastSocketError());
    window_.reset();
    worker_failed_ = true;
    worker_ended_ = true;
    return;
  }
  worker_id_ = plat::GetCurrentThreadId();
  plat::Msg m;
  while (!quitting_.load() && plat::GetMessage(m)) {
    // Ending the reads at Close reports an end of stream that is not the peer's.
    if (quitting_.load()) break;
    if (m.message == WM_QRX_WORKER_READY && m.hwnd == 0) {
      ready_event_.Set();
    } else if (m.message == WM_QRX_SOCKET_NOTIFY) {
      if (plat::SelectError(m.lParam) != 0) {
        OnError();
        continue;
      }
      switch (plat::SelectEvent(m.lParam)) {
        case plat::FD_READ: {
          std::lock_guard<std::mutex> reading(read_lock_);
          Reading mine(this);
          if (!OnReadable()) OnError();
          break;
        }
        case plat::FD_WRITE: OnWritable(); break;
        case plat::FD_CLOSE: OnClosed(); break;
        default: break;
      }
    } else {
      plat::DispatchMessage(m);
    }
  }
  plat::AsyncSelect(socket_.load(), 0, 0, 0);
  window_.reset();
  worker_ended_ = true;
}

int CQrxSocket::OnReadable() {
  uint32_t notification = read_notifications_.fetch_add(1) + 1;
  got_.clear();
  bytes_received_.fetch_add(ReceiveAvailable(got_));
  int ok = 1;
  for (auto& peer : got_) {
    if (notification == 1 && OnFirstMessage(*peer)) {
      peer->receive_buffer.Erase(peer->receive_buffer.Size());
      continue;
    }
    if (TakePackets(*peer) == Take::kError) {
      ok = 0;
      break;
    }
  }
  got_.clear();
  return ok;
}

bool CQrxSocket::TakeReads() {
  // The worker is reading (the reply may be in what it reads), or the
  // connection's first data is still the worker's to judge.
  if (t_reading == this || (wait_first_ && read_notifications_.load() == 0) || !read_lock_.try_lock()) return false;
  if (t_taken || !plat::SocketHoldReads(socket_.load(), true)) {
    read_lock_.unlock();
    return false;
  }
  t_taken = this;
  return true;
}

void CQrxSocket::GiveBackReads() {
  if (t_taken != this) return;
  t_taken = nullptr;
  // The thread our notifications go to sees none before it next takes a
  // message: the worker gets the reads back then, and a request sent before
  // that keeps them without a word to the worker's select.
  if (posts_thread_ != 0 && plat::GetCurrentThreadId() == posts_thread_)
    plat::SocketHoldReadsUntilIdle(socket_.load());
  else
    plat::SocketHoldReads(socket_.load(), false);
  read_lock_.unlock();
}

CQrxSocket::ReadHere CQrxSocket::ReadReplyHere(QrxPeer& peer, uint32_t timeout_ms,
                                               std::chrono::steady_clock::time_point started) {
  Reading mine(this);
  using Clock = std::chrono::steady_clock;
  // The clock is read only once a wait has ended without the reply: most
  // replies come in the first.
  std::optional<Clock::time_point> deadline;
  uint32_t left = timeout_ms;
  ReadHere result = ReadHere::kElsewhere;
  for (;;) {
    if (peer.reply_event.Poll()) {
      result = ReadHere::kReply;
      break;
    }
    if (quitting_.load()) {
      result = ReadHere::kEnded;
      break;
    }
    if (deadline) {
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      left = static_cast<uint32_t>(std::clamp<decltype(ms)>(ms, 0, plat::kInfinite - 1));
    }
    if (!deadline && timeout_ms != plat::kInfinite) deadline = started + std::chrono::milliseconds(timeout_ms);
    got_.clear();
    // One receive that waits, rather than a wait and then a receive.
    const size_t n = ReceiveAvailable(got_, left);
    bytes_received_.fetch_add(n);
    if (n == 0 && (quitting_.load() || plat::GetLastSocketError() == plat::WSAETIMEDOUT)) {
      got_.clear();
      result = peer.reply_event.Poll() ? ReadHere::kReply : ReadHere::kEnded;
      break;
    }
    bool bad = false;
    for (auto& p : got_) bad = bad || TakePackets(*p) == Take::kError;
    got_.clear();
    if (bad) OnError();
    // The end of the stream, an error or a bad packet: the worker reports
    // it once the reads are its own again, and the wait goes on as usual.
    if (bad || n == 0) break;
  }
  return result;
}

size_t CQrxSocket::ReceiveAvailable(std::vector<std::shared_ptr<QrxPeer>>& got, uint32_t first_wait_ms) {
  size_t total = 0;
  const size_t chunk = ChunkSize();
  for (bool first = true;; first = false) {
    std::shared_ptr<QrxPeer> peer = FindPeer(nullptr, 0);
    if (!peer) break;
    // Received straight behind what the peer's buffer holds: no copy on the way.
    CQrxBuffer& in = peer->receive_buffer;
    const size_t had = in.Size();
    uint8_t* room = in.Extend(chunk);
    if (!room) {
      QrxLog("connection: receive buffer cannot grow");
      break;
    }
    int n = first && first_wait_ms != 0 ? plat::SocketRecvWait(socket_.load(), room, static_cast<int>(chunk), first_wait_ms)
                                        : Recv(room, static_cast<int>(chunk), nullptr, 0);
    in.Truncate(had + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    if (FilterReceived(*peer, room, static_cast<size_t>(n)) != 0) {
      in.Truncate(had);
      continue;
    }
    bool noted = false;
    for (auto& p : got) noted = noted || p == peer;
    if (!noted) got.push_back(peer);
    // A short read took what was there; had more come meanwhile, the
    // receive just made re-enabled FD_READ and it is reported again.
    if (static_cast<size_t>(n) < chunk) break;
  }
  return total;
}

int CQrxSocket::FilterReceived(QrxPeer&, const uint8_t*, size_t) { return 0; }

int CQrxSocket::OnFirstMessage(QrxPeer& peer) {
  if (!wait_first_) return 0;
  peer.reply_event.Set();
  return 1;
}

int CQrxSocket::WaitFirstMessage(uint32_t timeout_ms, const char* host, int port) {
  std::shared_ptr<QrxPeer> peer = FindPeer(host, port);
  if (!peer) return 0;
  plat::Event* events[] = {&quit_event_, &peer->reply_event};
  if (plat::WaitForEvents(events, 2, false, timeout_ms) != 1) return 0;
  peer->reply_event.Reset();
  return 1;
}

size_t CQrxSocket::Unframe(const CQrxBuffer& input, CQrxBuffer& out) {
  return UnframePackets(input.Data(), input.Size(), out, MaxFragment());
}

void CQrxSocket::OnWritable() { write_event_.Set(); }

void CQrxSocket::PostToOwner(uint32_t kind, QrxPeerHead* head, QrxMessage* message) {
  // One receiver only: the records are freed by whoever takes them.
  bool posted = false;
  if (owner_window_)
    posted = plat::PostMessage(owner_window_, kind, reinterpret_cast<plat::WPARAM>(head),
                               reinterpret_cast<plat::LPARAM>(message));
  else if (owner_thread_)
    posted = plat::PostThreadMessage(owner_thread_, kind, reinterpret_cast<plat::WPARAM>(head),
                                     reinterpret_cast<plat::LPARAM>(message));
  if (!posted) FreeReceived(head, message);
}

void CQrxSocket::PostEvent(uint32_t id) {
  if (!owner_window_ && !owner_thread_) return;
  auto* head = new QrxPeerHead{};
  head->socket = static_cast<uint32_t>(socket_.load());
  head->connection_id = GetConnectionId();
  auto* message = new QrxMessage{};
  message->header[1] = id;
  PostToOwner(WM_QRX_EVENT, head, message);
}

void CQrxSocket::OnError() { PostEvent(QRX_EVENT_ERROR); }

void CQrxSocket::OnClosed() { PostEvent(QRX_EVENT_CLOSED); }

void CQrxSocket::OnMessage(QrxPeerHead* head, QrxMessage* message) {
  if (!owner_window_ && !owner_thread_) {
    FreeReceived(head, message);
    return;
  }
  PostToOwner(WM_QRX_PACKET, head, message);
}

void CQrxSocket::ResetReply(QrxPeer& peer, uint32_t expected_id) {
  plat::ScopedLock lock(peer.reply_lock);
  CQrxPacketCore::ResetReply(peer, expected_id);
  // A reply stored for an earlier request must not wake this one.
  if (expected_id != 0) peer.reply_event.Reset();
}

void CQrxSocket::OnReply(QrxPeer& peer, QrxMessage* message) {
  plat::ScopedLock lock(peer.reply_lock);
  // Parsed after the reply state was released: when a newer waiting request
  // set its own expected id meanwhile, this reply answers an older one.
  if (peer.expected_reply != 0) {
    FreeMessageBody(message);
    delete message;
    return;
  }
  CQrxPacketCore::OnReply(peer, message);
}

int CQrxSocket::SendRequest(const QrxPeerHead& head, const QrxMessage& message, QrxMessage* reply, int* timed_out,
                            uint32_t timeout_ms, uint32_t cipher_flags, uint32_t compress_flags, int crc_flag,
                            const char* host, int port) {
  InFlight counted(sends_in_flight_);
  if (timed_out) *timed_out = 0;
  std::shared_ptr<QrxPeer> peer = FindPeer(host, port);
  if (!peer || peer->closing.load() > 0 || quitting_.load()) return 0;
  uint32_t wait = head.reply_wanted;
  struct GiveBack {
    CQrxSocket* self;
    ~GiveBack() { self->GiveBackReads(); }
  } give_back{this};
  {
    std::lock_guard<std::mutex> lock(send_lock_);
    if (peer->closing.load() > 0) return 0;
    // Taken before the request leaves, so that its reply cannot wake the
    // worker; a sender still waiting for its turn to send holds none.
    if (wait) TakeReads();
    // A message of several packets leaves in one go, so the server wakes
    // once for it rather than once a packet: held back by a cork when it is
    // sent packet by packet.
    bool several = message.body_length > 0 &&
                   static_cast<size_t>(message.body_length) + 2 * kQrxMessageHeaderSize + 32 > MaxFragment() &&
                   !SendsInOneCall(cipher_flags, compress_flags);
    int s = socket_.load();
    if (several) plat::SocketSetCork(s, true);
    int sent = SendEncoded(*peer, message, wait, cipher_flags, compress_flags, crc_flag);
    if (several) plat::SocketSetCork(s, false);
    if (!sent) return 0;
  }
  if (!wait) return 1;
  const auto started = std::chrono::steady_clock::now();
  const uint32_t step = WaitStepMs();
  // Only the first step is read here: what the caller does between steps
  // must find the reads where it expects them.
  const bool stepped = step != 0 && timeout_ms > step;
  // A send that had to wait for room gave the reads back first.
  ReadHere read =
      t_taken == this ? ReadReplyHere(*peer, stepped ? step : timeout_ms, started) : ReadHere::kElsewhere;
  GiveBackReads();
  if (read == ReadHere::kEnded && !stepped) {
    if (timed_out) *timed_out = 1;
    return 0;
  }
  auto left_ms = [&]() -> uint32_t {
    if (timeout_ms == plat::kInfinite) return timeout_ms;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return spent.count() >= timeout_ms ? 0 : timeout_ms - static_cast<uint32_t>(spent.count());
  };
  // The worker reads the reply: it needs every read this thread lent it.
  if (read != ReadHere::kReply) plat::SocketGiveBackLentReads();
  plat::Event* events[] = {&quit_event_, &peer->reply_event};
  while (read != ReadHere::kReply) {
    const uint32_t left = left_ms();
    const bool last = step == 0 || left <= step;
    const int ended = plat::WaitForEvents(events, 2, false, last ? left : step);
    if (ended == 1) break;
    if (ended == 0 || last || !WhileWaiting()) {
      if (timed_out) *timed_out = 1;
      return 0;
    }
  }
  if (!reply) {
    QrxMessage dropped{};
    TakeReply(*peer, &dropped);
    FreeMessageBody(&dropped);
    return 1;
  }
  return TakeReply(*peer, reply);
}

int CQrxSocket::SendRaw(const void* data, int length) {
  std::shared_ptr<QrxPeer> peer = DefaultPeer();
  if (!peer || length < 0) return 0;
  CQrxBuffer frame;
  if (!LayoutRawFrame(data, static_cast<size_t>(length), frame)) return 0;
  std::lock_guard<std::mutex> lock(send_lock_);
  return static_cast<int>(SendAll(*peer, frame.Data(), frame.Size()));
}

bool CQrxSocket::WaitForRoom(int sent) {
  if (sent >= 0 || plat::GetLastSocketError() != plat::WSAEWOULDBLOCK) return false;
  // The peer may wait for us to read before it reads again.
  GiveBackReads();
  plat::SocketGiveBackLentReads();
  plat::Event* events[] = {&quit_event_, &write_event_};
  return plat::WaitForEvents(events, 2, false, 1000) == 1;
}

size_t CQrxSocket::SendAll(QrxPeer&, const uint8_t* data, size_t n) {
  size_t total = 0;
  while (total < n) {
    size_t left = n - total;
    int sent = Send(data + total, left > INT_MAX ? INT_MAX : static_cast<int>(left), nullptr, 0);
    if (sent > 0) {
      total += static_cast<size_t>(sent);
      continue;
    }
    if (WaitForRoom(sent)) continue;
    break;
  }
  return total;
}

size_t CQrxSocket::SendAllGather(QrxPeer&, const plat::SocketSlice* slices, size_t count) {
  size_t total = 0;
  size_t i = 0, offset = 0;  // the first piece not sent whole, and how much of it went
  plat::SocketSlice window[plat::kSocketMaxSlices];
  while (i < count) {
    int n = 0;
    size_t bytes = 0;
    for (size_t j = i; j < count && n < plat::kSocketMaxSlices && bytes < INT_MAX / 2; ++j, ++n) {
      window[n] = slices[j];
      if (j == i) {
        window[n].data = static_cast<const uint8_t*>(window[n].data) + offset;
        window[n].size -= offset;
      }
      bytes += window[n].size;
    }
    int sent = plat::SocketSendGather(socket_.load(), window, n);
    if (sent > 0) {
      total += static_cast<size_t>(sent);
      for (size_t left = static_cast<size_t>(sent); left > 0 && i < count;) {
        size_t rest = slices[i].size - offset;
        if (left < rest) {
          offset += left;
          break;
        }
        left -= rest;
        ++i;
        offset = 0;
      }
      while (i < count && slices[i].size == 0) ++i;
      continue;
    }
    if (WaitForRoom(sent)) continue;
    break;
  }
  return total;
}

int CQrxSocket::Recv(void* data, int n, const char*, int) { return plat::SocketRecv(socket_.load(), data, n); }

int CQrxSocket::Send(const void* data, int n, const char*, int) {
  return plat::SocketSend(socket_.load(), data, n);
}

void CQrxSocket::Close() {
  if (worker_.joinable() && worker_.get_id() == std::this_thread::get_id()) {
    QrxLog("connection: Close from its own worker refused");
    return;
  }
  bool had_socket = socket_.load() != -1;
  if (!had_socket && !worker_.joinable()) {
    FreePeers();
    return;
  }
  // Everything that waits on this connection wakes up now; new sends fail.
  quitting_ = true;
  quit_event_.Set();
  // A sender waiting in a receive for its reply wakes up now.
  if (had_socket) plat::SocketShutdownReads(socket_.load());
  MarkPeersClosing();
  if (worker_.joinable()) {
    // The worker ends at its next message; post until its queue takes it
    // (it may still be starting) or it has ended.
    while (!worker_ended_.load()) {
      plat::ThreadId id = worker_id_.load();
      if (id != 0 && plat::PostThreadMessage(id, plat::WM_QUIT, 0, 0)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker_.join();
  }
  // Senders leave at once on the quit event; the socket is closed only
  // after them, so that no send can reach a descriptor number reused meanwhile.
  for (int i = 0; i < 3000 && sends_in_flight_.load() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (sends_in_flight_.load() > 0) QrxLog("connection: %d sends still in flight at close", sends_in_flight_.load());
  int s = socket_.exchange(-1);
  if (s != -1) plat::SocketClose(s);
  SetSocketHandle(-1);
  SetConnectionId(0);
  bytes_received_ = 0;
  read_notifications_ = 0;
  FreePeers();
}
