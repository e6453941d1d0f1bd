// The card layer's hand order and select buttons: the fan laid out by the
// sort mode, the size, count and suit toggles, and the buttons that raise
// every single, pair, triple or bomb of the hand (a second press lowers).
#include <algorithm>

#include "engine/objects/button.h"
#include "game/cards/card_view_base.h"
#include "game/cards/hand_sorter.h"
#include "game/view/card_game_view.h"
#include "rules/card_functions.h"
#include "rules/card_play_types.h"

// All keys are computed before LayOutOwnHand renumbers the cards, because a key is built from the
// card's present index. Renumbering inside this loop would mix old and new positions in the keys.
void CCardGameView::SortMyHand(int sort_type) {
  CCardViewBase* cards[kMaxCardViews];
  int64_t keys[kMaxCardViews];
  int32_t histogram[kValueSlots];
  CountSortValues(histogram, kValueSlots);
  int n = 0;
  const int total = std::min(GetCardViewCount(), kMaxCardViews);
  for (int i = 0; i < total; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card)) continue;
    cards[n] = card;
    keys[n] = OwnHandSortKey(sort_type, card, histogram);
    ++n;
  }
  LayOutOwnHand(cards, keys, n, HandSortDescending(sort_type));
}

int CCardGameView::CountSortValues(int32_t* histogram, int entries) { return CountHandValues(histogram, entries); }

int64_t CCardGameView::OwnHandSortKey(int sort_type, const CCardViewBase* card, const int32_t* histogram) {
  return CardLayerSortKey(sort_type, MakeHandSortCard(card->card_id, card->index, 0, 0, histogram, kValueSlots),
                          GetCardLevel());
}

// order[k] is the entry of cards that goes to place k: with order {2, 0, 1}, cards[2] gets index 0
// and cards[0] gets index 1. Index and count are both set before UpdateView, so a card never
// redraws with only one of them new.
void CCardGameView::LayOutOwnHand(CCardViewBase* const* cards, const int64_t* keys, int n, bool descending) {
  int order[kMaxCardViews];
  SortHandOrder(keys, n, descending, order);
  for (int k = 0; k < n; ++k) {
    CCardViewBase* card = cards[order[k]];
    card->index = k;
    card->count = n;
    card->UpdateView();
  }
}

// Returns true when the caller should raise cards and then store its code in m_nSortKey. A second
// press with the stored code returns false and sets the key to 0, so a third press raises again.
// The old selection is dropped in both cases.
bool CCardGameView::PressSelectButton(uint32_t code) {
  PlaySound("Snd_HitCard", 1, nullptr);
  ClearSelection();
  if (m_nSortKey != static_cast<int32_t>(code)) return true;
  // The same button again: everything stays lowered.
  UpdateThrowButton();
  m_nSortKey = 0;
  return false;
}

void CCardGameView::SelectSingles(uint32_t code) {
  if (!PressSelectButton(code)) return;
  SelectGroupsOfSize(1);
  m_nSortKey = static_cast<int32_t>(code);
}

void CCardGameView::SelectPairs(uint32_t code) {
  if (!PressSelectButton(code)) return;
  SelectGroupsOfSize(2);
  m_nSortKey = static_cast<int32_t>(code);
}

void CCardGameView::SelectTriples(uint32_t code) {
  if (!PressSelectButton(code)) return;
  SelectGroupsOfSize(3);
  m_nSortKey = static_cast<int32_t>(code);
}

// The four-joker play is looked for first, since its own search covers it; the loop then takes
// groups of 4 up to 8 equal cards.
void CCardGameView::SelectBombs(uint32_t code) {
  if (!PressSelectButton(code)) return;
  SelectSmallestPlayInHand(kCardFourJokers, 1);
  for (int size = 4; size <= 8; ++size) SelectGroupsOfSize(size);
  m_nSortKey = static_cast<int32_t>(code);
}

void CCardGameView::ResortAfterToggle() {
  SortMyHand(m_nSortMode);
  PlaySound("snd_sort", 1, nullptr);
}

// Clearing m_nSortKey makes the next select button press raise cards rather than count as a
// repeat. Between the two group orders the mode just flips; from another order, that order is
// saved first.
void CCardGameView::ToggleCountSort() {
  m_nSortKey = 0;
  if (m_nSortMode == SORT_GROUPS_SMALL_FIRST) {
    m_nSortMode = SORT_GROUPS_LARGE_FIRST;
  } else if (m_nSortMode == SORT_GROUPS_LARGE_FIRST) {
    m_nSortMode = SORT_GROUPS_SMALL_FIRST;
  } else {
    m_nPrevSortMode = m_nSortMode;
    m_nSortMode = CountSortFirstMode();
  }
  ResortAfterToggle();
}

// From SORT_BIG_FIRST, the first press saves that mode and sorts by suit, and the second restores
// it.
void CCardGameView::ToggleSuitSort() {
  m_nSortKey = 0;
  if (m_nSortMode == SORT_BY_SUIT) {
    m_nSortMode = m_nPrevSortMode;
  } else {
    m_nPrevSortMode = m_nSortMode;
    m_nSortMode = SORT_BY_SUIT;
  }
  ResortAfterToggle();
}

void CCardGameView::ToggleSizeSort() {
  m_nSortKey = 0;
  // Leaving the suit order first goes back to the saved mode, so a saved SORT_BIG_FIRST turns into
  // SORT_SMALL_FIRST below. Group orders are not SORT_BIG_FIRST and so lead to big first.
  if (m_nSortMode == SORT_BY_SUIT) m_nSortMode = m_nPrevSortMode;
  const bool small = m_nSortMode == SORT_BIG_FIRST;
  m_nSortMode = small ? SORT_SMALL_FIRST : SORT_BIG_FIRST;
  if (m_pBtnSortBig) {
    ImageDesc d{};
    GetImageDesc(&d, small ? "btn_SortSmall" : "btn_SortBig", 0);
    m_pBtnSortBig->SetImage(&d, 0);
    m_pBtnSortBig->Refresh();
  }
  ResortAfterToggle();
}
