// The game layer's turn buttons and automatic play: the in-game buttons, the
// start of the user's turn, and the turn played for the user when the clock
// runs out or auto-play is on. Two time-outs in one game put the user on
// auto-play.
#include <cmath>

#include "engine/objects/button.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/game_rules.h"
#include "game/cards/game_card_view.h"
#include "game/players/card_player_board.h"
#include "game/view/main_game_view.h"
#include "rules/play_types.h"
#include "rules/rules_helpers.h"
#include "rules/table_records.h"

namespace {

constexpr int kTimeoutsBeforeAutoPlay = 2;

}  // namespace

// The play and turn buttons belong to live play: a replay shows the recorded
// plays and offers none of its own.
void CMainGameView::ShowPlayButtons(int on) {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsReplayMode()) return;
  if (app->IsLookOn()) {
    ShowAndRefresh(m_pBtnAskCardView, true);
    return;
  }
  const bool show = on != 0;
  for (Button* b : {m_pBtnSort1, m_pBtnSort2, m_pBtnSortBomb, m_pBtnAutoPlay, m_pBtnArrange}) ShowAndRefresh(b, show);
  // Restore appears only once cards were arranged.
  ShowAndRefresh(m_pBtnRestore, false);
  for (Button* b : {m_pBtnVoice, m_pBtnKanFen, m_pBtnSortBig, m_pBtnSortType}) ShowAndRefresh(b, show);
}

void CMainGameView::PlaceActionButtons() {
  if (!m_pBtnThrow) return;
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const double y = std::lround(r.top + h - GetIntParam(kParamCardHeight) - GetIntParam(kParamBoardHeight) - 30 -
                               m_pBtnThrow->GetHeight() / 2);
  const double x = r.left + w / 2;
  int32_t last_chair = -1;
  ReadLastPlay(&last_chair, nullptr);
  if (last_chair == -1) {
    MoveAndRefresh(m_pBtnThrow, x, y);
    return;
  }
  // Hint in the middle, so the pass and throw buttons stand apart.
  MoveAndRefresh(m_pBtnPass, x - 80, y);
  MoveAndRefresh(m_pBtnHint, x, y);
  MoveAndRefresh(m_pBtnThrow, x + 80, y);
}

void CMainGameView::OnMyTurn() {
  if (!GetApp() || GetApp()->IsReplayMode() || !IsMyTurn()) return;
  // The server may hand the user the turn while the cards are still being
  // dealt. The hand is not whole then, and the deal's end clears what was
  // raised and shows the table's other play buttons: the turn opens with the
  // play phase (OnBeginPlay), not before.
  if (m_bDealUnfinished) return;
  PlayUnit last_play{};
  if (OpenTurnButtons(&last_play)) {
    PlaceActionButtons();
    AutoGameOnMyTurn();
    return;
  }
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  const int n = GetHandCardIds(hand);
  int32_t found_ids[kMaxIds];
  FillMinusOne(found_ids, kMaxIds);
  // The game never passes by itself here: the user decides.
  if (n > 0 && !FindHintPlay(hand, n, found_ids, kHandMax, last_play, &m_anSelectA, kPlayAllTypes))
    ShowNoBeatNotice();
  m_anSelectA = PlayUnit{};
  m_anSelectB = PlayUnit{};
  EnableFollowButtons(1);
  PlaceActionButtons();
  AutoGameOnMyTurn();
}

int CMainGameView::IsHandOnePlay(const int32_t* ids, int count) {
  PlayUnit last_play{};
  ReadLastPlay(nullptr, &last_play);
  std::unique_ptr<CGameTable> rules = NewGameRules();
  rules->SetHighValue(GetGameRules().GetHighValue());
  CandidateList candidates{};
  const int found =
      rules->FindHintPlays(MyChair(), ids, count, &candidates, last_play, kPlayAllTypes);
  // A bomb is kept back rather than thrown away as the last cards.
  return found && candidates.count > 0 && candidates.units[0].type != kPlayBomb ? 1 : 0;
}

void CMainGameView::AutoPlayTurn() {
  if (!IsMyTurn() || !m_pBtnThrow || !m_pBtnThrow->IsShown()) return;
  int32_t last_chair = -1;
  ReadLastPlay(&last_chair, nullptr);
  if (last_chair == -1) {
    ClearSelection();
    int32_t hand[kHandMax];
    FillMinusOne(hand, kHandMax);
    CGameCardView* views[kHandMax] = {};
    int n = 0;
    for (int i = 0; i < kCardCount && n < kHandMax; ++i) {
      auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
      if (!IsOwnHandCard(card) || card->card_id == -1) continue;
      views[n] = card;
      hand[n++] = card->card_id;
    }
    if (n > 0 && IsHandOnePlay(hand, kHandMax)) {
      for (int i = 0; i < n; ++i) views[i]->Raise();
    } else {
      SelectLowestCards();
    }
    UpdateThrowButton();
    OnThrow();
  } else if (!m_bAutoPlay) {
    // A time-out while following: the turn is passed.
    OnPass();
  } else {
    // IsPartnerChair is IsSameTeam here: the own side's play is let stand.
    FollowWithSuggestion(last_chair);
  }
  if (++m_nTimeoutPlays >= kTimeoutsBeforeAutoPlay && !m_bAutoPlay) ToggleAutoPlay();
}

void CMainGameView::OnTurnTick() {
  if (!IsMyTurn()) return;
  if (static_cast<uint32_t>(++m_nAutoPlayTicks) < static_cast<uint32_t>(m_nAutoPlayTickLimit)) return;
  m_nAutoPlayTicks = 0;
  m_nAutoPlayTickLimit = 2;
  AutoPlayTurn();
}
