// The server's pages over TLS: a certificate of its own that a client trusts
// for loopback, the exchange page's link that asks for the user's sign, and
// the check of the signs that come back.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <string>

#include "platform/files/files.h"
#include "platform/sockets/sockets.h"
#include "temp_dir.h"
#include "tools/qp-local-server/page_server.h"
#include "tools/qp-local-store/stand_in_sign.h"

namespace {

// Drives the page server with a real TLS client over loopback, then checks the sign functions on
// their own. The server writes its certificate to a file, and each fetch trusts only that file, so
// a good handshake proves the certificate fits the address. The signs sent to the server are made
// with the same key it was given, so both sides must agree. The bytes run from 255 down to 128, so
// no two are alike.
std::array<uint8_t, 128> Key() {
  std::array<uint8_t, 128> k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(255 - i);
  return k;
}

struct Fetched {
  bool verified = false;  // the certificate checked out for 127.0.0.1
  std::string text;
};

// A TLS client that trusts only the certificate in `pem_file`.
Fetched FetchOverTls(const std::string& host, const std::string& pem_file, const std::string& target) {
  // Each early return leaves verified false and the text empty, so a failed setup shows up in the
  // caller's checks.
  Fetched out;
  const int port = std::stoi(host.substr(host.find(':') + 1));
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx || SSL_CTX_load_verify_locations(ctx.get(), pem_file.c_str(), nullptr) != 1) return out;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  plat::SOCKET fd = plat::SocketCreate();
  if (fd == plat::kInvalidSocket) return out;
  if (!plat::SocketConnectWait(fd, plat::LoopbackAddress(static_cast<uint16_t>(port)), 10000)) {
    plat::SocketClose(fd);
    return out;
  }
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
  // Without this, OpenSSL would check the chain of trust but not which address the certificate was
  // issued for.
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
  SSL_set_fd(ssl.get(), fd);
  // The socket does not block: each TLS step that wants the peer waits for it.
  int waits = 0;
  // Must be called right after the failed step, whose result it reads. The limit of 200 waits is
  // shared by handshake, write and read, so a silent peer cannot hang the test.
  const auto again = [&](int r) {
    const int e = SSL_get_error(ssl.get(), r);
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || ++waits > 200) return false;
    (void)plat::SocketWait(fd, e == SSL_ERROR_WANT_WRITE, 50);
    return true;
  };
  int r;
  while ((r = SSL_connect(ssl.get())) != 1)
    if (!again(r)) break;
  if (r == 1) {
    out.verified = SSL_get_verify_result(ssl.get()) == X509_V_OK;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    // A retry must offer OpenSSL the same data again, so the request stays unchanged through the
    // loop.
    while ((r = SSL_write(ssl.get(), request.data(), static_cast<int>(request.size()))) <= 0)
      if (!again(r)) break;
    char buf[4096];
    for (;;) {
      // No length header is parsed: reading goes on until the stream ends, an error comes or the
      // waits run out.
      r = SSL_read(ssl.get(), buf, sizeof buf);
      if (r > 0) {
        out.text.append(buf, static_cast<size_t>(r));
      } else if (!again(r)) {
        break;
      }
    }
  }
  // SSL_set_fd leaves the socket with the caller, so SSL_free will not close it.
  plat::SocketClose(fd);
  return out;
}

TEST(PageServerTls, ServesWithItsOwnLoopbackCertificateAndChecksTheSigns) {
  TempDir dir;
  PageServer pages;
  pages.SetSignKey(Key());
  std::string error;
  ASSERT_TRUE(pages.StartTls(dir.File("pages.pem"), &error)) << error;
  const std::string pem = dir.File("pages.pem");
  ASSERT_NE(plat::ReadWholeFile(pem).value_or("").find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_EQ(plat::ReadWholeFile(pem).value_or("").find("PRIVATE KEY"), std::string::npos) << "the key stays inside";

  Fetched exchange = FetchOverTls(pages.Host(), pem, "/Activity/Index?activityId=3");
  EXPECT_TRUE(exchange.verified);
  // rfind from position 0 returning 0 means "starts with".
  EXPECT_EQ(exchange.text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << exchange.text;
  EXPECT_NE(exchange.text.find("href=\"qpzold://" + pages.Host() + "/Activity/Mine?from=exchange\">我的奖品</a>"),
            std::string::npos)
      << exchange.text;

  const std::string sign = StandInSign(Key(), 1001);
  // The cases below cut the sign at 63 and 32 characters, so they rely on this length.
  ASSERT_EQ(sign.size(), 64u);
  // The reply must start with the status and contain the text in holds.
  struct Case {
    std::string query;
    const char* status;
    const char* holds;
  } cases[] = {
      {"uid=1001&sign=" + sign, "200 OK", "用户 1001 的签名有效"},
      {"from=exchange&uid=1001&sign=" + sign, "200 OK", "签名有效"},
      {"uid=1002&sign=" + sign, "403 Forbidden", "签名不对"},
      {"uid=1001&sign=" + sign.substr(0, 63) + "0", "403 Forbidden", "签名不对"},
      {"uid=1001&sign=" + sign.substr(0, 32), "403 Forbidden", "签名不对"},
      {"uid=1001x&sign=" + sign, "403 Forbidden", "签名不对"},
      {"uid=1001", "403 Forbidden", "没有用户签名"},
      {"", "403 Forbidden", "没有用户签名"},
  };
  int good = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Fetched f = FetchOverTls(pages.Host(), pem, "/Activity/Mine?" + c.query);
    EXPECT_EQ(f.text.rfind(std::string("HTTP/1.1 ") + c.status + "\r\n", 0), 0u) << f.text;
    EXPECT_NE(f.text.find(c.holds), std::string::npos) << f.text;
    good += std::string(c.status) == "200 OK";
  }
  // Two rows expect 200, so the count must be 2: refused signs add nothing.
  EXPECT_EQ(pages.VerifiedSigns(), good);
}

TEST(PageServerTls, ASignIsTheHallKeysOwnForEachUser) {
  EXPECT_EQ(StandInSign(Key(), 7), StandInSign(Key(), 7));
  EXPECT_NE(StandInSign(Key(), 7), StandInSign(Key(), 8));
  std::array<uint8_t, 128> other = Key();
  // One flipped bit, 255 to 254, must already change the sign.
  other[0] ^= 1;
  EXPECT_NE(StandInSign(other, 7), StandInSign(Key(), 7));
  EXPECT_TRUE(IsStandInSign(Key(), 7, StandInSign(Key(), 7)));
  EXPECT_FALSE(IsStandInSign(Key(), 7, ""));
  // Without the request's host the exchange page names no host to link to.
  std::string body;
  EXPECT_EQ(PageServer::Answer("/Activity/Index?activityId=3", &body, 0), 200);
  EXPECT_EQ(body.find("qpzold:"), std::string::npos);
}

}  // namespace
