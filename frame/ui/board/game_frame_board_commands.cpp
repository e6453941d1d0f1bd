// The frame board's commands: the title buttons and the main window's moves,
// leaving the table, the shop and award pages, and the forwarders to the
// table board and the side panel.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/deferred_message_object.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/side_panel/splitter_bar.h"
#include "platform/messages/clock.h"
#include "platform/text/wire_reader.h"

namespace {

// Turns command codes into calls on the frame board: OnEvent looks a code up in the table from
// OwnCommands, runs that row's handler and answers 1, or hands the event to Board. Leaving starts
// in ConfirmLeave, which either goes straight to LeaveTable or opens a box whose OK may come back
// here as another command. The window methods share the normal position, the drag point (-1 for no
// drag) and the fills-work-area state, which is measured afresh before a decision. The forwarders
// call the table board and the side panel directly, so their records are read while the caller
// still holds them.
constexpr uint32_t kLeaveCountdownColour = 2906200;
// Byte offset of the award id in the match result record. The four bytes at 36 to 39 lie well
// inside the 172 bytes of the record.
constexpr size_t kAwardIdOffset = 36;
// What a forced-exit reason may be at most; the request's field is 64 bytes.
constexpr size_t kMaxReasonBytes = 256;
// A button whose page has no address says so rather than doing nothing.
constexpr const char* kNoShopLine = " <z=qp系统通知><c=255> 没有设置商城的网址，商城打不开。\r\n";
constexpr const char* kNoAwardPageLine = " <z=qp系统通知><c=255> 没有设置比赛奖励网页的网址，领奖网页打不开。\r\n";

// Reads param2 as a pointer, so it fits just those commands whose sender puts an input snapshot
// there. A zero param2 gives null, which the handlers test for.
const InputSnapshot* SnapshotOf(const EngineEvent* e) { return reinterpret_cast<const InputSnapshot*>(e->param2); }

}  // namespace

// The box is kept by id and looked up on each call, so no pointer to it is held between events.
// The id is 0 while no request is open.
GameObject* GameFrameBoard::GetQuitRequestBox() { return FindObjectAs<QuitRequestBox>(quit_request_box_id_); }

