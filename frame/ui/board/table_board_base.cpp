/*
 * Turns the table's notification events into calls of virtual hooks, and runs the idle timer, the
 * allowance and reward requests and the replay board. OnEvent unpacks body and length from the
 * event and picks the hook; the idle timeout comes back the same way and opens a notice box.
 * LoadIdleLimit has to run before StartIdleTimer, since the limit starts at -1 and then no timer
 * is set. The allowance and reward requests show a wait tip, call the service, clear the tip and
 * only then deal with the result.
 */
#include "frame/ui/board/table_board_base.h"

#include <cstring>

#include "frame/core/app/game_frame_app.h"
#include "frame/core/replay/replay_board_a.h"
#include "frame/core/replay/replay_board_b.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "platform/text/wire_reader.h"

namespace {

bool IdleRoom(FrameServices& services) {
  // Both bits must be set: the mask is 0xC0, and flags of 0x40 alone do not count.
  return (services.GetRoomTypeFlags() & kRoomTypeIdleLeave) == kRoomTypeIdleLeave;
}

}  // namespace

GameFrameBoard* TableBoardBase::GetFrameBoard() { return GetFrameServices().GetFrameBoard(); }

DeferredMessageObject* TableBoardBase::GetFrameDeferredMessages() {
  GameFrameBoard* board = GetFrameBoard();
  return board ? board->GetDeferredMessages() : nullptr;
}

// CreateReplayBoard relies on this lookup to keep a board that already exists.
GameObject* TableBoardBase::GetReplayBoard() { return FindObjectAs<GameObject>(replay_board_id_); }

int TableBoardBase::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  const void* body = reinterpret_cast<const void*>(event->param1);
  // A null body is given length 0 whatever the event says, so a hook cannot be told to read from
  // null.
  const size_t length = body ? event->param2 : 0;
  switch (event->code) {
    case CMD_TABLE_NOTIFY_QR_CODE: {
      plat::WireReader in(body, length);
      in.Skip(kQrTextOffset);
      // The text starts at byte 32. A body of 32 bytes or fewer, or one with a NUL there, is
      // dropped; the checks run in this order so that the byte is looked at only if it exists.
      if (in.Ok() && in.Remaining() > 0 && in.View(1)[0] != '\0') OnQrCodeNotify(body, length);
      break;
    }
    case CMD_TABLE_NOTIFY_PLAYER_STATE: OnPlayerStateNotify(body, length); break;
    case CMD_TABLE_NOTIFY_PLAYER_FLAG: break;
    case CMD_TABLE_NOTIFY_LOTTERY_STATUS: OnLotteryNotify(body, length); break;
    case CMD_TABLE_NOTIFY_LOTTERY_PROGRESS: OnLotteryNotify2(body, length); break;
    case CMD_TABLE_NOTIFY_LOTTERY_RESULT: OnLotteryResultNotify(body, length); break;
    case CMD_TABLE_NOTIFY_LOTTERY_BROADCAST: OnLotteryBroadcastNotify(body, length); break;
    case CMD_TABLE_NOTIFY_SERVER_TEXT: OnServerTextNotify(body, length); break;
    case CMD_TABLE_NOTIFY_TASK_AWARD_FAILED: OnTaskAwardFailNotify(body, length); break;
    case CMD_IDLE_TIMEOUT: OnIdleTimeout(); break;
    default: break;
  }
  // Events are not handed on to Board, whether or not a case matched.
  return 1;
}

void TableBoardBase::OnIdleTimeout() {
  // OK, the close button and the countdown's end all leave the table.
  GetFrameServices().ShowNoticeBox("由于您长时间没有开始游戏，系统请您离开游戏", 10, 48, "qzf抱歉");
}

void TableBoardBase::LoadIdleLimit() {
  FrameServices& services = GetFrameServices();
  if (!IdleRoom(services)) return;
  int32_t limit = 0;
  // The limit changes only when the room has the idle bits and the word could be read; otherwise
  // the earlier value stays.
  if (services.GetTableInfoWord(kIdleLimitWord, &limit)) idle_limit_ = limit;
}

