/*
 * Serves a small fixed set of HTML pages over HTTP on a loopback port, or over TLS with a
 * certificate made at start. Start binds the listener and runs an accept loop on its own thread;
 * the loop gives each connection a thread, which reads one request head, builds one answer and
 * closes. The sign key should be set before Start, and StartTls prepares the certificate and then
 * calls Start itself. The connection threads share the request log, the rank counter, the sign key
 * and the count of verified signs, all under one mutex. A stop flag is polled between short waits,
 * so the destructor can join every thread.
 */
#include "tools/qp-local-server/page_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files/files.h"
#include "tools/qp-local-store/stand_in_sign.h"

namespace {

// Tested before each read, so a head can pass it by one buffer (2048 bytes) before it is dropped.
constexpr size_t kMaxHead = 8192;
// Beyond this many at once, new connections wait in the listen queue.
constexpr size_t kMaxConnections = 16;

const char kStyle[] =
    "<style>body{margin:0;font:12px sans-serif;background:#f6efe0;color:#402810}"
    "h1{font-size:14px;margin:0;padding:4px 6px;background:#b04818;color:#fff}"
    "a{color:#1848a0}p,ol{margin:4px 8px}li{line-height:18px}"
    ".box{display:inline-block;margin:6px 8px;padding:4px 10px;background:#fff;border:1px solid #c09060}</style>";

// Title and body go in unescaped: callers must pass fixed text or text already filtered, as
// PlainQuery, RequestHost and the numeric check in AnswerPrizes do.
std::string Document(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>" + title + "</title>" + kStyle + "</head><body>" +
         body + "</body></html>";
}

std::string AdvertPage() {
  return Document("琪坪栈", "<h1>琪坪栈 · 九鸦翎</h1><p>本周比赛：每晚八点开赛，前十名得银子。</p>"
                            "<a class=\"box\" href=\"qpzapp://changeclothing/\">换装</a>"
                            "<a class=\"box\" href=\"qpzapp://becomemember/\">成为会员</a>");
}

// The script function fetches the same path with .htm turned into .txt (/rank/5.htm becomes
// /rank/5.txt) and swaps the list in place. This relies on Answer serving the bare RankList for
// .txt. The time in the query makes each address new, so no cached list is shown.
std::string RankPage(const std::string& list) {
  return Document("排名", "<h1>本桌排名</h1><ol id=\"rank\">" + list +
                              "</ol><script>function 刷新排名(){var r=new XMLHttpRequest();"
                              "r.open('GET',location.pathname.replace(/\\.htm$/,'.txt')+'?t='+Date.now());"
                              "r.overrideMimeType('text/html; charset=gbk');"
                              "r.onload=function(){document.getElementById('rank').innerHTML=r.responseText;};"
                              "r.send();}</script>");
}

// The scores grow with the serial so that a refresh can be seen: serial 3 gives 1230, 1115 and 900
// points and names refresh 3.
std::string RankList(int serial) {
  char text[512];
  std::snprintf(text, sizeof text,
                "<li>甲 %d 分</li><li>乙 %d 分</li><li>丙 %d 分</li><li>第 %d 次刷新</li>", 1200 + serial * 10,
                1100 + serial * 5, 900, serial);
  return text;
}

// `query` must have gone through PlainQuery. The link with its own scheme needs a full address, so
// it is left out when the request named no usable host.
std::string ExchangePage(const std::string& query, const std::string& host) {
  // The old command scheme asks the client for the user's sign.
  const std::string mine =
      host.empty() ? "" : "<p><a class=\"box\" href=\"qpzold://" + host + "/Activity/Mine?from=exchange\">我的奖品</a></p>";
  return Document("奖品兑换", "<h1>奖品兑换</h1><p>活动：" + query +
                                  "</p>" + mine + "<p>用奖券兑换奖品：</p>"
                                  "<a class=\"box\" href=\"/Activity/Exchange?prize=1\">兑换 银子 1000</a>"
                                  "<a class=\"box\" href=\"qpzapp://changeclothing/\">换装</a>"
                                  "<a class=\"box\" href=\"qpzapp://becomemember/\">成为会员</a>"
                                  "<p><a class=\"box\" href=\"qpzapp://memberclose/\">关闭</a></p>");
}

// Only plain characters of a query go back into a page.
std::string PlainQuery(const std::string& query) {
  // Other characters are dropped, not escaped: "a=1<b>" becomes "a=1b", and "%3C" becomes "3C"
  // since the percent sign goes too. The cut to 64 comes after the filter.
  std::string out;
  for (char c : query)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '=' || c == '&' || c == '_')
      out += c;
  return out.substr(0, 64);
}

