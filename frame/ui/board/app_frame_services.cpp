/*
 * Passes what the boards ask on to the application object, or to the connection for requests to
 * the server. Both are looked up afresh in the calls that need them and nothing is stored here, so
 * the boards may call before the application exists or after it is gone. In that case a query
 * gives 0, false, an empty string or null, and a plain notification does nothing. The two message
 * boxes differ: without an application they use the base class's version.
 */
#include "frame/ui/board/app_frame_services.h"

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "frame/ui/board/game_frame_board.h"
#include "platform/files/ini_file.h"
#include "platform/display/screen_metrics.h"
#include "platform/display/screen_surface.h"
#include "platform/text/wire_reader.h"

// Null covers two cases, no application and an application without a connection, so callers need
// just one test.
CGameFrameConnect* AppFrameServices::Connect() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetConnect() : nullptr;
}

bool AppFrameServices::HasApp() { return GetApp() != nullptr; }

// Declares `app` in the calling function and returns the fallback if there is none. It expands to
// two statements, so it must stand directly in a function body, once, and not under an if without
// braces. `{}` as fallback gives an empty string.
#define APP_OR(fallback) \
  CGameFrameApp* app = GetApp(); \
  if (!app) return fallback

std::string AppFrameServices::GetAppTitle() { APP_OR({}); return app->GetAppTitle(); }
uint32_t AppFrameServices::GetTitleTextColor() { APP_OR(0); return app->GetTitleTextColor(); }
std::string AppFrameServices::GetCharacterDir(int id) { APP_OR({}); return app->GetCharacterDir(id); }
int AppFrameServices::IsOffline() { APP_OR(0); return app->IsOffline(); }
int AppFrameServices::IsReplayMode() { APP_OR(0); return app->IsReplayMode(); }
int AppFrameServices::IsRecordingEnabled() { APP_OR(0); return app->IsRecordingEnabled(); }
// The application's answer is turned into exactly 1 or 0 here, as the interface returns int;
// IsOffline and its like hand their value through unchanged.
int AppFrameServices::IsMatchRoom() { APP_OR(0); return app->IsMatchRoom() ? 1 : 0; }
int AppFrameServices::IsMatchBeforeStart() { APP_OR(0); return app->IsMatchBeforeStart() ? 1 : 0; }
int AppFrameServices::IsLookOn() { APP_OR(0); return app->IsLookOn(); }
int AppFrameServices::IsGamePlaying() { APP_OR(0); return app->IsGamePlaying(); }
void AppFrameServices::ObserveShown(const char* kind, const std::string& text) {
  // The empty argument makes the macro end in a plain `return ;`, which is valid only because this
  // function returns void.
  APP_OR();
  app->ObserveShown(kind, text);
}
int AppFrameServices::IsSilverRoom() { APP_OR(0); return app->IsSilverRoom() ? 1 : 0; }
uint32_t AppFrameServices::GetRoomOptions() { APP_OR(0); return app->GetRoomOptions(); }
uint32_t AppFrameServices::GetRoomTypeFlags() { APP_OR(0); return app->GetRoomTypeFlags(); }
int AppFrameServices::CanRequestForcedExit() { APP_OR(0); return app->CanRequestForcedExit(); }
CGameInfoBase* AppFrameServices::GetGameInfo() { APP_OR(nullptr); return app->GetGameInfo(); }
const PlayerRecord* AppFrameServices::FindPlayer(int user_id) { APP_OR(nullptr); return app->FindPlayer(user_id); }
std::string AppFrameServices::GetMatchAwardUrl() { APP_OR({}); return app->GetMatchAwardUrl(); }
int AppFrameServices::EnterTable() { APP_OR(0); return app->EnterTable(); }

