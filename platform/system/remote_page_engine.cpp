#include "platform/system/remote_page_engine.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "platform/system/page_host_channel.h"
#include "platform/system/page_host_messages.h"
#include "platform/system/process.h"

namespace plat::page_host {

namespace {

// How long the host may take to answer what has no wait of its own.
constexpr int kStartWaitMs = 30000;
constexpr int kAnswerWaitMs = 5000;
// Beyond a wait the host keeps itself (a script's, a bare load's).
constexpr int kGraceMs = 5000;
// The host's news kept while a call waits: a host that sends more meanwhile is not well.
constexpr size_t kMaxDeferred = 4 * kMaxFrame;
// What a kept message weighs against that: a descriptor it holds counts too,
// so that a host cannot use up the program's descriptors within the bytes.
size_t KeptWeight(const Message& m) { return m.body.size() + (m.fd ? kMaxDeferred / 64 : 0); }

// How long to wait for a call that itself may take `ms`: a little more, and never past an int.
int WaitBeyond(int64_t ms) { return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX - kGraceMs) + kGraceMs); }

struct RemoteView {
  RemoteEngine::Impl* engine = nullptr;
  uint32_t id = 0;
  const QpPageViewEvents* events = nullptr;
  // The last page it was at, for the news that the host is gone.
  std::string uri;
  // The host's latest picture, in memory it shares.
  const unsigned char* memory = nullptr;
  size_t memory_size = 0;
  int width = 0, height = 0, stride = 0;
  bool picture_ready = false;

  ~RemoteView() {
    if (memory) munmap(const_cast<unsigned char*>(memory), memory_size);
  }
};

RemoteView* Of(QpPageView* view) { return reinterpret_cast<RemoteView*>(view); }

}  // namespace

struct RemoteEngine::Impl {
  Channel channel;
  int pid;
  bool dead = false;
  bool tell_gone = false;
  std::function<void()> gone;
  uint32_t next_id = 0, next_seq = 0;
  std::map<uint32_t, RemoteView*> views;
  // Replies some caller waits for, and those come for them.
  std::set<uint32_t> awaited;
  // The host's news that came while a call waited, for the loop.
  std::deque<Message> deferred;
  size_t deferred_bytes = 0;
  std::map<uint32_t, Message> replies;
  struct Bare {
    void (*loaded)(void*);
    void* data;
  };
  std::map<uint32_t, Bare> bare_loads;
  std::string why;

  Impl(int fd, int p) : channel(fd), pid(p) {}

  ~Impl() {
    for (auto& [id, v] : views) delete v;
    EndHost();
  }

