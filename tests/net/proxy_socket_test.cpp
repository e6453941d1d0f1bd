/*
 * Runs CProxyEventSocket against a FakeProxy on loopback that checks each request byte for byte
 * and plays back prepared replies. The ProxySocket tests take the event-driven way: settings,
 * Create, Connect, then pumping messages until ProbeProxy has recorded an error or the ready
 * report. The ProxyConnect tests use the blocking call, which returns 1 for an open connection and
 * 0 otherwise, with GetProxyError telling a refusal from a time-out. One of them also hands the
 * finished tunnel to a channel and talks to a real LocalServer through it.
 */
#include "net/proxy_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/connection_util.h"
#include "tests/net/fake_proxy.h"
#include "tests/platform/socket_pump.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"

namespace {

using conn_test::Bytes;
using conn_test::Expect;
using conn_test::FakeProxy;
using conn_test::Hangup;
using conn_test::Inbox;
using conn_test::Pause;
using conn_test::ProxyStep;
using conn_test::Reply;
using std::chrono::steady_clock;

constexpr int kTargetPort = 4321;  // 0x10E1
const std::string kTargetIp = Bytes({127, 0, 0, 1});
// High byte first, as the SOCKS requests carry it: 0x10 * 256 + 0xE1 = 4321. It is written out by
// hand, so it has to change together with kTargetPort.
const std::string kTargetPortBytes = Bytes({0x10, 0xE1});
// Longer than any name the resolver takes, so it stays a name: the proxy gets it.
const std::string kLongName = std::string(140, 'n') + ".example";

// A loopback port nobody listens on.
plat::SocketAddress FreeLoopbackPort() {
  // Binding to port 0 lets the system choose a free port. Its number must be read before the
  // close, and the socket never listens, so a connect to that port finds nobody.
  plat::SOCKET probe = plat::SocketCreate();
  plat::SocketBind(probe, plat::LoopbackAddress(0));
  plat::SocketAddress free_port;
  plat::SocketGetName(probe, &free_port);
  plat::SocketClose(probe);
  return free_port;
}

class ProbeProxy : public CProxyEventSocket {
 public:
  std::vector<int> errors;
  // Reaches 2 on success: once when the connection to the proxy becomes writable and once when the
  // tunnel is ready.
  int sends = 0;