// Reads one 32-bit word of the table info by its index, not by its byte offset: index 3 skips 12
// bytes and reads bytes 12 to 15.
bool AppFrameServices::GetTableInfoWord(size_t index, int32_t* out) {
  APP_OR(false);
  const void* buffer = app->GetTableInfoBuffer();
  // A missing buffer is treated as one of size 0, so the read below fails and no null pointer is
  // followed.
  const size_t size = buffer ? app->GetTableInfoBufferSize() : 0;
  plat::WireReader in(buffer, size);
  in.Skip(index * 4);
  const int32_t value = in.I32();
  // The check comes before the write, so on false the caller's *out keeps its old value.
  if (!in.Ok()) return false;
  *out = value;
  return true;
}

std::string AppFrameServices::GetShopHost() {
  APP_OR({});
  // The ini is read at each call, so an edited value takes effect without a restart. A missing key
  // gives the empty default, and the caller gets an empty host.
  std::string host = plat::GetProfileText("ADVERT", "Shop", "", app->GetGameIniPath());
  TrimSpaces(host);
  return host;
}

// The application's board is used only if it really is a GameFrameBoard. With no application, no
// board or a board of another type the cast yields null, and the class's own instance is returned,
// which callers should test as well.
GameFrameBoard* AppFrameServices::GetFrameBoard() {
  CGameFrameApp* app = GetApp();
  if (auto* board = app ? dynamic_cast<GameFrameBoard*>(app->GetFrameBoard()) : nullptr) return board;
  return GameFrameBoard::Instance();
}

void AppFrameServices::ShowSystemMessage(const std::string& markup) {
  if (CGameFrameApp* app = GetApp()) app->ShowSystemMessage(markup);
}

void AppFrameServices::ShowWaitTip(const std::string& text, int show) {
  if (CGameFrameApp* app = GetApp()) app->ShowWaitTip(text, show);
}

// Falls back to the base class instead of dropping the call, because the box carries the ok and
// cancel events that its caller may be waiting for.
void AppFrameServices::ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel,
                                      int seconds, int style, const char* face) {
  if (CGameFrameApp* app = GetApp())
    app->ShowMessageBox(text, ok, cancel, seconds, style, face);
  else
    FrameServices::ShowMessageBox(text, ok, cancel, seconds, style, face);
}

void AppFrameServices::ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) {
  if (CGameFrameApp* app = GetApp())
    app->ShowNoticeBox(text, seconds, style, face);
  else
    FrameServices::ShowNoticeBox(text, seconds, style, face);
}

uint32_t AppFrameServices::QueryRoomOptions() {
  CGameFrameConnect* connect = Connect();
  // A missing connection has its own code here instead of the usual 0, so the caller can tell it
  // from a reply.
  if (!connect) return kReplyNoConnection;
  // The call's own result is discarded and the reply word alone is returned; it starts at 0 so
  // that it is defined even if the call leaves it alone.
  uint32_t reply = 0;
  (void)connect->RefreshRoomOptions(&reply);
  return reply;
}

// Needs the application as well as the connection, since the player's user id and chair number
// come from the former. If either is missing the result is 0 and *error is not written.
int AppFrameServices::RequestLeaveChecked(std::string* error) {
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = Connect();
  return app && connect ? connect->RequestLeaveChecked(error, app->GetMyUserId(), app->GetMyChairNo()) : 0;
}

int AppFrameServices::RequestForcedExit(const std::string& reason) {
  CGameFrameConnect* c = Connect();
  return c ? c->RequestForcedExit(reason) : 0;
}

int AppFrameServices::AnswerExitRequest(int32_t user_id, int32_t answer) {
  CGameFrameConnect* c = Connect();
  return c ? c->AnswerExitRequest(user_id, answer) : 0;
}

int AppFrameServices::Request201221() {
  CGameFrameConnect* c = Connect();
  return c ? c->Request201221() : 0;
}

int AppFrameServices::Request201161() {
  CGameFrameConnect* c = Connect();
  // The request wants a place for its error text, but this interface has none to offer, so the
  // text ends here and the caller sees only the number.
  std::string error;
  return c ? c->Request201161(&error) : 0;
}

int AppFrameServices::Request201230(int32_t user_id) {
  CGameFrameConnect* c = Connect();
  return c ? c->Request201230(user_id) : 0;
}

