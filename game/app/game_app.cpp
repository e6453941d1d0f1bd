#include "game/app/game_app.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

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

namespace {

// Beside the game ini: what the last run could not write of its settings.
// One block, taken at start, so that a disk full by the exit still holds the word.
constexpr size_t kUnsavedNoteRoom = 4096;
std::string UnsavedNotePath(const std::string& ini) { return ini + ".unsaved"; }

}  // namespace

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
  TellUnsavedSettings();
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

void CGameApp::TellUnsavedSettings() {
  const std::string note = UnsavedNotePath(GetGameIniPath());
  if (const std::optional<std::string> kept = plat::ReadWholeFile(note)) {
    const std::string said = kept->substr(0, kept->find('\0'));
    if (!said.empty()) {
      QrxLog("the last run: %s", said.c_str());
      ShowStartupMessageBox("上次退出时" + said, plat::MB_OK | plat::MB_ICONWARNING);
    }
  }
  // Taken while the disk has room: a run that ends without a word (killed)
  // leaves it blank.
  if (!plat::WriteWholeFile(note, std::string(kUnsavedNoteRoom, '\0')))
    QrxLog("no room for a note of unsaved settings at %s", note.c_str());
}

void CGameApp::WriteGameSettings() {
  const std::string ini = GetGameIniPath();
  const std::string note = UnsavedNotePath(ini);
  errno = 0;
  if (settings_.Write(ini)) {
    (void)plat::RemoveFile(note);
    return;
  }
  // A settings file that cannot be written loses this run's changes only,
  // and the user is told which and why, now and at the next start, as the
  // window may be gone by now.
  const int error = errno;
  const std::string text = "游戏设置没有保存到" + ini + "：" + (error ? plat::FileErrorText(error) : "无法写入") + "。";
  QrxLog("%s", text.c_str());
  std::fprintf(stderr, "wvbn: %s\n", plat::GbkToUtf8(text).c_str());
  if (!plat::OverwriteFileStart(note, text.substr(0, kUnsavedNoteRoom - 1)))
    QrxLog("the note for the next start could not be written to %s either", note.c_str());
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
