/*
 * Carries window messages between processes of one user over Unix seqpacket sockets, using the
 * socket file names as the directory of reachable windows. Publish binds a socket and starts a
 * thread in Main, which accepts connections and gives each readable one to State::Handle; that
 * checks the record, then posts it or sends it to the window and answers. Senders go through
 * ConnectTo, which looks the handle up in the folder on every call. The link object and its thread
 * share State through a shared_ptr, so the thread can outlive the object when the destructor has
 * to detach it.
 */
#include "platform/system/hall_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/messages/message_queue.h"
#include "platform/messages/random.h"

namespace plat {

namespace {

// PutWord stores the low byte first, so a packet starts with the bytes 51 50 48 4C, which read as
// the text beside this value.
constexpr std::uint32_t kMagic = 0x4C485051;  // "QPHL"
constexpr std::uint32_t kKindPost = 1;
constexpr std::uint32_t kKindCopy = 2;
constexpr std::size_t kHeaderSize = 32;
// Three words: the magic, 1 when the window handled the record (else 0), and the window's result.
constexpr std::size_t kReplySize = 12;
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxClassName = 64;
constexpr std::uint32_t kDefaultDeliveryMs = 10000;

// The record's head in wire order: eight 32-bit words, which is where kHeaderSize gets its 32
// bytes. PutHeader and GetHeader both rely on this order, so a change here must be made in both,
// and in both programs.
struct Header {
  std::uint32_t magic, kind, from, to, message, wparam, lparam, data_word;
};

void PutWord(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetWord(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutHeader(std::uint8_t* p, const Header& h) {
  const std::uint32_t words[8] = {h.magic, h.kind, h.from, h.to, h.message, h.wparam, h.lparam, h.data_word};
  for (int i = 0; i < 8; ++i) PutWord(p + 4 * i, words[i]);
}
Header GetHeader(const std::uint8_t* p) {
  return Header{GetWord(p),      GetWord(p + 4),  GetWord(p + 8),  GetWord(p + 12),
                GetWord(p + 16), GetWord(p + 20), GetWord(p + 24), GetWord(p + 28)};
}

// The name becomes the last part of a socket's file name. Refusing '/' keeps the path inside the
// folder, and refusing '.' keeps the dots between handle, pid and class unambiguous.
bool ValidClassName(std::string_view name) {
  if (name.empty() || name.size() > kMaxClassName) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

struct Entry {
  std::uint32_t handle = 0;
  int pid = 0;
  std::string class_name;
  std::string path;
};

// Signal 0 delivers nothing and just tests for the process; EPERM means it exists under another
// user. Zero and negative ids are ruled out first because kill would take them as process groups.
bool ProcessAlive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Live entries matching `handle` (0: any) and `class_name` (empty: any); the
// sockets of processes that are gone are removed on the way.
std::vector<Entry> ListEntries(std::uint32_t handle, std::string_view class_name) {
  std::vector<Entry> found;
  std::optional<std::string> folder = HallLinkFolder();
  if (!folder) return found;
  DIR* dir = opendir(folder->c_str());
  if (!dir) return found;
  while (dirent* d = readdir(dir)) {
    unsigned h = 0;
    int pid = 0;
    int used = 0;
    // "4000001f.812.Hall" gives h = 0x4000001f, pid = 812 and used = 13, the offset of "Hall". %n
    // does not count in sscanf's result, so used staying 0 is what reveals a missing second dot.
    // The folder's own "." and ".." fail here too.
    if (std::sscanf(d->d_name, "%8x.%d.%n", &h, &pid, &used) != 2 || used <= 0) continue;
    std::string_view cls = d->d_name + used;
    if (!ValidClassName(cls)) continue;
    // The filters run before the liveness test, so a search removes the dead sockets that match it
    // and leaves the others.
    if (handle && h != handle) continue;
    if (!class_name.empty() && cls != class_name) continue;
    Entry e{h, pid, std::string(cls), *folder + "/" + d->d_name};
    if (!ProcessAlive(pid)) {
      unlink(e.path.c_str());
      continue;
    }
    found.push_back(std::move(e));
  }
  closedir(dir);
  return found;
}

std::optional<Entry> FindEntry(std::uint32_t handle) {
  // ListEntries takes 0 as "any handle", so without this test a search for no window would return
  // some window.
  if (handle == 0) return std::nullopt;
  std::vector<Entry> e = ListEntries(handle, {});
  if (e.empty()) return std::nullopt;
  return e.front();
}

// The kernel recorded these ids when the peer called connect or listen; they are not something the
// peer writes into its record.
bool PeerCredentials(int fd, ucred* cred) {
  socklen_t len = sizeof(*cred);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof(*cred);
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // The path must be shorter than sun_path, so that the zeroed rest of the field ends it with a
  // NUL.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

using SteadyClock = std::chrono::steady_clock;

int RemainingMs(SteadyClock::time_point deadline) {
  // A deadline already passed gives 0, because poll takes a negative time as "wait for ever".
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Connects to a live published window whose process is the one that made it.
// `busy` is set when the window is there but takes no more connections now.
int ConnectTo(std::uint32_t to, bool* busy = nullptr) {
  if (busy) *busy = false;
  std::optional<Entry> e = FindEntry(to);
  sockaddr_un addr;
  if (!e || !FillAddress(e->path, &addr)) return -1;
  // A seqpacket socket keeps record boundaries: one send arrives as one recvmsg, and Handle
  // derives the body's size from that.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    // A non-blocking connect to a Unix socket fails with EAGAIN when the listener's queue is full.
    // errno is read before unlink and close, which may change it.
    if (busy) *busy = errno == EAGAIN;
    // Nobody listens there any more (its process id was given to another).
    if (errno == ECONNREFUSED) unlink(e->path.c_str());
    close(fd);
    return -1;
  }
  ucred cred{};
  // The listener's process must be the one named in the file name, otherwise the handle would
  // stand for a window of some other process.
  if (!PeerCredentials(fd, &cred) || cred.uid != geteuid() || cred.pid != e->pid) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendPacket(int fd, const std::vector<std::uint8_t>& packet, SteadyClock::time_point deadline) {
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
    // program. EINTR tries again at once, while EAGAIN waits for room until the deadline.
    ssize_t n = send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(packet.size())) return true;
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return false;
    pollfd p{fd, POLLOUT, 0};
    if (errno == EAGAIN && poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
  }
}

std::vector<std::uint8_t> MakePacket(const Header& h, const void* data, std::size_t size) {
  std::vector<std::uint8_t> packet(kHeaderSize + size);
  PutHeader(packet.data(), h);
  // A post has no body and passes a null pointer with size 0, so the copy is skipped.
  if (size) std::memcpy(packet.data() + kHeaderSize, data, size);
  return packet;
}

}  // namespace

std::optional<std::string> HallLinkFolder(std::string* error) {
  std::string path;
  if (const char* dir = std::getenv("QP_HALL_LINK_DIR"); dir && *dir) {
    path = dir;
  } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    path = std::string(run) + "/qp-hall-link";
  } else {
    path = "/tmp/qp-hall-link-" + std::to_string(geteuid());
  }
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  };
  // An existing folder is fine, since the checks below apply to it just as to a new one. Just the
  // last part of the path is made; a missing parent is a failure.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  // lstat does not follow a symbolic link, so a link put in the folder's place is seen as a link
  // and refused as "not a folder".
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail("not a folder");
  if (st.st_uid != geteuid()) return fail("owned by another user");
  // Any permission bit for group or others refuses the folder: 0755 & 077 leaves 055, while 0700
  // leaves 0.
  if (st.st_mode & 077) return fail("open to other users");
  return path;
}

struct HallLink::State {
  std::uint32_t handle = 0;
  HWND window = 0;
  int listen_fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  std::string path;
  std::atomic<bool> stop{false};
  // 0 when nothing is being delivered. The destructor compares it with its own thread to choose
  // between joining and detaching.
  std::atomic<ThreadId> delivering_to{0};  // the thread a record is being sent to
  std::atomic<std::uint32_t> accept_only{0};
  // Tells an empty list given to AcceptPostsOf, which takes no posts at all, from the default,
  // which takes every post.
  std::atomic<bool> posts_limited{false};
  std::mutex posts_mu;  // guards posts_taken
  std::vector<UINT> posts_taken;
  std::atomic<std::uint32_t> delivery_timeout_ms{kDefaultDeliveryMs};
  std::mutex mu;  // guards on_refused
  std::function<void(const std::string&)> on_refused;
  std::thread thread;

  // Runs when the last holder lets go, be it the HallLink or its thread, so the descriptors stay
  // open as long as Main may poll them.
  ~State() {
    for (int fd : {listen_fd, wake_read, wake_write})
      if (fd >= 0) close(fd);
  }
  void Refuse(const std::string& why) {
    std::string text = "hall link: " + why;
    std::function<void(const std::string&)> handler;
    {
      std::lock_guard<std::mutex> lock(mu);
      // Copied out so that the handler runs without the lock and may itself call
      // SetRefusalHandler.
      handler = on_refused;
    }
    if (handler)
      handler(text);
    else
      std::fprintf(stderr, "%s\n", text.c_str());
  }
  void Handle(int fd);
};

std::unique_ptr<HallLink> HallLink::Publish(HWND window, std::string_view class_name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<HallLink> {
    if (error) *error = why;
    return nullptr;
  };
  if (!ValidClassName(class_name)) return fail("bad window class name");
  if (!IsWindow(window)) return fail("not a window");
  std::optional<std::string> folder = HallLinkFolder(error);
  if (!folder) return nullptr;

  auto state = std::make_shared<State>();
  state->window = window;
  // The pipe exists to wake the link's thread: Main polls without a time limit, and the destructor
  // writes a byte here to end that wait.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  state->wake_read = pipe_fds[0];
  state->wake_write = pipe_fds[1];
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  state->listen_fd = fd;
  for (int attempt = 0; attempt < 16 && state->handle == 0; ++attempt) {
    // Handles fall in 0x40000000 to 0x7FFFFFFF: a random 0xC0000012 is masked to 0x00000012 and
    // becomes 0x40000012. So a handle is never 0, which means "no window" throughout.
    std::uint32_t handle = 0x40000000u | (GetRandom().Next32() & 0x3FFFFFFFu);
    // bind refuses just an identical path, and another process's socket with this handle has a
    // different pid in its name, so the folder has to be searched as well.
    if (!ListEntries(handle, {}).empty()) continue;
    char name[128];
    std::snprintf(name, sizeof(name), "%08" PRIx32 ".%d.", handle, static_cast<int>(getpid()));
    std::string path = *folder + "/" + name + std::string(class_name);
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return fail(path + ": path too long for a socket");
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      if (errno == EADDRINUSE) continue;
      return fail(path + ": " + std::strerror(errno));
    }
    state->handle = handle;
    state->path = path;
  }
  if (state->handle == 0) return fail("no free window handle");
  if (listen(fd, 16) != 0) {
    // Closing a Unix socket leaves its file behind, and no HallLink exists yet whose destructor
    // would remove it.
    unlink(state->path.c_str());
    return fail(std::string("listen: ") + std::strerror(errno));
  }
  std::unique_ptr<HallLink> link(new HallLink);
  link->handle_ = state->handle;
  link->window_ = window;
  link->state_ = state;
  state->thread = std::thread(&HallLink::Main, state);
  return link;
}

HallLink::~HallLink() {
  if (!state_) return;
  // The file goes first so that new senders no longer find the window. stop is set before the byte
  // is written, so the woken thread sees it.
  unlink(state_->path.c_str());
  state_->stop = true;
  [[maybe_unused]] ssize_t n = write(state_->wake_write, "x", 1);
  // The link's thread may be waiting for this very thread to take a record;
  // then it ends by itself once that is over.
  if (state_->delivering_to == GetCurrentThreadId())
    state_->thread.detach();
  else
    state_->thread.join();
}

void HallLink::AcceptOnlyFrom(std::uint32_t sender) { state_->accept_only = sender; }

void HallLink::AcceptPostsOf(std::vector<UINT> messages) {
  std::lock_guard<std::mutex> lock(state_->posts_mu);
  state_->posts_taken = std::move(messages);
  // Set after the list and under the same lock: once Handle sees the flag, it waits for the lock
  // and finds the new list.
  state_->posts_limited = true;
}

void HallLink::SetRefusalHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->on_refused = std::move(handler);
}

void HallLink::SetDeliveryTimeout(std::uint32_t ms) { state_->delivery_timeout_ms = ms; }

void HallLink::Main(std::shared_ptr<State> s) {
  // Connections that have not sent their record yet, oldest first.
  std::vector<int> connections;
  while (!s->stop) {
    // Slots 0 and 1 are the wake pipe and the listener; connections start at index 2, which the
    // loop below counts on.
    std::vector<pollfd> fds = {{s->wake_read, POLLIN, 0}, {s->listen_fd, POLLIN, 0}};
    for (int fd : connections) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (s->stop) break;
    std::vector<int> ready;
    for (size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents) ready.push_back(fds[i].fd);
    for (int fd : ready) {
      // Handle closes the descriptor on every path, and the kernel may reuse its number for the
      // next accepted connection, so it leaves the list first. Ready connections not reached
      // because of stop are still listed and get closed at the end.
      std::erase(connections, fd);
      s->Handle(fd);
      if (s->stop) break;
    }
    if (fds[1].revents & POLLIN) {
      // Empties the listener's queue; the non-blocking accept4 fails once nobody is waiting.
      for (;;) {
        int fd = accept4(s->listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        ucred cred{};
        if (!PeerCredentials(fd, &cred) || cred.uid != geteuid()) {
          s->Refuse("a peer of another user was turned away");
          close(fd);
          continue;
        }
        // With 64 connections held, the oldest silent one is closed to make room, so peers that
        // connect and send nothing cannot use up the descriptors.
        if (connections.size() >= kMaxConnections) {
          close(connections.front());
          connections.erase(connections.begin());
        }
        connections.push_back(fd);
      }
    }
  }
  for (int fd : connections) close(fd);
}

void HallLink::State::Handle(int fd) {
  // Room for the longest legal record, 32 + 131072 = 131104 bytes; anything longer comes back cut
  // and marked MSG_TRUNC.
  std::vector<std::uint8_t> packet(kHeaderSize + kMaxLinkData);
  iovec io{packet.data(), packet.size()};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
  ucred cred{};
  bool have_cred = PeerCredentials(fd, &cred);
  // Closing without a reply is itself an answer: a waiting SendRemoteCopyData reads the end of the
  // connection and returns false at once, not at its time limit.
  auto drop = [&](const std::string& why) {
    if (!why.empty()) Refuse(why);
    close(fd);
  };
  // A peer that closed without sending, as RemoteWindowExists does, is no error and is not
  // reported.
  if (n <= 0) return drop("");
  if (msg.msg_flags & MSG_TRUNC) return drop("a record longer than the link carries");
  if (static_cast<std::size_t>(n) < kHeaderSize) return drop("a record without its head");
  Header h = GetHeader(packet.data());
  // Cannot wrap, since shorter records were dropped above; a record of 42 bytes has a body of 10.
  std::size_t body = static_cast<std::size_t>(n) - kHeaderSize;
  if (h.magic != kMagic || h.to != handle || (h.kind != kKindPost && h.kind != kKindCopy) ||
      (h.kind == kKindPost && body != 0))
    return drop("a malformed record");
  if (!have_cred || cred.uid != geteuid()) return drop("a peer of another user");
  std::uint32_t only = accept_only;
  if (only && h.from != only) {
    char why[80];
    std::snprintf(why, sizeof(why), "a record from window %08" PRIx32 ", not from %08" PRIx32, h.from, only);
    return drop(why);
  }
  // The handle in the record is just a number the peer wrote, so its entry must name the peer's
  // own process: a handle published by process 812 is dropped when process 900 sends it. A record
  // with 0 here names no sender and skips this test.
  if (h.from) {
    std::optional<Entry> sender = FindEntry(h.from);
    if (!sender || sender->pid != cred.pid) return drop("a record whose sender is not the peer's window");
  }

  if (h.kind == kKindPost) {
    if (posts_limited) {
      bool taken;
      {
        // Not held while the refusal handler runs: it takes the owner's locks.
        std::lock_guard<std::mutex> lock(posts_mu);
        taken = std::find(posts_taken.begin(), posts_taken.end(), h.message) != posts_taken.end();
      }
      if (!taken) {
        char why[80];
        std::snprintf(why, sizeof(why), "a posted message %#" PRIx32 " this window does not take", h.message);
        return drop(why);
      }
    }
    close(fd);
    // lparam is widened as a signed number, so 0xFFFFFFFF arrives as -1.
    PostMessage(window, h.message, h.wparam, static_cast<LPARAM>(static_cast<std::int32_t>(h.lparam)));
    return;
  }
  COPYDATASTRUCT cds;
  cds.dwData = h.data_word;
  cds.cbData = static_cast<std::uint32_t>(body);
  cds.lpData = packet.data() + kHeaderSize;
  cds.sender = h.from;
  LRESULT result = 0;
  // Set before the send, because the window's handling of this record may destroy the link on that
  // very thread.
  delivering_to = GetWindowThreadId(window);
  // A sender that gave up already gets nothing delivered.
  pollfd gone{fd, POLLRDHUP, 0};
  bool handled = !stop && !(poll(&gone, 1, 0) > 0 && (gone.revents & (POLLRDHUP | POLLHUP))) &&
                 SendMessageTimeout(window, WM_COPYDATA, h.wparam, reinterpret_cast<LPARAM>(&cds),
                                    delivery_timeout_ms.load(), &result);
  delivering_to = 0;
  std::uint8_t reply[kReplySize];
  PutWord(reply, kMagic);
  PutWord(reply + 4, handled ? 1 : 0);
  PutWord(reply + 8, static_cast<std::uint32_t>(result));
  // MSG_DONTWAIT keeps a sender that does not read from holding up the link's thread; a lost reply
  // is not reported.
  [[maybe_unused]] ssize_t sent = send(fd, reply, sizeof(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

bool RemoteWindowExists(std::uint32_t handle) {
  bool busy = false;
  int fd = ConnectTo(handle, &busy);
  // A window whose queue is full still exists, although no connection could be made.
  if (fd < 0) return busy;
  // An empty connection: the window's link drops it without a word.
  close(fd);
  return true;
}

std::uint32_t FindRemoteWindow(std::string_view class_name) {
  if (!ValidClassName(class_name)) return 0;
  std::vector<Entry> e = ListEntries(0, class_name);
  return e.empty() ? 0 : e.front().handle;
}

bool PostRemoteMessage(std::uint32_t from, std::uint32_t to, UINT message, std::uint32_t wParam, std::uint32_t lParam) {
  int fd = ConnectTo(to);
  if (fd < 0) return false;
  std::vector<std::uint8_t> packet = MakePacket({kMagic, kKindPost, from, to, message, wParam, lParam, 0}, nullptr, 0);
  // True means the record was handed to the socket within a second. The receiver may still refuse
  // it, and a post gets no answer.
  bool ok = SendPacket(fd, packet, SteadyClock::now() + std::chrono::milliseconds(1000));
  close(fd);
  return ok;
}

bool SendRemoteCopyData(std::uint32_t from, std::uint32_t to, std::uint32_t wParam, std::uint32_t data_word,
                        const void* data, std::size_t size, std::uint32_t timeout_ms, LRESULT* result) {
  if (result) *result = 0;
  if (size > kMaxLinkData || (size && !data)) return false;
  // One deadline covers both sending and waiting: with 500 ms allowed and 200 spent sending, 300
  // remain for the answer.
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  int fd = ConnectTo(to);
  if (fd < 0) return false;
  std::vector<std::uint8_t> packet =
      MakePacket({kMagic, kKindCopy, from, to, WM_COPYDATA, wParam, 0, data_word}, data, size);
  bool ok = SendPacket(fd, packet, deadline);
  std::uint8_t reply[kReplySize] = {};
  ssize_t n = -1;
  while (ok) {
    // 0 bytes means the receiver closed without answering; that leaves the loop and fails the size
    // test below.
    n = recv(fd, reply, sizeof(reply), MSG_DONTWAIT);
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) break;
    pollfd p{fd, POLLIN, 0};
    if (errno == EAGAIN && poll(&p, 1, RemainingMs(deadline)) <= 0) {
      ok = false;
    }
  }
  // After a time-out this close is what Handle's look at the connection notices, so a record still
  // waiting its turn is not delivered.
  close(fd);
  if (!ok || n != static_cast<ssize_t>(kReplySize) || GetWord(reply) != kMagic || GetWord(reply + 4) != 1) return false;
  // Restores the sign lost on the wire: a result of -1 travels as 0xFFFFFFFF and comes back as -1.
  if (result) *result = static_cast<LRESULT>(static_cast<std::int32_t>(GetWord(reply + 8)));
  return true;
}

}  // namespace plat
