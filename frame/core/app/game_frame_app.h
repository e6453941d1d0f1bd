#pragma once
// The frame's application: start-up from the hall's command line (log,
// communication thread, connection and version check), the main window, the
// table-state model of the room and table, the hooks that request replies
// reach, the wait tip and the frame's boxes, and shut-down. The game's
// application derives from it and supplies the objects the frame asks for.
//
// Everything here runs on the UI thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "net/protocol/message_ids.h"
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/modules/engine_event.h"
#include "frame/core/connect/frame_notify_host.h"
#include "frame/core/hall/hall_records.h"
#include "frame/core/replay/replay_host.h"
#include "frame/core/app/table_state_model.h"
#include "platform/messages/application.h"
#include "platform/messages/window.h"

class CGameCommThread;
class CHallConnection;
class CGameFrameConnect;
class CGameFrameNotify;
class CGameFrameWnd;
class EngineObject;
class FrameBoardHooks;
class SceneObject;

// Private messages of the frame window.
constexpr plat::UINT WM_FRAME_START = 0x85B1;
constexpr plat::UINT WM_FRAME_URL_OPENED = 0x8618;  // lParam: the browser worker's context
constexpr plat::UINT WM_FRAME_END_SESSION = 0x8619;  // the session or a signal ends the program
constexpr plat::UINT WM_FRAME_SERVER_SILENT = 0x861A;  // a request found the server not answering
constexpr plat::UINT WM_FRAME_SERVER_BACK = 0x861B;    // a reply came after a silence

// The hall's window messages the start-up posts.
constexpr plat::UINT WM_HALL_GAME_WINDOW = kHallMsgTableWindow;   // wParam: main window, lParam: own table
constexpr plat::UINT WM_HALL_MATCH_WINDOW = kHallMsgMatchWindow;  // wParam: main window, lParam: own user id

// Status codes the frame reports to the hall, and the record kinds they go with.
constexpr uint32_t kHallStatusFailed = 0;
constexpr uint32_t kHallRecordStatus = kHallDataStatus;
constexpr uint32_t kHallRecordStatusLost = kHallDataStatusLost;
constexpr size_t kHallStatusRecordSize = sizeof(HallStatusRecord);

// Frame-board commands of the side-panel bars.
constexpr uint32_t CMD_ADVERT_REFRESH = 80000054;
constexpr uint32_t CMD_USER_LIST_REFRESH = 80000055;
constexpr uint32_t CMD_USER_LIST_RELOAD = 80000056;
constexpr uint32_t CMD_CHAT_APPEND_LINE = 80000057;
// To the advert bar: open its start page; give its page a command (parameter 1: the text).
constexpr uint32_t CMD_ADVERT_START_PAGE = 19840406;
constexpr uint32_t CMD_ADVERT_PAGE_COMMAND = 19840407;
constexpr uint32_t CMD_OFFER_SAFE_BOX = 80000082;
// To the side-panel layer and the table board: the standings were sorted.

class CGameFrameApp : public plat::Application, public CTableStateModel, public FrameNotifyHost {
 public:
  static constexpr int kCommColours = 7;

  CGameFrameApp(std::string short_name, int default_port, int version_major, int version_minor);
  ~CGameFrameApp() override;

  // plat::Application.
  [[nodiscard]] bool InitInstance() override;
  int ExitInstance() override;

  // Table entry.
  virtual int EnterTable();
  virtual int EnterMatch();
  virtual int EnterGame();
  virtual int CreateMainWindow();
  // The frame's main board, made by the frame interface or the game; null here.
  virtual SceneObject* CreateFrameBoard() { return nullptr; }
  int GetChairCount() override { return 0; }
  virtual CGameFrameNotify* GetNotify() { return nullptr; }
  virtual CGameFrameConnect* GetConnect() { return nullptr; }
  virtual void* GetAuxObject() { return nullptr; }
  virtual void* GetTableInfoBuffer() { return nullptr; }
  virtual void* GetStateBuffer() { return nullptr; }
  // The two buffers' sizes in bytes: replies are copied into them no further.
  virtual size_t GetTableInfoBufferSize() { return 0; }
  virtual size_t GetStateBufferSize() { return 0; }
  CGameInfoBase* GetGameInfo() override { return nullptr; }
  virtual void PlayResourceSound(int /*resource_id*/, uint32_t /*flags*/) {}
  virtual int IsResourceSoundOff() { return 0; }
  // The main window's root object, and the two boards under it.
  virtual SceneObject* GetFrameBoard();
  virtual EngineObject* GetTableBoard();
  virtual EngineObject* GetSystemBarLayer();
  virtual int GetAuxValue(const char* /*text*/) { return 0; }
  virtual void GetTableView() {}

