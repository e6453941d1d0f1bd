/*
 * Forwards the side panel's questions and requests to the running application, fetched anew
 * through GetApp on every call, so nothing is cached here. Without an application the queries give
 * 0 or an empty string and the requests do nothing, apart from OpenFolder, which falls back to the
 * base class. Chat and the notice download go one step further, through the application's
 * connection and main window, and test those for null as well.
 */
#include "frame/ui/side_panel/app_side_panel_services.h"

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "platform/files/ini_file.h"

int AppSidePanelServices::IsRandomTableRoom() {
  CGameFrameApp* app = GetApp();
  // Turns the application's answer into exactly 1 or 0.
  return app && app->IsRandomTableRoom() ? 1 : 0;
}

int AppSidePanelServices::GetTableNo() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetTableNo() : 0;
}

std::string AppSidePanelServices::GetRoomName() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetRoomName() : std::string();
}

void AppSidePanelServices::ObserveShown(const char* kind, const std::string& text) {
  if (CGameFrameApp* app = GetApp()) app->ObserveShown(kind, text);
}

std::string AppSidePanelServices::GetLocationName() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetLocationName() : std::string();
}

int AppSidePanelServices::GetMyUserId() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetMyUserId() : 0;
}

int AppSidePanelServices::GetGameId() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetGameId() : 0;
}

int AppSidePanelServices::GetChairCount() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetChairCount() : 0;
}

int AppSidePanelServices::IsMemberUser(int user_id) {
  CGameFrameApp* app = GetApp();
  return app ? app->IsMemberUser(user_id) : 0;
}

int AppSidePanelServices::IsEmphasisedUser(int user_id) {
  CGameFrameApp* app = GetApp();
  return app ? app->IsEmphasisedUser(user_id) : 0;
}

std::string AppSidePanelServices::GetUserName(int user_id) {
  CGameFrameApp* app = GetApp();
  return app ? app->GetUserName(user_id) : std::string();
}

std::string AppSidePanelServices::GetUserDisplayName(int user_id) {
  CGameFrameApp* app = GetApp();
  return app ? app->GetUserDisplayName(user_id) : std::string();
}

std::string AppSidePanelServices::GetGameShortName() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetGameShortName() : std::string();
}

std::string AppSidePanelServices::GetTempDir() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetTempDir() : std::string();
}

std::string AppSidePanelServices::GetReplayDir() {
  const std::string hall = GetApp() ? GetHallPath() : std::string();
  return hall.empty() ? std::string() : hall + "replays\\";
}

bool AppSidePanelServices::OpenFolder(const std::string& path) {
  CGameFrameApp* app = GetApp();
  if (!app) return SidePanelServices::OpenFolder(path);
  app->OpenFolderOutside(path);
  // True means the request was handed over; it does not tell whether a folder opened.
  return true;
}

int AppSidePanelServices::CanOfferSafeBox() {
  CGameFrameApp* app = GetApp();
  return app ? app->CanOfferSafeBox() : 0;
}

void AppSidePanelServices::ClearScoreHistory() {
  if (CGameFrameApp* app = GetApp()) app->ClearScoreHistory();
}

int AppSidePanelServices::GetAuxValue(const char* text) {
  CGameFrameApp* app = GetApp();
  return app ? app->GetAuxValue(text) : 0;
}

int AppSidePanelServices::SendChat(const std::string& text) {
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = app ? app->GetConnect() : nullptr;
  // Having no connection gives 0, the same as having no application.
  return connect ? connect->SendChat(text) : 0;
}

void AppSidePanelServices::StartNoticeDownload() {
  CGameFrameApp* app = GetApp();
  if (CGameFrameWnd* window = app ? app->GetMainWindow() : nullptr) window->StartNoticeDownload();
}

std::string AppSidePanelServices::GetComplaintBaseUrl() {
  CGameFrameApp* app = GetApp();
  // Read from the ini file at each call; a missing entry gives an empty string, which callers have
  // to expect.
  return app ? plat::GetProfileText("WEB", "Host", "", app->GetGameIniPath()) : std::string();
}
