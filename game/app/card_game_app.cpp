/*
 * Gives the card game's answers to the frame: which replay the command line names, how a lost
 * network is shown, and what is recorded, sounded or printed. DetectReplayCommandLine sorts the
 * named file into replay_path_ or missing_replay_. Whatever concerns the table goes to the board's
 * GameViewHooks, which is looked up anew at each use and passed over when there is none.
 */
#include "game/app/card_game_app.h"

#include <cctype>

#include "engine/objects/engine_object.h"
#include "frame/core/app/frame_helpers.h"
#include "game/app/auto_game.h"
#include "game/app/game_view_hooks.h"
#include "net/qrx_log.h"
#include "net/system_helpers.h"
#include "platform/display/display_backend.h"
#include "platform/files/file_type_registry.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_name.h"
#include "platform/text/text_codec.h"

namespace {

constexpr size_t kProgramPathMax = 260;

// Takes blanks off both ends, other white space stays. Text of blanks alone becomes empty; without
// that early return, substr would be given npos as its start and throw.
void Trim(std::string* text) {
  size_t start = text->find_first_not_of(' ');
  if (start == std::string::npos) {
    text->clear();
    return;
  }
  size_t end = text->find_last_not_of(' ');
  *text = text->substr(start, end - start + 1);
}

// The type name alone is enough for a removal; WriteFileAssociation fills in the rest.
plat::FileTypeAssociation Association(const std::string& type_name) {
  plat::FileTypeAssociation type;
  type.type_name = type_name;
  return type;
}

}  // namespace

CCardGameApp::CCardGameApp() : CGameFrameApp("wvbn", 21264, 4, 0),
      stand_in_recording_(ReadAutoGameSetting().on || LocalRecordingAsked()) {}

CCardGameApp::~CCardGameApp() = default;

void CCardGameApp::RegisterReplayFileType() {
  std::string icon = GetHallPath() + kReplayIcon;
  if (!WriteFileAssociation(kReplayExtension, kReplayTypeName, kReplayTypeText, icon))
    QrxLog("存盘文件类型无法登记");
}

void CCardGameApp::UnregisterReplayFileType() { RemoveFileAssociation(kReplayTypeName); }

bool CCardGameApp::WriteFileAssociation(const std::string& extension, const std::string& type_name,
                                        const std::string& description, const std::string& icon_path) {
  plat::FileTypeAssociation type = Association(type_name);
  type.extension = extension;
  // The frame's strings are GBK, so the description is turned into UTF-8 and the paths go through
  // ToNativePath before the platform gets them.
  type.description = plat::GbkToUtf8(description);
  type.icon_path = plat::ToNativePath(icon_path);
  type.command = {plat::ToNativePath(GetHallPath() + kReplayerProgram)};
  type.window_class = plat::kWindowClass;
  return plat::RegisterFileType(type);
}

bool CCardGameApp::RemoveFileAssociation(const std::string& type_name) {
  return plat::UnregisterFileType(Association(type_name));
}

std::string CCardGameApp::GetProgramPath() { return plat::ProgramFolder() + plat::ProgramFileName(); }

std::string CCardGameApp::GetProcessCommandLine() {
  std::string line = GetProgramPath();
  std::string rest = GetCommandLineText();
  if (!rest.empty()) line += " " + rest;
  return line;
}

std::optional<std::string> CCardGameApp::CommandLineFile() {
  std::string line = GetProcessCommandLine();
  // Quotes become blanks, so that a quoted path is left bare once trimmed. Blanks inside the path
  // stay, and everything after the program counts as one file name, not as several arguments.
  for (char& c : line)
    if (c == '"') c = ' ';
  Trim(&line);
  std::string program = GetProgramPath().substr(0, kProgramPathMax);
  if (program.empty() || line.find(program) == std::string::npos) return std::nullopt;
  // Cut by length, which relies on the program standing first in the line. With "/g/wvbn
  // /r/a.qprep" the program is 7 characters long, the rest " /r/a.qprep", and the trimmed result
  // "/r/a.qprep". With no arguments the result is an empty string, not nullopt.
  std::string rest = line.size() > program.size() ? line.substr(program.size()) : std::string();
  Trim(&rest);
  return rest;
}