// What a request names as its host, when it is a plain host[:port].
std::string RequestHost(const std::string& head) {
  // The search starts at the first line break, so the request line itself is not examined. The
  // first Host line decides; at + 7 steps over the line break and "Host:". An empty, long or odd
  // value gives "", on which ExchangePage omits its link.
  for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
    if (strncasecmp(head.c_str() + at + 2, "Host:", 5) != 0) continue;
    size_t from = at + 7, to = head.find("\r\n", from);
    while (from < to && head[from] == ' ') ++from;
    std::string host = head.substr(from, to - from);
    while (!host.empty() && host.back() == ' ') host.pop_back();
    if (host.empty() || host.size() > 63) return {};
    for (char c : host)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == ':' ||
            c == '-'))
        return {};
    return host;
  }
  return {};
}

// The value of one field of a query ("" when absent).
std::string QueryField(const std::string& query, const std::string& name) {
  // Compares only at the start of a field, so "xuid=5" does not answer for "uid"; the first of
  // several equal fields wins and nothing is percent-decoded. For "uid=12&sign=ab" and "uid", end
  // is 6 and the value is the 2 characters from position 4. The loop ends because at becomes size
  // + 1 after the last field.
  for (size_t at = 0; at <= query.size();) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    if (query.compare(at, name.size() + 1, name + "=") == 0) return query.substr(at + name.size() + 1, end - at - name.size() - 1);
    at = end + 1;
  }
  return {};
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// A self-signed certificate for loopback, valid for two days.
bool MakeLoopbackCertificate(Key* key, Certificate* certificate) {
  // The holders own the key and the certificate from here on, so the early returns leak nothing.
  // Version 2 is how X.509 encodes v3, which extensions need, and the start time lies an hour back
  // to tolerate clocks that differ.
  key->reset(EVP_EC_gen("P-256"));
  certificate->reset(X509_new());
  X509* x = certificate->get();
  if (!*key || !x || !X509_set_version(x, 2) || !ASN1_INTEGER_set(X509_get_serialNumber(x), 1) ||
      !X509_gmtime_adj(X509_getm_notBefore(x), -3600) || !X509_gmtime_adj(X509_getm_notAfter(x), 2 * 24 * 3600) ||
      !X509_set_pubkey(x, key->get()))
    return false;
  X509_NAME* name = X509_get_subject_name(x);
  if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                  -1, 0) ||
      !X509_set_issuer_name(x, name))
    return false;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject, as it signs itself. The alternative name carries
  // the IP address because clients match the address they dialled against it.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* alt = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  const bool added = alt && X509_add_ext(x, alt, -1);
  // X509_add_ext stores a copy, so the extension is freed whether or not it was added; freeing
  // null does nothing.
  X509_EXTENSION_free(alt);
  // Signing comes last, as the signature covers all the fields set above. X509_sign returns the
  // signature's size, hence the test against 0.
  return added && X509_sign(x, key->get(), EVP_sha256()) > 0;
}

// Takes the oldest error from the calling thread's OpenSSL queue, so it must run on the thread
// where the call failed; an empty queue gives "unknown".
std::string TlsError() {
  const unsigned long e = ERR_get_error();
  char text[256] = "unknown";
  if (e) ERR_error_string_n(e, text, sizeof text);
  return text;
}

}  // namespace

