/*
 * Exercises the socket layer over loopback, with real connections made and closed inside each
 * test. Helpers build a listener on a free port and a client with its accepted end; selects then
 * turn network events into messages that a recording window collects, or into direct handler
 * calls. Those are delivered while the selecting thread takes its messages, so a test waits for
 * the expected count before it compares the record, and adds a short wait to show that nothing
 * more comes. Tests close the sockets they make; the listener closes itself.
 */
#include "platform/sockets/sockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/messages/sync.h"
#include "pump_until.h"
#include "tests/platform/loop_thread.h"
#include "tests/platform/socket_pump.h"

namespace plat {
namespace {

using test::PumpFor;
using test::PumpUntil;
using test::SelectLog;
using test::SelectSeen;
using test::kSelectMsg;

// Port 0 lets the system pick a free port, which is read back so that clients can find it. The
// checks are EXPECT because a constructor cannot use ASSERT, which returns.
struct Listener {
  SOCKET s = kInvalidSocket;
  std::uint16_t port = 0;
  explicit Listener(int backlog = 8) {
    s = SocketCreate();
    EXPECT_TRUE(SocketBind(s, LoopbackAddress(0)));
    EXPECT_TRUE(SocketListen(s, backlog));
    SocketAddress a;
    EXPECT_TRUE(SocketGetName(s, &a));
    port = a.port;
  }
  ~Listener() { SocketClose(s); }
};

// Accepts one pending connection, waiting for it at most 3 s.
SOCKET AcceptOne(SOCKET listener) {
  SOCKET a = kInvalidSocket;
  // Each try stores its result in `a`, so after a time-out the function returns kInvalidSocket.
  qp_test::WaitUntil([&] { return (a = SocketAccept(listener)) != kInvalidSocket; }, qp_test::milliseconds(3000),
                     qp_test::milliseconds(10));
  return a;
}

// A connected pair: a client made here and the server end accepted from `l`.
std::pair<SOCKET, SOCKET> ConnectedPair(const Listener& l) {
  SOCKET c = SocketCreate();
  // The kernel completes the handshake from the listen queue before anyone accepts, so one thread
  // can connect and then accept. The caller closes both ends.
  EXPECT_TRUE(SocketConnectWait(c, LoopbackAddress(l.port), 2000));
  return {c, AcceptOne(l.s)};
}

int SendText(SOCKET s, const std::string& text) { return SocketSend(s, text.data(), static_cast<int>(text.size())); }

std::string RecvText(SOCKET s, int n) {
  std::string out(static_cast<size_t>(n), '\0');
  // One receive only; an error and the end of the stream both give an empty string, so a test that
  // must tell them apart calls SocketRecv.
  int r = SocketRecv(s, out.data(), n);
  out.resize(r > 0 ? static_cast<size_t>(r) : 0);
  return out;
}

TEST(Sockets, ConnectReportsConnectThenWriteAndAcceptReportsOnce) {
  Listener l;
  SelectLog w;
  ASSERT_TRUE(w.CreateMessageOnly());
  ASSERT_TRUE(AsyncSelect(l.s, w.handle(), kSelectMsg, FD_ACCEPT));
  SOCKET c = SocketCreate();
  ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_ALL_EVENTS));
  // The connect only starts here: kSocketError with WSAEWOULDBLOCK is the normal answer, and the
  // outcome comes as FD_CONNECT.
  EXPECT_EQ(SocketConnect(c, LoopbackAddress(l.port)), kSocketError);
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);

  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_WRITE) == 1 && w.count(l.s, FD_ACCEPT) == 1; }));
  // The thread is 0 because the comparison of SelectSeen leaves it out; the loop below checks it.
  std::vector<SelectSeen> want{{c, FD_CONNECT, 0, 0}, {c, FD_WRITE, 0, 0}};
  EXPECT_EQ(w.of(c), want);
  for (const SelectSeen& x : w.seen()) EXPECT_EQ(x.thread, GetCurrentThreadId());

  SOCKET a = SocketAccept(l.s);
  ASSERT_NE(a, kInvalidSocket);
  EXPECT_EQ(SocketAccept(l.s), kInvalidSocket);
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  // A second connection raises FD_ACCEPT again, since the accept re-enabled it.
  SOCKET c2 = SocketCreate();
  ASSERT_TRUE(SocketConnectWait(c2, LoopbackAddress(l.port), 2000));
  ASSERT_TRUE(PumpUntil([&] { return w.count(l.s, FD_ACCEPT) == 2; }));
  SocketClose(c2);
  SocketClose(a);
  SocketClose(c);
}

