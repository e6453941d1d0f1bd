// The application's side of the hall: the link, the records and messages to
// the hall, the sign requests, the browser and the room switch.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/connect/game_comm_thread.h"
#include "frame/core/app/game_frame_app.h"

#include <strings.h>
#include "frame/core/app/game_info_base.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "frame/core/hall/hall_connection.h"
#include "frame/core/pages/url_helpers.h"
#include "frame/core/wait/wait_cursor.h"
#include "net/qrx_log.h"
#include "platform/input/cursor.h"
#include "platform/files/files.h"
#include "platform/system/process.h"
#include "platform/files/program_name.h"
#include "platform/files/secrets.h"
#include "platform/text/text_codec.h"
#include "platform/text/wire_reader.h"

namespace {

// SendUrlToHall cuts the text to one byte less than this, 255 bytes, so record.text must hold at
// least that much plus its zero.
constexpr size_t kUrlTextSize = 256;
constexpr size_t kTipUrlChars = 32;
constexpr size_t kShownUrlBytes = 200;

// What the browser worker gets and hands back.
struct UrlContext {
  // Taken on the UI thread before the worker starts. With 0 there is nobody to post to, and the
  // worker deletes the context itself.
  plat::HWND main_window = 0;
  std::string url;    // as opened, perhaps signed
  std::string shown;  // as the user may see it: never the sign
  // Why it did not open. Empty means success, and TellUrlNotOpened then shows nothing.
  std::string failure;
  bool folder = false;  // a folder for the file manager, not a page
};

// Long enough for xdg-open to find no browser, short enough not to hold the exit.
constexpr uint32_t kBrowserWatchMs = 2000;

// The record in a buffer of its own length, zero-extended to the struct.
template <class T>
bool ReadRecord(const std::vector<uint8_t>& bytes, T* out, size_t needed = sizeof(T)) {
  // Zeroing first means a record shorter than T leaves its missing fields at 0, and a refused one
  // leaves no stale values. With needed = 4, a 10-byte buffer fills the first 10 bytes and the
  // rest stay 0; a buffer longer than T is cut at sizeof(T). T must be plain data, as it is filled
  // with memcpy.
  std::memset(out, 0, sizeof(T));
  if (bytes.size() < needed) return false;
  std::memcpy(out, bytes.data(), bytes.size() < sizeof(T) ? bytes.size() : sizeof(T));
  return true;
}

}  // namespace

// ---- The link

int CGameFrameApp::OpenHallLink() {
  if (IsOffline()) return 0;
  // An open link is kept and the secrets are not read again. Calling this once more after the main
  // window is made is how that window gets onto the link.
  if (hall_link_) {
    JoinHallLink();
    return 1;
  }
  std::string error;
  auto secrets = plat::LoadSecrets(plat::DefaultSecretsPath(), &error);
  if (!secrets) {
    QrxLog("大厅连接: %s", error.c_str());
    return 0;
  }
  return OpenHallLink(secrets->hall_key, secrets->allowlist_key);
}

int CGameFrameApp::OpenHallLink(const std::array<uint8_t, 128>& hall_key,
                                const std::array<uint8_t, 16>& allowlist_key) {
  if (IsOffline()) return 0;
  // The old link goes before the new one is built, so its watch and its pending sign requests do
  // not outlive the key they were made with.
  CloseHallLink();
  allowlist_key_ = allowlist_key;
  hall_link_ = std::make_unique<CHallConnection>(GetHallWnd(), hall_key);
  JoinHallLink();
  return 1;
}

void CGameFrameApp::JoinHallLink() {
  // The wait tip exists from the start, the main window only later.
  plat::HWND main = GetMainWindowHandle();
  // A main handle already on the link keeps a repeated call from publishing twice. The watch
  // starts only after a successful publish, so a failed one is tried again as a whole on the next
  // call.
  if (main && !hall_link_->main_handle() && hall_link_->PublishMainWindow(main))
    hall_link_->WatchHallWindow(main, [this] { OnHallGone(); });
  plat::HWND tip = GetCommThread() ? GetCommThread()->tip_window() : 0;
  // HallHandleOf giving the tip back unchanged is taken to mean that it has no published handle
  // yet. Once it has one, the two differ and this step is skipped.
  if (tip && hall_link_->HallHandleOf(tip) == tip) hall_link_->PublishWaitTip(tip);
}

void CGameFrameApp::CloseHallLink() { hall_link_.reset(); }