  void EndHost() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = 0;
  }

  void Drop(const std::string& what) {
    if (dead) return;
    dead = true;
    std::fprintf(stderr, "plat: the page host is dropped (%s): its pages are not shown\n", what.c_str());
    EndHost();
    tell_gone = true;
  }

  // The views hear of it from the loop, not inside whatever call found it.
  bool TellGone() {
    if (!tell_gone) return false;
    tell_gone = false;
    std::vector<uint32_t> ids;
    for (auto& [id, v] : views) ids.push_back(id);
    for (uint32_t id : ids) {
      auto it = views.find(id);
      if (it == views.end()) continue;
      const std::string uri = it->second->uri;
      it->second->events->process_gone(it->second->events->owner, uri.c_str());
    }
    if (gone) gone();
    return true;
  }

  // False when not sent: the host is gone, or the message alone is refused,
  // being over the socket's limit (`what` names it in the line that says so).
  bool Send(const Message& m, const char* what = "call") {
    if (dead) return false;
    if (!Channel::Fits(m)) {
      std::fprintf(stderr, "plat: a %s of %zu bytes is over the page host's limit of %zu bytes: it is refused\n", what,
                   m.body.size(), kMaxFrame);
      return false;
    }
    if (!channel.Send(m)) Drop(channel.Why());
    return !dead;
  }

  RemoteView* Find(uint32_t id) {
    auto it = views.find(id);
    return it == views.end() ? nullptr : it->second;
  }

  bool Picture(const Message& m) {
    DrawnMessage d;
    if (!Decode(m, &d)) return false;
    const uint32_t id = d.id, with_fd = d.with_fd;
    const int w = d.width, h = d.height, stride = d.stride;
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || with_fd > 1) return false;
    if (stride < w * 4 || stride > kMaxPictureSide * 4) return false;
    if ((m.Fd() >= 0) != (with_fd == 1)) return false;
    const size_t size = size_t(stride) * size_t(h);
    RemoteView* v = Find(id);
    if (with_fd) {
      const int fd = m.Fd();
      // Sealed against shrinking, the memory cannot be cut under the map,
      // where a read past its end would be a fault of the program's.
      const int seals = fcntl(fd, F_GET_SEALS);
      struct stat st {};
      if (seals < 0 || !(seals & F_SEAL_SHRINK) || fstat(fd, &st) != 0 || st.st_size < 0 || size_t(st.st_size) < size)
        return false;
      void* p = v ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
      if (!v) return true;
      if (p == MAP_FAILED) {
        std::perror("plat: the page's picture cannot be mapped");
        return true;
      }
      if (v->memory) munmap(const_cast<unsigned char*>(v->memory), v->memory_size);
      v->memory = static_cast<const unsigned char*>(p);
      v->memory_size = size;
    } else if (v && (!v->memory || v->memory_size < size)) {
      return false;
    }
    if (!v) return true;
    v->width = w;
    v->height = h;
    v->stride = stride;
    v->picture_ready = true;
    return true;
  }

  // One of the host's messages; false when it makes no sense.
  bool Handle(const Message& m) {
    // Only a picture comes with a descriptor.
    if (m.fd && m.kind != kDrawn) return false;
    switch (m.kind) {
      case kStarted: {
        // Of another build the rest of it may read as anything: the version alone is believed.
        if (const uint32_t version = VersionOf(m); version != kChannelVersion) {
          char what[96];
          std::snprintf(what, sizeof what, "it is of another build, its channel's version %u, the program's %u",
                        version, kChannelVersion);
          Drop(what);
          return true;
        }
        StartedMessage started;
        if (!Decode(m, &started) || !awaited.count(started.seq) || replies.count(started.seq)) return false;
        replies[started.seq] = m;
        return true;
      }
      case kReply: {
        ReplyMessage reply;
        if (!Decode(m, &reply) || !awaited.count(reply.seq) || replies.count(reply.seq)) return false;
        replies[reply.seq] = m;
        return true;
      }
      case kDecide: {
        DecideMessage d;
        if (!Decode(m, &d)) return false;
        int answer = QP_PAGE_REFUSE;
        if (RemoteView* v = Find(d.id))
          answer = v->events->decide(v->events->owner, d.uri.c_str(), d.own != 0, d.new_window != 0);
        Send(Encode(DecideAnswerMessage{{}, d.seq, static_cast<uint32_t>(answer)}));
        return true;
      }
      case kLoadStarted: {
        ViewMessage v;
        if (!Decode(m, &v)) return false;
        if (RemoteView* view = Find(v.id)) view->events->load_started(view->events->owner);
        return true;
      }
      case kLoadFinished: {
        LoadFinishedMessage f;
        if (!Decode(m, &f)) return false;
        if (RemoteView* v = Find(f.id)) {
          v->uri = f.uri;
          v->events->load_finished(v->events->owner, f.uri.c_str(), f.status);
        }
        return true;
      }
      case kLoadFailed:
      case kProcessGone: {
        ViewTextMessage t;
        if (!Decode(m, &t)) return false;
        if (RemoteView* v = Find(t.id)) {
          v->uri = t.text;
          if (m.kind == kLoadFailed)
            v->events->load_failed(v->events->owner, t.text.c_str());
          else
            v->events->process_gone(v->events->owner, t.text.c_str());
        }
        return true;
      }
      case kDrawn:
        return Picture(m);
      case kBareLoaded: {
        SeqMessage loaded;
        if (!Decode(m, &loaded)) return false;
        auto it = bare_loads.find(loaded.seq);
        if (it == bare_loads.end()) return false;
        if (it->second.loaded) it->second.loaded(it->second.data);
        Send(Encode(kBareLoadedAck, SeqMessage{{}, loaded.seq}));
        return true;
      }
      default:
        return false;
    }
  }

  void HandleOrDrop(const Message& m) {
    if (Handle(m)) return;
    char what[96];
    std::snprintf(what, sizeof what, "it sent a message that makes no sense: kind %u, %zu bytes", m.kind,
                  m.body.size());
    Drop(what);
  }

  // Whatever whole messages are read; true when there were any. While a call
  // waits for its answer only what the host itself waits on is served: a
  // page's news reaches its owner from the loop, since an owner may free the
  // very view the waiting call is about.
  bool HandleAll(bool in_wait = false) {
    bool any = false;
    Message m;
    while (!in_wait && !dead && !deferred.empty()) {
      m = std::move(deferred.front());
      deferred.pop_front();
      deferred_bytes -= std::min(deferred_bytes, KeptWeight(m));
      any = true;
      HandleOrDrop(m);
    }
    while (!dead && channel.Take(&m)) {
      any = true;
      if (in_wait && m.kind != kReply && m.kind != kStarted && m.kind != kDecide && m.kind != kBareLoaded) {
        deferred_bytes += KeptWeight(m);
        deferred.push_back(std::move(m));
        if (deferred_bytes > kMaxDeferred) Drop("it sent too much while a call waited");
      } else {
        HandleOrDrop(m);
      }
    }
    if (!dead && !channel.Open()) Drop(channel.Why());
    return any;
  }

  void Read(int wait_ms) {
    if (dead) return;
    if (!channel.Receive(wait_ms)) Drop(channel.Why());
  }

  // Serves the host until the reply `seq` comes; -1: no limit. False when it
  // did not come (the host is dropped then).
  bool Wait(uint32_t seq, int timeout_ms, Message* out) {
    awaited.insert(seq);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    bool got = false;
    for (;;) {
      HandleAll(true);
      auto it = replies.find(seq);
      if (it != replies.end()) {
        *out = std::move(it->second);
        replies.erase(it);
        got = true;
        break;
      }
      if (dead) break;
      int left = -1;
      if (timeout_ms >= 0) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (ms <= 0) {
          Drop("it did not answer in time");
          break;
        }
        left = static_cast<int>(ms);
      }
      Read(left);
    }
    awaited.erase(seq);
    return got;
  }

  // A call with an answer: its value, or `fallback` when none came.
  int Ask(uint32_t seq, const Message& request, int timeout_ms, int fallback, const char* what,
          std::string* text = nullptr) {
    Message reply;
    if (!Send(request, what) || !Wait(seq, timeout_ms, &reply)) return fallback;
    ReplyMessage r;
    if (!Decode(reply, &r)) return fallback;
    if (text) *text = r.text;
    return r.value;
  }
};

