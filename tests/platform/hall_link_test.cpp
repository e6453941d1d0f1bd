/*
 * Exercises the link through which windows of different processes find each other, post messages
 * and send copied records, mostly with both ends in this one process. A published window is a
 * socket in the folder QP_HALL_LINK_DIR names, and each test gets its own. A Peer runs such a
 * window on a loop thread and notes under a lock what arrives, while the test's thread sends and
 * then reads the notes. A sent record is answered before the call returns, but a post is not, so
 * tests wait for posts before they check them. Some tests put entries or packets together by hand,
 * to stand for ended processes and false senders.
 */
#include "pump_until.h"
#include "platform/system/hall_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loop_thread.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace plat {
namespace {

using test::LoopThread;
using test::RecordingWindow;

// A window published on its own loop thread, and what it was sent.
class Peer {
 public:
  // Both functions are for the loop thread: the first makes the window and publishes it, the
  // second takes both down. The message handler is set before Publish, so nothing can arrive
  // through the link unrecorded.
  explicit Peer(const char* class_name)
      : thread_(
            [this, class_name] {
              (void)window_.CreateMessageOnly();
              window_.on_message = [this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
                std::lock_guard<std::mutex> lock(mu_);
                if (m == WM_COPYDATA) {
                  auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
                  // The bytes are copied, as the sender's data is only good while the message is
                  // being handled.
                  copies_.push_back(
                      {cds->dwData, w, cds->sender, std::string(static_cast<const char*>(cds->lpData), cds->cbData)});
                  // An answer unlike the usual 0 or 1, so a test can tell that the window's own
                  // result came back to the sender.
                  return 77;
                }
                // OnThread's function arrives as a pointer in lParam. It runs with mu_ held, so it
                // must not call copies(), posts() or refusals(), which would wait for the same
                // lock for ever.
                if (m == WM_USER + 1 && link_) (*reinterpret_cast<std::function<void(HallLink&)>*>(l))(*link_);
                // Only numbers from 0x8000 up are noted, which leaves out the peer's own WM_USER +
                // 1 and the WM_NULL of Sync.
                if (m >= 0x8000) posts_.push_back({m, w, l});
                return 0;
              };
              // On failure link_ stays empty, handle() gives 0 and error_ holds the reason.
              link_ = HallLink::Publish(window_.handle(), class_name, &error_);
              if (link_)
                link_->SetRefusalHandler([this](const std::string& why) {
                  std::lock_guard<std::mutex> lock(mu_);
                  refusals_.push_back(why);
                });
            },
            [this] {
              // The link goes first, while the window it delivers to still exists.
              link_.reset();
              window_.Destroy();
            }) {}

  // One WM_COPYDATA as it arrived: sender is the handle of the sending window, or 0 when none was
  // named.
  struct Copy {
    std::uintptr_t data_word;
    WPARAM wparam;
    std::uint32_t sender;
    std::string bytes;
  };
  struct Post {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
  };

  std::uint32_t handle() const { return link_ ? link_->handle() : 0; }
  const std::string& error() const { return error_; }
  // Runs on the peer's thread (settings of the link belong there).
  void OnThread(std::function<void(HallLink&)> f) {
    // SendMessage comes back only after the handler has run, so the address of the local f stays
    // good and the setting is in force when OnThread returns.
    SendMessage(window_.handle(), WM_USER + 1, 0, reinterpret_cast<LPARAM>(&f));
  }
  // Gives a copy made under the lock, as the loop thread may be adding to the list; the two below
  // do the same.
  std::vector<Copy> copies() {
    std::lock_guard<std::mutex> lock(mu_);
    return copies_;
  }
  std::vector<Post> posts() {
    std::lock_guard<std::mutex> lock(mu_);
    return posts_;
  }
  std::vector<std::string> refusals() {
    std::lock_guard<std::mutex> lock(mu_);
    return refusals_;
  }
  // Waits until the peer's thread has handled everything posted before.
  void Sync() { SendMessage(window_.handle(), WM_NULL, 0, 0); }
  void Quit() { thread_.Quit(); }

 private:
  RecordingWindow window_;
  std::unique_ptr<HallLink> link_;
  std::string error_;
  std::mutex mu_;
  std::vector<Copy> copies_;
  std::vector<Post> posts_;
  std::vector<std::string> refusals_;
  // Declared last, so it starts when the members its functions use are already made, and is
  // destroyed before them.
  LoopThread thread_;
};

class HallLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only named here, not made: the link makes the folder itself, with the permissions the first
    // test checks.
    folder_ = dir_.path() + "link";
    link_dir_.emplace("QP_HALL_LINK_DIR", folder_);
  }

  TempDir dir_;
  std::string folder_;
  // Optional, so that a test can point the link elsewhere with emplace. Declared after dir_, so
  // the variable is set back before the folder goes.
  std::optional<ScopedEnv> link_dir_;
};

