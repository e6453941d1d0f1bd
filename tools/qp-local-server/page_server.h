#pragma once
// The platform's web pages, served on loopback for the client's page views:
// the advert page, the ranking page whose script function "刷新排名" fetches
// the ranking again, the prize exchange page whose links are the platform's
// command URLs (member close, change clothing, become member), and the shop,
// complaint and match award pages that the frame's buttons open.
// Every page is GBK. One request a connection; connections are served side
// by side, so one that sends nothing (a browser opens spare ones ahead of
// need) holds no other back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets/sockets.h"

class PageServer {
 public:
  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Listens on 127.0.0.1 (port 0: any free one); false when it cannot.
  bool Start(uint16_t port = 0);
  // "127.0.0.1:port" once started.
  std::string Host() const;
  // The request lines served so far ("GET /rank/77.txt HTTP/1.1").
  std::vector<std::string> Requests();

  // The page a path asks for: status and body (for tests without sockets).
  static int Answer(const std::string& path, std::string* body, int rank_serial);

 private:
  struct Connection;
  void Run();
  void Serve(plat::SOCKET c);

  plat::SOCKET listener_ = plat::kInvalidSocket;
  uint16_t port_ = 0;
  std::thread thread_;
  std::vector<std::unique_ptr<Connection>> connections_;  // the accept thread's own
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> requests_;
  int rank_serial_ = 0;
};
