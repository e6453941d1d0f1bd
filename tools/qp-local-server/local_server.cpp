/*
 * Runs a loopback TCP server on one thread of its own, whose message loop carries socket events,
 * timers and calls posted by other threads. Start launches that thread and waits until the
 * listener is up or has failed; Stop ends the loop and joins. Accepted connections become sessions
 * held by id in a map that the server thread works on, so outside callers reach them through Post.
 * A session that ends moves from the map to a list of ended ones, which Sweep frees once the
 * current callback is done. Counters and the request log are shared with waiting threads through a
 * mutex and condition variable.
 */
#include "tools/qp-local-server/local_server.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/messages/message_queue.h"
#include "platform/messages/window.h"
#include "tools/qp-local-server/server_session.h"

namespace {
constexpr plat::UINT kRunCall = plat::WM_USER + 3;
constexpr uint32_t kSilenceCheckMs = 1000;
// Half-open connections: probed after a minute of silence, given up after
// three unanswered probes ten seconds apart.
constexpr int kKeepAliveIdleS = 60, kKeepAliveIntervalS = 10, kKeepAliveCount = 3;
}  // namespace

// The sockets call the server straight from the thread's wait: every
// request would otherwise cost a post, a take and a dispatch on its way.
void LocalServer::ListenerEvent(void* server, plat::SOCKET, long event, int error) {
  auto* self = static_cast<LocalServer*>(server);
  self->OnListenerEvent(event, error);
  self->Sweep();
}

void LocalServer::SessionEvent(void* server, plat::SOCKET s, long event, int error) {
  auto* self = static_cast<LocalServer*>(server);
  self->OnSessionEvent(s, event, error);
  self->Sweep();
}

// The server thread's window: calls from other threads.
class ServerWindow : public plat::Window {
 public:
  explicit ServerWindow(LocalServer& server) : server_(server) {}
  ~ServerWindow() override { Destroy(); }

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) override {
    switch (message) {
      case kRunCall: {
        // The poster gave up ownership of the heap-allocated function with the message; the
        // unique_ptr frees it after the call, even if the call throws.
        std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(wParam));
        (*fn)();
        break;
      }
      default: break;
    }
    server_.Sweep();
    return 0;
  }

 private:
  LocalServer& server_;
};

LocalServer::LocalServer(ServerHandler* handler) : handler_(handler) {}

LocalServer::~LocalServer() { Stop(); }

bool LocalServer::Start(const ServerConfig& config, std::string* error) {
  if (thread_.joinable()) {
    if (error) *error = "already running";
    return false;
  }
  if (config.key_index < 0 || config.key_index >= 6) {
    if (error) *error = "key index outside 0..5";
    return false;
  }
  if (config.secrets.greeting.size() != 20) {
    if (error) *error = "the greeting must have 20 characters";
    return false;
  }
  config_ = config;
  std::promise<bool> started;
  auto result = started.get_future();
  // ThreadMain reports exactly once, on its failure path or just before its message loop, so the
  // wait below ends either way.
  thread_ = std::thread([this, &started] { ThreadMain([&started](bool ok) { started.set_value(ok); }); });
  if (!result.get()) {
    // The thread has already left ThreadMain's setup; joining it makes thread_ non-joinable again,
    // so a later Start is not refused as already running.
    thread_.join();
    if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(config.port);
    return false;
  }
  return true;
}