// One served client. `done` is set as the thread's last act, so Run can join it without a real
// wait; the join is still required, since destroying a joinable std::thread ends the process.
struct PageServer::Connection {
  std::thread thread;
  std::atomic<bool> done{false};
};

PageServer::PageServer() = default;

// The order matters: Run joins the connection threads before it ends, so after this join nobody
// uses the listener or the TLS context and both can be freed. It also cleans up after a Start that
// failed or was never called.
PageServer::~PageServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != plat::kInvalidSocket) plat::SocketClose(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

// Each start makes a new key and certificate. Only the certificate is written out, and that
// happens before listening, so it is there when a client learns the port.
bool PageServer::StartTls(const std::string& certificate_file, std::string* error, uint16_t port) {
  Key key(nullptr, EVP_PKEY_free);
  Certificate certificate(nullptr, X509_free);
  if (!MakeLoopbackCertificate(&key, &certificate)) {
    *error = "cannot make the page certificate: " + TlsError();
    return false;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), BIO_free);
  char* data = nullptr;
  long size = 0;
  // BIO_get_mem_data points into the BIO's own memory, so the text is copied into a string while
  // `pem` lives.
  if (!pem || !PEM_write_bio_X509(pem.get(), certificate.get()) || (size = BIO_get_mem_data(pem.get(), &data)) <= 0 ||
      !plat::WriteWholeFile(certificate_file, std::string(data, static_cast<size_t>(size)))) {
    *error = "cannot write the page certificate to " + certificate_file;
    return false;
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || !SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) || SSL_CTX_use_certificate(ctx, certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) {
    *error = "cannot set up TLS: " + TlsError();
    SSL_CTX_free(ctx);
    return false;
  }
  // Set before Start, because the threads it leads to read tls_ to choose between TLS and plain.
  // If Start fails, the destructor frees the context.
  tls_ = ctx;
  if (!Start(port)) {
    *error = "cannot listen on loopback";
    return false;
  }
  return true;
}

void PageServer::SetSignKey(const std::array<uint8_t, 128>& key) {
  std::lock_guard<std::mutex> lock(mu_);
  sign_key_ = key;
  sign_key_set_ = true;
}

int PageServer::VerifiedSigns() {
  std::lock_guard<std::mutex> lock(mu_);
  return verified_signs_;
}

// Answers 200 only for a uid with a matching sign, else 403. At most 10 characters are parsed,
// enough for 2147483647, and the range test makes the cast to int32_t exact. `end` stays null when
// nothing was parsed, and "12x" fails because *end is the x. Until SetSignKey is called no sign is
// accepted.
int PageServer::AnswerPrizes(const std::string& query, std::string* body) {
  const std::string uid = QueryField(query, "uid"), sign = QueryField(query, "sign");
  char* end = nullptr;
  const long user = uid.empty() || uid.size() > 10 ? -1 : std::strtol(uid.c_str(), &end, 10);
  bool verified = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    verified = sign_key_set_ && user > 0 && user <= 0x7fffffff && end && !*end &&
               IsStandInSign(sign_key_, static_cast<int32_t>(user), sign);
    if (verified) ++verified_signs_;
  }
  if (!verified) {
    *body = Document("我的奖品", sign.empty() ? "<h1>我的奖品</h1><p>没有用户签名，请从游戏大厅打开。</p>"
                                             : "<h1>我的奖品</h1><p>用户签名不对。</p>");
    return 403;
  }
  *body = Document("我的奖品", "<h1>我的奖品</h1><p>用户 " + uid + " 的签名有效。</p><p>还没有兑换过奖品。</p>"
                               "<p><a class=\"box\" href=\"qpzapp://memberclose/\">关闭</a></p>");
  return 200;
}

