/*
 * Plays the hall for a client: it publishes a window, starts the client with that window's handle
 * on its command line, and answers what the client sends there. HallWindow::Run sets these up in
 * order and then pumps messages until something posts a quit; Finish withdraws the window and
 * works out the exit code. Signals come into the same loop through a pipe, so their work is done
 * between messages and not inside a signal handler. The room or match data goes out when the
 * client reports its window, and from then on a timer can announce later lookers-on from the
 * roster.
 */
#include "tools/qp-local-hall/local_hall.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "frame/core/hall/hall_records.h"
#include "frame/core/app/table_state_model.h"
#include "platform/system/hall_link.h"
#include "platform/messages/message_queue.h"
#include "platform/system/process.h"
#include "platform/text/text_codec.h"
#include "platform/messages/window.h"
#include "tools/qp-local-store/room_roster.h"

using plat::LPARAM;
using plat::LRESULT;
using plat::UINT;
using plat::WPARAM;

namespace {

// OnSignal writes to [1], the message loop reads from [0]. Both are -1 until WatchSignals opens
// the pipe.
int g_signal_pipe[2] = {-1, -1};
constexpr uint32_t kRosterPollMs = 250;

// Does no more than write(), which is allowed inside a signal handler. The byte is the signal's
// number, and the pipe does not block, so a full one cannot hang the handler.
void OnSignal(int signal_number) {
  unsigned char b = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &b, 1);
}

// Set once before the hall starts: what passes between hall and client is
// said only when asked; what went wrong always.
bool g_quiet = false;

// Flushed line by line, so that a reader on a pipe sees each line when it is said.
void SayLine(const char* format, va_list args) {
  std::fputs("hall: ", stdout);
  std::vfprintf(stdout, format, args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The attribute makes the compiler check the arguments against the format, as it does for printf.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  if (g_quiet) return;
  va_list args;
  va_start(args, format);
  SayLine(format, args);
  va_end(args);
}

void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SayLine(format, args);
  va_end(args);
}

// Copies the record's bytes as they lie in memory, padding included, so T has to be a plain struct
// with the layout the client expects.
template <class T>
void Append(std::string* out, const T& record) {
  out->append(reinterpret_cast<const char*>(&record), sizeof(T));
}

// The field ends in at least one zero: with size 8, a text of 10 bytes keeps its first 7. A size
// of 0 is not allowed, as size - 1 would wrap around.
void CopyText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Follows the shell's convention: a client killed by SIGKILL (9) gives 137. A status that is
// neither an exit nor a death by signal gives nothing, and the callers take 1 for it.
std::optional<int> ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

}  // namespace

// The record starts zeroed, so a field not set here goes out as zero.
PlayerRecord MakeHallPlayer(const LocalHallPlayer& p, int table_no) {
  PlayerRecord r{};
  r.user_id = p.user_id;
  CopyText(r.name, sizeof(r.name), p.name);
  r.silver = p.silver;
  r.score = p.score;
  r.character_id = p.character;
  r.table_no = table_no;
  r.chair = p.chair;
  r.look_on = p.look_on;
  return r;
}

namespace {

// Leaves chair and look_on at their defaults, since they come from the roster and not from the
// store. A user the store does not know still gets a name.
LocalHallPlayer FromStore(UserStore& store, int32_t user_id) {
  LocalHallPlayer p;
  p.user_id = user_id;
  if (auto u = store.Find(user_id)) {
    p.name = u->name;
    p.silver = u->silver;
    p.score = u->score;
    p.character = u->character;
  } else {
    p.name = UserStore::DefaultName(user_id);
  }
  return p;
}

}  // namespace

// Reads the roster afresh on every call, which is how AnnounceLookers notices newcomers. Without a
// store folder there is nobody to list.
std::vector<LocalHallPlayer> RosterPlayers(const LocalHallConfig& c) {
  std::vector<LocalHallPlayer> out;
  if (c.store_folder.empty()) return out;
  UserStore store(c.store_folder);
  for (const RosterEntry& e : RoomRoster(c.store_folder).Read()) {
    // The user is left out because BuildHallRoomData adds them itself, from the configuration.
    if (e.table != c.line.table_no || e.user_id == c.own.user_id) continue;
    // The user takes the chair a robot holds outside a game.
    if (!e.looker && !c.line.look_on && e.chair == c.line.chair) continue;
    LocalHallPlayer p = FromStore(store, e.user_id);
    p.chair = e.chair;
    p.look_on = e.looker ? 1 : 0;
    out.push_back(p);
  }
  return out;
}

