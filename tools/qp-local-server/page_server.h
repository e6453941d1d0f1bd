#pragma once
// The platform's web pages, served on loopback for the client's page views:
// the advert page, the ranking page whose script function "刷新排名" fetches
// the ranking again, the prize exchange page whose links are the platform's
// command URLs (member close, change clothing, become member), and the shop,
// complaint and match award pages that the frame's buttons open.
// Every page is GBK. One request a connection; connections are served side
// by side, so one that sends nothing (a browser opens spare ones ahead of
// need) holds no other back.
//
// Started with a certificate file it serves the same pages over TLS, with a
// certificate of its own made at start (its key stays in memory); the file
// receives the certificate, which the client is told to trust for loopback.
// The exchange page links "my prizes" with the platform's old command
// scheme, which asks the client for the user's sign; that page checks the
// sign with the hall key the local hall signs with.
#include <array>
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
  // The same over TLS; the certificate (PEM, for 127.0.0.1 and localhost)
  // goes to `certificate_file`. False with `*error` set when it cannot.
  bool StartTls(const std::string& certificate_file, std::string* error, uint16_t port = 0);
  // The key the page of the user's prizes checks signs with.
  void SetSignKey(const std::array<uint8_t, 128>& key);
  // Requests of that page whose uid and sign passed the check.
  int VerifiedSigns();
  // "127.0.0.1:port" once started.
  std::string Host() const;
  // The request lines served so far ("GET /rank/77.txt HTTP/1.1").
  std::vector<std::string> Requests();

  // The page a path asks for: status and body (for tests without sockets).
  // `host` is the request's own host, which the exchange page's command
  // links name (none without it).
  static int Answer(const std::string& path, std::string* body, int rank_serial, const std::string& host = "");

 private:
  struct Connection;
  void Run();
  void Serve(plat::SOCKET c);
  int AnswerPrizes(const std::string& query, std::string* body);

  plat::SOCKET listener_ = plat::kInvalidSocket;
  uint16_t port_ = 0;
  std::thread thread_;
  std::vector<std::unique_ptr<Connection>> connections_;  // the accept thread's own
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> requests_;
  int rank_serial_ = 0;
  void* tls_ = nullptr;  // the SSL_CTX when serving over TLS
  bool sign_key_set_ = false;
  std::array<uint8_t, 128> sign_key_{};
  int verified_signs_ = 0;
};