// A connected pair whose client end `c` reports its reads and its close to `w`.
class SocketReads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(c, a) = ConnectedPair(l);
    ASSERT_NE(a, kInvalidSocket);
    ASSERT_TRUE(w.CreateMessageOnly());
    ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_READ | FD_CLOSE));
  }
  Listener l;
  // The fixture closes neither end; each test closes both.
  SOCKET c = kInvalidSocket, a = kInvalidSocket;
  SelectLog w;
};

TEST_F(SocketReads, ReadIsReportedOncePerReceiveAndCloseOnlyAfterTheLastByte) {
  ASSERT_EQ(SendText(a, "hello"), 5);
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_READ) == 1; }));
  ASSERT_EQ(SendText(a, "world"), 5);
  PumpFor(50);
  EXPECT_EQ(w.count(c, FD_READ), 1) << "no new FD_READ before a receive";

  // Takes 3 of the 10 bytes waiting; the rest, from both sends, comes as one run of 7.
  EXPECT_EQ(RecvText(c, 3), "hel");
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_READ) == 2; })) << "data left: reported again";
  EXPECT_EQ(RecvText(c, 100), "loworld");
  char none;
  EXPECT_EQ(SocketRecv(c, &none, 1), kSocketError);
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);

  ASSERT_EQ(SendText(a, "bye"), 3);
  // The data and the end are now both waiting, which puts their order to the test.
  SocketClose(a);
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_READ) == 3; }));
  PumpFor(50);
  EXPECT_EQ(w.count(c, FD_CLOSE), 0) << "FD_CLOSE waits for the unread bytes";
  EXPECT_EQ(RecvText(c, 100), "bye");
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_CLOSE) == 1; }));
  EXPECT_EQ(w.of(c).back(), (SelectSeen{c, FD_CLOSE, 0, 0}));
  char b;
  // 0 is the end of the stream, unlike kSocketError above for an empty but open one; reading it
  // brings no second FD_CLOSE.
  EXPECT_EQ(SocketRecv(c, &b, 1), 0);
  PumpFor(30);
  EXPECT_EQ(w.count(c, FD_CLOSE), 1);
  SocketClose(c);
}

TEST_F(SocketReads, APeekLeavesTheBytesToBeReceivedAndReadsReportedAgain) {
  char buf[16];
  EXPECT_EQ(SocketPeek(c, buf, sizeof buf), kSocketError);
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  ASSERT_EQ(SendText(a, "hello"), 5);
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_READ) == 1; }));
  ASSERT_EQ(SocketPeek(c, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // A peek re-arms FD_READ as a receive does, so with 5 bytes left unread a second report follows
  // without new data.
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_READ) == 2; })) << "the bytes are still there: reported again";
  EXPECT_EQ(RecvText(c, 2), "he");
  EXPECT_EQ(RecvText(c, 100), "llo");
  SocketClose(a);
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_CLOSE) == 1; }));
  EXPECT_EQ(SocketPeek(c, buf, sizeof buf), 0) << "the peer's end, as a receive sees it";
  SocketClose(c);
}

