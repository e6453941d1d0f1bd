#pragma once
// What the side panel asks of the rest of the program beyond the frame
// services: the room, the table and its players, the chat request and the
// clock of the chat gap, the hall's pages and the screenshot. One object
// serves the process: the application's unless another is installed, as
// tests do. The bodies here are what a program without an application
// answers.
//
// UI thread only.
#include <cstdint>
#include <string>

class EngineObject;

class SidePanelServices {
 public:
  virtual ~SidePanelServices() = default;

  virtual int IsRandomTableRoom() { return 0; }
  virtual int GetTableNo() { return 0; }
  virtual std::string GetRoomName() { return {}; }
  virtual std::string GetLocationName() { return {}; }
  virtual int GetMyUserId() { return 0; }
  virtual int GetGameId() { return 0; }
  virtual int GetChairCount() { return 0; }
  virtual int IsMemberUser(int /*user_id*/) { return 0; }
  virtual int IsEmphasisedUser(int /*user_id*/) { return 0; }
  virtual std::string GetUserName(int /*user_id*/) { return {}; }
  virtual std::string GetUserDisplayName(int /*user_id*/) { return {}; }
  // A chat line as the chat box shows it (the application's ObserveShown).
  virtual void ObserveShown(const char* /*kind*/, const std::string& /*text*/) {}
  virtual std::string GetGameShortName() { return {}; }
  // Ends with a separator; made when missing.
  virtual std::string GetTempDir() { return {}; }
  // The hall's folder of recorded replays (every user's), ending with a
  // separator; empty when the hall's folder is not known.
  virtual std::string GetReplayDir() { return {}; }
  virtual int CanOfferSafeBox() { return 0; }
  virtual void ClearScoreHistory() {}
  // The chat filter: non-zero stops the chat.
  virtual int GetAuxValue(const char* /*text*/) { return 0; }
  // Request 201211; 1 when it went out.
  [[nodiscard]] virtual int SendChat(const std::string& /*text*/) { return 0; }
  virtual void StartNoticeDownload() {}
  // Scheme and host of the platform's web service (a setting).
  virtual std::string GetComplaintBaseUrl() { return {}; }
  // Opens a folder (native path) in the desktop's file manager; a failure
  // is told to the user where an application is there to tell it.
  [[nodiscard]] virtual bool OpenFolder(const std::string& path);
  // Writes the screen that `from`'s engine paints as a JPEG file; false
  // when it could not.
  [[nodiscard]] virtual bool SaveScreenJpeg(EngineObject* from, const std::string& path, int quality);
};

// The process's side-panel services: the installed ones, or the defaults.
SidePanelServices& GetSidePanelServices();
// Not owned; nullptr goes back to the defaults.
void SetSidePanelServices(SidePanelServices* services);