// The table is static, so the span stays valid after the return. The handlers capture nothing and
// get the board as an argument; being written inside a member function, they may use its private
// fields.
std::span<const CommandRow<GameFrameBoard>> GameFrameBoard::OwnCommands() {
  using B = GameFrameBoard;
  using E = const EngineEvent&;
  // The match's end and its result come as heap copies from the queue.
  constexpr auto match_record = [](B& b, E e) {
    // The queue is told to go on before this record is handled; the record itself stays valid
    // until the free at the end of the handler.
    if (b.deferred_messages_) b.deferred_messages_->PostNext();
    const void* record = reinterpret_cast<const void*>(e.param1);
    // For both codes param1 is the record and param2 its length in bytes; the code alone decides
    // which method reads it.
    if (e.code == CMD_MATCH_END)
      b.OnMatchEnd(record, e.param2);
    else
      b.ShowMatchResult(record, e.param2);
    // The handler owns the copy and frees it here, so it must come from malloc, and OnMatchEnd and
    // ShowMatchResult must copy whatever they want to keep. A null record passes through free
    // without effect.
    std::free(reinterpret_cast<void*>(e.param1));
  };
  // Posts a close to the main window and does nothing else: no leave request is sent from here.
  // The title bar's close button and the quit board's OK share it.
  constexpr auto close_window = [](B&, E) { GetFrameServices().PostCloseToMainWindow(); };
  static constexpr CommandRow<B> kRows[] = {
      {CMD_MATCH_BEGIN_REQUEST, CMD_MATCH_BEGIN_REQUEST, "match begin request",
       [](B&, E) { GetFrameServices().Request201221(); }},
      {CMD_FORCED_EXIT_REASON, CMD_FORCED_EXIT_REASON, "forced exit reason",
       [](B& b, E e) {
         FrameServices& services = GetFrameServices();
         // The box owns the text; it lives while this event is delivered.
         const char* text = reinterpret_cast<const char*>(e.param1);
         // The scan stops at the limit even if no terminator is found: a text of 300 bytes gives a
         // reason of 256. A null text gives an empty reason, and the request is still sent.
         const std::string reason = text ? std::string(text, strnlen(text, kMaxReasonBytes)) : std::string();
         services.RequestForcedExit(reason);
         // ConfirmLeave measures its 30-second wait from this tick, so it is written right after
         // the request goes out. A clock that reads exactly 0 is stored as 1, one millisecond off,
         // to keep 0 free as the mark for no request.
         if (CGameInfoBase* info = services.GetGameInfo()) {
           ++info->forced_exit_requests;
           const uint32_t now = plat::GetTickCount();
           info->forced_exit_tick = now ? now : 1;  // 0 means no request
         }
         // With the id cleared, ShowForcedExitRequest no longer finds an open box and can make a
         // new one. The cancel command clears it for the same reason.
         b.quit_request_box_id_ = 0;
       }},
      {CMD_FORCED_EXIT_CANCEL, CMD_FORCED_EXIT_CANCEL, "forced exit cancel",
       [](B& b, E) { b.quit_request_box_id_ = 0; }},
      {CMD_EXIT_REQUEST_ANSWER, CMD_EXIT_REQUEST_ANSWER, "exit request answer",
       [](B&, E e) {
         GetFrameServices().AnswerExitRequest(static_cast<int32_t>(e.param1), static_cast<int32_t>(e.param2));
       }},
      {CMD_GAME_START_CHECK, CMD_GAME_START_CHECK, "game start check",
       [](B&, E) {
         FrameServices& services = GetFrameServices();
         if (services.IsGamePlaying()) services.Request201161();
       }},
      {CMD_MATCH_END, CMD_MATCH_END, "match record", match_record},
      {CMD_MATCH_RESULT, CMD_MATCH_RESULT, "match record", match_record},
      {CMD_MATCH_SIGN_UP, CMD_MATCH_SIGN_UP, "match sign up", [](B& b, E) { b.SignUpMatch(); }},
      {CMD_MATCH_GIVE_UP, CMD_MATCH_GIVE_UP, "match give up", [](B& b, E) { b.GiveUpMatch(); }},
      {CMD_DETAIL_BUY_CLOTHES, CMD_DETAIL_BUY_CLOTHES, "detail buy clothes",
       [](B& b, E) { b.OpenShop(b.detail_clothes_id_); }},
      {CMD_DETAIL_USER, CMD_DETAIL_USER, "detail user", [](B& b, E) { b.OnDetailUserCommand(b.detail_user_id_); }},
      {CMD_MATCH_COUNTDOWN_TICK, CMD_MATCH_COUNTDOWN_TICK, "match countdown tick",
       [](B& b, E) { b.TickMatchCountdown(); }},
      {CMD_DETAIL_SHOW, CMD_DETAIL_SHOW, "detail show",
       [](B& b, E e) {
         // Without a snapshot the detail is asked for at point 0, 0 rather than dropped.
         const InputSnapshot* s = SnapshotOf(&e);
         b.ShowPlayerDetail(static_cast<int>(e.param1), s ? s->pointer_x : 0, s ? s->pointer_y : 0);
       }},
      {CMD_DETAIL_HIDE, CMD_DETAIL_HIDE, "detail hide",
       [](B& b, E e) {
         const InputSnapshot* s = SnapshotOf(&e);
         // Leaving a player's entry for the detail board itself must not hide the board, or it
         // would vanish under the pointer that came to use it. Without a snapshot the hide goes
         // ahead.
         if (!(s && b.player_detail_board_ && s->hover_id == b.player_detail_board_->GetID()))
           b.HidePlayerDetail(static_cast<int>(e.param1));
       }},
      {CMD_DETAIL_POINTER_ENTERED, CMD_DETAIL_POINTER_ENTERED, "detail pointer entered",
       [](B& b, E) {
         // A pinned board is left as it is. For the others, actions still running on the board are
         // cancelled first, so that none of them works against the fade started next.
         if (b.player_detail_board_ && !b.detail_pinned_) {
           b.CancelObjectActions(b.player_detail_board_->GetID());
           b.StartFade(b.player_detail_board_, 0.2, 1.0, 0, nullptr);
         }
       }},
      {CMD_DETAIL_POINTER_CHECK, CMD_DETAIL_POINTER_CHECK, "detail pointer check",
       [](B& b, E e) {
         const InputSnapshot* s = SnapshotOf(&e);
         // Tests the pointer's position against the board's area instead of the hover id. It does
         // nothing for a pinned board or without a snapshot, since there is then no position to
         // judge.
         if (b.player_detail_board_ && !b.detail_pinned_ && s &&
             !b.player_detail_board_->HitTest(s->pointer_x, s->pointer_y))
           b.HidePlayerDetail(b.detail_user_id_);
       }},
      {CMD_DETAIL_CLOSE, CMD_DETAIL_CLOSE, "detail close",
       [](B& b, E) {
         // Closing also unpins, so the next detail shown starts unpinned. The user id stays set,
         // and the board is kept for reuse.
         b.detail_pinned_ = 0;
         if (b.player_detail_board_) {
           b.player_detail_board_->Hide();
           b.player_detail_board_->Refresh();
         }
       }},
      {CMD_FRAME_SETTINGS, CMD_FRAME_SETTINGS, "settings", [](B& b, E) { b.OpenSettings(); }},
      {CMD_FRAME_HELP, CMD_FRAME_HELP, "help", [](B& b, E) { b.OpenHelp(); }},
      {CMD_FRAME_SHOP, CMD_FRAME_SHOP, "shop", [](B& b, E) { b.OpenShopViaHall(); }},
      {CMD_FRAME_CLOSE, CMD_FRAME_CLOSE, "close window", close_window},
      {CMD_FRAME_LEAVE, CMD_FRAME_LEAVE, "leave table", [](B& b, E) { b.LeaveTable(); }},
      {CMD_FRAME_QUIT_OK, CMD_FRAME_QUIT_OK, "close window", close_window},
      {CMD_FRAME_LINK_DROP, CMD_FRAME_LINK_DROP, "leave as a drop", [](B& b, E) { b.LeaveAsADrop(); }},
      {CMD_FRAME_FIT, CMD_FRAME_FIT, "fit window", [](B& b, E) { b.ToggleFitWindow(); }},
      {CMD_FRAME_MINIMIZE, CMD_FRAME_MINIMIZE, "minimise window", [](B& b, E) { b.MinimizeWindow(); }},
      {CMD_FRAME_DRAG, CMD_FRAME_DRAG, "drag window", [](B& b, E) { b.DragWindow(); }},
      {CMD_FRAME_DRAG_BEGIN, CMD_FRAME_DRAG_BEGIN, "drag begin",
       [](B& b, E e) {
         // Without a snapshot no drag begins: the drag point stays at -1 and later drag commands
         // return at once.
         if (const InputSnapshot* s = SnapshotOf(&e)) b.BeginWindowDrag(s->pointer_x, s->pointer_y);
       }},
      {CMD_FRAME_DRAG_END, CMD_FRAME_DRAG_END, "drag end", [](B& b, E) { b.EndWindowDrag(); }},
      {CMD_MATCH_AWARD_CLAIM, CMD_MATCH_AWARD_CLAIM, "award claim", [](B& b, E) { b.OpenAwardPage(true); }},
      {CMD_MATCH_AWARD_EXCHANGE, CMD_MATCH_AWARD_EXCHANGE, "award exchange", [](B& b, E) { b.OpenAwardPage(false); }},
  };
  return kRows;
}