void CCardGameApp::DetectReplayCommandLine() {
  // Cleared first, so that a second call does not go on reporting the name an earlier one found
  // missing.
  missing_replay_.clear();
  const std::optional<std::string> file = CommandLineFile();
  if (!file) return;
  const std::string& rest = *file;
  if (!PathExists(rest.c_str(), 0)) {
    // Six is the length of ".qprep"; a shorter name leaves the tail empty and matches nothing. The
    // tail is lowered before the comparison, so a missing "GAME.QPREP" is reported too. Other
    // missing names are dropped.
    std::string tail = rest.size() >= 6 ? rest.substr(rest.size() - 6) : std::string();
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".qprep") missing_replay_ = rest;
    return;
  }
  if (rest.size() >= 5 && rest.compare(rest.size() - 5, 5, "qprep") == 0) SetReplayMode(1);
  replay_path_ = rest;
}

void CCardGameApp::ShowNetworkLost() {
  if (IsOffline()) return;
  // The table is held before the notice appears; OnNetworkBack lets it go again, so the two calls
  // must stay a pair.
  if (GameViewHooks* view = GetGameView()) view->HoldTable();
  SetRelaunchOnExit(1);
  // Its end gives the link up without a leave; the server hearing again takes it back.
  ShowLinkLostNotice("您的网络出现了异常，请重新登录大厅。", GetNetworkLostSeconds(), 0, nullptr);
}

int CCardGameApp::GetNetworkLostSeconds() {
  // Tests stall the link for seconds, not for the user's ten.
  const int seconds = plat::GetPrivateProfileInt("Test", "NetworkLostSeconds", 10, GetGameIniPath());
  // Only 1 to 10 is taken from the ini file: 3 stays 3, while 0, -1 and 11 all give 10.
  return seconds > 0 && seconds <= 10 ? seconds : 10;
}

void CCardGameApp::OnNetworkBack() {
  TakeBackLinkLostNotice();
  if (GameViewHooks* view = GetGameView()) view->ReleaseTable();
}

void CCardGameApp::ClearReplayTable() {
  CGameFrameApp::ClearReplayTable();
  if (GameViewHooks* view = GetGameView()) {
    view->ClearTable();
    view->ResetGameView();
  }
}

void CCardGameApp::SettleReplayTable() {
  if (GameViewHooks* view = GetGameView()) view->SettleTable();
}

void CCardGameApp::ObserveShown(const char* kind, const std::string& text) {
  const AutoGameSetting automatic = ReadAutoGameSetting();
  // A "match result" is printed in every automatic game, the other kinds only when an action list
  // was given.
  if (!automatic.on || (!automatic.observe && std::string(kind) != "match result")) return;
  std::string plain;
  // Each line break character becomes a blank, so that one call prints one line, which a reader
  // can take by its prefix.
  for (char c : text) plain += c == '\r' || c == '\n' ? ' ' : c;
  PrintAutoGameLine(std::string(kind) + ": " + plain);
}

int CCardGameApp::IsRecordingEnabled() { return stand_in_recording_ ? CGameFrameApp::IsRecordingEnabled() : 0; }

// The sound switch is tested here only; a direct call of PlaySoundResourceNow plays whatever the
// switch says.
void CCardGameApp::PlayResourceSound(int resource_id, uint32_t flags) {
  if (IsSoundEffectOn()) PlaySoundResourceNow(resource_id, flags);
}

void CCardGameApp::PlaySoundResourceNow(int resource_id, uint32_t flags) {
  PlaySoundResource(resource_id, flags);
}

// Null both when there is no table board and when the board does not implement the hooks, so
// callers must test the result.
GameViewHooks* CCardGameApp::GetGameView() { return dynamic_cast<GameViewHooks*>(GetTableBoard()); }