TEST(Sockets, ResetAndRefusedConnectCarryTheirErrors) {
  SelectLog w;
  ASSERT_TRUE(w.CreateMessageOnly());
  {
    Listener l;
    auto [c, a] = ConnectedPair(l);
    ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_READ | FD_CLOSE));
    // Makes the close send a reset instead of an orderly end, so FD_CLOSE carries an error.
    ASSERT_TRUE(SocketSetAbortiveClose(a));
    SocketClose(a);
    ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_CLOSE) == 1; }));
    EXPECT_EQ(w.of(c).back().error, WSAECONNRESET);
    PumpFor(30);
    EXPECT_EQ(w.of(c).size(), 1u) << "nothing after the close";
    SocketClose(c);
  }
  // A port nobody listens on.
  SOCKET probe = SocketCreate();
  // Binding and closing yields a port number that was free a moment ago, so a connect to it is
  // refused.
  ASSERT_TRUE(SocketBind(probe, LoopbackAddress(0)));
  SocketAddress free_port;
  ASSERT_TRUE(SocketGetName(probe, &free_port));
  SocketClose(probe);

  SOCKET c = SocketCreate();
  ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_ALL_EVENTS));
  EXPECT_EQ(SocketConnect(c, free_port), kSocketError);
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_CONNECT) == 1; }));
  PumpFor(30);
  // A refused connect ends with this one event: no FD_WRITE or FD_CLOSE follows, although all
  // events were selected.
  std::vector<SelectSeen> want{{c, FD_CONNECT, WSAECONNREFUSED, 0}};
  EXPECT_EQ(w.of(c), want);
  SocketClose(c);

  SOCKET d = SocketCreate();
  EXPECT_FALSE(SocketConnectWait(d, free_port, 2000));
  EXPECT_EQ(GetLastSocketError(), WSAECONNREFUSED);
  SocketClose(d);
}

TEST(Sockets, ConnectThatHangsEndsAtItsTimeOut) {
  // A listener whose accept queue is full drops new handshakes, so their
  // connects hang as they would towards a silent host.
  Listener l(0);
  std::vector<SOCKET> fillers;
  bool hung = false;
  // How many connects a backlog of 0 lets through is up to the kernel, so up to 8 are tried until
  // one hangs. The fillers stay open to keep the queue full for the connect below.
  for (int i = 0; i < 8 && !hung; ++i) {
    SOCKET f = SocketCreate();
    fillers.push_back(f);
    auto start = std::chrono::steady_clock::now();
    if (!SocketConnectWait(f, LoopbackAddress(l.port), 150)) {
      EXPECT_EQ(GetLastSocketError(), WSAETIMEDOUT);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
      hung = true;
    }
  }
  ASSERT_TRUE(hung) << "the kernel accepted every connection; cannot make a connect hang";

  SelectLog w;
  ASSERT_TRUE(w.CreateMessageOnly());
  SOCKET c = SocketCreate();
  ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_ALL_EVENTS));
  auto start = std::chrono::steady_clock::now();
  // The call returns at once; the 100 ms run on and end in an FD_CONNECT that carries
  // WSAETIMEDOUT.
  EXPECT_EQ(SocketConnect(c, LoopbackAddress(l.port), 100), kSocketError);
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_CONNECT) == 1; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  PumpFor(30);
  std::vector<SelectSeen> want{{c, FD_CONNECT, WSAETIMEDOUT, 0}};
  EXPECT_EQ(w.of(c), want);
  char b = 'x';
  EXPECT_EQ(SocketSend(c, &b, 1), kSocketError);
  SocketClose(c);
  for (SOCKET f : fillers) SocketClose(f);
}

TEST(Sockets, SendThatWouldBlockOnAnotherThreadWakesTheOwnerWithWrite) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  // Small buffers at both ends let the send loop below fill the connection quickly.
  ASSERT_TRUE(SocketSetBufferSizes(c, 4096, 0));
  ASSERT_TRUE(SocketSetBufferSizes(a, 0, 4096));
  SelectLog* log = nullptr;
  Event first_write(true), second_write(true);
  // The window is made and selected on the owner's thread, since a select must come from its
  // window's thread; the sends below run on the test's thread.
  test::LoopThread owner(
      [&] {
        log = new SelectLog;
        (void)log->CreateMessageOnly();
        AsyncSelect(c, log->handle(), kSelectMsg, FD_WRITE);
      },
      [&] { delete log; });
  // The select on a connected socket reports that it can write.
  auto wait_writes = [&](int n) {
    // Polls the record instead of pumping, because the messages arrive on the owner's thread; the
    // log's mutex allows the reading.
    return qp_test::WaitUntil([&] { return log->count(c, FD_WRITE) >= n; }, qp_test::milliseconds(3000),
                              qp_test::milliseconds(10));
  };
  ASSERT_TRUE(wait_writes(1));

  std::vector<char> chunk(1024, 'z');
  long sent = 0;
  int r;
  while ((r = SocketSend(c, chunk.data(), static_cast<int>(chunk.size()))) > 0) sent += r;
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  EXPECT_GT(sent, 0);
  // Still the report from the select itself: a blocked send raises nothing until room appears.
  EXPECT_EQ(log->count(c, FD_WRITE), 1);

  long got = 0;
  std::vector<char> sink(65536);
  // Draining the other end makes that room. The inner loop empties what has arrived, the outer
  // wait allows for bytes still on their way.
  qp_test::WaitUntil([&] {
    int n;
    while ((n = SocketRecv(a, sink.data(), static_cast<int>(sink.size()))) > 0) got += n;
    return got >= sent;
  }, qp_test::milliseconds(1500), qp_test::milliseconds(5));
  EXPECT_EQ(got, sent);
  // The second FD_WRITE is owed to the send that would have blocked, and reaches the owner
  // although another thread sent.
  ASSERT_TRUE(wait_writes(2));
  for (const SelectSeen& x : log->seen()) EXPECT_EQ(x.thread, owner.id());
  owner.Quit();
  SocketClose(a);
  SocketClose(c);
}

