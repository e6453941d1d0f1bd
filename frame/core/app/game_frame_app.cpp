/*
 * Runs the game program from start to exit: it reads the hall's command line, starts the
 * communication thread, opens the hall link, connects to the game server, and later creates the
 * main window and enters the table or match. Server and hall events come in through the On... and
 * Forward... methods, which update the table state first and then pass the event to the board
 * through FrameBoardHooks, or to a named bar as an EngineEvent. The board is looked up afresh for
 * each event, so one that comes before the window exists is dropped. The wait tip belongs to the
 * communication thread and is reached only by posted messages. A group of tick and flag members
 * tracks a server that has gone silent, so that the lost-network notice can be taken back when it
 * answers again.
 */
#include "frame/core/app/game_frame_app.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "engine/objects/engine_object.h"
#include "frame/core/app/frame_board_hooks.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/connect/game_comm_thread.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "frame/core/hall/hall_connection.h"
#include "net/qrx_log.h"
#include "net/qrx_socket.h"
#include "net/system_helpers.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/display/message_box.h"
#include "platform/system/page_engine.h"
#include "platform/system/process.h"
#include "platform/files/program_name.h"
#include "platform/display/screen_metrics.h"
#include "platform/text/text_codec.h"
#include "platform/files/user_folders.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr uint32_t kLogFlags = 0xA001D;
// Taken off the screen height twice when the main window is created.
constexpr int kCaptionHeight = 23;
// Size of the skin path buffer, and, less one for the NUL, the longest address taken from the ini.
constexpr size_t kPathSize = 260;

// A key of the skin's [CommColors] section and the colour used when the key is absent or empty.
struct ColourKey {
  // Passed to the ini lookup as it is, so an entry must not be left without a key.
  const char* key;
  // Laid out as 0x00BBGGRR like ParseRgbText's answer: 0x355808 is blue 0x35, green 0x58, red
  // 0x08, which the ini would write as "8 88 53".
  uint32_t def;
};
// The position here is the index into colours_, so reordering the entries changes which colour a
// caller gets.
constexpr ColourKey kColourKeys[CGameFrameApp::kCommColours] = {
    {"AdvHeader", 0x355808},      {"AdvText", 0},        {"AdvBk", 0xE5F1E1},  {"AdvGrid", 0xD9E6D8},
    {"PlayerViewHeader", 0}, {"PlayerViewText", 0}, {"TitleText", 0},
};

// The sign-up answer: the own result's first bytes, then the match state.
struct MatchSignedUpReply {
  // Copied over the front of the own ResultRecord as raw bytes, so the two layouts must agree for
  // these 260 bytes.
  uint8_t result[260];
  // Starts directly after the result part. OnMatchReplyResult merges it into the stored match
  // state.
  MatchStateBlock state;
};
// Pins the wire layout: 260 result bytes and a 68-byte state block make 328, with no padding
// between them.
static_assert(sizeof(MatchSignedUpReply) == 328 && offsetof(MatchSignedUpReply, state) == 260);

// Takes exactly three numbers, as the silver limit texts need. The format must hold three int
// conversions, and a result over 255 bytes is cut.
std::string Format(const char* format, int a, int b, int c) {
  char text[256];
  std::snprintf(text, sizeof(text), format, a, b, c);
  return text;
}

}  // namespace

// Null when the running application is not a CGameFrameApp, or when there is none yet.
CGameFrameApp* GetApp() { return dynamic_cast<CGameFrameApp*>(plat::GetApplication()); }

// The order in the body matters: the ini path is built from short_name_, which the initialiser
// list has already set, and ReadColours needs skin_ini_.
CGameFrameApp::CGameFrameApp(std::string short_name, int default_port, int version_major, int version_minor)
    : version_major_(version_major),
      version_minor_(version_minor),
      default_port_(default_port),
      short_name_(std::move(short_name)) {
  // [Test] IsMatch in the game's ini turns the match room on from the start; without the key the
  // room is an ordinary one.
  SetMatchRoom(plat::GetPrivateProfileInt("Test", "IsMatch", 0, GetGameIniPath()) != 0);
  skin_ini_ = GetSkinIniPath();
  ReadColours();
}

// The teardown order is fixed: wait for the counted opens, start the successor if one is wanted,
// then release the hall link, the window and the communication thread.
CGameFrameApp::~CGameFrameApp() {
  {
    // Blocks until url_opens_ is back to 0, before any member goes. Code that lowers the count
    // must also signal url_opens_done_, or the program hangs here.
    std::unique_lock<std::mutex> lock(url_opens_lock_);
    url_opens_done_.wait(lock, [this] { return url_opens_ == 0; });
  }
  // Done while the members are still alive, because the new command line is built from them.
  if (relaunch_on_exit_) RelaunchSelf();
  hall_link_.reset();
  main_window_.reset();
  comm_thread_.reset();
}

// Called once from the constructor, so a change to the skin's colours takes effect at the next
// start.
void CGameFrameApp::ReadColours() {
  for (int i = 0; i < kCommColours; ++i) {
    char text[258] = {};
    // With no skin ini the text stays empty and ParseRgbText answers the default, the same as for
    // a missing key.
    if (!skin_ini_.empty())
      plat::GetPrivateProfileString("CommColors", kColourKeys[i].key, "", text, sizeof(text), skin_ini_);
    colours_[i] = ParseRgbText(text, kColourKeys[i].def);
  }
}

