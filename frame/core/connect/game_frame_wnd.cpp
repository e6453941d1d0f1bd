/*
 * Runs the game client's main window as a message hub: WindowProc routes network, hall, timer,
 * notice and close messages to handlers that act mostly through the app object. A server packet
 * passes from OnServerPacket to Dispatch, which calls the notification handlers under the engine
 * core lock and then a follow-up hook outside it. Notices are fetched on worker threads that post
 * a number back, so the list of downloads is touched on the window's side only. The delayed
 * closings post WM_CLOSE, so they go through the same decisions in OnClose as a close by the user.
 * OnDestroy stops the timers and joins the workers before the window is gone.
 */
#include "frame/core/connect/game_frame_wnd.h"

#include <malloc.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/core/util/format_text.h"
#include "engine/objects/board.h"
#include "engine/objects/engine_object.h"
#include "frame/core/connect/frame_board_notify_hooks.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/hall/hall_records.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/system/hall_link.h"
#include "platform/sockets/http_client.h"
#include "platform/messages/message_queue.h"

namespace {

// Stands in for a missing body, so that handlers receive a valid pointer together with length 0
// instead of null.
const uint8_t kEmptyBody[1] = {0};
// Goes into the chat markup through %d, so the text carries it in decimal: 0x2C5858 is written as
// 2906200.
constexpr uint32_t kWaitReplyColour = 0x2C5858;

}  // namespace

CGameFrameWnd::CGameFrameWnd(CGameFrameApp* app) : app_(app) {
  // Server messages still queued when this window goes away are freed with it.
  RegisterReceivedDisposers();
}

CGameFrameWnd::~CGameFrameWnd() {
  // Our WM_DESTROY handler must run while we are still this class.
  Destroy();
}

// ---- Server messages

uint32_t CGameFrameWnd::CurrentConnectionId() {
  // Zero stands for no connection. Both message handlers test for it, so a head whose id is 0
  // can't match while nothing is connected.
  CGameFrameConnect* connect = app_ ? app_->GetConnect() : nullptr;
  return connect ? connect->GetConnectionId() : 0;
}

// Takes ownership of the head and the message that travel in the two parameters. They are freed at
// the end whether or not the packet was dispatched, so a handler must not keep pointers into the
// body.
void CGameFrameWnd::OnServerPacket(plat::WPARAM wParam, plat::LPARAM lParam) {
  auto* head = reinterpret_cast<QrxPeerHead*>(wParam);
  auto* message = reinterpret_cast<QrxMessage*>(lParam);
  last_packet_tick_ = plat::GetClock().TickCount();
  // Whatever an earlier connection still had in flight is dropped.
  uint32_t current = CurrentConnectionId();
  if (head && message && current != 0 && head->connection_id == current) {
    if (app_) {
      app_->OnServerHeard();
      // The notice goes before what the server sent meanwhile moves the game on.
      app_->TakeBackNetworkLost();
    }
    Dispatch(message->Id(), *message);
  }
  // Dropped packets count too, since their memory is freed here just the same.
  if (message && message->body_length > 0) bytes_since_trim_ += message->body_length;
  FreeReceived(head, message);
  // Memory is trimmed after a delay, not on the packet that reaches the limit. While the timer is
  // pending it isn't set again, so a steady stream of packets can't keep putting the trim off.
  if (bytes_since_trim_ >= kTrimAfterBytes && !trim_timer_)
    trim_timer_ = plat::SetTimer(handle(), kTrimTimer, kTrimDelayMs);
}

void CGameFrameWnd::OnConnectionEvent(plat::WPARAM wParam, plat::LPARAM lParam) {
  auto* head = reinterpret_cast<QrxPeerHead*>(wParam);
  auto* message = reinterpret_cast<QrxMessage*>(lParam);
  // The end of an earlier connection is not this one's.
  uint32_t current = CurrentConnectionId();
  if (head && message && current != 0 && head->connection_id == current && IsQrxEventId(message->Id()))
    OnDisconnected();
  FreeReceived(head, message);
}