TEST(Sockets, SelectBelongsToTheWindowsThreadAndCanBeStoppedAndRenewed) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  SelectLog w;
  ASSERT_TRUE(w.CreateMessageOnly());
  bool foreign = true;
  std::thread([&] { foreign = AsyncSelect(c, w.handle(), kSelectMsg, FD_READ); }).join();
  EXPECT_FALSE(foreign);
  EXPECT_FALSE(AsyncSelect(c, 0x7FFFFFF0u, kSelectMsg, FD_READ)) << "no such window";
  EXPECT_FALSE(AsyncSelect(12345, w.handle(), kSelectMsg, FD_READ));
  EXPECT_EQ(GetLastSocketError(), WSAENOTSOCK);

  ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_READ));
  // Window, message and events of 0 take the select back.
  ASSERT_TRUE(AsyncSelect(c, 0, 0, 0));
  ASSERT_EQ(SendText(a, "data"), 4);
  PumpFor(50);
  EXPECT_EQ(w.count(c, FD_READ), 0);
  // A new select reports what already holds.
  ASSERT_TRUE(AsyncSelect(c, w.handle(), kSelectMsg, FD_READ));
  ASSERT_TRUE(PumpUntil([&] { return w.count(c, FD_READ) == 1; }));
  // After close the handle is gone from the select.
  SocketClose(c);
  EXPECT_FALSE(AsyncSelect(c, w.handle(), kSelectMsg, FD_READ));
  EXPECT_FALSE(SocketClose(c));
  SocketClose(a);
}

