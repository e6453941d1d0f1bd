#pragma once
// What the application asks of the frame's main board: its two big children,
// the message boxes, and the hooks that the table and match entry replies
// reach. The frame board (a frame interface class) implements it; the
// application finds it as the root object of its main window.
#include <cstdint>
#include <string>

#include "engine/core/modules/engine_event.h"

class EngineObject;
struct PlayerRecord;

class FrameBoardHooks {
 public:
  virtual ~FrameBoardHooks() = default;

  // Null while they do not exist.
  virtual EngineObject* GetTableBoard() = 0;
  virtual EngineObject* GetSystemBarLayer() = 0;

  // The events are copied (null: none); `seconds` is the countdown (0: none).
  virtual void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                              int style, const char* face) = 0;
  virtual void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) = 0;
  // The notice that the link does not answer, and its taking back.
  virtual void ShowLinkLostBox(const std::string& /*text*/, int /*seconds*/, int /*style*/, const char* /*face*/) {}
  virtual void TakeBackLinkLostBox() {}
  virtual void ShowTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                           const char* face, const char* ok_image, const char* cancel_image) = 0;

  // Changes the table board and the side panel hear of; the records live
  // during the call.
  virtual void ForwardLookerOnEntered(PlayerRecord* /*player*/) {}
  virtual void ForwardSilverChanged(const void* /*record*/) {}
  virtual void ForwardRecharge(const void* /*record*/) {}
  virtual void ForwardChairRecords(const void* /*record*/) {}

  // The player detail board: ask again for the user shown (every user for
  // -1, else only that one), and draw the record the hall sent.
  virtual void RefreshPlayerDetailOf(int /*user_id*/) {}
  virtual void ShowHallPlayerDetail(const PlayerRecord& /*player*/) {}

  // Table entry.
  virtual void OnEnterWaiting() = 0;
  virtual void OnEnterPlaying() = 0;
  virtual void OnEnterWithState() = 0;
  // Match entry, one hook per answer.
  virtual void OnMatchSignedUp() = 0;
  virtual void OnMatchNotSignedUp() = 0;
  virtual void OnMatchWashout() = 0;
  virtual void OnMatchEnded() = 0;
  virtual void OnMatchLate() = 0;
  virtual void OnMatchSystemCancel() = 0;
  virtual void OnMatchSelfCancel() = 0;
  virtual void OnMatchWaitSignUpCheck() = 0;
  virtual void OnMatchSystemRejected() = 0;
  virtual void OnMatchAlreadyStarted() = 0;
};