void CGameFrameApp::OnHallGone() {
  // The quit is taken once no posted message is left: what the server sent
  // and the thread has not yet handled would hold it up for as long as it
  // takes to handle. Closed first, the connection sends no more, and what it
  // sent is dropped unread as an earlier connection's.
  CloseConnection();
  plat::PostQuitMessage(0);
}

bool CGameFrameApp::HallWindowExists() { return hall_link_ && hall_link_->HallWindowExists(); }

// wParam is treated as a window of this program and translated to the handle the hall knows, so
// callers pass their own handle. lParam is cut to 32 bits. For a message whose wParam is not a
// window use PostToGameHall, which translates nothing.
bool CGameFrameApp::PostToHallWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (!hall_link_) return false;
  return hall_link_->Post(message, hall_link_->HallHandleOf(static_cast<plat::HWND>(wParam)),
                          static_cast<uint32_t>(lParam));
}

bool CGameFrameApp::SendRecordToHall(uint32_t kind, plat::WPARAM wParam, const void* data, size_t size,
                                     uint32_t timeout_ms) {
  if (!hall_link_) return false;
  // The hall knows the main window by its published handle, also in the
  // status record's first word.
  uint32_t w = hall_link_->HallHandleOf(static_cast<plat::HWND>(wParam));
  // The caller's data is const and may need its first word changed, so a copy is sent.
  std::vector<uint8_t> record(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  // Only the status kinds carry the handle in plain form in their first word. It is replaced only
  // if it really equals the caller's handle and the published one differs. Records such as the url
  // and the room switch arrive here already encoded, and changing bytes in them would spoil them.
  if ((kind == kHallDataStatus || kind == kHallDataStatusLost) && record.size() >= 4 && wParam != w &&
      plat::WireReader(record.data(), 4).U32() == wParam) {
    // Written low byte first, as the hall reads it: w = 0x00010203 becomes 03 02 01 00.
    for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(w >> (8 * i));
  }
  return hall_link_->Send(kind, w, record.data(), record.size(), timeout_ms);
}

void CGameFrameApp::EncodeHallData(size_t length, const void* input, void* output) const {
  // Without a link the output is not touched. The callers in this part pass zero-filled buffers,
  // so they never read uninitialised bytes.
  if (hall_link_) hall_link_->codec().Encode(length, input, output);
}

void CGameFrameApp::DecodeHallData(size_t length, const void* input, void* output) const {
  if (hall_link_) hall_link_->codec().Decode(length, input, output);
}

bool CGameFrameApp::LaunchProgram(const std::vector<std::string>& argv) {
  // The program's texts, as the system takes them.
  std::vector<std::string> native;
  // native is empty only for the first element, the program's path, which is converted as a path.
  // The arguments after it are converted from GBK to UTF-8.
  for (const std::string& a : argv) native.push_back(native.empty() ? plat::ToNativePath(a) : plat::GbkToUtf8(a));
  return plat::SpawnDetached(native);
}

std::string CGameFrameApp::OpenUrlWithBrowser(const std::string& url) {
  // Runs on the worker of StartOpenWorker, so the watch does not hold up the UI thread.
  return plat::OpenUrlTellingWhy(url, kBrowserWatchMs);
}

std::string CGameFrameApp::OpenFolderWithFileManager(const std::string& folder) {
  return plat::OpenFolderTellingWhy(folder, kBrowserWatchMs);
}

// ---- Records and messages to the hall

int CGameFrameApp::SendUrlToHall(const std::string& text, int number) {
  if (!HallWindowExists()) return 0;
  HallUrlRecord record{};
  record.main_window = GetMainWindowHandle();
  record.user_id = GetMyUserId();
  record.game_id = GetGameId();
  record.hall_room_id = GetHallCommandLine().hall_room_id;
  record.number = number;
  // memcpy writes no terminator; the zeros after the text come from the record's initialisation.
  std::string_view t = plat::GbkTruncate(text, kUrlTextSize - 1);
  std::memcpy(record.text, t.data(), t.size());
  std::vector<uint8_t> encoded(sizeof(record));
  EncodeHallData(sizeof(record), &record, encoded.data());
  SendRecordToHall(kHallDataUrl, GetMainWindowHandle(), encoded.data(), encoded.size(), kHallSendTimeoutMs);
  // 1 means that the hall window was there and the send was tried; the result of the send is not
  // passed on.
  return 1;
}

std::string CGameFrameApp::RequestHallSign() {
  if (!hall_link_ || !HallWindowExists()) return {};
  WaitCursor cursor;
  CHallSignRequests& requests = hall_link_->sign_requests();
  // The request is registered before the message is posted, so an answer that comes at once finds
  // its cookie. Each Begin must end in Wait, or in Cancel when the post fails.
  uint32_t cookie = requests.Begin(GetMyUserId());
  plat::HWND tip = GetCommThread() ? GetCommThread()->tip_window() : 0;
  if (!PostToHallWindow(kHallMsgSignRequest, tip, static_cast<plat::LPARAM>(cookie))) {
    requests.Cancel(cookie);
    QrxLog("签名请求无法送到游戏大厅");
    return {};
  }
  return requests.Wait(cookie, kHallSignWaitMs);
}

std::string CGameFrameApp::MakeSignedUrl(const std::string& url, int sign) {
  if (!sign) return url;
  // A sign is the user's credential: it goes only to the platform's own
  // hosts, and never in the clear.
  if (url.size() < 8 || strncasecmp(url.c_str(), "https://", 8) != 0) {
    QrxLog("网址不是https, 不加签名");
    return url;
  }
  std::string host = UrlHost(url);
  // The list is loaded anew on every call, with the key that OpenHallLink stored. A url without a
  // recognisable host is refused like one that is not listed.
  if (host.empty() || !IsHostOnAllowList(host, LoadHostAllowList(GetAdvertDomainFile(), allowlist_key_))) {
    QrxLog("%s不在允许的网站之列, 不加签名", host.empty() ? url.c_str() : host.c_str());
    return url;
  }
  char query[320];
  // This blocks until the hall answers or the wait runs out, which is why OpenUrlInBrowser puts up
  // the tip and the wait cursor first.
  std::snprintf(query, sizeof(query), "uid=%d&sign=%s", GetMyUserId(), RequestHallSign().c_str());
  return JoinUrlQuery(url, query);
}

void CGameFrameApp::OpenUrlInBrowser(const std::string& url, int sign) {
  // Checked before the tip is shown, because only the worker's message takes the tip away again
  // early.
  if (!plat::IsOpenableUrl(url)) {
    QrxLog("只打开http或https网址");
    return;
  }
  std::string signed_url;
  {
    WaitCursor cursor;
    std::string shown(plat::GbkTruncate(url, kTipUrlChars));
    // The tip hides itself after 15 s should the worker's message not come; normally OnUrlOpened
    // hides it sooner.
    ShowWaitTipStyled("正在打开" + shown + "...", 15);
    signed_url = MakeSignedUrl(url, sign);
  }
  // The url as the caller gave it goes along as the text to show, so the sign cannot turn up in a
  // failure box.
  StartOpenWorker(std::move(signed_url), url, false);
}

void CGameFrameApp::StartOpenWorker(std::string target, std::string shown, bool folder) {
  auto context = std::make_unique<UrlContext>();
  context->main_window = GetMainWindowHandle();
  context->url = std::move(target);
  context->shown = std::move(shown);
  context->folder = folder;
  {
    std::lock_guard<std::mutex> lock(url_opens_lock_);
    // Counted before the thread starts. Counted inside it, a shut-down could see 0 while a worker
    // is about to use the application.
    ++url_opens_;
  }
  // The thread is detached and owns the raw context from here on. It calls virtual methods of the
  // application, so the application must outlive it; url_opens_ is what keeps track of that.
  std::thread([this, ctx = context.release()] {
    ctx->failure = ctx->folder ? OpenFolderWithFileManager(ctx->url) : OpenUrlWithBrowser(ctx->url);
    if (!ctx->failure.empty())
      QrxLog(ctx->folder ? "文件夹无法打开: %s" : "浏览器无法打开网址: %s", ctx->failure.c_str());
    // A successful post hands the context to OnUrlOpened, and the worker must not touch it
    // afterwards. If there is no window or the post fails, the worker still owns it and deletes
    // it.
    if (!ctx->main_window ||
        !plat::PostMessage(ctx->main_window, WM_FRAME_URL_OPENED, 0, reinterpret_cast<plat::LPARAM>(ctx)))
      delete ctx;
    // The last use of the application by this thread. Notifying with the lock held keeps a waiter
    // from going on, and destroying the condition variable, before notify_all has returned.
    std::lock_guard<std::mutex> lock(url_opens_lock_);
    if (--url_opens_ == 0) url_opens_done_.notify_all();
  }).detach();
}

void CGameFrameApp::OnUrlOpened(plat::LPARAM context) {
  // Takes back the ownership the worker gave up with its post, so each context may be passed here
  // only once.
  std::unique_ptr<UrlContext> ctx(reinterpret_cast<UrlContext*>(context));
  ShowWaitTip("", 0);
  if (ctx) TellUrlNotOpened(ctx->shown, ctx->failure, ctx->folder);
}

void CGameFrameApp::TellUrlNotOpened(const std::string& url, const std::string& why, bool folder) {
  if (why.empty()) return;
  ShowMessageBox(std::string(folder ? "文件夹没有打开：" : "网页没有打开：") + "\r\n" +
                     std::string(plat::GbkTruncate(url, kShownUrlBytes)) + "\r\n" + why,
                 nullptr, nullptr, 0, 48, "qzf抱歉");
}

void CGameFrameApp::OpenFolderOutside(const std::string& folder) {
  // The file manager gets the native path, while the box shows the path converted to the program's
  // own text form.
  StartOpenWorker(folder, plat::FromNativePath(folder), true);
}

int CGameFrameApp::PostToGameHall(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (!hall_link_) return 0;
  // Unlike PostToHallWindow this translates no handle; both values are sent as they are, cut to 32
  // bits.
  return hall_link_->PostToHallClass(message, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam)) ? 1 : 0;
}

