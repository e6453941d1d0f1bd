// The page host, the process the browser engine runs in: the engine's table
// served from it end to end (pages, pictures through shared memory, scripts,
// timed loads); a host that dies mid-page, whose views are told and whose
// calls no longer wait; messages from a host that make no sense, which drop
// it; and the waits of either side, each serving the other's requests. The
// host with an engine of the tests' own: long messages both ways at once, a
// view freed while its policy is asked, addresses too long to send.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_http_server.h"
#include "mapped_library.h"
#include "platform/system/page_engine.h"
#include "platform/system/page_engine_files.h"
#include "platform/system/page_engine_state.h"
#include "platform/system/page_host_channel.h"
#include "platform/system/page_host_messages.h"
#include "platform/system/process.h"
#include "platform/system/remote_page_engine.h"
#include "private_x_server.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "socket_pump.h"

namespace {

using namespace plat::page_host;

constexpr int kWait = 30000;  // a safety net for a stuck engine, not a timing check

// What a view was told.
struct Seen {
  std::vector<std::string> decided, finished, failed, gone;
  int drawn = 0;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  std::function<int(const std::string&)> decide = [](const std::string&) { return QP_PAGE_GO; };
  QpPageViewEvents events{};

  Seen() {
    events.owner = this;
    events.decide = [](void* o, const char* uri, int, int) {
      auto* s = static_cast<Seen*>(o);
      s->decided.push_back(uri);
      return s->decide(uri);
    };
    events.load_started = [](void*) {};
    events.load_finished = [](void* o, const char* uri, unsigned) { static_cast<Seen*>(o)->finished.push_back(uri); };
    events.load_failed = [](void* o, const char* uri) { static_cast<Seen*>(o)->failed.push_back(uri); };
    events.process_gone = [](void* o, const char* uri) { static_cast<Seen*>(o)->gone.push_back(uri); };
    events.drawn = [](void* o, const unsigned char* rows, int w, int h, int stride) {
      auto* s = static_cast<Seen*>(o);
      ++s->drawn;
      s->width = w;
      s->height = h;
      s->pixels.assign(size_t(w) * size_t(h), 0);
      for (int y = 0; y < h; ++y)
        std::memcpy(s->pixels.data() + size_t(y) * size_t(w), rows + size_t(y) * size_t(stride), size_t(w) * 4);
    };
  }
};

const QpPageEngineApi& Api() { return *RemoteApi(); }

// Runs the engine's side of the program's wait until `done` holds or `ms` pass.
bool Drive(RemoteEngine& engine, const std::function<bool()>& done, int ms = kWait,
           const std::vector<std::pair<QpPageView*, Seen*>>& views = {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    QpPollFd fds[4];
    int timeout = -1;
    const int n = engine.LoopPrepare(fds, 4, &timeout);
    pollfd p[4];
    for (int i = 0; i < n; ++i) p[i] = pollfd{fds[i].fd, fds[i].events, 0};
    poll(p, nfds_t(n), timeout < 0 || timeout > 50 ? 50 : timeout);
    for (int i = 0; i < n; ++i) fds[i].revents = p[i].revents;
    if (engine.LoopDispatch(fds, n))
      for (auto& [view, seen] : views) Api().take_picture(view, 200, 120);
  }
  return true;
}

class PageHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(SharedXDisplay().empty());
    // The engine's page process finds the display where the host does.
    display_.emplace("DISPLAY", SharedXDisplay());
    engine_ = RemoteEngine::Spawn(plat::page_engine::HostPath(), plat::page_engine::ModulePath());
    ASSERT_NE(engine_, nullptr);
    const char* why = nullptr;
    ASSERT_TRUE(engine_->Start(SharedXDisplay().c_str(), &why)) << (why ? why : "");
  }

  QpPageView* View(Seen* seen) {
    QpPageView* view = engine_->ViewNew(&seen->events);
    Api().set_size(view, 200, 120);
    views_.push_back({view, seen});
    return view;
  }
  void Free(QpPageView* view) {
    std::erase_if(views_, [&](auto& v) { return v.first == view; });
    Api().view_free(view);
  }
  bool Until(const std::function<bool()>& done, int ms = kWait) { return Drive(*engine_, done, ms, views_); }

  std::optional<ScopedEnv> display_;
  std::unique_ptr<RemoteEngine> engine_;
  std::vector<std::pair<QpPageView*, Seen*>> views_;
};