// A select with a handler: the events of AsyncSelect as calls on the
// selecting thread, made while it waits for messages, with the same rules
// for reads and the end; a null handler ends them.
TEST(Sockets, SelectWithAHandlerCallsItFromTheThreadsWait) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  struct Seen {
    std::vector<std::pair<long, int>> events;
    ThreadId thread = 0;
    bool in_wait = false;
    bool outside_wait = false;
  } seen;
  seen.thread = GetCurrentThreadId();
  // One copy per thread: a call on another thread would find its own copy false and be noted as
  // outside the wait. Being static, it needs no capture, so the handler's state can come through
  // `context` alone.
  static thread_local bool t_waiting = false;
  auto handler = [](void* context, SOCKET, long event, int error) {
    auto* s = static_cast<Seen*>(context);
    s->events.emplace_back(event, error);
    (t_waiting ? s->in_wait : s->outside_wait) = true;
    if (GetCurrentThreadId() != s->thread) s->outside_wait = true;
  };
  ASSERT_TRUE(SocketSelectHandler(c, FD_READ | FD_CLOSE, handler, &seen));
  ASSERT_EQ(SendText(a, "ab"), 2);
  auto wait_for = [&](size_t n) {
    // 300 waits of 10 ms bound this to about 3 s; the flag is up only around WaitMessage, so a
    // call made at another moment shows.
    for (int i = 0; i < 300 && seen.events.size() < n; ++i) {
      t_waiting = true;
      WaitMessage(10);
      t_waiting = false;
    }
    return seen.events.size() >= n;
  };
  ASSERT_TRUE(wait_for(1));
  EXPECT_EQ(seen.events[0], std::make_pair(long{FD_READ}, 0));
  auto reads = [&] {
    size_t n = 0;
    for (const auto& [event, error] : seen.events) n += event == FD_READ;
    return n;
  };
  // Once per receive, as with messages.
  ASSERT_EQ(SendText(a, "cd"), 2);
  for (int i = 0; i < 5; ++i) WaitMessage(10);
  EXPECT_EQ(seen.events.size(), 1u);
  char buf[8];
  // A receive that leaves bytes behind is told of them again; one that took
  // them all hears of the next ones only.
  EXPECT_EQ(SocketRecv(c, buf, 3), 3);
  ASSERT_TRUE(wait_for(2));
  EXPECT_EQ(reads(), 2u);
  EXPECT_EQ(SocketRecv(c, buf, sizeof buf), 1);
  for (int i = 0; i < 5; ++i) WaitMessage(10);
  EXPECT_EQ(reads(), 2u);
  ASSERT_EQ(SendText(a, "ef"), 2);
  ASSERT_TRUE(wait_for(3));
  EXPECT_EQ(reads(), 3u);
  // The end comes after the last byte is read.
  SocketClose(a);
  // "ef" is still unread, so the end is held back and the count stays at 3.
  for (int i = 0; i < 5; ++i) WaitMessage(10);
  EXPECT_EQ(seen.events.size(), 3u) << "closed before its bytes were read";
  EXPECT_EQ(SocketRecv(c, buf, sizeof buf), 2);
  ASSERT_TRUE(wait_for(4));
  EXPECT_EQ(seen.events[3], std::make_pair(long{FD_CLOSE}, 0));
  EXPECT_TRUE(seen.in_wait);
  EXPECT_FALSE(seen.outside_wait);
  // No handler, no calls.
  ASSERT_TRUE(SocketSelectHandler(c, FD_READ | FD_CLOSE, nullptr, nullptr));
  ASSERT_TRUE(SocketSelectHandler(c, 0, handler, &seen));
  for (int i = 0; i < 5; ++i) WaitMessage(10);
  EXPECT_EQ(seen.events.size(), 4u);
  SocketClose(c);
}

// Reads held by a thread and lent until it next takes a message: the
// select's thread hears of bytes only once the lender looks at its queue,
// or at once when the lender has no queue, gives them back, or lets go
// after holding them again.
TEST(Sockets, LentReadsReachTheSelectWhenTheLenderNextTakesAMessage) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  SelectLog* log = nullptr;
  test::LoopThread owner(
      [&] {
        log = new SelectLog;
        (void)log->CreateMessageOnly();
        AsyncSelect(c, log->handle(), kSelectMsg, FD_READ | FD_CLOSE);
      },
      [&] { delete log; });
  auto reads_within = [&](int n, int ms) {
    return qp_test::WaitUntil([&] { return log->count(c, FD_READ) >= n; }, qp_test::milliseconds(ms),
                              qp_test::milliseconds(5));
  };
  char sink[64];
  // Each round: hold, bytes arrive, lend; then what ends the loan.
  struct Round {
    const char* name;
    bool lender_has_queue;
    std::function<void()> end;  // on the lender's thread, after the loan
    // True only where the lender has no queue to look at: lending then frees the reads at once.
    bool reported_before_end;
  };
  const Round rounds[] = {
      {"peek", true, [] { Msg m; (void)PeekMessage(m, PeekMode::kNoRemove); }, false},
      {"wait", true, [] { (void)WaitMessage(1); }, false},
      {"give back", true, [] { SocketGiveBackLentReads(); }, false},
      {"held again, let go", true, [c = c] { SocketHoldReads(c, true); SocketHoldReads(c, false); }, false},
      {"no queue", false, [] {}, true},
  };
  int expected = 0;
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.name);
    std::thread lender([&] {
      // Asking for the current queue gives this thread one; the last round does without.
      if (r.lender_has_queue) MessageQueue::Current();
      // Held before the send, so the owner cannot report the byte before it is lent.
      ASSERT_TRUE(SocketHoldReads(c, true));
      ASSERT_EQ(SendText(a, "x"), 1);
      ASSERT_TRUE(SocketHoldReadsUntilIdle(c));
      if (!r.reported_before_end) {
        // Slept, not waited with WaitMessage, since looking at the queue would end the loan.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(log->count(c, FD_READ), expected) << "reported while lent";
      }
      r.end();
      // Checked before the thread ends, because a lender's end gives the loan back too and would
      // hide a round that did not.
      EXPECT_TRUE(reads_within(expected + 1, 3000));
    });
    lender.join();
    ++expected;
    // Takes the round's byte, so that the next round starts empty and FD_READ can be reported
    // anew.
    ASSERT_EQ(SocketRecv(c, sink, sizeof sink), 1);
  }
  // A lender that ends gives its loan back as it goes.
  std::thread([&] {
    MessageQueue::Current();
    SocketHoldReads(c, true);
    ASSERT_EQ(SendText(a, "y"), 1);
    // Nothing here looks at the queue again, so the report below comes from the thread's end.
    SocketHoldReadsUntilIdle(c);
  }).join();
  EXPECT_TRUE(reads_within(expected + 1, 3000));
  owner.Quit();
  SocketClose(a);
  SocketClose(c);
}