RemoteEngine::RemoteEngine(int fd, int pid) : impl_(std::make_unique<Impl>(fd, pid)) {}
RemoteEngine::~RemoteEngine() = default;

std::unique_ptr<RemoteEngine> RemoteEngine::Spawn(const std::string& host, const std::string& module) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    std::perror("plat: no socket for the page host");
    return nullptr;
  }
  const std::optional<int> pid = SpawnWithDescriptor({host, module, std::to_string(getpid())}, sv[1], 3);
  close(sv[1]);
  if (!pid) {
    close(sv[0]);
    return nullptr;
  }
  // A host that stops reading must not stop the program.
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<RemoteEngine>(sv[0], *pid);
}

bool RemoteEngine::Alive() const { return !impl_->dead; }
int RemoteEngine::Pid() const { return impl_->pid; }
void RemoteEngine::OnGone(std::function<void()> gone) { impl_->gone = std::move(gone); }

int RemoteEngine::Start(const char* display, const char** why) {
  Impl& d = *impl_;
  const uint32_t seq = ++d.next_seq;
  StartMessage start;
  start.seq = seq;
  start.display = display ? display : "";
  Message reply;
  StartedMessage started;
  int ok = 0;
  if (d.Send(Encode(start), "start") && d.Wait(seq, kStartWaitMs, &reply) && Decode(reply, &started)) {
    ok = started.ok;
    d.why = started.why;
  }
  if (!ok && d.why.empty()) d.why = "the page host did not start";
  *why = d.why.c_str();
  return ok != 0;
}

