/*
 * Runs a client connection against a scripted local server and, further down, against a bare
 * listening socket, checking what each side sees. A request goes out through the channel and its
 * reply comes back to the caller in an Outcome. Notifications and the library's own closed and
 * error events go to an Inbox, whose thread is named at connect time. The fixture connects before
 * each test body and drops the channel before it stops the server. The lifetime tests build their
 * own server, because they destroy connections mid-stream or change the descriptors and greetings
 * in use.
 */
#include "net/qrx_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <type_traits>

#include "net/qrx_packet.h"
#include "net/qrx_log.h"
#include "net/system_helpers.h"
#include "platform/files/files.h"
#include "pump_until.h"
#include "temp_dir.h"
#include "tests/platform/descriptor_zero.h"
#include "tests/net/connection_util.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"

namespace {

using conn_test::Inbox;
using conn_test::Outcome;
using conn_test::Request;
using conn_test::TestChannel;
using conn_test::Words;
using std::chrono::steady_clock;

// A fatal failure in SetUp skips the test body but still runs TearDown, where resetting a channel
// that was never made does nothing.
class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerConfig config;
    config.secrets = secrets;
    config.record_requests = true;
    config.receive_buffer = receive_buffer;
    ASSERT_TRUE(server.Start(config));
    script.SetReply(201001, {10, Words({4, 0})});
    channel = std::make_unique<TestChannel>(secrets);
    // The buffer sizes are read during SetUp, so a derived fixture has to change them before it
    // calls this one.
    channel->send_buffer = send_buffer;
    ASSERT_EQ(channel->ConnectTo(server.port(), inbox.thread()), 1);
    ASSERT_TRUE(server.WaitForSessions(1, 10000));
  }
  void TearDown() override {
    channel.reset();
    server.Stop();
  }
  // Waits until the server has answered so many requests' worth of traffic.
  bool WaitRequests(size_t n) { return server.WaitForRequests(n, 10000); }

  plat::Secrets secrets = qp_test::TestSecrets();
  RequestScript script;
  // Holds a pointer to the script, which is therefore declared first and destroyed later.
  LocalServer server{&script};
  Inbox inbox;
  std::unique_ptr<TestChannel> channel;
  int send_buffer = 0;
  int receive_buffer = 0;
};

TEST_F(Connection, GreetingThenRequestsWithAndWithoutWaiting) {
  Outcome o = Request(*channel, 201001, "", 1, 10000);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.timed_out, 0);
  EXPECT_EQ(o.reply_id, 10u);
  EXPECT_EQ(o.body, Words({4, 0}));

  Outcome chat = Request(*channel, 201211, std::string(300, 'c'), 0, 10000);
  EXPECT_EQ(chat.result, 1);
  EXPECT_EQ(chat.reply_id, 0xDEADu) << "a request without waiting leaves the reply alone";
  // A waited request nobody scripted gets the server's failure text.
  Outcome unknown = Request(*channel, 200999, "", 1, 10000);
  EXPECT_EQ(unknown.reply_id, RequestScript::kFailureReply);

  // A request sent without waiting returns with no proof that the server has read it, so the
  // record is looked at only once the count has reached three.
  ASSERT_TRUE(WaitRequests(3));
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].id, 201001u);
  EXPECT_EQ(seen[0].reply_wanted, 1u);
  EXPECT_EQ(seen[0].message_id, 1u);
  EXPECT_EQ(seen[1].id, 201211u);
  EXPECT_EQ(seen[1].reply_wanted, 0u);
  EXPECT_EQ(seen[1].body, std::string(300, 'c'));
  // The request sent without waiting used up number 2, so message ids count requests and not
  // replies.
  EXPECT_EQ(seen[2].message_id, 3u);
  EXPECT_EQ(server.GreetingsRefused(), 0u);
  // Replies end up with the caller that waits for them; none of them may also show up as a message
  // for the owner.
  EXPECT_TRUE(inbox.got.empty());
}

