/*
 * Answers the safe-box panels' questions from the running application and sends their requests
 * over its connection. GetSafeBoxServices picks the installed object or a single static default.
 * Each method of the default fetches the application or connection afresh, so nothing stale is
 * held, and falls back to zero, an empty string or the base class's answer when there is none.
 */
#include "frame/ui/safe_box/safe_box_services.h"

#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"

namespace {

SafeBoxServices* g_services = nullptr;

// Null stands for no application as well as no connection; the requests treat both alike.
CGameFrameConnect* Connect() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetConnect() : nullptr;
}

}  // namespace

SafeBoxServices& GetSafeBoxServices() {
  static AppSafeBoxServices defaults;
  return g_services ? *g_services : defaults;
}

// The object is kept as a bare pointer, so it must outlive its installation; pass nullptr before
// destroying it.
void SetSafeBoxServices(SafeBoxServices* services) { g_services = services; }

int AppSafeBoxServices::GetMyUserId() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetMyUserId() : 0;
}

// Reads the player record at the own chair; 0 can therefore mean no record as well as no silver.
int32_t AppSafeBoxServices::GetMySilver() {
  CGameFrameApp* app = GetApp();
  if (!app) return 0;
  const PlayerRecord* me = app->GetChairPlayer(app->GetMyChairNo());
  return me ? me->silver : 0;
}

std::string AppSafeBoxServices::GetUserDataPath() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetUserDataPath() : std::string();
}

std::string AppSafeBoxServices::GetGameIniPath() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetGameIniPath() : std::string();
}

std::string AppSafeBoxServices::GetPayUrl() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetPayUrl() : std::string();
}

// The base version is called by its qualified name; a plain call would dispatch back here and
// never end. It clears `error` and returns 0, and the versions with a `reply` set that to 0 as
// well.
int AppSafeBoxServices::SafeBoxOpen(std::string* error, void* record) {
  CGameFrameConnect* c = Connect();
  return c ? c->SafeBoxOpen(error, record) : SafeBoxServices::SafeBoxOpen(error, record);
}

int AppSafeBoxServices::SafeBoxDeposit(std::string* error, int32_t* amount, uint32_t* reply) {
  CGameFrameConnect* c = Connect();
  return c ? c->SafeBoxDeposit(error, amount, reply) : SafeBoxServices::SafeBoxDeposit(error, amount, reply);
}

int AppSafeBoxServices::SafeBoxQueryPassword(std::string* error, void* record, uint32_t* reply) {
  CGameFrameConnect* c = Connect();
  return c ? c->SafeBoxQueryPassword(error, record, reply) : SafeBoxServices::SafeBoxQueryPassword(error, record, reply);
}

int AppSafeBoxServices::SafeBoxTakeOut(std::string* error, int32_t amount, int32_t check_value) {
  CGameFrameConnect* c = Connect();
  return c ? c->SafeBoxTakeOut(error, amount, check_value) : SafeBoxServices::SafeBoxTakeOut(error, amount, check_value);
}