int AppFrameServices::Request201302(std::string* error) {
  CGameFrameConnect* c = Connect();
  return c ? c->Request201302(error) : 0;
}

// Without a connection neither *error nor the record is touched, so a caller must look at the
// result before it reads them.
int AppFrameServices::GetAllowanceConfig(std::string* error, int32_t value, void* record) {
  CGameFrameConnect* c = Connect();
  return c ? c->GetAllowanceConfig(error, value, record) : 0;
}

// *amount is likewise left alone when there is no connection; give it a starting value if it is
// read regardless of the result.
int AppFrameServices::ClaimAllowance(std::string* error, int32_t a, int32_t b, int32_t* amount) {
  CGameFrameConnect* c = Connect();
  return c ? c->ClaimAllowance(error, a, b, amount) : 0;
}

int AppFrameServices::ClaimAllowance2(std::string* error, int32_t a, int32_t b, int32_t* amount) {
  CGameFrameConnect* c = Connect();
  return c ? c->ClaimAllowance2(error, a, b, amount) : 0;
}

int AppFrameServices::ClaimSilverReward(std::string* error, int32_t value) {
  CGameFrameConnect* c = Connect();
  return c ? c->ClaimSilverReward(error, value) : 0;
}

// This and the next method run the other way: they carry the outcome of an allowance request to
// the application, and it is dropped if there is none.
void AppFrameServices::OnAllowanceConfigReply(int ok, const std::string& error) {
  if (CGameFrameApp* app = GetApp()) app->OnAllowanceConfigReply(ok, error);
}

void AppFrameServices::OnAllowanceClaimReply(int ok, const std::string& error, int amount) {
  if (CGameFrameApp* app = GetApp()) app->OnAllowanceClaimReply(ok, error, amount);
}

void AppFrameServices::ReportLeaveToHall() {
  // The window handle comes from the same application object that does the reporting, so one null
  // test covers both.
  if (CGameFrameApp* app = GetApp()) app->ReportToHall(app->GetMainWindowHandle());
}

void AppFrameServices::DropConnection() {
  if (CGameFrameApp* app = GetApp()) app->DropLink();
}

void AppFrameServices::StopCommThread() {
  if (CGameFrameApp* app = GetApp()) app->StopCommThread();
}

void AppFrameServices::OpenUrlInBrowser(const std::string& url, int sign) {
  if (CGameFrameApp* app = GetApp()) app->OpenUrlInBrowser(url, sign);
}

int AppFrameServices::SendUrlToHall(const std::string& text, int number) {
  CGameFrameApp* app = GetApp();
  return app ? app->SendUrlToHall(text, number) : 0;
}

void AppFrameServices::AskHallForPlayerDetail(int user_id) {
  if (CGameFrameApp* app = GetApp()) app->RequestHallPlayerDetail(user_id);
}

plat::HWND AppFrameServices::GetMainWindowHandle() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetMainWindowHandle() : 0;
}

void AppFrameServices::CloseMainWindowAfterLeave() {
  CGameFrameApp* app = GetApp();
  // The mark is set before the close is requested, so the window already knows the table was left
  // when it handles the close. The request is made even if no window object was found.
  if (CGameFrameWnd* window = app ? app->GetMainWindow() : nullptr) window->MarkLeftTable();
  PostCloseToMainWindow();
}

plat::RECT AppFrameServices::GetWorkArea() {
  // The screen less what the desktop's panels reserve, where the window is.
  if (const std::optional<plat::PixelRect> area = plat::GetScreenUsableArea(GetMainWindowHandle()))
    return plat::RECT{area->left, area->top, area->right, area->bottom};
  // With no usable area known, the whole screen counts from its origin: a screen of 1920 x 1080
  // gives 0, 0, 1920, 1080.
  const plat::ScreenSize size = plat::GetScreenSize();
  return plat::RECT{0, 0, size.width, size.height};
}

#undef APP_OR