int CGameFrameApp::PostHallNotice(int32_t word) {
  if (!HallWindowExists()) return 0;
  return PostToHallWindow(kHallMsgNotice, GetMainWindowHandle(), word) ? 1 : 0;
}

int CGameFrameApp::RequestHallPlayerDetail(int user_id) {
  if (IsOffline() || !HallWindowExists()) return 0;
  return PostToHallWindow(kHallMsgPlayerDetail, GetMainWindowHandle(), user_id) ? 1 : 0;
}

int CGameFrameApp::RunSelfWithArg(const std::string& text) {
  HallCommandLine& own = GetHallCommandLine();
  // These two writes change this process's own command line record and stay even if the launch
  // fails. The new program gets only the text.
  own.self_start = 1;
  own.look_on = 0;
  std::string exe = plat::ProgramFolder() + plat::ProgramFileName();
  bool ok = LaunchProgram({exe, text});
  if (!ok) QrxLog("程序无法启动");
  return ok ? 1 : 0;
}

// ---- Rooms

int CGameFrameApp::ShowPrevRoom(int /*unused*/) { return SwitchRoom(FindAdjacentRoom(1)); }

int CGameFrameApp::ShowNextRoom(int /*unused*/) { return SwitchRoom(FindAdjacentRoom(0)); }