// ---- Start-up and shut-down

bool CGameFrameApp::InitInstance() {
  // A screen exactly 800 wide still counts as small.
  small_screen_ = ScreenWidth() <= 800 ? 1 : 0;
  QrxLogInit("Game", kLogFlags);
  log_open_ = true;
  RemoveWriteLeftovers();
  if (!ParseHallCommandLine()) return false;
  // The advert page's engine loads once the table is on screen.
  plat::DeferPageEngine();
  RegisterSocketWindowClass();
  // Sockets need no start-up of their own here, so that step cannot fail.
  if (!StartCommThread()) return false;
  // Open before connecting, so that a failed start reaches the hall too; the
  // main window joins it when it exists.
  OpenHallLink();
  // The main window is not created here; a failed connection has already shown its tip and told
  // the hall by the time this returns false.
  return ConnectGameServer() != 0;
}

// The hall link closes first and the window object goes last, after the communication thread has
// been told to stop.
int CGameFrameApp::ExitInstance() {
  CloseHallLink();
  // The flag keeps the log from being closed when InitInstance never opened it, or from being
  // closed twice.
  if (log_open_) {
    QrxLogTerm();
    log_open_ = false;
  }
  UnregisterSocketWindowClass();
  StopCommThread();
  // The window goes on its own thread, which ends after this.
  main_hwnd_ = 0;
  main_window_.reset();
  return plat::Application::ExitInstance();
}

// Joins the arguments with single blanks, leaving out the program name at index 0. Arguments "a"
// and "b c" give "a b c", so the original quoting is lost.
std::string CGameFrameApp::GetCommandLineText() {
  const auto& a = args();
  std::string text;
  for (size_t i = 1; i < a.size(); ++i) {
    if (i > 1) text += ' ';
    text += a[i];
  }
  return text;
}

// Has no owner window, since it is used before the main window exists. The short name stands in
// while the title is empty.
int CGameFrameApp::ShowStartupMessageBox(const std::string& text, uint32_t type) {
  return plat::MessageBox(0, text, GetAppTitle().empty() ? short_name_ : GetAppTitle(), type);
}

void CGameFrameApp::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int CGameFrameApp::ScreenWidth() { return plat::GetScreenSize().width; }

int CGameFrameApp::ScreenHeight() { return plat::GetScreenSize().height; }

// Answers 1 when the start may go on. Without a usable command line it offers to start the hall
// and answers 0 whatever the user chooses, so this program ends either way.
int CGameFrameApp::ParseHallCommandLine() {
  if (offline_) return 1;
  std::optional<HallCommandLine> line = HallCommandLine::Parse(GetCommandLineText(), default_port_);
  if (!line) {
    if (ShowStartupMessageBox("该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)",
                              plat::MB_YESNO | plat::MB_ICONINFORMATION) == plat::IDYES)
      StartGameHall();
    return 0;
  }
  SetHallCommandLine(*line);
  return 1;
}

// Does not wait for the hall. An unknown path and a failed start are both only logged.
void CGameFrameApp::StartGameHall() {
  std::string exe = GetHallExePath();
  if (exe.empty() || !plat::SpawnDetached({plat::ToNativePath(exe)})) QrxLog("游戏大厅%s无法启动", exe.c_str());
}

// A second call keeps the running thread and answers 1. comm_thread_ is set only after Start
// succeeded, so the other methods may take a non-null pointer to mean a started thread.
int CGameFrameApp::StartCommThread() {
  if (comm_thread_) return 1;
  auto thread = std::make_unique<CGameCommThread>(skin_ini_);
  if (!thread->Start()) {
    ShowStartupMessageBox("通讯线程创建失败。", plat::MB_OK | plat::MB_ICONSTOP);
    return 0;
  }
  comm_thread_ = std::move(thread);
  return 1;
}

void CGameFrameApp::RemoveWriteLeftovers() {
  // Settings a kill cut short while they were written leave a temporary file
  // beside the ini; one a minute old is no other client's write in progress.
  const std::string ini = GetGameIniPath();
  // Both separators are accepted, because the path may come in either style. Without one there is
  // no folder to search.
  const size_t slash = ini.find_last_of("/\\");
  if (slash == std::string::npos) return;
  // The substring keeps the separator: "a/b.ini" gives "a/". The 60 is the least age in seconds.
  const int removed = plat::RemoveStaleWriteLeftovers(ini.substr(0, slash + 1), "*.ini", 60);
  if (removed > 0) QrxLog("删除了%d个写了一半的设置文件", removed);
}

// Only sets a flag and posts, so the closing work itself runs later in the message loop.
void CGameFrameApp::EndOnSignal() {
  ending_on_signal_ = true;
  // Before the window exists (connecting, the wait tip) the loop just ends.
  if (plat::HWND window = GetMainWindowHandle()) plat::PostMessage(window, WM_FRAME_END_SESSION, 0, 0);
  else plat::PostThreadMessage(ui_thread_id(), plat::WM_QUIT, 0, 0);
}

// Waits at most kStopWaitMs and lets go of the object in either case, so a slow thread cannot hold
// up the exit. Calling it again does nothing.
void CGameFrameApp::StopCommThread() {
  if (!comm_thread_) return;
  if (!comm_thread_->Stop(CGameCommThread::kStopWaitMs)) {
    // It ends on its own; what it uses lives on with it.
    QrxLog("通讯线程未能按时结束");
  }
  comm_thread_.reset();
}