void LocalServer::ThreadMain(std::function<void(bool)> started) {
  plat::MessageQueue::Current();
  thread_id_ = plat::GetCurrentThreadId();
  window_ = std::make_unique<ServerWindow>(*this);
  listener_ = plat::SocketCreate();
  plat::SocketAddress where;
  // The chain stops at the first step that fails. The name is read back after binding because a
  // configured port of 0 lets the system choose, and port_ must hold the real one.
  bool ok = window_->CreateMessageOnly() && listener_ != plat::kInvalidSocket &&
            plat::SocketBind(listener_, plat::LoopbackAddress(config_.port)) && plat::SocketListen(listener_, 16) &&
            plat::SocketGetName(listener_, &where) && WatchListener();
  if (ok) {
    port_ = where.port;
    hwnd_ = window_->handle();
    // Checks run at half the shortest timeout, at least 10 ms and at most a second apart, so a
    // session overstays by a fraction of its limit. With timeouts of 5000, 60000 and 300 ms the
    // candidates are 1000, 2500, 30000 and 150, so the check runs every 150 ms.
    const uint32_t check = std::min({kSilenceCheckMs, std::max<uint32_t>(config_.greeting_timeout_ms / 2, 10),
                                     std::max<uint32_t>(config_.idle_timeout_ms / 2, 10),
                                     std::max<uint32_t>(config_.placeless_timeout_ms / 2, 10)});
    plat::SetTimer(0, 0, check, [this](plat::HWND, plat::UINT, std::uintptr_t, std::uint32_t) {
      CloseSilentSessions();
      Sweep();
    });
  }
  if (!ok) {
    if (listener_ != plat::kInvalidSocket) plat::SocketClose(listener_);
    listener_ = plat::kInvalidSocket;
    window_.reset();
    started(false);
    return;
  }
  started(true);
  plat::Msg m;
  while (plat::GetMessage(m)) plat::DispatchMessage(m);

  // Closing a session can erase it from sessions_ through SessionEnded, which would break a loop
  // over the map. The ids are copied first and each is looked up again.
  std::vector<uint32_t> ids;
  for (auto& [id, s] : sessions_) ids.push_back(id);
  for (uint32_t id : ids)
    if (ServerSession* s = FindSession(id)) s->Close();
  ended_.clear();
  plat::SocketClose(listener_);
  listener_ = plat::kInvalidSocket;
  // From here on Post finds no window and drops its calls.
  hwnd_ = 0;
  window_.reset();
}

// Must be called from another thread, since it joins the server's. The quit message is retried
// until the queue takes it; without it the join would never return.
void LocalServer::Stop() {
  if (!thread_.joinable()) return;
  while (!plat::PostThreadMessage(thread_id_.load(), plat::WM_QUIT, 0, 0)) std::this_thread::yield();
  thread_.join();
  port_ = 0;
}

// Hands a call to the server thread without waiting. The call is silently dropped when the server
// is not running; if the message cannot be queued, the function is deleted here because nobody
// else will own it.
void LocalServer::Post(std::function<void()> fn) {
  plat::HWND w = hwnd_.load();
  if (!w) return;
  auto* call = new std::function<void()>(std::move(fn));
  if (!plat::PostMessage(w, kRunCall, reinterpret_cast<plat::WPARAM>(call), 0)) delete call;
}

void LocalServer::RunOnServer(const std::function<void()>& fn) {
  if (!thread_.joinable()) return;
  // On the server thread the call runs directly: posting it and then waiting would block the very
  // loop that has to run it.
  if (plat::GetCurrentThreadId() == thread_id_.load()) {
    fn();
    return;
  }
  std::promise<void> done;
  auto f = done.get_future();
  Post([&] {
    fn();
    done.set_value();
  });
  f.wait();
}

// The timer is set from inside a posted call so that it belongs to the server thread, and fn then
// runs there, never alongside session handling.
void LocalServer::StartTicker(uint32_t period_ms, std::function<void()> fn) {
  Post([this, period_ms, fn = std::move(fn)] {
    plat::SetTimer(0, 0, period_ms, [this, fn](plat::HWND, plat::UINT, std::uintptr_t, std::uint32_t) {
      fn();
      Sweep();
    });
  });
}

// Session 0 addresses all greeted sessions. Those that have not greeted yet are skipped, not
// queued for later.
void LocalServer::Push(uint32_t id, std::string body, uint32_t session) {
  Post([this, id, body = std::move(body), session] {
    for (ServerSession* s : Sessions())
      if (s->greeted() && (session == 0 || s->id() == session)) s->Notify(id, body);
  });
}

void LocalServer::SetFault(ServerFault fault, uint32_t param) {
  std::lock_guard<std::mutex> lock(fault_mu_);
  fault_ = fault;
  fault_param_ = param;
  fault_armed_ = fault != ServerFault::kNone;
}

// Hands out an armed fault once and disarms it. If two callers pass the quick check together, the
// second finds the fields already reset and gets kNone with parameter 0.
ServerFault LocalServer::TakeFault(uint32_t* param) {
  // Every message asks; hardly any finds one armed.
  if (!fault_armed_.load()) {
    *param = 0;
    return ServerFault::kNone;
  }
  std::lock_guard<std::mutex> lock(fault_mu_);
  fault_armed_ = false;
  ServerFault f = fault_;
  *param = fault_param_;
  fault_ = ServerFault::kNone;
  fault_param_ = 0;
  return f;
}

void LocalServer::SetReading(bool reading) {
  reading_ = reading;
  if (reading)
    Post([this] {
      // Data that arrived while reading was off may bring no new notice, so each session is
      // prompted once.
      for (ServerSession* s : Sessions()) s->OnReadable();
    });
}