 protected:
  void OnProxyError(int mode) override { errors.push_back(mode); }
  void OnSend(int error) override {
    // The base class runs first so that its own handling of the event is done before the count
    // changes and the waiting test can look at the socket.
    CProxyEventSocket::OnSend(error);
    ++sends;
  }
};

struct Case {
  const char* name;
  int type;
  const char* user;  // null: no credentials
  std::string host;
  std::vector<ProxyStep> steps;
  ProxyError error;  // kProxyErrorNone: the tunnel opens
  // Has a default so that rows without early tunnel data can leave it out.
  std::string tunnel_data = {};  // what the socket reads after the handshake
};

// The address brings its own type byte: 1 and four bytes for IPv4, or 3, a length byte and the
// name. The leading 5, 1, 0 are the version, the connect command and the reserved byte.
std::string Socks5Request(const std::string& address) {
  return Bytes({5, 1, 0}) + address + kTargetPortBytes;
}

std::vector<Case> Cases() {
  std::string s4_ok = Bytes({0, 90, 0, 0, 0, 0, 0, 0});
  std::string s5_reply = Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x1F, 0x90});
  // The length is 4 + 1 + 12 + 2 = 19 bytes. Unlike the 10-byte IPv4 reply, its end is known only
  // after the length byte has been read.
  std::string domain_reply = Bytes({5, 0, 0, 3, 12}) + "proxy.domain" + Bytes({0x1F, 0x90});  // 19 bytes
  // Stops before the blank line that ends the header, so a row can add credential lines before it.
  std::string connect = "CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n";
  return {
      {"socks4 granted, reply in two pieces", kProxySocks4, nullptr, "127.0.0.1",
       {Expect(Bytes({4, 1}) + kTargetPortBytes + kTargetIp + Bytes({0})), Reply(s4_ok.substr(0, 3)), Pause(20),
        Reply(s4_ok.substr(3))},
       kProxyErrorNone},
      {"socks4 rejected", kProxySocks4, nullptr, "127.0.0.1",
       {Expect(Bytes({4, 1}) + kTargetPortBytes + kTargetIp + Bytes({0})), Reply(Bytes({0, 91, 0, 0, 0, 0, 0, 0}))},
       kProxyErrorRefused},
      {"socks4a sends the name", kProxySocks4a, nullptr, kLongName,
       {Expect(Bytes({4, 1}) + kTargetPortBytes + Bytes({0, 0, 0, 1, 0}) + kLongName + Bytes({0})), Reply(s4_ok)},
       kProxyErrorNone},
      {"socks5 without credentials, reply in three pieces", kProxySocks5, nullptr, "127.0.0.1",
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 0})), Expect(Socks5Request(Bytes({1}) + kTargetIp)),
        Reply(s5_reply.substr(0, 2)), Pause(15), Reply(s5_reply.substr(2, 5)), Pause(15), Reply(s5_reply.substr(7))},
       kProxyErrorNone},
      {"socks5 no acceptable method", kProxySocks5, nullptr, "127.0.0.1",
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 255}))}, kProxyErrorSocks5Method},
      {"socks5 asks for a password none is set for", kProxySocks5, nullptr, "127.0.0.1",
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 2}))}, kProxyErrorNeedAuth},
      {"socks5 picks a method not offered", kProxySocks5, nullptr, "127.0.0.1",
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 1}))}, kProxyErrorSocks5Offered},
      {"socks5 user and password, domain reply complete after 19 bytes", kProxySocks5, "user", "127.0.0.1",
       {Expect(Bytes({5, 2, 2, 0})), Reply(Bytes({5, 2})), Expect(Bytes({1, 4}) + "user" + Bytes({4}) + "pass"),
        Reply(Bytes({1, 0})), Expect(Socks5Request(Bytes({1}) + kTargetIp)), Reply(domain_reply.substr(0, 18)),
        Pause(30), Reply(domain_reply.substr(18) + "TUNNEL")},
       kProxyErrorNone, "TUNNEL"},
      {"socks5 name target", kProxySocks5, nullptr, kLongName,
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 0})),
        Expect(Socks5Request(Bytes({3, static_cast<int>(kLongName.size())}) + kLongName)), Reply(s5_reply)},
       kProxyErrorNone},
      {"socks5 authentication refused", kProxySocks5, "user", "127.0.0.1",
       {Expect(Bytes({5, 2, 2, 0})), Reply(Bytes({5, 2})), Expect(Bytes({1, 4}) + "user" + Bytes({4}) + "pass"),
        Reply(Bytes({1, 1}))},
       kProxyErrorSocks5Auth},
      {"socks5 connect refused", kProxySocks5, nullptr, "127.0.0.1",
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 0})), Expect(Socks5Request(Bytes({1}) + kTargetIp)),
        Reply(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}))},
       kProxyErrorRefused},
      {"socks5 proxy hangs up", kProxySocks5, nullptr, "127.0.0.1", {Expect(Bytes({5, 1, 0})), Hangup()},
       kProxyErrorRefused},
      {"http 200 after its header ends, split", kProxyHttp, nullptr, "127.0.0.1",
       {Expect(connect + "\r\n"), Reply("HTTP/1.1 200 Connection established\r\n"), Pause(20),
        Reply("Via: test\r\n\r\nTUNNEL")},
       kProxyErrorNone, "TUNNEL"},
      {"http credentials in standard base64", kProxyHttp, "user", "127.0.0.1",
       {Expect(connect + "Authorization: Basic dXNlcjpwYXNz\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n"),
        Reply("HTTP/1.0 200 OK\r\n\r\n")},
       kProxyErrorNone},
      {"http 407 fails at the end of its first line", kProxyHttp, nullptr, "127.0.0.1",
       {Expect(connect + "\r\n"), Reply("HTTP/1.1 407 Proxy Authentication Required\r\n")}, kProxyErrorRefused},
      {"http reply that is not http", kProxyHttp, nullptr, "127.0.0.1",
       {Expect(connect + "\r\n"), Reply("SSH-2.0")}, kProxyErrorRefused},
      {"http header beyond the cap", kProxyHttp, nullptr, "127.0.0.1",
       {Expect(connect + "\r\n"), Reply("HTTP/1.1 200 OK\r\n" + std::string(9000, 'x'))}, kProxyErrorRefused},
  };
}

