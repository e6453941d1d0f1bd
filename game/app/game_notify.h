#pragma once
// The game's notifications, handled before the card game's and the frame's:
// game start and end, the whole table state, the QR code, the voice lines,
// the prize exchange, and the game's view of a player leaving and of chat.
#include "game/app/card_game_notify.h"

class CGameApp;

class CGameNotify : public CCardGameNotify {
 public:
  explicit CGameNotify(CGameApp* app);
  ~CGameNotify() override;

  void DispatchNotification(NotificationId id, const void* body, size_t size) override;
  void OnGameAborted(const void* body, size_t size) override;
  // In the automatic game an ask to leave may be agreed to at once.
  void OnForcedExitRequest(const void* body, size_t size) override;
  void OnNotify211200(const void* body, size_t size) override;
  // The start info that follows the players of 211028.
  void OnTablePlayersTail(const void* body, size_t size) override;

  virtual void OnGameStart(const void* body, size_t size);
  virtual void OnExchangeActivity(const void* body, size_t size);
  virtual void OnExchangeTicket(const void* body, size_t size);
  void OnTableState(const void* body, size_t size);
  void OnGameOver(const void* body, size_t size);
  void OnNotify211090() {}

 private:
  CGameApp* game_app_;
};
