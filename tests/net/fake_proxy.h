/*
 * Plays a list of steps against one client from a background thread. The constructor opens a
 * listening loopback socket and starts the thread, which accepts a connection and works through
 * the steps in order. The test connects to port and afterwards asks Mismatch() whether the bytes
 * agreed. Waits are cut into short slices that check stop_, so the destructor can end the thread
 * at nearly any point.
 */
#pragma once
// A proxy that follows a script: it accepts one connection, expects exact
// bytes, answers with bytes (in pieces, with pauses between them, so replies
// arrive split across reads), and may then relay the tunnel to a real server.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets/sockets.h"

namespace conn_test {

// One script entry. Expect and send steps use bytes; ms is the length of a pause, but for a relay
// step it carries the target port.
struct ProxyStep {
  enum Kind { kExpect, kSend, kPause, kRelay, kClose } kind;
  std::string bytes;
  int ms = 0;
};

inline ProxyStep Expect(std::string b) { return {ProxyStep::kExpect, std::move(b)}; }
inline ProxyStep Reply(std::string b) { return {ProxyStep::kSend, std::move(b)}; }
inline ProxyStep Pause(int ms) { return {ProxyStep::kPause, {}, ms}; }
inline ProxyStep Relay(uint16_t port) { return {ProxyStep::kRelay, {}, port}; }
inline ProxyStep Hangup() { return {ProxyStep::kClose, {}}; }

// Takes ints so that values above 127 and zero bytes can be written plainly in a test.
inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}

class FakeProxy {
 public:
  explicit FakeProxy(std::vector<ProxyStep> steps) : steps_(std::move(steps)) {
    listener_ = plat::SocketCreate();
    // Port 0 lets the system pick a free port, which is read back below. Listening begins before
    // the thread starts, so a client may connect as soon as the constructor returns.
    plat::SocketBind(listener_, plat::LoopbackAddress(0));
    plat::SocketListen(listener_, 4);
    plat::SocketAddress a;
    plat::SocketGetName(listener_, &a);
    port = a.port;
    // Started in the body rather than the initialiser list, because Run uses stop_ and mu_, which
    // are declared after thread_ and must exist first.
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeProxy() {
    // The flag must be set before the join or Run would not end, and the listener is closed only
    // after it, since Run may still be polling that socket.
    stop_ = true;
    thread_.join();
    plat::SocketClose(listener_);
  }
  // Empty while the transcript matched so far.
  std::string Mismatch() {
    std::lock_guard<std::mutex> lock(mu_);
    return mismatch_;
  }
  bool Accepted() const { return accepted_.load(); }

  uint16_t port = 0;

 private:
  void Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(mu_);
    // Keeps the first failure, as later ones would usually be its consequences.
    if (mismatch_.empty()) mismatch_ = why;
  }
  // Appends until out holds n bytes; the three seconds cover the whole read, not each piece. It
  // returns false on timeout, on a closed connection or when the test ends, leaving in out what
  // had arrived for the error message.
  bool ReadExactly(plat::SOCKET s, size_t n, std::string* out) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (out->size() < n && !stop_) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!plat::SocketWait(s, false, 20)) continue;
      char buf[1024];
      // Never asks for more than is still missing, so bytes belonging to the next step or to the
      // relay stay in the socket.
      int r = plat::SocketRecv(s, buf, static_cast<int>(std::min(sizeof buf, n - out->size())));
      if (r == 0) return false;
      if (r > 0) out->append(buf, static_cast<size_t>(r));
    }
    return out->size() == n;
  }
  void SendAllBytes(plat::SOCKET s, const std::string& b) {
    size_t off = 0;
    while (off < b.size() && !stop_) {
      // A send may take only part of the data; off advances by what was accepted, and otherwise
      // the loop waits up to 20 ms for room.
      int r = plat::SocketSend(s, b.data() + off, static_cast<int>(b.size() - off));
      if (r > 0) off += static_cast<size_t>(r);
      else plat::SocketWait(s, true, 20);
    }
  }
  // Copies in both directions on this one thread until either side closes or the test ends. Each
  // round tries both sockets, so the reads must return at once when there is nothing to read.
  void Pipe(plat::SOCKET a, plat::SOCKET b) {
    char buf[16384];
    while (!stop_) {
      bool moved = false;
      for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        int r = plat::SocketRecv(from, buf, sizeof buf);
        if (r == 0) return;
        if (r > 0) {
          SendAllBytes(to, std::string(buf, static_cast<size_t>(r)));
          moved = true;
        }
      }
      if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Run() {
    plat::SOCKET c = plat::kInvalidSocket;
    while (!stop_ && c == plat::kInvalidSocket) {
      if (plat::SocketWait(listener_, false, 20)) c = plat::SocketAccept(listener_);
    }
    if (c == plat::kInvalidSocket) return;
    accepted_ = true;
    // The first mismatch ends the script, and so does a relay: steps placed after it are not run.
    // Whether the client is then cut off depends on the last entry of the list alone, so Hangup()
    // belongs at the end.
    for (size_t i = 0; i < steps_.size() && !stop_; ++i) {
      const ProxyStep& st = steps_[i];
      if (st.kind == ProxyStep::kExpect) {
        std::string got;
        if (!ReadExactly(c, st.bytes.size(), &got) || got != st.bytes) {
          Fail("step " + std::to_string(i) + ": expected '" + st.bytes + "' got '" + got + "'");
          break;
        }
      } else if (st.kind == ProxyStep::kSend) {
        SendAllBytes(c, st.bytes);
      } else if (st.kind == ProxyStep::kPause) {
        // In slices, so that a test that ends meanwhile does not wait for it.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(st.ms);
        while (!stop_ && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else if (st.kind == ProxyStep::kRelay) {
        plat::SOCKET up = plat::SocketCreate();
        // The port travelled in ms and is narrowed back to 16 bits here.
        if (!plat::SocketConnectWait(up, plat::LoopbackAddress(static_cast<uint16_t>(st.ms)), 2000)) {
          Fail("relay target refused");
        } else {
          Pipe(c, up);
        }
        plat::SocketClose(up);
        break;
      } else {
        break;  // hang up
      }
    }
    // Keep the connection until the test ends, unless the script hangs up.
    bool hangup = !steps_.empty() && steps_.back().kind == ProxyStep::kClose;
    while (!stop_ && !hangup) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plat::SocketClose(c);
  }

  std::vector<ProxyStep> steps_;
  plat::SOCKET listener_ = plat::kInvalidSocket;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> accepted_{false};
  std::mutex mu_;
  std::string mismatch_;
};

}  // namespace conn_test
