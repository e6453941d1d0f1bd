#pragma once
// The card game's notifications on top of the frame's dispatcher: players
// starting and dropping out, plays, passes, turns, the game messages and the
// see-cards requests. Each reaches the table view; the ids this layer does
// not know go on to the frame's switch.
//
// A body shorter than its notification needs is dropped with a log line
// before any handler runs (MinimumBodySize).
//
// UI thread only, inside the engine core lock (but OnNotifyDone).
#include <cstddef>
#include <cstdint>

#include "frame/core/connect/game_frame_notify.h"
#include "game/app/card_game_connect.h"

class CCardGameApp;
class CGameInfo;
class GameViewHooks;

constexpr size_t kPlayRecordSize = 320;
// The state word a throwing phase sets.
constexpr int kStatePlayPhase = 0x101;

class CCardGameNotify : public CGameFrameNotify, public NotifyStateSource {
 public:
  CCardGameNotify(CCardGameApp* app, CGameInfo* info);
  ~CCardGameNotify() override;

  // The fewest body bytes the game's and the card game's handlers of `id`
  // read; 0 for ids they leave to the frame.
  static size_t MinimumBodySize(NotificationId id);

  void DispatchNotification(NotificationId id, const void* body, size_t size) override;
  void OnNotifyDone(NotificationId id, const void* body, size_t size) override;
  void OnPlayersUpdate(const void* body, size_t size) override;
  NotifyHandlerState GetLastNotifyState() const override { return last_; }

  virtual void OnPlayerStarted(const void* body, size_t size);
  virtual void OnGameMessage(const void* body, size_t size);
  virtual void OnPlayerDropped(const void* body, size_t size);
  virtual void OnSeeCardsRequest(const void* body, size_t size);
  virtual void OnSeeCardsAnswer(const void* body, size_t size);
  virtual void OnHandShown(const void* body, size_t size);
  virtual void OnPassNotify(const void* body, size_t size);
  // With the record as it came (the game pads it first).
  virtual void OnPlay(const void* body, size_t size);
  virtual void OnNextTurn(const void* body, size_t size);
  virtual void OnPlayPhaseStart(const void* body, size_t size);
  virtual void OnTableEmptied();

 protected:
  // The table view, or null: every handler asks first.
  GameViewHooks* View();
  CCardGameApp* app() const { return app_; }
  CGameInfo* info() const { return info_; }
  // False (and a log line) when the body is shorter than the id needs.
  static bool LongEnough(NotificationId id, const void* body, size_t size);
  // A handled notification offered to the replay recorder.
  void Record(NotificationId id, const void* body, size_t size);
  // The card game's own ids; false for the others.
  bool DispatchCardGame(NotificationId id, const void* body, size_t size);

 private:
  CCardGameApp* app_;
  CGameInfo* info_;
  NotifyHandlerState last_;
};
