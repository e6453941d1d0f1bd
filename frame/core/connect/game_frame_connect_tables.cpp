// The table requests of CGameFrameConnect: starting, leaving, chat, calls,
// the forced-exit round and the watch permission.
#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect_helpers.h"
#include "net/protocol/protocol_records.h"
#include "net/qrx_log.h"

using frame_connect::Format;

// The result tells whether the reply was kReplyGameRunning, not whether the options were
// refreshed: they are taken from any reply long enough, whatever its id.
int CGameFrameConnect::RefreshRoomOptions(uint32_t* reply_id) {
  Reply reply;
  const int sent = Send(nullptr, kRequestRoomOptions, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 1, &reply);
  if (reply_id) *reply_id = reply.id;
  if (!sent) return 0;
  CGameFrameApp* app = GetApp();
  // An empty or short reply must not overwrite the options, so the length is compared before the
  // value is read.
  if (app && reply.length >= static_cast<int32_t>(sizeof(proto::ValueReply)))
    app->SetRoomOptions(static_cast<uint32_t>(reply.As<proto::ValueReply>().value));
  return reply.id == kReplyGameRunning ? 1 : 0;
}

// The state is copied just from a done reply with data; in the other cases the result is 0 and the
// old state stays.
int CGameFrameConnect::Request201140() {
  Reply reply;
  if (!Send(nullptr, kRequestTableState, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 1, &reply)) return 0;
  if (reply.id != kReplyDone || !reply.data) return 0;
  CopyStateReply(reply.data.get(), reply.length);
  return 1;
}

// Common ending of Request201165 and Request201302. The two silver refusals go to the app with
// their raw reply body and count as 0. The idle timer is stopped on kReplyDone alone, so after a
// refusal it is left as it was.
int CGameFrameConnect::TableStartReply(const Reply& reply) {
  CGameFrameApp* app = GetApp();
  switch (reply.id) {
    case kReplySilverBelowMinimum:
      if (app) app->OnSilverBelowMinimum(reply.data.get(), reply.length);
      return 0;
    case kReplySilverAboveMaximum:
      if (app) app->OnSilverAboveMaximum(reply.data.get(), reply.length);
      return 0;
    case kReplyDone:
      StopTableIdleTimer();
      return 1;
    default:
      return 0;
  }
}

// Sends the seat, waits for the reply and leaves its meaning to TableStartReply; a failed send
// never gets that far.
int CGameFrameConnect::Request201165(std::string* error) {
  if (error) error->clear();
  Reply reply;
  if (!Send(error, kRequestStartChecked, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 1, &reply)) return 0;
  return TableStartReply(reply);
}

// Takes no Reply, unlike Request201165: the result is just what Send returns, and the idle timer
// is not touched here.
int CGameFrameConnect::Request201160(std::string* error) {
  if (error) error->clear();
  return Send(error, kRequestStart, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 0);
}

// Sent in the same way as Request201160, under another request id.
int CGameFrameConnect::Request201161(std::string* error) {
  if (error) error->clear();
  return Send(error, kRequestStartCheck, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 0);
}

namespace {

// Describes who is to leave and who asks. The own_ fields belong to the user of this frame, while
// user_id may be another player's. Without an app the whole record stays zero, user_id included.
proto::LeaveRequest LeaveRecord(CGameFrameApp* app, int32_t user_id, int32_t value) {
  proto::LeaveRequest r{};
  if (app) {
    r.user_id = user_id;
    r.room_id = app->GetRoomId();
    r.table_number = app->GetMyTableNo();
    r.value = value;
    // With own id 7, a leave for user 9 is marked 1 and a leave for user 7 is marked 0.
    r.other_user = user_id != app->GetMyUserId() ? 1 : 0;
    r.own_table = app->GetMyTableNo();
    r.own_chair = app->GetMyChairNo();
    r.own_user_id = app->GetMyUserId();
    GetMachineUniqueId(r.machine_id);
  }
  return r;
}

// Seat, machine identifier and at most 61 characters of text.
std::string ChatRecord(const proto::SeatWords& seat, const std::string& text) {
  proto::ChatRequest r{};
  r.seat = seat;
  GetMachineUniqueId(r.machine_id);
  proto::PutText(r.text, text, proto::kChatTextLimit);
  return proto::RecordBytes(r);
}

std::string SeatArgs(const proto::SeatWords& seat, int32_t a, int32_t b) {
  return proto::RecordBytes(proto::SeatArgsRequest{seat, a, b, {}});
}

}  // namespace

