#include "game/app/card_game_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/game_frame_app.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/text/wire_reader.h"

namespace {

void PutWord(std::string* record, size_t index, int32_t value) {
  if (index * 4 + 4 > record->size()) return;
  std::memcpy(record->data() + index * 4, &value, 4);
}

}  // namespace

CCardGameConnect::CCardGameConnect(const plat::Secrets& secrets) : CGameFrameConnect(secrets, nullptr, 0, 0, 0) {}

CCardGameConnect::~CCardGameConnect() = default;

int CCardGameConnect::GetRequestTimeout(uint32_t request_id) {
  return request_id > kLastFrameRequestId ? 5 : CGameFrameConnect::GetRequestTimeout(request_id);
}

int CCardGameConnect::SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data,
                                  uint32_t* reply_id, uint8_t** reply_data, uint32_t wait) {
  if (request_id <= kLastFrameRequestId)
    return CGameFrameConnect::SyncRequest(error, request_id, length, data, reply_id, reply_data, wait);
  uint32_t id = 0;
  int ok = CGameFrameConnect::SyncRequest(error, request_id, length, data, &id, reply_data, wait);
  if (!ok && !wait && id == 0) id = kCardRequestFailed;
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
  if (length) *length = reply ? n : 0;
  if (data)
    *data = reply;
  else
    delete[] reply;
  return ok;
}

std::string CCardGameConnect::SeatWords(size_t size, int32_t chair_word) {
  std::string record(size, '\0');
  if (CGameFrameApp* app = GetApp()) {
    PutWord(&record, 0, app->GetMyUserId());
    PutWord(&record, 1, app->GetRoomId());
    PutWord(&record, 2, app->GetTableNo());
  }
  PutWord(&record, 3, chair_word);
  return record;
}

NotifyHandlerState CCardGameConnect::GetNotifyHandlerState() {
  return notify_state_ ? notify_state_->GetLastNotifyState() : NotifyHandlerState{};
}

int CCardGameConnect::ReportNotifyError(uint32_t notification_id, const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  std::string record = SeatWords(128, app ? app->GetMyChairNo() : 0);
  PutWord(&record, 4, app ? app->IsLookOn() : 0);
  PutWord(&record, 5, static_cast<int32_t>(notification_id));
  uint32_t message_id = 0;
  if (notification_id == kNotifyGameMessage) {
    plat::WireReader in(data, data && length > 0 ? static_cast<size_t>(length) : 0);
    in.Skip(8);
    message_id = in.U32();
  }
  PutWord(&record, 6, static_cast<int32_t>(message_id));
  PutWord(&record, 7, length);
  PutWord(&record, 8, static_cast<int32_t>(plat::GetTickCount()));
  NotifyHandlerState last = GetNotifyHandlerState();
  PutWord(&record, 9, static_cast<int32_t>(last.last_id));
  PutWord(&record, 10, static_cast<int32_t>(last.zero));
  PutWord(&record, 11, last.last_length);
  PutWord(&record, 12, static_cast<int32_t>(last.last_tick));
  return SendRecord(nullptr, kRequestReportNotifyError, record, 0);
}

int CCardGameConnect::SetWatchCardsAllowed(int32_t a, int32_t b) {
  CGameFrameApp* app = GetApp();
  std::string record = SeatWords(40, app ? app->GetMyChairNo() : 0);
  PutWord(&record, 4, a);
  PutWord(&record, 5, b);
  SendRecord(nullptr, kRequestWatchCards, record, 0);
  return 1;
}

int CCardGameConnect::AskToSeeCards() {
  CGameFrameApp* app = GetApp();
  // A looker-on's chair is the chair he watches.
  SendRecord(nullptr, kRequestAskToSeeCards, SeatWords(32, app ? app->GetMyChairNo() : 0), 0);
  return 1;
}

uint32_t CCardGameConnect::SendThrow(std::string* error, const void* record) {
  if (error) error->clear();
  if (!record) return kCardRequestFailed;
  plat::WireReader in(record, kThrowRecordSize);
  in.Skip(60);
  int32_t count = std::clamp<int32_t>(in.I32(), 0, 64);
  std::string bytes(static_cast<const char*>(record), kThrowRecordHead + 4 * static_cast<size_t>(count));
  uint32_t reply_id = 0;
  return SendRecord(error, kRequestThrow, bytes, 1, &reply_id) ? reply_id : kCardRequestFailed;
}

uint32_t CCardGameConnect::SendPass(std::string* error, const void* record) {
  if (error) error->clear();
  if (!record) return kCardRequestFailed;
  std::string bytes(static_cast<const char*>(record), kPassRecordSize);
  uint32_t reply_id = 0;
  return SendRecord(error, kRequestPass, bytes, 1, &reply_id) ? reply_id : kCardRequestFailed;
}

int CCardGameConnect::SendChoice(int32_t a, int32_t b) {
  CGameFrameApp* app = GetApp();
  std::string record = SeatWords(40, app ? app->GetMyChairNo() : 0);
  PutWord(&record, 4, a);
  PutWord(&record, 5, b);
  uint32_t reply_id = 0;
  return SendRecord(nullptr, kRequestChoice, record, 1, &reply_id) && reply_id == kReplyDone ? 1 : 0;
}

std::string CCardGameConnect::GameMessageRecord(uint32_t message_id, int32_t length, const void* payload) {
  CGameFrameApp* app = GetApp();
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
    return kCardRequestFailed;
  return reply_id;
}

uint8_t* CCardGameConnect::SendGameMessageForData(uint32_t message_id, uint32_t* reply_id, int32_t* length,
                                                  const void* payload) {
  int32_t n = 0;
  uint8_t* data = nullptr;
  uint32_t id = 0;
  int32_t payload_length = length ? *length : 0;
  int ok = SendRecord(nullptr, kRequestGameMessage, GameMessageRecord(message_id, payload_length, payload), 1, &id,
                      &n, &data);
  if (!ok) {
    delete[] data;
    if (reply_id) *reply_id = kCardRequestFailed;
    if (length) *length = 0;
    return nullptr;
  }
  if (reply_id) *reply_id = id;
  if (length) *length = n;
  return data;
}
