/*
 * Exercises AsyncSocket over loopback connections and records every handler call with its error
 * and thread. Each test connects a client to a listener whose OnAccept passes the connection to a
 * server object, then pumps messages until the expected calls have come in. Handlers are delivered
 * by the message loop of the thread that created or attached the socket, so waiting without
 * pumping would not bring them. The second test moves a connected handle to a worker thread and
 * checks that its events follow it there.
 */
#include "platform/sockets/async_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messages/sync.h"
#include "tests/platform/loop_thread.h"
#include "tests/platform/socket_pump.h"

namespace plat {
namespace {

using test::PumpFor;
using test::PumpUntil;

// Records which handler ran, with its error and thread.
class ProbeSocket : public AsyncSocket {
 public:
  struct Call {
    char what;  // r w a c x
    int error;
    ThreadId thread;
  };
  // Filled without a lock on the thread that runs the handlers; another thread may read it only
  // after joining that one.
  std::vector<Call> calls;
  std::string received;
  AsyncSocket* accept_into = nullptr;
  Event* on_receive = nullptr;

  int count(char what) const {
    int n = 0;
    for (const Call& c : calls) n += c.what == what;
    return n;
  }

 protected:
  void OnReceive(int error) override {
    calls.push_back({'r', error, GetCurrentThreadId()});
    char buf[256];
    int n = Receive(buf, sizeof buf);
    if (n > 0) received.append(buf, static_cast<size_t>(n));
    // Signalled last, so a waiter that wakes up finds the bytes already received.
    if (on_receive) on_receive->Set();
  }
  void OnSend(int error) override { calls.push_back({'w', error, GetCurrentThreadId()}); }
  void OnAccept(int error) override {
    calls.push_back({'a', error, GetCurrentThreadId()});
    if (accept_into) Accept(*accept_into);
  }
  void OnConnect(int error) override { calls.push_back({'c', error, GetCurrentThreadId()}); }
  void OnClose(int error) override { calls.push_back({'x', error, GetCurrentThreadId()}); }
};

TEST(AsyncSocket, HandlersRunOnTheCreatingThreadThroughItsHiddenWindow) {
  ProbeSocket listener, server, client;
  listener.accept_into = &server;
  ASSERT_TRUE(listener.Create());
  // Port 0 lets the system pick a free port, and SocketGetName then reads back which one the
  // client has to connect to.
  ASSERT_TRUE(listener.Bind(LoopbackAddress(0)));
  ASSERT_TRUE(listener.Listen());
  SocketAddress where;
  ASSERT_TRUE(SocketGetName(listener.handle(), &where));

  ASSERT_TRUE(client.Create());
  // The connect does not block: it returns false with WSAEWOULDBLOCK, and the outcome arrives
  // later through OnConnect.
  EXPECT_FALSE(client.Connect(where));
  EXPECT_EQ(AsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  // Waits for both ends, because the client's write event and the listener's accept may arrive in
  // either order.
  ASSERT_TRUE(PumpUntil([&] { return client.count('w') == 1 && server.handle() != kInvalidSocket; }));
  ASSERT_EQ(client.calls.size(), 2u);
  EXPECT_EQ(client.calls[0].what, 'c');
  EXPECT_EQ(client.calls[0].error, 0);
  EXPECT_EQ(client.calls[1].what, 'w');

  ASSERT_EQ(server.Send("ping", 4), 4);
  ASSERT_TRUE(PumpUntil([&] { return client.received == "ping"; }));
  server.Close();
  server.Close();  // again: nothing happens
  ASSERT_TRUE(PumpUntil([&] { return client.count('x') == 1; }));
  EXPECT_EQ(client.calls.back().error, 0);
  for (const auto& c : client.calls) EXPECT_EQ(c.thread, GetCurrentThreadId());
}

TEST(AsyncSocket, DetachedHandleReportsToTheObjectThatAttachesIt) {
  ProbeSocket listener, server, client;
  listener.accept_into = &server;
  ASSERT_TRUE(listener.Create());
  ASSERT_TRUE(listener.Bind(LoopbackAddress(0)));
  ASSERT_TRUE(listener.Listen());
  SocketAddress where;
  ASSERT_TRUE(SocketGetName(listener.handle(), &where));
  ASSERT_TRUE(client.Create());
  (void)client.Connect(where);
  ASSERT_TRUE(PumpUntil([&] { return client.count('w') == 1 && server.handle() != kInvalidSocket; }));

  // Detach hands the open handle over without closing it and leaves the client with an invalid
  // one, so the connection lives on.
  SOCKET s = client.Detach();
  ASSERT_NE(s, kInvalidSocket);
  EXPECT_EQ(client.handle(), kInvalidSocket);
  ProbeSocket moved;
  Event got(true);
  moved.on_receive = &got;
  {
    // Attaching inside the worker is what ties the handlers to that thread, as the id check below
    // requires.
    test::LoopThread worker([&] { (void)moved.Attach(s); }, [&] { moved.Close(); });
    ASSERT_EQ(server.Send("over", 4), 4);
    EXPECT_EQ(got.Wait(10000), WaitResult::kSignaled);
    ThreadId worker_id = worker.id();
    worker.Quit();  // joins: the worker's writes are visible from here
    EXPECT_EQ(moved.received, "over");
    EXPECT_EQ(moved.count('w'), 1) << "a new select on a connected socket reports write";
    for (const auto& c : moved.calls) EXPECT_EQ(c.thread, worker_id);
  }
  // Keeps this thread's loop running for a while, so that a stray notification to the old object
  // would have had time to show up.
  PumpFor(30);
  EXPECT_EQ(client.count('r'), 0) << "the old object hears nothing more";
}

}  // namespace
}  // namespace plat
