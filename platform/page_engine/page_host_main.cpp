// The page host: the program's browser engine in a process of its own, so
// that GTK, WebKit and the libraries they bring (Mesa, speech) are not mapped
// in the program. It opens the engine's module and serves its table over the
// socket the program left it as descriptor 3; it ends with the program (the
// socket's end, or the parent's death).
//
//   qp_page_host <module> <parent pid>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/page_engine_api.h"
#include "platform/system/page_engine_files.h"
#include "platform/system/page_host_channel.h"

#if defined(__SANITIZE_ADDRESS__)
// As in the program before: the leak checker's record of the engine's
// thread-local blocks is wrong on this glibc and crashes its tracer.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

using namespace plat::page_host;

constexpr int kChannelFd = 3;
constexpr int kMaxLoopFds = 64;

const QpPageEngineApi* g_api = nullptr;
bool g_started = false;
Channel* g_channel = nullptr;
// The program's messages that came while the host waited for an answer, run after in order.
std::deque<Message> g_queued;
uint32_t g_seq = 0;
// The waits for the program's answers under way: each runs inside one of the engine's signals.
int g_waits = 0;
// Views the program freed during a wait, freed once no wait is under way.
std::vector<uint32_t> g_frees;

[[noreturn]] void End(const char* why) {
  if (why) std::fprintf(stderr, "plat: the page host ends: %s\n", why);
  // The engine's exit handlers are not run: nothing of the host outlives it.
  std::fflush(stderr);
  _exit(why ? 1 : 0);
}

bool Handle(const Message& m);
void HandleOrEnd(const Message& m);

// Answers of the program's that came for a wait further out than the one that read them.
std::set<uint32_t> g_awaited;
std::map<uint32_t, Message> g_answers;

// Waits for the program's answer `seq` (of `kind`). What else the program
// sends meanwhile runs now, inside the wait, as it would have run inside the
// engine's signal when the engine ran in the program: a program that asks
// the host something while it answers would wait for ever on a queue.
bool WaitFor(uint8_t kind, uint32_t seq, Message* out) {
  g_awaited.insert(seq);
  ++g_waits;
  bool got = false;
  for (;;) {
    auto it = g_answers.find(seq);
    if (it != g_answers.end()) {
      *out = std::move(it->second);
      g_answers.erase(it);
      got = true;
      break;
    }
    Message m;
    bool have = false;
    if (!g_queued.empty()) {
      m = std::move(g_queued.front());
      g_queued.pop_front();
      have = true;
    } else {
      have = g_channel->Take(&m);
    }
    if (have) {
      if (m.kind == kind || m.kind == kDecideAnswer || m.kind == kBareLoadedAck) {
        const uint32_t for_seq = MessageReader(m).U32();
        if (m.fd || !g_awaited.count(for_seq) || g_answers.count(for_seq) ||
            (for_seq == seq && m.kind != kind)) {
          std::fprintf(stderr, "plat: the page host had an answer nobody asked for (kind %u)\n", m.kind);
          End("the program's messages make no sense");
        }
        g_answers[for_seq] = std::move(m);
      } else {
        HandleOrEnd(m);
      }
      continue;
    }
    if (!g_channel->Receive(-1)) break;
  }
  --g_waits;
  g_awaited.erase(seq);
  return got;
}

// What the program sends, unless it is too long to: then that one thing
// alone is refused (false), with a line saying so.
bool Post(const Message& m, int pass_fd = -1) {
  if (!Channel::Fits(m)) {
    std::fprintf(stderr, "plat: the page host's message (kind %u) of %zu bytes is over the limit of %zu: not sent\n",
                 m.kind, m.body.size(), kMaxFrame);
    return false;
  }
  return g_channel->Send(m, pass_fd);
}

// A page's news with its address; one too long to send is told as the page's failure, without it.
void PostNews(uint8_t kind, uint32_t id, const char* uri, const uint32_t* status = nullptr) {
  MessageWriter w(kind);
  w.U32(id).Str(uri);
  if (status) w.U32(*status);
  const Message m = w.Done();
  if (Channel::Fits(m)) {
    g_channel->Send(m);
    return;
  }
  std::fprintf(stderr, "plat: the page host cannot send a page's address of %zu bytes: the page fails\n",
               std::strlen(uri));
  g_channel->Send(MessageWriter(kind == kProcessGone ? kProcessGone : kLoadFailed).U32(id).Str("").Done());
}

