#pragma once
// Non-blocking TCP sockets with Winsock's results, and its asynchronous select:
// readiness (connect, read, write, accept, close, with an error code) arrives
// as a message posted to a chosen window, carried by the wait of the window's
// thread's message queue.
//
// Notifications follow Winsock's rules so that code written against them
// works unchanged:
// - FD_CONNECT once when a connect ends (error 0 or the reason), then FD_WRITE
//   when it succeeded.
// - FD_READ once when data is there; the next one only after a receive call
//   (any outcome) and while data is still there.
// - FD_WRITE after a connect or accept, when a select is set on a connected
//   socket, and after a send that would block once room is free again.
// - FD_ACCEPT once per pending connection; re-enabled by an accept call.
// - FD_CLOSE once, when the peer closed and every byte before it was read
//   (error 0), or at once on a reset (WSAECONNRESET).
// The message's wParam is the socket, lParam the event in the low word and the
// error in the high word (MakeSelectReply).
//
// Every socket here is non-blocking: connect never blocks; SocketConnectWait
// waits on the calling thread for at most its time-out. Send and receive
// answer -1 with WSAEWOULDBLOCK when they cannot go on.
#include <cstddef>
#include <cstdint>

#include "platform/messages/win_messages.h"

namespace plat {

using SOCKET = int;
constexpr SOCKET kInvalidSocket = -1;
constexpr int kSocketError = -1;

// Notification bits.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;  // never raised: out-of-band data is not used
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr long FD_ALL_EVENTS = 0x3F;

// Socket error codes.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;

constexpr LPARAM MakeSelectReply(long event, int error) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(event) & 0xFFFFu) |
                             ((static_cast<std::uint32_t>(error) & 0xFFFFu) << 16));
}
constexpr long SelectEvent(LPARAM lParam) { return static_cast<long>(lParam & 0xFFFF); }
constexpr int SelectError(LPARAM lParam) { return static_cast<int>((lParam >> 16) & 0xFFFF); }

// The error of the calling thread's last failed socket call.
int GetLastSocketError();
void SetLastSocketError(int error);

// An IPv4 address in network byte order and a port in host order.
struct SocketAddress {
  std::uint32_t ip_be = 0;
  std::uint16_t port = 0;
};
// 127.0.0.1 with the given port.
SocketAddress LoopbackAddress(std::uint16_t port);