TEST(ProxySocket, HandshakeTranscripts) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    FakeProxy proxy(c.steps);
    ProbeProxy s;
    // A null user goes through SetProxy, so no credentials are set and the SOCKS5 greeting offers
    // one method, 5, 1, 0, instead of two.
    if (c.user)
      s.SetProxyAuth(c.type, "127.0.0.1", proxy.port, c.user, "pass");
    else
      s.SetProxy(c.type, "127.0.0.1", proxy.port);
    ASSERT_TRUE(s.Create());
    ASSERT_EQ(s.Connect(c.host.c_str(), kTargetPort), 1);
    EXPECT_TRUE(s.HandshakeRunning());
    char probe;
    // Bytes that arrive now belong to the proxy's replies. The caller gets the ordinary
    // would-block error, so code that polls the socket simply tries again later.
    EXPECT_EQ(s.Receive(&probe, 1), plat::kSocketError) << "no plain reads during the handshake";
    EXPECT_EQ(plat::GetLastSocketError(), plat::WSAEWOULDBLOCK);
    // Waits for either outcome, so a row that ends the wrong way fails on the checks below instead
    // of using up the 10 seconds.
    bool ended = plat::test::PumpUntil([&] { return !s.errors.empty() || s.sends >= 2; }, 10000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(proxy.Mismatch(), "");
    EXPECT_EQ(s.GetProxyError(), c.error);
    EXPECT_FALSE(s.HoldsPassword()) << "credentials are wiped once the handshake ends";
    if (c.error == kProxyErrorNone) {
      EXPECT_TRUE(s.errors.empty());
      EXPECT_EQ(s.sends, 2) << "the proxy's writability, then the ready report";
      EXPECT_FALSE(s.HandshakeRunning());
      EXPECT_NE(s.handle(), plat::kInvalidSocket);
      std::string got;
      // Each check reads up to 64 bytes, and a would-block result adds nothing. With empty
      // tunnel_data the condition holds after the first try, so those rows do not wait.
      plat::test::PumpUntil(
          [&] {
            char buf[64];
            int n = s.Receive(buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            return got.size() >= c.tunnel_data.size();
          },
          1000);
      EXPECT_EQ(got, c.tunnel_data) << "nothing after the handshake reply was taken";
    } else {
      // Has to be an ASSERT, since errors[0] is read next. It also shows that a failure is
      // reported once and not repeated.
      ASSERT_EQ(s.errors.size(), 1u);
      EXPECT_EQ(s.errors[0], 1) << "the mode of the failed handshake";
      EXPECT_EQ(s.handle(), plat::kInvalidSocket) << "closed";
    }
  }
}

TEST(ProxySocket, FailuresBeforeAnyHandshake) {
  {
    // SOCKS4 cannot carry a name.
    ProbeProxy s;
    // Nothing needs to listen on port 1: the combination of SOCKS4 and a name is refused inside
    // Connect, before a proxy is needed.
    s.SetProxy(kProxySocks4, "127.0.0.1", 1);
    ASSERT_TRUE(s.Create());
    EXPECT_EQ(s.Connect(kLongName.c_str(), kTargetPort), 0);
    EXPECT_EQ(s.GetProxyError(), kProxyErrorSocks4Name);
    EXPECT_EQ(plat::GetLastSocketError(), plat::WSAEINVAL);
  }
  {
    // Nobody listens where the proxy should be.
    plat::SocketAddress free_port = FreeLoopbackPort();
    ProbeProxy s;
    s.SetProxyAuth(kProxySocks5, "127.0.0.1", free_port.port, "user", "secret");
    ASSERT_TRUE(s.Create());
    ASSERT_EQ(s.Connect("127.0.0.1", kTargetPort), 1) << "a pending connect counts as success";
    // The failure arrives later as an event, because Connect has already returned with the attempt
    // still pending.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return !s.errors.empty(); }, 10000));
    EXPECT_EQ(s.GetProxyError(), kProxyErrorUnreachable);
    EXPECT_FALSE(s.HoldsPassword());
  }
}