  // Reply hooks of the table and match entry.
  virtual void OnEnterReplyWaiting(const void* data, int32_t length);
  virtual void OnEnterReplyPlaying(const void* data, int32_t length);
  virtual void OnEnterReplyState(const void* data, int32_t length);
  virtual void OnMatchReplyResult(const void* data, int32_t length);
  virtual void OnMatchReplyNoSignUp(const void* data, int32_t length);
  virtual void OnMatchReplyWashout(const void* data, int32_t length);
  virtual void OnMatchReplyEnded(const void* data, int32_t length);
  virtual void OnMatchReplyLate(const void* data, int32_t length);
  virtual void OnMatchReplyStarted(const void* data, int32_t length);
  virtual void OnMatchReplySystemCancel(const void* data, int32_t length);
  virtual void OnMatchReplySelfCancel(const void* data, int32_t length);
  virtual void OnMatchReplyWaitCheck(const void* data, int32_t length);
  virtual void OnMatchReplyRejected(const void* data, int32_t length);
  // `text` ends at `length` whether or not it has a zero.
  virtual void OnCloseWithText(const char* text, int32_t length);

  // Replies 210541 and 210542 of the table requests: body word 2 is the
  // carried silver, word 3 the room's limit.
  virtual void OnSilverBelowMinimum(const void* data, int32_t length);
  virtual void OnSilverAboveMaximum(const void* data, int32_t length);
  virtual void OnAllowanceConfigReply(int ok, const std::string& error);
  virtual void OnAllowanceClaimReply(int ok, const std::string& error, int amount);

  virtual void SetReplayMode(int flag);
  // The replay board's host: this application.
  ReplayHost* GetReplayHost();
  // Before a replay plays again from its first step: no player, no chat line
  // and no game data of what played before is left. The game clears its table.
  virtual void ClearReplayTable();
  // During a seek, after each step: the game finishes what its table still animates.
  virtual void SettleReplayTable() {}
  virtual int IsRecordingEnabled();
  int GetTableHeadValue() const override;
  virtual int IsReplayMode() const { return replay_mode_; }
  virtual int IsExtraOptionBit18();
  // Starts the program again with the command line as it stands now.
  virtual int RelaunchSelf();
  virtual void LeaveGame();
  virtual std::string GetPortraitDir();
  virtual std::string GetCharacterDir(int number);

  // The side-panel bars' refresh commands.
  void PostAdvertRefresh() override;
  // The advert bar opens its start page; its page runs a command.
  void NavigateAdvert();
  virtual void RunAdvertPageCommand(const char* text);
  void PostUserListRefresh() override;
  void PostUserListReload() override;
  // The model's changes passed on to the frame board.
  void ForwardSilverChanged(const void* body, size_t size) override;
  void ForwardRecharge(const void* body, size_t size) override;
  void ForwardChairRecords(const void* names, size_t size) override;
  // The standings list and the table board hear of new standings; the
  // player detail board asks again for what it shows.
  void SendStandingsChanged() override;
  void RefreshPlayerDetail() override;
  void RefreshPlayerDetailOf(int user_id) override;

  // Start-up and its pieces.
  int ConnectGameServer();
  void CloseConnection();
  int StartCommThread();
  void StopCommThread();
  CGameCommThread* GetCommThread() const { return comm_thread_.get(); }

