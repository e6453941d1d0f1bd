/*
 * Declares the implementation of FrameServices that boards use while the real application runs.
 * Boards hold to the base interface, and the calls here go to the application, its connection or
 * its main window. The class has no data members, so its objects carry no state and need no set-up
 * order.
 */
#pragma once
// The frame services of a running program: the application object, its
// connection and its main window answer what the boards ask.
#include "frame/ui/board/frame_services.h"

// Forward declarations are enough because only a pointer is named below, which spares files
// including this header the application and connection headers.
class CGameFrameApp;
class CGameFrameConnect;

class AppFrameServices : public FrameServices {
 public:
  // Lets a caller tell "no application" from a real 0 or empty answer, which the getters below
  // cannot express.
  bool HasApp() override;
  std::string GetAppTitle() override;
  uint32_t GetTitleTextColor() override;
  std::string GetCharacterDir(int character_id) override;
  int IsOffline() override;
  int IsReplayMode() override;
  int IsRecordingEnabled() override;
  int IsMatchRoom() override;
  int IsMatchBeforeStart() override;
  int IsLookOn() override;
  int IsGamePlaying() override;
  int IsSilverRoom() override;
  void ObserveShown(const char* kind, const std::string& text) override;
  uint32_t GetRoomOptions() override;
  uint32_t GetRoomTypeFlags() override;
  int CanRequestForcedExit() override;
  CGameInfoBase* GetGameInfo() override;
  const PlayerRecord* FindPlayer(int user_id) override;
  // `index` counts 4-byte words. False means the word lies outside the table info or there is
  // none.
  bool GetTableInfoWord(size_t index, int32_t* out) override;
  // [ADVERT] Shop of the game's ini.
  std::string GetShopHost() override;
  std::string GetMatchAwardUrl() override;
  // Can return a board even when HasApp() is false, since it falls back to the board's own
  // instance.
  GameFrameBoard* GetFrameBoard() override;
  int EnterTable() override;

  void ShowSystemMessage(const std::string& markup) override;
  void ShowWaitTip(const std::string& text, int show) override;
  void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                      int style, const char* face) override;
  void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) override;

  // This is the one request that reports a missing connection with a code of its own; those below
  // return 0 for it.
  uint32_t QueryRoomOptions() override;
  int RequestLeaveChecked(std::string* error) override;
  int RequestForcedExit(const std::string& reason) override;
  int AnswerExitRequest(int32_t user_id, int32_t answer) override;
  int Request201221() override;
  int Request201161() override;
  int Request201230(int32_t user_id) override;
  int Request201302(std::string* error) override;
  int GetAllowanceConfig(std::string* error, int32_t value, void* record) override;
  int ClaimAllowance(std::string* error, int32_t a, int32_t b, int32_t* amount) override;
  int ClaimAllowance2(std::string* error, int32_t a, int32_t b, int32_t* amount) override;
  int ClaimSilverReward(std::string* error, int32_t value) override;
  void OnAllowanceConfigReply(int ok, const std::string& error) override;
  void OnAllowanceClaimReply(int ok, const std::string& error, int amount) override;

  void ReportLeaveToHall() override;
  void DropConnection() override;
  void StopCommThread() override;
  void OpenUrlInBrowser(const std::string& url, int sign) override;
  int SendUrlToHall(const std::string& text, int number) override;
  void AskHallForPlayerDetail(int user_id) override;

  plat::HWND GetMainWindowHandle() override;
  plat::RECT GetWorkArea() override;
  void CloseMainWindowAfterLeave() override;

 private:
  // Static because it depends on no object: it asks the application for its current connection,
  // and the pointer should be fetched anew for each call, not kept.
  static CGameFrameConnect* Connect();
};
