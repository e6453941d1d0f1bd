// The table and match entry of CGameFrameConnect: the own records it sends
// and the reply bodies it hands to the game's buffers.
#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect_helpers.h"
#include "net/protocol/protocol_records.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

// The record comes from the application's player model, so the own player must already be there.
int CGameFrameConnect::FillOwnWireRecord(WirePlayerRecord* out) {
  CGameFrameApp* app = GetApp();
  const PlayerRecord* own = app ? app->FindPlayer(app->GetMyUserId()) : nullptr;
  if (!own || !out) return 0;
  app->PlayerToWireRecord(out, *own);
  return 1;
}

int CGameFrameConnect::FillIdentityRecord(proto::IdentityRecord* out) {
  CGameFrameApp* app = GetApp();
  const PlayerRecord* own = app ? app->FindPlayer(app->GetMyUserId()) : nullptr;
  if (!own || !out) return 0;
  // Starts zeroed, so a field not set below goes out as 0 and not as stray memory.
  proto::IdentityRecord r{};
  r.user_id = own->user_id;
  r.flags = own->flags;
  r.game_id = app->GetGameId();
  r.room_id = app->GetRoomId();
  r.table_number = app->GetMyTableNo();
  r.chair = app->GetMyChairNo();
  GetMachineUniqueId(r.machine_id);
  r.look_on = app->IsLookOn();
  r.aux_slot = app->GetAuxObject() ? 1 : 0;
  r.room_word76 = app->GetRoomWord76();
  *out = r;
  return 1;
}

// Differs from FillIdentityRecord in carrying the result header and room word 74, and in having no
// aux slot.
int CGameFrameConnect::FillUserRecord(proto::UserRecord* out) {
  CGameFrameApp* app = GetApp();
  const PlayerRecord* own = app ? app->FindPlayer(app->GetMyUserId()) : nullptr;
  if (!own || !out) return 0;
  proto::UserRecord r{};
  r.user_id = own->user_id;
  r.flags = own->flags;
  r.game_id = app->GetGameId();
  r.result_header = app->GetResultHeaderValue();
  r.room_id = app->GetRoomId();
  r.table_number = app->GetMyTableNo();
  r.chair = app->GetMyChairNo();
  GetMachineUniqueId(r.machine_id);
  r.look_on = app->IsLookOn();
  r.room_word74 = app->GetRoomWord74();
  r.room_word76 = app->GetRoomWord76();
  *out = r;
  return 1;
}

namespace {

// Copies the smaller of room and length: 150 bytes into a room of 100 store the first 100 and log
// the cut. A shorter reply leaves the rest of the destination as it was.
void CopyBounded(void* destination, size_t room, const void* data, int32_t length) {
  if (!destination || !data || length <= 0 || room == 0) return;
  size_t n = std::min(room, static_cast<size_t>(length));
  if (n < static_cast<size_t>(length)) QrxLog("回应%d字节,只存%zu字节", length, n);
  std::memcpy(destination, data, n);
}

}  // namespace

void CGameFrameConnect::CopyReplyToGame(const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  if (app) CopyBounded(app->GetTableInfoBuffer(), app->GetTableInfoBufferSize(), data, length);
}

void CGameFrameConnect::CopyStateReply(const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  if (app) CopyBounded(app->GetStateBuffer(), app->GetStateBufferSize(), data, length);
}

void CGameFrameConnect::CopyEnterReply(const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  if (!app || length <= 0 || !data) return;
  if (app->IsRandomTableRoom() && !app->IsLookOn()) {
    // Gets the whole reply, head included, while the state buffer below receives only what follows
    // the player records.
    app->UpdateOtherPlayers(data, static_cast<size_t>(length));
    // The state follows the players; a count that points past the reply copies nothing.
    proto::OtherPlayersHead head;
    proto::ReadPrefix(data, static_cast<size_t>(length), &head);
    int64_t count = head.count;
    // Worked out in 64 bits, so a large count from the server cannot wrap into a small offset. A
    // count of 2 puts the state right after the head and two player records.
    int64_t offset = int64_t{sizeof(head)} + int64_t{sizeof(WirePlayerRecord)} * count;
    // Must come before the copy: it keeps the pointer inside the reply and the remaining length
    // above zero.
    if (count < 0 || offset >= length) return;
    CopyBounded(app->GetStateBuffer(), app->GetStateBufferSize(), static_cast<const uint8_t*>(data) + offset,
                static_cast<int32_t>(length - offset));
    return;
  }
  CopyStateReply(data, length);
}