// The frame's own commands end here (1); all others go on to the board.
int GameFrameBoard::OnEvent(const EngineEvent* event) {
  // A null event counts as handled, so Board never sees it from here.
  if (!event) return 1;
  const CommandRow<GameFrameBoard>* row = FindCommand(OwnCommands(), event->code);
  if (!row) return Board::OnEvent(event);
  row->handle(*this, *event);
  return 1;
}

// ---- The main window

int GameFrameBoard::UpdateFillsWorkArea() {
  // Only sizes are compared, not positions: in a work area of 1920 x 1040, a window of 1920 x 1040
  // fills it wherever it stands. The maximised state is asked first, and the rectangle is not read
  // when that already answers.
  FrameServices& services = GetFrameServices();
  const plat::RECT area = services.GetWorkArea();
  plat::RECT window{};
  // The window manager may make a maximised window smaller than the area
  // (size steps, a border): its state says it fills.
  const bool fills = services.IsMainWindowMaximized() ||
                     (services.GetMainWindowRect(&window) && window.right - window.left == area.right - area.left &&
                      window.bottom - window.top == area.bottom - area.top);
  // The answer is stored as well as returned, so a call also brings FillsWorkArea up to date.
  fills_work_area_ = fills ? 1 : 0;
  return fills_work_area_;
}

