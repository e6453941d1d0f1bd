#include "platform/page_engine/page_host_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system/page_host_messages.h"

namespace plat::page_host {

namespace {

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

bool Handle(const Message& m);
bool HandleOrFail(const Message& m);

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
        DecideAnswerMessage decided;
        SeqMessage acked;
        const bool whole = m.kind == kDecideAnswer ? Decode(m, &decided) : Decode(m, &acked);
        const uint32_t for_seq = m.kind == kDecideAnswer ? decided.seq : acked.seq;
        if (m.fd || !whole || !g_awaited.count(for_seq) || g_answers.count(for_seq) ||
            (for_seq == seq && m.kind != kind)) {
          std::fprintf(stderr, "plat: the page host had an answer nobody asked for (kind %u)\n", m.kind);
          g_channel->Fail("the program's messages make no sense");
          break;
        }
        g_answers[for_seq] = std::move(m);
      } else if (!HandleOrFail(m)) {
        break;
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
  const Message m = status ? Encode(LoadFinishedMessage{{}, id, uri, *status}) : Encode(kind, ViewTextMessage{{}, id, uri});
  if (Channel::Fits(m)) {
    g_channel->Send(m);
    return;
  }
  std::fprintf(stderr, "plat: the page host cannot send a page's address of %zu bytes: the page fails\n",
               std::strlen(uri));
  g_channel->Send(Encode(kind == kProcessGone ? kProcessGone : kLoadFailed, ViewTextMessage{{}, id, ""}));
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
    const DecideMessage ask{{}, seq, Of(owner)->id, uri, static_cast<uint32_t>(own), static_cast<uint32_t>(new_window)};
    if (!Post(Encode(ask))) return QP_PAGE_REFUSE;
    Message answer;
    DecideAnswerMessage decided;
    if (!WaitFor(kDecideAnswer, seq, &answer) || !Decode(answer, &decided)) return QP_PAGE_REFUSE;
    const uint32_t a = decided.answer;
    return a == QP_PAGE_GO || a == QP_PAGE_OPEN_HERE ? static_cast<int>(a) : QP_PAGE_REFUSE;
  }
  static void LoadStarted(void* owner) { g_channel->Send(Encode(kLoadStarted, ViewMessage{{}, Of(owner)->id})); }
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
    g_channel->Send(Encode(DrawnMessage{{}, self->id, w, h, static_cast<int32_t>(row), fd >= 0}), fd);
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
  Post(Encode(ReplyMessage{{}, seq, value, text}));
}

struct BareLoad {
  uint32_t seq;
};

void BareLoaded(void* data) {
  const uint32_t seq = static_cast<BareLoad*>(data)->seq;
  Post(Encode(kBareLoaded, SeqMessage{{}, seq}));
  Message ack;
  WaitFor(kBareLoadedAck, seq, &ack);
}