// Connects, then checks the version, showing progress and errors in the wait tip. Each failure
// holds its tip for a few seconds, reports kHallStatusFailed and answers 0. Offline needs no
// server and answers 1 at once. The communication thread should already run, as both the tip and
// the connection use it.
int CGameFrameApp::ConnectGameServer() {
  if (offline_) return 1;
  ShowWaitTip("正在连接游戏服务器......", 1);
  CGameFrameConnect* connect = GetConnect();
  int proxy_failed = 0;
  int ok = 0;
  if (connect) {
    // The proxy settings, channel key, thread id and wait cap are all set before ConnectServer, so
    // that they apply to the first attempt.
    connect->LoadProxySettings(GetHallIniPath());
    connect->SelectChannelKey();
    connect->SetThreadId(comm_thread_ ? comm_thread_->thread_id() : 0);
    const int wait_cap = plat::GetPrivateProfileInt("Test", "GameRequestWaitMs", 0, GetGameIniPath());
    // A negative setting becomes 0 before the cast; -1 would otherwise turn into 4294967295 ms.
    connect->SetWaitCapMs(static_cast<uint32_t>(std::max(wait_cap, 0)));
    const HallCommandLine& line = GetHallCommandLine();
    // The elapsed time is an unsigned difference, so it stays right when the tick counter wraps.
    // An ordinary start makes one attempt; only a self-started one loops, until kRestartConnectMs
    // has passed.
    const uint32_t began = plat::GetTickCount();
    for (;;) {
      ok = connect->ConnectServer("", line.host.c_str(), line.port, &proxy_failed);
      // Started again after a link that stood still: it may stand a while
      // longer, and the game waits for the user at the server meanwhile.
      if (ok || !line.self_start || plat::GetTickCount() - began >= kRestartConnectMs) break;
      QrxLog("started again: the server cannot be reached yet, trying again");
      SleepMs(kRestartRetryMs);
    }
  } else {
    QrxLog("没有服务器连接对象");
  }
  if (!ok) {
    std::string text = "无法连接游戏服务器，请稍后再试。";
    if (proxy_failed) {
      // connect cannot be null here, since proxy_failed is set only by ConnectServer.
      text = "无法连接代理服务器【" + connect->GetProxyHost() + "】，请检查设置是否正确。";
    }
    QrxLog("%s", text.c_str());
    ShowWaitTip(text, 1);
    // Keeps the tip readable before the program ends. There is no main window yet that this sleep
    // could freeze.
    SleepMs(2000);
    ReportToHall(kHallStatusFailed);
    return 0;
  }
  std::string error;
  // The two version words are kept because ReportToHall sends them on with each status.
  if (!connect->CheckVersion(&error, &version_reply_[0], &version_reply_[1])) {
    QrxLog("%s", error.c_str());
    ShowWaitTip(error, 1);
    SleepMs(3000);
    ReportToHall(kHallStatusFailed);
    return 0;
  }
  // Takes the connecting tip away; a show of 0 ignores the text.
  ShowWaitTip("", 0);
  return 1;
}

void CGameFrameApp::CloseConnection() {
  if (CGameFrameConnect* connect = GetConnect()) connect->Disconnect();
}

std::unique_ptr<CGameFrameWnd> CGameFrameApp::NewMainWindow() { return std::make_unique<CGameFrameWnd>(this); }

// Needs a connected or offline application. On failure main_window_ stays unset, so the methods
// that test it go on as if there were no window.
int CGameFrameApp::CreateMainWindow() {
  // Leaves two caption heights free: a 1024 by 768 screen gives a window of 1024 by 722.
  plat::RECT rect{0, 0, ScreenWidth(), ScreenHeight() - 2 * kCaptionHeight};
  auto window = NewMainWindow();
  if (!window || !window->Create(GetAppTitle(), CGameFrameWnd::kMainStyle, 0, rect, 0)) {
    QrxLog("主窗口创建失败");
    return 0;
  }
  // Stored before the engine starts, because GetFrameBoard and all lookups built on it go through
  // main_window_.
  main_window_ = std::move(window);
  main_hwnd_ = main_window_->handle();
  main_window_->StartEngine(CreateFrameBoard());
  OpenHallLink();
  // Comes after OpenHallLink, so that the link has been opened before the window handle is posted
  // to the hall.
  NotifyHallWindow(main_window_->handle());
  return 1;
}

// Answers false when there is no window or the message could not be queued. A caller that passes
// ownership in a parameter must free it then.
bool CGameFrameApp::PostToMainWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  plat::HWND hwnd = GetMainWindowHandle();
  return hwnd && plat::PostMessage(hwnd, message, wParam, lParam);
}

// The communication thread gets the window even offline; the hall gets it only when online and
// present.
void CGameFrameApp::NotifyHallWindow(plat::HWND window) {
  if (comm_thread_)
    plat::PostThreadMessage(comm_thread_->thread_id(), CGameCommThread::kSetTargetWnd, window, 0);
  if (offline_ || !HallWindowExists()) return;
  // The number sent along differs by room: the user id for a match, the table number otherwise.
  if (IsMatchRoom())
    (void)PostToHallWindow(WM_HALL_MATCH_WINDOW, window, GetMyUserId());
  else
    (void)PostToHallWindow(WM_HALL_GAME_WINDOW, window, GetMyTableNo());
}