struct HostView {
  uint32_t id = 0;
  QpPageViewEvents events{};
  QpPageView* view = nullptr;
  int width = 1, height = 1;
  // The program has not copied the last picture yet: the shared memory is not written meanwhile.
  bool shown_unread = false;
  unsigned char* memory = nullptr;
  size_t memory_size = 0;
  int memory_width = 0, memory_height = 0;

  ~HostView() {
    if (memory) munmap(memory, memory_size);
  }

  static HostView* Of(void* owner) { return static_cast<HostView*>(owner); }

  static int Decide(void* owner, const char* uri, int own, int new_window) {
    // Apart from the program's numbers, which a wait of the host's may await beside it.
    const uint32_t seq = 0x80000000u | ++g_seq;
    if (!Post(MessageWriter(kDecide).U32(seq).U32(Of(owner)->id).Str(uri).U32(own).U32(new_window).Done()))
      return QP_PAGE_REFUSE;
    Message answer;
    if (!WaitFor(kDecideAnswer, seq, &answer)) return QP_PAGE_REFUSE;
    MessageReader r(answer);
    r.U32();
    const uint32_t a = r.U32();
    return a == QP_PAGE_GO || a == QP_PAGE_OPEN_HERE ? static_cast<int>(a) : QP_PAGE_REFUSE;
  }
  static void LoadStarted(void* owner) { g_channel->Send(MessageWriter(kLoadStarted).U32(Of(owner)->id).Done()); }
  static void LoadFinished(void* owner, const char* uri, unsigned status) {
    const uint32_t s = status;
    PostNews(kLoadFinished, Of(owner)->id, uri, &s);
  }
  static void LoadFailed(void* owner, const char* uri) { PostNews(kLoadFailed, Of(owner)->id, uri); }
  static void ProcessGone(void* owner, const char* uri) { PostNews(kProcessGone, Of(owner)->id, uri); }

  // The picture goes into memory both processes map; a new size makes new memory.
  static void Drawn(void* owner, const unsigned char* rows, int w, int h, int stride) {
    HostView* self = Of(owner);
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return;
    const size_t row = size_t(w) * 4, size = row * size_t(h);
    int fd = -1;
    if (!self->memory || self->memory_width != w || self->memory_height != h) {
      if (self->memory) munmap(self->memory, self->memory_size);
      self->memory = nullptr;
      fd = memfd_create("qp-page-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
      // Sealed at its size: the program maps it, and a file that shrank under
      // the map would fault the program where it reads.
      if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 ||
          fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        std::perror("plat: the page's picture has no memory");
        if (fd >= 0) close(fd);
        return;
      }
      void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p == MAP_FAILED) {
        std::perror("plat: the page's picture has no memory");
        close(fd);
        return;
      }
      self->memory = static_cast<unsigned char*>(p);
      self->memory_size = size;
      self->memory_width = w;
      self->memory_height = h;
    }
    for (int y = 0; y < h; ++y) std::memcpy(self->memory + size_t(y) * row, rows + size_t(y) * size_t(stride), row);
    g_channel->Send(MessageWriter(kDrawn).U32(self->id).I32(w).I32(h).I32(static_cast<int32_t>(row)).U32(fd >= 0).Done(),
                    fd);
    if (fd >= 0) close(fd);
    self->shown_unread = true;
  }
};

std::map<uint32_t, std::unique_ptr<HostView>> g_views;

HostView* Find(uint32_t id) {
  auto it = g_views.find(id);
  if (it == g_views.end()) {
    std::fprintf(stderr, "plat: the page host has no view %u\n", id);
    return nullptr;
  }
  return it->second.get();
}

void FreeView(uint32_t id) {
  if (HostView* v = Find(id)) {
    g_api->view_free(v->view);
    g_views.erase(id);
  }
}

// The frees that waited for the waits to end.
void RunFrees() {
  std::vector<uint32_t> frees;
  frees.swap(g_frees);
  for (uint32_t id : frees) FreeView(id);
}

void Reply(uint32_t seq, int32_t value, const std::string& text = {}) {
  Post(MessageWriter(kReply).U32(seq).I32(value).Str(text).Done());
}