TEST_F(Connection, NotificationsReachTheOwnerWholeAndInOrder) {
  std::string big(6068, '\0');
  // The pattern 0, 7, 14 and so on repeats only after 256 bytes, because 7 is odd. A piece that is
  // lost or shifted by anything but a multiple of 256 shows in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  server.Push(211040, "short");
  server.Push(211160, big);  // two packets
  // An empty body must still arrive as a message of its own and not be swallowed.
  server.Push(211200, "");
  ASSERT_TRUE(inbox.WaitFor(3));
  ASSERT_EQ(inbox.got.size(), 3u);
  EXPECT_EQ(inbox.got[0].id, 211040u);
  EXPECT_EQ(inbox.got[0].body, "short");
  EXPECT_EQ(inbox.got[1].id, 211160u);
  EXPECT_EQ(inbox.got[1].body, big);
  EXPECT_EQ(inbox.got[2].id, 211200u);
  EXPECT_EQ(inbox.got[2].body, "");
  for (const auto& r : inbox.got) {
    EXPECT_EQ(r.connection_id, channel->GetConnectionId());
    EXPECT_EQ(r.socket, static_cast<uint32_t>(channel->GetSocket()));
  }
  // The second push has number 2 and arrives as one message, though it travels as two packets.
  EXPECT_EQ(inbox.got[1].message_id, 2u);
}

TEST_F(Connection, LateReplyIsStoredAndTheNextRequestGetsItsOwn) {
  // The third value delays the reply. At 150 it comes well after the 40 that the first request
  // waits, so that request times out before its reply exists.
  script.SetReply(201130, {210030, "late", 150});
  script.SetReply(201125, {10, "own"});
  auto start = steady_clock::now();
  Outcome late = Request(*channel, 201130, "", 1, 40);
  EXPECT_EQ(late.result, 0);
  EXPECT_EQ(late.timed_out, 1);
  // The limit lies far above 40 and shows that the caller's own time-out ended the wait.
  EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(1000));
  // The reply still comes, and its id is still the expected one: it is kept.
  ASSERT_TRUE(inbox.Pump([&] { return channel->HasStoredReply(); }, 10000));
  // Sent only once the late reply is in store. Earlier, the test would not show that a stale reply
  // is passed over in favour of the request's own.
  Outcome next = Request(*channel, 201125, "", 1, 10000);
  EXPECT_EQ(next.result, 1);
  EXPECT_EQ(next.reply_id, 10u);
  EXPECT_EQ(next.body, "own");
  // The condition never holds, so the pump runs for its full time and gives a stray event the
  // chance to arrive before the inbox is checked.
  inbox.Pump([] { return false; }, 30);
  EXPECT_TRUE(inbox.got.empty()) << "no error event for a late reply";
}

TEST_F(Connection, ReplyTheClientDoesNotExpectRaisesTheErrorEventAndTheConnectionStays) {
  // A reply to a request sent without waiting.
  script.SetReply(201160, {10, "", 0, true});
  // The send itself succeeds; the trouble appears afterwards and reaches the owner through the
  // inbox, not the caller.
  EXPECT_EQ(Request(*channel, 201160, "", 0, 0).result, 1);
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.got[0].id, QRX_EVENT_ERROR);
  EXPECT_EQ(inbox.got[0].body, "");
  EXPECT_EQ(inbox.got[0].connection_id, channel->GetConnectionId());

  // A reply whose id is above the expected one; the request then times out.
  server.SetFault(ServerFault::kReplyIdAhead);
  Outcome o = Request(*channel, 201001, "", 1, 200);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.timed_out, 1);
  ASSERT_TRUE(inbox.WaitFor(2));
  EXPECT_EQ(inbox.got[1].id, QRX_EVENT_ERROR);

  // Shows that after both errors the client still matches replies to requests.
  EXPECT_EQ(Request(*channel, 201001, "", 1, 10000).reply_id, 10u);
  EXPECT_EQ(channel->IsConnected(), 1);
}

