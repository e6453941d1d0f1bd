#pragma once
// The game's table view, the table board ("MainGame") under the frame board.
// Here it is constructed and answers the application's and the
// notifications' calls; what it draws and does comes with its own parts.
#include "frame/ui/table_board_base.h"
#include "game/app/game_view_hooks.h"

class CMainGameView : public TableBoardBase, public GameViewHooks {
 public:
  CMainGameView();
  ~CMainGameView() override;

  void OnPlayerStarted(int /*chair*/) override {}
  void OnGameMessage(const void* /*body*/, size_t /*size*/) override {}
  void OnPlayerDropped(int32_t /*user_id*/) override {}
  void OnSeeCardsRequest(const void* /*body*/, size_t /*size*/) override {}
  void OnSeeCardsAnswer(const void* /*body*/, size_t /*size*/) override {}
  void OnHandShown(const void* /*body*/, size_t /*size*/) override {}
  void OnPassNotify(const void* /*body*/, size_t /*size*/) override {}
  void OnPlay(const void* /*record*/, size_t /*size*/) override {}
  void OnNextTurn(const void* /*body*/, size_t /*size*/) override {}
  void OnPlayPhaseStart(const void* /*body*/, size_t /*size*/) override {}
  void OnTableEmptied() override {}
  void RecordNotification(uint32_t /*id*/, const void* /*body*/, size_t /*size*/) override {}
  void OnGameStart() override {}
  void ResetGameView() override {}
  void OnEnterGameInProgress() override {}
  void OnGameOver() override {}
  void OnVoiceLineNotify(const void* /*body*/, size_t /*size*/) override {}
  void OnExtraInfoNotify(const void* /*body*/, size_t /*size*/) override {}
  void OnQuickChatNotify(const void* /*body*/, size_t /*size*/) override {}
  void OnExchangeActivity(const void* /*body*/, size_t /*size*/) override {}
  void ShowTicketAward(const void* /*body*/, size_t /*size*/) override {}
  bool ShowQRCode(const void* /*body*/, size_t /*size*/) override { return false; }
  void ArrangeTable() override {}
  void ClearTable() override {}
  void RestoreTable() override {}
};
