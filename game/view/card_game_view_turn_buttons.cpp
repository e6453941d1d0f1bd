// The card layer's turn buttons and automatic play: the in-game buttons, the
// start of the user's turn with its hopeless-hand pass, and the turn played
// for the user on a time-out or under auto-play.
#include "engine/objects/button.h"
#include "engine/objects/deferred_message_object.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "game/view/card_game_view.h"
#include "game/view/view_commands.h"
#include "rules/card_functions.h"
#include "rules/rules_helpers.h"
#include "rules/table_records.h"

namespace {

constexpr uint32_t kAutoPassDelayMs = 1000;
constexpr int32_t kBigJokerValue = 15;
constexpr uint32_t kSingleType = 1;

}  // namespace

int CCardGameView::IsMyTurn() {
  CGameFrameApp* app = GetApp();
  CGameInfoBase* info = GetInfo();
  if (!app || !info || app->IsLookOn()) return 0;
  const int own = MyChair();
  return own >= 0 && info->GetCurrentChair() == own ? 1 : 0;
}

void CCardGameView::ShowPlayButtons(int on) {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsReplayMode() || app->IsRandomTableRoom()) return;
  if (app->IsLookOn()) {
    ShowAndRefresh(m_pBtnAskCardView, true);
    return;
  }
  for (Button* b : {m_pBtnSort1, m_pBtnSort2, m_pBtnSort3, m_pBtnSortBomb, m_pBtnSortBig, m_pBtnSortType,
                    m_pBtnAutoPlay, m_pBtnCheckResult})
    ShowAndRefresh(b, on != 0);
}

bool CCardGameView::OpenTurnButtons(PlayUnit* last_play) {
  if (CGameFrameApp* app = GetApp()) FlashIfInactive(app->GetMainWindowHandle());
  if (m_pBtnThrow) {
    m_pBtnThrow->Show();
    m_pBtnThrow->Enable(0);
    m_pBtnThrow->Refresh();
  }
  int32_t last_chair = -1;
  ReadLastPlay(&last_chair, last_play);
  const bool leads = last_chair == -1;
  ShowAndRefresh(m_pBtnPass, !leads);
  ShowAndRefresh(m_pBtnHint, !leads);
  UpdateThrowButton();
  if (leads) {
    ClearPlayedCards(-1);
    EnableFollowButtons(0);
  }
  return leads;
}

void CCardGameView::EnableFollowButtons(int on) {
  for (Button* b : {m_pBtnPass, m_pBtnHint})
    if (b) {
      b->Enable(on);
      b->Refresh();
    }
}

void CCardGameView::OnMyTurn() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsReplayMode() || !IsMyTurn()) return;
  PlayUnit last_play{};
  if (OpenTurnButtons(&last_play)) return;
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  const int n = GetHandCardIds(hand);
  if (n > 0) {
    int32_t found_ids[kMaxIds];
    FillMinusOne(found_ids, kMaxIds);
    if (!SearchPlayHint(hand, n, found_ids, kMaxIds, last_play, &m_anSelectA, kCardPlayMask, 1)) {
      // A hand of three cards or fewer that cannot beat a longer play, or a
      // single big joker, never will: the pass is made for the user.
      const bool hopeless =
          n <= 3 && (n < last_play.count || (last_play.type == kSingleType && last_play.count > 0 &&
                                              GetCardValue(last_play.ids[0], 0) == kBigJokerValue));
      if (hopeless) {
        EngineEvent pass{GetID(), CMD_AUTO_PASS, 0, 0};
        StartTimer(kAutoPassDelayMs, &pass);
      } else {
        ShowNoBeatNotice();
      }
    }
  }
  m_anSelectA = PlayUnit{};
  m_anSelectB = PlayUnit{};
  EnableFollowButtons(1);
}

void CCardGameView::AutoPlayTurn() {
  if (!IsMyTurn() || !m_pBtnThrow || !m_pBtnThrow->IsShown()) return;
  int32_t last_chair = -1;
  ReadLastPlay(&last_chair, nullptr);
  if (last_chair == -1) {
    ClearSelection();
    SelectLowestCards();
    UpdateThrowButton();
    OnThrow();
  } else {
    FollowWithSuggestion(last_chair);
  }
  // In the card layer a single time-out puts the user on auto-play.
  if (!m_bAutoPlay) ToggleAutoPlay();
}

void CCardGameView::FollowWithSuggestion(int last_chair) {
  ClearSelection();
  m_anSelectA = PlayUnit{};
  m_anSelectB = PlayUnit{};
  SuggestPlay();
  int32_t ids[kMaxIds];
  FillMinusOne(ids, kMaxIds);
  const int raised = GetSelectedCardIds(ids);
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  if (raised == 0) OnPass();
  else if (raised == GetHandCardIds(hand)) OnThrow();
  // The game asks whether the chair plays on the user's side.
  else if (IsPartnerChair(last_chair)) OnPass();
  else OnThrow();
}

void CCardGameView::OnTurnTick() {
  if (!IsMyTurn()) return;
  if (m_pBtnThrow && !m_pBtnThrow->IsShown()) return;
  if (static_cast<uint32_t>(++m_nAutoPlayTicks) < static_cast<uint32_t>(m_nAutoPlayTickLimit)) return;
  m_nAutoPlayTicks = 0;
  AutoPlayTurn();
}

void CCardGameView::HoldDeferred() {
  DeferredMessageObject* deferred = GetFrameDeferredMessages();
  if (!deferred) return;
  deferred->Hold();
  m_bHoldingDeferred = 1;
}

void CCardGameView::ReleaseDeferred() {
  if (!m_bHoldingDeferred) return;
  m_bHoldingDeferred = 0;
  if (DeferredMessageObject* deferred = GetFrameDeferredMessages()) deferred->PostNext();
}