// The order is room, table, one player, match. The user is the one player and sits at chair 0,
// whatever chair or look-on the command line names. Zeros fill the end up to a multiple of 16: 100
// bytes would become 112.
std::string BuildHallMatchData(const LocalHallConfig& c) {
  const HallCommandLine& line = c.line;
  RoomRecord room{};
  room.room_id = line.hall_room_id;
  room.options = line.room_options;
  CopyText(room.name, sizeof(room.name), c.room_name);
  CopyText(room.location, sizeof(room.location), c.location);
  room.type_flags = line.room_type;
  room.extra_options = line.extra_options;
  room.notice_period = 60;
  TableRecord table{};
  table.table_no = line.table_no;
  table.seated_count = 1;
  LocalHallPlayer own = c.own;
  own.chair = 0;
  own.look_on = 0;
  MatchRecord match{};
  // The copy stops one byte short of the award address, so a long title still ends in a zero and
  // cannot run into it.
  std::memcpy(match.bytes + kMatchTitleOffset, c.match_title.data(),
              std::min<size_t>(c.match_title.size(), kMatchAwardUrlOffset - kMatchTitleOffset - 1));
  // The result's award buttons open the match's award page where the pages are served.
  if (!c.advert_host.empty()) {
    const std::string award = "http://" + c.advert_host + "/Match/Award?from=hall";
    std::memcpy(match.bytes + kMatchAwardUrlOffset, award.data(),
                std::min<size_t>(award.size(), sizeof(match.bytes) - kMatchAwardUrlOffset - 1));
  }
  std::string data;
  Append(&data, room);
  // Brings the room part to its fixed size, so that the table record begins at the same offset
  // however large RoomRecord is.
  data.resize(kMatchRoomRecordSize, '\0');
  Append(&data, table);
  Append(&data, MakeHallPlayer(own, line.table_no));
  Append(&data, match);
  // Whole cipher blocks.
  data.resize((data.size() + 15) / 16 * 16, '\0');
  return data;
}

// The order is room, table, seated players, lookers-on, level names, room list. The two counts in
// the table record must agree with the player records behind it, so both groups are gathered
// before anything is appended.
std::string BuildHallRoomData(const LocalHallConfig& c) {
  const HallCommandLine& line = c.line;
  RoomRecord room{};
  room.room_id = line.hall_room_id;
  room.options = line.room_options;
  CopyText(room.name, sizeof(room.name), c.room_name);
  CopyText(room.advert_host, sizeof(room.advert_host), c.advert_host);
  CopyText(room.location, sizeof(room.location), c.location);
  room.type_flags = line.room_type;
  room.extra_options = line.extra_options;
  // Goes with the 360-byte block of level names appended below.
  room.level_names_follow = 1;
  // Has to agree with head.count and with the number of ids in the last loop.
  room.room_list_count = 3;

  std::vector<LocalHallPlayer> seated, lookers;
  // The user goes in before the others and so comes first in their group.
  LocalHallPlayer own = c.own;
  own.chair = line.chair;
  own.look_on = line.look_on;
  (own.look_on ? lookers : seated).push_back(own);
  for (const LocalHallPlayer& p : c.others) (p.look_on ? lookers : seated).push_back(p);
  for (const LocalHallPlayer& p : RosterPlayers(c)) {
    // A player listed in c.others wins over a roster entry with the same id, so nobody the
    // configuration names appears a second time from the roster.
    bool known = false;
    for (const LocalHallPlayer& o : c.others) known = known || o.user_id == p.user_id;
    if (!known) (p.look_on ? lookers : seated).push_back(p);
  }

  TableRecord table{};
  table.table_no = line.table_no;
  table.seated_count = static_cast<int32_t>(seated.size());
  table.looker_count = static_cast<int32_t>(lookers.size());
  std::string data;
  Append(&data, room);
  Append(&data, table);
  for (const LocalHallPlayer& p : seated) Append(&data, MakeHallPlayer(p, line.table_no));
  for (const LocalHallPlayer& p : lookers) Append(&data, MakeHallPlayer(p, line.table_no));
  std::string levels = "新手|学徒|熟手|高手|大师|宗师";
  // Filled with zeros to a fixed length, so the room list starts 360 bytes after the last player.
  levels.resize(360, '\0');
  data += levels;
  RoomListHead head{};
  head.count = 3;
  head.head_value = c.room_list_head;
  Append(&data, head);
  // The user's room between its two neighbours: room 12 lists 11, 12 and 13.
  for (int id : {line.hall_room_id - 1, line.hall_room_id, line.hall_room_id + 1}) {
    RoomListEntry entry{};
    entry.room_id = id;
    Append(&data, entry);
  }
  return data;
}