bool Sane(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

// One of the program's messages; false when it made no sense.
bool Handle(const Message& m) {
  // The program passes no descriptors.
  if (m.fd) return false;
  if (m.kind == kStart) {
    // A program of another build is told this one's version, and nothing starts.
    if (VersionOf(m) != kChannelVersion) {
      StartMessage other;
      Decode(m, &other);
      Post(Encode(StartedMessage{{}, kChannelVersion, other.seq, 0, "the page host is of another build"}));
      return true;
    }
    StartMessage start;
    if (!Decode(m, &start)) return false;
    const char* why = nullptr;
    if (!g_started && g_api) g_started = g_api->start(start.display.c_str(), &why) != 0;
    Post(Encode(StartedMessage{{}, kChannelVersion, start.seq, g_started,
                               g_started ? "" : why ? why : "the browser engine did not start"}));
    return true;
  }
  if (!g_started) return false;
  switch (m.kind) {
    case kViewNew: {
      ViewMessage made;
      if (!Decode(m, &made) || g_views.count(made.id)) return false;
      auto v = std::make_unique<HostView>();
      v->id = made.id;
      v->events = {v.get(), HostView::Decide, HostView::LoadStarted, HostView::LoadFinished, HostView::LoadFailed,
                   HostView::ProcessGone, HostView::Drawn};
      HostView* raw = v.get();
      g_views[made.id] = std::move(v);
      raw->view = g_api->view_new(&raw->events);
      return true;
    }
    case kViewFree: {
      ViewMessage freed;
      if (!Decode(m, &freed)) return false;
      // A wait runs inside one of the engine's signals, maybe this view's:
      // the view goes once the signal has returned.
      if (g_waits > 0)
        g_frees.push_back(freed.id);
      else
        FreeView(freed.id);
      return true;
    }
    case kLoad:
    case kLoadHtml: {
      LoadMessage load;
      if (!Decode(m, &load)) return false;
      if (HostView* v = Find(load.id))
        (m.kind == kLoad ? g_api->load : g_api->load_html)(v->view, load.what.c_str(), load.with.c_str());
      return true;
    }
    case kHasPage: {
      HasPageMessage ask;
      if (!Decode(m, &ask)) return false;
      HostView* v = Find(ask.id);
      Reply(ask.seq, v ? g_api->has_page(v->view) : 0);
      return true;
    }
    case kReload: {
      ReloadMessage reload;
      if (!Decode(m, &reload)) return false;
      if (HostView* v = Find(reload.id)) g_api->reload(v->view, reload.bypass != 0);
      return true;
    }
    case kRunScriptWait: {
      RunScriptWaitMessage run;
      if (!Decode(m, &run)) return false;
      HostView* v = Find(run.id);
      Reply(run.seq, v ? g_api->run_script_and_wait(v->view, run.script.c_str(), run.wait_ms) : 0);
      return true;
    }
    case kRunScript:
    case kText: {
      ViewTextMessage t;
      if (!Decode(m, &t)) return false;
      if (HostView* v = Find(t.id)) (m.kind == kRunScript ? g_api->run_script : g_api->text)(v->view, t.text.c_str());
      return true;
    }
    case kSetSize: {
      SetSizeMessage size;
      if (!Decode(m, &size) || !Sane(size.width, size.height)) return false;
      if (HostView* v = Find(size.id)) {
        v->width = size.width;
        v->height = size.height;
        g_api->set_size(v->view, size.width, size.height);
      }
      return true;
    }
    case kPictureTaken: {
      ViewMessage taken;
      if (!Decode(m, &taken)) return false;
      if (HostView* v = Find(taken.id)) v->shown_unread = false;
      return true;
    }
    case kPointerMove: {
      PointerMoveMessage move;
      if (!Decode(m, &move)) return false;
      if (HostView* v = Find(move.id)) g_api->pointer_move(v->view, move.x, move.y);
      return true;
    }
    case kWheel: {
      WheelMessage wheel;
      if (!Decode(m, &wheel)) return false;
      if (HostView* v = Find(wheel.id)) g_api->wheel(v->view, wheel.x, wheel.y, wheel.steps);
      return true;
    }
    case kPointerButton: {
      PointerButtonMessage b;
      if (!Decode(m, &b)) return false;
      if (HostView* v = Find(b.id)) g_api->pointer_button(v->view, b.x, b.y, b.button, b.down);
      return true;
    }
    case kKey: {
      KeyMessage key;
      if (!Decode(m, &key)) return false;
      if (HostView* v = Find(key.id)) g_api->key(v->view, key.vk, key.down);
      return true;
    }
    case kBareLoad: {
      BareLoadMessage bare;
      if (!Decode(m, &bare) || !Sane(bare.width, bare.height)) return false;
      BareLoad load{bare.seq};
      const double ms =
          g_api->time_bare_load(bare.uri.c_str(), bare.width, bare.height, bare.timeout_ms, BareLoaded, &load);
      Reply(load.seq, ms < 0 ? -1 : static_cast<int32_t>(std::min(ms * 1000.0, double(INT32_MAX))));
      return true;
    }
    case kMessageBox: {
      MessageBoxMessage box;
      if (!Decode(m, &box)) return false;
      std::vector<const char*> ptrs;
      for (const std::string& l : box.labels) ptrs.push_back(l.c_str());
      Reply(box.seq, g_api->message_box(nullptr, box.title.c_str(), box.text.c_str(), box.icon, ptrs.data(),
                                        int(ptrs.size()), static_cast<unsigned long>(box.parent)));
      return true;
    }
    default:
      return false;
  }
}

// False, with the channel failed and a line, when the message made no sense.
bool HandleOrFail(const Message& m) {
  if (Handle(m)) return true;
  std::fprintf(stderr, "plat: the page host had a bad message (kind %u, %zu bytes) from the program\n", m.kind,
               m.body.size());
  g_channel->Fail("the program's messages make no sense");
  return false;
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

void ServeOn(Channel* channel, const QpPageEngineApi* api) {
  g_channel = channel;
  g_api = api;
}

bool HandleProgramMessage(const Message& m) { return HandleOrFail(m); }

void ForgetProgram() {
  g_views.clear();
  g_queued.clear();
  g_frees.clear();
  g_awaited.clear();
  g_answers.clear();
  g_seq = 0;
  g_waits = 0;
  g_started = false;
}

void ServeProgram() {
  Channel& channel = *g_channel;
  while (channel.Open()) {
    while (!g_queued.empty() && channel.Open()) {
      Message m = std::move(g_queued.front());
      g_queued.pop_front();
      if (HandleOrFail(m)) RunFrees();
    }
    // A message that made no sense, or a wait that found the socket's end.
    if (!channel.Open()) break;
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
}

}  // namespace plat::page_host
