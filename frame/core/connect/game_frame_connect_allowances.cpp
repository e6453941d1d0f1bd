// The allowance of CGameFrameConnect: its configuration and the two claims.
#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect_helpers.h"
#include "net/protocol/protocol_records.h"

using frame_connect::CopyWords;

int CGameFrameConnect::GetAllowanceConfig(std::string* error, int32_t value, void* record_out) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app) return 0;
  proto::AllowanceConfigRequest r{};
  r.seat = Seat();
  r.value = value;
  Reply reply;
  if (!Send(error, kRequestAllowanceConfig, proto::RecordBytes(r), 1, &reply)) return 0;
  // Any other reply id, or a done reply without a body, counts as failure and leaves the record
  // untouched.
  if (reply.id != kReplyDone || !reply.data) return 0;
  if (record_out) {
    // The caller's buffer must hold 124 bytes, which is 31 words of 4. Clearing it first leaves
    // zeros where a short reply has no data.
    std::memset(record_out, 0, 124);
    CopyWords(reply.data.get(), reply.length, 31, record_out);
  }
  return 1;
}

int CGameFrameConnect::ClaimAllowanceWith(uint32_t request_id, size_t size, std::string* error, int32_t value,
                                          int32_t kind, int32_t* amount) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  // Refused before anything is sent when IsLookOn holds or the kind is neither 0 nor 1. The amount
  // keeps its old value in these cases, while a later failure leaves it 0.
  if (!app || app->IsLookOn() || (kind != 0 && kind != 1)) return 0;
  if (amount) *amount = 0;
  proto::AllowanceClaimRequest r{};
  r.seat = Seat();
  proto::PutText(r.user_name, app->GetUserName(app->GetMyUserId()));
  r.value = value;
  r.kind = kind;
  // The short claim ends before the machine identifier.
  if (size >= sizeof r) GetMachineUniqueId(r.machine_id);
  Reply reply;
  if (!Send(error, request_id, proto::RecordBytes(r, size), 1, &reply) || reply.id != kReplyDone) return 0;
  // As fills what the reply lacks with zeros, so a done reply without a body gives an amount of 0.
  if (amount) *amount = reply.As<proto::ValueReply>().value;
  return 1;
}

// Sends only the leading part of the record that ClaimAllowance2 sends whole, under its own
// request id.
int CGameFrameConnect::ClaimAllowance(std::string* error, int32_t value, int32_t kind, int32_t* amount) {
  return ClaimAllowanceWith(kRequestAllowance, proto::kAllowanceClaimShortSize, error, value, kind, amount);
}

int CGameFrameConnect::ClaimAllowance2(std::string* error, int32_t value, int32_t kind, int32_t* amount) {
  return ClaimAllowanceWith(kRequestAllowance2, sizeof(proto::AllowanceClaimRequest), error, value, kind, amount);
}
