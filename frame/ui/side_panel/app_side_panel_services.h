#pragma once
// The side-panel services of a running program: the application object, its
// table-state model, its connection and its main window answer them.
#include "frame/ui/side_panel/side_panel_services.h"

class AppSidePanelServices : public SidePanelServices {
 public:
  int IsRandomTableRoom() override;
  int GetTableNo() override;
  std::string GetRoomName() override;
  std::string GetLocationName() override;
  void ObserveShown(const char* kind, const std::string& text) override;
  int GetMyUserId() override;
  int GetGameId() override;
  int GetChairCount() override;
  int IsMemberUser(int user_id) override;
  int IsEmphasisedUser(int user_id) override;
  std::string GetUserName(int user_id) override;
  std::string GetUserDisplayName(int user_id) override;
  std::string GetGameShortName() override;
  std::string GetTempDir() override;
  std::string GetReplayDir() override;
  bool OpenFolder(const std::string& path) override;
  int CanOfferSafeBox() override;
  void ClearScoreHistory() override;
  int GetAuxValue(const char* text) override;
  int SendChat(const std::string& text) override;
  void StartNoticeDownload() override;
  // [WEB] Host of the game's ini.
  std::string GetComplaintBaseUrl() override;
};