// Sends the user's place at the table, the version words and the loss flag along with the status.
void CGameFrameApp::ReportToHall(uint32_t status) {
  // A program about to start itself again stays quiet, so the hall does not take the restart for
  // an end.
  if (relaunch_on_exit_ || offline_) return;
  HallStatusRecord report{};
  report.status = static_cast<int32_t>(status);
  report.user_id = GetMyUserId();
  report.table_no = GetMyTableNo();
  report.chair = GetMyChairNo();
  report.version_word1 = version_reply_[0];
  report.look_on = IsLookOn();
  report.lost_during_game = lost_during_game_;
  report.game_id = GetGameId();
  report.version_word2 = version_reply_[1];
  report.room_id = GetRoomId();
  plat::WireWriter record;
  record.Record(report);
  if (!HallWindowExists()) return;
  // A loss during the game goes out under its own record kind, although the record has the same
  // layout.
  SendRecordToHall(lost_during_game_ ? kHallRecordStatusLost : kHallRecordStatus, status, record.Data().data(),
                   record.Size(), 5000);
}

// Shows a tip, or hides it when show is 0, which posts a null text. The tip appears only when the
// communication thread handles the message, so the call returns at once.
void CGameFrameApp::ShowWaitTip(std::string_view text, int show) {
  if (!comm_thread_) return;
  // The copy is needed because text may be gone before the other thread reads it. A successful
  // post hands the copy over; a failed one leaves it here to be freed.
  char* copy = show ? CGameCommThread::NewTipText(text) : nullptr;
  if (!plat::PostThreadMessage(comm_thread_->thread_id(), CGameCommThread::kShowWaitTip,
                               reinterpret_cast<plat::WPARAM>(copy), 0))
    CGameCommThread::FreeTipText(copy);
}

// Works like ShowWaitTip but carries a style in the last parameter, where ShowWaitTip sends 0. It
// has no way to hide the tip.
void CGameFrameApp::ShowWaitTipStyled(std::string_view text, int style) {
  if (!comm_thread_) return;
  char* copy = CGameCommThread::NewTipText(text);
  if (!plat::PostThreadMessage(comm_thread_->thread_id(), CGameCommThread::kShowWaitTip,
                               reinterpret_cast<plat::WPARAM>(copy), style))
    CGameCommThread::FreeTipText(copy);
}

int CGameFrameApp::RelaunchSelf() {
  // A reference, so the marks change the stored command line. They are set before the current line
  // is taken from the application.
  HallCommandLine& own = GetHallCommandLine();
  // Makes the new process keep retrying in ConnectGameServer instead of giving up after one
  // attempt.
  own.self_start = 1;
  own.look_on = 0;
  HallCommandLine line = GetCurrentCommandLine();
  std::string exe = plat::ProgramFolder() + plat::ProgramFileName();
  bool ok = LaunchProgram({exe, line.Format()});
  if (!ok) QrxLog("程序无法重新启动");
  return ok ? 1 : 0;
}

// The leave request must go out before the connection closes. DropLink is the variant that closes
// without it.
void CGameFrameApp::LeaveGame() {
  if (CGameFrameConnect* connect = GetConnect()) connect->RequestLeave(GetMyUserId(), GetMyChairNo());
  CloseConnection();
}

// ---- Table entry

int CGameFrameApp::EnterTable() { return IsMatchRoom() ? EnterMatch() : EnterGame(); }

// Shared by both kinds of entry; the request to send comes in as a member pointer. It hides the
// tip on success, and on failure shows the error and closes the window after a delay. Offline
// answers 1 without a request or statistics.
int CGameFrameApp::EnterWith(int (CGameFrameConnect::*request)(std::string*), bool statistics) {
  if (offline_) return 1;
  CGameFrameConnect* connect = GetConnect();
  std::string error;
  if (!connect || !(connect->*request)(&error)) {
    // The request never ran in this case, so error is still empty and needs a text of its own.
    if (!connect) error = "与服务器连接断开。";
    QrxLog("table entry failed: %s", error.c_str());
    ShowWaitTip(error, 1);
    // The tip is read while the screen goes on; a sleep here would freeze it.
    CloseMainWindowLater(kEntryFailedCloseMs, false);
    return 0;
  }
  ShowWaitTip("", 0);
  // Only the ordinary game entry asks for this; a match entry passes false.
  if (statistics && main_window_) main_window_->OnTableEntered();
  return 1;
}

int CGameFrameApp::EnterGame() { return EnterWith(&CGameFrameConnect::RequestEnterGame, true); }

int CGameFrameApp::EnterMatch() { return EnterWith(&CGameFrameConnect::RequestEnterMatch, false); }

// A chair of -1 means no seat. Chair 0 is used instead, so the hooks that follow find a chair
// number.
void CGameFrameApp::SetChairZeroWhenUnseated() {
  if (GetMyChairNo() == -1) SetMyChairNo(0);
}

// Calls one hook on the current board, or nothing when there is no board. The do-while makes it a
// single statement that takes its own semicolon.
#define FRAME_HOOK(call)                                      \
  do {                                                        \
    if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->call(); \
  } while (0)

