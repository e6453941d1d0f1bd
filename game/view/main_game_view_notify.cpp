// The table view's side of the game's notifications that the plays, the
// notices and the game's end give their whole bodies.
#include "game/view/main_game_view.h"

void CMainGameView::OnPlayerStarted(int /*chair*/) {}
void CMainGameView::OnPlayerDropped(int32_t /*user_id*/) {}
void CMainGameView::OnSeeCardsRequest(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnSeeCardsAnswer(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnQuickChatNotify(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::ShowTicketAward(const void* /*body*/, size_t /*size*/) {}

void CMainGameView::OnExchangeActivity(const void* /*body*/, size_t /*size*/) {}

bool CMainGameView::ShowQRCode(const void* /*body*/, size_t /*size*/) { return FindQRCodeModule() != nullptr; }