// One run of the hall. client_pid_ names the client being waited for, client_window_ is where to
// send to, and client_status_ stays empty until a client ends without a successor.
class LocalHall::HallWindow : public plat::Window {
 public:
  explicit HallWindow(LocalHallConfig config) : config_(std::move(config)), codec_(config_.hall_key) {}
  // Destroyed here, while this class's WindowProc is still in force; a message sent from the base
  // destructor would reach the base's version.
  ~HallWindow() override { Destroy(); }

  // Returns 1 if the setup fails, otherwise what Finish makes of the client's end.
  int Run() {
    if (!CreateMessageOnly()) {
      Warn("cannot create the hall window");
      return 1;
    }
    std::string error;
    link_ = plat::HallLink::Publish(handle(), kHallWindowClass, &error);
    if (!link_) {
      Warn("cannot publish the hall window: %s", error.c_str());
      return 1;
    }
    link_->SetRefusalHandler([](const std::string& why) { Warn("%s", why.c_str()); });
    Say("window %08" PRIx32 " published", link_->handle());
    // Watched before the client starts, so that the SIGCHLD of one that ends at once waits in the
    // pipe for the loop.
    if (!WatchSignals()) return 1;

    // Must come before Format(), which turns the line into the client's argument.
    config_.line.hall_window = link_->handle();
    // A client that starts itself again leaves its new run to the hall.
    (void)prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The command line in the system's text; the client takes it back to GBK.
    std::vector<std::string> argv = {config_.client, plat::GbkToUtf8(config_.line.Format())};
    auto pid = plat::SpawnProcess(argv);
    if (!pid) {
      Warn("cannot start %s", config_.client.c_str());
      return 1;
    }
    // Set before the loop runs, because ReapClient does nothing while it is 0.
    client_pid_ = *pid;
    Say("started %s (pid %d) with %s", config_.client.c_str(), client_pid_, argv[1].c_str());

    plat::Msg m;
    while (plat::GetMessage(m)) plat::DispatchMessage(m);
    return Finish();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Handles and numbers are 32 bits wide here. WM_COPYDATA takes the uncut lParam instead, as
    // that one is a pointer.
    uint32_t w = static_cast<uint32_t>(wParam);
    uint32_t l = static_cast<uint32_t>(lParam);
    switch (message) {
      case kHallMsgTableWindow:
      case kHallMsgMatchWindow:
        // The flag changes no more than the word in the log; config_.match decides which data is
        // sent.
        OnClientWindow(w, message == kHallMsgMatchWindow, l);
        return 0;
      case kHallMsgSignRequest:
        OnSignRequest(w, l);
        return 0;
      case kHallMsgPlayerDetail:
        OnPlayerDetail(w, static_cast<int32_t>(l));
        return 0;
      case kHallMsgNotice:
        Say("notice %d from window %08" PRIx32, static_cast<int32_t>(l), w);
        return 0;
      case kHallMsgChangeClothing:
      case kHallMsgBecomeMember:
        Say("%s for user %d", message == kHallMsgChangeClothing ? "change clothing" : "become member",
            static_cast<int32_t>(w));
        return 0;
      case plat::WM_COPYDATA:
        return OnCopyData(w, reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam));
      default:
        return Window::WindowProc(message, wParam, lParam);
    }
  }

 private:
  // The pipe comes before the handlers, which write to it. O_CLOEXEC keeps it out of the client,
  // and O_NONBLOCK lets the read loop below end once the pipe is empty.
  bool WatchSignals() {
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      Warn("cannot make the signal pipe");
      return false;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Lets many system calls a signal interrupts go on instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGCHLD, SIGUSR1}) sigaction(s, &sa, nullptr);
    plat::MessageQueue::Current().AddWaitFd(g_signal_pipe[0], POLLIN, [this](short) {
      unsigned char b;
      // Several signals may have come in since the last wake-up, so the pipe is read until it is
      // empty.
      while (read(g_signal_pipe[0], &b, 1) == 1) {
        if (b == SIGCHLD) {
          ReapClient();
        } else if (b == SIGUSR1) {
          PostListed();
        } else {
          // What is left is SIGINT or SIGTERM.
          Say("signal %d: going away", b);
          plat::PostQuitMessage(0);
        }
      }
    });
    return true;
  }

  // Before a client has reported its window there is nowhere to post to, and the messages are
  // logged as not posted.
  void PostListed() {
    for (const LocalHallPost& p : config_.posts_on_usr1) {
      const bool sent = client_window_ && plat::PostRemoteMessage(link_->handle(), client_window_, p.message, p.wparam,
                                                                  p.lparam);
      Say("message %#" PRIx32 " (%#" PRIx32 ", %#" PRIx32 ") %s", p.message, p.wparam, p.lparam,
          sent ? "posted" : "not posted");
    }
  }

  // One SIGCHLD can stand for several ended children, so waitpid is asked until it has no more.
  // The hall quits when the client itself ends and no restarted run of it is found.
  void ReapClient() {
    if (client_pid_ <= 0 || client_status_) return;
    int status = 0;
    pid_t ended = 0;
    // Children the client left behind came to the hall (its subreaper): reaped as they end.
    while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
      if (ended != client_pid_) continue;
      const int code = ExitStatus(status).value_or(1);
      if (code != 0) Warn("client ended with status %d", code);
      else Say("client ended with status %d", code);
      // A client that started itself again (after a lost link) left the
      // new one behind: the hall stays with it, as the platform's does.
      if (const pid_t again = FindRestartedClient()) {
        Say("client started again (pid %d)", again);
        client_pid_ = again;
        // The old window went with its process. Zero holds back posts and announcements until the
        // new run reports its own.
        client_window_ = 0;
        continue;
      }
      client_status_ = code;
      plat::PostQuitMessage(0);
      return;
    }
  }

  // A child of the hall that runs the client's program, other than the one that ended.
  pid_t FindRestartedClient() {
    // /proc/<pid>/exe names the resolved file, so the client's path is resolved too before the two
    // are compared. If that fails, no process can match and the answer is 0.
    std::error_code ec;
    const std::filesystem::path client = std::filesystem::canonical(config_.client, ec);
    if (ec) return 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      // Processes are the entries of /proc whose names are all digits.
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(name));
      if (pid == client_pid_ || ParentOf(pid) != getpid()) continue;
      // A process may end while it is looked at. Its error is kept apart from the one used for the
      // directory, and it is passed over.
      std::error_code link_ec;
      const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", link_ec);
      if (!link_ec && exe == client) return pid;
    }
    return 0;
  }

  // 0 stands for a process that is gone or a line that cannot be read; it never equals the hall's
  // own pid.
  static pid_t ParentOf(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char line[1024] = {};
    // One byte less than the buffer, so the text stays zero-terminated for strrchr and sscanf.
    const size_t got = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const char* close = std::strrchr(line, ')');
    if (!got || !close) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
  }

  // If the client ended first, its status is the result. If the hall went first, the result is 0
  // when the client follows within client_wait_ms, whatever its own status, and 1 when it has to
  // be killed.
  int Finish() {
    bool client_first = client_status_.has_value();
    // Going away: the window disappears first, then the client must follow.
    link_.reset();
    Say("window gone");
    if (!client_first && client_pid_ > 0) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.client_wait_ms);
      int status = 0;
      // waitpid gives 0 as long as the client runs; it is asked about every 10 ms until the
      // deadline.
      while (waitpid(client_pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          Warn("client still running; stopping it");
          kill(client_pid_, SIGKILL);
          waitpid(client_pid_, &status, 0);
          return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Say("client ended with status %d after the hall went away", ExitStatus(status).value_or(1));
      return 0;
    }
    return client_status_.value_or(0);
  }

  // A restarted client reports here again and gets the data anew. The window is remembered even
  // when no data is to be sent, since PostListed needs it.
  void OnClientWindow(uint32_t client_window, bool match, uint32_t word) {
    Say("client window %08" PRIx32 " (%s %d)", client_window, match ? "user" : "table", static_cast<int32_t>(word));
    client_window_ = client_window;
    if (!config_.send_data) return;
    std::string data = config_.match ? BuildHallMatchData(config_) : BuildHallRoomData(config_);
    // Encoded in place: the same buffer is input and output, and its length stays as it was.
    codec_.Encode(data.size(), data.data(), data.data());
    LRESULT answer = 0;
    bool sent = plat::SendRemoteCopyData(link_->handle(), client_window, link_->handle(), kHallDataRoom, data.data(),
                                         data.size(), kHallSendTimeoutMs, &answer);
    if (sent)
      Say("room data (%zu bytes) delivered, answer %d", data.size(), static_cast<int>(answer));
    else
      Say("room data (%zu bytes) not delivered", data.size());
    if (sent) {
      // Lookers-on already there are in the data; later ones are announced.
      for (const LocalHallPlayer& p : RosterPlayers(config_))
        if (p.look_on) announced_.insert(p.user_id);
      // Lookers-on hear of later lookers-on too.
      if (!config_.store_folder.empty() && !config_.match)
        plat::SetTimer(0, 0, kRosterPollMs, [this](plat::HWND, plat::UINT, std::uintptr_t, std::uint32_t) {
          AnnounceLookers();
        });
      QuitAfter("data");
    }
  }

  // The hall tells a table's players of a looker-on who came, as the real
  // hall does; the server tells them when one goes.
  void AnnounceLookers() {
    // Between the end of one client and the report of its successor there is no window to tell.
    if (!client_window_) return;
    std::set<int> now;
    for (const LocalHallPlayer& p : RosterPlayers(config_)) {
      if (!p.look_on) continue;
      now.insert(p.user_id);
      if (announced_.count(p.user_id)) continue;
      PlayerRecord record = MakeHallPlayer(p, config_.line.table_no);
      std::string bytes = codec_.EncodeRecord(record);
      const bool sent = plat::SendRemoteCopyData(link_->handle(), client_window_, link_->handle(), kHallDataLookerOn,
                                                 bytes.data(), bytes.size(), kHallSendTimeoutMs);
      Say("looker-on %d at chair %d %s", p.user_id, p.chair, sent ? "announced" : "not announced");
    }
    // Replaced and not added to, so that one who leaves and returns is announced again. With {5,
    // 7} announced and {7, 9} at the table, 9 is announced and the set becomes {7, 9}; should 5
    // come back, it is news once more.
    announced_ = now;
  }

  // The callers pass "data", "sign", "status" or "url". With any other quit_after the hall stays
  // until its client ends or a signal stops it.
  void QuitAfter(const char* what) {
    if (config_.quit_after == what) {
      Say("going away after the %s", what);
      plat::PostQuitMessage(0);
    }
  }

  // The cookie goes back unchanged, so the answer carries the number of its request. The hall goes
  // away after the sign only if it was delivered.
  void OnSignRequest(uint32_t reply_window, uint32_t cookie) {
    Say("sign request %" PRIu32 " for window %08" PRIx32, cookie, reply_window);
    if (!config_.answer_signs) return;
    HallSignAnswer answer{};
    answer.user_id = config_.own.user_id;
    CopyText(answer.sign, sizeof(answer.sign), config_.sign);
    answer.cookie = cookie;
    std::string bytes = codec_.EncodeRecord(answer);
    bool sent = plat::SendRemoteCopyData(link_->handle(), reply_window, link_->handle(), kHallDataSignAnswer,
                                         bytes.data(), bytes.size(), kHallSendTimeoutMs);
    Say("sign answer %s", sent ? "delivered" : "not delivered");
    if (sent) QuitAfter("sign");
  }

  // Later sources override earlier ones: a default name, the store, the user's own configuration,
  // then c.others. A user nobody knows therefore still gets an answer.
  void OnPlayerDetail(uint32_t client_window, int user_id) {
    Say("player detail %d", user_id);
    LocalHallPlayer p;
    p.user_id = user_id;
    p.name = UserStore::DefaultName(user_id);
    if (!config_.store_folder.empty()) {
      UserStore store(config_.store_folder);
      p = FromStore(store, user_id);
    }
    if (user_id == config_.own.user_id) p = config_.own;
    for (const LocalHallPlayer& o : config_.others)
      if (o.user_id == user_id) p = o;
    PlayerRecord record = MakeHallPlayer(p, config_.line.table_no);
    std::string bytes = codec_.EncodeRecord(record);
    (void)plat::SendRemoteCopyData(link_->handle(), client_window, link_->handle(), kHallDataPlayerDetail, bytes.data(),
                             bytes.size(), kHallSendTimeoutMs);
  }

  // Answers 1 for a record it understood and 0 otherwise. The size is compared before a record is
  // filled, as a shorter one would be read past its end; a wrong size ends at the warning below,
  // like an unknown number.
  LRESULT OnCopyData(uint32_t wparam, const plat::COPYDATASTRUCT* cds) {
    if (!cds) return 0;
    std::string bytes(static_cast<const char*>(cds->lpData), cds->cbData);
    switch (cds->dwData) {
      case kHallDataStatus:
      case kHallDataStatusLost: {
        HallStatusRecord s{};
        if (bytes.size() != sizeof(s)) break;
        // The status record is taken as it comes, while the two below go through the codec first.
        std::memcpy(&s, bytes.data(), sizeof(s));
        Say("status %d (wParam %" PRIu32 ")%s: user %d table %d chair %d look-on %d room %d", s.status, wparam,
            cds->dwData == kHallDataStatusLost ? ", lost during a game" : "", s.user_id, s.table_no, s.chair, s.look_on,
            s.room_id);
        QuitAfter("status");
        return 1;
      }
      case kHallDataUrl: {
        HallUrlRecord u{};
        if (bytes.size() != sizeof(u)) break;
        codec_.Decode(bytes.size(), bytes.data(), &u);
        // The text may fill its whole field, so an end is set before it is read as a string.
        u.text[sizeof(u.text) - 1] = '\0';
        Say("url \"%s\" (number %d) from user %d", plat::GbkToUtf8(u.text).c_str(), u.number, u.user_id);
        QuitAfter("url");
        return 1;
      }
      case kHallDataRoomSwitch: {
        HallRoomSwitchRecord r{};
        if (bytes.size() != sizeof(r)) break;
        codec_.Decode(bytes.size(), bytes.data(), &r);
        // A room switch is noted and acknowledged; the hall keeps its room and sends nothing
        // further.
        Say("room switch from room %d to %d (head %d), user %d table %d chair %d", r.hall_room_id, r.target_room_id,
            r.head_value, r.user_id, r.table_no, r.chair);
        return 1;
      }
      default:
        break;
    }
    Warn("record %" PRIuPTR " of %zu bytes not understood", cds->dwData, bytes.size());
    return 0;
  }

  // Stays ahead of codec_, which is built from its hall_key: members are initialised in the order
  // they are declared.
  LocalHallConfig config_;
  CHallCodec codec_;
  std::unique_ptr<plat::HallLink> link_;
  int client_pid_ = 0;
  std::optional<int> client_status_;
  uint32_t client_window_ = 0;
  // Lookers-on the client knows of, from the room data or from an announcement.
  std::set<int> announced_;
};

// quiet is read before the configuration is moved away. It sets a flag for the whole program, so
// the hall made last decides for all.
LocalHall::LocalHall(LocalHallConfig config) {
  g_quiet = config.quiet;
  window_ = std::make_unique<HallWindow>(std::move(config));
}
// Defined here, where HallWindow is a complete type and can be deleted.
LocalHall::~LocalHall() = default;

int LocalHall::Run() { return window_->Run(); }
