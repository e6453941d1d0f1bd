/*
 * Answers the list's and the advert bar's questions from the running application and forwards
 * requests to its connection and notifier. The application is looked up on every call; without
 * one, getters return fixed defaults and requests do nothing or return 0. Callers come in through
 * GetUserListServices, which prefers an installed object.
 */
#include "frame/ui/user_list/user_list_services.h"

#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_notify.h"
#include "platform/files/ini_file.h"

namespace {

// Null means that the built-in object serves.
UserListServices* g_installed = nullptr;

}  // namespace

const CTableStateModel* UserListServices::GetTable() { return GetApp(); }

int UserListServices::GetChairCount() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetChairCount() : 4;
}

uint32_t UserListServices::GetHeaderColour() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetPlayerViewHeaderColor() : 0;
}

uint32_t UserListServices::GetTextColour() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetPlayerViewTextColor() : 0;
}

// Returns 0 when there is no application or no connection, otherwise the connection's own result.
int UserListServices::CallPlayer(int user_id) {
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = app ? app->GetConnect() : nullptr;
  return connect ? connect->CallPlayer(user_id) : 0;
}

int UserListServices::SetWatchCardsAllowed(int user_id, int allow) {
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = app ? app->GetConnect() : nullptr;
  return connect ? connect->SetWatchCardsAllowed(user_id, allow) : 0;
}

// Hands the bytes on unread, so the caller must lay them out as OnPlayerCalled expects.
void UserListServices::ShowOwnCall(const void* record, size_t size) {
  CGameFrameApp* app = GetApp();
  if (CGameFrameNotify* notify = app ? app->GetNotify() : nullptr) notify->OnPlayerCalled(record, size);
}

void UserListServices::ShowSystemMessage(const char* markup) {
  if (CGameFrameApp* app = GetApp()) app->ShowSystemMessage(markup);
}

void UserListServices::GetAdvertColours(uint32_t* header, uint32_t* text, uint32_t* back, uint32_t* grid) {
  CGameFrameApp* app = GetApp();
  *header = app ? app->GetAdvHeaderColor() : 0;
  *text = app ? app->GetAdvTextColor() : 0;
  *back = app ? app->GetAdvBkColor() : 0xFFFFFF;
  *grid = app ? app->GetAdvGridColor() : 0x808080;
}

// Both outputs are set before the application is tested, so they hold 10 and 3 on the early
// return. The same numbers stand in for missing ini keys.
void UserListServices::GetAdvertAutoReturn(int* seconds, int* count) {
  *seconds = 10;
  *count = 3;
  CGameFrameApp* app = GetApp();
  if (!app) return;
  const std::string ini = app->GetGameIniPath();
  *seconds = plat::GetPrivateProfileInt("GAMESET", "AdvertACSencond", 10, ini);
  *count = plat::GetPrivateProfileInt("GAMESET", "AdvertACMaxCount", 3, ini);
}

std::string UserListServices::GetAdvertUrl() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetAdvertUrl() : std::string();
}

// The choice is made at each call, so a reference kept across SetUserListServices still names the
// former object.
UserListServices& GetUserListServices() {
  static UserListServices defaults;
  return g_installed ? *g_installed : defaults;
}

void SetUserListServices(UserListServices* services) { g_installed = services; }