// A non-blocking TCP socket (no delay on small writes: the game's requests are
// small and wait for their answer).
SOCKET SocketCreate();
// Ends the socket's select and closes it. Messages already posted stay posted.
bool SocketClose(SOCKET s);
bool SocketBind(SOCKET s, const SocketAddress& address);
bool SocketListen(SOCKET s, int backlog);
// A connected non-blocking socket, or kInvalidSocket (WSAEWOULDBLOCK when none
// is pending). Re-enables FD_ACCEPT.
SOCKET SocketAccept(SOCKET s, SocketAddress* peer = nullptr);
// Starts a connect and answers -1: WSAEWOULDBLOCK when it goes on (its end
// arrives as FD_CONNECT), another error when it cannot start. With a
// time-out (ms, 0 for none) a connect still running then is given up and
// FD_CONNECT carries WSAETIMEDOUT.
int SocketConnect(SOCKET s, const SocketAddress& target, std::uint32_t timeout_ms = 0);
// Connects, waiting on the calling thread for at most `timeout_ms`
// (WSAETIMEDOUT when it passes; the attempt is then given up).
bool SocketConnectWait(SOCKET s, const SocketAddress& target, std::uint32_t timeout_ms);
// Bytes taken (possibly fewer than n), or -1.
int SocketSend(SOCKET s, const void* data, int n);
// One piece of a gathered send.
struct SocketSlice {
  const void* data;
  std::size_t size;
};
constexpr int kSocketMaxSlices = 1024;
// Sends up to kSocketMaxSlices pieces in order in one call, as SocketSend
// does with one.
int SocketSendGather(SOCKET s, const SocketSlice* slices, int count);
// Bytes read, 0 when the peer closed, or -1. Re-enables FD_READ.
int SocketRecv(SOCKET s, void* data, int n);
// As SocketRecv, but the bytes stay to be received: a look at what came
// before deciding how much of it to take.
int SocketPeek(SOCKET s, void* data, int n);
// As SocketRecv, but waits for the first bytes for at most `timeout_ms`
// (kInfinite: no limit), failing with WSAETIMEDOUT: for a thread that reads
// its own replies, one call where a wait and a receive would take two. The
// socket's other calls never wait all the same. SocketShutdownReads ends
// the wait at once.
int SocketRecvWait(SOCKET s, void* data, int n, std::uint32_t timeout_ms);
// Ends the socket's reading, from any thread: a receive waiting on it
// returns 0 at once, and so does every later one.
bool SocketShutdownReads(SOCKET s);
// Ends the socket's sending with the orderly end (a half close): the peer
// reads what was sent and then the end, and this socket still reads what
// the peer sends, where a close would answer that with a reset.
bool SocketShutdownWrites(SOCKET s);
bool SocketGetName(SOCKET s, SocketAddress* out);
bool SocketGetPeerName(SOCKET s, SocketAddress* out);
// Kernel buffer sizes in bytes; 0 leaves one as it is.
bool SocketSetBufferSizes(SOCKET s, int send_bytes, int receive_bytes);
// Holds small writes back until uncorked, so that the packets of one message
// leave (and wake the peer) together.
bool SocketSetCork(SOCKET s, bool on);
// Closing sends a reset instead of the orderly end (tests, fault injection).
bool SocketSetAbortiveClose(SOCKET s);
// Probes a silent peer after `idle_s` seconds, every `interval_s`, and gives
// the connection up (FD_CLOSE with an error) after `count` unanswered probes:
// a peer whose machine went away never sends its end.
bool SocketSetKeepAlive(SOCKET s, int idle_s, int interval_s, int count);
// Bytes that a receive would return now, or -1.
int SocketPending(SOCKET s);
// The calling thread reads the socket itself for a while (a request waiting
// for its reply): FD_READ, and the FD_CLOSE that waits for the reads, are
// held back meanwhile, so that the select's thread is not woken for bytes
// another thread takes. Letting go reports what holds then, as usual.
bool SocketHoldReads(SOCKET s, bool hold);
// Lets go of held reads once the calling thread next takes a message, peeks
// or waits for one (or ends); at once on a thread that has no message queue.
// For the thread the reads' notifications are posted to, which cannot see
// them before then anyway: a request that follows meanwhile holds them again
// without touching the select. SocketGiveBackLentReads lets go of this
// thread's lent reads now (before it waits for another thread to read).
bool SocketHoldReadsUntilIdle(SOCKET s);
void SocketGiveBackLentReads();
// Waits on the calling thread until the socket can be read (`for_write`
// false) or written, for at most `timeout_ms`: for peers that have no
// message loop (tests, benchmarks, simple tools).
bool SocketWait(SOCKET s, bool for_write, std::uint32_t timeout_ms);

// Posts `message` to `hwnd` for each event of `events` (FD_ bits); events 0
// (or hwnd 0) stops the notifications. Called on the window's own thread,
// since that thread's queue carries the wait; a later call replaces the
// earlier one and re-enables every event, as Winsock does.
bool AsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);
// As AsyncSelect, but each event is a call of `handler` on the calling
// thread, made from inside its wait for messages (GetMessage, PeekMessage,
// Wait) where AsyncSelect would post: for a thread that serves sockets and
// nothing that minds being called from there (a server), one call per event
// instead of a post, a take and a dispatch. The handler may close the
// socket or select it anew. A null handler stops the notifications.
using SocketHandler = void (*)(void* context, SOCKET s, long event, int error);
bool SocketSelectHandler(SOCKET s, long events, SocketHandler handler, void* context);

}  // namespace plat