void TableBoardBase::StartIdleTimer() {
  // Stopping first makes this a restart, so repeated calls do not pile up timers. StopIdleTimer
  // can be overridden, and if the id is still set afterwards no second timer is started.
  StopIdleTimer();
  if (!IdleRoom(GetFrameServices()) || idle_timer_ != 0 || idle_limit_ <= 0) return;
  EngineEvent timeout{GetID(), CMD_IDLE_TIMEOUT, 0, 0};
  // Limits beyond a 32-bit millisecond count are taken as the longest one.
  const uint32_t ms = idle_limit_ > 4000000 ? 4000000000u : static_cast<uint32_t>(idle_limit_) * 1000;
  // The limit is in seconds: 120 becomes 120000 ms. The largest one multiplied, 4000000, gives
  // 4000000000, which still fits 32 unsigned bits.
  idle_timer_ = StartTimer(ms, &timeout);
}

void TableBoardBase::StopIdleTimer() {
  if (!idle_timer_) return;
  CancelAction(idle_timer_);
  // Zero stands for no timer, so a second stop does nothing.
  idle_timer_ = 0;
}

void TableBoardBase::SendRoomRequest() {
  FrameServices& services = GetFrameServices();
  if (!services.HasApp() || !(services.GetRoomTypeFlags() & kRoomTypeRoomRequest)) return;
  std::string error;
  services.Request201302(&error);
}

void TableBoardBase::RequestAllowanceConfig(int32_t value) {
  FrameServices& services = GetFrameServices();
  if (!services.HasApp()) return;
  std::string error;
  uint8_t record[kAllowanceRecordSize] = {};
  services.ShowWaitTip("正在获取低保配置，请稍等......", 1);
  const int ok = services.GetAllowanceConfig(&error, value, record);
  // The tip is cleared before the reply is handled, on failure as on success.
  services.ShowWaitTip("", 0);
  services.OnAllowanceConfigReply(ok, error);
}

// The two allowance claims differ only in the service method, passed here as a member pointer. The
// amount starts at 0, so the reply has a defined value even if the call does not set it.
void TableBoardBase::ClaimWith(int (FrameServices::*claim)(std::string*, int32_t, int32_t, int32_t*), int32_t a,
                               int32_t b) {
  FrameServices& services = GetFrameServices();
  if (!services.HasApp()) return;
  std::string error;
  int32_t amount = 0;
  services.ShowWaitTip("正在领取低保，请稍等......", 1);
  const int ok = (services.*claim)(&error, a, b, &amount);
  services.ShowWaitTip("", 0);
  services.OnAllowanceClaimReply(ok, error, amount);
}

void TableBoardBase::ClaimAllowance(int32_t a, int32_t b) { ClaimWith(&FrameServices::ClaimAllowance, a, b); }

void TableBoardBase::ClaimAllowance2(int32_t a, int32_t b) { ClaimWith(&FrameServices::ClaimAllowance2, a, b); }

void TableBoardBase::ClaimSilverReward(int32_t value) {
  FrameServices& services = GetFrameServices();
  if (!services.HasApp()) return;
  std::string error;
  services.ShowWaitTip("正在领取银子奖励，请稍等......", 1);
  const int ok = services.ClaimSilverReward(&error, value);
  services.ShowWaitTip("", 0);
  // Success is silent here; only a failure opens a box, with the service's error as its text.
  if (!ok) services.ShowMessageBox(error, nullptr, nullptr, 10, 48, "qzf抱歉");
}

GameObject* TableBoardBase::NewReplayBoard(bool match) {
  CGameFrameApp* app = GetApp();
  if (!app) return nullptr;
  // The casts give both arms of the conditional the same type, which two different derived
  // pointers would not have.
  ReplayBoard* board = match ? static_cast<ReplayBoard*>(new ReplayBoardB(app->GetReplayHost()))
                             : static_cast<ReplayBoard*>(new ReplayBoardA(app->GetReplayHost()));
  board->SetStepGapCap(kReplayStepGapCap);
  return board;
}

void TableBoardBase::CreateReplayBoard() {
  FrameServices& services = GetFrameServices();
  const bool replay = services.IsReplayMode() != 0;
  // A live game that is being recorded gets a board too, but only replay mode shows it below.
  if (!services.IsRecordingEnabled() && !replay) return;
  if (GetReplayBoard()) return;
  GameObject* board = NewReplayBoard(services.IsMatchRoom() != 0);
  if (!board) return;
  Register(board);
  // Registration gives the id by which the board is found later, so one that failed to register is
  // deleted and no id is kept.
  if (!board->IsRegistered()) {
    delete board;
    return;
  }
  replay_board_id_ = board->GetID();
  board->SetTopLayer();
  board->SetZ(10000.0);
  if (replay) board->Show();
  board->Refresh();
}
