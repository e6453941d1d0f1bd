// The table view's side of the game's notifications. Each handler keeps to
// what the view can do so far; the turn flow, the plays and the game's end
// give them their whole bodies.
#include <algorithm>
#include <cstring>

#include "game/view/main_game_view.h"

namespace {

// 19840341 carries 65 words the view keeps unread.
constexpr size_t kExtraInfoBytes = CMainGameView::kExtraInfoWords * 4;

}  // namespace

void CMainGameView::OnPlayerStarted(int /*chair*/) {}
void CMainGameView::OnGameMessage(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnPlayerDropped(int32_t /*user_id*/) {}
void CMainGameView::OnSeeCardsRequest(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnSeeCardsAnswer(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnHandShown(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnPassNotify(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnPlay(const void* /*record*/, size_t /*size*/) {}
void CMainGameView::OnNextTurn(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnPlayPhaseStart(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnGameStart() {}
void CMainGameView::OnGameOver() {}
void CMainGameView::OnVoiceLineNotify(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::OnQuickChatNotify(const void* /*body*/, size_t /*size*/) {}
void CMainGameView::ShowTicketAward(const void* /*body*/, size_t /*size*/) {}

void CMainGameView::OnTableEmptied() {}
void CMainGameView::OnExchangeActivity(const void* /*body*/, size_t /*size*/) {}

void CMainGameView::OnExtraInfoNotify(const void* body, size_t size) {
  std::memset(m_anExtraInfo, 0, sizeof(m_anExtraInfo));
  if (body) std::memcpy(m_anExtraInfo, body, std::min(size, kExtraInfoBytes));
}

bool CMainGameView::ShowQRCode(const void* /*body*/, size_t /*size*/) { return FindQRCodeModule() != nullptr; }