// On success the caller owns the data and frees it with delete[]. On failure it is released here
// and set to null, and one fixed text replaces SyncRequest's reason.
int CGameFrameConnect::SendEntry(std::string* error, uint32_t request_id, const std::string& record, int32_t* length,
                                 uint32_t* reply_id, uint8_t** data) {
  *length = static_cast<int32_t>(record.size());
  if (SyncRequest(error, request_id, length, record.data(), reply_id, data, 1)) return 1;
  if (error) *error = "服务器未回应登入请求!";
  delete[] *data;
  *data = nullptr;
  return 0;
}

int CGameFrameConnect::RequestEnterGame(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  proto::EnterGameRequest entry{};
  // A player whose user id is 0 is treated like a missing one, and nothing is sent.
  if (!app || !FillIdentityRecord(&entry.identity) || entry.identity.user_id == 0) {
    if (error) *error = "对象不存在。";
    return 0;
  }
  plat::WireWriter record;
  record.Record(entry);
  // These rooms get the own player record appended right behind the entry record, in the same
  // body.
  if (app->IsRoomTypeBit6()) {
    WirePlayerRecord wire{};
    FillOwnWireRecord(&wire);
    record.Record(wire);
  }
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  if (!SendEntry(error, kRequestEnterGame, record.Data(), &length, &reply_id, &data)) return 0;
  int result = 0;
  // In each accepted case the reply is copied into the game's buffers before the hook runs, so the
  // hook already finds them filled.
  switch (reply_id) {
    case kReplyEnterWaiting:
      CopyReplyToGame(data, length);
      app->OnEnterReplyWaiting(data, length);
      result = 1;
      break;
    case kReplyEnterRebuild:
      // Only this reply can mark a seated entry, and only when IsLookOn is false. The running
      // reply clears the mark and the waiting reply leaves it unchanged.
      seated_entry_ = app->IsLookOn() ? 0 : 1;
      CopyEnterReply(data, length);
      app->OnEnterReplyPlaying(data, length);
      result = 1;
      break;
    case kReplyEnterRunning:
      seated_entry_ = 0;
      CopyStateReply(data, length);
      app->OnEnterReplyState(data, length);
      result = 1;
      break;
    case kReplyResultPending:
      if (error) *error = "进入游戏失败，请等待本局结果提交。";
      break;
    // Other ids return 0 and keep the text that GetReplyText may have set for them.
    default:
      break;
  }
  // The hooks only borrow the data; a pointer kept beyond the call would dangle.
  delete[] data;
  return result;
}

int CGameFrameConnect::RequestEnterMatch(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  proto::EnterMatchRequest entry{};
  if (!app || !FillUserRecord(&entry.user) || entry.user.user_id == 0) {
    if (error) *error = "对象不存在。";
    return 0;
  }
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  if (!SendEntry(error, kRequestEnterMatch, proto::RecordBytes(entry), &length, &reply_id, &data)) return 0;
  // A result of 1 means that a hook took the reply, not that the entry succeeded: a rejected or
  // ended match also returns 1. Only an unlisted id gives 0.
  int result = 1;
  switch (reply_id) {
    case kReplyMatchSignedUp: app->OnMatchReplyResult(data, length); break;
    case kReplyMatchNotSignedUp: app->OnMatchReplyNoSignUp(data, length); break;
    case kReplyMatchWashout: app->OnMatchReplyWashout(data, length); break;
    case kReplyMatchStarted: app->OnMatchReplyStarted(data, length); break;
    case kReplyMatchEnded: app->OnMatchReplyEnded(data, length); break;
    case kReplyMatchSystemCancel: app->OnMatchReplySystemCancel(data, length); break;
    case kReplyMatchSelfCancel: app->OnMatchReplySelfCancel(data, length); break;
    case kReplyMatchWaitCheck: app->OnMatchReplyWaitCheck(data, length); break;
    case kReplyMatchRejected: app->OnMatchReplyRejected(data, length); break;
    case kReplyMatchLate: app->OnMatchReplyLate(data, length); break;
    // The length goes along with the text, since nothing here makes sure that the body ends in a
    // zero byte.
    case kReplyCloseWithText: app->OnCloseWithText(reinterpret_cast<const char*>(data), length); break;
    default: result = 0; break;
  }
  delete[] data;
  return result;
}