// Gives one message to the notification object. A null body or a length of zero or less becomes
// the one-byte placeholder with size 0, so the pointer and the size always agree.
void CGameFrameWnd::Dispatch(uint32_t id, const QrxMessage& message) {
  CGameFrameNotify* notify = app_ ? app_->GetNotify() : nullptr;
  if (!notify) return;
  size_t size = message.body && message.body_length > 0 ? static_cast<size_t>(message.body_length) : 0;
  const void* body = size ? message.body : kEmptyBody;
  bool failed = false;
  GetCore().Lock();
  // Anything thrown is caught here so that Unlock below is reached; an exception leaving this
  // method would keep the core locked. The failure is only noted now, and logging and reporting
  // wait until the lock is released.
  try {
    notify->DispatchNotification(id, body, size);
  } catch (...) {
    failed = true;
  }
  GetCore().Unlock();
  if (failed) {
    QrxLog("notification %u (%zu bytes): its handler failed", id, size);
    ReportNotifyError(id, body, static_cast<int32_t>(size));
  }
  // Runs after a failed handler as well, so code in this hook can't assume that the notification
  // was fully applied.
  notify->OnNotifyDone(id, body, size);
}

void CGameFrameWnd::OnDisconnected() {
  if (!app_) return;
  // Recorded before the connection is closed, so the flag describes the game as it stood when the
  // line dropped.
  app_->SetLostDuringGame(app_->IsGamePlaying());
  app_->CloseConnection();
  // The user already reads that the network fails, and its end starts the
  // program again: one notice is enough.
  if (app_->IsNetworkLostShown()) {
    QrxLog("与服务器连接断开。");
    return;
  }
  std::string text = "与服务器连接断开。";
  if (app_->IsGamePlaying() && !app_->IsLookOn()) {
    // A hall that gives no location text still leaves the user a place to
    // come back to: the table.
    std::string place = app_->GetLocationName();
    // Table numbers count from 0 inside the program and from 1 for the user: table 0 is shown as
    // 第1桌.
    if (place.empty()) place = FormatText("第%d桌", app_->GetTableNo() + 1);
    text = FormatText("断线了！请尽快重入房间续玩。\r\n\r\n您的位置【%s_%s】。", app_->GetRoomName().c_str(),
                      place.c_str());
  }
  QrxLog("%s", text.c_str());
  if (app_->GetMainWindow()) app_->ShowNoticeBox(text, 30, 49, "qzf大哭");
}

void CGameFrameWnd::ReportNotifyError(uint32_t id, const void* body, int32_t length) {
  if (CGameFrameConnect* connect = app_ ? app_->GetConnect() : nullptr)
    connect->ReportNotifyError(id, body, length);
}

// ---- The hall, the start and the chat

plat::LRESULT CGameFrameWnd::OnCopyData(plat::WPARAM from, plat::LPARAM data) {
  const auto* record = reinterpret_cast<const plat::COPYDATASTRUCT*>(data);
  plat::LRESULT taken = 0;
  if (app_ && record) {
    taken = app_->OnHallRecord(static_cast<uint32_t>(record->dwData), record->lpData, record->cbData);
    // A match room fetches its notice every period the room record names.
    if (taken && record->dwData == kHallDataRoom && app_->IsMatchRoom()) {
      int period = app_->GetNoticePeriod();
      if (period > 0) {
        // A later room record replaces the running timer, so two periods never run side by side.
        // The period is in seconds: 30 becomes 30000 ms.
        if (notice_timer_) plat::KillTimer(handle(), notice_timer_);
        notice_timer_ = plat::SetTimer(handle(), kNoticeTimer, static_cast<uint32_t>(period) * 1000u);
      } else {
        QrxLog("match room notice period %d: no notice timer", period);
      }
    }
  }
  CQuillMossWnd::OnCopyData(from, data);
  return taken;
}

void CGameFrameWnd::OnPlayerLeftByHall(const HallLeaveRecord& record) {
  if (!app_) return;
  app_->ShowWaitTipStyled(FormatText("%s已经退出,游戏结束。", app_->GetChairDisplayName(record.chair).c_str()), 3);
  CloseSoon();
}

void CGameFrameWnd::CloseSoon() {
  // Calling this again restarts the delay instead of adding a second close.
  if (close_timer_) plat::KillTimer(handle(), close_timer_);
  close_timer_ = plat::SetTimer(handle(), kCloseTimer, kCloseDelayMs);
}