// Sets the chair but leaves the playing state alone, unlike the two replies below.
void CGameFrameApp::OnEnterReplyWaiting(const void*, int32_t) {
  SetChairZeroWhenUnseated();
  FRAME_HOOK(OnEnterWaiting);
}

// The chair and the playing state are set before the hook, so the board already sees the new state
// when it is called.
void CGameFrameApp::OnEnterReplyPlaying(const void*, int32_t) {
  SetChairZeroWhenUnseated();
  SetGamePlaying();
  FRAME_HOOK(OnEnterPlaying);
}

// Changes the state just as the playing reply does; only the hook differs.
void CGameFrameApp::OnEnterReplyState(const void*, int32_t) {
  SetChairZeroWhenUnseated();
  SetGamePlaying();
  FRAME_HOOK(OnEnterWithState);
}

// Merges the sign-up answer into the own result and the match state, then rebuilds the player at
// chair 0 from it. With 300 bytes, 260 go to the result and 40 to the state; with 200 bytes, only
// the first 200 of the result change.
void CGameFrameApp::OnMatchReplyResult(const void* data, int32_t length) {
  SetChairZeroWhenUnseated();
  // A short reply fills what it has; the rest keeps its value.
  size_t n = data && length > 0 ? static_cast<size_t>(length) : 0;
  // The length is in bytes, and both copies are bounded by it as well as by the size of their
  // target.
  const auto* bytes = static_cast<const uint8_t*>(data);
  constexpr size_t kResultPart = sizeof(MatchSignedUpReply::result);
  constexpr size_t kStatePart = sizeof(MatchStateBlock);
  ResultRecord* own = GetOwnResultRecord();
  std::memcpy(own, bytes, std::min(n, kResultPart));
  if (n > kResultPart) {
    // Read, overlaid and written back as a whole, so the state bytes past the end of a short reply
    // keep their old values.
    MatchStateBlock block = GetMatchStateBlock();
    std::memcpy(&block, bytes + kResultPart, std::min(n - kResultPart, kStatePart));
    SetMatchStateBlock(block);
  }
  MatchSignedUpReply reply;
  // The reply must reach the end of next_level_points. Otherwise value264 keeps its value instead
  // of taking a half-received number.
  constexpr size_t kThroughNextLevel =
      offsetof(MatchSignedUpReply, state) + offsetof(MatchStateBlock, next_level_points) + sizeof(int32_t);
  if (proto::ReadAtLeast(data, n, kThroughNextLevel, &reply)) own->value264 = reply.state.next_level_points;
  // Comes after value264 is set, so the player record is built from the complete result.
  ResultToPlayerRecord(MutableChairPlayer(0), *own, 0, GetMyTableNo());
  FRAME_HOOK(OnMatchSignedUp);
}

// This reply and the eight below change no state here and ignore their body; each only calls its
// own hook.
void CGameFrameApp::OnMatchReplyNoSignUp(const void*, int32_t) { FRAME_HOOK(OnMatchNotSignedUp); }
void CGameFrameApp::OnMatchReplyWashout(const void*, int32_t) { FRAME_HOOK(OnMatchWashout); }
void CGameFrameApp::OnMatchReplyEnded(const void*, int32_t) { FRAME_HOOK(OnMatchEnded); }
void CGameFrameApp::OnMatchReplyLate(const void*, int32_t) { FRAME_HOOK(OnMatchLate); }
void CGameFrameApp::OnMatchReplyStarted(const void*, int32_t) { FRAME_HOOK(OnMatchAlreadyStarted); }
void CGameFrameApp::OnMatchReplySystemCancel(const void*, int32_t) { FRAME_HOOK(OnMatchSystemCancel); }
void CGameFrameApp::OnMatchReplySelfCancel(const void*, int32_t) { FRAME_HOOK(OnMatchSelfCancel); }
void CGameFrameApp::OnMatchReplyWaitCheck(const void*, int32_t) { FRAME_HOOK(OnMatchWaitSignUpCheck); }
void CGameFrameApp::OnMatchReplyRejected(const void*, int32_t) { FRAME_HOOK(OnMatchSystemRejected); }

#undef FRAME_HOOK

void CGameFrameApp::OnCloseWithText(const char* text, int32_t length) {
  // The text may come without a NUL, so the search for one stops at length. A null text or a
  // length of 0 or less shows an empty tip.
  std::string shown = text && length > 0 ? std::string(text, strnlen(text, static_cast<size_t>(length))) : "";
  QrxLog("the server ends the match entry: %s", shown.c_str());
  ShowWaitTip(shown, 1);
  CloseMainWindowLater(kServerTextCloseMs, true);
}

void CGameFrameApp::CloseMainWindowLater(uint32_t ms, bool hide_tip) {
  if (main_window_)
    main_window_->CloseLater(ms, hide_tip);
  else
    PostToMainWindow(plat::WM_CLOSE, 0, 0);
}

// ---- Silver limits and allowances