void RemoteEngine::Pump() {
  impl_->Read(0);
  impl_->HandleAll();
  impl_->TellGone();
}

QpPageView* RemoteEngine::ViewNew(const QpPageViewEvents* events) {
  Impl& d = *impl_;
  auto* v = new RemoteView;
  v->engine = &d;
  v->id = ++d.next_id;
  v->events = events;
  d.views[v->id] = v;
  d.Send(Encode(kViewNew, ViewMessage{{}, v->id}));
  return reinterpret_cast<QpPageView*>(v);
}

int RemoteEngine::LoopPrepare(QpPollFd* fds, int max, int* timeout_ms) {
  Impl& d = *impl_;
  // A dropped host's buffered messages are never read: they must not keep the thread awake.
  *timeout_ms = d.tell_gone || (!d.dead && (d.channel.Ready() || !d.deferred.empty())) ? 0 : -1;
  if (d.dead || max < 1) return 0;
  fds[0] = QpPollFd{d.channel.Fd(), POLLIN, 0};
  return 1;
}

int RemoteEngine::LoopDispatch(const QpPollFd* fds, int count) {
  Impl& d = *impl_;
  bool ran = d.TellGone();
  if (d.dead) return ran;
  if ((count > 0 && fds[0].revents) || d.channel.Ready() || !d.deferred.empty()) {
    if (count > 0 && fds[0].revents) d.Read(0);
    ran = d.HandleAll() || ran;
  }
  ran = d.TellGone() || ran;
  return ran;
}

double RemoteEngine::TimeBareLoad(const char* uri, int width, int height, int timeout_ms, void (*loaded)(void*),
                                  void* data) {
  Impl& d = *impl_;
  const uint32_t seq = ++d.next_seq;
  d.bare_loads[seq] = Impl::Bare{loaded, data};
  const int us = d.Ask(seq, Encode(BareLoadMessage{{}, seq, uri, width, height, timeout_ms}), WaitBeyond(timeout_ms), -1,
                       "timed load");
  d.bare_loads.erase(seq);
  return us < 0 ? -1 : us / 1000.0;
}

int RemoteEngine::MessageBox(const char* title, const char* text, int icon, const char* const* buttons, int count,
                             unsigned long parent) {
  Impl& d = *impl_;
  if (count < 1 || count > int(kMaxButtons)) return -2;
  const uint32_t seq = ++d.next_seq;
  MessageBoxMessage box;
  box.seq = seq;
  box.title = title;
  box.text = text;
  box.icon = icon;
  box.parent = parent;
  for (int i = 0; i < count; ++i) box.labels.push_back(buttons[i]);
  // The user answers it when they will.
  return d.Ask(seq, Encode(box), -1, -2, "message box");
}

namespace {

RemoteEngine* g_bound = nullptr;

int TStart(const char* display, const char** why) {
  if (!g_bound) {
    *why = "there is no page host";
    return 0;
  }
  return g_bound->Start(display, why);
}
void TPump(int) {
  if (g_bound) g_bound->Pump();
}
QpPageView* TViewNew(const QpPageViewEvents* events) { return g_bound ? g_bound->ViewNew(events) : nullptr; }

void TViewFree(QpPageView* view) {
  if (!view) return;
  RemoteView* v = Of(view);
  v->engine->Send(Encode(kViewFree, ViewMessage{{}, v->id}));
  v->engine->views.erase(v->id);
  delete v;
}
// A load the host could not be sent fails, as a page would, from the loop.
void Load(RemoteView* v, uint8_t kind, const char* what, const char* with, const char* uri) {
  RemoteEngine::Impl* e = v->engine;
  if (e->Send(Encode(kind, LoadMessage{{}, v->id, what, with ? with : ""}), "page") || e->dead) return;
  Message failed = Encode(kLoadFailed, ViewTextMessage{{}, v->id, uri});
  e->deferred_bytes += KeptWeight(failed);
  e->deferred.push_back(std::move(failed));
}
void TLoad(QpPageView* view, const char* uri, const char* headers) {
  RemoteView* v = Of(view);
  v->uri = uri;
  Load(v, kLoad, uri, headers, uri);
}
void TLoadHtml(QpPageView* view, const char* html, const char* base) {
  Load(Of(view), kLoadHtml, html, base, base ? base : "");
}
int THasPage(QpPageView* view) {
  RemoteView* v = Of(view);
  const uint32_t seq = ++v->engine->next_seq;
  return v->engine->Ask(seq, Encode(HasPageMessage{{}, seq, v->id}), kAnswerWaitMs, 0, "question");
}
void TReload(QpPageView* view, int bypass) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(ReloadMessage{{}, v->id, bypass != 0}));
}
int TRunScriptAndWait(QpPageView* view, const char* script, unsigned wait_ms) {
  RemoteView* v = Of(view);
  RemoteEngine::Impl* e = v->engine;
  const uint32_t seq = ++e->next_seq;
  return e->Ask(seq, Encode(RunScriptWaitMessage{{}, seq, v->id, script, wait_ms}), WaitBeyond(wait_ms), 0, "script");
}
void TRunScript(QpPageView* view, const char* script) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(kRunScript, ViewTextMessage{{}, v->id, script}), "script");
}
// The host takes no size it could not draw: one beyond is drawn at its limit.
int PictureSide(int n) { return n < 1 ? 1 : n > kMaxPictureSide ? kMaxPictureSide : n; }

