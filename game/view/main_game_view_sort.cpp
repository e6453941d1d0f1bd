// The game's hand order: the special combinations grouped at the left of the
// own (and the shown partner's) hand, the sort that keeps grouped and
// hand-arranged cards in front, the select buttons with 5-10-K, arranging
// ("理牌") and its buttons, and the packing of the partner's shown hand.
#include <algorithm>
#include <iterator>

#include "engine/objects/button.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/game_app.h"
#include "game/cards/game_card_view.h"
#include "game/cards/hand_grouping.h"
#include "game/cards/hand_sorter.h"
#include "game/view/main_game_view.h"
#include "rules/card_functions.h"

namespace {

// The chair's hand ids (state 1) in card-view order.
int ChairHandIds(CCardViewBase* const* views, int total, int chair, int32_t* out, int capacity) {
  int n = 0;
  for (int i = 0; i < total && n < capacity; ++i) {
    const CCardViewBase* v = views[i];
    if (v && v->owner_chair == chair && v->state == CARD_HAND) out[n++] = v->card_id;
  }
  return n;
}

HandSortCard SortCardOf(const CGameCardView* card, const int32_t* histogram) {
  return MakeHandSortCard(card->card_id, card->index, card->arrange_order, card->group_number, histogram,
                          CCardGameView::kValueSlots);
}

}  // namespace

// ---- Automatic grouping

void CMainGameView::ClearAutoGroups(int chair) {
  for (int i = 0; i < kCardCount; ++i)
    if (auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]))
      if (card->owner_chair == chair && card->state == CARD_HAND) card->group_number = 0;
}

void CMainGameView::AutoGroupHand(int chair) {
  ClearAutoGroups(chair);
  int32_t hand[kCardCount];
  const int n = ChairHandIds(m_apCardViews, kCardCount, chair, hand, kCardCount);
  SpecialCardList special;
  GroupSpecialCards(hand, n, &special);
  for (int i = 0; i < kCardCount; ++i)
    if (auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]))
      if (card->owner_chair == chair && card->state == CARD_HAND)
        card->group_number = GetAutoGroupRank(card->card_id, special.ids, special.count);
}

// ---- Sorting

int CMainGameView::CountChairHandValues(int chair, bool with_arranged, int32_t* histogram, int entries) {
  if (!histogram || entries <= 0) return 0;
  std::fill(histogram, histogram + entries, 0);
  int counted = 0;
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!card || card->owner_chair != chair || card->state != CARD_HAND || card->group_number > 0) continue;
    if (!with_arranged && card->arrange_order > 0) continue;
    const int32_t v = GetCardValue(card->card_id, 0);
    if (v <= 0 || v >= entries) continue;
    ++histogram[v];
    ++counted;
  }
  return counted;
}

int CMainGameView::CountSortValues(int32_t* histogram, int entries) {
  return CountChairHandValues(MyChair(), false, histogram, entries);
}

int64_t CMainGameView::OwnHandSortKey(int sort_type, const CCardViewBase* card, const int32_t* histogram) {
  const auto* game_card = dynamic_cast<const CGameCardView*>(card);
  if (!game_card) return CCardGameView::OwnHandSortKey(sort_type, card, histogram);
  return GameSortKey(sort_type, SortCardOf(game_card, histogram), GetCardLevel());
}

void CMainGameView::LowerAllCards() {
  for (int i = 0; i < kCardCount; ++i)
    if (m_apCardViews[i]) m_apCardViews[i]->raised = 0;
}

// The mode is kept for the next start, whatever way the view ends.
void CMainGameView::ToggleSizeSort() {
  LowerAllCards();
  CCardGameView::ToggleSizeSort();
  if (CGameApp* app = GetGameApp()) app->settings().sort_type = m_nSortMode;
}

void CMainGameView::ToggleCountSort() {
  LowerAllCards();
  CCardGameView::ToggleCountSort();
  if (CGameApp* app = GetGameApp()) app->settings().sort_type = m_nSortMode;
}