void CGameFrameApp::ShowLimitBox(const void* data, int32_t length, bool below) {
  // Zeroed first, so numbers that a short reply does not carry count as 0.
  proto::SilverLimitReply reply{};
  proto::ReadPrefix(data, data && length > 0 ? static_cast<size_t>(length) : 0, &reply);
  const int carried = reply.silver, limit = reply.limit;
  // Without the safe box there is nothing to offer, so a plain notice without the amounts is
  // shown.
  if (!CanOfferSafeBox()) {
    ShowNoticeBox(below ? "对不起，您的银子不够啦！" : "客官，您的银子也太多了，快去存起来吧！", 10, 48,
                  below ? "qzf没钱" : "qzf财神");
    return;
  }
  // The input bar receives the answer to the box. Without it the question could not be acted on,
  // so none is shown.
  EngineObject* bar = FindBar("InputBar");
  if (!bar) return;
  // The difference as 32-bit words wrap, as the server's numbers do.
  int difference = static_cast<int>(below ? uint32_t(limit) - uint32_t(carried) : uint32_t(carried) - uint32_t(limit));
  std::string text =
      below ? Format("本房间最少需携带银子%d两\r\n您只携带了%d两\r\n仍少了%d两,是否从保险箱划银？", limit, carried,
                     difference)
            : Format("本房间最多可携带银子%d两\r\n您携带了%d两\r\n仍超了%d两,是否将银子存入保险箱？", limit, carried,
                     difference);
  EngineEvent ok{};
  // The OK event is addressed to the input bar and carries the limit. Going through uint32_t keeps
  // a negative limit from being sign-extended to 64 bits.
  MakeRect(&ok, bar->GetID(), CMD_OFFER_SAFE_BOX, static_cast<uintptr_t>(static_cast<uint32_t>(limit)), 0);
  ShowMessageBox(text, &ok, nullptr, 10, 53, "qzf财神");
}

void CGameFrameApp::OnSilverBelowMinimum(const void* data, int32_t length) { ShowLimitBox(data, length, true); }

void CGameFrameApp::OnSilverAboveMaximum(const void* data, int32_t length) { ShowLimitBox(data, length, false); }

// Success is silent; a failure becomes a chat line, with a standard text when the server gave
// none.
void CGameFrameApp::OnAllowanceConfigReply(int ok, const std::string& error) {
  if (ok) return;
  char line[256];
  std::snprintf(line, sizeof(line), " <z=qp系统通知> <c=255>%s\r\n",
                error.empty() ? "获取低保活动配置失败!" : error.c_str());
  ShowSystemMessage(line);
}

void CGameFrameApp::OnAllowanceClaimReply(int ok, const std::string& error, int amount) {
  // A granted claim opens a box naming the amount, while a refusal only adds a line to the chat.
  if (ok) {
    char text[256];
    std::snprintf(text, sizeof(text), "已赠送银子%d两到%s中!", amount, "游戏");
    ShowMessageBox(text, nullptr, nullptr, 10, 52, "qzf财神");
    return;
  }
  char line[256];
  std::snprintf(line, sizeof(line), " <z=qp系统通知> <c=255>%s\r\n", error.empty() ? "领取银子失败!" : error.c_str());
  ShowSystemMessage(line);
}

// ---- Modes and options

void CGameFrameApp::SetReplayMode(int flag) {
  // Replay also means offline, which skips the connection, the table entry and the hall reports.
  // Clearing the flag leaves offline_ as it is.
  replay_mode_ = flag;
  if (flag) offline_ = 1;
}

// Tests bit 17 of the extra options and answers exactly 0 or 1.
int CGameFrameApp::IsRecordingEnabled() { return (GetExtraOptions() & 0x20000) ? 1 : 0; }

int CGameFrameApp::IsExtraOptionBit18() { return (GetExtraOptions() & 0x40000) ? 1 : 0; }

// A replay answers 0 whatever the model holds.
int CGameFrameApp::GetTableHeadValue() const { return replay_mode_ ? 0 : CTableStateModel::GetTableHeadValue(); }

// ---- Boards and boxes

SceneObject* CGameFrameApp::GetFrameBoard() { return main_window_ ? main_window_->GetRootObject() : nullptr; }

// Null before the window exists, or when its root object does not implement the hooks, so callers
// test the result each time.
FrameBoardHooks* CGameFrameApp::GetFrameBoardHooks() { return dynamic_cast<FrameBoardHooks*>(GetFrameBoard()); }

EngineObject* CGameFrameApp::GetTableBoard() {
  FrameBoardHooks* hooks = GetFrameBoardHooks();
  return hooks ? hooks->GetTableBoard() : nullptr;
}

EngineObject* CGameFrameApp::GetSystemBarLayer() {
  FrameBoardHooks* hooks = GetFrameBoardHooks();
  return hooks ? hooks->GetSystemBarLayer() : nullptr;
}

// Null when the layer is not there, has no object of that name, or the object is not an
// EngineObject.
EngineObject* CGameFrameApp::FindBar(const char* name) {
  EngineObject* layer = GetSystemBarLayer();
  return layer ? dynamic_cast<EngineObject*>(layer->FindObjectByName(name)) : nullptr;
}

// The event is handled before this returns, unlike a posted message. A missing bar drops it
// silently.
void CGameFrameApp::SendToBar(const char* name, uint32_t code) {
  if (EngineObject* bar = FindBar(name)) {
    EngineEvent event{};
    MakeRect(&event, 0, code, 0, 0);
    bar->OnEvent(&event);
  }
}

// The bars and the table get the same event object in turn, so the table sees any change the layer
// makes to it.
void CGameFrameApp::SendStandingsChanged() {
  EngineEvent event{0, CMD_STANDINGS_CHANGED, 0, 0};
  if (EngineObject* layer = GetSystemBarLayer()) layer->OnEvent(&event);
  if (EngineObject* table = GetTableBoard()) table->OnEvent(&event);
}