TEST_F(PageHostTest, TheTableServesPagesPicturesAndScriptsFromTheHost) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("<a href=\"/x\">x</a>"));
  Seen seen;
  QpPageView* view = View(&seen);
  const std::string url = "http://" + server.Host() + "/advert.htm";
  Api().load(view, url.c_str(), "X-Qp-Test: 9\r\n");
  ASSERT_TRUE(Until([&] { return !seen.finished.empty() || !seen.failed.empty(); }));
  EXPECT_EQ(seen.finished, std::vector<std::string>{url});
  EXPECT_EQ(seen.decided, std::vector<std::string>{url});
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_NE(server.Requests()[0].find("X-Qp-Test: 9\r\n"), std::string::npos);

  // The picture, through the memory both processes map: the page's blue, the white link.
  auto blue = [&] { return seen.pixels.size() == 200u * 120u && (seen.pixels[199 + 119 * 200] & 0xFFFFFF) == 0x2060C0; };
  ASSERT_TRUE(Until(blue));
  EXPECT_EQ(seen.pixels[110 + 35 * 200] & 0xFFFFFF, 0xFFFFFFu);
  // A new size is drawn anew, into new memory.
  Api().set_size(view, 90, 50);
  ASSERT_TRUE(Until([&] { return seen.width == 90 && seen.height == 50; }));

  EXPECT_EQ(Api().has_page(view), 1);
  EXPECT_EQ(Api().run_script_and_wait(view, "6*7", 5000), 42);

  // A bare load, its `loaded` run while the host still holds the page.
  bool loaded = false;
  auto mark = [](void* flag) { *static_cast<bool*>(flag) = true; };
  EXPECT_GE(engine_->TimeBareLoad(url.c_str(), 200, 120, kWait, mark, &loaded), 0.0);
  EXPECT_TRUE(loaded);

  // The engine is the host's, not this process's.
  EXPECT_TRUE(Mapped("libwebkit2gtk", engine_->Pid()));
  EXPECT_FALSE(Mapped("libwebkit2gtk"));
  Free(view);
  EXPECT_TRUE(engine_->Alive());
}

// The program asks the host something while it answers the host's question
// (a navigation's policy, whose owner looks at the view): the host serves it
// inside its wait instead of queueing it behind the answer it waits for.
TEST_F(PageHostTest, TheHostServesTheProgramWhileItWaitsForAPolicy) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("<a href=\"/next\">x</a>"));
  Seen seen;
  QpPageView* view = View(&seen);
  std::vector<int> had_page;
  seen.decide = [&](const std::string&) {
    had_page.push_back(Api().has_page(view));
    return QP_PAGE_GO;
  };
  const std::string url = "http://" + server.Host() + "/page", next = "http://" + server.Host() + "/next";
  Api().load(view, url.c_str(), "");
  ASSERT_TRUE(Until([&] { return !seen.finished.empty(); }));
  Api().load(view, next.c_str(), "");
  ASSERT_TRUE(Until([&] { return seen.finished.size() == 2 || !engine_->Alive(); }));
  EXPECT_TRUE(engine_->Alive());
  EXPECT_EQ(seen.decided, (std::vector<std::string>{url, next}));
  ASSERT_EQ(had_page.size(), 2u);
  EXPECT_EQ(had_page[1], 1);
  EXPECT_EQ(seen.finished.back(), next);
}

TEST_F(PageHostTest, AHostThatDiesMidPageTellsItsViewsAndNoCallWaits) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("x"));
  Seen seen, other;
  QpPageView* view = View(&seen);
  View(&other);
  bool gone = false;
  engine_->OnGone([&] { gone = true; });
  const std::string url = "http://" + server.Host() + "/advert.htm";
  Api().load(view, url.c_str(), "");
  ASSERT_TRUE(Until([&] { return !seen.finished.empty(); }));

  testing::internal::CaptureStderr();
  ASSERT_EQ(kill(engine_->Pid(), SIGKILL), 0);
  ASSERT_TRUE(Until([&] { return gone; }));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("the page host is dropped"), std::string::npos) << log;
  EXPECT_FALSE(engine_->Alive());
  EXPECT_EQ(seen.gone, std::vector<std::string>{url});
  EXPECT_EQ(other.gone.size(), 1u);

  // Nothing waits for an answer that cannot come.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(Api().has_page(view), 0);
  EXPECT_EQ(Api().run_script_and_wait(view, "1", 20000), 0);
  EXPECT_LT(engine_->TimeBareLoad(url.c_str(), 200, 120, 20000, nullptr, nullptr), 0.0);
  Api().load(view, url.c_str(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(seen.gone.size(), 1u) << "told once";
}

// The program's own engine: its views fail as an unreachable page, and views made later are notices.
TEST(PageHostProcess, TheProgramsHostGoneLeavesNoticeViews) {
  if (plat::PageEngineRunning()) GTEST_SKIP() << "the engine was started before";
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
  struct Sink : plat::WebViewSink {
    bool OnBeforeNavigate(const std::string&) override { return false; }
    void OnDocumentComplete(const std::string& url) override { done.push_back(url); }
    void OnNavigateError(const std::string& url, int) override { failed.push_back(url); }
    std::vector<std::string> done, failed;
  } sink;
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("x"));
  auto view = plat::CreatePageView();
  view->SetSink(&sink);
  view->SetSize(200, 120);
  const std::string url = "http://" + server.Host() + "/advert.htm";
  view->Navigate(url, "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.done.empty(); }, kWait));
  ASSERT_GT(plat::PageEngineProcess(), 0);
  ASSERT_EQ(kill(plat::PageEngineProcess(), SIGKILL), 0);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.failed.empty(); }, kWait));
  EXPECT_EQ(sink.failed[0], url);
  EXPECT_FALSE(plat::PageEngineRunning());
  EXPECT_EQ(plat::PageEngineProcess(), 0);
  EXPECT_FALSE(plat::CreatePageView()->ShowsPages());
  view->Navigate(url, "", "");
  view.reset();
}