void CGameFrameWnd::OnStart() {
  // The frame board's start hook ends with the table entry.
  if (auto* board = dynamic_cast<Board*>(GetRootObject()))
    board->OnBoardHook();
  else if (app_)
    app_->EnterTable();
  if (app_) app_->NavigateAdvert();
}

void CGameFrameWnd::OnChatLine(const char* markup) {
  if (app_ && markup) app_->ShowSystemMessage(markup);
}

// ---- Timers

void CGameFrameWnd::StartStatsTimer(int seconds) {
  if (stats_timer_) plat::KillTimer(handle(), stats_timer_);
  // Zero or a negative number of seconds just stops the reports, and the field goes back to 0 so
  // that KillTimers has nothing to stop.
  stats_timer_ = seconds > 0 ? plat::SetTimer(handle(), kStatsTimer, static_cast<uint32_t>(seconds) * 1000u) : 0;
}

void CGameFrameWnd::CloseLater(uint32_t ms, bool hide_tip) {
  hide_tip_on_close_ = hide_tip;
  later_close_timer_ = plat::SetTimer(handle(), kLaterCloseTimer, ms);
  // Without a timer nothing would ever close the window, so the close is posted at once.
  if (!later_close_timer_) plat::PostMessage(handle(), plat::WM_CLOSE, 0, 0);
}

void CGameFrameWnd::ReportNetworkStats() {
  if (CGameFrameConnect* connect = app_ ? app_->GetConnect() : nullptr) connect->ReportNetworkStats();
}