void GameFrameBoard::ToggleFitWindow() {
  FrameServices& services = GetFrameServices();
  const plat::RECT area = services.GetWorkArea();
  // Folds an open side panel and sets its open width to 0. It must run after the widths are
  // assigned in either branch below, or the assignment would overwrite that 0.
  auto fold = [this] {
    if (splitter_bar_ && splitter_bar_->IsOpen()) {
      splitter_bar_->SetFolded(1);
      side_panel_open_width_ = 0;
    }
  };
  // The branch follows the window's measured state, not fit_mode_, so a window maximised or
  // resized by other means still toggles the right way.
  if (UpdateFillsWorkArea()) {
    fills_work_area_ = 0;
    side_panel_width_ = side_panel_open_width_ = 250;
    const int w = GetNormalWindowWidth(), h = GetNormalWindowHeight();
    if (w <= 800) fold();
    // On a small screen the normal place may put the title bar's buttons
    // off the screen: the window stands inside the work area.
    normal_x_ = std::max<int>(area.left, std::min<int>(normal_x_, area.right - w));
    // The outer max wins when the window is higher than the area: with top 0, bottom 500 and h
    // 600, bottom - h is -100 and y becomes 0. The top edge with the title bar then stays in view
    // and the lower part hangs out.
    normal_y_ = std::max<int>(area.top, std::min<int>(normal_y_, area.bottom - h));
    services.PlaceMainWindow(normal_x_, normal_y_, w, h);
    fit_mode_ = 0;
    if (fit_button_) {
      ImageDesc d;
      // The button shows what the next press will do: the maximise picture while the window is
      // normal, the fit picture while it fills.
      GetImageDesc(&d, "btnFrameMax", 0);
      fit_button_->SetImage(&d, 1);
    }
  } else {
    // Where the user left the window comes back on restore.
    plat::RECT window{};
    // If the rectangle cannot be read, the earlier normal position stays and is used on the next
    // restore.
    if (services.GetMainWindowRect(&window)) {
      normal_x_ = window.left;
      normal_y_ = window.top;
    }
    fills_work_area_ = 1;
    // The filled window takes its panel width from the virtual GetSidePanelWidth, which a game can
    // override, while the normal window uses a fixed 250.
    side_panel_width_ = side_panel_open_width_ = GetSidePanelWidth();
    if (area.right - area.left <= 800) fold();
    services.MaximizeMainWindow();
    fit_mode_ = 1;
    if (fit_button_) {
      ImageDesc d;
      GetImageDesc(&d, "btnFrameFit", 0);
      fit_button_->SetImage(&d, 1);
    }
  }
}

void GameFrameBoard::MinimizeWindow() { GetFrameServices().MinimizeMainWindow(); }

// x and y are relative to the window; adding its corner makes screen coordinates, comparable with
// GetCursorPos. A press at 40 in a window whose left is 100 gives a drag point of 140.
void GameFrameBoard::BeginWindowDrag(int x, int y) {
  plat::RECT window{};
  GetFrameServices().GetMainWindowRect(&window);
  drag_x_ = x + window.left;
  drag_y_ = y + window.top;
  // The drag moves the window from where it is: a window never placed at
  // the normal position (the first one, at the screen's corner) would jump.
  if (!UpdateFillsWorkArea()) {
    normal_x_ = window.left;
    normal_y_ = window.top;
  }
}