// Looks only at the direct neighbour in list order and does not search further. With rooms 11, 12,
// 13 and the user in 12, previous gives 11 and next gives 13; in room 11 previous gives -1. A
// neighbour whose limits the user does not meet gives -1 too.
int CGameFrameApp::FindAdjacentRoom(int previous) {
  if (IsGamePlaying()) return -1;
  const std::vector<RoomListEntry>& rooms = GetRoomList();
  int hall_room = GetHallCommandLine().hall_room_id;
  int index = -1;
  for (size_t i = 0; i < rooms.size() && index < 0; ++i)
    if (rooms[i].room_id == hall_room) index = static_cast<int>(i);
  if (index < 0) return -1;
  int candidate = previous ? index - 1 : index + 1;
  if (candidate < 0 || candidate >= static_cast<int>(rooms.size())) return -1;
  const RoomListEntry& room = rooms[candidate];
  const PlayerRecord* me = GetChairPlayer(GetMyChairNo());
  // A user without a player record on his chair is judged with score 0 and silver 0.
  int score = me ? me->score : 0;
  int silver = me ? me->silver : 0;
  bool accepted = true;
  // The list's head value picks the rule. With 0 the low bound is exclusive and the high one
  // inclusive: for 100 to 500, a score of 100 is refused while 101 and 500 pass. With 1 the silver
  // must be above the floor and the score at most the ceiling. With other values the room is
  // accepted.
  if (GetRoomListHeadValue() == 0)
    accepted = room.score_low < score && score <= room.score_high;
  else if (GetRoomListHeadValue() == 1)
    accepted = silver > room.silver_floor && score <= room.score_ceiling;
  return accepted ? room.room_id : -1;
}

