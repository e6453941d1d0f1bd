// The safe box of CGameFrameConnect (balance, password question, deposit,
// take out, their reply texts) and the silver reward.
#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect_helpers.h"
#include "net/protocol/protocol_records.h"

using frame_connect::CopyWords;
using frame_connect::Format;

namespace {

// Reads the app without testing it, so callers must do that: SafeBoxOpen and SafeBoxQueryPassword
// both return before SafeBoxQuery when there is none.
std::string SafeBoxRecord(CGameFrameApp* app) {
  proto::SafeBoxQueryRequest r{};
  r.user_id = app->GetMyUserId();
  r.game_id = app->GetGameId();
  GetMachineUniqueId(r.machine_id);
  return proto::RecordBytes(r);
}

// The words a safe-box move and the silver reward both open with, and the
// machine identifier.
template <class R>
R MoneyRecord(CGameFrameApp* app, int32_t amount) {
  // Starts from zeros, so fields that this template does not set, such as check_value, silver and
  // kind of a move, stay zero until the caller fills them. The app must not be null.
  R r{};
  r.user_id = app->GetMyUserId();
  r.game_id = app->GetGameId();
  r.room_id = app->GetRoomId();
  r.table_number = app->GetMyTableNo();
  r.chair = app->GetMyChairNo();
  r.amount = amount;
  GetMachineUniqueId(r.machine_id);
  return r;
}

}  // namespace

// Sends one query and waits for its reply record. The result is 1 just for kReplyDone with data;
// other replies leave a text in `error`. The optional outputs may be null.
int CGameFrameConnect::SafeBoxQuery(uint32_t request_id, std::string* error, size_t words, void* record_out,
                                    uint32_t* reply_id) {
  CGameFrameApp* app = GetApp();
  if (error) error->clear();
  Reply reply;
  int ok = Send(error, request_id, SafeBoxRecord(app), 1, &reply);
  // Written before the result of Send is tested, so the caller has an id to look at after a failed
  // send too.
  if (reply_id) *reply_id = reply.id;
  if (!ok) return 0;
  if (reply.id == kReplyDone && reply.data) {
    // CopyWords pads a short reply with zeros, so `record_out` is written for the full count of
    // words and must have room for it whatever the reply's length.
    if (record_out) CopyWords(reply.data.get(), reply.length, words, record_out);
    return 1;
  }
  // Also reached when the reply is done but brought no data, which counts as a failure.
  GetSafeBoxReplyText(error, reply.id);
  return 0;
}

// Watchers are refused before anything is sent, and that early return leaves `*error` as it was.
// The record is 8 words, so `record_out` needs 32 bytes.
int CGameFrameConnect::SafeBoxOpen(std::string* error, void* record_out) {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return 0;
  return SafeBoxQuery(kRequestSafeBoxOpen, error, 8, record_out, nullptr);
}

// The record here is 6 words, 24 bytes. Without an app neither `*error` nor `*reply_id` is
// touched.
int CGameFrameConnect::SafeBoxQueryPassword(std::string* error, void* record_out, uint32_t* reply_id) {
  if (!GetApp()) return 0;
  return SafeBoxQuery(kRequestSafeBoxPassword, error, 6, record_out, reply_id);
}

// Shared sending half of deposit and take out. It returns the result of Send and does not judge
// the reply code; SafeBoxTakeOut and SafeBoxDeposit each read that with their own texts.
int CGameFrameConnect::SafeBoxMove(uint32_t request_id, std::string* error, int32_t amount, int32_t check_value,
                                   Reply* reply) {
  CGameFrameApp* app = GetApp();
  if (!app || !app->CanOfferSafeBox()) return 0;
  const PlayerRecord* own = app->FindPlayer(app->GetMyUserId());
  auto r = MoneyRecord<proto::SafeBoxMoveRequest>(app, amount);
  r.check_value = check_value;
  r.silver = own ? own->silver : 0;
  // Any id other than the deposit one is marked as a take out, so a third kind of move would need
  // its own case here.
  r.kind = request_id == kRequestSafeBoxDeposit ? proto::kSafeBoxDepositKind : proto::kSafeBoxTakeOutKind;
  return Send(error, request_id, proto::RecordBytes(r), 1, reply);
}