struct BareLoad {
  uint32_t seq;
};

void BareLoaded(void* data) {
  const uint32_t seq = static_cast<BareLoad*>(data)->seq;
  Post(MessageWriter(kBareLoaded).U32(seq).Done());
  Message ack;
  WaitFor(kBareLoadedAck, seq, &ack);
}

bool Sane(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

// One of the program's messages; false when it made no sense.
bool Handle(const Message& m) {
  MessageReader r(m);
  // The program passes no descriptors.
  if (m.fd) return false;
  if (m.kind == kStart) {
    const uint32_t seq = r.U32();
    const std::string display = r.Str();
    if (!r.Whole()) return false;
    const char* why = nullptr;
    if (!g_started && g_api) g_started = g_api->start(display.c_str(), &why) != 0;
    Reply(seq, g_started, g_started ? "" : why ? why : "the browser engine did not start");
    return true;
  }
  if (!g_started) return false;
  switch (m.kind) {
    case kViewNew: {
      const uint32_t id = r.U32();
      if (!r.Whole() || g_views.count(id)) return false;
      auto v = std::make_unique<HostView>();
      v->id = id;
      v->events = {v.get(), HostView::Decide, HostView::LoadStarted, HostView::LoadFinished, HostView::LoadFailed,
                   HostView::ProcessGone, HostView::Drawn};
      HostView* raw = v.get();
      g_views[id] = std::move(v);
      raw->view = g_api->view_new(&raw->events);
      return true;
    }
    case kViewFree: {
      const uint32_t id = r.U32();
      if (!r.Whole()) return false;
      // A wait runs inside one of the engine's signals, maybe this view's:
      // the view goes once the signal has returned.
      if (g_waits > 0)
        g_frees.push_back(id);
      else
        FreeView(id);
      return true;
    }
    case kLoad:
    case kLoadHtml: {
      const uint32_t id = r.U32();
      const std::string what = r.Str(), with = r.Str();
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) (m.kind == kLoad ? g_api->load : g_api->load_html)(v->view, what.c_str(), with.c_str());
      return true;
    }
    case kHasPage: {
      const uint32_t seq = r.U32(), id = r.U32();
      if (!r.Whole()) return false;
      HostView* v = Find(id);
      Reply(seq, v ? g_api->has_page(v->view) : 0);
      return true;
    }
    case kReload: {
      const uint32_t id = r.U32(), bypass = r.U32();
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) g_api->reload(v->view, bypass != 0);
      return true;
    }
    case kRunScriptWait: {
      const uint32_t seq = r.U32(), id = r.U32();
      const std::string script = r.Str();
      const uint32_t wait_ms = r.U32();
      if (!r.Whole()) return false;
      HostView* v = Find(id);
      Reply(seq, v ? g_api->run_script_and_wait(v->view, script.c_str(), wait_ms) : 0);
      return true;
    }
    case kRunScript:
    case kText: {
      const uint32_t id = r.U32();
      const std::string what = r.Str();
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) (m.kind == kRunScript ? g_api->run_script : g_api->text)(v->view, what.c_str());
      return true;
    }
    case kSetSize: {
      const uint32_t id = r.U32();
      const int w = r.I32(), h = r.I32();
      if (!r.Whole() || !Sane(w, h)) return false;
      if (HostView* v = Find(id)) {
        v->width = w;
        v->height = h;
        g_api->set_size(v->view, w, h);
      }
      return true;
    }
    case kPictureTaken: {
      const uint32_t id = r.U32();
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) v->shown_unread = false;
      return true;
    }
    case kPointerMove:
    case kWheel: {
      const uint32_t id = r.U32();
      const int x = r.I32(), y = r.I32();
      const int steps = m.kind == kWheel ? r.I32() : 0;
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) {
        if (m.kind == kWheel)
          g_api->wheel(v->view, x, y, steps);
        else
          g_api->pointer_move(v->view, x, y);
      }
      return true;
    }
    case kPointerButton: {
      const uint32_t id = r.U32();
      const int x = r.I32(), y = r.I32(), button = r.I32(), down = r.I32();
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) g_api->pointer_button(v->view, x, y, button, down);
      return true;
    }
    case kKey: {
      const uint32_t id = r.U32(), vk = r.U32();
      const int down = r.I32();
      if (!r.Whole()) return false;
      if (HostView* v = Find(id)) g_api->key(v->view, vk, down);
      return true;
    }
    case kBareLoad: {
      BareLoad load{r.U32()};
      const std::string uri = r.Str();
      const int w = r.I32(), h = r.I32(), timeout = r.I32();
      if (!r.Whole() || !Sane(w, h)) return false;
      const double ms = g_api->time_bare_load(uri.c_str(), w, h, timeout, BareLoaded, &load);
      Reply(load.seq, ms < 0 ? -1 : static_cast<int32_t>(std::min(ms * 1000.0, double(INT32_MAX))));
      return true;
    }
    case kMessageBox: {
      const uint32_t seq = r.U32();
      const std::string title = r.Str(), text = r.Str();
      const int icon = r.I32();
      const uint64_t parent = r.U64();
      const uint32_t count = r.U32();
      if (count > kMaxButtons) return false;
      std::vector<std::string> labels;
      for (uint32_t i = 0; i < count; ++i) labels.push_back(r.Str());
      if (!r.Whole()) return false;
      std::vector<const char*> ptrs;
      for (const std::string& l : labels) ptrs.push_back(l.c_str());
      Reply(seq, g_api->message_box(nullptr, title.c_str(), text.c_str(), icon, ptrs.data(), int(count),
                                    static_cast<unsigned long>(parent)));
      return true;
    }
    default:
      return false;
  }
}

