#pragma once
// The frame's notification dispatcher: each notification the server sends
// becomes changes of the table-state model and commands and texts for the
// boards and bars. The card-game layer and the game derive from it, handle
// the ids they know and pass the others down; every handler can be replaced.
//
// Every body reaches its handler with its length (an empty body is a valid
// pointer to nothing), and a handler reads only what its body holds: a body
// too short for what it must read is dropped with a log line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/protocol/message_ids.h"

class FrameNotifyHost;
class EngineObject;

class CGameFrameNotify {
 public:
  explicit CGameFrameNotify(FrameNotifyHost* host);
  virtual ~CGameFrameNotify() = default;
  CGameFrameNotify(const CGameFrameNotify&) = delete;
  CGameFrameNotify& operator=(const CGameFrameNotify&) = delete;

  // Calls the handler of `id`; an id without one is ignored. A null body is
  // taken as an empty one.
  virtual void DispatchNotification(NotificationId id, const void* body, size_t size);

  virtual void OnPlayerCalled(const void* body, size_t size);
  // After the dispatch, outside the engine core lock.
  virtual void OnNotifyDone(NotificationId id, const void* body, size_t size);
  virtual void OnAdvertText(const void* body, size_t size);
  virtual void OnChatMessage(const void* body, size_t size);
  virtual void OnPlayersUpdate(const void* body, size_t size);
  virtual void OnGameAborted(const void* body, size_t size);
  virtual void OnForcedExitRequest(const void* body, size_t size);
  virtual void OnExitRequestAnswered(const void* body, size_t size);
  virtual void OnHallForward(const void* body, size_t size);
  virtual void OnLookerOnLeft(const void* body, size_t size);
  virtual void OnGameEndUnseated(const void* body, size_t size);
  virtual void OnGameEndNoSilver(const void* body, size_t size);
  virtual void OnGameEndScoreLow(const void* body, size_t size);
  virtual void OnGameEndScoreHigh(const void* body, size_t size);
  virtual void OnGameEndPlayerRounds(const void* body, size_t size);
  virtual void OnGameEndTableRounds(const void* body, size_t size);
  virtual void OnGameEndClosedHours(const void* body, size_t size);
  virtual void OnGameEndText(const void* body, size_t size);
  virtual void OnNotify211200(const void* body, size_t size);
  virtual void OnClosedByServer(const void* body, size_t size);
  virtual void OnIdleRoundsWarning(const void* body, size_t size);
  virtual void OnMemberNotice(const void* body, size_t size);
  virtual void OnPlayerNamesNotice(const void* body, size_t size);
  virtual void OnQrCodeNotice(const void* body, size_t size);
  virtual void OnPlayerSat(const void* body, size_t size);
  virtual void OnPlayerLeft(const void* body, size_t size);
  virtual void OnTablePlayers(const void* body, size_t size);
  // The bytes after 211028's players (the card-game layer starts a game with them).
  virtual void OnTablePlayersTail(const void* body, size_t size);
  virtual void OnTableResult(const void* body, size_t size);
  virtual void OnMatchStandings(const void* body, size_t size);
  virtual void OnServerMessageBox(const void* body, size_t size);
  virtual void OnMatchBegin(const void* body, size_t size);
  virtual void OnTablesLeft(const void* body, size_t size);
  virtual void OnNotify211241(const void* body, size_t size);
  virtual void OnMatchEnded(const void* body, size_t size);
  virtual void OnMatchResultNotice(const void* body, size_t size);
  virtual void OnMatchEliminationFull(const void* body, size_t size);
  virtual void OnGameTimeout(const void* body, size_t size);
  virtual void OnMatchCancelled(const void* body, size_t size);
  virtual void OnReservedHook(const void* body, size_t size);
  virtual void OnMatchSignUpOk(const void* body, size_t size);
  virtual void OnMatchQuitOk(const void* body, size_t size);
  virtual void OnMatchSignUpFailed(const void* body, size_t size);
  virtual void OnMatchQuitFailed(const void* body, size_t size);
  virtual void OnMatchClock(const void* body, size_t size);
  virtual void OnMatchText(const void* body, size_t size);
  virtual void OnPlayerTotalsNotice(const void* body, size_t size);
  virtual void OnPlayerSilverNotice(const void* body, size_t size);
  virtual void OnPlayerScoreNotice(const void* body, size_t size);
  virtual void OnPlayerValueNotice(const void* body, size_t size);
  virtual void OnPlayerValueExNotice(const void* body, size_t size);
  virtual void OnTablePlayersByChair(const void* body, size_t size);
  virtual void OnPlayerStateNotice(const void* body, size_t size);
  virtual void OnPlayerFlagNotice(const void* body, size_t size);
  virtual void OnLottery214100(const void* body, size_t size);
  virtual void OnLottery214101(const void* body, size_t size);
  virtual void OnLottery214102(const void* body, size_t size);
  virtual void OnLottery214103(const void* body, size_t size);
  virtual void OnServerText(const void* body, size_t size);
  virtual void OnTaskAwardFailed(const void* body, size_t size);

  NotificationId GetLastId() const { return last_id_; }
  size_t GetLastLength() const { return last_length_; }
  uint32_t GetLastTick() const { return last_tick_; }

 protected:
  FrameNotifyHost* host() const { return host_; }
  // {0, code, body, size} to the object; nothing when it does not exist.
  static void SendCommand(EngineObject* target, uint32_t code, const void* body, size_t size);
  // The same command to the table board and then to the bar layer.
  void SendToTableAndBar(uint32_t code, const void* body, size_t size);
  void SendToBarAndTable(uint32_t code, const void* body, size_t size);
  // While a game runs in a room where players may not sit down or leave.
  bool SeatingFrozen();
  // True in a match room; otherwise false, with a log line naming the notification.
  bool InMatchRoom(NotificationId id);
  // A notice box of the frame board, only while the main window exists.
  void NoticeBox(const std::string& text, int seconds, int style, const char* face);

 private:
  void NoticeOfUser(const void* body, size_t size, NotificationId id, const char* format);
  void MatchSystemText(const std::string& text);

  FrameNotifyHost* host_;
  NotificationId last_id_ = 0;
  uint32_t last_word_ = 0;
  size_t last_length_ = 0;
  uint32_t last_tick_ = 0;
};