  // The wait tip: shown with the text, or hidden; the styled form passes a
  // number of seconds after which the tip hides itself.
  void ShowWaitTip(std::string_view text, int show);
  void ShowWaitTipStyled(std::string_view text, int style);
  void SetRelaunchOnExit(int flag) { relaunch_on_exit_ = flag; }
  int IsRelaunchOnExit() const { return relaunch_on_exit_; }
  void SetOffline(int flag) { offline_ = flag; }
  int IsOffline() const { return offline_; }
  int IsSmallScreen() const { return small_screen_; }
  void SetLostDuringGame(int flag) { lost_during_game_ = flag; }
  // A request or the turn clock found the server not answering: the first
  // time since the server was last heard, the user is told (ShowNetworkLost,
  // from the message loop when there is a main window, as the finding may be
  // deep in a request or a clock tick). Anything heard from the server ends it.
  void OnServerNotAnswering(uint32_t request_id);
  void OnServerHeard();
  bool IsServerSilent() const { return server_silent_; }
  // Counts what was heard from the server, for watches that compare.
  uint32_t ServerHeardCount() const { return server_heard_count_; }
  // The user's word that the network fails: nothing in the bare frame.
  virtual void ShowNetworkLost() {}
  // The server was heard after a silence that the user was told of: the word
  // is taken back and the game goes on where it stands. Run before what was
  // heard is handled (from the message loop when a reply ended the silence).
  void TakeBackNetworkLost();
  virtual void OnNetworkBack() {}
  // Whether the user was told of the current silence and not yet told otherwise.
  bool IsNetworkLostShown() const { return network_lost_shown_; }
  void SetNetworkLostShown(bool shown) { network_lost_shown_ = shown; }
  // The seconds a turn told now has left: what the server sent while the link
  // was silent may be as old as the silence, so right after it a turn counts
  // from the silence's start and never shows more than the server allows.
  int TurnSecondsLeft(int seconds) const;
  // What the server sent while the link stood still comes at once when it
  // moves again: a gap longer than this between packets, or this long since
  // then, and what comes is live.
  static constexpr uint32_t kCatchUpGapMs = 250;
  static constexpr uint32_t kCatchUpMs = 2000;
  // The link is given up: closed without a leave, as a crash or SIGTERM
  // leaves it, so the server plays on for the user and keeps his chair.
  void DropLink();

