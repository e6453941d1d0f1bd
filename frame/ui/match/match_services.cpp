/*
 * Gives the match screens their model and forwards their sign-up, give-up and entry requests to
 * the running application. The application is looked up again at each call and nothing here keeps
 * it, so a request made without one, or without its connection, returns 0.
 */
#include "frame/ui/match/match_services.h"

#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/ui/board/frame_services.h"

namespace {

MatchServices* g_installed = nullptr;

CGameFrameConnect* Connect() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetConnect() : nullptr;
}

}  // namespace

CTableStateModel* MatchServices::GetModel() { return GetApp(); }

// Goes through the virtual GetModel, so an installed object that overrides only the model changes
// this number too.
int MatchServices::GetTurnNumber() {
  const CTableStateModel* model = GetModel();
  return model ? model->GetMatchTurnNumber() : 0;
}

int MatchServices::SignUp() {
  CGameFrameConnect* connect = Connect();
  return connect ? connect->Request201231() : 0;
}

int MatchServices::GiveUp() {
  CGameFrameConnect* connect = Connect();
  return connect ? connect->Request201232() : 0;
}

int MatchServices::EnterMatch() {
  CGameFrameApp* app = GetApp();
  return app ? app->EnterMatch() : 0;
}

// The platform raises no window on its own: the taskbar entry flashes.
void MatchServices::BringMainWindowToFront() { GetFrameServices().FlashMainWindowIfInactive(); }

// An installed object must be taken out with SetMatchServices(nullptr) before it is destroyed,
// because only its address is kept.
MatchServices& GetMatchServices() {
  static MatchServices application;
  return g_installed ? *g_installed : application;
}

void SetMatchServices(MatchServices* services) { g_installed = services; }
