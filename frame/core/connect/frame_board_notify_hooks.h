#pragma once
// What the notification handlers and the frame window ask of the frame's
// main board: the forwarders that pass a changed seat or table on to the
// boards and bars, the boxes that a notification or a close request opens
// and the match display's hooks. The
// frame board implements it beside its other hooks. Bodies are valid only
// during the call and are passed with their length.
#include <cstddef>
#include <cstdint>
#include <string>

struct PlayerRecord;

class FrameBoardNotifyHooks {
 public:
  virtual ~FrameBoardNotifyHooks() = default;

  virtual void ForwardPlayerEntered(const PlayerRecord& player) = 0;
  virtual void ForwardPlayerLeft(const PlayerRecord& player) = 0;
  virtual void ForwardLookerOnLeft(const PlayerRecord& player) = 0;
  virtual void ForwardTableAssigned() = 0;
  virtual void ForwardTableChanged() = 0;

  // Another player asks to leave the running game.
  virtual void ShowQuitReplyBox(const void* body, size_t size) = 0;
  virtual void ShowSystemText(const std::string& text, uint32_t colour, int size) = 0;

  virtual void OnEliminationTurnStart() = 0;
  virtual void OnMatchBegin(const void* body, size_t size) = 0;
  virtual void OnMatchCancelled() = 0;
  virtual void OnSignUpConfirmed() = 0;
  virtual void OnMatchQuitConfirmed() = 0;
  virtual void QueueMatchEnd(const void* body, size_t size) = 0;
  virtual void QueueMatchResult(const void* body, size_t size) = 0;
  virtual void ShowTablesLeft(const void* body, size_t size) = 0;
  virtual void OnNotify211241(const void* body, size_t size) = 0;

  // The leave checks of a close request.
  virtual void ShowQuitBoard() = 0;
  virtual void ShowForcedExitRequest() = 0;
  // The board's own leave checks for a close request in a normal room,
  // leaving when they allow it; false when the board has none.
  virtual bool RunLeaveChecks() { return false; }
};