// Passes -1 in place of a user id, so no particular player is named.
void CGameFrameApp::RefreshPlayerDetail() { RefreshPlayerDetailOf(-1); }

void CGameFrameApp::RefreshPlayerDetailOf(int user_id) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->RefreshPlayerDetailOf(user_id);
}

void CGameFrameApp::OnHallPlayerDetail(const PlayerRecord& player) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ShowHallPlayerDetail(player);
}

void CGameFrameApp::PostAdvertRefresh() { SendToBar("AdvertBar", CMD_ADVERT_REFRESH); }

void CGameFrameApp::NavigateAdvert() { SendToBar("AdvertBar", CMD_ADVERT_START_PAGE); }

void CGameFrameApp::RunAdvertPageCommand(const char* text) {
  if (EngineObject* bar = FindBar("AdvertBar")) {
    // The event carries the caller's pointer, not a copy of the text.
    EngineEvent event{0, CMD_ADVERT_PAGE_COMMAND, reinterpret_cast<uintptr_t>(text), 0};
    bar->OnEvent(&event);
  }
}

void CGameFrameApp::PostUserListRefresh() { SendToBar("UserListBar", CMD_USER_LIST_REFRESH); }

void CGameFrameApp::PostUserListReload() { SendToBar("UserListBar", CMD_USER_LIST_RELOAD); }

// The length is not passed on, so the hook must know the body's layout; the two methods below do
// the same.
void CGameFrameApp::ForwardSilverChanged(const void* body, size_t) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ForwardSilverChanged(body);
}

void CGameFrameApp::ForwardRecharge(const void* body, size_t) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ForwardRecharge(body);
}

void CGameFrameApp::ForwardChairRecords(const void* names, size_t) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ForwardChairRecords(names);
}

void CGameFrameApp::OnHallLookerOnEntered(const PlayerRecord& player) {
  FrameBoardHooks* hooks = GetFrameBoardHooks();
  if (!hooks) return;
  // The model's own record when it holds him; a copy otherwise.
  PlayerRecord copy = player;
  PlayerRecord* record = FindPlayer(player.user_id);
  // When the copy is passed, its address is good only during this call.
  hooks->ForwardLookerOnEntered(record ? record : &copy);
}

void CGameFrameApp::ShowSystemMessage(const std::string& markup) {
  // Reported before the layer is looked up, so the line is observed even when no board can show
  // it.
  ObserveShown("line", markup);
  EngineObject* layer = GetSystemBarLayer();
  if (!layer) return;
  EngineEvent event{};
  // Points into markup, which outlives the event because OnEvent is called directly.
  MakeRect(&event, 0, CMD_CHAT_APPEND_LINE, reinterpret_cast<uintptr_t>(markup.c_str()), 0);
  layer->OnEvent(&event);
}

void CGameFrameApp::ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel,
                                   int seconds, int style, const char* face) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ShowMessageBox(text, ok, cancel, seconds, style, face);
}

// Opens a silence and shows the lost network once. OnServerHeard ends it, after which a new
// timeout counts again.
void CGameFrameApp::OnServerNotAnswering(uint32_t request_id) {
  // One word per silence: later requests in it time out as well.
  if (server_silent_ || IsOffline()) return;
  server_silent_ = true;
  // Silence is counted from the last sign of the server, not from the timeout; if nothing was
  // heard yet, it starts now.
  silence_began_tick_ = last_heard_tick_ ? last_heard_tick_ : plat::GetTickCount();
  QrxLog("The server did not answer %u in time: the link is not answering", request_id);
  // Posted, so that the notice comes from the message loop rather than from inside the waiting
  // request. Without a window, or if the post fails, it is shown directly.
  if (HasMainWindow() && plat::PostMessage(GetMainWindowHandle(), WM_FRAME_SERVER_SILENT, 0, 0)) return;
  ShowNetworkLost();
}

void CGameFrameApp::OnServerHeard() {
  ++server_heard_count_;
  const uint32_t now = plat::GetTickCount();
  // What came in one burst after the silence was sent during it; a pause in
  // the stream, or a little while, and the link is live again.
  if (catching_up_ && (now - last_heard_tick_ > kCatchUpGapMs || now - silence_ended_tick_ > kCatchUpMs))
    catching_up_ = false;
  last_heard_tick_ = now;
  if (!server_silent_) return;
  server_silent_ = false;
  silence_ended_tick_ = now;
  catching_up_ = true;
  QrxLog("The server answers again after %u ms", now - silence_began_tick_);
  // The link is back: ending the program is no longer a reason to start again.
  SetRelaunchOnExit(0);
  // No notice was shown in this silence, so there is nothing to take back.
  if (!network_lost_shown_) return;
  network_back_pending_ = true;
  // A reply may end the silence deep inside a request: the word is taken
  // back from the message loop then, or before the next packet is handled.
  if (HasMainWindow()) (void)plat::PostMessage(GetMainWindowHandle(), WM_FRAME_SERVER_BACK, 0, 0);
}

// May be called from several places: the pending flag makes it act once, and a server silent again
// leaves the notice up with the flag still set.
void CGameFrameApp::TakeBackNetworkLost() {
  if (!network_back_pending_ || server_silent_) return;
  network_back_pending_ = false;
  network_lost_shown_ = false;
  OnNetworkBack();
}