TEST(ProxyConnect, TunnelCarriesTheChannelToTheServer) {
  RequestScript script;
  // The server answers request 201001 with id 10 and the words 4 and 0, the values looked for
  // after the trip through the tunnel.
  script.SetReply(201001, {10, conn_test::Words({4, 0})});
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  ASSERT_TRUE(server.Start(config));
  // The server's port is known only once it has started, so its two bytes are worked out here,
  // high byte first.
  std::string port_bytes = Bytes({server.port() >> 8, server.port() & 0xFF});
  FakeProxy proxy({Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 0})),
                   Expect(Bytes({5, 1, 0, 1}) + kTargetIp + port_bytes),
                   Reply(Bytes({5, 0, 0, 1, 127, 0, 0, 1}) + port_bytes), conn_test::Relay(server.port())});
  CProxyEventSocket tunnel;
  ASSERT_EQ(tunnel.ProxyConnect("127.0.0.1", server.port(), kProxySocks5, "127.0.0.1", proxy.port, "", "", 5), 1);
  // Detach hands the connected handle over, so the channel can take it on while the tunnel object
  // no longer holds it.
  plat::SOCKET s = tunnel.Detach();
  ASSERT_NE(s, plat::kInvalidSocket);

  Inbox inbox;
  conn_test::TestChannel channel(config.secrets);
  ASSERT_EQ(channel.Attach(s, 0, inbox.thread(), 0, channel.ChannelGreeting(),
                           static_cast<int>(channel.ChannelGreetingLength() + 1), 10000, nullptr, 0, 5),
            1);
  conn_test::Outcome o = conn_test::Request(channel, 201001, "", 1, 10000);
  EXPECT_EQ(o.reply_id, 10u);
  EXPECT_EQ(o.body, conn_test::Words({4, 0}));
  // The request above tested the way out and its answer; this push comes from the server unasked,
  // so the relay must also carry data that no request is waiting for.
  server.Push(211040, "through the tunnel");
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.got[0].body, "through the tunnel");
  EXPECT_EQ(proxy.Mismatch(), "");
}

// The time-out is long on purpose: a refusal must not wait for it.
constexpr int kLongTimeoutS = 60;

TEST(ProxyConnect, RefusalsEndTheConnectAtOnceWithTheirError) {
  Inbox inbox;  // this thread's queue
  std::string s5_target = Bytes({5, 1, 0, 1}) + kTargetIp + kTargetPortBytes;
  struct Refusal {
    const char* name;
    int type;
    const char* user;
    std::vector<ProxyStep> steps;
    ProxyError error;
  } refusals[] = {
      {"wrong password", kProxySocks5, "user",
       {Expect(Bytes({5, 2, 2, 0})), Reply(Bytes({5, 2})), Expect(Bytes({1, 4}) + "user" + Bytes({5}) + "wrong"),
        Reply(Bytes({1, 1}))},
       kProxyErrorSocks5Auth},
      {"target refused", kProxySocks5, nullptr,
       {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 0})), Expect(s5_target), Reply(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}))},
       kProxyErrorRefused},
      {"wrong protocol", kProxyHttp, nullptr,
       {Expect("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n\r\n"), Reply("SSH-2.0-x\r\n")},
       kProxyErrorRefused},
      {"no method the proxy takes", kProxySocks5, nullptr, {Expect(Bytes({5, 1, 0})), Reply(Bytes({5, 255}))},
       kProxyErrorSocks5Method},
      {"proxy hangs up", kProxySocks4, nullptr,
       {Expect(Bytes({4, 1}) + kTargetPortBytes + kTargetIp + Bytes({0})), Hangup()}, kProxyErrorRefused},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    FakeProxy proxy(r.steps);
    CProxyEventSocket s;
    auto start = steady_clock::now();
    // The password is passed for every row, but a null user means no credentials: those SOCKS5
    // rows still expect the greeting 5, 1, 0.
    EXPECT_EQ(s.ProxyConnect("127.0.0.1", kTargetPort, r.type, "127.0.0.1", proxy.port, r.user, "wrong",
                             kLongTimeoutS),
              0);
    // Half the time-out, 30 s, leaves plenty of room for a slow machine and still tells a prompt
    // refusal from one that waited the full 60 s.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(kLongTimeoutS / 2)) << "did not wait out the time-out";
    EXPECT_EQ(s.GetProxyError(), r.error);
    EXPECT_EQ(s.handle(), plat::kInvalidSocket);
    EXPECT_FALSE(s.HoldsPassword());
    EXPECT_EQ(proxy.Mismatch(), "");
  }
  {
    SCOPED_TRACE("unreachable proxy");
    plat::SocketAddress free_port = FreeLoopbackPort();
    CProxyEventSocket s;
    auto start = steady_clock::now();
    EXPECT_EQ(s.ProxyConnect("127.0.0.1", kTargetPort, kProxySocks5, "127.0.0.1", free_port.port, "", "",
                             kLongTimeoutS),
              0);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(kLongTimeoutS / 2));
    EXPECT_EQ(s.GetProxyError(), kProxyErrorUnreachable);
  }
  {
    SCOPED_TRACE("socks4 cannot carry a name");
    CProxyEventSocket s;
    EXPECT_EQ(s.ProxyConnect(kLongName.c_str(), kTargetPort, kProxySocks4, "127.0.0.1", 1, "", "", kLongTimeoutS), 0);
    EXPECT_EQ(s.GetProxyError(), kProxyErrorSocks4Name);
  }
}

