#pragma once
// The library's TCP connection: connects (or takes over a tunnel that a proxy
// already opened), sends the raw first frame, runs one worker thread that gets
// the socket's notifications through a hidden window, takes packets off the
// stream and hands every received message to its owner as WM_QRX_PACKET. On
// the caller's thread it sends requests and, when asked, waits for the reply,
// a time-out or the connection's quit event. While it waits and the worker is
// not reading, the caller reads the stream itself (the worker is not woken
// for it meanwhile): the receiving operations run on whichever of the two
// holds the reads, one at a time and in stream order, and every message other
// than the reply still goes to the owner as WM_QRX_PACKET.
//
// Close may be called from any thread but the worker's (a handler that wants
// to close posts to its owner instead); Connect and Attach run on the caller's
// thread and block for at most their time-outs.
//
// The worker calls the object's virtual operations, so it must stop before
// any derived part of the object is destroyed. That is not left to each
// derived class: the class is abstract, and only QrxConnection<T> (final,
// its destructor stops the worker first) makes a connection that can exist.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/qrx_packet_core.h"
#include "platform/messages/message_queue.h"
#include "platform/sockets/sockets.h"
#include "platform/messages/sync.h"
#include "platform/messages/window.h"

// The worker's private messages.
constexpr uint32_t WM_QRX_SOCKET_NOTIFY = 11025;
constexpr uint32_t WM_QRX_WORKER_READY = 11026;

// The socket events the worker listens to: read, write and close.
constexpr long kQrxSocketEvents = plat::FD_READ | plat::FD_WRITE | plat::FD_CLOSE;

// Kept for the frame's start-up and shut-down calls; notification windows
// need no class of their own here.
int RegisterSocketWindowClass();
int UnregisterSocketWindowClass();

// The peer key: "<host>:<port>", a missing host giving the empty text.
std::string MakePeerKey(const char* host, int port);

template <class T>
class QrxConnection;

// Only QrxConnection can make one, so only it can complete a connection class.
class QrxWorkerStopKey {
  QrxWorkerStopKey() = default;
  template <class T>
  friend class QrxConnection;

 public:
  QrxWorkerStopKey(const QrxWorkerStopKey&) = delete;
  QrxWorkerStopKey& operator=(const QrxWorkerStopKey&) = delete;
};

class CQrxSocket : public CQrxPacketCore {
 public:
  CQrxSocket(const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags, int always_crc,
             size_t max_fragment);
  ~CQrxSocket() override;

  // Connect time-out in seconds; first data (the raw first frame) is sent
  // after connecting unless `wait_first`, which waits up to `first_timeout_ms`
  // for the server's first data instead.
  virtual int Connect(const char* host, int port, int connect_timeout_s, plat::HWND owner_window,
                      plat::ThreadId owner_thread, int wait_first, const void* first_data, int first_length,
                      uint32_t first_timeout_ms, uintptr_t unused = 0);
  virtual void Close();
  // Takes over a socket that is already connected (a proxy tunnel's, handed
  // out by the proxy socket's Detach).
  virtual int Attach(plat::SOCKET socket, plat::HWND owner_window, plat::ThreadId owner_thread, int wait_first,
                     const void* first_data, int first_length, uint32_t first_timeout_ms, const char* host, int port,
                     int connect_timeout_s);
  // head.reply_wanted is the wait flag. On success with waiting `reply`
  // holds a copy of the reply (the caller frees its body); without waiting it
  // is left alone. A wait ended by the time-out or the quit event sets
  // `timed_out` to 1 and returns 0.
  // A wait that the caller keeps short: every `WaitStepMs()` (0: never) it
  // lets WhileWaiting run, with the reads given back to the worker; false
  // from there ends the wait as the quit event does.
  virtual int SendRequest(const QrxPeerHead& head, const QrxMessage& message, QrxMessage* reply, int* timed_out,
                          uint32_t timeout_ms, uint32_t cipher_flags, uint32_t compress_flags, int crc_flag,
                          const char* host, int port);
  virtual uint32_t WaitStepMs() { return 0; }
  virtual bool WhileWaiting() { return true; }
  virtual int GetSocket() const { return socket_.load(); }
  // The system's probes of a connection that carries nothing: the first
  // after a minute's silence, then every ten seconds, three unanswered end it.
  static constexpr int kKeepAliveIdleS = 60, kKeepAliveIntervalS = 10, kKeepAliveCount = 3;
  virtual int IsConnected();
  virtual int Bind(const char* host, int port);

  // Bytes received and read notifications handled since connecting.
  uint64_t BytesReceived() const { return bytes_received_.load(); }
  uint32_t ReadNotifications() const { return read_notifications_.load(); }

 protected:
  // Implemented by QrxConnection alone: the proof that the worker stops
  // before the most derived destructor runs.
  virtual QrxWorkerStopKey StopsWorkerBeforeDestruction() = 0;