void GameFrameBoard::EndWindowDrag() {
  // The pointer's last steps before the release may not have reached the
  // window yet: it ends where the pointer ended.
  plat::POINT cursor{};
  // A window that fills the work area is left out, because DragWindow would restore it, and a
  // plain press and release must not do that. A pointer still at the drag point needs no last step
  // either.
  if (drag_x_ != -1 && drag_y_ != -1 && !UpdateFillsWorkArea() && GetFrameServices().GetCursorPos(&cursor) &&
      (cursor.x != drag_x_ || cursor.y != drag_y_))
    DragWindow();
  drag_x_ = drag_y_ = -1;
}

void GameFrameBoard::DragWindow() {
  // Drag commands can arrive with no drag under way; the -1 mark turns them away.
  if (drag_x_ == -1 || drag_y_ == -1) return;
  FrameServices& services = GetFrameServices();
  plat::POINT cursor{};
  plat::RECT window{};
  if (!services.GetCursorPos(&cursor) || !services.GetMainWindowRect(&window)) return;
  const int w = window.right - window.left, h = window.bottom - window.top;
  if (UpdateFillsWorkArea()) {
    if (w > 0 && h > 0) {
      // Keeps the pointer at the same share of the title bar as the window shrinks. With w 1920, a
      // normal width of 1000 and the pointer at 960, the left edge becomes 920 * 960 / 1920 = 460,
      // so the pointer is 500 into the 1000. The product is taken in 64 bits so that it cannot
      // overflow.
      normal_x_ = static_cast<int>(int64_t(w - GetNormalWindowWidth()) * cursor.x / w);
      normal_y_ = static_cast<int>(int64_t(h - GetScreenHeight()) * cursor.y / h);
    }
    // Restoring reads the position just set, pulls it inside the work area and places the window.
    // This step ends there; later ones move the restored window.
    ToggleFitWindow();
    return;
  }
  // Each step adds the distance since the last one: from a drag point of 140 to a cursor at 150, a
  // normal x of 100 becomes 110. The drag point must then follow the cursor, or the same distance
  // would be added again. The size is kept, and the position is not held inside the work area
  // here.
  normal_x_ += cursor.x - drag_x_;
  normal_y_ += cursor.y - drag_y_;
  services.PlaceMainWindow(normal_x_, normal_y_, w, h);
  drag_x_ = cursor.x;
  drag_y_ = cursor.y;
}

void GameFrameBoard::OpenSettings() {
  // The settings belong to the table board, so the command is addressed to its id; without a table
  // board the button does nothing.
  if (!table_board_) return;
  EngineEvent e{table_board_->GetID(), CMD_OPEN_SETTINGS, 0, 0};
  SendEvent(&e);
}

// ---- Pages

void GameFrameBoard::OpenShop(int clothes_id) {
  // The detail's character id is -1 until one is set, so the buy command then opens nothing.
  if (clothes_id < 0) return;
  FrameServices& services = GetFrameServices();
  const std::string host = services.GetShopHost();
  if (host.empty()) return services.ShowSystemMessage(kNoShopLine);
  const std::string url = host + FormatText("/?clothesid=%d", clothes_id);
  // Offline the address goes to the browser; otherwise it is handed to the hall.
  if (services.IsOffline())
    services.OpenUrlInBrowser(url, 0);
  else
    services.SendUrlToHall(url, 1);
}

void GameFrameBoard::OpenShopViaHall() {
  FrameServices& services = GetFrameServices();
  const std::string host = services.GetShopHost();
  if (host.empty()) return services.ShowSystemMessage(kNoShopLine);
  services.SendUrlToHall(host, 1);
}

void GameFrameBoard::OpenAwardPage(bool claim) {
  FrameServices& services = GetFrameServices();
  const std::string base = services.GetMatchAwardUrl();
  if (base.empty()) return services.ShowSystemMessage(kNoAwardPageLine);
  // Reads from the frame's stored copy, since the queued record may be freed by the time a button
  // in the result dialog is pressed.
  plat::WireReader record(match_result_record_, sizeof(match_result_record_));
  record.Skip(kAwardIdOffset);
  const int32_t award = record.I32();
  // The parts are appended with '&', so the configured address must already contain a query. The
  // award id goes into the claim address alone.
  services.SendUrlToHall(claim ? base + FormatText("&act=lj&awardid=%d", award) : base + "&act=dj", 1);
}