TEST(ProxyConnect, TimeOutBoundsASilentProxyWhateverMessagesCome) {
  Inbox inbox;
  // The proxy grants the tunnel only well after the 1 s time-out, while this
  // thread gets a message every 100 ms: the answer must come too late.
  FakeProxy proxy({Expect(Bytes({4, 1}) + kTargetPortBytes + kTargetIp + Bytes({0})), Pause(6000),
                   Reply(Bytes({0, 90, 0, 0, 0, 0, 0, 0}))});
  plat::ThreadId me = plat::GetCurrentThreadId();
  std::atomic<bool> stop{false};
  // If each message started the wait afresh, the call would last until the grant at 6 s and return
  // 1. The steady stream of messages brings that mistake to light.
  std::thread poster([&] {
    while (!stop) {
      plat::PostThreadMessage(me, plat::WM_USER + 5, 0, 0);
      // Ten naps of 10 ms make up the 100 ms between messages, and checking stop before each one
      // keeps the join below short.
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  CProxyEventSocket s;
  EXPECT_EQ(s.ProxyConnect("127.0.0.1", kTargetPort, kProxySocks4, "127.0.0.1", proxy.port, "", "", 1), 0);
  // A time-out is told apart from a refusal by this: the call returns 0 but no proxy error is set.
  EXPECT_EQ(s.GetProxyError(), kProxyErrorNone) << "nothing was refused";
  EXPECT_EQ(s.handle(), plat::kInvalidSocket);
  // Must come before the join, as the poster loops until it sees the flag.
  stop = true;
  poster.join();
}

TEST(ProxyConnect, QuitAndUnknownTypesEndIt) {
  Inbox inbox;
  FakeProxy proxy({Expect(Bytes({5, 1, 0}))});
  CProxyEventSocket s;
  // Queued before the call, so ProxyConnect meets the quit message while it waits for the proxy.
  plat::PostQuitMessage(7);
  EXPECT_EQ(s.ProxyConnect("127.0.0.1", kTargetPort, kProxySocks5, "127.0.0.1", proxy.port, "", "", 5), 0);
  plat::Msg m;
  // Swallowing the quit message would leave the caller's own loop running, so it must be back in
  // the queue with its exit code of 7.
  ASSERT_TRUE(plat::PeekMessage(m, plat::PeekMode::kRemove));
  EXPECT_EQ(m.message, plat::WM_QUIT) << "handed on to the loop it interrupted";
  EXPECT_EQ(m.wParam, 7u);
  // Type 5 is no known proxy type and is refused with 0. The same socket object is used again
  // after the interrupted call.
  EXPECT_EQ(s.ProxyConnect("127.0.0.1", kTargetPort, 5, "127.0.0.1", proxy.port, "", "", 5), 0);
}

TEST(ProxyConnect, DirectConnectionIsReadyWhenConnected) {
  Inbox inbox;
  FakeProxy target({Expect("x")});
  CProxyEventSocket s;
  auto start = steady_clock::now();
  EXPECT_EQ(s.ProxyConnect("127.0.0.1", target.port, kProxyNone, "", 0, "", "", 5), 1);
  // The limit is well below the 5 s time-out, so a connection that only counted as ready when the
  // wait ran out would fail.
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(s.Send("x", 1), 1);
}

TEST(ProxySocket, NamesThatCouldBreakARequestAreRefused) {
  // A line break would end the Host line and start a header of its own, and a space or tab would
  // split the CONNECT line into the wrong parts.
  for (const char* name : {"evil.example\r\nX-Injected: 1", "two words", "tab\there"}) {
    SCOPED_TRACE(name);
    ProbeProxy s;
    s.SetProxy(kProxyHttp, "127.0.0.1", 1);
    ASSERT_TRUE(s.Create());
    // Connect itself returns 0, so the name is turned down before a request is built from it. Port
    // 1 therefore needs no proxy behind it.
    EXPECT_EQ(s.Connect(name, kTargetPort), 0);
    EXPECT_EQ(s.GetProxyError(), kProxyErrorRefused);
  }
}

}  // namespace