void TSetSize(QpPageView* view, int w, int h) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(SetSizeMessage{{}, v->id, PictureSide(w), PictureSide(h)}));
}
// The host's latest picture, if one came since the last; it may draw again once this one is copied.
void TTakePicture(QpPageView* view, int w, int h) {
  RemoteView* v = Of(view);
  if (!v->picture_ready || w <= 0 || h <= 0) return;
  v->picture_ready = false;
  RemoteEngine::Impl* e = v->engine;
  const uint32_t id = v->id;
  v->events->drawn(v->events->owner, v->memory, v->width, v->height, v->stride);
  // The view may have gone meanwhile.
  if (e->Find(id)) e->Send(Encode(kPictureTaken, ViewMessage{{}, id}));
}
void TPointerMove(QpPageView* view, int x, int y) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(PointerMoveMessage{{}, v->id, x, y}));
}
void TPointerButton(QpPageView* view, int x, int y, int button, int down) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(PointerButtonMessage{{}, v->id, x, y, button, down}));
}
void TWheel(QpPageView* view, int x, int y, int steps) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(WheelMessage{{}, v->id, x, y, steps}));
}
void TKey(QpPageView* view, uint32_t vk, int down) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(KeyMessage{{}, v->id, vk, down}));
}
void TText(QpPageView* view, const char* utf8) {
  RemoteView* v = Of(view);
  v->engine->Send(Encode(kText, ViewTextMessage{{}, v->id, utf8}), "text");
}
double TTimeBareLoad(const char* uri, int w, int h, int timeout_ms, void (*loaded)(void*), void* data) {
  return g_bound ? g_bound->TimeBareLoad(uri, w, h, timeout_ms, loaded, data) : -1;
}
int TLoopPrepare(QpPollFd* fds, int max, int* timeout_ms) {
  if (!g_bound) {
    *timeout_ms = -1;
    return 0;
  }
  return g_bound->LoopPrepare(fds, max, timeout_ms);
}
int TLoopDispatch(const QpPollFd* fds, int count) { return g_bound ? g_bound->LoopDispatch(fds, count) : 0; }
int TMessageBox(const char*, const char* title, const char* text, int icon, const char* const* buttons, int count,
                unsigned long parent) {
  return g_bound ? g_bound->MessageBox(title, text, icon, buttons, count, parent) : -2;
}

const QpPageEngineApi kRemoteApi = {
    QP_PAGE_ENGINE_VERSION, sizeof(QpPageEngineApi), TStart, TPump, TViewNew, TViewFree, TLoad, TLoadHtml, THasPage,
    TReload, TRunScriptAndWait, TRunScript, TSetSize, TTakePicture, TPointerMove, TPointerButton, TWheel, TKey, TText,
    TTimeBareLoad, TLoopPrepare, TLoopDispatch, TMessageBox,
};

}  // namespace

const QpPageEngineApi* RemoteApi() { return &kRemoteApi; }
void BindRemoteApi(RemoteEngine* engine) { g_bound = engine; }

}  // namespace plat::page_host
