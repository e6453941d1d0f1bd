/*
 * Sends the user's name and seat words as one record through the card game's SendRecord, without
 * waiting.
 */
#include "game/app/game_connect.h"

#include <cstring>

#include "frame/core/app/game_frame_app.h"
#include "platform/text/text_codec.h"

CGameConnect::CGameConnect(const plat::Secrets& secrets) : CCardGameConnect(secrets) {}

CGameConnect::~CGameConnect() = default;

int CGameConnect::SendUserInfo() {
  CGameFrameApp* app = GetApp();
  proto::UserInfoRequest r{};
  r.seat = CardSeat();
  if (app) {
    std::string full = app->GetUserName(app->GetMyUserId());
    // One byte is held back, so the zero-filled record always leaves a terminating null after the
    // name.
    std::string_view name = plat::GbkTruncate(full, sizeof r.user_name - 1);
    std::memcpy(r.user_name, name.data(), name.size());
  }
  SendRecord(nullptr, kRequestUserInfo, proto::RecordBytes(r), 0);
  return 1;
}
