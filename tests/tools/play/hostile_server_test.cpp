// The real client against a hostile server: a small server of its own,
// built from the wire protocol's description alone (its own packets, CRC,
// AES and reassembly; nothing of the library or of the local server), that
// seats the client and then sends what a server must never send. After each
// step the client must still answer a probe: a notification that its own
// chair dropped, which it answers with the "I am at the table" game message.
// The steps that end the connection come last, each in a run of its own;
// then the client must still be there, and exit cleanly (status 0, no
// sanitizer report) when the hall goes away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "file_text.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "temp_dir.h"
#include "tests/frame/core/local_server_process.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kUser = 1001;  // the hall's own user, at table 0, chair 0
constexpr auto kStepWait = std::chrono::seconds(60);
constexpr uint32_t kGameMessageRequest = 229510;
constexpr int32_t kAtTheTable = 19840325;

void Put(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
Bytes Words(std::initializer_list<int32_t> words, size_t size = 0) {
  Bytes b;
  for (int32_t w : words) Put(b, static_cast<uint32_t>(w));
  if (b.size() < size) b.resize(size, 0);
  return b;
}

using qp_test::Read;

// A request as the server took it apart.
struct Request {
  uint32_t id = 0;
  Bytes body;
};

// How one notification is put on the wire.
struct Send {
  uint32_t id;
  Bytes body;
  std::optional<int64_t> told_length = std::nullopt;  // the message's body-length word, when it lies
  bool bad_crc = false;
  bool cut_after_header = false;  // the connection goes mid-packet
  std::optional<uint32_t> packet_length = std::nullopt;  // the packet's length word, when it lies
};

class HostileServer {
 public:
  explicit HostileServer(const plat::Secrets& secrets) : secrets_(secrets) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    reader_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_ = true;
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    Cut();
    if (reader_.joinable()) reader_.join();
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }

  // Waits for a request that `match` takes; requests before it are kept.
  std::optional<Request> WaitRequest(const std::function<bool(const Request&)>& match,
                                     std::chrono::seconds wait = kStepWait) {
    std::unique_lock<std::mutex> lock(mu_);
    const auto deadline = Clock::now() + wait;
    for (;;) {
      for (auto it = requests_.begin(); it != requests_.end(); ++it)
        if (match(*it)) {
          Request r = *it;
          requests_.erase(requests_.begin(), it + 1);
          return r;
        }
      if (closed_by_client_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
        for (auto it = requests_.begin(); it != requests_.end(); ++it)
          if (match(*it)) return *it;
        return std::nullopt;
      }
    }
  }
  bool ClientClosed() {
    std::lock_guard<std::mutex> lock(mu_);
    return closed_by_client_;
  }
  bool WaitClientClosed(std::chrono::seconds wait = kStepWait) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, wait, [&] { return closed_by_client_; });
  }

  bool Notify(const Send& s) {
    Bytes message;
    Put(message, 0);
    Put(message, s.id);
    for (int i = 0; i < 4; ++i) Put(message, 0);
    Put(message, static_cast<uint32_t>(s.told_length ? *s.told_length : int64_t(s.body.size())));
    message.insert(message.end(), s.body.begin(), s.body.end());
    return SendMessage(1, ++serial_id_, Stored(Stored(message)), s.bad_crc, s.cut_after_header, s.packet_length);
  }
  bool Notify(uint32_t id, const Bytes& body) { return Notify(Send{id, body, std::nullopt}); }

  // Shuts the connection down (the client sees it closed).
  void Cut() {
    std::lock_guard<std::mutex> lock(send_mu_);
    if (conn_ >= 0) shutdown(conn_, SHUT_RDWR);
  }

 private:
  // A codec stage that stores its input unchanged (flags 0).
  static Bytes Stored(const Bytes& in) {
    Bytes out;
    for (uint32_t w : {0u, uint32_t(in.size()), 0u, 0u, uint32_t(in.size())}) Put(out, w);
    out.insert(out.end(), in.begin(), in.end());
    return out;
  }

  bool SendMessage(uint32_t type, uint32_t message_id, const Bytes& encoded, bool bad_crc, bool cut,
                   std::optional<uint32_t> packet_length = std::nullopt) {
    std::lock_guard<std::mutex> lock(send_mu_);
    if (conn_ < 0) return false;
    size_t at = 0, index = 1;
    do {
      const size_t n = std::min<size_t>(4000, encoded.size() - at);
      const bool last = at + n == encoded.size();
      Bytes p;
      Put(p, uint32_t(n + 56));
      for (uint32_t w : {type, ++packet_serial_, 0u, 0u, 0u, 0u, message_id, uint32_t(index), last ? 1u : 0u, 0u, 0u,
                         0u, 0u})
        Put(p, w);
      Put(p, uint32_t(n));
      p.insert(p.end(), encoded.begin() + at, encoded.begin() + at + n);
      uint32_t crc = static_cast<uint32_t>(crc32(0L, p.data(), static_cast<uInt>(p.size())));
      if (bad_crc) crc ^= 0x5A5A5A5A;
      std::memcpy(&p[12], "\x01\0\0\0", 4);
      std::memcpy(&p[16], &crc, 4);
      if (packet_length) {
        const uint32_t n_word = *packet_length;
        std::memcpy(&p[0], &n_word, 4);
        return WriteAll(p.data(), p.size());
      }
      if (cut) {
        // The header and half the fragment, then nothing more.
        WriteAll(p.data(), 60 + n / 2);
        shutdown(conn_, SHUT_RDWR);
        return true;
      }
      if (!WriteAll(p.data(), p.size())) return false;
      at += n;
      ++index;
    } while (at < encoded.size());
    return true;
  }

  bool WriteAll(const uint8_t* p, size_t n) {
    while (n) {
      ssize_t w = send(conn_, p, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      p += w;
      n -= size_t(w);
    }
    return true;
  }

  bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n) {
      pollfd pf{fd, POLLIN, 0};
      if (poll(&pf, 1, 200) == 0) {
        if (stop_) return false;
        continue;
      }
      ssize_t r = recv(fd, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= size_t(r);
    }
    return true;
  }

  // Undoes the client's stages: AES-128-ECB with key block 2, then a stored
  // compression stage. Empty on any inconsistency.
  std::optional<Bytes> Decode(const Bytes& in) {
    auto stage = [](const Bytes& b, uint32_t* flags, uint32_t* input) -> std::optional<Bytes> {
      if (b.size() < 20) return std::nullopt;
      *flags = Get(&b[0]);
      *input = Get(&b[4]);
      if (Get(&b[16]) != b.size() - 20) return std::nullopt;
      return Bytes(b.begin() + 20, b.end());
    };
    uint32_t flags = 0, input = 0;
    auto cipher = stage(in, &flags, &input);
    if (!cipher) return std::nullopt;
    Bytes plain = *cipher;
    if (flags & 0x100) {
      if (plain.size() % 16 || input > plain.size()) return std::nullopt;
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      Bytes out(plain.size() + 16);
      int n1 = 0, n2 = 0;
      bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, secrets_.channel_keys[2].data(), nullptr) == 1 &&
                EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                EVP_DecryptUpdate(ctx, out.data(), &n1, plain.data(), int(plain.size())) == 1 &&
                EVP_DecryptFinal_ex(ctx, out.data() + n1, &n2) == 1;
      EVP_CIPHER_CTX_free(ctx);
      if (!ok) return std::nullopt;
      out.resize(input);
      plain = out;
    } else if (flags != 0) {
      return std::nullopt;
    }
    auto stored = stage(plain, &flags, &input);
    if (!stored || flags != 0) return std::nullopt;
    return stored;
  }

  void Reply(uint32_t message_id, uint32_t id, const Bytes& body) {
    Bytes message;
    Put(message, 0);
    Put(message, id);
    for (int i = 0; i < 4; ++i) Put(message, 0);
    Put(message, uint32_t(body.size()));
    message.insert(message.end(), body.begin(), body.end());
    SendMessage(2, message_id, Stored(Stored(message)), false, false);
  }

  void Serve() {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(send_mu_);
      conn_ = fd;
    }
    uint8_t greeting[25];
    bool ok = ReadAll(fd, greeting, sizeof greeting) && Get(greeting) == 21 &&
              std::memcmp(greeting + 4, secrets_.greeting.data(), 20) == 0;
    std::map<uint32_t, Bytes> partial;
    while (ok && !stop_) {
      uint8_t n_word[4];
      if (!ReadAll(fd, n_word, 4)) break;
      const uint32_t n = Get(n_word);
      if (n < 57 || n > 4056) break;
      Bytes p(4 + n);
      std::memcpy(p.data(), n_word, 4);
      if (!ReadAll(fd, p.data() + 4, n)) break;
      const uint32_t crc_flag = Get(&p[12]), crc = Get(&p[16]);
      std::memset(&p[12], 0, 8);
      if (crc_flag && static_cast<uint32_t>(crc32(0L, p.data(), static_cast<uInt>(p.size()))) != crc) break;
      const uint32_t message_id = Get(&p[28]), last = Get(&p[36]), wanted = Get(&p[44]), l = Get(&p[56]);
      if (l != n - 56) break;
      Bytes& whole = partial[message_id];
      whole.insert(whole.end(), p.begin() + 60, p.end());
      if (!last) continue;
      std::optional<Bytes> m = Decode(whole);
      partial.erase(message_id);
      if (!m || m->size() < 28) continue;
      Request r;
      r.id = Get(&(*m)[4]);
      const uint32_t length = Get(&(*m)[24]);
      if (length > m->size() - 28) continue;
      r.body.assign(m->begin() + 28, m->begin() + 28 + length);
      if (wanted) {
        if (r.id == 201001)
          Reply(message_id, 10, Words({4, 0}));
        else if (r.id == 200110)
          Reply(message_id, 210200, Bytes(1096, 0));  // at the table, no game running
        else
          Reply(message_id, 10, {});
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        requests_.push_back(std::move(r));
      }
      cv_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mu_);
    closed_by_client_ = true;
    cv_.notify_all();
  }

  plat::Secrets secrets_;
  int listener_ = -1, port_ = 0;
  int conn_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex send_mu_;
  uint32_t packet_serial_ = 0, serial_id_ = 1000;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Request> requests_;
  bool closed_by_client_ = false;
};

