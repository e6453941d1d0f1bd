/*
 * Sends the card game's requests over the frame's connection and settles what their callers hear
 * of a failure. The senders build a record and hand it to SendRecord, which goes through the
 * virtual SyncRequest; that leaves ids up to kLastFrameRequestId to the frame and applies the card
 * game's rules to those above. A card request that waits reports its failure, while one that does
 * not wait counts as sent and shows the failure only in the reply id and the log. Reply buffers
 * are released with delete[], by SendRecord or by the caller that asked for them.
 */
#include "game/app/card_game_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/game_frame_app.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/text/wire_reader.h"

CCardGameConnect::CCardGameConnect(const plat::Secrets& secrets) : CGameFrameConnect(secrets, nullptr, 0, 0, 0) {}

CCardGameConnect::~CCardGameConnect() = default;

int CCardGameConnect::GetRequestTimeout(uint32_t request_id) {
  return request_id > kLastFrameRequestId ? 5 : CGameFrameConnect::GetRequestTimeout(request_id);
}

int CCardGameConnect::SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data,
                                  uint32_t* reply_id, uint8_t** reply_data, uint32_t wait) {
  if (request_id <= kLastFrameRequestId)
    return CGameFrameConnect::SyncRequest(error, request_id, length, data, reply_id, reply_data, wait);
  // Kept in a local, so that the id can be examined and logged even when the caller passes no
  // reply_id.
  uint32_t id = 0;
  int ok = CGameFrameConnect::SyncRequest(error, request_id, length, data, &id, reply_data, wait);
  // Since a failed no-wait request still returns 1 below, this id is the caller's one sign of it.
  // An id the frame has already set is left alone.
  if (!ok && !wait && id == 0) id = kReplyCardRequestFailed;
  if (reply_id) *reply_id = id;
  if (ok) return 1;
  if (!wait) {
    // The card game takes no-wait requests as sent; the log keeps the truth.
    QrxLog("Request not sent,ReQuestid:%ld,nResponse:%ld", static_cast<long>(request_id), static_cast<long>(id));
    return 1;
  }
  QrxLog("ProcoessRequest Faild,ReQuestid:%ld,nResponse:%ld", static_cast<long>(request_id), static_cast<long>(id));
  return 0;
}

int CCardGameConnect::SendRecord(std::string* error, uint32_t request_id, const std::string& record, uint32_t wait,
                                 uint32_t* reply_id, int32_t* length, uint8_t** data) {
  std::string ignored;
  int32_t n = static_cast<int32_t>(record.size());
  uint32_t id = 0;
  uint8_t* reply = nullptr;
  // Through the virtual send, so that a derived connection's rules apply.
  int ok = SyncRequest(error ? error : &ignored, request_id, &n, record.data(), &id, &reply, wait);
  if (reply_id) *reply_id = id;
  // n went in as the record's size, so it counts as the reply's length only when a reply came;
  // otherwise the caller would take the sent size for it.
  if (length) *length = reply ? n : 0;
  // A caller that passes data takes over the buffer and must delete[] it, even after a failure.
  // For the others it is released here.
  if (data)
    *data = reply;
  else
    delete[] reply;
  return ok;
}

// The application's table number replaces the connection's when there is an application; the other
// seat words stay as Seat() gives them.
proto::SeatWords CCardGameConnect::CardSeat() {
  proto::SeatWords seat = Seat();
  if (CGameFrameApp* app = GetApp()) seat.table_number = app->GetTableNo();
  return seat;
}

NotifyHandlerState CCardGameConnect::GetNotifyHandlerState() {
  return notify_state_ ? notify_state_->GetLastNotifyState() : NotifyHandlerState{};
}

int CCardGameConnect::ReportNotifyError(uint32_t notification_id, const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  const proto::SeatWords seat = CardSeat();
  proto::NotifyErrorRequest r{};
  r.user_id = seat.user_id;
  r.room_id = seat.room_id;
  r.table_number = seat.table_number;
  r.chair = seat.chair;
  r.look_on = app ? app->IsLookOn() : 0;
  r.notification_id = static_cast<int32_t>(notification_id);
  if (notification_id == NOTIFY_GAME_MESSAGE) {
    GameMessageHeader head{};
    // A short body names no message: its id stays 0.
    proto::ReadRecord(data, data && length > 0 ? static_cast<size_t>(length) : 0, &head);
    r.game_message_id = static_cast<int32_t>(head.message_id);
  }
  r.length = length;
  r.tick = static_cast<int32_t>(plat::GetTickCount());
  // The handler's last recorded state goes along with the failing notification, so that the report
  // shows both. Without notify_state_ it is a default one.
  NotifyHandlerState last = GetNotifyHandlerState();
  r.last_id = static_cast<int32_t>(last.last_id);
  r.last_zero = static_cast<int32_t>(last.zero);
  r.last_length = last.last_length;
  r.last_tick = static_cast<int32_t>(last.last_tick);
  return SendRecord(nullptr, kRequestReportNotifyError, proto::RecordBytes(r), 0);
}