int CGameFrameApp::SwitchRoom(int target_room_id) {
  if (IsGamePlaying()) return 0;
  int hall_room = GetHallCommandLine().hall_room_id;
  bool listed = false;
  // It is the room the user is in now that must be on the list; the target is not looked up here.
  for (const RoomListEntry& room : GetRoomList()) listed = listed || room.room_id == hall_room;
  if (!listed) return 0;
  HallRoomSwitchRecord record{};
  record.head_value = GetRoomListHeadValue();
  record.user_id = GetMyUserId();
  record.game_id = GetGameId();
  record.hall_room_id = hall_room;
  record.table_no = GetMyTableNo();
  record.chair = GetMyChairNo();
  record.target_room_id = target_room_id;
  std::vector<uint8_t> encoded(sizeof(record));
  EncodeHallData(sizeof(record), &record, encoded.data());
  // The hall starts the program anew in the other room.
  if (SendRecordToHall(kHallDataRoomSwitch, 0, encoded.data(), encoded.size(), kHallSendTimeoutMs))
    PostToMainWindow(plat::WM_CLOSE, 0, 0);
  // Also returned when the send failed; the window then stays open and the user remains in his
  // room.
  return 1;
}

// ---- Records from the hall

plat::LRESULT CGameFrameApp::OnHallRecord(uint32_t kind, const void* data, size_t size) {
  // Decoding gives as many bytes as came in. In the cases below, break means a record too short
  // for its kind, which is logged after the switch.
  std::vector<uint8_t> bytes(size);
  if (size) DecodeHallData(size, data, bytes.data());
  switch (kind) {
    case kHallDataRoom: {
      bool match = IsMatchRoom();
      int ok =
          match ? InitMatchFromHallData(bytes.data(), bytes.size()) : InitGameFromHallData(bytes.data(), bytes.size());
      if (ok) {
        // Posted rather than called, so the start-up runs from the message loop after the hall has
        // its answer to this record.
        PostToMainWindow(WM_FRAME_START, 0, 0);
        return 1;
      }
      const char* text = match ? "比赛程序初始化失败!" : "游戏程序初始化失败!";
      QrxLog("%s", text);
      ShowWaitTip(text, 1);
      // Blocks the UI thread so that the tip can be read before the window closes.
      SleepMs(2000);
      PostToMainWindow(plat::WM_CLOSE, 0, 0);
      return 0;
    }
    case kHallDataLookerOn: {
      PlayerRecord player;
      if (!ReadRecord(bytes, &player)) break;
      // A negative result means the looker-on was not added, so the frame board is not told.
      if (AddLookerOn(player) < 0) return 0;
      OnHallLookerOnEntered(player);
      return 1;
    }
    case kHallDataLeave: {
      HallLeaveRecord leave;
      if (!ReadRecord(bytes, &leave)) break;
      // The hall's word counts only for the own table and only from the hall window that started
      // this program. With close_on_leave_ at 0 it is ignored.
      if (!close_on_leave_ || leave.table_no != GetMyTableNo() || leave.hall_window != GetHallWnd()) return 0;
      OnHallPlayerLeft(leave);
      return 1;
    }
    case kHallDataPlayerDetail: {
      PlayerRecord player;
      // Only the first four bytes are required; fields that a shorter record lacks reach the board
      // as 0.
      if (!ReadRecord(bytes, &player, sizeof(int32_t))) break;
      OnHallPlayerDetail(player);
      return 1;
    }
    case kHallDataIgnored:
      return 1;
    default:
      QrxLog("游戏大厅数据%u不认识, %zu字节", kind, size);
      return 0;
  }
  QrxLog("游戏大厅数据%u太短: %zu字节", kind, size);
  return 0;
}

void CGameFrameApp::OnHallPlayerLeft(const HallLeaveRecord& record) {
  // A looker-on sends no leave request here, but the window is told in either case.
  if (!IsLookerOnUser(GetMyUserId()))
    if (CGameFrameConnect* connect = GetConnect()) connect->RequestLeave(record.user_id, record.chair);
  // The main window shows it and closes itself 3 s later.
  if (main_window_) main_window_->OnPlayerLeftByHall(record);
}

// The notice that says so leaves the table when the user answers it or when
// its countdown ends.
void CGameFrameApp::NotifyOwnLeaveAgreed() {
  // The base application has no game info, so nothing happens there until a game supplies it.
  if (CGameInfoBase* info = GetGameInfo()) info->ClearForcedExitState();
}
