#include "game/app/game_connect.h"

#include <cstring>

#include "frame/core/app/game_frame_app.h"
#include "platform/text/text_codec.h"

CGameConnect::CGameConnect(const plat::Secrets& secrets) : CCardGameConnect(secrets) {}

CGameConnect::~CGameConnect() = default;

int CGameConnect::SendUserInfo() {
  CGameFrameApp* app = GetApp();
  std::string record = SeatWords(kUserInfoSize, app ? app->GetMyChairNo() : 0);
  if (app) {
    std::string full = app->GetUserName(app->GetMyUserId());
    std::string_view name = plat::GbkTruncate(full, kUserNameField - 1);
    std::memcpy(record.data() + kUserNameOffset, name.data(), name.size());
  }
  SendRecord(nullptr, kRequestUserInfo, record, 0);
  return 1;
}