// ---- a host of the test's own, on the other end of the socket

// The next message of `kind` the other end sent within 10 s, passing over
// the others; one of kind 0 when none came.
Message NextOf(plat::page_host::Channel& channel, uint8_t kind) {
  Message m;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    while (channel.Take(&m))
      if (m.kind == kind) return m;
    if (!channel.Receive(100)) break;
  }
  return Message{};
}

struct FakeHost {
  int program = -1;
  int host = -1;
  FakeHost() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    program = sv[0];
    host = sv[1];
  }
  ~FakeHost() {
    if (host >= 0) close(host);
  }
  void Write(const std::string& bytes, std::vector<int> fds = {}) const {
    iovec io{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
    if (!fds.empty()) {
      msg.msg_control = control;
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    ASSERT_EQ(sendmsg(host, &msg, MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Whether the program sent a message of `kind` (within 10 s).
  bool Hears(uint8_t kind) const {
    plat::page_host::Channel channel(dup(host));
    return NextOf(channel, kind).kind == kind;
  }
};

std::string Frame(const Message& m) {
  std::string out;
  const uint32_t n = uint32_t(m.body.size() + 1);
  for (int i = 0; i < 4; ++i) out.push_back(char(n >> (8 * i)));
  out.push_back(char(m.kind));
  return out + m.body;
}

std::string RawFrame(uint32_t length, uint8_t kind, const std::string& body) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(char(length >> (8 * i)));
  out.push_back(char(kind));
  return out + body;
}

// Picture memory as the host makes it: sealed at its size, unless `sealed` is false.
int Memory(off_t size, bool sealed = true) {
  const int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_EQ(ftruncate(fd, size), 0);
  if (sealed) {
    EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
  }
  return fd;
}
int SmallMemory() { return Memory(16); }

TEST(PageHostMessages, AMessageThatMakesNoSenseDropsTheHost) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<int()> fd;
    const char* said;
    // A second descriptor beside the first.
    bool two = false;
  };
  const Case cases[] = {
      {"a frame too long", RawFrame(0xFFFFFFFFu, kLoadStarted, ""), nullptr, "a message of 4294967295 bytes"},
      {"an empty frame", RawFrame(0, kLoadStarted, ""), nullptr, "a message of 0 bytes"},
      {"a kind nobody has", Frame(MessageWriter(200).U32(1).Done()), nullptr, "makes no sense: kind 200"},
      {"a string longer than its message",
       RawFrame(1 + 4 + 4 + 3, kLoadFinished, std::string("\1\0\0\0\xE8\3\0\0abc", 11)), nullptr,
       "makes no sense: kind 67"},
      {"bytes after the message", Frame(MessageWriter(kLoadStarted).U32(1).U32(0).Done()), nullptr, "kind 66"},
      {"a picture whose memory did not come", Frame(MessageWriter(kDrawn).U32(1).I32(8).I32(8).I32(32).U32(1).Done()),
       nullptr, "kind 70"},
      {"a picture with no memory yet", Frame(MessageWriter(kDrawn).U32(1).I32(8).I32(8).I32(32).U32(0).Done()),
       nullptr, "kind 70"},
      {"a picture of no size", Frame(MessageWriter(kDrawn).U32(1).I32(0).I32(8).I32(32).U32(1).Done()),
       SmallMemory, "kind 70"},
      {"a picture too big", Frame(MessageWriter(kDrawn).U32(1).I32(100000).I32(8).I32(400000).U32(1).Done()),
       SmallMemory, "kind 70"},
      {"a picture's rows narrower than it", Frame(MessageWriter(kDrawn).U32(1).I32(2).I32(2).I32(4).U32(1).Done()),
       SmallMemory, "kind 70"},
      {"a picture bigger than its memory", Frame(MessageWriter(kDrawn).U32(1).I32(200).I32(120).I32(800).U32(1).Done()),
       SmallMemory, "kind 70"},
      {"an answer nobody asked for", Frame(MessageWriter(kReply).U32(77).I32(1).Str("").Done()), nullptr, "kind 64"},
      {"a picture in memory that may shrink under the map",
       Frame(MessageWriter(kDrawn).U32(1).I32(2).I32(2).I32(8).U32(1).Done()), [] { return Memory(16, false); },
       "kind 70"},
      {"a descriptor with a message that carries none", Frame(MessageWriter(kLoadStarted).U32(1).Done()), SmallMemory,
       "makes no sense: kind 66"},
      {"two descriptors with one picture", Frame(MessageWriter(kDrawn).U32(1).I32(2).I32(2).I32(8).U32(1).Done()),
       SmallMemory, "more descriptors came than a message carries", true},
      {"a host that closed its end", "", nullptr, "closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost fake;
    RemoteEngine engine(fake.program, 0);
    Seen seen;
    QpPageView* view = engine.ViewNew(&seen.events);
    bool gone = false;
    engine.OnGone([&] { gone = true; });
    // A message that makes sense first: it is taken before the one that does not.
    fake.Write(Frame(MessageWriter(kLoadFinished).U32(1).Str("http://a/").U32(200).Done()));
    std::vector<int> fds;
    if (c.fd) fds.push_back(c.fd());
    if (c.two) fds.push_back(c.fd());
    if (c.bytes.empty()) {
      close(fake.host);
      fake.host = -1;
    } else {
      fake.Write(c.bytes, fds);
    }
    for (int fd : fds) close(fd);
    testing::internal::CaptureStderr();
    const bool dropped = Drive(engine, [&] { return gone; }, 5000);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(seen.finished, std::vector<std::string>{"http://a/"});
    EXPECT_EQ(seen.gone, std::vector<std::string>{"http://a/"});
    EXPECT_NE(log.find("the page host is dropped"), std::string::npos) << log;
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_EQ(seen.drawn, 0);
    Api().view_free(view);
  }
}

// The start's answer: a host of this build starts; one of another is
// dropped with one line, whatever the rest of its answer says.
TEST(PageHostMessages, AHostOfAnotherBuildIsRefusedWithOneLine) {
  struct Case {
    const char* what;
    Message answer;
    bool starts;
  };
  const Case cases[] = {
      {"this build", Encode(StartedMessage{{}, kChannelVersion, 1, 1, ""}), true},
      {"a later build", Encode(StartedMessage{{}, kChannelVersion + 1, 1, 1, ""}), false},
      {"an earlier build, another layout", MessageWriter(kStarted).U32(kChannelVersion - 1).U32(1).Done(), false},
      {"a build before the version", MessageWriter(kStarted).U32(1).I32(1).Str("").Done(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost fake;
    RemoteEngine engine(fake.program, 0);
    fake.Write(Frame(c.answer));
    const char* why = nullptr;
    testing::internal::CaptureStderr();
    const bool started = engine.Start("", &why);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, c.starts);
    EXPECT_EQ(engine.Alive(), c.starts);
    EXPECT_TRUE(fake.Hears(kStart));
    if (c.starts) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find("another build"), std::string::npos) << log;
    }
  }
}

// Each message reads back as written, and one cut short, with a byte more
// or with a list over its bound is no message.
TEST(PageHostMessages, EachMessageReadsAsItIsWrittenAndNoOtherWay) {
  MessageBoxMessage box{{}, 7, "t", "x", 2, 0x123456789ull, {"a", "bc"}};
  const Message good = Encode(box);
  MessageBoxMessage back;
  ASSERT_TRUE(Decode(good, &back));
  EXPECT_EQ(back.seq, 7u);
  EXPECT_EQ(back.parent, 0x123456789ull);
  EXPECT_EQ(back.labels, (std::vector<std::string>{"a", "bc"}));
  Message cut = good, longer = good, other = good;
  cut.body.pop_back();
  longer.body.push_back('\0');
  other.kind = kText;
  EXPECT_FALSE(Decode(cut, &back));
  EXPECT_FALSE(Decode(longer, &back));
  EXPECT_FALSE(Decode(other, &back));
  box.labels.assign(kMaxButtons + 1, "b");
  EXPECT_FALSE(Decode(Encode(box), &back));
  box.labels.assign(kMaxButtons, "b");
  EXPECT_TRUE(Decode(Encode(box), &back));

  const Message text = Encode(kText, ViewTextMessage{{}, 3, "hello"});
  ViewTextMessage t;
  ASSERT_TRUE(Decode(text, &t));
  EXPECT_EQ(t.id, 3u);
  EXPECT_EQ(t.text, "hello");
  ViewMessage v;
  EXPECT_FALSE(Decode(text, &v)) << "a record of other kinds";
  // The start puts the version first, where any build finds it.
  EXPECT_EQ(VersionOf(Encode(StartMessage{{}, kChannelVersion, 9, "d"})), kChannelVersion);
  EXPECT_EQ(VersionOf(Encode(StartedMessage{{}, kChannelVersion, 9, 1, ""})), kChannelVersion);
}

// A picture that makes sense, for the cases above to differ from.
TEST(PageHostMessages, APictureComesThroughTheMemoryPassed) {
  FakeHost fake;
  RemoteEngine engine(fake.program, 0);
  Seen seen;
  QpPageView* view = engine.ViewNew(&seen.events);
  const int fd = Memory(2 * 8 * 2);
  auto* p = static_cast<uint32_t*>(mmap(nullptr, 32, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(p, MAP_FAILED);
  for (uint32_t i = 0; i < 8; ++i) p[i] = 0x100 + i;
  fake.Write(Frame(MessageWriter(kDrawn).U32(1).I32(2).I32(2).I32(16).U32(1).Done()), {fd});
  close(fd);
  ASSERT_TRUE(Drive(engine, [&] {
    Api().take_picture(view, 2, 2);
    return seen.drawn > 0;
  }, 5000));
  EXPECT_EQ(seen.pixels, (std::vector<uint32_t>{0x100, 0x101, 0x104, 0x105}));
  EXPECT_TRUE(engine.Alive());
  // The host hears the picture was read, and may draw again.
  EXPECT_TRUE(fake.Hears(kPictureTaken));
  munmap(p, 32);
  Api().view_free(view);
}

// The host asks for a navigation's policy while the program waits for a
// script's answer: the program answers it inside its wait.
TEST(PageHostMessages, APolicyIsAnsweredWhileTheProgramWaitsForAScript) {
  FakeHost fake;
  RemoteEngine engine(fake.program, 0);
  Seen seen;
  seen.decide = [](const std::string&) { return QP_PAGE_OPEN_HERE; };
  QpPageView* view = engine.ViewNew(&seen.events);
  uint32_t answered = 99;
  std::thread host([&] {
    plat::page_host::Channel channel(dup(fake.host));
    // Nothing for 10 s: the program does not serve the host, and this side gives up.
    Message ask = NextOf(channel, kRunScriptWait);
    const uint32_t seq = MessageReader(ask).U32();
    channel.Send(MessageWriter(kDecide).U32(5).U32(1).Str("qpzapp://ranked/").U32(0).U32(0).Done());
    Message answer = NextOf(channel, kDecideAnswer);
    MessageReader r(answer);
    EXPECT_EQ(r.U32(), 5u);
    answered = r.U32();
    channel.Send(MessageWriter(kReply).U32(seq).I32(42).Str("").Done());
  });
  EXPECT_EQ(Api().run_script_and_wait(view, "0", 3000), 42);
  host.join();
  EXPECT_EQ(seen.decided, std::vector<std::string>{"qpzapp://ranked/"});
  EXPECT_EQ(answered, uint32_t(QP_PAGE_OPEN_HERE));
  EXPECT_TRUE(engine.Alive());
  Api().view_free(view);
}

// A page's news that comes while a call waits for its answer reaches the
// owner from the loop afterwards: an owner may free the very view the
// waiting call is about.
TEST(PageHostMessages, APagesNewsDuringAWaitReachesItsOwnerFromTheLoop) {
  FakeHost fake;
  RemoteEngine engine(fake.program, 0);
  Seen seen;
  QpPageView* view = engine.ViewNew(&seen.events);
  std::vector<std::string> finished_in_wait;
  seen.decide = [&](const std::string&) {
    finished_in_wait = seen.finished;
    return QP_PAGE_GO;
  };
  std::thread host([&] {
    plat::page_host::Channel channel(dup(fake.host));
    const uint32_t seq = MessageReader(NextOf(channel, kRunScriptWait)).U32();
    channel.Send(MessageWriter(kLoadFinished).U32(1).Str("http://a/").U32(200).Done());
    channel.Send(MessageWriter(kDecide).U32(0x80000001u).U32(1).Str("http://b/").U32(0).U32(0).Done());
    channel.Send(MessageWriter(kReply).U32(seq).I32(7).Str("").Done());
  });
  EXPECT_EQ(Api().run_script_and_wait(view, "0", 3000), 7);
  host.join();
  EXPECT_TRUE(finished_in_wait.empty()) << "the news reached the owner inside the wait";
  EXPECT_TRUE(seen.finished.empty());
  QpPollFd fd{};
  int timeout = -1;
  const int n = engine.LoopPrepare(&fd, 1, &timeout);
  EXPECT_EQ(timeout, 0) << "the news waits, but the loop would sleep";
  engine.LoopDispatch(&fd, n);
  EXPECT_EQ(seen.finished, std::vector<std::string>{"http://a/"});
  EXPECT_TRUE(engine.Alive());
  Api().view_free(view);
}

// Pictures with their memory sent while a call waits are kept with their
// descriptors: a few are served afterwards, but a host that sends many
// would use up the program's descriptors, and is dropped.
TEST(PageHostMessages, PicturesKeptDuringAWaitAreBoundedByTheirDescriptors) {
  for (const int pictures : {3, 65}) {
    FakeHost fake;
    RemoteEngine engine(fake.program, 0);
    Seen seen;
    QpPageView* view = engine.ViewNew(&seen.events);
    testing::internal::CaptureStderr();
    std::thread host([&] {
      plat::page_host::Channel channel(dup(fake.host));
      const uint32_t seq = MessageReader(NextOf(channel, kRunScriptWait)).U32();
      for (int i = 0; i < pictures; ++i) {
        const int fd = Memory(2 * 8 * 2);
        fake.Write(Frame(MessageWriter(kDrawn).U32(1).I32(2).I32(2).I32(16).U32(1).Done()), {fd});
        close(fd);
      }
      fake.Write(Frame(MessageWriter(kReply).U32(seq).I32(7).Str("").Done()));
    });
    const int answer = Api().run_script_and_wait(view, "0", 5000);
    host.join();
    const std::string log = testing::internal::GetCapturedStderr();
    if (pictures == 3) {
      EXPECT_EQ(answer, 7);
      EXPECT_TRUE(engine.Alive()) << log;
    } else {
      EXPECT_FALSE(engine.Alive());
      EXPECT_NE(log.find("it sent too much while a call waited"), std::string::npos) << log;
    }
    Api().view_free(view);
  }
}

// A call too long for the socket is refused alone: the page it loads fails
// from the loop, a script answers nothing, and the host stays.
TEST(PageHostMessages, ACallOverTheLimitIsRefusedAloneAndItsPageFails) {
  FakeHost fake;
  RemoteEngine engine(fake.program, 0);
  Seen seen;
  QpPageView* view = engine.ViewNew(&seen.events);
  const std::string huge(kMaxFrame, 'x');
  testing::internal::CaptureStderr();
  Api().load_html(view, huge.c_str(), "http://base/");
  EXPECT_TRUE(seen.failed.empty()) << "told inside the call";
  EXPECT_EQ(Api().run_script_and_wait(view, huge.c_str(), 20000), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("over the page host's limit"), std::string::npos) << log;
  EXPECT_TRUE(engine.Alive());
  ASSERT_TRUE(Drive(engine, [&] { return !seen.failed.empty(); }, 5000));
  EXPECT_EQ(seen.failed, std::vector<std::string>{"http://base/"});
  EXPECT_TRUE(engine.Alive());
  // What comes after still goes.
  Api().load(view, "http://a/", "");
  EXPECT_TRUE(fake.Hears(kLoad));
  Api().view_free(view);
}

// A frame holds its kind byte and the body: the longest body that goes is one
// byte short of the largest frame. One a byte longer is refused alone, as the
// host would drop the channel for its frame, and what follows still goes.
TEST(PageHostMessages, TheLongestBodyThatGoesLeavesRoomForTheKindByte) {
  FakeHost fake;
  RemoteEngine engine(fake.program, 0);
  Seen seen;
  QpPageView* view = engine.ViewNew(&seen.events);
  const std::string base = "http://base/";
  // The view's id and the counts of the page and its address.
  const size_t fixed = 4 + 4 + 4 + base.size();
  plat::page_host::Channel host(dup(fake.host));
  // The first page or address the host is sent.
  auto next_load = [&] {
    Message m;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      while (host.Take(&m))
        if (m.kind == kLoadHtml || m.kind == kLoad) return m;
      if (!host.Receive(100)) break;
    }
    return Message{};
  };
  Message heard;
  std::thread reader([&] { heard = next_load(); });
  Api().load_html(view, std::string(kMaxFrame - 1 - fixed, 'x').c_str(), base.c_str());
  reader.join();
  EXPECT_EQ(heard.kind, kLoadHtml) << host.Why();
  EXPECT_EQ(heard.body.size(), kMaxFrame - 1);
  EXPECT_TRUE(host.Open()) << host.Why();

  testing::internal::CaptureStderr();
  Api().load_html(view, std::string(kMaxFrame - fixed, 'x').c_str(), base.c_str());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("over the page host's limit"), std::string::npos) << log;
  Api().load(view, "http://a/", "");
  heard = next_load();
  EXPECT_EQ(heard.kind, kLoad) << "the host was sent a frame over its limit: " << host.Why();
  EXPECT_TRUE(host.Open()) << host.Why();
  EXPECT_TRUE(engine.Alive());
  ASSERT_TRUE(Drive(engine, [&] { return !seen.failed.empty(); }, 5000));
  EXPECT_EQ(seen.failed, std::vector<std::string>{base});
  Api().view_free(view);
}

// An end reads ahead of what it has taken no more than its bound, however
// much the other end sends; what is left comes with the next reads.
TEST(PageHostChannel, ItReadsAheadNoMoreThanItsBound) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  constexpr int kCount = 64;
  std::string bytes;
  for (int i = 0; i < kCount; ++i) bytes += Frame(MessageWriter(kLoadStarted).U32(uint32_t(i)).Str(std::string(2000, 'p')).Done());
  std::thread writer([&] { EXPECT_EQ(write(sv[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); });
  Channel channel(sv[0], Channel::Writes::kWait, 10000, 4096);
  int taken = 0;
  size_t most = 0;
  Message m;
  for (int turn = 0; turn < 1000 && taken < kCount; ++turn) {
    ASSERT_TRUE(channel.Receive(100));
    most = std::max(most, channel.Buffered());
    while (channel.Take(&m)) EXPECT_EQ(MessageReader(m).U32(), uint32_t(taken++));
  }
  writer.join();
  close(sv[1]);
  EXPECT_EQ(taken, kCount);
  EXPECT_LE(most, 4096u + 65536u);
}

// ---- the real host, on an engine of the tests' own (no display)

class FakeEngineHost : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = RemoteEngine::Spawn(plat::page_engine::HostPath(), plat::ToNativePath(QP_FAKE_PAGE_ENGINE));
    ASSERT_NE(engine_, nullptr);
    const char* why = nullptr;
    ASSERT_TRUE(engine_->Start("", &why)) << (why ? why : "");
  }
  QpPageView* View(Seen* seen) {
    QpPageView* view = engine_->ViewNew(&seen->events);
    views_.push_back({view, seen});
    return view;
  }
  bool Until(const std::function<bool()>& done) { return Drive(*engine_, done, kWait, views_); }

  std::unique_ptr<RemoteEngine> engine_;
  std::vector<std::pair<QpPageView*, Seen*>> views_;
};