// Sends the leave without a Reply, so no reason for a refusal can come back; RequestLeaveChecked
// is the form that can tell one.
int CGameFrameConnect::RequestLeave(int32_t user_id, int32_t value) {
  return Send(nullptr, kRequestLeave, proto::RecordBytes(LeaveRecord(GetApp(), user_id, value)), 0);
}

// The result reads the other way round from most requests: 1 means the server gave a reason to
// stay, with its text in `error`. 0 covers a failed send as well as every other reply code, so it
// does not prove that the server agreed.
int CGameFrameConnect::RequestLeaveChecked(std::string* error, int32_t user_id, int32_t value) {
  if (error) error->clear();
  Reply reply;
  QrxLog("The leave of user %d is asked of the server", user_id);
  if (!Send(error, kRequestLeaveChecked, proto::RecordBytes(LeaveRecord(GetApp(), user_id, value)), 1, &reply)) return 0;
  std::string text;
  switch (reply.id) {
    case kReplyLeaveInMatch:
      text = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
      break;
    case kReplyLeaveRefused:
      text = Format("系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。",
                    reply.As<proto::ValueReply>().value);
      break;
    case kReplyResultPending: text = "离开游戏失败，请等待本局结果提交。"; break;
    default: return 0;
  }
  if (error) *error = text;
  return 1;
}

int CGameFrameConnect::Request201210(const std::string& text) {
  return Send(nullptr, kRequestChatLike, ChatRecord(Seat(), text), 0);
}

int CGameFrameConnect::SendChat(const std::string& text) {
  return Send(nullptr, kRequestChat, ChatRecord(Seat(), text), 0);
}

int CGameFrameConnect::CallPlayer(int32_t target_user_id) {
  CGameFrameApp* app = GetApp();
  proto::CallRequest r{};
  r.seat = Seat();
  r.target_user_id = target_user_id;
  // -1 marks a target without a chair; it is also used when there is no app, which is tested
  // first.
  r.target_chair = app && app->IsSeatedUser(target_user_id) ? app->GetChairOfUser(target_user_id) : -1;
  return Send(nullptr, kRequestCallPlayer, proto::RecordBytes(r), 0);
}

int CGameFrameConnect::Request201180(int32_t value) {
  return Send(nullptr, kRequestSeatValue, proto::RecordBytes(proto::SeatValueRequest{Seat(), value, {}}), 0);
}

int CGameFrameConnect::RequestForcedExit(const std::string& reason) {
  proto::ForcedExitRequest r{};
  r.seat = Seat();
  proto::PutText(r.reason, reason);
  return Send(nullptr, kRequestForcedExit, proto::RecordBytes(r), 0);
}

// OnExitRequestAnswered reads the same record with `a` as the user who asked and `b` as the
// answer, nonzero for consent. Swapping the two would name the wrong player.
int CGameFrameConnect::AnswerExitRequest(int32_t a, int32_t b) {
  return Send(nullptr, kRequestAnswerExit, SeatArgs(Seat(), a, b), 0);
}

int CGameFrameConnect::SetWatchCardsAllowed(int32_t a, int32_t b) {
  return Send(nullptr, kRequestWatchCards, SeatArgs(Seat(), a, b), 0);
}

// Watchers are refused before anything is sent. Just kReplyNoOtherTable writes a text here, both
// into `error` and into the system messages; other refusals give a bare 0.
int CGameFrameConnect::RequestChangeTable(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return 0;
  Reply reply;
  if (!Send(error, kRequestChangeTable, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 1, &reply)) return 0;
  if (reply.id == kReplyDone) return 1;
  if (reply.id == kReplyNoOtherTable) {
    std::string text = " <z=qp系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n";
    if (error) *error = text;
    app->ShowSystemMessage(text);
  }
  return 0;
}

// The user must be seated, not watching, and in a room whose type has both bit 1 and bit 7;
// otherwise nothing is sent. From there on it follows the path of Request201165, idle timer
// included.
int CGameFrameConnect::Request201302(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn() || !app->IsSeatedUser(app->GetMyUserId()) || !app->IsRoomTypeBit1() ||
      !app->IsRoomTypeBit7())
    return 0;
  Reply reply;
  if (!Send(error, kRequestRoomRequest, proto::RecordBytes(proto::SeatRequest{Seat(), {}}), 1, &reply)) return 0;
  return TableStartReply(reply);
}