  virtual int Create(plat::SOCKET socket, plat::HWND owner_window, plat::ThreadId owner_thread, int wait_first,
                     const void* first_data, int first_length, uint32_t first_timeout_ms, const char* host, int port,
                     int connect_timeout_s, bool already_connected);
  virtual void MarkPeersClosing();
  virtual void FreePeers();
  virtual std::shared_ptr<QrxPeer> AddPeer(const char* host, int port);
  virtual std::shared_ptr<QrxPeer> FindPeer(const char* host, int port);
  virtual std::shared_ptr<QrxPeer> DefaultPeer();
  virtual void StorePeer(const std::string& key, std::shared_ptr<QrxPeer> peer);
  virtual plat::SOCKET CreateSocket();
  virtual int ConnectTo(const char* host, int port, int connect_timeout_s, bool already_connected);
  virtual int CreateNotifyWindow();
  virtual int WaitWorkerReady();
  virtual void WorkerMain();

  void OnMessage(QrxPeerHead* head, QrxMessage* message) override;
  void OnReply(QrxPeer& peer, QrxMessage* message) override;
  void ResetReply(QrxPeer& peer, uint32_t expected_id) override;
  size_t SendAll(QrxPeer& peer, const uint8_t* data, size_t n) override;
  size_t SendAllGather(QrxPeer& peer, const plat::SocketSlice* slices, size_t count) override;
  // After a send that took nothing: waits (a second at most) for room when
  // it would block; false when the send is to be given up.
  [[nodiscard]] bool WaitForRoom(int sent);

  virtual void OnError();
  virtual void OnClosed();
  // 0 on a connection error (bad packet or handling error).
  virtual int OnReadable();
  virtual void OnWritable();
  virtual int SendRaw(const void* data, int length);
  virtual int Recv(void* data, int n, const char* host, int port);
  virtual int Send(const void* data, int n, const char* host, int port);
  // Reads what is there and returns the byte count; the peers that got data
  // are noted in `got`. The first receive waits up to `first_wait_ms` for
  // bytes (0: none); when none came, the last socket error says why.
  virtual size_t ReceiveAvailable(std::vector<std::shared_ptr<QrxPeer>>& got, uint32_t first_wait_ms = 0);
  // Room made for one receive: a message of several packets (a reply with
  // its pages, a burst of notifications) in one call.
  virtual size_t ChunkSize() { return 64 * 1024; }
  // 0 keeps the bytes for the packet path.
  virtual int FilterReceived(QrxPeer& peer, const uint8_t* bytes, size_t n);
  virtual int WaitFirstMessage(uint32_t timeout_ms, const char* host, int port);
  // 1 when the first data only answers a wait-first connect (it is dropped).
  virtual int OnFirstMessage(QrxPeer& peer);
  // While no other thread reads, a sender waiting for its reply reads the
  // socket itself, so that one thread wakes per reply rather than the
  // worker and then the sender; whatever else arrives meanwhile goes where
  // the worker would have sent it.
  // TakeReads makes the calling thread the reader, or answers false;
  // ReadReplyHere then waits with the reads taken.
  enum class ReadHere { kReply, kEnded, kElsewhere };
  virtual bool TakeReads();
  virtual void GiveBackReads();
  // `started`: when the request left, the time-out counted from it.
  virtual ReadHere ReadReplyHere(QrxPeer& peer, uint32_t timeout_ms, std::chrono::steady_clock::time_point started);
  // Joins frames back with the connection's maximum fragment length.
  virtual size_t Unframe(const CQrxBuffer& input, CQrxBuffer& out);

  // For tests and derived classes: the peer the client talks to.
  std::shared_ptr<QrxPeer> PeerForTest() { return DefaultPeer(); }

 private:
  class NotifyWindow;
  // `kind`: WM_QRX_PACKET or WM_QRX_EVENT.
  void PostToOwner(uint32_t kind, QrxPeerHead* head, QrxMessage* message);
  void PostEvent(uint32_t id);

  std::atomic<int> socket_{-1};
  plat::HWND owner_window_ = 0;
  plat::ThreadId owner_thread_ = 0;
  plat::ThreadId posts_thread_ = 0;  // the thread of owner_window_, or owner_thread_
  int wait_first_ = 0;

  std::thread worker_;
  std::atomic<plat::ThreadId> worker_id_{0};
  std::atomic<bool> worker_failed_{false};
  std::atomic<bool> worker_ended_{false};
  plat::Event quit_event_{true, false};
  std::atomic<bool> quitting_{false};  // the quit event's state, cheap to read
  plat::Event write_event_{false, false};
  plat::Event ready_event_{true, false};
  std::unique_ptr<NotifyWindow> window_;  // made and destroyed by the worker

  std::atomic<uint64_t> bytes_received_{0};
  std::atomic<uint32_t> read_notifications_{0};

  plat::CriticalSection peers_lock_;
  std::unordered_map<std::string, std::shared_ptr<QrxPeer>> peers_;
  std::atomic<int32_t> sends_in_flight_{0};
  // One message's packets at a time, so that concurrent senders cannot
  // interleave them on the stream.
  std::mutex send_lock_;
  // Whoever reads the socket (the worker, or a waiting sender) holds it.
  std::mutex read_lock_;
  std::vector<std::shared_ptr<QrxPeer>> got_;  // under read_lock_
};

// A connection of class T: the worker is stopped (Close) before any part of
// T goes. Declare connections of this type: QrxConnection<CGameChannelSocket>
// c(secrets, ...).
template <class T>
class QrxConnection final : public T {
 public:
  using T::T;
  ~QrxConnection() override { this->Close(); }

 private:
  QrxWorkerStopKey StopsWorkerBeforeDestruction() override { return QrxWorkerStopKey(); }
};