void LocalServer::CloseSession(uint32_t session) {
  Post([this, session] {
    for (ServerSession* s : Sessions())
      if (session == 0 || s->id() == session) s->Close();
  });
}

bool LocalServer::WatchListener() {
  return plat::SocketSelectHandler(listener_, plat::FD_ACCEPT, &LocalServer::ListenerEvent, this);
}

void LocalServer::OnListenerEvent(long event, int error) {
  listener_wake_ups_.fetch_add(1);
  if (event != plat::FD_ACCEPT || error != 0) return;
  for (;;) {
    size_t failing = fail_accepts_.load();
    // Takes one from the count of accepts to fail, without going below zero. A failed exchange
    // reloads `failing`, so the loop ends when the decrement succeeds or nothing is left. A count
    // of 2 makes two accepts fail, each followed by the rest period.
    while (failing > 0 && !fail_accepts_.compare_exchange_weak(failing, failing - 1)) {
    }
    // A failed accept re-enables the notice, as every accept does.
    plat::SOCKET s = failing > 0 ? (WatchListener(), plat::kInvalidSocket) : plat::SocketAccept(listener_);
    if (s == plat::kInvalidSocket) {
      const int why = failing > 0 ? plat::WSAEMFILE : plat::GetLastSocketError();
      // The queue of waiting connections is empty: the normal way out of the loop.
      if (why == plat::WSAEWOULDBLOCK) return;
      // The connection stays queued and the listener readable: woken at
      // once for it again, the thread would spin until a descriptor frees.
      accept_failures_.fetch_add(1);
      QrxLog("local server: cannot accept a connection (error %d), resting %u ms", why, config_.accept_backoff_ms);
      plat::SocketSelectHandler(listener_, 0, nullptr, nullptr);
      plat::SetTimer(0, 0, config_.accept_backoff_ms, [this](plat::HWND, plat::UINT, std::uintptr_t id, std::uint32_t) {
        // Timers repeat, so this one is killed at its first firing. The listener is watched again
        // only if it is still open.
        plat::KillTimer(0, id);
        if (listener_ != plat::kInvalidSocket) WatchListener();
        Sweep();
      });
      return;
    }
    plat::SocketAddress peer;
    // Comes before the cap is checked, because a session ended here has left sessions_ and no
    // longer counts against max_sessions.
    if (plat::SocketGetPeerName(s, &peer)) MakeRoomFor(peer.ip_be);
    if (sessions_.size() >= config_.max_sessions) {
      // fetch_add returns the old value, so the 1st, 101st and 201st refusals are logged and a
      // flood does not fill the log.
      if (over_cap_.fetch_add(1) % 100 == 0)
        QrxLog("local server: %zu connections already, closing new ones", sessions_.size());
      plat::SocketClose(s);
      continue;
    }
    plat::SocketSetKeepAlive(s, kKeepAliveIdleS, kKeepAliveIntervalS, kKeepAliveCount);
    if (config_.receive_buffer > 0) plat::SocketSetBufferSizes(s, 0, config_.receive_buffer);
    // Ids rise with each connection; MakeRoomFor relies on that to find the oldest.
    uint32_t id = next_session_++;
    auto session = std::make_unique<ServerSession>(*this, id, s);
    if (!plat::SocketSelectHandler(s, plat::FD_READ | plat::FD_WRITE | plat::FD_CLOSE, &LocalServer::SessionEvent,
                                   this)) {
      QrxLog("local server: cannot watch session %u", id);
      continue;  // the session closes its socket as it goes
    }
    sessions_[id] = std::move(session);
    {
      // Although accepted_ is atomic, it is raised under the mutex: otherwise the change could
      // fall between a waiter's test in WaitForSessions and its sleep, and the wake-up would be
      // missed.
      std::lock_guard<std::mutex> lock(log_mu_);
      accepted_.fetch_add(1);
    }
    log_cv_.notify_all();
  }
}

void LocalServer::OnSessionEvent(plat::SOCKET socket, long event, int error) {
  ServerSession* s = nullptr;
  // Closed sessions are passed over because the system may already have given their socket number
  // to a newer connection.
  for (auto& [id, session] : sessions_)
    if (session->socket() == socket && !session->closed()) s = session.get();
  if (!s) return;
  switch (event) {
    case plat::FD_READ: s->OnReadable(); break;
    case plat::FD_WRITE: s->OnWritable(); break;
    case plat::FD_CLOSE: s->OnPeerClosed(error); break;
    default: break;
  }
}