bool IsAtTheTable(const Request& r) {
  return r.id == kGameMessageRequest && r.body.size() >= 12 && int32_t(Get(&r.body[4])) == kUser &&
         int32_t(Get(&r.body[8])) == kAtTheTable;
}

// Every notification id the client handles.
const uint32_t kNotificationIds[] = {
    60031,  201200, 201210, 201212, 201213, 210530, 211010, 211011, 211020, 211025, 211028, 211030, 211110, 211120,
    211130, 211132, 211134, 211136, 211137, 211138, 211150, 211170, 211190, 211191, 211199, 211200, 211201, 211202,
    211203, 211204, 211205, 211206, 211210, 211220, 211230, 211241, 211242, 211243, 211400, 211430, 211440, 211510,
    211600, 211601, 211700, 211800, 211900, 211910, 211920, 211930, 211931, 214100, 214101, 214102, 214103, 214110,
    201160, 211240, 211300, 221165, 221168, 221170, 223100, 229500, 229550, 229570, 229580, 211040, 211080, 211090,
    211160, 400001, 400002, 19840340, 19840341,
    // These two end the connection from the client's side: a run of their own.
    // 211000, 211410
};

// A hall starting the client against the hostile server; the client's
// output is in the hall's.
class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client outlives the hall at the end: it is ours to wait for then.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    program_ = work_.File("dist/wvbn");
    fs::create_directories(work_.File("dist/hall"));
    fs::copy_file(WVBN_BIN, program_);
    fs::permissions(program_, fs::perms::owner_all);
    secrets_path_ = work_.File("dist/secrets.ini");
    ASSERT_TRUE(plat::WriteWholeFile(secrets_path_, plat::FormatSecrets(frame_test::ServerSecrets())));
    fs::create_directory_symlink(std::string(QP_SKIN_DIST) + "/skins", work_.File("dist/skins"));
    if (fs::exists(std::string(QP_SKIN_DIST) + "/wvbn.ini"))
      fs::copy_file(std::string(QP_SKIN_DIST) + "/wvbn.ini", work_.File("dist/wvbn.ini"));
    server_ = std::make_unique<HostileServer>(frame_test::ServerSecrets());
    ASSERT_NE(server_->port(), 0);
    hall_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{QP_LOCAL_HALL_BIN, "--client", program_, "--port", std::to_string(server_->port()),
                                 "--hall-folder", work_.File("dist/hall/"), "--secrets", secrets_path_,
                                 "--client-wait", "120000"},
        std::vector<std::string>{"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                 "QP_HALL_LINK_DIR=" + work_.File("link"), "XDG_DATA_HOME=" + work_.File("data"),
                                 std::string("LSAN_OPTIONS=suppressions=") + QP_LSAN_SUPPRESSIONS},
        hall_log_);
    ASSERT_TRUE(hall_->started());
    // Seated: the version check, then the table entry, answered.
    ASSERT_TRUE(server_->WaitRequest([](const Request& r) { return r.id == 200110; })) << Output();
  }

  std::string Output() { return Read(hall_log_) + ClientLog(); }
  std::string ClientLog() {
    std::string all;
    for (const auto& e : fs::directory_iterator(work_.File("dist")))
      if (e.path().extension() == ".log") all += Read(e.path().string());
    return all;
  }

  // The client still answers: its own chair reported dropped, it says it is
  // at the table.
  ::testing::AssertionResult Probe(const std::string& step) {
    ++probes_;
    if (!server_->Notify(211240, Words({kUser}, 16)))
      return ::testing::AssertionFailure() << step << ": the connection is gone";
    if (!server_->WaitRequest(IsAtTheTable))
      return ::testing::AssertionFailure() << step << ": no answer to probe " << probes_;
    return ::testing::AssertionSuccess();
  }

  // The hall goes away; the client must follow by itself, cleanly.
  void ExpectCleanExit() {
    ASSERT_EQ(kill(hall_->pid(), SIGTERM), 0);
    const std::optional<int> status = hall_->Wait(std::chrono::seconds(150));
    ASSERT_TRUE(status) << Output();
    const std::string out = Read(hall_log_);
    EXPECT_NE(out.find("client ended with status 0 after the hall went away"), std::string::npos) << Output();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
      EXPECT_EQ(out.find(report), std::string::npos) << report << "\n" << out;
  }

  TempDir work_;
  std::string program_, secrets_path_, hall_log_ = work_.File("hall.txt");
  std::unique_ptr<HostileServer> server_;
  std::unique_ptr<ChildProcess> hall_;
  int probes_ = 0;
};