TEST_F(Connection, BadPacketsAndGapsAreErrorsOrDroppedAsTheirKindSays) {
  server.SetFault(ServerFault::kBadCrc);
  server.Push(211040, "crc");
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.got[0].id, QRX_EVENT_ERROR);

  // A notification with a gap is dropped without an event.
  server.SetFault(ServerFault::kFragmentGap);
  server.Push(211040, std::string(5000, 'g'));
  server.Push(211041, "after");
  ASSERT_TRUE(inbox.WaitFor(2));
  // This message being the second entry proves two things: the one with the gap left no event, and
  // the fault did not touch the push after it.
  EXPECT_EQ(inbox.got[1].id, 211041u);

  // A reply with a gap is a connection error; the wait times out.
  server.SetFault(ServerFault::kFragmentGap);
  Outcome o = Request(*channel, 201001, "", 1, 200);
  EXPECT_EQ(o.timed_out, 1);
  ASSERT_TRUE(inbox.WaitFor(3));
  EXPECT_EQ(inbox.got[2].id, QRX_EVENT_ERROR);
  EXPECT_EQ(Request(*channel, 201001, "", 1, 10000).reply_id, 10u);
}

// Ids 1 and 2 name the library's own events: a server sending them must not
// make the owner think the connection closed or failed.
TEST_F(Connection, AWireMessageWithAnEventIdIsDroppedWithALogLine) {
  TempDir logs;
  // Set before the log is started, since the test later reads the log file back to find the two
  // lines.
  plat::SetProgramFolder(logs.path());
  QrxLogInit("Wire", 0);
  server.Push(QRX_EVENT_CLOSED, "");
  server.Push(QRX_EVENT_ERROR, std::string(24, 'e'));
  // Messages keep their order, so once this one arrives the two before it have been dealt with.
  // The short pump afterwards catches an event that comes late.
  server.Push(211041, "after");
  ASSERT_TRUE(inbox.WaitFor(1));
  inbox.Pump([] { return false; }, 30);
  ASSERT_EQ(inbox.got.size(), 1u);
  EXPECT_EQ(inbox.got[0].id, 211041u);
  // The flag tells a message from the wire apart from an event the library raised itself;
  // PeerCloseGivesTheClosedEvent checks the opposite case.
  EXPECT_FALSE(inbox.got[0].event);
  EXPECT_EQ(channel->IsConnected(), 1);
  // A log that cannot be read becomes empty text, so the searches below fail with a message
  // instead of reading an empty optional.
  const std::string log = plat::ReadWholeFile(QrxLogFilePath()).value_or("");
  EXPECT_NE(log.find("with id 1 from the wire: the library's own event id, dropped"), std::string::npos) << log;
  EXPECT_NE(log.find("with id 2 from the wire: the library's own event id, dropped"), std::string::npos) << log;
  QrxLogTerm();
  plat::SetProgramFolder("");
}

// Between games nothing passes: a server whose host or path went away is
// found by the system's probes, not by a request that is never sent.
TEST_F(Connection, ASilentConnectionIsProbedByTheSystem) {
  const int fd = channel->GetSocket();
  ASSERT_GE(fd, 0);
  struct Option {
    int level, name, want;
  } options[] = {{SOL_SOCKET, SO_KEEPALIVE, 1},
                 {IPPROTO_TCP, TCP_KEEPIDLE, CQrxSocket::kKeepAliveIdleS},
                 {IPPROTO_TCP, TCP_KEEPINTVL, CQrxSocket::kKeepAliveIntervalS},
                 {IPPROTO_TCP, TCP_KEEPCNT, CQrxSocket::kKeepAliveCount}};
  for (const Option& o : options) {
    // Starts at a value that none of the options wants, so an option left unfilled cannot pass.
    int value = -1;
    socklen_t len = sizeof value;
    ASSERT_EQ(getsockopt(fd, o.level, o.name, &value, &len), 0) << o.name;
    EXPECT_EQ(value, o.want) << o.name;
  }
  // The idle time plus the interval times the count is about how long a dead peer can go
  // unnoticed, in seconds. Raising one of the constants must keep that sum within two minutes.
  EXPECT_LE(CQrxSocket::kKeepAliveIdleS + CQrxSocket::kKeepAliveIntervalS * CQrxSocket::kKeepAliveCount, 120);
}