TEST_F(HallLinkTest, FolderIsMadePrivateAndRefusedWhenOthersMayEnter) {
  std::string error;
  auto folder = HallLinkFolder(&error);
  ASSERT_TRUE(folder) << error;
  struct stat st {};
  // lstat looks at the entry itself and would not follow a symbolic link.
  ASSERT_EQ(lstat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Entry for the group alone, with no right to write, is enough for a refusal.
  chmod(folder->c_str(), 0750);
  EXPECT_FALSE(HallLinkFolder(&error));
  EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
  chmod(folder->c_str(), 0700);

  // The alias leads to a folder that would be accepted under its own name, whose mode was just put
  // back to 0700, so only the link can be the reason for the refusal.
  std::string link = dir_.path() + "alias";
  ASSERT_EQ(symlink(folder->c_str(), link.c_str()), 0);
  link_dir_.emplace("QP_HALL_LINK_DIR", link);
  EXPECT_FALSE(HallLinkFolder(&error)) << "a symbolic link is not followed";
  std::string file = dir_.path() + "file";
  ASSERT_TRUE(WriteWholeFile(file, "x"));
  link_dir_.emplace("QP_HALL_LINK_DIR", file);
  EXPECT_FALSE(HallLinkFolder(&error));
}

TEST_F(HallLinkTest, PublishedWindowsAreFoundByClassAndHandleUntilTheyGo) {
  EXPECT_EQ(FindRemoteWindow("VereZaroReriv"), 0u);
  auto hall = std::make_unique<Peer>("VereZaroReriv");
  ASSERT_NE(hall->handle(), 0u) << hall->error();
  EXPECT_EQ(FindRemoteWindow("VereZaroReriv"), hall->handle());
  EXPECT_EQ(FindRemoteWindow("Other"), 0u);
  // A class name becomes part of a file name, so one with a path in it must find nothing.
  EXPECT_EQ(FindRemoteWindow("../x"), 0u);
  EXPECT_TRUE(RemoteWindowExists(hall->handle()));
  // One bit away from a real handle: the whole number has to match.
  EXPECT_FALSE(RemoteWindowExists(hall->handle() ^ 1));
  EXPECT_FALSE(RemoteWindowExists(0));
  // Kept before the peer goes, to ask for the same handle afterwards.
  std::uint32_t gone = hall->handle();
  hall.reset();
  EXPECT_FALSE(RemoteWindowExists(gone));
  EXPECT_EQ(FindRemoteWindow("VereZaroReriv"), 0u);

  std::string error;
  EXPECT_FALSE(HallLink::Publish(12345, "VereZaroReriv", &error)) << "not a window";
  EXPECT_FALSE(HallLink::Publish(12345, "a/b", &error));
}

TEST_F(HallLinkTest, SocketsOfEndedProcessesCountAsGone) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until the child is waited for, its id still belongs to a process; after this it names an ended
  // one.
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(HallLinkFolder());
  // An entry's name is the handle in eight hex digits, the process id and the class name, with
  // dots between them. A plain file is enough here, as the ended process already decides the
  // matter.
  std::string stale = folder_ + "/4abcdef0." + std::to_string(child) + ".VereZaroReriv";
  ASSERT_TRUE(WriteWholeFile(stale, ""));
  EXPECT_FALSE(RemoteWindowExists(0x4abcdef0));
  EXPECT_EQ(FindRemoteWindow("VereZaroReriv"), 0u);
  EXPECT_FALSE(FileExists(stale)) << "the stale entry is cleared";

  // A socket of a live process that nobody listens on (its process id was
  // given to another program) is gone too.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string orphan = folder_ + "/4abcdef2." + std::to_string(getpid()) + ".VereZaroReriv";
  std::strcpy(addr.sun_path, orphan.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  // Closing a bound socket leaves its file in the folder, so an entry remains that bears a live
  // process id but refuses every connection.
  close(fd);
  EXPECT_FALSE(RemoteWindowExists(0x4abcdef2));
  EXPECT_FALSE(FileExists(orphan));
}

TEST_F(HallLinkTest, PostsAndCopiedDataCrossWithTheirSender) {
  Peer hall("VereZaroReriv");
  Peer client("QpGameFrame");
  ASSERT_NE(hall.handle(), 0u);
  ASSERT_NE(client.handle(), 0u);

  // The last argument is 32 bits, all set; the receiver has to widen it to -1, not to 4294967295.
  EXPECT_TRUE(PostRemoteMessage(client.handle(), hall.handle(), 0x9105, client.handle(), 0xFFFFFFFF));
  // Posts cross without an answer: waits (a long time at most) until one came.
  ASSERT_TRUE(qp_test::WaitUntil([&] {
    hall.Sync();
    return !hall.posts().empty();
  }, qp_test::milliseconds(5000)));
  ASSERT_EQ(hall.posts().size(), 1u);
  EXPECT_EQ(hall.posts()[0].message, 0x9105u);
  EXPECT_EQ(hall.posts()[0].wparam, client.handle());
  EXPECT_EQ(hall.posts()[0].lparam, -1) << "lParam keeps its sign";

  // Marked in its first and last byte, so a record that is cut or shifted does not compare equal.
  std::string record(620, '\0');
  record[0] = 'R';
  record[619] = 'Z';
  LRESULT result = 0;
  // The 5 travels as wParam and the 1 as the data word. The call returns with the window's answer,
  // so the copies can be read at once without waiting.
  ASSERT_TRUE(SendRemoteCopyData(hall.handle(), client.handle(), 5, 1, record.data(), record.size(), 5000, &result));
  EXPECT_EQ(result, 77);
  ASSERT_EQ(client.copies().size(), 1u);
  EXPECT_EQ(client.copies()[0].data_word, 1u);
  EXPECT_EQ(client.copies()[0].wparam, 5u);
  EXPECT_EQ(client.copies()[0].sender, hall.handle());
  EXPECT_EQ(client.copies()[0].bytes, record);

  EXPECT_TRUE(SendRemoteCopyData(0, client.handle(), 0, 13, nullptr, 0, 5000)) << "an empty record";
  // The size alone must lead to the refusal: record holds just 620 bytes, so reading the stated
  // length would run past its end.
  EXPECT_FALSE(SendRemoteCopyData(0, client.handle(), 0, 1, record.data(), kMaxLinkData + 1, 5000));
  EXPECT_FALSE(SendRemoteCopyData(0, 0x4fffffff, 0, 1, record.data(), 4, 5000)) << "nobody there";
  EXPECT_FALSE(PostRemoteMessage(0, 0x4fffffff, 0x9105, 0, 0));
}

TEST_F(HallLinkTest, AWindowTakesOnlyThePostsItNames) {
  Peer hall("VereZaroReriv");
  Peer client("QpGameFrame");
  client.OnThread([](HallLink& link) { link.AcceptPostsOf({0x9105}); });
  // Messages whose numbers the window would take for pointers, and one it takes.
  for (UINT message : {0x4Au, 2025u, 2026u, 0x85B5u, 0x85B4u})
    (void)PostRemoteMessage(hall.handle(), client.handle(), message, 0x41414141, 0x41414141);
  // Sent after the refused ones, so that its arrival is something to wait for.
  EXPECT_TRUE(PostRemoteMessage(hall.handle(), client.handle(), 0x9105, 1, 2));
  ASSERT_TRUE(qp_test::WaitUntil([&] {
    client.Sync();
    return !client.posts().empty();
  }, qp_test::milliseconds(5000)));
  // Once more, so that a further post handled late would still be counted by the check below.
  client.Sync();
  ASSERT_EQ(client.posts().size(), 1u);
  EXPECT_EQ(client.posts()[0].message, 0x9105u);
  // One refusal for each of the five numbers above. This count matters, as the peer does not note
  // messages below 0x8000 and would not show 0x4A, 2025 or 2026 among its posts.
  ASSERT_TRUE(qp_test::WaitUntil([&] { return client.refusals().size() >= 5; }, qp_test::milliseconds(5000)));
  EXPECT_NE(client.refusals()[0].find("does not take"), std::string::npos) << client.refusals()[0];
  // Copied records still cross.
  EXPECT_TRUE(SendRemoteCopyData(hall.handle(), client.handle(), 0, 1, "x", 1, 5000));
}

TEST_F(HallLinkTest, ARestrictedWindowTakesRecordsFromItsSenderOnly) {
  Peer hall("VereZaroReriv");
  // Has the same class name as the hall, so only the handle can tell the two apart.
  Peer stranger("VereZaroReriv");
  Peer client("QpGameFrame");
  std::uint32_t hall_handle = hall.handle();
  client.OnThread([hall_handle](HallLink& link) { link.AcceptOnlyFrom(hall_handle); });

  // A sender named by a socket that another process owns (pid 1) is not the peer.
  ASSERT_TRUE(HallLinkFolder());
  int fake = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The entry claims process 1, while the socket is bound by this process.
  std::string fake_path = folder_ + "/4abcdef1.1.VereZaroReriv";
  std::strcpy(addr.sun_path, fake_path.c_str());
  ASSERT_EQ(bind(fake, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  EXPECT_FALSE(SendRemoteCopyData(stranger.handle(), client.handle(), 0, 1, "x", 1, 5000));
  EXPECT_FALSE(SendRemoteCopyData(0, client.handle(), 0, 1, "x", 1, 5000));
  (void)PostRemoteMessage(stranger.handle(), client.handle(), 0x9105, 0, 0);
  // Now the false handle is the very one the client accepts, so the comparison of handles passes
  // and the check of the socket's owner has to refuse it.
  client.OnThread([](HallLink& link) { link.AcceptOnlyFrom(0x4abcdef1); });
  EXPECT_FALSE(SendRemoteCopyData(0x4abcdef1, client.handle(), 0, 1, "x", 1, 5000));
  // Each call replaces the sender named before, so the hall is accepted again.
  client.OnThread([hall_handle](HallLink& link) { link.AcceptOnlyFrom(hall_handle); });
  EXPECT_TRUE(SendRemoteCopyData(hall.handle(), client.handle(), 0, 1, "x", 1, 5000));
  client.Sync();
  EXPECT_EQ(client.copies().size(), 1u);
  EXPECT_TRUE(client.posts().empty());
  std::vector<std::string> refusals = client.refusals();
  // In order: the stranger's record, the record without a sender, the stranger's post and the
  // false sender's record.
  ASSERT_EQ(refusals.size(), 4u);
  EXPECT_NE(refusals[0].find("not from"), std::string::npos) << refusals[0];
  EXPECT_NE(refusals[3].find("not the peer's window"), std::string::npos) << refusals[3];
  close(fake);
  unlink(fake_path.c_str());
}

TEST_F(HallLinkTest, MalformedRecordsAreDroppedAndTheLinkGoesOn) {
  Peer client("QpGameFrame");
  ASSERT_TRUE(HallLinkFolder());
  std::string path;
  for (const char* name : {"magic", "short", "wrong target", "post with a body"}) {
    // A complete header without a body, 32 bytes long. Each case then spoils one thing: the first
    // word, the length, the target's handle at byte 12, or eight bytes too many.
    std::vector<uint8_t> packet(32, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(packet.data() + at, &v, 4); };
    put(0, 0x4C485051);
    put(4, 1);
    put(12, client.handle());
    std::string what = name;
    if (what == "magic") put(0, 0x12345678);
    if (what == "short") packet.resize(20);
    if (what == "wrong target") put(12, client.handle() + 1);
    if (what == "post with a body") packet.resize(40);
    char handle_hex[16];
    // Eight digits with leading zeros, as in the entry's file name; the process id added below is
    // this one's, as the peer lives here too.
    std::snprintf(handle_hex, sizeof(handle_hex), "%08x.", client.handle());
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = folder_ + "/" + handle_hex + std::to_string(getpid()) + ".QpGameFrame";
    std::strcpy(addr.sun_path, p.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << name;
    // A SOCK_SEQPACKET socket keeps packet bounds, so the receiver sees exactly this length and
    // can judge it.
    ASSERT_EQ(send(fd, packet.data(), packet.size(), 0), static_cast<ssize_t>(packet.size()));
    char reply[12];
    // 0 from recv means that the other side closed the connection; an answer would give a positive
    // count.
    EXPECT_EQ(recv(fd, reply, sizeof(reply), 0), 0) << name << ": closed without an answer";
    close(fd);
  }
  client.Sync();
  EXPECT_EQ(client.refusals().size(), 4u);
  EXPECT_TRUE(client.posts().empty());
  // After four bad packets the same link still takes a proper record.
  EXPECT_TRUE(SendRemoteCopyData(0, client.handle(), 0, 1, "ok", 2, 5000));
}

TEST_F(HallLinkTest, AWindowThatDoesNotAnswerTimesOut) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::uint32_t> published;
  // A bare thread instead of a Peer, whose loop would go on answering. The two promises set the
  // order: the handle goes out first, then the thread waits until the send has failed.
  std::thread stuck([&] {
    RecordingWindow w;
    (void)w.CreateMessageOnly();
    auto link = HallLink::Publish(w.handle(), "QpGameFrame");
    published.set_value(link ? link->handle() : 0);
    released.wait();  // never pumps its queue until the sender gave up
    plat::Msg m;
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
    }
  });
  std::uint32_t handle = published.get_future().get();
  ASSERT_NE(handle, 0u);
  // 50 milliseconds are enough here, as the window cannot answer before release is set below.
  EXPECT_FALSE(SendRemoteCopyData(0, handle, 0, 1, "x", 1, 50));
  // Has to come before join, which would otherwise wait for a thread that waits for this.
  release.set_value();
  stuck.join();
}

}  // namespace
}  // namespace plat
