/*
 * Puts one narrow interface in front of the application object and its connection, so callers need
 * neither class. Queries and window or hall calls go straight to app_ and dereference it
 * unchecked, so app_ must be set before any of them is used. Requests to the server instead fetch
 * the connection through Connect() on each call and fall back to a fixed value when there is none.
 * Nothing is cached here, so each answer reflects the application's state at the time of the call.
 */
#include "game/frame/game_frame_services.h"

#include <cstring>

#include "frame/core/game_frame_app.h"
#include "frame/core/game_frame_connect.h"

namespace {

// Null both for a missing application and for one without a connection, so callers have a single
// test to make.
CGameFrameConnect* Connect(CGameFrameApp* app) { return app ? app->GetConnect() : nullptr; }

}  // namespace

std::string CGameFrameServices::GetAppTitle() { return app_->GetAppTitle(); }
uint32_t CGameFrameServices::GetTitleTextColor() { return app_->GetTitleTextColor(); }
std::string CGameFrameServices::GetCharacterDir(int character_id) { return app_->GetCharacterDir(character_id); }
int CGameFrameServices::IsOffline() { return app_->IsOffline(); }
int CGameFrameServices::IsReplayMode() { return app_->IsReplayMode(); }
int CGameFrameServices::IsRecordingEnabled() { return app_->IsRecordingEnabled(); }
// The bool answers are turned into 1 or 0 here; the int ones pass through as they are, so test
// those for nonzero rather than comparing with 1.
int CGameFrameServices::IsMatchRoom() { return app_->IsMatchRoom() ? 1 : 0; }
int CGameFrameServices::IsMatchBeforeStart() { return app_->IsMatchBeforeStart() ? 1 : 0; }
int CGameFrameServices::IsLookOn() { return app_->IsLookOn(); }
int CGameFrameServices::IsGamePlaying() { return app_->IsGamePlaying(); }
int CGameFrameServices::IsSilverRoom() { return app_->IsSilverRoom() ? 1 : 0; }
uint32_t CGameFrameServices::GetRoomOptions() { return app_->GetRoomOptions(); }
uint32_t CGameFrameServices::GetRoomTypeFlags() { return app_->GetRoomTypeFlags(); }
int CGameFrameServices::CanRequestForcedExit() { return app_->CanRequestForcedExit(); }
CGameInfoBase* CGameFrameServices::GetGameInfo() { return app_->GetGameInfo(); }
const PlayerRecord* CGameFrameServices::FindPlayer(int user_id) { return app_->FindPlayer(user_id); }
std::string CGameFrameServices::GetMatchAwardUrl() { return app_->GetMatchAwardUrl(); }
int CGameFrameServices::EnterTable() { return app_->EnterTable(); }

// Reads the table info as an array of 32-bit words in host byte order. On failure *out is left as
// it was, so check the result before using it.
bool CGameFrameServices::GetTableInfoWord(size_t index, int32_t* out) {
  const auto* buffer = static_cast<const uint8_t*>(app_->GetTableInfoBuffer());
  // Only whole words count: a buffer of 10 bytes has words 0 and 1, and index 2 is refused because
  // its last two bytes would lie past the end.
  if (!buffer || !out || index >= app_->GetTableInfoBufferSize() / 4) return false;
  // Copied bytewise because the buffer is plain bytes with no promise of int32_t alignment.
  std::memcpy(out, buffer + 4 * index, 4);
  return true;
}

void CGameFrameServices::ShowSystemMessage(const std::string& markup) { app_->ShowSystemMessage(markup); }
void CGameFrameServices::ShowWaitTip(const std::string& text, int show) { app_->ShowWaitTip(text, show); }

// Unlike the requests below, this one reports a missing connection with its own code,
// kReplyNoConnection; 0 means that RefreshRoomOptions ran and returned false.
uint32_t CGameFrameServices::QueryRoomOptions() {
  CGameFrameConnect* connect = Connect(app_);
  if (!connect) return kReplyNoConnection;
  return connect->RefreshRoomOptions() ? kReplyRoomOptionsConfirm : 0;
}

// As in the other requests, 0 may mean no connection, in which case *error is not written; an
// unchanged error text is therefore no sign of success.
int CGameFrameServices::RequestLeaveChecked(std::string* error) {
  CGameFrameConnect* connect = Connect(app_);
  // The user id and chair are read from app_ only in the connected branch, where Connect() has
  // already shown app_ to be non-null.
  return connect ? connect->RequestLeaveChecked(error, app_->GetMyUserId(), app_->GetMyChairNo()) : 0;
}

int CGameFrameServices::RequestForcedExit(const std::string& reason) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->RequestForcedExit(reason) : 0;
}

int CGameFrameServices::AnswerExitRequest(int32_t user_id, int32_t answer) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->AnswerExitRequest(user_id, answer) : 0;
}

int CGameFrameServices::Request201221() {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->Request201221() : 0;
}

// The error text goes into a local and is dropped, so callers learn the result from the return
// value alone.
int CGameFrameServices::Request201161() {
  CGameFrameConnect* connect = Connect(app_);
  std::string error;
  return connect ? connect->Request201161(&error) : 0;
}

int CGameFrameServices::Request201230(int32_t user_id) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->Request201230(user_id) : 0;
}

int CGameFrameServices::Request201302(std::string* error) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->Request201302(error) : 0;
}

// Without a connection neither error nor record is filled; a caller that reads record must have
// initialised it.
int CGameFrameServices::GetAllowanceConfig(std::string* error, int32_t value, void* record) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->GetAllowanceConfig(error, value, record) : 0;
}

int CGameFrameServices::ClaimAllowance(std::string* error, int32_t a, int32_t b, int32_t* amount) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->ClaimAllowance(error, a, b, amount) : 0;
}

int CGameFrameServices::ClaimAllowance2(std::string* error, int32_t a, int32_t b, int32_t* amount) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->ClaimAllowance2(error, a, b, amount) : 0;
}

int CGameFrameServices::ClaimSilverReward(std::string* error, int32_t value) {
  CGameFrameConnect* connect = Connect(app_);
  return connect ? connect->ClaimSilverReward(error, value) : 0;
}

// Runs the other way from the requests: the reply is handed up to the application, so no
// connection is needed.
void CGameFrameServices::OnAllowanceConfigReply(int ok, const std::string& error) {
  app_->OnAllowanceConfigReply(ok, error);
}

void CGameFrameServices::OnAllowanceClaimReply(int ok, const std::string& error, int amount) {
  app_->OnAllowanceClaimReply(ok, error, amount);
}

// The hall receives the main window's handle as a 32-bit value.
void CGameFrameServices::ReportLeaveToHall() {
  app_->ReportToHall(static_cast<uint32_t>(app_->GetMainWindowHandle()));
}

void CGameFrameServices::StopCommThread() { app_->StopCommThread(); }

void CGameFrameServices::OpenUrlInBrowser(const std::string& url, int sign) { app_->OpenUrlInBrowser(url, sign); }

int CGameFrameServices::SendUrlToHall(const std::string& text, int number) { return app_->SendUrlToHall(text, number); }

plat::HWND CGameFrameServices::GetMainWindowHandle() { return app_->GetMainWindowHandle(); }