void CMainGameView::ToggleSuitSort() {
  LowerAllCards();
  CCardGameView::ToggleSuitSort();
  if (CGameApp* app = GetGameApp()) app->settings().sort_type = m_nSortMode;
}

// ---- Select buttons

void CMainGameView::SelectBombs(uint32_t code) {
  if (!PressSelectButton(code)) return;
  // The game's groups of three already count as bombs.
  for (int size = 3; size <= 8; ++size) SelectGroupsOfSize(size);
  m_nSortKey = static_cast<int32_t>(code);
}

void CMainGameView::OnSelect510K(uint32_t code) {
  if (!PressSelectButton(code)) return;
  Select510KTriples();
  m_nSortKey = static_cast<int32_t>(code);
}

void CMainGameView::Select510KTriples() {
  int32_t hand[kMaxIds];
  std::fill(std::begin(hand), std::end(hand), -1);
  const int n = GetHandCardIds(hand);
  if (n <= 0) return;
  Triples510K same, mixed;
  Find510KTriples(hand, n, &same, &mixed);
  for (int t = 0; t < same.count; ++t) SelectCards(same.ids[t], 3);
  for (int t = 0; t < mixed.count; ++t) SelectCards(mixed.ids[t], 3);
  UpdateThrowButton();
}

// ---- Arranging

void CMainGameView::ArrangeSelectedCards() {
  const int own = MyChair();
  int32_t base = 1;
  for (int i = 0; i < kCardCount; ++i)
    if (auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]))
      if (card->owner_chair == own) base = std::max(base, card->arrange_order + 1);
  // Rightmost selected first, so it takes the lowest new rank and the
  // arranged cards keep their order at the left.
  int32_t selected[kMaxIds];
  const int n = GetSelectedCardIds(selected);
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!card || card->owner_chair != own || !card->raised) continue;
    card->raised = 0;
    if (!IsOwnHandCard(card) || card->group_number != 0) continue;
    const int32_t* at = std::find(selected, selected + n, card->card_id);
    if (at != selected + n) card->arrange_order = base + static_cast<int32_t>(at - selected);
  }
  SortMyHand(m_nSortMode);
  UpdateArrangeButtons();
}

void CMainGameView::UpdateArrangeButtons() {
  CGameFrameApp* app = GetApp();
  // Arranging is the player's, as the other play buttons: not a looker-on's nor a replay's.
  if (!app || app->IsLookOn() || app->IsReplayMode()) return;
  if (m_pResultBox && m_pResultBox->IsShown()) return;
  int raised = 0, arranged = 0;
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!IsOwnHandCard(card) || card->card_id == -1) continue;
    if (card->raised) ++raised;
    if (card->arrange_order > 0) ++arranged;
  }
  const bool restore = raised == 0 && arranged > 0;
  ShowAndRefresh(m_pBtnArrange, !restore);
  ShowAndRefresh(m_pBtnRestore, restore);
}

// ---- The partner's shown hand

int CMainGameView::CountPartnerHandValues(int32_t* histogram, int entries) {
  return CountChairHandValues(GetPartnerChair(MyChair()), true, histogram, entries);
}

void CMainGameView::PackPartnerHand() {
  const CardTableState* state = GetTableState();
  if (!state || !state->start.partnerShown) return;
  const int partner = GetPartnerChair(MyChair());
  if (partner < 0) return;
  int32_t counts[kValueSlots];
  CountPartnerHandValues(counts, kValueSlots);
  CCardViewBase* cards[kCardCount];
  int64_t keys[kCardCount];
  int n = 0;
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!card || card->owner_chair != partner || card->state != CARD_HAND) continue;
    cards[n] = card;
    keys[n] = PartnerHandKey(SortCardOf(card, counts), GetCardLevel());
    ++n;
  }
  int order[kCardCount];
  SortHandOrder(keys, n, false, order);
  // The layout places the partner's cards by position; the groups come last.
  for (int k = 0; k < n; ++k) {
    cards[order[k]]->index = k;
    cards[order[k]]->UpdateView();
  }
}
