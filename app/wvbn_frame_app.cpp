/*
 * Brings the client up in a fixed order: server connection, base start-up, main window. A step
 * that fails makes InitInstance return false and skips the rest. Offline, no secrets are read and
 * connect_ stays null.
 */
#include "app/wvbn_frame_app.h"

#include "app/wvbn_frame_board.h"
#include "engine/objects/game_object_factory.h"
#include "frame/core/game_frame_wnd.h"
#include "net/qrx_log.h"
#include "platform/message_box.h"
#include "platform/secrets.h"

CWvbnFrameApp::CWvbnFrameApp() : CGameFrameApp("wvbn", kDefaultPort, 4, 0) {}

CWvbnFrameApp::~CWvbnFrameApp() = default;

bool CWvbnFrameApp::InitInstance() {
  if (!IsOffline()) {
    std::string error;
    auto secrets = plat::LoadSecrets(plat::DefaultSecretsPath(), &error);
    if (!secrets) {
      QrxLogInit("Game", 0);
      QrxLog("secrets.ini: %s", error.c_str());
      ShowStartupMessageBox("缺少密钥文件secrets.ini，无法连接游戏服务器。", plat::MB_OK | plat::MB_ICONSTOP);
      return false;
    }
    // Made before the base InitInstance runs, so GetConnect() already returns it there.
    connect_ = std::make_unique<QrxConnection<CGameFrameConnect>>(*secrets, nullptr, 0, 0, 0);
  }
  if (!CGameFrameApp::InitInstance()) return false;
  if (!CreateMainWindow()) return false;
  // Comes last because the message goes to the window created just above.
  if (IsOffline()) PostToMainWindow(WM_FRAME_START, 0, 0);
  return true;
}

int CWvbnFrameApp::ExitInstance() {
  // Null when offline or when the secrets did not load.
  if (connect_) connect_->Disconnect();
  return CGameFrameApp::ExitInstance();
}

SceneObject* CWvbnFrameApp::CreateFrameBoard() { return new CWvbnFrameBoard; }

std::unique_ptr<CGameFrameWnd> CWvbnFrameApp::NewMainWindow() {
  auto window = std::make_unique<CGameFrameWnd>(this);
  window->SetObjectFactory(std::make_unique<GameObjectFactory>());
  return window;
}
