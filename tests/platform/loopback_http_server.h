#pragma once
// A one-page HTTP server on a free loopback port: every request gets the same
// answer (or none, to stand for a server that hangs); the request lines and
// the whole requests (head and a body of its Content-Length) are kept for the
// test to read.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets/sockets.h"

class LoopbackHttpServer {
 public:
  // `answer` is sent whole after the request's head; empty: never answer.
  explicit LoopbackHttpServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = plat::SocketCreate();
    plat::SocketBind(listener_, plat::LoopbackAddress(0));
    plat::SocketListen(listener_, 8);
    plat::SocketAddress a;
    plat::SocketGetName(listener_, &a);
    port = a.port;
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    plat::SocketClose(listener_);
  }
  static std::string Answer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
  // The page tests' page: all blue, each link a white block of 120 x 40, so
  // that a picture tells where the page and its links were drawn.
  static std::string BluePage(const std::string& body) {
    return Answer(200, "<!DOCTYPE html><html><head><meta charset=\"gbk\"><style>body{margin:0;background:#2060c0}"
                       "a{display:block;width:120px;height:40px;background:#fff}</style></head><body>" +
                           body + "</body></html>");
  }
  std::vector<std::string> RequestLines() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return whole_;
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

  uint16_t port = 0;

 private:
  void Serve(plat::SOCKET c) {
    std::string head;
    while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
      if (!plat::SocketWait(c, false, 20)) continue;
      char buf[1024];
      int r = plat::SocketRecv(c, buf, sizeof buf);
      if (r <= 0) return;
      head.append(buf, static_cast<size_t>(r));
    }
    const size_t body_at = head.find("\r\n\r\n") + 4;
    size_t length = 0;
    for (const char* key : {"\r\nContent-Length: ", "\r\ncontent-length: "})
      if (size_t at = head.find(key); at != std::string::npos && at < body_at)
        length = std::stoul(head.substr(at + std::strlen(key)));
    while (!stop_ && head.size() < body_at + length) {
      if (!plat::SocketWait(c, false, 20)) continue;
      char buf[4096];
      int r = plat::SocketRecv(c, buf, sizeof buf);
      if (r <= 0) break;
      head.append(buf, static_cast<size_t>(r));
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(head.substr(0, head.find("\r\n")));
      whole_.push_back(head);
    }
    if (answer_.empty()) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
    size_t off = 0;
    while (off < answer_.size() && !stop_) {
      int r = plat::SocketSend(c, answer_.data() + off, static_cast<int>(answer_.size() - off));
      if (r > 0) off += static_cast<size_t>(r);
      else plat::SocketWait(c, true, 20);
    }
  }
  void Run() {
    while (!stop_) {
      if (!plat::SocketWait(listener_, false, 20)) continue;
      plat::SOCKET c = plat::SocketAccept(listener_);
      if (c == plat::kInvalidSocket) continue;
      Serve(c);
      plat::SocketClose(c);
    }
  }

  std::string answer_;
  plat::SOCKET listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> requests_;
  std::vector<std::string> whole_;
};