TEST_F(HostileServerTest, MalformedNotificationsFloodsAndForeignIdsLeaveTheClientAnswering) {
  ASSERT_TRUE(Probe("seated"));

  // Every notification with bodies cut short: none, one byte, three, and
  // one word short of a 16-byte record.
  for (uint32_t id : kNotificationIds) {
    for (size_t size : {0u, 1u, 3u, 15u}) server_->Notify(id, Bytes(size, 0x7F));
    ASSERT_TRUE(Probe("short bodies of " + std::to_string(id))) << Output();
  }

  // Chairs and card ids outside their ranges.
  const std::vector<Send> ranges = {
      {221165, Words({0, 99}, 16)},
      {221165, Words({0, -7}, 16)},
      {201160, Words({kUser, 0, 0, 1234}, 32)},
      {223100, Words({0, 0, 77, 0, -9, 1, 300, 0}, 56)},
      {221170, Words({0, 0, 0, 66, 0, -40, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 9999, 9999}, 320)},
      {229580, Words({0, 12, 1000, 5000, -5000, 255}, 48)},
      {229580, Words({0, 1, -3}, 12)},
      {211011, Words({555, 0, 0, 0, 9}, 136)},
      {211011, Words({556, 0, 0, 0, -1}, 136)},
      {211011, Words({557, 0, 0, 0, 4}, 136)},
      {211600, Words({kUser, 40, 1, 10, 99999, 0}, 24)},
      {211601, Words({0, -2, 0, 0, 5}, 20)},
      {211430, Words({kUser, 1000000, 7}, 12)},
      {211800, Words({kUser, 17, 3}, 12)},
      {211510, Words({0, 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9999}, 80)},
      {211028, Words({0, 0, 100000}, 64)},
      {211700, Words({0, 0, 0, 66, 50000}, 68)},
      {211170, Words({0, 0x7FFFFFFF}, 24)},
      {211137, Words({0, 0, 0x7FFFFFFF}, 100)},
  };
  for (const Send& s : ranges) {
    server_->Notify(s);
    ASSERT_TRUE(Probe("out of range " + std::to_string(s.id))) << Output();
  }

  // Body-length words that lie: above the bytes, far above, negative.
  for (int64_t told : {int64_t(1000), int64_t(0x7FFFFFFF), int64_t(0xFFFFFFFF), int64_t(-1), int64_t(0x80000000)}) {
    server_->Notify(Send{211200, Bytes(40, 'x'), told});
    server_->Notify(Send{211240, Words({kUser}, 16), told});
    ASSERT_TRUE(Probe("body length " + std::to_string(told))) << Output();
  }

  // Ids nobody handles, and the two the network layer keeps for its own
  // events: neither may end the connection.
  for (uint32_t id : {0u, 3u, 123456u, 0xFFFFFFFFu, 1u, 2u}) {
    server_->Notify(id, Bytes(8, 1));
    server_->Notify(id, {});
    ASSERT_TRUE(Probe("id " + std::to_string(id))) << Output();
  }
  EXPECT_FALSE(server_->ClientClosed());

  // A chat flood: chat lines, system lines and peer chat, as fast as they go.
  for (int i = 0; i < 1500; ++i) {
    Bytes chat = Words({kUser, 0, 8}, 36);
    const std::string text = "<c=255>flood " + std::to_string(i) + "\r\n";
    chat.insert(chat.end(), text.begin(), text.end());
    chat.push_back(0);
    server_->Notify(211200, chat);
    Bytes peer = Words({7}, 48);
    peer.insert(peer.end(), text.begin(), text.end());
    peer.push_back(0);
    server_->Notify(201210, peer);
  }
  ASSERT_TRUE(Probe("chat flood")) << Output();

  // A bad CRC is a broken connection: the client drops it, shows so and
  // stays.
  server_->Notify(Send{211200, Bytes(40, 'c'), std::nullopt, true});
  EXPECT_TRUE(server_->WaitClientClosed()) << Output();
  ExpectCleanExit();
}

