// The reports of CGameFrameConnect (network statistics, a failed handler),
// the match requests and the lottery and task notices.
#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect_helpers.h"
#include "net/protocol/protocol_records.h"
#include "frame/core/connect/game_frame_notify.h"
#include "platform/messages/clock.h"

namespace {

// Upper bound in milliseconds for both times of a report: an average of 75000 goes out as 60000.
constexpr int32_t kRoundTripCapMs = 60000;

// Body shared by Request201231 and Request201232. Without an app the three ids stay zero and the
// request still goes out.
std::string UserGameRoom(CGameFrameApp* app) {
  proto::MatchSignRequest r{};
  if (app) {
    r.user_id = app->GetMyUserId();
    r.game_id = app->GetGameId();
    r.room_id = app->GetRoomId();
  }
  return proto::RecordBytes(r);
}

}  // namespace

// Reports the round trips counted since the previous call. A sum of 900 over 3 trips gives an
// average of 300; with no trips both times are zero, and the record is sent all the same.
int CGameFrameConnect::ReportNetworkStats() {
  int32_t average = 0, longest = 0;
  if (rtt_count_ > 0) {
    // The count is tested first, so there is no division by zero. The minimum is taken in 64 bits
    // and narrowed afterwards, so a very large quotient becomes the cap and not a truncated
    // number.
    average = static_cast<int32_t>(std::min<int64_t>(rtt_sum_ms_ / rtt_count_, kRoundTripCapMs));
    longest = std::min(rtt_max_ms_, kRoundTripCapMs);
  }
  // Counters restart before the send, whose result does not bring the old figures back.
  rtt_sum_ms_ = 0;
  rtt_count_ = 0;
  rtt_max_ms_ = 0;
  CGameFrameApp* app = GetApp();
  const proto::NetworkStatsRequest r{app ? app->GetMyUserId() : 0, average, longest, 0};
  return Send(nullptr, kRequestNetworkStats, proto::RecordBytes(r), 0);
}

int CGameFrameConnect::Request201221() {
  CGameFrameApp* app = GetApp();
  proto::MatchTableRequest r{};
  if (app) {
    r.user_id = app->GetMyUserId();
    r.result_header = app->GetResultHeaderValue();
    r.room_id = app->GetRoomId();
    r.room_word76 = app->GetRoomWord76();
  }
  return Send(nullptr, kRequestMatchTable, proto::RecordBytes(r), 0);
}

// Pairs the notification that failed with what GetNotifyHandlerState holds, so one record shows
// both. Just the length of the body is sent; its bytes are not read.
int CGameFrameConnect::ReportNotifyError(uint32_t notification_id, const void*, int32_t length) {
  CGameFrameApp* app = GetApp();
  NotifyHandlerState state = GetNotifyHandlerState();
  proto::NotifyErrorRequest r{};
  if (app) {
    r.user_id = app->GetMyUserId();
    r.room_id = app->GetRoomId();
    r.table_number = app->GetMyTableNo();
    r.chair = app->GetMyTableNo();  // the frame's form repeats the table number here
    r.look_on = app->IsLookOn();
  }
  r.notification_id = static_cast<int32_t>(notification_id);
  r.length = length;
  r.tick = static_cast<int32_t>(plat::GetTickCount());
  r.last_id = static_cast<int32_t>(state.last_id);
  r.last_zero = static_cast<int32_t>(state.zero);
  r.last_length = state.last_length;
  r.last_tick = static_cast<int32_t>(state.last_tick);
  return Send(nullptr, kRequestReportNotifyError, proto::RecordBytes(r), 0);
}

int CGameFrameConnect::Request201230(int32_t value) {
  CGameFrameApp* app = GetApp();
  proto::PlayerDetailRequest r{};
  r.room_id = app ? app->GetRoomId() : 0;
  r.user_id = app ? app->GetMyUserId() : 0;
  r.value = value;
  return Send(nullptr, kRequestPlayerDetail, proto::RecordBytes(r), 0);
}

int CGameFrameConnect::Request201231() { return Send(nullptr, kRequestMatchSignUp, UserGameRoom(GetApp()), 0); }

int CGameFrameConnect::Request201232() { return Send(nullptr, kRequestMatchGiveUp, UserGameRoom(GetApp()), 0); }

// Common body of the two lottery requests. Without an app the name stays empty, while seat and
// machine identifier are still filled in. The result is 1 whatever Send returns.
int CGameFrameConnect::SendNamedNotice(uint32_t request_id) {
  CGameFrameApp* app = GetApp();
  proto::LotteryRequest r{};
  r.seat = Seat();
  if (app) proto::PutText(r.user_name, app->GetUserName(app->GetMyUserId()));
  GetMachineUniqueId(r.machine_id);
  Send(nullptr, request_id, proto::RecordBytes(r), 0);
  return 1;
}

int CGameFrameConnect::Request214102() { return SendNamedNotice(kRequestLottery); }

int CGameFrameConnect::Request214104() { return SendNamedNotice(kRequestLotteryDraw); }

// Differs from SendNamedNotice in two ways: without an app nothing is sent, and the caller gets
// the result of Send.
int CGameFrameConnect::Request214110(int32_t value) {
  CGameFrameApp* app = GetApp();
  if (!app) return 0;
  proto::TaskAwardRequest r{};
  r.seat = Seat();
  proto::PutText(r.user_name, app->GetUserName(app->GetMyUserId()));
  r.value = value;
  return Send(nullptr, kRequestTaskAward, proto::RecordBytes(r), 0);
}
