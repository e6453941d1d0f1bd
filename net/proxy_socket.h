#pragma once
// A socket that reaches its target directly or through a SOCKS4, SOCKS4a,
// SOCKS5 or HTTP CONNECT proxy: it connects to the proxy, runs the proxy's
// handshake on the socket notifications and then behaves as a plain connected
// socket. Hand the tunnel to a connection with Detach().
//
// Proxy credentials are kept only until the handshake ends (either way) and
// are then wiped; they are never logged.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sockets/async_socket.h"
#include "platform/messages/sync.h"

enum ProxyType : int32_t {
  kProxyNone = 0,
  kProxySocks4 = 1,
  kProxySocks4a = 2,
  kProxySocks5 = 3,
  kProxyHttp = 4,
};

enum ProxyError : int32_t {
  kProxyErrorNone = 0,
  kProxyErrorUnreachable = 1,    // the proxy cannot be reached
  kProxyErrorRefused = 2,        // a request could not be sent or the proxy refused it
  kProxyErrorSocks5Method = 3,   // wrong version or no acceptable method
  kProxyErrorSocks5Offered = 4,  // the proxy chose a method that was not offered
  kProxyErrorSocks5Auth = 5,     // user name and password refused
  kProxyErrorNeedAuth = 6,       // the proxy asks for credentials and none are set
  kProxyErrorSocks4Name = 7,     // SOCKS4: the target's name cannot be resolved
};

class CProxySocket : public plat::AsyncSocket {
 public:
  // The longest HTTP reply header taken before the proxy counts as refusing.
  static constexpr size_t kHttpReplyCap = 8192;

  CProxySocket();
  ~CProxySocket() override;

  void SetNoProxy();
  void SetProxy(int type, const char* proxy_host, int proxy_port);
  void SetProxyAuth(int type, const char* proxy_host, int proxy_port, const char* user, const char* password);

  // 1, or 0 with the last error; a connect still going on counts as success.
  virtual int Connect(const char* host, int port);
  virtual int ConnectAddress(const plat::SocketAddress& target);
  virtual int BindViaProxy(const plat::SocketAddress& address);
  virtual int Listen();
  virtual int AcceptConnection(plat::AsyncSocket& connected);

  // While a handshake runs these fail with WSAEWOULDBLOCK.
  int Receive(void* data, int n) override;
  int Send(const void* data, int n) override;
  void Close() override;

  ProxyError GetProxyError() const { return last_error_; }
  int proxy_type() const { return proxy_type_; }
  bool HandshakeRunning() const { return mode_ != 0; }
  // For tests of the wiping: a password is held.
  bool HoldsPassword() const { return !password_.empty(); }

 protected:
  void OnConnect(int error) override;
  void OnReceive(int error) override;
  // The proxy hanging up during the handshake refuses it.
  void OnClose(int error) override;
  void WipeCredentials();

  virtual void OnProxyError(int /*mode*/) {}
  virtual void OnProxyBound(const plat::SocketAddress& /*address*/) {}

 private:
  int ConnectToProxy();
  [[nodiscard]] bool SendWhole(const std::vector<uint8_t>& bytes);
  bool SendRequestStep();  // the SOCKS5 CONNECT/BIND request
  // Reads towards the expected reply length; true when it is complete.
  [[nodiscard]] bool ReadReply(bool* failed);
  void OnHttpByte(char c);
  // The replies of each protocol; the SOCKS handlers say whether the
  // handshake goes on to read another reply.
  void ReceiveHttpReply();
  void ReceiveSocksReplies(bool (CProxySocket::*on_reply)());
  bool OnSocks4Reply();
  bool OnSocks5Reply();
  bool OnSocks5Method();
  bool OnSocks5RequestReply();
  void HandshakeError(ProxyError error);
  void ReportReady();
  void EndHandshake();

  std::string target_host_;
  std::vector<uint8_t> reply_;
  size_t expected_ = 0;
  std::string http_reply_;
  bool http_status_checked_ = false;  // the status line came whole and was checked
  int step_ = 0;
  int mode_ = 0;  // 0 none, 1 CONNECT, 2 BIND
  uint16_t target_port_ = 0;
  uint32_t target_ip_be_ = 0;  // 0 when only the name is known
  ProxyError last_error_ = kProxyErrorNone;
  int proxy_type_ = kProxyNone;
  std::string proxy_host_;
  int proxy_port_ = 0;
  std::string user_;
  std::string password_;
  bool has_credentials_ = false;
};

class CProxyEventSocket : public CProxySocket {
 public:
  // Opens the tunnel, pumping the calling thread's window messages while it
  // waits. A proxy that refuses (or cannot be reached) ends it at once with
  // its error (GetProxyError); the time-out (seconds, from the call) bounds
  // only a proxy that says nothing. 1 when the tunnel is ready.
  [[nodiscard]] int ProxyConnect(const char* host, int port, int type, const char* proxy_host, int proxy_port, const char* user,
                   const char* password, int timeout_s, uintptr_t unused = 0);

 protected:
  void OnSend(int error) override;
  void OnConnect(int error) override;
  void OnProxyError(int) override { failed_ = true; }
  void OnProxyBound(const plat::SocketAddress&) override {}

 private:
  plat::Event ready_{false, false};
  int send_notifications_ = 0;
  bool failed_ = false;  // set on this thread by the notifications ProxyConnect dispatches
};