TEST_F(Connection, PeerCloseGivesTheClosedEvent) {
  server.SetFault(ServerFault::kCloseMidMessage);
  server.Push(211040, std::string(3000, 'x'));
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.got[0].id, QRX_EVENT_CLOSED);
  EXPECT_TRUE(inbox.got[0].event);
  EXPECT_EQ(inbox.got[0].connection_id, channel->GetConnectionId());
  // Gives the truncated message time to appear after the closed event, if it were going to.
  inbox.Pump([] { return false; }, 30);
  EXPECT_EQ(inbox.got.size(), 1u) << "the half message is never handed over";
}

TEST_F(Connection, CloseReleasesAWaitingSenderAndLaterSendsFailAtOnce) {
  // The reply is held back for 10000 and the request waits for 20000, so neither can end the wait
  // inside the 2000 allowed below. Only Close can.
  script.SetReply(201001, {10, "", 10000});
  // The request blocks, so it runs on a second thread while this one closes the channel.
  std::future<Outcome> waiting = std::async(std::launch::async, [&] { return Request(*channel, 201001, "", 1, 20000); });
  // Close must meet a request that is already on its way; without this wait it might run before
  // the send and test only the closed case.
  ASSERT_TRUE(WaitRequests(1));
  auto start = steady_clock::now();
  channel->Close();
  Outcome o = waiting.get();
  EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.timed_out, 1) << "the quit event counts as a time-out";

  start = steady_clock::now();
  // The request allows 5000, yet has to fail within 1000: a closed channel must not sit out the
  // time-out.
  EXPECT_EQ(Request(*channel, 201001, "", 1, 5000).result, 0);
  EXPECT_EQ(Request(*channel, 201211, "", 0, 0).result, 0);
  EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(channel->GetSocket(), -1);
  EXPECT_EQ(channel->GetConnectionId(), 0u);
  // Closing again has to be harmless, and the reconnect below shows that the object is still
  // usable.
  channel->Close();
  channel->Close();

  // The object connects again.
  ASSERT_EQ(channel->ConnectTo(server.port(), inbox.thread()), 1);
  // Replaces the reply delayed by 10000, which would otherwise use up the whole wait of the next
  // request.
  script.SetReply(201001, {10, "again"});
  EXPECT_EQ(Request(*channel, 201001, "", 1, 10000).body, "again");
}

TEST_F(Connection, CloseTellsTheOwnerNothing) {
  // The close of our own making is no end of the stream from the server;
  // the race with the worker is lost now and then, so it runs a few times.
  for (int i = 0; i < 10; ++i) {
    inbox.Pump([] { return false; }, 5);
    // Cleared just before Close, so that the counts below belong to this round alone.
    inbox.got.clear();
    channel->Close();
    inbox.Pump([] { return false; }, 20);
    EXPECT_EQ(inbox.count(QRX_EVENT_CLOSED), 0) << i;
    EXPECT_EQ(inbox.count(QRX_EVENT_ERROR), 0) << i;
    // Connects for the next round; the connection from the last round is left to TearDown.
    ASSERT_EQ(channel->ConnectTo(server.port(), inbox.thread()), 1);
  }
}

class SlowReader : public Connection {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which copies it into the channel ahead of the connect.
    send_buffer = 32768;
    Connection::SetUp();
  }
};