// With port 0 the system picks one, so the real port is read back from the socket; Host() is
// meaningful only after that. On failure the listener stays for the destructor to close.
bool PageServer::Start(uint16_t port) {
  listener_ = plat::SocketCreate();
  if (listener_ == plat::kInvalidSocket) return false;
  plat::SocketAddress a;
  if (!plat::SocketBind(listener_, plat::LoopbackAddress(port)) || !plat::SocketListen(listener_, 16) ||
      !plat::SocketGetName(listener_, &a))
    return false;
  port_ = a.port;
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::string PageServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> PageServer::Requests() {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

// Uses no members, so it needs no lock; the rank serial is drawn by Serve and passed in.
// "/rank/5.htm?x=1" splits into the path "/rank/5.htm" and the query "x=1"; the prefix and suffix
// tests see the path alone.
int PageServer::Answer(const std::string& target, std::string* body, int rank_serial, const std::string& host) {
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q), query = q == std::string::npos ? "" : target.substr(q + 1);
  const auto ends = [&](const char* tail) {
    const size_t n = std::strlen(tail);
    return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
  };
  if (path.rfind("/advert/window/", 0) == 0 && ends("/qz.htm")) {
    *body = AdvertPage();
  } else if (path.rfind("/rank/", 0) == 0 && ends(".htm")) {
    *body = RankPage(RankList(rank_serial));
  } else if (path.rfind("/rank/", 0) == 0 && ends(".txt")) {
    *body = RankList(rank_serial);
  } else if (path == "/Activity/Index") {
    *body = ExchangePage(PlainQuery(query), host);
  } else if (path == "/shop" || path == "/shop/") {
    *body = Document("商城", "<h1>琪坪栈商城</h1><p>" + PlainQuery(query) + "</p><p>本地商城只供浏览，没有商品出售。</p>");
  } else if (path == "/advice.aspx") {
    *body = Document("投诉与建议", "<h1>投诉与建议</h1><p>" + PlainQuery(query) +
                                   "</p><p>本地平台不收投诉，请把问题告诉这台机器的管理员。</p>");
  } else if (path == "/Match/Award") {
    *body = Document("比赛奖励", "<h1>比赛奖励</h1><p>" + PlainQuery(query) + "</p><p>奖励已记入您的账户。</p>");
  } else if (path == "/Activity/Exchange") {
    *body = Document("奖品兑换", "<h1>奖品兑换</h1><p>兑换成功。</p><p><a class=\"box\" "
                                 "href=\"qpzapp://memberclose/\">关闭</a></p>");
  } else {
    *body = Document("404", "<p>没有这个网页。</p>");
    return 404;
  }
  return 200;
}

void PageServer::Run() {
  while (!stop_) {
    // Finished connections are collected here, on the one thread that touches connections_, so the
    // container needs no lock.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    if (connections_.size() >= kMaxConnections) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // The wait is limited to 50 ms so that stop_ is noticed without a client arriving.
    if (!plat::SocketWait(listener_, false, 50)) continue;
    plat::SOCKET c = plat::SocketAccept(listener_);
    if (c == plat::kInvalidSocket) continue;
    auto connection = std::make_unique<Connection>();
    // The thread gets the raw pointer because the owner is moved into connections_ below; the
    // object itself stays where it is on the heap until Run has joined the thread.
    Connection* served = connection.get();
    served->thread = std::thread([this, c, served] {
      Serve(c);
      plat::SocketClose(c);
      served->done = true;
    });
    connections_.push_back(std::move(connection));
  }
  // By now stop_ is set; the connection threads see it in their own loops and return, so these
  // joins finish soon.
  for (auto& connection : connections_) connection->thread.join();
  connections_.clear();
}

void PageServer::Serve(plat::SOCKET c) {
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(tls_ ? SSL_new(static_cast<SSL_CTX*>(tls_)) : nullptr, SSL_free);
  if (tls_ && (!ssl || SSL_set_fd(ssl.get(), c) != 1)) return;
  // Counts the 50 ms waits that ran out, not the bytes or calls. It starts again at 0 for the head
  // and for the answer, so the handshake, the head and the answer each get about 5 seconds of
  // silence (100 x 50 ms).
  int waits = 0;
  // The socket does not block: a TLS step that wants to read or write waits
  // for it (a slow peer is dropped); 1 done, 0 again, -1 failed.
  const auto step = [&](int r) {
    if (r > 0) return 1;
    // SSL_get_error must follow the failed call directly, on the same thread. A read may want the
    // socket writable and a write may want it readable, so the direction comes from the error and
    // not from the caller.
    const int e = SSL_get_error(ssl.get(), r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
    if (!plat::SocketWait(c, e == SSL_ERROR_WANT_WRITE, 50)) ++waits;
    return stop_ || waits > 100 ? -1 : 0;
  };
  if (ssl) {
    int done = 0;
    while ((done = step(SSL_accept(ssl.get()))) == 0) {
    }
    if (done < 0) return;
  }
  std::string head;
  // Only the head matters: body bytes that arrive along with it are kept in the buffer but not
  // used.
  for (waits = 0; head.find("\r\n\r\n") == std::string::npos; ) {
    if (stop_ || head.size() > kMaxHead || waits > 100) return;  // a slow or endless head is dropped
    char buf[2048];
    if (ssl) {
      const int r = SSL_read(ssl.get(), buf, sizeof buf);
      const int done = step(r);
      if (done < 0) return;
      if (done > 0) head.append(buf, static_cast<size_t>(r));
      continue;
    }
    if (!plat::SocketWait(c, false, 50)) {
      ++waits;
      continue;
    }
    const int r = plat::SocketRecv(c, buf, sizeof buf);
    if (r <= 0) return;
    head.append(buf, static_cast<size_t>(r));
  }
  const std::string line = head.substr(0, head.find("\r\n"));
  // For "GET /rank/1.htm HTTP/1.1" sp1 is 3 and sp2 is 15, so the target is the 11 characters from
  // position 4. A line with fewer than two spaces leaves sp2 at npos and keeps the 400 set below.
  const size_t sp1 = line.find(' '), sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  int status = 400;
  std::string body = "bad request";
  int serial = 0;
  {
    // Malformed lines are logged too, before any answer goes out. The rank serial is drawn under
    // the same lock, so two requests at once get different numbers; the page and its .txt refresh
    // both count, giving 1 and then 2.
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(line);
    if (line.find("/rank/") != std::string::npos) serial = ++rank_serial_;
  }
  if (sp2 != std::string::npos && (line.compare(0, sp1, "GET") == 0 || line.compare(0, sp1, "POST") == 0)) {
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t q = target.find('?');
    // Kept out of Answer because it needs the sign key and the unfiltered query, whose fields
    // PlainQuery could alter or cut.
    if (target.substr(0, q) == "/Activity/Mine")
      status = AnswerPrizes(q == std::string::npos ? "" : target.substr(q + 1), &body);
    else
      status = Answer(target, &body, serial, RequestHost(head));
  }
  const char* reason = status == 200 ? " OK" : status == 403 ? " Forbidden" : status == 400 ? " Bad Request" : " Not Found";
  std::string answer = "HTTP/1.1 " + std::to_string(status) + reason +
                       "\r\nContent-Type: text/html; charset=gbk\r\nCache-Control: no-store\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  size_t off = 0;
  // A send may take only part of the answer, so `off` moves by what was accepted. When SSL_write
  // has to be repeated, OpenSSL expects the same buffer and length; that holds because `off` and
  // `answer` do not change until it succeeds.
  for (waits = 0; off < answer.size() && !stop_ && waits < 100;) {
    if (ssl) {
      const int r = SSL_write(ssl.get(), answer.data() + off, static_cast<int>(answer.size() - off));
      const int done = step(r);
      if (done < 0) return;
      if (done > 0) off += static_cast<size_t>(r);
      continue;
    }
    const int r = plat::SocketSend(c, answer.data() + off, static_cast<int>(answer.size() - off));
    if (r > 0)
      off += static_cast<size_t>(r);
    else if (!plat::SocketWait(c, true, 50))
      ++waits;
  }
  // Sends the TLS closing notice once without waiting for the peer's; the thread started in Run
  // then closes the socket.
  if (ssl) SSL_shutdown(ssl.get());
}