void GameFrameBoard::RequestForDetailUser() {
  if (player_detail_board_ && player_detail_board_->IsShown())
    GetFrameServices().Request201230(detail_user_id_);
}

void GameFrameBoard::ShowUserDetails(int user_id, int hide) {
  FrameServices& services = GetFrameServices();
  if (services.IsOffline()) {
    // Offline the detail is drawn from the player record at hand; an unknown user id shows
    // nothing.
    const PlayerRecord* player = services.FindPlayer(user_id);
    if (!player) return;
    DrawPlayerDetail(*player);
    plat::POINT cursor{};
    plat::RECT window{};
    services.GetCursorPos(&cursor);
    services.GetMainWindowRect(&window);
    // The cursor is in screen coordinates and the board wants window ones: a cursor at 500 with
    // the window's left at 100 gives 400.
    PlaceDetailNearPoint(user_id, cursor.x - window.left, cursor.y - window.top);
    return;
  }
  // Online, `hide` takes the present detail away before the hall is asked for the new one.
  if (hide && player_detail_board_) HidePlayerDetail(user_id);
  services.AskHallForPlayerDetail(user_id);
}

// ---- Leaving

void GameFrameBoard::ConfirmLeave() {
  // The first case that fits decides: a looker-on leaves, no running game leaves, a recent
  // forced-exit request makes the user wait, then comes a new request, then the room's refusal,
  // and last a warning that can be confirmed.
  FrameServices& services = GetFrameServices();
  if (services.IsLookOn()) {
    LeaveTable();
    return;
  }
  // Only the server's word that a game runs asks first; a failed request
  // leaves at once, so that a table whose connection is gone can always be left.
  if (services.QueryRoomOptions() != kReplyGameRunning) {
    LeaveTable();
    return;
  }
  CGameInfoBase* info = services.GetGameInfo();
  if (services.IsGamePlaying() && info && info->forced_exit_tick != 0) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 512 ms.
    const uint32_t elapsed = plat::GetTickCount() - info->forced_exit_tick;
    if (elapsed < static_cast<uint32_t>(kForcedExitWaitMs)) {
      // The whole seconds gone are taken from 30: after 12500 ms the line says 18, and just before
      // the end it says 1. The 30 has to match kForcedExitWaitMs.
      services.ShowSystemMessage(FormatText(" <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n",
                                            kLeaveCountdownColour, 30 - static_cast<int>(elapsed / 1000)));
      return;
    }
  }
  if (services.CanRequestForcedExit()) {
    ShowForcedExitRequest();
    return;
  }
  // This box has no event for OK or Cancel, so neither answer leaves the table.
  if (services.GetRoomOptions() & kRoomOptionRefuseLeave) {
    ShowMessageBox("生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)", nullptr,
                   nullptr, 5, 0x31, "qzf打牌");
    return;
  }
  // OK sends the leave command back to this board, which ends in LeaveTable. The box copies the
  // event, so a local one will do.
  EngineEvent leave{GetID(), CMD_FRAME_LEAVE, 0, 0};
  ShowMessageBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &leave, nullptr, 5, 0x35, "qzf疑问");
}

void GameFrameBoard::LeaveTable() {
  // Every open notice leaves on its OK or at its end: one leave is enough.
  if (leave_under_way_) return;
  FrameServices& services = GetFrameServices();
  std::string refusal;
  // A true answer means the server refused, with its reason in `refusal`. The flag is not yet set
  // at this point, so the user can try again later.
  if (services.RequestLeaveChecked(&refusal)) {
    // Only the reason: a box that left again on OK or at its end would ask
    // the server the same question for ever.
    ShowMessageBox(refusal, nullptr, nullptr, 5, 0, nullptr);
    return;
  }
  // Set before the shutdown calls, so that a second leave arriving during them returns at once.
  // LeaveAsADrop uses the same flag: whichever runs first shuts the other out.
  leave_under_way_ = true;
  services.ReportLeaveToHall();
  services.StopCommThread();
  services.CloseMainWindowAfterLeave();
}

