#pragma once
// What the frame's boards ask of the rest of the program: the application's
// state, the server requests they send, the hall and the browser, and the
// main window they move and size. One object serves the process: the
// application's (AppFrameServices) unless another is installed, as tests do.
// The bodies here are what a program without an application answers.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/modules/engine_event.h"
#include "frame/core/connect/game_frame_connect.h"
#include "platform/input/cursor_clip.h"
#include "platform/messages/win_messages.h"

class CGameInfoBase;
class GameFrameBoard;
struct PlayerRecord;

// The room options' answer that asks for a leave confirmation.

class FrameServices {
 public:
  virtual ~FrameServices() = default;

  // The application.
  virtual bool HasApp() { return false; }
  virtual std::string GetAppTitle() { return {}; }
  virtual uint32_t GetTitleTextColor() { return 0; }
  // The folder of a character's portraits, ending with a separator.
  virtual std::string GetCharacterDir(int /*character_id*/) { return {}; }
  virtual int IsOffline() { return 0; }
  virtual int IsReplayMode() { return 0; }
  virtual int IsRecordingEnabled() { return 0; }
  virtual int IsMatchRoom() { return 0; }
  virtual int IsMatchBeforeStart() { return 0; }
  virtual int IsLookOn() { return 0; }
  virtual int IsGamePlaying() { return 0; }
  virtual int IsSilverRoom() { return 0; }
  virtual uint32_t GetRoomOptions() { return 0; }
  virtual uint32_t GetRoomTypeFlags() { return 0; }
  virtual int CanRequestForcedExit() { return 0; }
  virtual CGameInfoBase* GetGameInfo() { return nullptr; }
  virtual const PlayerRecord* FindPlayer(int /*user_id*/) { return nullptr; }
  // A word of the game's table-info buffer; false when the buffer is shorter.
  virtual bool GetTableInfoWord(size_t /*index*/, int32_t* /*out*/) { return false; }
  // The shop's host (a setting) and the match's award page.
  virtual std::string GetShopHost() { return {}; }
  virtual std::string GetMatchAwardUrl() { return {}; }
  // The main window's frame board; the process's one by default.
  virtual GameFrameBoard* GetFrameBoard();
  // The table or match entry, once the hall's data is there.
  virtual int EnterTable() { return 0; }

  // Texts and boxes.
  virtual void ShowSystemMessage(const std::string& /*markup*/) {}
  virtual void ShowWaitTip(const std::string& /*text*/, int /*show*/) {}
  virtual void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                              int style, const char* face);
  virtual void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face);
  // What the user is shown in a dialog of its own (the application's ObserveShown).
  virtual void ObserveShown(const char* /*kind*/, const std::string& /*text*/) {}

  // Server requests, with the connection's reply conventions: 1 done, 0 not.
  // The room options' reply id (1030 time-out, 1031 no connection, 0 when
  // the request could not be sent).
  virtual uint32_t QueryRoomOptions() { return kReplyNoConnection; }
  // 1 when the server refused the leave; `error` then says why.
  [[nodiscard]] virtual int RequestLeaveChecked(std::string* /*error*/) { return 0; }
  virtual int RequestForcedExit(const std::string& /*reason*/) { return 0; }
  virtual int AnswerExitRequest(int32_t /*user_id*/, int32_t /*answer*/) { return 0; }
  virtual int Request201221() { return 0; }
  virtual int Request201161() { return 0; }
  virtual int Request201230(int32_t /*user_id*/) { return 0; }
  virtual int Request201302(std::string* /*error*/) { return 0; }
  // `record` holds 124 bytes.
  virtual int GetAllowanceConfig(std::string* /*error*/, int32_t /*value*/, void* /*record*/) { return 0; }
  virtual int ClaimAllowance(std::string* /*error*/, int32_t /*a*/, int32_t /*b*/, int32_t* /*amount*/) { return 0; }
  virtual int ClaimAllowance2(std::string* /*error*/, int32_t /*a*/, int32_t /*b*/, int32_t* /*amount*/) { return 0; }
  virtual int ClaimSilverReward(std::string* /*error*/, int32_t /*value*/) { return 0; }
  // What the application shows of the allowance replies.
  virtual void OnAllowanceConfigReply(int /*ok*/, const std::string& /*error*/) {}
  virtual void OnAllowanceClaimReply(int /*ok*/, const std::string& /*error*/, int /*amount*/) {}

  // Leaving: the hall hears of it, the communication thread stops.
  virtual void ReportLeaveToHall() {}
  // Closes the server connection without a leave request.
  virtual void DropConnection() {}
  virtual void StopCommThread() {}

  // Pages: the browser takes only http and https and signs only for the
  // platform's hosts; the hall opens what it is sent.
  virtual void OpenUrlInBrowser(const std::string& /*url*/, int /*sign*/) {}
  virtual int SendUrlToHall(const std::string& /*text*/, int /*number*/) { return 0; }
  // The hall shows a player's details.
  virtual void AskHallForPlayerDetail(int /*user_id*/) {}

  // The main window (the board moves and sizes it itself).
  virtual plat::HWND GetMainWindowHandle() { return 0; }
  virtual plat::RECT GetWorkArea();
  virtual bool GetMainWindowRect(plat::RECT* out);
  // Moves and sizes the window (a maximised one is restored first); a new
  // size reaches the engine as WM_SIZE.
  virtual void PlaceMainWindow(int x, int y, int width, int height);
  // The window fills the work area as the desktop's maximised state, which
  // every window manager knows how to restore (a window merely sized to the
  // screen may be taken for a full-screen one).
  virtual void MaximizeMainWindow();
  virtual bool IsMainWindowMaximized();
  // The desktop's icon of the main window: B, G, R, A bytes, rows top-down.
  virtual void SetMainWindowIcon(const uint8_t* pixels, int width, int height);
  virtual void MinimizeMainWindow();
  virtual bool GetCursorPos(plat::POINT* out);
  virtual void PostCloseToMainWindow();
  // The table is left: the main window closes without asking again.
  virtual void CloseMainWindowAfterLeave() { PostCloseToMainWindow(); }
  virtual void FlashMainWindowIfInactive();
};

// The process's services: the installed ones, or the defaults.
FrameServices& GetFrameServices();
// Not owned; nullptr goes back to the defaults.
void SetFrameServices(FrameServices* services);