int CCardGameConnect::SetWatchCardsAllowed(int32_t a, int32_t b) {
  // The outcome is not looked at: 1 comes back whether or not the request went out.
  SendRecord(nullptr, kRequestWatchCards, proto::RecordBytes(proto::SeatArgsRequest{CardSeat(), a, b, {}}), 0);
  return 1;
}

int CCardGameConnect::AskToSeeCards() {
  // A looker-on's chair is the chair he watches.
  SendRecord(nullptr, kRequestAskToSeeCards, proto::RecordBytes(proto::SeatRequest{CardSeat(), {}}), 0);
  return 1;
}

uint32_t CCardGameConnect::SendThrow(std::string* error, const void* record) {
  if (error) error->clear();
  if (!record) return kReplyCardRequestFailed;
  proto::ThrowRecordHead head;
  // The record must span kThrowRecordSize bytes, however few cards it holds, because the read is
  // given that size.
  proto::ReadRecord(record, kThrowRecordSize, &head);
  // The count sets how many bytes are copied and sent, 4 for each card after the head: 3 cards add
  // 12 bytes, and a count of 100 is held to 64, which adds 256. A negative count sends the head
  // alone.
  int32_t count = std::clamp<int32_t>(head.count, 0, 64);
  std::string bytes(static_cast<const char*>(record), kThrowRecordHead + 4 * static_cast<size_t>(count));
  uint32_t reply_id = 0;
  return SendRecord(error, kRequestThrow, bytes, 1, &reply_id) ? reply_id : kReplyCardRequestFailed;
}

uint32_t CCardGameConnect::SendPass(std::string* error, const proto::PassRequest& record) {
  if (error) error->clear();
  uint32_t reply_id = 0;
  return SendRecord(error, kRequestPass, proto::RecordBytes(record), 1, &reply_id) ? reply_id : kReplyCardRequestFailed;
}

int CCardGameConnect::SendChoice(int32_t a, int32_t b) {
  const std::string record = proto::RecordBytes(proto::SeatArgsRequest{CardSeat(), a, b, {}});
  uint32_t reply_id = 0;
  // Being answered is not enough: any reply other than kReplyDone gives 0, the same as a failed
  // request.
  return SendRecord(nullptr, kRequestChoice, record, 1, &reply_id) && reply_id == kReplyDone ? 1 : 0;
}

std::string CCardGameConnect::GameMessageRecord(uint32_t message_id, int32_t length, const void* payload) {
  CGameFrameApp* app = GetApp();
  // A null payload or a length of 0 or less makes a record of the header alone, and the header
  // then states a length of 0, so the two agree.
  size_t n = payload && length > 0 ? static_cast<size_t>(length) : 0;
  GameMessageHeader header{app ? app->GetRoomId() : 0, app ? app->GetMyUserId() : 0, message_id, 0,
                           static_cast<int32_t>(n)};
  std::string record(sizeof(header) + n, '\0');
  std::memcpy(record.data(), &header, sizeof(header));
  if (n) std::memcpy(record.data() + sizeof(header), payload, n);
  return record;
}

uint32_t CCardGameConnect::SendGameMessage(uint32_t message_id, int32_t length, const void* payload, uint32_t wait) {
  uint32_t reply_id = 0;
  // Not waiting counts as sent; the reply id then says 10100 when it did not go out.
  if (!SendRecord(nullptr, kRequestGameMessage, GameMessageRecord(message_id, length, payload), wait, &reply_id))
    return kReplyCardRequestFailed;
  return reply_id;
}

// length works both ways: the payload's size going in, the reply's coming out. When it is null, no
// payload is sent even if one is given. The caller owns the returned buffer and frees it with
// delete[]. Null can also mean a reply without data, so reply_id is what tells a failure.
uint8_t* CCardGameConnect::SendGameMessageForData(uint32_t message_id, uint32_t* reply_id, int32_t* length,
                                                  const void* payload) {
  int32_t n = 0;
  uint8_t* data = nullptr;
  uint32_t id = 0;
  int32_t payload_length = length ? *length : 0;
  int ok = SendRecord(nullptr, kRequestGameMessage, GameMessageRecord(message_id, payload_length, payload), 1, &id,
                      &n, &data);
  if (!ok) {
    // SendRecord hands over the buffer even when the request failed, so it must be released before
    // null is returned.
    delete[] data;
    if (reply_id) *reply_id = kReplyCardRequestFailed;
    if (length) *length = 0;
    return nullptr;
  }
  if (reply_id) *reply_id = id;
  if (length) *length = n;
  return data;
}