  // The frame's boxes and the chat's system lines.
  void ShowSystemMessage(const std::string& markup);
  // What the user is shown in a notice box or a system line: nothing here;
  // the game reports it in its automatic mode.
  virtual void ObserveShown(const char* /*kind*/, const std::string& /*text*/) {}
  void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                      int style, const char* face);
  void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face);
  // The notice of a silent link (its end leaves as a drop), and its taking back.
  void ShowLinkLostNotice(const std::string& text, int seconds, int style, const char* face);
  void TakeBackLinkLostNotice();
  void ShowTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                   const char* face, const char* ok_image, const char* cancel_image);

  // The hall.
  int ParseHallCommandLine();
  virtual void StartGameHall();
  // Tells the communication thread and the hall which window is the main one.
  void NotifyHallWindow(plat::HWND window);
  void ReportToHall(uint32_t status);
  // The hall link: the main window and the wait tip published for the hall
  // window of the command line, with the hall key of secrets.ini (or the given
  // key block); the hall window is watched and its end ends the program.
  int OpenHallLink();
  int OpenHallLink(const std::array<uint8_t, 128>& hall_key, const std::array<uint8_t, 16>& allowlist_key);
  void CloseHallLink();
  CHallConnection* GetHallConnection() const { return hall_link_.get(); }
  // The text (at most 255 bytes) for the hall to open; 0 without the hall window.
  int SendUrlToHall(const std::string& text, int number);
  // Asks the hall for a sign and waits for it at most 6 s; empty on failure.
  std::string RequestHallSign();
  // The url with "uid=..&sign=.." when `sign` is set and the url is an http or
  // https URL of a host on the platform's allow list.
  std::string MakeSignedUrl(const std::string& url, int sign);
  // Opens an http or https URL in the user's browser on a worker thread.
  void OpenUrlInBrowser(const std::string& url, int sign);
  // Opens a folder of this machine (native path) in the desktop's file
  // manager the same way: a failure is told with the folder and why.
  void OpenFolderOutside(const std::string& folder);
  // The key of the allow-list file (from secrets.ini, set with the hall link).
  const std::array<uint8_t, 16>& GetAllowListKey() const { return allowlist_key_; }
  // Posts to the first window of the hall's class.
  int PostToGameHall(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
  // The hall's part of notification 211025, and the request for a player's
  // details (the hall answers with the player's record).
  int PostHallNotice(int32_t word);
  int RequestHallPlayerDetail(int user_id);
  int RunSelfWithArg(const std::string& text);
  int ShowPrevRoom(int unused = 0);
  int ShowNextRoom(int unused = 0);
  // The neighbouring room the user may move to, or -1.
  int FindAdjacentRoom(int previous);
  int SwitchRoom(int target_room_id);
  void EncodeHallData(size_t length, const void* input, void* output) const;
  void DecodeHallData(size_t length, const void* input, void* output) const;
  // A record the hall copied to the main window, still encoded; 1 when taken.
  plat::LRESULT OnHallRecord(uint32_t kind, const void* data, size_t size);
  // The browser worker is done with its context (0x8618): the wait tip goes,
  // and a page that did not open is told to the user with its address.
  void OnUrlOpened(plat::LPARAM context);
  // A message box with the address (never signed) and why it did not open.
  void TellUrlNotOpened(const std::string& url, const std::string& why, bool folder = false);
  // The frame board's part of a looker-on the hall announced and of a
  // player's details the hall sent.
  virtual void OnHallLookerOnEntered(const PlayerRecord& player);
  virtual void OnHallPlayerDetail(const PlayerRecord& player);
  // The hall says a player of the table left: the game ends.
  virtual void OnHallPlayerLeft(const HallLeaveRecord& record);
  void SetCloseOnLeave(int flag) { close_on_leave_ = flag; }

  // What the notification handlers reach (FrameNotifyHost).
  CTableStateModel* GetNotifyModel() override { return this; }
  CGameInfoBase* GetNotifyGameInfo() override { return GetGameInfo(); }
  EngineObject* GetNotifyFrameBoard() override;
  FrameBoardNotifyHooks* GetNotifyBoardHooks() override;
  EngineObject* GetNotifyTableBoard() override { return GetTableBoard(); }
  EngineObject* GetNotifyBarLayer() override { return GetSystemBarLayer(); }
  bool HasMainWindow() override { return GetMainWindow() != nullptr; }
  int IsNotifyGamePlaying() override { return IsGamePlaying(); }
  void SetNotifyGamePlaying() override { SetGamePlaying(); }
  void NotifySystemMessage(const std::string& markup) override { ShowSystemMessage(markup); }
  void NotifyNoticeBox(const std::string& text, int seconds, int style, const char* face) override {
    ShowNoticeBox(text, seconds, style, face);
  }
  void NotifyTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                     const char* face, const char* ok_image, const char* cancel_image) override {
    ShowTextBox(text, url, sign, seconds, style, face, ok_image, cancel_image);
  }
  void NotifyPlainMessageBox(const std::string& text) override;
  void NotifyCloseConnection() override { CloseConnection(); }
  void NotifyHideWaitTip() override { ShowWaitTip("", 0); }
  void NotifySetCloseOnLeave(int flag) override { SetCloseOnLeave(flag); }
  void NotifyOwnLeaveAgreed() override;
  void NotifyHallForward(int32_t user_id) override;
  uint32_t NotifyTickCount() override;
  int IsCloseOnLeave() const { return close_on_leave_; }

  int GetVersionMajor() const { return version_major_; }
  int GetVersionMinor() const { return version_minor_; }
  const std::string& GetGameShortName() const { return short_name_; }
  int GetDefaultPort() const { return default_port_; }
  int32_t GetVersionReplyMajor() const { return version_reply_[0]; }
  int32_t GetVersionReplyMinor() const { return version_reply_[1]; }
  CGameFrameWnd* GetMainWindow() const { return main_window_.get(); }
  // Any thread.
  plat::HWND GetMainWindowHandle() const { return main_hwnd_.load(); }
  // Any thread (the signal watcher's): the program ends now, as a drop from
  // the table, asking nobody; what it keeps (the settings) is written.
  void EndOnSignal();
  // Takes away what writes a kill cut short left beside the settings.
  void RemoveWriteLeftovers();
  bool IsEndingOnSignal() const { return ending_on_signal_.load(); }

  // Paths. The program folder ends with a separator.
  std::string GetModuleDir() const;
  std::string GetTempDir() const;
  std::string GetGameIniPath() const;
  std::string GetSkinIniPath() const;
  std::string GetHallIniPath() const;
  std::string GetUserDataPath() const;
  std::string GetAdvertUrl() const;
  std::string GetPayUrl() const;

  // [CommColors] of the skin.
  uint32_t GetAdvHeaderColor() const { return colours_[0]; }
  uint32_t GetAdvTextColor() const { return colours_[1]; }
  uint32_t GetAdvBkColor() const { return colours_[2]; }
  uint32_t GetAdvGridColor() const { return colours_[3]; }
  uint32_t GetPlayerViewHeaderColor() const { return colours_[4]; }
  uint32_t GetPlayerViewTextColor() const { return colours_[5]; }
  uint32_t GetTitleTextColor() const { return colours_[6]; }

 protected:
  // What the start-up and the boxes reach beyond the program; tests replace them.
  // The process's command line after the program's own name.
  virtual std::string GetCommandLineText();
  virtual int ShowStartupMessageBox(const std::string& text, uint32_t type);
  virtual void SleepMs(uint32_t ms);
  virtual int ScreenWidth();
  virtual int ScreenHeight();
  // Whether the hall's window is there, and the hall link's two sends; the
  // frame's bodies know no hall.
  virtual bool HallWindowExists();
  [[nodiscard]] virtual bool PostToHallWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
  virtual bool SendRecordToHall(uint32_t kind, plat::WPARAM wParam, const void* data, size_t size,
                                uint32_t timeout_ms);
  // Starting programs and opening the browser; the browser's answer is why
  // the page did not open (GBK), empty when it did.
  [[nodiscard]] virtual bool LaunchProgram(const std::vector<std::string>& argv);
  virtual std::string OpenUrlWithBrowser(const std::string& url);
  virtual std::string OpenFolderWithFileManager(const std::string& folder);
  // The hall window went away: the program ends.
  virtual void OnHallGone();
  // Makes the main window; the game's application makes its own class.
  virtual std::unique_ptr<CGameFrameWnd> NewMainWindow();
  // Posts a message to the main window (0 when there is none).
  bool PostToMainWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
  virtual FrameBoardHooks* GetFrameBoardHooks();
  // A bar under the side-panel layer by name, or null.
  EngineObject* FindBar(const char* name);
  void SendToBar(const char* name, uint32_t code);

 private:
  void ReadColours();
  // Publishes the main window and the wait tip that are not yet on the link.
  void JoinHallLink();
  // The table or match entry; a failure shows why for 2 s and closes the window.
  int EnterWith(int (CGameFrameConnect::*request)(std::string*), bool statistics);
  // The main window closes `ms` from now (at once without one).
  void CloseMainWindowLater(uint32_t ms, bool hide_tip);
  static constexpr uint32_t kEntryFailedCloseMs = 2000;
  // How long a program started again after a lost link tries to connect.
  static constexpr uint32_t kRestartConnectMs = 60000;
  static constexpr uint32_t kRestartRetryMs = 1000;
  static constexpr uint32_t kServerTextCloseMs = 5000;
  void ShowLimitBox(const void* data, int32_t length, bool below);
  void SetChairZeroWhenUnseated();

  int replay_mode_ = 0;
  int small_screen_ = 0;
  int offline_ = 0;
  int relaunch_on_exit_ = 0;
  bool server_silent_ = false;
  bool network_lost_shown_ = false;
  bool network_back_pending_ = false;
  uint32_t server_heard_count_ = 0;
  uint32_t last_heard_tick_ = 0;
  // The last word from the server before the silence, and when it was heard again.
  uint32_t silence_began_tick_ = 0;
  uint32_t silence_ended_tick_ = 0;
  bool catching_up_ = false;
  int32_t version_reply_[2] = {0, 0};
  int version_major_ = 0;
  int version_minor_ = 0;
  int default_port_ = 0;
  std::string short_name_;
  std::unique_ptr<CGameFrameWnd> main_window_;
  std::atomic<plat::HWND> main_hwnd_{0};
  int lost_during_game_ = 0;
  std::string skin_ini_;
  uint32_t colours_[kCommColours] = {};
  std::unique_ptr<CGameCommThread> comm_thread_;
  std::unique_ptr<CHallConnection> hall_link_;
  std::unique_ptr<ReplayHost> replay_host_;
  std::array<uint8_t, 16> allowlist_key_{};
  int close_on_leave_ = 1;
  bool log_open_ = false;
  std::atomic<bool> ending_on_signal_{false};
  // Opens a page or folder on a worker; its failure comes back to the main
  // window as WM_FRAME_URL_OPENED.
  void StartOpenWorker(std::string target, std::string shown, bool folder);
  // Browser launches still running on their own threads; they call back into
  // the application, so it is not taken apart before they are done.
  std::mutex url_opens_lock_;
  std::condition_variable url_opens_done_;
  int url_opens_ = 0;
};

// The process's one application object, or null.
CGameFrameApp* GetApp();
