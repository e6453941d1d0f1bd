#pragma once
// What the notification handlers reach beyond the table-state model: the
// application's boxes and chat lines, its connection and wait tip, the main
// window and the hall, and the frame board with its two big children. The
// application implements it; tests put recording doubles in its place.
#include <cstdint>
#include <string>

class CGameInfoBase;
class CTableStateModel;
class EngineObject;
class FrameBoardNotifyHooks;

class FrameNotifyHost {
 public:
  virtual ~FrameNotifyHost() = default;

  virtual CTableStateModel* GetNotifyModel() = 0;
  virtual CGameInfoBase* GetNotifyGameInfo() = 0;
  // The frame board and its children; null while they do not exist.
  virtual EngineObject* GetNotifyFrameBoard() = 0;
  virtual FrameBoardNotifyHooks* GetNotifyBoardHooks() = 0;
  virtual EngineObject* GetNotifyTableBoard() = 0;
  virtual EngineObject* GetNotifyBarLayer() = 0;
  virtual bool HasMainWindow() = 0;

  // Whether a game runs at the table, and its start.
  virtual int IsNotifyGamePlaying() = 0;
  virtual void SetNotifyGamePlaying() = 0;

  virtual void NotifySystemMessage(const std::string& markup) = 0;
  virtual void NotifyNoticeBox(const std::string& text, int seconds, int style, const char* face) = 0;
  virtual void NotifyTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                             const char* face, const char* ok_image, const char* cancel_image) = 0;
  // A plain message box of the main window: the text, no caption, OK.
  virtual void NotifyPlainMessageBox(const std::string& text) = 0;

  virtual void NotifyCloseConnection() = 0;
  virtual void NotifyHideWaitTip() = 0;
  virtual void NotifySetCloseOnLeave(int flag) = 0;
  // The others agreed to the user's leaving the running game: the game is
  // over for the user, and the window closes through the normal close path.
  virtual void NotifyOwnLeaveAgreed() = 0;
  // Message 0x9107 to the hall window: the main window and the user.
  virtual void NotifyHallForward(int32_t user_id) = 0;
  virtual uint32_t NotifyTickCount() = 0;
};