// The program writes a large page while the host writes a long address back
// (the engine says a page's address is its html twice over): neither waits
// for the other, and nothing times out.
TEST_F(FakeEngineHost, LargeMessagesBothWaysAtOnceGoThrough) {
  Seen seen;
  QpPageView* view = View(&seen);
  const std::string first(3u << 20, 'a'), second(3u << 20, 'b');
  Api().load_html(view, first.c_str(), "");
  Api().load_html(view, second.c_str(), "");
  ASSERT_TRUE(engine_->Alive());
  ASSERT_TRUE(Until([&] { return seen.finished.size() == 2 || !engine_->Alive(); }));
  EXPECT_TRUE(engine_->Alive());
  ASSERT_EQ(seen.finished.size(), 2u);
  EXPECT_EQ(seen.finished[0], first + first);
  EXPECT_EQ(seen.finished[1], second + second);
}

// The owner frees its view while it answers that view's policy, which the
// engine asks inside its signal: the host frees it once the signal returned.
TEST_F(FakeEngineHost, AViewFreedWhileItsPolicyIsAskedGoesAfterTheAsk) {
  Seen seen, other;
  QpPageView* view = View(&seen);
  QpPageView* stays = View(&other);
  views_.erase(views_.begin());
  seen.decide = [&](const std::string&) {
    Api().view_free(view);
    return QP_PAGE_GO;
  };
  Api().load(view, "http://a/", "");
  ASSERT_TRUE(Until([&] { return !seen.decided.empty(); }));
  // The engine counts its live views.
  EXPECT_EQ(Api().has_page(stays), 1);
  EXPECT_TRUE(engine_->Alive());
  EXPECT_TRUE(seen.finished.empty());
}