TEST_F(SlowReader, SendsWaitForRoomAndFailWhenNoneComesWithinASecond) {
  server.SetReading(false);
  // 1048576 bytes are 32 times the send buffer of 32768 asked for, so the send cannot finish while
  // the server does not read.
  std::string body(1024 * 1024, 'b');
  auto sender = std::async(std::launch::async, [&] { return Request(*channel, 201211, body, 0, 0).result; });
  // Still running after 50 ms means the sender is waiting for room. The pause stays far below the
  // one second after which a send gives up, so reading resumes in time for it to succeed.
  EXPECT_EQ(sender.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "held back";
  server.SetReading(true);
  EXPECT_EQ(sender.get(), 1);
  ASSERT_TRUE(WaitRequests(1));
  EXPECT_EQ(server.Requests()[0].body.size(), body.size());

  // Nobody reads: the send gives up after its one-second wait. A fresh
  // connection, since reading let the first one's buffers grow.
  server.SetReading(false);
  TestChannel other(secrets);
  other.send_buffer = send_buffer;
  ASSERT_EQ(other.ConnectTo(server.port(), inbox.thread()), 1);
  auto start = steady_clock::now();
  EXPECT_EQ(Request(other, 201211, body, 0, 0).result, 0);
  auto took = steady_clock::now() - start;
  // The lower bound allows some slack under one second and the upper bound allows for a busy
  // machine.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

// A derived connection whose worker-called overrides use its own members and
// that does nothing of its own in its destructor.
class CountingChannel : public conn_test::TestChannelBase {
 public:
  using TestChannelBase::TestChannelBase;
  // Atomic because the worker counts while the test thread polls.
  std::atomic<int> messages{0};

 protected:
  // Keeps at most 16 bytes of each piece, which touches a member on every call without storing the
  // stream, then leaves the real work to the base.
  int FilterReceived(QrxPeer& peer, const uint8_t* bytes, size_t n) override {
    seen_.append(reinterpret_cast<const char*>(bytes), std::min<size_t>(n, 16));
    return TestChannelBase::FilterReceived(peer, bytes, n);
  }
  // Takes over the received message and so has to free it, after the last use of its fields. A
  // negative length is raised to 0, as the cast would otherwise turn it into a huge size.
  void OnMessage(QrxPeerHead* head, QrxMessage* message) override {
    bodies_.emplace_back(static_cast<size_t>(std::max(message->body_length, 0)), 'm');
    messages.fetch_add(1);
    FreeReceived(head, message);
  }

 private:
  std::string seen_;                 // worker only
  std::vector<std::string> bodies_;  // worker only
};

// Only the final wrapper, which stops the worker first, makes a connection.
static_assert(std::is_abstract_v<CQrxSocket>);
static_assert(std::is_abstract_v<CGameChannelSocket>);
static_assert(std::is_abstract_v<CountingChannel>);
// An abstract class cannot be created, so a connection built without the wrapper fails to compile
// instead of failing while it is destroyed.
static_assert(!std::is_abstract_v<QrxConnection<CountingChannel>>);

TEST(ConnectionLifetime, DerivedConnectionDestroyedWhileItsWorkerReceivesIsSafe) {
  RequestScript script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  ASSERT_TRUE(server.Start(config));
  std::atomic<bool> stop{false};
  // Keeps the stream going across the rounds, so that each connection is destroyed with data still
  // arriving.
  std::thread pusher([&] {
    while (!stop) {
      server.Push(211040, std::string(200, 'p'));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  Inbox inbox;
  for (int round = 0; round < 8; ++round) {
    auto channel = std::make_unique<QrxConnection<CountingChannel>>(config.secrets);
    ASSERT_EQ(channel->ConnectTo(server.port(), inbox.thread()), 1);
    // Destroyed in the middle of the stream: the worker is in the overrides.
    const bool streaming = qp_test::WaitUntil([&] { return channel->messages.load() >= 20; }, qp_test::milliseconds(20000));
    std::unique_ptr<CQrxSocket> as_base = std::move(channel);
    // Destructors run from the most derived class down. If the worker were stopped only in
    // CQrxSocket's destructor, seen_ and bodies_ would already be gone while the overrides still
    // used them.
    as_base.reset();  // through the base, as owners hold it
    if (!streaming) {
      ADD_FAILURE() << "round " << round << ": the stream never came";
      // Leaves the loop and not the function, because the pusher must still be joined: destroying
      // a joinable std::thread ends the program.
      break;
    }
  }
  stop = true;
  // Joined before the server stops, since the thread pushes through it.
  pusher.join();
  server.Stop();
}

TEST(ConnectionSetup, ALiveConnectionOnDescriptorZeroIsConnected) {
  RequestScript script;
  script.SetReply(201001, {10, Words({4, 0})});
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  ASSERT_TRUE(server.Start(config));
  Inbox inbox;  // its queue's descriptors first
  // A program started without standard input: the next socket gets 0.
  int saved = plat::test::TakeDescriptorZero();
  {
    TestChannel channel(config.secrets);
    // Results are kept in locals and checked only after descriptor 0 is given back. A failing
    // ASSERT returns at once and would leave it taken.
    int ok = channel.ConnectTo(server.port(), inbox.thread());
    int socket = channel.GetSocket();
    int connected = channel.IsConnected();
    Outcome o = Request(channel, 201001, "", 1, 10000);
    channel.Close();
    plat::test::GiveBackDescriptorZero(saved);
    ASSERT_EQ(ok, 1);
    // Zero is a valid descriptor; only -1 stands for no socket. A check such as "greater than
    // zero" would call this live connection closed.
    EXPECT_EQ(socket, 0);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(o.reply_id, 10u);
    EXPECT_EQ(o.body, Words({4, 0}));
  }
  EXPECT_EQ(IsSocketConnected(-1), 0);
}

TEST(ConnectionSetup, CloseWithoutConnectAndRefusedConnectAreHarmless) {
  TestChannel channel(qp_test::TestSecrets());
  channel.Close();
  channel.Close();
  EXPECT_EQ(conn_test::Request(channel, 1, "", 1, 10).result, 0);

  plat::SOCKET probe = plat::SocketCreate();
  // Port 0 lets the system pick a free port. Once the probe is closed nobody listens there, so the
  // connect below is refused.
  ASSERT_TRUE(plat::SocketBind(probe, plat::LoopbackAddress(0)));
  plat::SocketAddress free_port;
  ASSERT_TRUE(plat::SocketGetName(probe, &free_port));
  plat::SocketClose(probe);
  Inbox inbox;
  auto start = steady_clock::now();
  EXPECT_EQ(channel.ConnectTo(free_port.port, inbox.thread()), 0);
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(channel.GetSocket(), -1);
  EXPECT_EQ(channel.GetConnectionId(), 0u);
}

TEST(ConnectionSetup, WrongGreetingIsRefusedByTheServer) {
  RequestScript script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  ASSERT_TRUE(server.Start(config));
  plat::Secrets other = qp_test::TestSecrets();
  // As long as the usual greeting, 20 characters, so the refusal rests on the content and not on
  // the length.
  other.greeting = "another-greeting-20c";
  TestChannel channel(other);
  Inbox inbox;
  // The connect succeeds because it does not wait for the server's verdict; the refusal arrives
  // later as a closed event.
  ASSERT_EQ(channel.ConnectTo(server.port(), inbox.thread()), 1);
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.got[0].id, QRX_EVENT_CLOSED);
  EXPECT_EQ(server.GreetingsRefused(), 1u);
}

// A server made by hand: what goes over the wire before any packet.
constexpr qp_test::milliseconds kRawWait(10000);
// Serves one connection at a time by polling: accept and receive are retried every 5 ms until they
// succeed or kRawWait runs out.
class RawServer {
 public:
  RawServer() {
    listener_ = plat::SocketCreate();
    EXPECT_TRUE(plat::SocketBind(listener_, plat::LoopbackAddress(0)));
    EXPECT_TRUE(plat::SocketListen(listener_, 4));
    plat::SocketAddress a;
    plat::SocketGetName(listener_, &a);
    port = a.port;
  }
  ~RawServer() {
    // The accepted socket may not exist, as in the last block of the greeting test, which never
    // accepts.
    if (conn_ != plat::kInvalidSocket) plat::SocketClose(conn_);
    plat::SocketClose(listener_);
  }
  bool Accept() {
    return qp_test::WaitUntil([&] {
      // Once a connection is held, further calls keep it and return true at once.
      if (conn_ == plat::kInvalidSocket) conn_ = plat::SocketAccept(listener_);
      return conn_ != plat::kInvalidSocket;
    }, kRawWait, qp_test::milliseconds(5));
  }
  std::string Read(size_t n) {
    std::string out;
    (void)qp_test::WaitUntil([&] {
      char buf[256];
      // Asks for no more than is still missing. With n at 25 and 10 bytes read, the next call asks
      // for 15, so later data stays in the socket. A result of 0 or less is simply tried again,
      // and on time-out the caller gets a shorter string.
      const int r = plat::SocketRecv(conn_, buf, static_cast<int>(std::min(sizeof buf, n - out.size())));
      if (r > 0) out.append(buf, static_cast<size_t>(r));
      return out.size() >= n;
    }, kRawWait, qp_test::milliseconds(5));
    return out;
  }
  void Write(const std::string& s) { EXPECT_EQ(plat::SocketSend(conn_, s.data(), static_cast<int>(s.size())), static_cast<int>(s.size())); }
  uint16_t port = 0;

 private:
  plat::SOCKET listener_ = plat::kInvalidSocket;
  plat::SOCKET conn_ = plat::kInvalidSocket;
};

// A notification with both codec stages stored unchanged, as one packet.
std::string PlainNotification(uint32_t message_id, uint32_t id, const std::string& body) {
  // Only borrows the body's bytes, which must stay alive until the message is encoded.
  QrxMessage m{};
  m.header[1] = id;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = reinterpret_cast<uint8_t*>(const_cast<char*>(body.data()));
  CQrxPacketCore plain(nullptr, 0, 0, 0, 1, kQrxMaxFragment);
  CQrxBuffer frames;
  EXPECT_EQ(plain.EncodeMessage(m, 0, 0, frames), 1);
  QrxPacketHeader h{};
  h.type = kQrxTypeMessage;
  h.serial = 1;
  h.message_id = message_id;
  // Fragments count from 1, so index 1 with the last flag set makes a complete message in a single
  // packet.
  h.fragment_index = 1;
  h.last_flag = 1;
  CQrxBuffer packet;
  // The first 4 bytes of the encoded output are not part of the packet's payload. The encoding has
  // to yield at least that many, or the size would wrap around.
  EXPECT_EQ(BuildPacket(h, frames.Data(4), frames.Size() - 4, true, packet), 1);
  // Built from pointer and length, so zero bytes inside the packet do not cut it short.
  return std::string(reinterpret_cast<const char*>(packet.Data()), packet.Size());
}

TEST(ConnectionSetup, FirstFrameIsTheRawGreetingUnlessTheServerSpeaksFirst) {
  plat::Secrets secrets = qp_test::TestSecrets();
  {
    RawServer raw;
    TestChannel channel(secrets);
    Inbox inbox;
    ASSERT_EQ(channel.ConnectTo(raw.port, inbox.thread()), 1);
    ASSERT_TRUE(raw.Accept());
    // The length word 21 counts the 20 characters and the closing zero; with the 4 bytes of the
    // word itself that makes the 25 read below.
    std::string want = Words({21}) + secrets.greeting + std::string(1, '\0');
    EXPECT_EQ(raw.Read(25), want);
  }
  {
    // Wait-first: the server's first data only wakes the connect and is dropped.
    RawServer raw;
    TestChannel channel(secrets);
    Inbox inbox;
    // Runs on another thread because a wait-first connect blocks until the server's first data,
    // which this thread has to send.
    auto connected = std::async(std::launch::async, [&] { return channel.ConnectTo(raw.port, inbox.thread(), 1, 3000); });
    ASSERT_TRUE(raw.Accept());
    raw.Write("hello, not a packet");
    EXPECT_EQ(connected.get(), 1);
    // Written only after the connect has returned. Sent sooner, it could arrive together with the
    // first data and be dropped with it.
    raw.Write(PlainNotification(1, 211040, "first real"));
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.got[0].id, 211040u);
    EXPECT_EQ(inbox.got[0].body, "first real");
  }
  {
    RawServer raw;
    TestChannel channel(secrets);
    Inbox inbox;
    // The system completes the TCP handshake for a listening socket even though nobody calls
    // Accept, so it is the missing data, not the connect, that fails here after 50 ms.
    EXPECT_EQ(channel.ConnectTo(raw.port, inbox.thread(), 1, 50), 0) << "no first data in time";
    EXPECT_EQ(channel.GetSocket(), -1);
  }
}

}  // namespace
