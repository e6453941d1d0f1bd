#pragma once
// The card game's requests on top of the frame's connection: throw, pass,
// a choice, asking to see cards and answering such a request, the carrier of
// the game messages between the clients of a table, the report of a failed
// notification handler, and the five-second rule for the card game's ids.
//
// UI thread only. Build it as QrxConnection<CGameConnect> (see qrx_socket.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/core/connect/game_frame_connect.h"

using proto::kThrowRecordSize;
constexpr size_t kThrowRecordHead = sizeof(proto::ThrowRecordHead);  // the ids of the play follow

using proto::GameMessageHeader;

// Where the connection finds the notification handler's last completed
// notification for a failure report; the card game's handler is one.
class NotifyStateSource {
 public:
  virtual ~NotifyStateSource() = default;
  virtual NotifyHandlerState GetLastNotifyState() const = 0;
};

class CCardGameConnect : public CGameFrameConnect {
 public:
  explicit CCardGameConnect(const plat::Secrets& secrets);
  ~CCardGameConnect() override;

  void SetNotifyStateSource(const NotifyStateSource* source) { notify_state_ = source; }

  // Ids above 220000: a no-wait request answers 1 even when it could not be
  // sent (the failure is logged and the reply id says so); a waiting one that
  // failed leaves a log line with the ids and answers 0.
  int SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data, uint32_t* reply_id,
                  uint8_t** reply_data, uint32_t wait) override;
  int GetRequestTimeout(uint32_t request_id) override;
  // The 128-byte report (201162), not waiting: the failed notification's id,
  // its game-message id when it carried one, its length and the handler's
  // last completed notification.
  int ReportNotifyError(uint32_t notification_id, const void* data, int32_t length) override;
  int SetWatchCardsAllowed(int32_t a, int32_t b) override;

  virtual int AskToSeeCards();
  // The throw record is the view's, sent as it is: 64 + 4 x the card count
  // (byte 60, at most 64).
  // The reply id, or 10100 when the request failed.
  virtual uint32_t SendThrow(std::string* error, const void* record /* 320 bytes */);
  virtual uint32_t SendPass(std::string* error, const proto::PassRequest& record);
  // 1 only when the server answered done (10).
  virtual int SendChoice(int32_t a, int32_t b);

  // The reply id, or 10100 when the message could not be sent.
  uint32_t SendGameMessage(uint32_t message_id, int32_t length, const void* payload, uint32_t wait);
  // Waits for the reply and hands over its data (freed with delete[]); null,
  // a reply id of 10100 and a length of 0 on failure.
  uint8_t* SendGameMessageForData(uint32_t message_id, uint32_t* reply_id, int32_t* length, const void* payload);

 protected:
  NotifyHandlerState GetNotifyHandlerState() override;
  // The seat words of the card game's records: the table is the table
  // record's, which the hall's command line may not know.
  proto::SeatWords CardSeat();
  // One record through the virtual send (a no-wait id above 220000 answers 1).
  int SendRecord(std::string* error, uint32_t request_id, const std::string& record, uint32_t wait,
                 uint32_t* reply_id = nullptr, int32_t* length = nullptr, uint8_t** data = nullptr);

 private:
  std::string GameMessageRecord(uint32_t message_id, int32_t length, const void* payload);

  const NotifyStateSource* notify_state_ = nullptr;
};