// The notice and statistics timers keep repeating. The other three are one-shot: each is killed
// and its field cleared before its work, which also lets the trim timer be armed again.
void CGameFrameWnd::OnTimer(uintptr_t id) {
  switch (id) {
    case kNoticeTimer:
      StartNoticeDownload();
      break;
    case kCloseTimer:
      plat::KillTimer(handle(), kCloseTimer);
      close_timer_ = 0;
      // Notification 211000 may have ended the game for the table meanwhile.
      if (app_ && app_->IsCloseOnLeave()) plat::PostMessage(handle(), plat::WM_CLOSE, 0, 0);
      break;
    case kStatsTimer:
      ReportNetworkStats();
      break;
    case kTrimTimer:
      plat::KillTimer(handle(), kTrimTimer);
      trim_timer_ = 0;
      bytes_since_trim_ = 0;
      malloc_trim(0);
      break;
    case kLaterCloseTimer:
      plat::KillTimer(handle(), kLaterCloseTimer);
      later_close_timer_ = 0;
      if (hide_tip_on_close_ && app_) app_->ShowWaitTip("", 0);
      plat::PostMessage(handle(), plat::WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CGameFrameWnd::KillTimers() {
  // A new timer field must be added to this list, or its timer outlives the window's teardown.
  for (uintptr_t* t : {&notice_timer_, &close_timer_, &stats_timer_, &later_close_timer_, &trim_timer_}) {
    if (*t) plat::KillTimer(handle(), *t);
    *t = 0;
  }
}

// ---- The notice

std::string CGameFrameWnd::NoticeUrl(const std::string& host, int game_id) {
  // A host name with an optional port and nothing else: the text comes from
  // the hall's record and must not change what is fetched.
  bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':';
  });
  if (!plain) return {};
  return FormatText("http://%s/notify/game/%d.txt", host.c_str(), game_id);
}

bool CGameFrameWnd::IsNoticeText(const std::string& page) {
  // Compares the first eight characters without regard to case: the tag in capitals passes, but a
  // space before it fails. This keeps an error page served in place of the notice from being
  // written to disk.
  return page.size() >= 8 && strncasecmp(page.data(), "<notify>", 8) == 0;
}

void CGameFrameWnd::StartNoticeDownload() {
  if (!app_) return;
  // One at a time: the next one would write the same file.
  for (const auto& d : notices_)
    if (!d->done.load() && d->worker.joinable()) return;
  std::string url = NoticeUrl(app_->GetNoticeHost(), app_->GetGameId());
  if (url.empty()) {
    QrxLog("no notice host to fetch the notice from");
    return;
  }
  auto d = std::make_unique<NoticeDownload>();
  d->number = ++next_notice_;
  // Copied into the record because the worker reads only this record and never the window object.
  d->window = handle();
  d->url = url;
  d->local_file = FormatText("%s%d_%d.txt", app_->GetTempDir().c_str(), app_->GetNoticeFileTag(), app_->GetGameId());
  // The thread holds a plain pointer to the record. Moving the unique_ptr into the list leaves the
  // record where it is, but the entry must not be dropped before the thread is joined.
  d->worker = std::thread(DownloadNotice, d.get());
  notices_.push_back(std::move(d));
}

void CGameFrameWnd::DownloadNotice(NoticeDownload* d) {
  plat::HttpGetLimits limits;
  limits.max_bytes = kNoticeMaxBytes;
  limits.connect_timeout_ms = kNoticeConnectTimeoutMs;
  limits.total_timeout_ms = kNoticeTimeoutMs;
  plat::HttpGetResult r = plat::HttpGet(d->url, limits);
  if (!r.ok)
    QrxLog("notice %s: %s", d->url.c_str(), r.error.c_str());
  else if (!IsNoticeText(r.body))
    QrxLog("notice %s: not a notice", d->url.c_str());
  else if (!plat::WriteWholeFile(d->local_file, r.body))
    QrxLog("notice: cannot write %s", d->local_file.c_str());
  else
    d->done = true;
  // Posted on failure too: OnNoticeReady has to join the thread and remove the entry, since an
  // unfinished entry left in the list would block every later download.
  plat::PostMessage(d->window, WM_FRAME_NOTICE_READY, d->number, 0);
}

void CGameFrameWnd::OnNoticeReady(uint32_t number) {
  auto it = std::find_if(notices_.begin(), notices_.end(), [&](const auto& d) { return d->number == number; });
  if (it == notices_.end()) return;
  // Taken out of the list first, so each exit below releases the record, and the join comes before
  // that release.
  std::unique_ptr<NoticeDownload> d = std::move(*it);
  notices_.erase(it);
  if (d->worker.joinable()) d->worker.join();
  if (!d->done) return;
  std::optional<std::string> text = plat::ReadWholeFile(d->local_file);
  // Removed whether or not the read succeeded, so an old notice isn't left in the temp folder.
  plat::RemoveFile(d->local_file);
  if (!text || !app_) return;
  // A web page's text: the chat box shows it with its links kept off.
  if (EngineObject* layer = app_->GetSystemBarLayer()) {
    EngineEvent e{0, CMD_NOTICE_TEXT, reinterpret_cast<uintptr_t>(text->c_str()), text->size()};
    layer->OnEvent(&e);
  }
}

// ---- Closing

int CGameFrameWnd::QueryGameRunning() {
  CGameFrameConnect* connect = app_ ? app_->GetConnect() : nullptr;
  // Without a connection the answer is 0, so OnClose doesn't hold the user back for a game it
  // can't ask about.
  return connect ? connect->RefreshRoomOptions() : 0;
}

int CGameFrameWnd::RequestLeaveChecked(std::string* error) {
  CGameFrameConnect* connect = app_ ? app_->GetConnect() : nullptr;
  // Nonzero means the leave is refused, with the reason in error. Having no connection counts as
  // permission.
  return connect ? connect->RequestLeaveChecked(error, app_->GetMyUserId(), app_->GetMyChairNo()) : 0;
}

void CGameFrameWnd::ShowQuitBoard() {
  if (FrameBoardNotifyHooks* hooks = app_ ? app_->GetNotifyBoardHooks() : nullptr) hooks->ShowQuitBoard();
}

void CGameFrameWnd::ShowForcedExitRequest() {
  if (FrameBoardNotifyHooks* hooks = app_ ? app_->GetNotifyBoardHooks() : nullptr) hooks->ShowForcedExitRequest();
}

// Decides whether the window may close. A started match, the board's own checks or a running game
// each end here with a question or message and leave the window open. Otherwise the server is
// asked to release the seat, and only when it doesn't refuse is the hall told, the communication
// thread stopped and the window destroyed.
void CGameFrameWnd::OnClose() {
  if (!app_ || left_table_) {
    Destroy();
    return;
  }
  // Offline (a replay) there is no table to leave and no server to ask.
  if (app_->IsOffline()) {
    app_->StopCommThread();
    Destroy();
    return;
  }
  FrameBoardNotifyHooks* board = app_->GetNotifyBoardHooks();
  if (app_->IsMatchRoom()) {
    if (app_->IsMatchStarted() && !app_->IsMatchState600()) {
      ShowQuitBoard();
      return;
    }
  } else if (board && board->RunLeaveChecks()) {
    return;
  } else if (!app_->IsLookOn() && QueryGameRunning()) {
    CGameInfoBase* info = app_->GetGameInfo();
    uint32_t asked = info ? info->forced_exit_tick : 0;
    // Unsigned subtraction stays right when the tick counter wraps round to 0. An asked value of 0
    // means that no request was made.
    uint32_t waited = plat::GetClock().TickCount() - asked;
    if (app_->IsGamePlaying() && asked != 0 && waited < kForcedExitWaitMs) {
      // Elapsed time is cut to whole seconds before subtracting, so the countdown rounds up: after
      // 2500 ms only 2000 are taken off.
      int left = static_cast<int>((kForcedExitWaitMs - (waited / 1000) * 1000) / 1000);
      app_->ShowSystemMessage(
          FormatText(" <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n", kWaitReplyColour, left));
    } else if (app_->CanRequestForcedExit()) {
      ShowForcedExitRequest();
    } else if (app_->IsRoomOptionBit14()) {
      app_->ShowMessageBox("生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
                           nullptr, nullptr, 5, 49, "qzf打牌");
    } else {
      EngineEvent leave{};
      // The leave command is addressed to the frame board by id; without a board the event stays
      // all zero.
      if (EngineObject* board = app_->GetNotifyFrameBoard()) leave = {board->GetID(), CMD_FRAME_LEAVE, 0, 0};
      app_->ShowMessageBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &leave, nullptr, 5, 53,
                           "qzf疑问");
    }
    return;
  }
  std::string error;
  if (RequestLeaveChecked(&error)) {
    app_->ShowMessageBox(error, nullptr, nullptr, 5, 0, nullptr);
    return;
  }
  app_->ReportToHall(static_cast<uint32_t>(handle()));
  app_->StopCommThread();
  Destroy();
}