void GameFrameBoard::LeaveAsADrop() {
  if (leave_under_way_) return;
  leave_under_way_ = true;
  FrameServices& services = GetFrameServices();
  // Takes the place of the leave request; from here on the steps are those of LeaveTable. No
  // refusal is possible on this path.
  services.DropConnection();
  services.ReportLeaveToHall();
  services.StopCommThread();
  services.CloseMainWindowAfterLeave();
}

void GameFrameBoard::ShowQuitBoard() {
  // The board is built on the first call and kept; later calls just centre it again and show it.
  if (!quit_board_) {
    ImageDesc back;
    GetImageDesc(&back, "bit_systemboard", 0);
    // A missing picture gives a size of 0, so the canvas is made at least 1 x 1.
    quit_board_ = dynamic_cast<Canvas*>(NewCanvas(std::max(back.width, 1), std::max(back.height, 1), 0xFF00FF));
    if (!quit_board_) return;
    if (back.image) quit_board_->DrawImage(&back, 0, 0, back.width, back.height, 0, 1.0);
    ImageDesc sure;
    GetImageDesc(&sure, "bit_SureQuit", 0);
    if (sure.image) quit_board_->DrawImage(&sure, 23, 67, sure.width, sure.height, 0, 1.0);
    quit_board_->SetTopLayer();
    quit_board_->SetInputEnabled(1);
    quit_board_->SetDraggable(1);
    auto add_button = [this](const char* image, const EngineEvent& click, double dx) {
      auto* b = new Button;
      // A button the board did not register has no owner, so it is deleted here and the quit board
      // goes without it.
      Register(b);
      if (!b->IsRegistered()) {
        delete b;
        return;
      }
      ImageDesc d;
      GetImageDesc(&d, image, 0);
      b->Create(&d, &click, Button::kKeyboard, 0);
      b->SetInputEnabled(1);
      // The offsets count from the quit board's present corner: OK stands at 145 and Cancel at
      // 200, both 163 down. The slightly higher z keeps the button above the board's picture.
      b->MoveTo(quit_board_->GetLeft() + dx, quit_board_->GetTop() + 163);
      b->SetZ(quit_board_->GetZ() + 0.1);
      quit_board_->AddChild(b, LINK_FACE_DEFAULT);
    };
    add_button("btn_gameset_ok", EngineEvent{GetID(), CMD_FRAME_QUIT_OK, 0, 0}, 145);
    // Cancel is addressed to the quit board itself, which hides without a frame command and stays
    // available for the next call.
    add_button("btn_gameset_cancel", EngineEvent{quit_board_->GetID(), EVENT_HIDE, 0, 0}, 200);
  }
  // Worked out on each call, because the table's rectangle changes with the window and the side
  // panel.
  const Rect r = GetTableRect();
  quit_board_->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  quit_board_->Show();
  quit_board_->Refresh();
}

void GameFrameBoard::ShowForcedExitRequest() {
  // A request box still on screen is left alone, so a repeated leave does not wipe a reason being
  // typed.
  if (GameObject* open = GetQuitRequestBox(); open && open->IsShown()) return;
  FrameServices& services = GetFrameServices();
  auto* box = new QuitRequestBox;
  Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  const std::string prompt =
      FormatText("游戏还没结束，强退操作将扣除大量%s。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）",
                 services.IsSilverRoom() ? "银两" : "积分");
  EngineEvent ok{GetID(), CMD_FORCED_EXIT_REASON, 0, 0};
  EngineEvent cancel{GetID(), CMD_FORCED_EXIT_CANCEL, 0, 0};
  box->ShowRequest(prompt, &ok, &cancel, 3);
  box->SetInputEnabled(1);
  box->SetDraggable(1);
  box->SetZ(90000);
  // The prompt tells the user 30 Chinese characters; this limit belongs to that text, so change
  // them together.
  box->SetMaxLength(60);
  box->SetTitle("请求强退");
  PlaySound("SndHi", 1, nullptr);
  const Rect r = GetTableRect();
  box->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  box->Show();
  box->Refresh();
  // Stored last, once the box is complete; the OK and cancel commands set it back to 0.
  quit_request_box_id_ = box->GetID();
}

// ---- Forwarders