// An address too long for the host to send: its policy is refused, and the
// page fails without it; the host and its other pages go on.
TEST_F(FakeEngineHost, AnAddressTooLongToSendFailsThatPageAlone) {
  Seen seen;
  QpPageView* view = View(&seen);
  const std::string uri = "http://a/" + std::string(kMaxFrame / 2 + 16, 'x');
  Api().load(view, uri.c_str(), "");
  ASSERT_TRUE(Until([&] { return !seen.failed.empty() || !seen.finished.empty() || !engine_->Alive(); }));
  EXPECT_TRUE(engine_->Alive());
  EXPECT_TRUE(seen.decided.empty());
  EXPECT_EQ(seen.failed, std::vector<std::string>{""});
  Api().load(view, "http://b/", "");
  ASSERT_TRUE(Until([&] { return !seen.finished.empty() || !engine_->Alive(); }));
  EXPECT_EQ(seen.finished, std::vector<std::string>{"http://b/http://b/"});
}

// The host on the other end of a program of the test's own: a descriptor
// with any of the program's messages makes no sense (the program passes
// none), and the host ends.
TEST(PageHostFromAFakeProgram, ADescriptorFromTheProgramEndsTheHost) {
  FakeHost program;  // its `host` end is the program's side here
  const std::optional<int> pid = plat::SpawnWithDescriptor(
      {plat::page_engine::HostPath(), plat::ToNativePath(QP_FAKE_PAGE_ENGINE), std::to_string(getpid())}, program.program, 3);
  close(program.program);
  ASSERT_TRUE(pid);
  program.Write(Frame(Encode(StartMessage{{}, kChannelVersion, 1, ""})));
  const int memory = SmallMemory();
  program.Write(Frame(MessageWriter(kViewNew).U32(1).Done()), {memory});
  close(memory);
  program.Write(Frame(MessageWriter(kHasPage).U32(2).U32(1).Done()));
  std::vector<uint8_t> kinds;
  {
    plat::page_host::Channel channel(program.host);
    program.host = -1;
    Message m;
    for (int i = 0; i < 100 && channel.Open(); ++i) {
      channel.Receive(100);
      while (channel.Take(&m)) kinds.push_back(m.kind);
    }
    EXPECT_FALSE(channel.Open()) << "the host goes on";
  }
  EXPECT_EQ(kinds, std::vector<uint8_t>{kStarted}) << "only the start was answered";
  // Its socket closed, a host that went on ends now.
  int status = 0;
  ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// A program of another build: the host answers its start with its own
// version and starts nothing; what the program sends next ends it.
TEST(PageHostFromAFakeProgram, AProgramOfAnotherBuildStartsNothing) {
  FakeHost program;
  const std::optional<int> pid = plat::SpawnWithDescriptor(
      {plat::page_engine::HostPath(), QP_FAKE_PAGE_ENGINE, std::to_string(getpid())}, program.program, 3);
  close(program.program);
  ASSERT_TRUE(pid);
  program.Write(Frame(Encode(StartMessage{{}, kChannelVersion + 1, 1, ""})));
  StartedMessage started;
  {
    plat::page_host::Channel channel(dup(program.host));
    EXPECT_TRUE(Decode(NextOf(channel, kStarted), &started));
  }
  EXPECT_EQ(started.version, kChannelVersion);
  EXPECT_EQ(started.seq, 1u);
  EXPECT_EQ(started.ok, 0);
  program.Write(Frame(Encode(kViewNew, ViewMessage{{}, 1})));
  int status = 0;
  ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// The picture comes in memory the host sealed at its size.
TEST_F(FakeEngineHost, APictureComesInSealedMemory) {
  Seen seen;
  QpPageView* view = View(&seen);
  Api().set_size(view, 3, 2);
  ASSERT_TRUE(Until([&] { return seen.drawn > 0 || !engine_->Alive(); }));
  EXPECT_TRUE(engine_->Alive());
  EXPECT_EQ(seen.pixels, std::vector<uint32_t>(6, 0xFF000302u));
}

}  // namespace

namespace {

// Once the engine runs, the toolkit's box is the page host's, kept above the
// program's window; the program waits for the user's answer meanwhile.
TEST(PageHostProcess, AToolkitBoxIsTheHostsOnceTheEngineRuns) {
  if (plat::PageEngineRunning()) GTEST_SKIP() << "the engine was started before";
  if (!PrivateXServer::Installed() || access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/xprop", X_OK) != 0)
    GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
  ScopedEnv no_driver("SDL_VIDEODRIVER", std::nullopt), display("DISPLAY", SharedXDisplay()),
      no_at("NO_AT_BRIDGE", "1");
  ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
  TempDir dir;
  std::string box, pid;
  std::thread user([&] {
    qp_test::WaitUntil([&] {
      std::istringstream found(RunOnDisplay(SharedXDisplay(), {"/usr/bin/xdotool", "search", "--name", "page-host-box"},
                                            dir.File("search.txt")));
      std::getline(found, box);
      return !box.empty();
    }, qp_test::milliseconds(kWait), qp_test::milliseconds(100));
    if (box.empty()) return;
    pid = RunOnDisplay(SharedXDisplay(), {"/usr/bin/xprop", "-id", box, "_NET_WM_PID"}, dir.File("pid.txt"));
    // Escape closes it without a button. With no manager the keyboard goes where the pointer is.
    RunOnDisplay(SharedXDisplay(), {"/usr/bin/xdotool", "mousemove", "--window", box, "20", "20"}, dir.File("m.txt"));
    RunOnDisplay(SharedXDisplay(), {"/usr/bin/xdotool", "key", "Escape"}, dir.File("k.txt"));
  });
  const std::optional<int> answer =
      plat::ShowToolkitMessageBox("page-host-box", "是否继续？", plat::ToolkitBoxIcon::kQuestion, {"是", "否"});
  user.join();
  ASSERT_FALSE(box.empty()) << "the box did not show";
  EXPECT_EQ(answer, std::optional<int>(-1));
  EXPECT_NE(pid.find("= " + std::to_string(plat::PageEngineProcess())), std::string::npos) << pid;
}

}  // namespace