// The notifications and faults that end the connection, one run each (and
// the short forms of the two notifications that end it, which must not): the
// client must stay and exit cleanly.
struct Ending {
  const char* name;
  Send send;
  bool cut_by_server;
  bool ends = true;  // false: the client drops it and answers on
};

class HostileEndingTest : public HostileServerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HostileEndingTest, TheClientStaysAndExitsCleanly) {
  ASSERT_TRUE(Probe("seated"));
  const Ending& e = GetParam();
  if (e.cut_by_server)
    server_->Cut();
  else
    server_->Notify(e.send);
  if (e.ends)
    EXPECT_TRUE(server_->WaitClientClosed()) << Output();
  else
    EXPECT_TRUE(Probe(e.name)) << Output();
  ExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, HostileEndingTest,
    ::testing::Values(Ending{"CutMidPacket", Send{211160, Bytes(6068, 3), std::nullopt, false, true}, false},
                      Ending{"CutBetweenPackets", Send{}, true},
                      Ending{"GameAbortedShort", Send{211000, Bytes(3, 1)}, false, false},
                      Ending{"GameAborted", Send{211000, Words({0, 1, 1, 0, 0, -5, -300}, 28)}, false},
                      Ending{"ResultTextShort", Send{211410, Bytes(5, '|')}, false},
                      Ending{"PacketLengthAboveTheMaximum", Send{211200, Bytes(40, 'L'), std::nullopt, false, false, 4057},
                             false},
                      Ending{"PacketLengthOfAllOnes", Send{211200, Bytes(40, 'L'), std::nullopt, false, false, 0xFFFFFFFFu},
                             false},
                      Ending{"PacketLengthZero", Send{211200, Bytes(40, 'L'), std::nullopt, false, false, 0}, false}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