void GameFrameBoard::Forward(uint32_t code, uintptr_t param1, bool to_table, bool refresh_list) {
  // The event is delivered by direct calls, so a record in param1 must live until Forward returns
  // and no longer. The table board comes before the side panel.
  EngineEvent e{0, code, param1, 0};
  if (to_table && table_board_) table_board_->OnEvent(&e);
  if (system_bar_layer_) system_bar_layer_->OnEvent(&e);
  // The refresh follows the change itself, so the list is redrawn after the panel has taken the
  // change in.
  if (refresh_list && system_bar_layer_) {
    EngineEvent refresh{0, CMD_LIST_REFRESH, 0, 0};
    system_bar_layer_->OnEvent(&refresh);
  }
}

void GameFrameBoard::ForwardTableAssigned() { Forward(CMD_TABLE_ASSIGNED, 0, true, true); }

void GameFrameBoard::ForwardPlayerEntered(PlayerRecord* player) {
  Forward(CMD_PLAYER_ENTERED, reinterpret_cast<uintptr_t>(player), true, true);
}

void GameFrameBoard::ForwardPlayerLeft(PlayerRecord* player) {
  Forward(CMD_PLAYER_LEFT, reinterpret_cast<uintptr_t>(player), true, true);
}

void GameFrameBoard::ForwardLookerOnEntered(PlayerRecord* player) {
  Forward(CMD_LOOKER_ON_ENTERED, reinterpret_cast<uintptr_t>(player), true, true);
}

void GameFrameBoard::ForwardLookerOnLeft(PlayerRecord* player) {
  // Both receivers must read the record before it is zeroed, and the list refresh must come after,
  // so this order cannot be had from one Forward call.
  EngineEvent e{0, CMD_LOOKER_ON_LEFT, reinterpret_cast<uintptr_t>(player), 0};
  if (table_board_) table_board_->OnEvent(&e);
  if (system_bar_layer_) system_bar_layer_->OnEvent(&e);
  // Writes into the caller's own record; pass a copy if its contents are still needed.
  if (player) std::memset(player, 0, sizeof(*player));
  Forward(CMD_LIST_REFRESH, 0, false, false);
}

void GameFrameBoard::ForwardPlayerEntered(const PlayerRecord& player) {
  // The receivers get a pointer to a local copy: what they write does not reach the caller's
  // record, and they must not keep the pointer after the call.
  PlayerRecord copy = player;
  ForwardPlayerEntered(&copy);
}

void GameFrameBoard::ForwardPlayerLeft(const PlayerRecord& player) {
  PlayerRecord copy = player;
  ForwardPlayerLeft(&copy);
}

void GameFrameBoard::ForwardLookerOnLeft(const PlayerRecord& player) {
  // The handler takes the looker-on out of the model itself.
  PlayerRecord copy = player;
  // The zeroing hits just the copy here, so the caller's record stays whole.
  ForwardLookerOnLeft(&copy);
}

void GameFrameBoard::ForwardTableChanged() { Forward(CMD_TABLE_CHANGED, 0, true, true); }

// Goes to both receivers but asks for no list refresh.
void GameFrameBoard::ForwardSilverChanged(const void* record) {
  Forward(CMD_SILVER_CHANGED, reinterpret_cast<uintptr_t>(record), true, false);
}

// Goes to the side panel alone; the table board is not told.
void GameFrameBoard::ForwardRecharge(const void* record) {
  Forward(CMD_RECHARGE, reinterpret_cast<uintptr_t>(record), false, false);
}

void GameFrameBoard::ForwardChairRecords(const void* record) {
  // The side panel gets the chair records before the table board, the reverse of Forward's order,
  // hence the direct calls.
  EngineEvent e{0, CMD_CHAIR_RECORDS, reinterpret_cast<uintptr_t>(record), 0};
  if (system_bar_layer_) system_bar_layer_->OnEvent(&e);
  if (table_board_) table_board_->OnEvent(&e);
}

void GameFrameBoard::NotifyTableBoardReplayDone() {
  if (!table_board_) return;
  EngineEvent e{0, CMD_TABLE_REPLAY_DONE, 0, 0};
  table_board_->OnEvent(&e);
}
