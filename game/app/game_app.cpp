#include "game/app/game_app.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/objects/engine_object.h"
#include "engine/objects/game_object_factory.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "game/app/game_connect.h"
#include "game/app/game_notify.h"
#include "game/app/game_view_hooks.h"
#include "game/frame/game_frame.h"
#include "game/frame/main_frame.h"
#include "net/qrx_log.h"
#include "net/qrx_socket.h"
#include "platform/display/message_box.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "platform/text/text_codec.h"

CGameApp* GetGameApp() { return dynamic_cast<CGameApp*>(GetApp()); }

CGameApp::CGameApp() : notify_(std::make_unique<CGameNotify>(this)) {}

CGameApp::~CGameApp() {
  // The connection's worker stops before the handler it reports goes.
  connect_.reset();
}

CGameConnect* CGameApp::game_connect() const { return connect_.get(); }

CGameFrameConnect* CGameApp::GetConnect() { return connect_.get(); }

CGameFrameNotify* CGameApp::GetNotify() { return notify_.get(); }

bool CGameApp::MakeConnection() {
  std::string error;
  auto secrets = plat::LoadSecrets(plat::DefaultSecretsPath(), &error);
  if (!secrets) {
    QrxLogInit("Game", 0);
    QrxLog("secrets.ini: %s", error.c_str());
    ShowStartupMessageBox("缺少密钥文件secrets.ini，无法连接游戏服务器。", plat::MB_OK | plat::MB_ICONSTOP);
    return false;
  }
  connect_ = std::make_unique<QrxConnection<CGameConnect>>(*secrets);
  connect_->SetNotifyStateSource(notify_.get());
  return true;
}

void CGameApp::PresetOfflineHallFields() {
  HallCommandLine line = GetHallCommandLine();
  line.user_id = 0;
  line.hall_number = 1;
  line.game_id = 30;
  line.hall_room_id = 0;
  line.table_no = 0;
  line.chair = 0;
  line.hall_window = 0;
  line.look_on = 0;
  line.self_start = 0;
  line.host = "127.0.0.1";
  line.title = kReplayTitle;
  SetHallCommandLine(line);
}

bool CGameApp::InitInstance() {
  RegisterReplayFileType();
  ReadGameSettings();
  DetectReplayCommandLine();
  if (!MissingReplayFile().empty()) {
    ShowStartupMessageBox("录像文件不存在：\r\n" + MissingReplayFile(), plat::MB_OK | plat::MB_ICONSTOP);
    return false;
  }
  if (IsOffline()) PresetOfflineHallFields();
  else if (!connect_ && !MakeConnection()) return false;
  if (!CGameFrameApp::InitInstance()) return false;
  if (!CreateMainWindow()) return false;
  if (IsReplayMode()) {
    SetPlayerCount(4);
    PostStartMessage();
  }
  return true;
}

void CGameApp::PostStartMessage() { PostToMainWindow(WM_FRAME_START, 0, 0); }

int CGameApp::ExitInstance() {
  WriteGameSettings();
  if (connect_) connect_->Disconnect();
  return CGameFrameApp::ExitInstance();
}

void CGameApp::ReadGameSettings() { settings_.Read(GetGameIniPath()); }

void CGameApp::WriteGameSettings() {
  const std::string ini = GetGameIniPath();
  errno = 0;
  if (settings_.Write(ini)) return;
  // A settings file that cannot be written loses this run's changes only,
  // and the user is told which and why.
  const int error = errno;
  const std::string text = "游戏设置没有保存到" + ini + "：" + (error ? plat::FileErrorText(error) : "无法写入") + "。";
  QrxLog("%s", text.c_str());
  std::fprintf(stderr, "wvbn: %s\n", plat::GbkToUtf8(text).c_str());
  // A session that is ending waits for nobody's answer.
  if (!IsEndingOnSignal()) ShowStartupMessageBox(text, plat::MB_OK | plat::MB_ICONWARNING);
}

void CGameApp::ArrangeTable() {
  if (GameViewHooks* view = GetGameView()) view->ArrangeTable();
}

void CGameApp::StoreGameResult(const void* body, size_t size) {
  GameResultRecord record{};
  if (body) std::memcpy(&record, body, std::min(size, sizeof(record)));
  ApplyGameResult(record);
}

void CGameApp::RefreshMatchList() {
  if (EngineObject* bar = FindBar("MatchListBar")) bar->Refresh();
}

void CGameApp::BringMainWindowToFront() {
  // The display service cannot raise a window over others; the taskbar
  // entry asks for the user's attention instead.
  if (plat::HWND window = GetMainWindowHandle()) FlashIfInactive(window);
}

void CGameApp::DebugTrace(const char* format, ...) {
  static const bool enabled = std::getenv("QP_DEBUG_TRACE") != nullptr;
  if (!enabled) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", text);
}

SceneObject* CGameApp::CreateFrameBoard() { return new (std::nothrow) CGameFrame; }

std::unique_ptr<CGameFrameWnd> CGameApp::NewMainWindow() {
  auto window = std::make_unique<CMainFrame>(this);
  window->SetObjectFactory(std::make_unique<GameObjectFactory>());
  return window;
}