// Takes silver out of the box into the game. On success `error` receives a text as well, so
// callers must go by the result and not by whether the text is empty.
int CGameFrameConnect::SafeBoxTakeOut(std::string* error, int32_t amount, int32_t check_value) {
  if (error) error->clear();
  Reply reply;
  if (!SafeBoxMove(kRequestSafeBoxTakeOut, error, amount, check_value, &reply)) return 0;
  CGameFrameApp* app = GetApp();
  std::string title = app ? app->GetAppTitle() : std::string();
  std::string text;
  switch (reply.id) {
    case kReplyDone:
      if (error) *error = "银子已经成功划入您指定的游戏。";
      return 1;
    case kReplySilverNotAllowed: text = Format("系统禁止在【%s】里存放银子。", title.c_str()); break;
    case kReplyNotEnoughSilver: text = "您的保险箱里的银子不够。"; break;
    case 1011: text = "保护密码计算结果错误。"; break;
    case kReplyPlayingNoMove: text = "正在玩的游戏不能划帐。"; break;
    case kReplyReadyNoMove: text = "已经准备的游戏不能划帐。"; break;
    case kReplyAboveRoomMaximum: text = Format("高于房间最高银子限制【%d两】。", reply.As<proto::ValueReply>().value); break;
    case kReplyTakeLocked: text = "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。"; break;
    case kReplyDailyLimit: {
      const auto day = reply.As<proto::PairReply>();
      int32_t used = day.first, limit = day.second;
      // Widened to 64 bits so the subtraction cannot overflow. A limit of 1000 with 400 used
      // leaves 600 and the first text; 1000 used or more leaves zero or less and the second.
      int64_t left = int64_t{limit} - used;
      text = left > 0 ? Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您最多还可以划入%lld两。", title.c_str(),
                               limit, static_cast<long long>(left))
                      : Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您已经超限，到明天才能划银。",
                               title.c_str(), limit);
      break;
    }
    case kReplyMonthlyLimit: {
      const auto month = reply.As<proto::MonthlyLimitReply>();
      int64_t used = month.used, limit = month.limit;
      // Wraps as the server's 64-bit words would rather than overflowing.
      int64_t left = static_cast<int64_t>(static_cast<uint64_t>(limit) - static_cast<uint64_t>(used));
      text = left > 0 ? Format("系统限定每月划入游戏总额不能超过%lld两，\r\n本月您最多还可以划入%lld两。",
                               static_cast<long long>(limit), static_cast<long long>(left))
                      : Format("系统限定每月划入游戏不能超过%lld两，\r\n本月您已经超限，到下个月才能划银。",
                               static_cast<long long>(limit));
      break;
    }
    default: GetSafeBoxReplyText(&text, reply.id); break;
  }
  if (error) *error = text;
  return 0;
}