TEST(Sockets, ReceiveThatWaitsTakesLateBytesEndsAtItsTimeOutOrAtShutdownAndLeavesOtherCallsNonBlocking) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  char buf[16] = {};
  // Bytes that come while it waits.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SendText(a, "late");
  });
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, 5000), 4);
  late.join();
  EXPECT_EQ(std::string(buf, 4), "late");
  // Nothing comes: the time-out, and no wait at all for a time-out of 0.
  struct Case {
    std::uint32_t timeout_ms;
    // Lower bounds sit up to 10 ms under the time-out to allow for coarse timers. Following 150
    // with 0 and then 300 shows that no call keeps the limit of the one before.
    int at_least_ms, below_ms;
  } cases[] = {{150, 140, 2000}, {0, 0, 100}, {300, 290, 2000}};
  for (const Case& k : cases) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, k.timeout_ms), kSocketError) << k.timeout_ms;
    EXPECT_EQ(GetLastSocketError(), WSAETIMEDOUT) << k.timeout_ms;
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(k.at_least_ms)) << k.timeout_ms;
    EXPECT_LT(took, std::chrono::milliseconds(k.below_ms)) << k.timeout_ms;
  }
  // The plain receive still never waits once a receive has.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SocketRecv(c, buf, sizeof buf), kSocketError);
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  // Another thread ends a wait without limit.
  std::thread ender([c = c] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Shut down for reading from outside, the waiting receive returns 0 as at the end of a stream;
    // with kInfinite nothing else here would end it.
    SocketShutdownReads(c);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, kInfinite), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  ender.join();
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, kInfinite), 0) << "and every later one";
  SocketClose(c);
  SocketClose(a);
}

// After a receive that timed out, the peer closing is told apart from a
// second time-out.
TEST(Sockets, AReceiveEndedByThePeerClosingIsNoTimeOut) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  char buf[16] = {};
  // Leaves WSAETIMEDOUT behind as the last error, which the next receive must not hand on.
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, 50), kSocketError);
  ASSERT_EQ(GetLastSocketError(), WSAETIMEDOUT);
  std::thread closer([a = a] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SocketClose(a);
  });
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, 5000), 0);
  // The return of 0 is the end; the last error is cleared, so the old time-out is not mistaken for
  // this one's result.
  EXPECT_EQ(GetLastSocketError(), 0);
  closer.join();
  SocketClose(c);
}

// A half close: the peer reads the bytes sent before it and then the end,
// and what the peer sends afterwards still arrives.
TEST(Sockets, AHalfCloseEndsTheStreamAfterItsBytesAndStillReads) {
  Listener l;
  auto [c, a] = ConnectedPair(l);
  ASSERT_EQ(SocketSend(a, "tail", 4), 4);
  // Ends only the sending direction of `a`; its receiving side stays open for "back" below.
  ASSERT_TRUE(SocketShutdownWrites(a));
  char buf[16] = {};
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, 5000), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
  EXPECT_EQ(SocketRecvWait(c, buf, sizeof buf, 5000), 0) << "the end after the bytes";
  ASSERT_EQ(SocketSend(c, "back", 4), 4);
  EXPECT_EQ(SocketRecvWait(a, buf, sizeof buf, 5000), 4);
  EXPECT_EQ(std::string(buf, 4), "back");
  EXPECT_EQ(SocketSend(a, "more", 4), kSocketError) << "no sending after it";
  SocketClose(c);
  SocketClose(a);
}

}  // namespace
}  // namespace plat