ServerSession* LocalServer::FindSession(uint32_t id) {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second.get();
}

// Returns a snapshot, so callers may close sessions while looping. The pointers outlive removal
// from the map because ended sessions are kept until Sweep; they must not be held beyond that.
std::vector<ServerSession*> LocalServer::Sessions() {
  std::vector<ServerSession*> out;
  for (auto& [id, s] : sessions_) out.push_back(s.get());
  return out;
}

// A second call for the same session finds no entry and does nothing. The handler hears only of
// sessions that had greeted.
void LocalServer::SessionEnded(ServerSession* s) {
  auto it = sessions_.find(s->id());
  if (it == sessions_.end() || it->second.get() != s) return;
  // Freed after the current notification: the session may be on the stack.
  ended_.push_back(std::move(it->second));
  sessions_.erase(it);
  if (handler_ && s->greeted()) handler_->OnDisconnected(*s);
}

// Destroys the ended sessions, so it may run only when no session method is still on the stack;
// the callbacks call it last.
void LocalServer::Sweep() { ended_.clear(); }

void LocalServer::CloseSilentSessions() {
  const uint32_t now = plat::GetTickCount();
  for (ServerSession* s : Sessions()) {
    if (s->closed()) continue;
    // Unsigned subtraction stays right when the tick count wraps: started at 0xFFFFFFF0 and now
    // 0x10 gives 32 ms.
    if (!s->greeted() && now - s->started_at() >= config_.greeting_timeout_ms) {
      QrxLog("local server: session %u sent no greeting in %u ms, closing", s->id(), config_.greeting_timeout_ms);
      s->Close();
    } else if (s->greeted() && !HoldsPlace(*s) && now - s->greeted_at() >= config_.placeless_timeout_ms) {
      QrxLog("local server: session %u took no place in %u ms, closing", s->id(), config_.placeless_timeout_ms);
      s->Close();
    } else if (s->greeted() && now - s->last_heard_at() >= config_.idle_timeout_ms) {
      QrxLog("local server: session %u silent for %u ms, closing", s->id(), config_.idle_timeout_ms);
      s->Close();
    }
  }
}

// Limits the connections without a place that one address may hold. With a limit of 4, three held
// let the newcomer in untouched; with four, the oldest is closed first. Sessions holding a place
// are neither counted nor closed.
void LocalServer::MakeRoomFor(uint32_t ip) {
  ServerSession* oldest = nullptr;
  size_t held = 0;
  // The map runs by id, so the first found is the oldest.
  for (ServerSession* s : Sessions()) {
    if (s->closed() || s->peer_ip() != ip || HoldsPlace(*s)) continue;
    if (!oldest) oldest = s;
    ++held;
  }
  if (!oldest || held < config_.max_placeless_per_address) return;
  if (made_room_.fetch_add(1) % 100 == 0)
    QrxLog("local server: %zu connections of one address hold no place; closing the oldest, session %u", held,
           oldest->id());
  oldest->Close();
}

// Keeps the session's id, not a pointer, since it may end during the delay; the bytes are then
// dropped, but delayed_sent_ still counts the firing.
void LocalServer::SendLater(uint32_t session, std::string bytes, uint32_t delay_ms, bool close_after) {
  plat::SetTimer(0, 0, delay_ms,
                 [this, session, bytes = std::move(bytes), close_after](plat::HWND, plat::UINT, std::uintptr_t id,
                                                                         std::uint32_t) {
                   plat::KillTimer(0, id);
                   if (ServerSession* s = FindSession(session)) {
                     s->Write(bytes);
                     if (close_after) s->CloseAfterSending();
                   }
                   delayed_sent_.fetch_add(1);
                   Sweep();
                 });
}

void LocalServer::Record(const ServerRequest& r) {
  if (!config_.record_requests) return;
  {
    std::lock_guard<std::mutex> lock(log_mu_);
    requests_.push_back(r);
  }
  log_cv_.notify_all();
}

std::vector<ServerRequest> LocalServer::Requests() const {
  std::lock_guard<std::mutex> lock(log_mu_);
  return requests_;
}

// Returns false on timeout. Requests are kept only when record_requests is set; without it, any n
// above 0 runs to the timeout.
bool LocalServer::WaitForRequests(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(log_mu_);
  return log_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return requests_.size() >= n; });
}

// Counts connections accepted so far, including those closed since, not the ones open now.
bool LocalServer::WaitForSessions(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(log_mu_);
  return log_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return accepted_.load() >= n; });
}