// Shortens a turn time that arrives during catch-up by the whole seconds since the silence began.
// If that was 7500 ms ago, 7 are taken off: 20 becomes 13, and 5 becomes 0. Outside catch-up, and
// for 0 or less, the value is unchanged.
int CGameFrameApp::TurnSecondsLeft(int seconds) const {
  if (!catching_up_ || seconds <= 0) return seconds;
  const uint32_t unseen = (plat::GetTickCount() - silence_began_tick_) / 1000u;
  return static_cast<uint32_t>(seconds) > unseen ? seconds - static_cast<int>(unseen) : 0;
}

void CGameFrameApp::DropLink() {
  QrxLog("The link is given up: closed without a leave");
  CloseConnection();
}

void CGameFrameApp::ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) {
  ObserveShown("notice", text);
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ShowNoticeBox(text, seconds, style, face);
}

void CGameFrameApp::ShowLinkLostNotice(const std::string& text, int seconds, int style, const char* face) {
  ObserveShown("notice", text);
  // Set even when no board can show the box. OnServerHeard relies on it to decide whether a notice
  // must be taken back.
  network_lost_shown_ = true;
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->ShowLinkLostBox(text, seconds, style, face);
}

void CGameFrameApp::TakeBackLinkLostNotice() {
  ObserveShown("notice taken back", "the server answers again");
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) hooks->TakeBackLinkLostBox();
}

void CGameFrameApp::ShowTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                                const char* face, const char* ok_image, const char* cancel_image) {
  if (FrameBoardHooks* hooks = GetFrameBoardHooks())
    hooks->ShowTextBox(text, url, sign, seconds, style, face, ok_image, cancel_image);
}

// ---- Paths

std::string CGameFrameApp::GetModuleDir() const {
  // The leading :: picks the free function, which the member of the same name would otherwise
  // hide.
  std::string dir;
  ::GetModuleDir(&dir);
  return dir;
}

// Ends with a separator. The folder is created on each call, and a failure is not reported, so
// writing there can still fail.
std::string CGameFrameApp::GetTempDir() const {
  // Screenshots and downloads are written, so they go where writing is allowed.
  std::string dir = plat::WritableFolder() + "temp/";
  (void)plat::CreateDirectoryTree(dir);
  return dir;
}

// Finds the game's settings file, and may create it as a side effect. The constructor already
// depends on it.
std::string CGameFrameApp::GetGameIniPath() const {
  std::string program = GetModuleDir() + short_name_ + ".ini";
  std::string folder = plat::WritableFolder();
  if (folder == plat::ProgramFolder()) return program;
  // The settings are written back: a read-only program folder gives the user
  // a copy of his own, made from the program's on first use.
  std::string user = folder + short_name_ + ".ini";
  if (!plat::FileExists(user)) {
    // Only a missing user copy is made, so the user's own settings are not overwritten. If the
    // program has no ini either, the path is still returned and names no file.
    if (auto text = plat::ReadWholeFile(program)) (void)plat::WriteWholeFile(user, *text);
  }
  return user;
}

// Prefers [SKIN] Path of the game's ini, then the standard skin beside the program. An empty
// answer means no skin, and ReadColours then uses its defaults.
std::string CGameFrameApp::GetSkinIniPath() const {
  std::string game_ini = GetGameIniPath();
  if (plat::FileExists(game_ini)) {
    char path[kPathSize] = {};
    plat::GetPrivateProfileString("SKIN", "Path", "", path, sizeof(path), game_ini);
    // Taken as written in the ini, without checking that the file is there.
    if (path[0]) return path;
  }
  std::string fallback = GetModuleDir() + "skins\\skin.ini";
  return plat::FileExists(fallback) ? fallback : std::string();
}

// An unknown hall path is empty, which leaves a bare file name here and relative paths in the
// methods below.
std::string CGameFrameApp::GetHallIniPath() const { return GetHallPath() + "VeroVuri.ini"; }

std::string CGameFrameApp::GetPortraitDir() { return GetHallPath() + "Share\\Image\\portrait\\"; }

// Ends with a separator: number 3 gives a path ending in "Character\3\".
std::string CGameFrameApp::GetCharacterDir(int number) {
  return GetHallPath() + "Share\\Image\\Character\\" + std::to_string(number) + "\\";
}

// Named after the user id, so it is meaningful only once that id is known.
std::string CGameFrameApp::GetUserDataPath() const {
  return GetHallPath() + "users\\" + std::to_string(GetMyUserId()) + ".dat";
}

std::string CGameFrameApp::GetAdvertUrl() const {
  // The ini's own address wins over the built one. It is cut to 259 bytes and trimmed, so a value
  // of blanks alone counts as not set.
  std::string url = plat::GetProfileText("ADVERT", "WWW3", "", GetGameIniPath()).substr(0, kPathSize - 1);
  TrimSpaces(url);
  if (!url.empty()) return url;
  return "http://" + GetAdvertHost() + "/advert/window/" + std::to_string(GetGameId()) + "/qz.htm";
}

// Unlike the advert address it has no built-in replacement, so an empty answer means none is
// configured.
std::string CGameFrameApp::GetPayUrl() const {
  std::string url = plat::GetProfileText("ADVERT", "Pay", "", GetGameIniPath()).substr(0, kPathSize - 1);
  TrimSpaces(url);
  return url;
}