void HandleOrEnd(const Message& m) {
  if (!Handle(m)) {
    std::fprintf(stderr, "plat: the page host had a bad message (kind %u, %zu bytes) from the program\n", m.kind,
                 m.body.size());
    End("the program's messages make no sense");
  }
}

// Each view whose picture the program has read is drawn again when the engine redrew it.
void TakePictures() {
  std::vector<uint32_t> ids;
  for (auto& [id, v] : g_views)
    if (!v->shown_unread) ids.push_back(id);
  for (uint32_t id : ids) {
    auto it = g_views.find(id);
    if (it != g_views.end()) g_api->take_picture(it->second->view, it->second->width, it->second->height);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qp_page_host <module> <parent pid>\n");
    return 2;
  }
  // Ends with the program, however the program ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != std::atoi(argv[2])) End("the program is gone");
  // What the program had open without close-on-exec (its server's socket,
  // its files) is not the host's to keep open.
  close_range(kChannelFd + 1, ~0u, 0);
  signal(SIGPIPE, SIG_IGN);
  // Its writes never wait for the program, which may be writing to it meanwhile.
  Channel channel(kChannelFd, Channel::Writes::kQueue);
  g_channel = &channel;
  // Without the module the host still answers the start, with why not.
  g_api = plat::page_engine::OpenModule(argv[1]);
  while (channel.Open()) {
    while (!g_queued.empty() && channel.Open()) {
      Message m = std::move(g_queued.front());
      g_queued.pop_front();
      HandleOrEnd(m);
      RunFrees();
    }
    if (g_started) TakePictures();
    QpPollFd engine[kMaxLoopFds];
    int count = 0, timeout = -1;
    if (g_started) count = g_api->loop_prepare(engine, kMaxLoopFds, &timeout);
    std::vector<pollfd> fds;
    fds.push_back(pollfd{channel.Fd(), channel.Events(), 0});
    for (int i = 0; i < count; ++i) fds.push_back(pollfd{engine[i].fd, engine[i].events, 0});
    // Messages read ahead during a wait need no poll, nor do whole ones a
    // wait left in the channel's buffer.
    if (!g_queued.empty() || channel.Ready()) timeout = 0;
    if (poll(fds.data(), fds.size(), timeout) < 0) {
      for (pollfd& p : fds) p.revents = 0;
    }
    for (int i = 0; i < count; ++i) engine[i].revents = fds[size_t(i) + 1].revents;
    if (g_started) g_api->loop_dispatch(engine, count);
    RunFrees();
    if (!channel.Receive(0)) break;
    Message m;
    while (channel.Take(&m)) g_queued.push_back(std::move(m));
  }
  // The program closing its end is the one ordinary way to end.
  End(channel.Why() == "the other end closed the socket" ? nullptr : channel.Why().c_str());
}
