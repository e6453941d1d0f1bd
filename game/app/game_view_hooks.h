#pragma once
// What the application and the notification handlers ask of the table view.
// The table view implements it; the application finds it on its table board,
// so that a missing board or a board of another kind is simply not called.
// Bodies are valid only during the call and come with their length.
#include <cstddef>
#include <cstdint>

class GameViewHooks {
 public:
  virtual ~GameViewHooks() = default;

  // The card-game layer's notifications.
  virtual void OnPlayerStarted(int chair) = 0;
  virtual void OnGameMessage(const void* body, size_t size) = 0;
  virtual void OnPlayerDropped(int32_t user_id) = 0;
  virtual void OnSeeCardsRequest(const void* body, size_t size) = 0;
  virtual void OnSeeCardsAnswer(const void* body, size_t size) = 0;
  virtual void OnHandShown(const void* body, size_t size) = 0;
  virtual void OnPassNotify(const void* body, size_t size) = 0;
  // A whole 320-byte play record, or the body as it came.
  virtual void OnPlay(const void* record, size_t size) = 0;
  virtual void OnNextTurn(const void* body, size_t size) = 0;
  virtual void OnPlayPhaseStart(const void* body, size_t size) = 0;
  virtual void OnTableEmptied() = 0;
  // Offered each handled notification when replays are recorded.
  virtual void RecordNotification(uint32_t id, const void* body, size_t size) = 0;

  // The game's notifications.
  virtual void OnGameStart() = 0;
  virtual void ResetGameView() = 0;
  virtual void OnEnterGameInProgress() = 0;
  virtual void OnGameOver() = 0;
  virtual void OnVoiceLineNotify(const void* body, size_t size) = 0;
  virtual void OnExtraInfoNotify(const void* body, size_t size) = 0;
  virtual void OnQuickChatNotify(const void* body, size_t size) = 0;
  virtual void OnExchangeActivity(const void* body, size_t size) = 0;
  virtual void ShowTicketAward(const void* body, size_t size) = 0;
  // The QR-code board's notification; false when the view has no QR-code module.
  virtual bool ShowQRCode(const void* body, size_t size) = 0;

  // The application's.
  virtual void ArrangeTable() = 0;
  // A replay seeks: steps come at once, so what the table animates (the deal,
  // the trick's points counting up) stands finished before the next one.
  virtual void SettleTable() = 0;
  virtual void ClearTable() = 0;
  virtual void RestoreTable() = 0;
  // A link that stopped answering: the table rebuilt while the user is told,
  // and given back as it stood when the link answers again.
  virtual void HoldTable() {
    ClearTable();
    RestoreTable();
  }
  virtual void ReleaseTable() {}
};
