#pragma once
// The local game server's wire layer: it listens on a loopback port, checks
// each client's greeting, speaks packets and the codec with the channel keys
// of secrets.ini, hands requests to a handler and sends its replies and
// notifications, and misbehaves on demand for tests.
//
// Everything of the sessions runs on the server's own thread (a message loop
// whose window gets the socket notifications). The public operations may be
// called from any thread; they are carried to that thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/secrets.h"
#include "platform/sockets/sockets.h"
#include "tools/qp-local-server/server_handler.h"

class ServerSession;
class ServerWindow;

struct ServerConfig {
  uint16_t port = 0;  // 0: any free port
  plat::Secrets secrets;
  int key_index = 2;  // the key block the channel selects
  uint32_t cipher_flags = 0x100;
  uint32_t compress_flags = 0;
  int receive_buffer = 0;  // kernel buffer of each session, 0 for the default
  bool record_requests = false;  // keep every request for Requests() (tests that look at them)
  // What may wait unsent for one client that does not read; past it the
  // connection is closed.
  size_t max_queued_bytes = 4u << 20;
  // Connections past the cap are closed as they come, so that one client
  // opening many cannot take the descriptors every player needs.
  size_t max_sessions = 256;
  // A connection that has not greeted by then, or a greeted one silent for
  // so long, is closed (a seated client reports every minute); silent peers
  // whose machine went away are probed by the kernel too.
  uint32_t greeting_timeout_ms = 10000;
  uint32_t idle_timeout_ms = 10u * 60u * 1000u;
  // A greeted connection that took no place (a table, a match) by then is
  // closed: a player enters within a second of greeting.
  uint32_t placeless_timeout_ms = 30000;
  // What one peer address may hold of connections without a place; a new
  // one past it closes that address's oldest, so that silent connections
  // from one machine never keep its players (or anyone's) out.
  size_t max_placeless_per_address = 64;
  // How long the listener rests after an accept fails for want of
  // descriptors or memory, instead of being woken for the same connection.
  uint32_t accept_backoff_ms = 200;
};

// Misbehaviour for the next message the server sends (to any session).
enum class ServerFault {
  kNone,
  kBadCrc,           // its first packet carries a wrong CRC
  kFragmentGap,      // its fragment indexes skip 2 (a single fragment gets index 2)
  kLateReply,        // it goes out `param` ms late
  kCloseMidMessage,  // half of its first packet goes out, then the connection closes
  kReplyIdAhead,     // a reply carries the request's message id + 1
};

class LocalServer {
 public:
  // The handler is called on the server's thread and must outlive the server.
  explicit LocalServer(ServerHandler* handler);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Listening on 127.0.0.1 when it returns true.
  bool Start(const ServerConfig& config, std::string* error = nullptr);
  void Stop();
  uint16_t port() const { return port_.load(); }

  // A notification to one session, or to every session with id 0.
  void Push(uint32_t id, std::string body, uint32_t session = 0);
  void SetFault(ServerFault fault, uint32_t param = 0);
  // Stops and resumes reading from the sessions (lets client sends back up).
  void SetReading(bool reading);
  // Closes one session, or every one with id 0.
  void CloseSession(uint32_t session = 0);
  // Runs `fn` on the server's thread and waits for it.
  void RunOnServer(const std::function<void()>& fn);
  // Runs `fn` on the server's thread every `period_ms` until the server stops.
  void StartTicker(uint32_t period_ms, std::function<void()> fn);

  // What happened so far, for tests.
  std::vector<ServerRequest> Requests() const;
  bool WaitForRequests(size_t n, int timeout_ms) const;
  size_t SessionsAccepted() const { return accepted_.load(); }
  size_t GreetingsRefused() const { return refused_.load(); }
  // Connections closed at once because the cap was reached, and the times an
  // accept failed for want of descriptors or memory.
  size_t SessionsOverCap() const { return over_cap_.load(); }
  // Connections without a place closed for a newer one of their address.
  size_t SessionsMadeRoomFor() const { return made_room_.load(); }
  size_t AcceptFailures() const { return accept_failures_.load(); }
  size_t ListenerWakeUps() const { return listener_wake_ups_.load(); }
  // Tests: the next `n` accepts fail as when no descriptor is free, leaving
  // the connection queued (a process out of descriptors cannot run the
  // sanitizers' own checks, so the tests do not exhaust them).
  void FailAccepts(size_t n) { fail_accepts_ = n; }
  bool WaitForSessions(size_t n, int timeout_ms) const;
  // Replies held back by a delay that have gone out since the start.
  size_t DelayedSent() const { return delayed_sent_.load(); }

  // Server thread only.
  ServerHandler* handler() { return handler_; }
  const ServerConfig& config() const { return config_; }
  ServerSession* FindSession(uint32_t id);
  std::vector<ServerSession*> Sessions();
  // The fault armed for the next message, taken once.
  ServerFault TakeFault(uint32_t* param);
  void Record(const ServerRequest& r);
  void NoteRefused() { refused_.fetch_add(1); }
  void SessionEnded(ServerSession* s);
  bool reading() const { return reading_.load(); }
  // Sends bytes to a session `delay_ms` from now.
  void SendLater(uint32_t session, std::string bytes, uint32_t delay_ms, bool close_after);
  // Closes the sessions silent past their time-out, as the server's check
  // does every second (tests call it on a clock of their own).
  void CloseSilentSessions();

 private:
  friend class ServerWindow;
  void ThreadMain(std::function<void(bool)> started);
  static void ListenerEvent(void* server, plat::SOCKET s, long event, int error);
  static void SessionEvent(void* server, plat::SOCKET s, long event, int error);
  void OnListenerEvent(long event, int error);
  void OnSessionEvent(plat::SOCKET s, long event, int error);
  void Post(std::function<void()> fn);
  void Sweep();
  bool HoldsPlace(const ServerSession& s) { return handler_ && handler_->HoldsPlace(s); }
  // Closes the oldest connection without a place of `ip` when it holds its share.
  void MakeRoomFor(uint32_t ip);
  bool WatchListener();

  ServerHandler* handler_;
  ServerConfig config_;
  std::thread thread_;
  std::atomic<uint32_t> thread_id_{0};
  std::atomic<uint16_t> port_{0};
  std::unique_ptr<ServerWindow> window_;  // server thread
  std::atomic<plat::HWND> hwnd_{0};
  plat::SOCKET listener_ = plat::kInvalidSocket;
  std::map<uint32_t, std::unique_ptr<ServerSession>> sessions_;  // server thread
  std::vector<std::unique_ptr<ServerSession>> ended_;              // freed after the current message
  uint32_t next_session_ = 1;
  std::atomic<bool> reading_{true};

  std::mutex fault_mu_;
  ServerFault fault_ = ServerFault::kNone;
  uint32_t fault_param_ = 0;
  std::atomic<bool> fault_armed_{false};  // fault_ is not kNone

  mutable std::mutex log_mu_;
  mutable std::condition_variable log_cv_;
  std::vector<ServerRequest> requests_;
  std::atomic<size_t> accepted_{0};
  std::atomic<size_t> refused_{0};
  std::atomic<size_t> delayed_sent_{0};
  std::atomic<size_t> over_cap_{0};
  std::atomic<size_t> made_room_{0};
  std::atomic<size_t> accept_failures_{0};
  std::atomic<size_t> listener_wake_ups_{0};
  std::atomic<size_t> fail_accepts_{0};
};