void CGameFrameWnd::OnEndSession() {
  // No leave request and no question: the server takes the closed
  // connection as a drop and plays on for the user, as after a lost line.
  if (app_) {
    QrxLog("收到结束信号，游戏退出");
    app_->StopCommThread();
  }
  Destroy();
}

void CGameFrameWnd::OnDestroy() {
  KillTimers();
  // The workers post to this window and write the temp folder; they end first.
  for (auto& d : notices_)
    if (d->worker.joinable()) d->worker.join();
  notices_.clear();
  CQuillMossWnd::OnDestroy();
  plat::PostQuitMessage(0);
}

plat::LRESULT CGameFrameWnd::WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (message) {
    case WM_QRX_PACKET:
      OnServerPacket(wParam, lParam);
      return 0;
    case WM_QRX_EVENT:
      OnConnectionEvent(wParam, lParam);
      return 0;
    case WM_FRAME_START:
      OnStart();
      return 0;
    case WM_FRAME_CHAT_LINE:
      // The parameter is a plain pointer to the text, which must still be valid when the message
      // is handled; it is not freed here.
      OnChatLine(reinterpret_cast<const char*>(wParam));
      return 0;
    case WM_FRAME_NOTICE_READY:
      OnNoticeReady(static_cast<uint32_t>(wParam));
      return 0;
    case WM_FRAME_URL_OPENED:
      if (app_) app_->OnUrlOpened(lParam);
      return 0;
    case plat::WM_TIMER:
      OnTimer(static_cast<uintptr_t>(wParam));
      return 0;
    case plat::WM_CLOSE:
      OnClose();
      return 0;
    case WM_FRAME_END_SESSION:
      OnEndSession();
      return 0;
    case WM_FRAME_SERVER_SILENT:
      // Told only while it lasts: the server may have been heard meanwhile.
      if (app_ && app_->IsServerSilent()) app_->ShowNetworkLost();
      return 0;
    case WM_FRAME_SERVER_BACK:
      if (app_) app_->TakeBackNetworkLost();
      return 0;
    default:
      return CQuillMossWnd::WindowProc(message, wParam, lParam);
  }
}
