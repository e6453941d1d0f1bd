/*
 * Carries TCP connections either directly or through a SOCKS4, SOCKS4a, SOCKS5 or HTTP CONNECT
 * proxy, with the proxy handshake run as a state machine on socket events. A call to connect or
 * bind only starts the connection to the proxy and sets mode_ (1 connect, 2 bind, 0 no handshake).
 * OnConnect then sends the first request, and OnReceive collects replies and moves step_ on. The
 * handshake ends in ReportReady, which opens the tunnel to the caller, or in HandshakeError, which
 * closes the socket. The event socket at the end turns this into one blocking call by dispatching
 * messages until the tunnel is ready.
 */
#include "net/proxy_socket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "net/system_helpers.h"
#include "platform/messages/message_queue.h"
#include "platform/files/secure_wipe.h"

namespace {

// Standard Base64 with padding and no line breaks, as HTTP headers need it.
std::string Base64(const std::string& in) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact final length, four characters for each started group of three bytes (4 bytes give
  // 8). The string thus never regrows and leaves no partial copy of encoded credentials on the
  // heap.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // The step through uint8_t keeps bytes from 0x80 up from being sign-extended and spoiling the
  // neighbouring bits.
  auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(in[k])); };
  for (; i + 3 <= in.size(); i += 3) {
    // Three bytes become one 24-bit number, cut into four 6-bit indexes from the top: "a:b" is
    // 0x613A62, giving 24, 19, 41, 34, or "YTpi".
    uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (i + 1 == in.size()) {
    uint32_t v = byte(i) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

// Appends the port high byte first, as SOCKS wants it: 1080 becomes 4, 56.
void PutPort(std::vector<uint8_t>& b, uint16_t port) {
  b.push_back(static_cast<uint8_t>(port >> 8));
  b.push_back(static_cast<uint8_t>(port));
}

// The address is already held in network order, so its bytes are copied as they lie in memory,
// whatever the machine's byte order.
void PutIp(std::vector<uint8_t>& b, uint32_t ip_be) {
  const auto* p = reinterpret_cast<const uint8_t*>(&ip_be);
  b.insert(b.end(), p, p + 4);
}

std::string DottedIp(uint32_t ip_be) {
  const auto* p = reinterpret_cast<const uint8_t*>(&ip_be);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  return text;
}

// A name that goes into a proxy request as it stands: printable, no blanks,
// so that it cannot add header lines or end a SOCKS field early.
bool IsPlainHostName(const char* host) {
  if (!host || !*host) return false;
  for (const char* p = host; *p; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below; as
    // unsigned they pass.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Writes to out only on success, so after a failure it keeps what it held.
bool Resolve(const char* host, int port, plat::SocketAddress* out) {
  QrxSockAddrIn sa{};
  if (!host || !*host || !ResolveAddress(host, port, &sa)) return false;
  out->ip_be = sa.addr_be;
  out->port = static_cast<uint16_t>(port);
  return true;
}

}  // namespace

CProxySocket::CProxySocket() = default;

CProxySocket::~CProxySocket() { WipeCredentials(); }

void CProxySocket::SetNoProxy() {
  WipeCredentials();
  proxy_type_ = kProxyNone;
  proxy_host_.clear();
  proxy_port_ = 0;
}

// The old credentials go first, so those given for one proxy are not sent to the next. The type is
// not checked here; OnConnect refuses one it does not know.
void CProxySocket::SetProxy(int type, const char* proxy_host, int proxy_port) {
  WipeCredentials();
  proxy_type_ = type;
  proxy_host_ = proxy_host ? proxy_host : "";
  proxy_port_ = proxy_port;
}

void CProxySocket::SetProxyAuth(int type, const char* proxy_host, int proxy_port, const char* user,
                                const char* password) {
  // Must come before the credentials are stored, because SetProxy wipes them.
  SetProxy(type, proxy_host, proxy_port);
  user_ = user ? user : "";
  password_ = password ? password : "";
  has_credentials_ = true;
}

void CProxySocket::WipeCredentials() {
  plat::SecureWipe(user_);
  plat::SecureWipe(password_);
  has_credentials_ = false;
}

// A return of 1 means the connection is made or under way; would-block is the normal answer of a
// non-blocking connect, and OnConnect carries on from there.
int CProxySocket::ConnectToProxy() {
  plat::SocketAddress proxy;
  if (!Resolve(proxy_host_.c_str(), proxy_port_, &proxy)) {
    last_error_ = kProxyErrorUnreachable;
    return 0;
  }
  if (!AsyncSocket::Connect(proxy) && GetLastError() != plat::WSAEWOULDBLOCK) {
    last_error_ = kProxyErrorUnreachable;
    return 0;
  }
  return 1;
}

// Returns 1 once the attempt has started, not when the tunnel is usable. Failures known at once
// return 0; later ones come through OnProxyError or, without a proxy, through OnConnect.
int CProxySocket::Connect(const char* host, int port) {
  last_error_ = kProxyErrorNone;
  if (port < 0 || port > 65535) {
    plat::SetLastSocketError(plat::WSAEINVAL);
    return 0;
  }
  if (!IsPlainHostName(host)) {
    last_error_ = kProxyErrorRefused;
    plat::SetLastSocketError(plat::WSAEINVAL);
    return 0;
  }
  plat::SocketAddress target;
  // The name is looked up here first. If that fails, a proxy that accepts names gets the name
  // itself, and target_ip_be_ is left 0 to mark this for the request builders.
  bool resolved = Resolve(host, port, &target);
  if (proxy_type_ == kProxyNone) {
    if (!resolved) {
      plat::SetLastSocketError(plat::WSAEINVAL);
      return 0;
    }
    return AsyncSocket::Connect(target) || GetLastError() == plat::WSAEWOULDBLOCK ? 1 : 0;
  }
  if (!resolved) {
    // Plain SOCKS4 has a field for an address only, so an unresolved name cannot be passed on.
    if (proxy_type_ == kProxySocks4) {
      last_error_ = kProxyErrorSocks4Name;
      plat::SetLastSocketError(plat::WSAEINVAL);
      return 0;
    }
    if (!ConnectToProxy()) return 0;
    target_port_ = static_cast<uint16_t>(port);
    target_ip_be_ = 0;
    target_host_ = host ? host : "";
    mode_ = 1;
    step_ = 0;
    return 1;
  }
  if (!ConnectAddress(target)) return 0;
  // Set after ConnectAddress, which clears it. SOCKS requests still use the address, while the
  // HTTP request prefers the name.
  target_host_ = host ? host : "";
  return 1;
}

int CProxySocket::ConnectAddress(const plat::SocketAddress& target) {
  last_error_ = kProxyErrorNone;
  if (proxy_type_ == kProxyNone) return AsyncSocket::Connect(target) || GetLastError() == plat::WSAEWOULDBLOCK ? 1 : 0;
  if (!ConnectToProxy()) return 0;
  target_ip_be_ = target.ip_be;
  target_port_ = target.port;
  target_host_.clear();
  mode_ = 1;
  step_ = 0;
  return 1;
}

// Asks the proxy to listen on our behalf. The proxy answers twice: first with the address it
// listens on, reported by OnProxyBound, then when the peer has connected, reported by OnAccept.
int CProxySocket::BindViaProxy(const plat::SocketAddress& address) {
  last_error_ = kProxyErrorNone;
  if (!ConnectToProxy()) return 0;
  target_port_ = 0;
  target_ip_be_ = address.ip_be;
  target_host_.clear();
  mode_ = 2;
  step_ = 0;
  return 1;
}

int CProxySocket::Listen() {
  last_error_ = kProxyErrorNone;
  return AsyncSocket::Listen(5) ? 1 : 0;
}

int CProxySocket::AcceptConnection(plat::AsyncSocket& connected) {
  if (proxy_type_ == kProxyNone) return AsyncSocket::Accept(connected) ? 1 : 0;
  // Through a proxy the tunnel itself is the accepted connection.
  plat::SOCKET s = Detach();
  return connected.Attach(s, plat::FD_ALL_EVENTS) ? 1 : 0;
}

// During the handshake the caller is told to wait, or it would take bytes of the proxy's reply.
// The handshake reads through AsyncSocket::Receive and so bypasses this check.
int CProxySocket::Receive(void* data, int n) {
  last_error_ = kProxyErrorNone;
  if (mode_ != 0) {
    plat::SetLastSocketError(plat::WSAEWOULDBLOCK);
    return plat::kSocketError;
  }
  return AsyncSocket::Receive(data, n);
}

int CProxySocket::Send(const void* data, int n) {
  last_error_ = kProxyErrorNone;
  if (mode_ != 0) {
    plat::SetLastSocketError(plat::WSAEWOULDBLOCK);
    return plat::kSocketError;
  }
  return AsyncSocket::Send(data, n);
}

// Setting mode_ to 0 opens Send and Receive to the caller. The proxy's type, host and port stay,
// but the credentials are gone, so another authenticated connection needs SetProxyAuth again.
void CProxySocket::EndHandshake() {
  step_ = 0;
  mode_ = 0;
  plat::SecureWipe(reply_);
  expected_ = 0;
  plat::SecureWipe(http_reply_);
  http_status_checked_ = false;
  WipeCredentials();
}

void CProxySocket::Close() {
  EndHandshake();
  AsyncSocket::Close();
}

void CProxySocket::HandshakeError(ProxyError error) {
  // Kept because Close resets mode_, and OnProxyError must still learn whether a connect or a bind
  // failed.
  int mode = mode_;
  last_error_ = error;
  Close();
  OnProxyError(mode);
}

void CProxySocket::ReportReady() {
  // Must come before OnSend: a handler that sends at once would otherwise get would-block.
  EndHandshake();
  OnSend(0);  // as if the tunnel had just become writable
}

// A partial send counts as failure, since no caller keeps the rest to send later.
bool CProxySocket::SendWhole(const std::vector<uint8_t>& bytes) {
  int n = AsyncSocket::Send(bytes.data(), static_cast<int>(bytes.size()));
  return n == static_cast<int>(bytes.size());
}

void CProxySocket::OnConnect(int error) {
  AsyncSocket::OnConnect(error);
  if (mode_ == 0) return;
  if (error != 0) {
    HandshakeError(kProxyErrorUnreachable);
    return;
  }
  // The request goes out once; a further connect event during the handshake is ignored.
  if (step_ != 0) return;
  // ReadReply counts what reply_ holds against expected_, so leftovers would pass for the start of
  // the new reply.
  plat::SecureWipe(reply_);
  std::vector<uint8_t> req;
  uint8_t command = mode_ == 2 ? 2 : 1;
  switch (proxy_type_) {
    case kProxySocks4:
    case kProxySocks4a:
      req = {4, command};
      PutPort(req, target_port_);
      // With an address, the request is version, command, port, address and an empty user id ended
      // by 0.
      if (target_ip_be_ != 0) {
        PutIp(req, target_ip_be_);
        req.push_back(0);
      } else {
        req.insert(req.end(), {0, 0, 0, 1, 0});
        req.insert(req.end(), target_host_.begin(), target_host_.end());
        req.push_back(0);
      }
      expected_ = 8;
      break;
    case kProxySocks5:
      // Version, number of methods, then the methods: 2 is user name and password, 0 is no
      // authentication. Password login is offered only when there are credentials for it.
      req = has_credentials_ ? std::vector<uint8_t>{5, 2, 2, 0} : std::vector<uint8_t>{5, 1, 0};
      expected_ = 2;
      break;
    case kProxyHttp: {
      std::string host = target_host_.empty() ? DottedIp(target_ip_be_) : target_host_;
      const std::string port = std::to_string(target_port_);
      std::string c;
      if (has_credentials_) {
        // Each buffer that holds the credentials is sized once, so none is
        // given back to the heap before it is wiped.
        std::string pair;
        pair.reserve(user_.size() + 1 + password_.size());
        pair.append(user_).append(":").append(password_);
        c = Base64(pair);
        plat::SecureWipe(pair);
      }
      std::string text;
      text.reserve(64 + 2 * (host.size() + port.size()) + 2 * c.size());
      text.append("CONNECT ").append(host).append(":").append(port).append(" HTTP/1.1\r\nHost: ");
      text.append(host).append(":").append(port).append("\r\n");
      if (has_credentials_) {
        text.append("Authorization: Basic ").append(c).append("\r\nProxy-Authorization: Basic ");
        text.append(c).append("\r\n");
        plat::SecureWipe(c);
      }
      text += "\r\n";
      req.assign(text.begin(), text.end());
      plat::SecureWipe(text);
      http_reply_.clear();
      http_status_checked_ = false;
      break;
    }
    default:
      HandshakeError(kProxyErrorRefused);
      return;
  }
  bool sent = SendWhole(req);
  plat::SecureWipe(req);
  if (!sent) {
    HandshakeError(kProxyErrorRefused);
    return;
  }
  // From here on OnReceive expects a reply; data that arrives while step_ is 0 ends the handshake.
  step_ = 1;
}

// Returns true once reply_ holds expected_ bytes. False without failed means the socket ran dry:
// the part read stays in reply_, so an 8-byte reply may come as 3 bytes now and 5 at the next
// OnReceive.
bool CProxySocket::ReadReply(bool* failed) {
  *failed = false;
  while (reply_.size() < expected_) {
    uint8_t buf[512];
    // Asks for no more than the reply still lacks, because the bytes behind it may already be
    // tunnel data for the caller.
    size_t want = std::min(expected_ - reply_.size(), sizeof buf);
    int n = AsyncSocket::Receive(buf, static_cast<int>(want));
    if (n > 0) {
      reply_.insert(reply_.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && GetLastError() == plat::WSAEWOULDBLOCK) return false;
    *failed = true;  // closed or failed before the reply was whole
    return false;
  }
  return true;
}

bool CProxySocket::SendRequestStep() {
  // The name's length travels in a single byte.
  if (target_ip_be_ == 0 && target_host_.size() > 255) return false;
  std::vector<uint8_t> req = {5, static_cast<uint8_t>(mode_ == 2 ? 2 : 1), 0};
  if (target_ip_be_ != 0) {
    req.push_back(1);
    PutIp(req, target_ip_be_);
  } else {
    req.push_back(3);
    req.push_back(static_cast<uint8_t>(target_host_.size()));
    req.insert(req.end(), target_host_.begin(), target_host_.end());
  }
  PutPort(req, target_port_);
  reply_.clear();
  // Five bytes reach just far enough to tell the full length: version, status, reserved, address
  // type, and the first address byte, which for a name is its length. OnSocks5RequestReply then
  // raises the count.
  expected_ = 5;
  step_ = 3;
  return SendWhole(req);
}

// Takes the header one byte at a time and may end the handshake, which wipes http_reply_; hence
// the return after each such call.
void CProxySocket::OnHttpByte(char c) {
  static const char kPrefix[] = "HTTP/";
  http_reply_.push_back(c);
  size_t n = http_reply_.size();
  if (n <= 5 && http_reply_[n - 1] != kPrefix[n - 1]) {
    HandshakeError(kProxyErrorRefused);
    return;
  }
  if (!http_status_checked_ && c == '\n' && n >= 2 && http_reply_[n - 2] == '\r') {
    // The status line is whole: it must say 2xx. Only this first line end is
    // looked back over, so a long header costs one pass.
    http_status_checked_ = true;
    const size_t line_end = n - 2;
    const size_t space = http_reply_.find(' ');
    // In "HTTP/1.1 200 OK" the space is at 8 and line_end is 15, so the character at 9 must be
    // '2'. A space beyond the line's end, or with nothing after it, is refused.
    if (space == std::string::npos || space > line_end || space + 1 >= line_end || http_reply_[space + 1] != '2') {
      HandshakeError(kProxyErrorRefused);
      return;
    }
  }
  if (c == '\n' && n >= 4 && http_reply_.compare(n - 4, 4, "\r\n\r\n") == 0) {
    ReportReady();
    return;
  }
  // Tested after the blank line, so a header that ends exactly at the cap is still accepted; one
  // that goes on is cut off here.
  if (n >= kHttpReplyCap) HandshakeError(kProxyErrorRefused);
}

void CProxySocket::OnReceive(int error) {
  AsyncSocket::OnReceive(error);
  if (mode_ == 0) return;
  if (error != 0 || step_ == 0) {
    HandshakeError(kProxyErrorRefused);
    return;
  }
  switch (proxy_type_) {
    case kProxyHttp: ReceiveHttpReply(); return;
    case kProxySocks4:
    case kProxySocks4a: ReceiveSocksReplies(&CProxySocket::OnSocks4Reply); return;
    // Only SOCKS5 gets here, as OnConnect refuses unknown types before step_ leaves 0.
    default: ReceiveSocksReplies(&CProxySocket::OnSocks5Reply); return;
  }
}

void CProxySocket::ReceiveHttpReply() {
  // Nothing after the header may be taken from the tunnel: what came is
  // looked at in place, and only the bytes up to the blank line's end
  // ("\r\n\r\n", maybe begun in what came before) are taken.
  static const char kEnd[] = "\r\n\r\n";
  while (mode_ != 0) {
    // Finds the longest tail of the header so far that begins the end mark, at most 3 since a full
    // match has ended the handshake. With "\r\n" already taken and "\r\nDATA" waiting, matched is
    // 2, two bytes are taken and DATA stays in the socket.
    size_t matched = 3;
    while (matched > 0 && (http_reply_.size() < matched ||
                           http_reply_.compare(http_reply_.size() - matched, matched, kEnd, matched) != 0))
      --matched;
    char chunk[512];
    // Never 0, even with the header near the cap, so a peek result of 0 is not caused by an empty
    // request.
    const size_t room = std::min(sizeof chunk, kHttpReplyCap - std::min(kHttpReplyCap - 1, http_reply_.size()));
    int n = plat::SocketPeek(handle(), chunk, static_cast<int>(room));
    if (n > 0) {
      int take = 0;
      while (take < n && matched < 4) {
        const char c = chunk[take++];
        // After a mismatch, a '\r' can still start a new end mark, so it counts as 1 and not 0.
        matched = c == kEnd[matched] ? matched + 1 : c == '\r' ? 1 : 0;
      }
      n = AsyncSocket::Receive(chunk, take);
    }
    if (n > 0) {
      for (int i = 0; i < n && mode_ != 0; ++i) OnHttpByte(chunk[i]);
      continue;
    }
    if (n < 0 && GetLastError() == plat::WSAEWOULDBLOCK) return;
    HandshakeError(kProxyErrorRefused);
    return;
  }
}

// on_reply returns true when another read is due. It must then have cleared reply_ or raised
// expected_, or the same reply would be handled again.
void CProxySocket::ReceiveSocksReplies(bool (CProxySocket::*on_reply)()) {
  // A reply may be followed at once by the next (the BIND's second), so the
  // socket is read until it runs dry or the handshake ends.
  for (;;) {
    bool failed;
    if (!ReadReply(&failed)) {
      if (failed) HandshakeError(kProxyErrorRefused);
      return;
    }
    if (!(this->*on_reply)()) return;
  }
}

bool CProxySocket::OnSocks4Reply() {
  if (reply_[0] != 0 || reply_[1] != 90) {
    HandshakeError(kProxyErrorRefused);
    return false;
  }
  // A connect has one reply and a bind two, so step_ 2 marks the bind's second and last.
  if (mode_ == 1 || step_ == 2) {
    // Read beforehand, because ReportReady sets step_ back to 0.
    bool bind_done = step_ == 2;
    ReportReady();
    if (bind_done) OnAccept(0);
    return false;
  }
  plat::SocketAddress bound;
  std::memcpy(&bound.ip_be, &reply_[4], 4);
  // The port comes high byte first: 4, 56 is 1080.
  bound.port = static_cast<uint16_t>(reply_[2] << 8 | reply_[3]);
  // A zero address stands for the proxy's own, so the proxy's host is resolved to give the caller
  // one that can be reached.
  if (bound.ip_be == 0) {
    plat::SocketAddress proxy;
    if (Resolve(proxy_host_.c_str(), proxy_port_, &proxy)) bound.ip_be = proxy.ip_be;
  }
  step_ = 2;
  reply_.clear();
  expected_ = 8;
  OnProxyBound(bound);
  return true;
}

// step_ names the reply that has come: 1 the method choice, 2 the login result, 3 the answer to
// the request, 4 the bind's second reply.
bool CProxySocket::OnSocks5Reply() {
  switch (step_) {
    case 1: return OnSocks5Method();
    case 2:
      if (reply_[1] != 0) {
        HandshakeError(kProxyErrorSocks5Auth);
        return false;
      }
      // The login is over, so the credentials need not stay in memory for the rest of the
      // handshake.
      WipeCredentials();
      if (!SendRequestStep()) {
        HandshakeError(kProxyErrorRefused);
        return false;
      }
      return true;
    case 3: return OnSocks5RequestReply();
    case 4:
      if (reply_[1] != 0) {
        HandshakeError(kProxyErrorRefused);
        return false;
      }
      ReportReady();
      OnAccept(0);
      return false;
    default:
      HandshakeError(kProxyErrorRefused);
      return false;
  }
}

bool CProxySocket::OnSocks5Method() {
  // 255 is the proxy's word that it accepts none of the offered methods.
  if (reply_[0] != 5 || reply_[1] == 255) {
    HandshakeError(kProxyErrorSocks5Method);
    return false;
  }
  if (reply_[1] == 0) {
    if (!SendRequestStep()) {
      HandshakeError(kProxyErrorRefused);
      return false;
    }
    return true;
  }
  if (reply_[1] != 2) {
    HandshakeError(kProxyErrorSocks5Offered);
    return false;
  }
  // Without credentials only method 0 was offered, so a proxy that still picks 2 cannot be served.
  if (!has_credentials_) {
    HandshakeError(kProxyErrorNeedAuth);
    return false;
  }
  // Each length is sent as one byte; 256 would go out as 0.
  if (user_.size() > 255 || password_.size() > 255) {
    HandshakeError(kProxyErrorRefused);
    return false;
  }
  std::vector<uint8_t> auth;
  // Version byte, two length bytes and both strings, so the appends below do not move the buffer
  // and leave a copy of the password behind.
  auth.reserve(3 + user_.size() + password_.size());
  auth = {1, static_cast<uint8_t>(user_.size())};
  auth.insert(auth.end(), user_.begin(), user_.end());
  auth.push_back(static_cast<uint8_t>(password_.size()));
  auth.insert(auth.end(), password_.begin(), password_.end());
  bool sent = SendWhole(auth);
  plat::SecureWipe(auth);
  if (!sent) {
    HandshakeError(kProxyErrorRefused);
    return false;
  }
  step_ = 2;
  reply_.clear();
  expected_ = 2;
  return true;
}

bool CProxySocket::OnSocks5RequestReply() {
  if (reply_[0] != 5 || reply_[1] != 0) {
    HandshakeError(kProxyErrorRefused);
    return false;
  }
  // An IPv4 reply is 4 + 4 + 2 = 10 bytes. With a name it is 4, the length byte, the name and 2
  // for the port, so a 9-letter name gives 16.
  size_t whole = reply_[3] == 1 ? 10 : static_cast<size_t>(reply_[4]) + 7;
  if (reply_.size() < whole) {
    // What has been read stays in reply_; the loop in ReceiveSocksReplies fetches the rest and
    // calls this again.
    expected_ = whole;
    return true;
  }
  if (mode_ == 1) {
    ReportReady();
    return false;
  }
  plat::SocketAddress bound;
  if (reply_[3] == 1) std::memcpy(&bound.ip_be, &reply_[4], 4);
  bound.port = static_cast<uint16_t>(reply_[whole - 2] << 8 | reply_[whole - 1]);
  step_ = 4;
  reply_.clear();
  expected_ = 10;
  OnProxyBound(bound);
  return true;
}

void CProxySocket::OnClose(int error) {
  AsyncSocket::OnClose(error);
  if (mode_ != 0) HandshakeError(kProxyErrorRefused);
}

void CProxyEventSocket::OnSend(int error) {
  CProxySocket::OnSend(error);
  // Through a proxy the first is the proxy's own connection and the second
  // the handshake's end; a direct connection is ready with the first.
  int needed = proxy_type() == kProxyNone ? 1 : 2;
  // Compared for equality, so later writable events do not signal again.
  if (++send_notifications_ == needed) ready_.Set();
}

void CProxyEventSocket::OnConnect(int error) {
  // Must be asked before the base call, which ends the handshake on failure and would make a
  // proxied connection look direct.
  bool direct = !HandshakeRunning();
  CProxySocket::OnConnect(error);
  // Through a proxy a failed connect is a handshake error already.
  if (direct && error != 0) {
    Close();
    failed_ = true;
  }
}

// Blocks until the connection is ready, fails or times out, and returns 1 or 0. Other messages of
// this thread are dispatched meanwhile, so their handlers can run before it returns.
int CProxyEventSocket::ProxyConnect(const char* host, int port, int type, const char* proxy_host, int proxy_port,
                                    const char* user, const char* password, int timeout_s, uintptr_t) {
  bool has_user = user && *user;
  if (type == kProxyNone) {
    SetNoProxy();
  } else if (type == kProxySocks4 || type == kProxySocks4a || ((type == kProxySocks5 || type == kProxyHttp) && !has_user)) {
    SetProxy(type, proxy_host, proxy_port);
  } else if (type == kProxySocks5 || type == kProxyHttp) {
    SetProxyAuth(type, proxy_host, proxy_port, user, password);
  } else {
    return 0;
  }
  if (handle() != plat::kInvalidSocket) Close();
  if (!Create(plat::FD_ALL_EVENTS)) {
    // This exit does not pass through Close, which wipes the credentials on the others.
    WipeCredentials();
    return 0;
  }
  // Cleared before Connect, so that a signal or count from an earlier connection is not taken for
  // this one.
  ready_.Reset();
  send_notifications_ = 0;
  failed_ = false;
  if (!Connect(host, port)) {
    Close();
    return 0;
  }

  // One deadline for the whole wait: window messages do not extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s > 0 ? timeout_s : 0);
  plat::Msg m;
  for (;;) {
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
      if (m.message == plat::WM_QUIT) {
        Close();
        // Handed on, so that the loop it interrupted ends too.
        plat::PostQuitMessage(static_cast<int>(m.wParam));
        return 0;
      }
      plat::DispatchMessage(m);
      if (failed_) break;
    }
    // Only polls: the socket's events arrive as messages on this thread, so blocking here would
    // hold up the very event awaited. It precedes the deadline test, so a connection ready at the
    // last moment still counts.
    if (ready_.Wait(0) == plat::WaitResult::kSignaled) return 1;
    if (failed_) {
      Close();
      return 0;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Fractions of a millisecond are cut off, so 0.4 ms left is a timeout. With timeout_s of 0 or
    // less, the queue is gone through once before giving up.
    if (left.count() <= 0) {
      Close();
      return 0;
    }
    plat::WaitMessage(static_cast<uint32_t>(left.count()));
  }
}