// Moves silver from the game into the box. `amount` is read first, null counting as 0, and is
// written back in one case, kReplyGiftKeep. Success leaves `error` without a text from here,
// unlike SafeBoxTakeOut.
int CGameFrameConnect::SafeBoxDeposit(std::string* error, int32_t* amount, uint32_t* reply_id) {
  if (error) error->clear();
  Reply reply;
  int ok = SafeBoxMove(kRequestSafeBoxDeposit, error, amount ? *amount : 0, 0, &reply);
  // Set before the result is tested; when SafeBoxMove gives up without sending, this is the id of
  // a fresh Reply.
  if (reply_id) *reply_id = reply.id;
  if (!ok) return 0;
  CGameFrameApp* app = GetApp();
  std::string title = app ? app->GetAppTitle() : std::string();
  std::string text;
  switch (reply.id) {
    case kReplyDone: return 1;
    case kReplySilverNotAllowed: text = Format("系统禁止在【%s】里存放银子。", title.c_str()); break;
    case kReplyNotEnoughSilver: text = "您的划帐数额超过现在拥有的金额。"; break;
    case kReplyPlayingNoMove: text = "正在玩的游戏不能划帐。"; break;
    case kReplyReadyNoMove: text = "已经准备的游戏不能划帐。"; break;
    case kReplyBelowRoomMinimum: text = Format("低于房间最低银子限制【%d两】。", reply.As<proto::ValueReply>().value); break;
    case kReplyGiftGamesLeft:
      text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 局才能转出。",
                    reply.As<proto::ValueReply>().value);
      break;
    case kReplyGiftMinutesLeft:
      text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 分钟才能转出。",
                    reply.As<proto::ValueReply>().value);
      break;
    case kReplyGiftKeep: {
      const auto gift = reply.As<proto::PairReply>();
      int32_t keep = gift.second;
      // What may leave is the first word less the part to keep: 5000 with 2000 to keep gives 3000.
      // The unsigned subtraction wraps on extreme values, where a signed one would be undefined.
      int32_t n = static_cast<int32_t>(static_cast<uint32_t>(gift.first) - static_cast<uint32_t>(keep));
      text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出%d两。(至少保留%d两)", n, keep);
      // The caller's amount becomes the figure the text names, 3000 in that example.
      if (amount) *amount = n;
      break;
    }
    default: GetSafeBoxReplyText(&text, reply.id); break;
  }
  if (error) *error = text;
  return 0;
}

// Writes a text for every code, the general failure for those without a case. That includes codes
// ServiceReplyText does name, such as 60035.
void CGameFrameConnect::GetSafeBoxReplyText(std::string* text, uint32_t code) {
  if (!text) return;
  switch (code) {
    // The safe box reads 60023 as a lost login, not as a lost connection.
    case 60023: *text = "请求失败，请您重新登录大厅进行身份验证。"; break;
    // Each code in this group must have a text in ServiceReplyText: it returns null for others,
    // and a std::string must not be assigned a null pointer.
    case 60017:
    case 60019:
    case 60027:
    case 60038:
    case 60039:
    case 60040:
    case 60050:
    case 60078:
    case 60087:
    case 60101: *text = frame_connect::ServiceReplyText(code); break;
    default: *text = "操作失败！"; break;
  }
}

// A negative amount is refused before sending, zero is let through. The result is 1 just for
// kReplyDone.
int CGameFrameConnect::ClaimSilverReward(std::string* error, int32_t amount) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (amount < 0 || !app) return 0;
  const auto r = MoneyRecord<proto::SilverRewardRequest>(app, amount);
  Reply reply;
  if (!Send(error, kRequestSilverReward, proto::RecordBytes(r), 1, &reply)) return 0;
  std::string text;
  switch (reply.id) {
    case kReplyDone: return 1;
    case kReplyCardRequestFailed: text = "请求处理失败。"; break;
    case kReplyAboveRoomMaximum: text = Format("高于房间最高银子限制【%d两】。", reply.As<proto::ValueReply>().value); break;
    case kReplySilverNotAllowed: text = Format("系统禁止在【%s】里存放银子。", app->GetAppTitle().c_str()); break;
    default: GetServiceReplyText(&text, reply.id); break;
  }
  // GetServiceReplyText writes nothing for a code it does not know; the empty text is then held
  // back, so whatever `*error` has at this point stays.
  if (error && !text.empty()) *error = text;
  return 0;
}

// Leaves `*text` untouched for an unknown code, where GetSafeBoxReplyText would write the general
// failure.
void CGameFrameConnect::GetServiceReplyText(std::string* text, uint32_t code) {
  if (!text) return;
  if (const char* known = frame_connect::ServiceReplyText(code)) *text = known;
}
