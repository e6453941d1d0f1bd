// The card, hand, seat and chair questions, answered by walking the card
// views, and the selection walks that raise or lower hand cards.
#include <algorithm>
#include <utility>

#include "frame/core/app/game_frame_app.h"
#include "game/cards/card_view_base.h"
#include "game/view/card_game_view.h"
#include "rules/card_functions.h"
#include "rules/rules_helpers.h"

// Answers questions about cards, seats and chairs by walking the array of card views, and raises
// or lowers cards of the own hand. IsOwnHandCard is the shared filter: a card in hand state whose
// owner is the own chair; null does not pass. Id lists are collected together with a key array and
// sorted from the highest key down. At the end of a press, FinishPressSelection applies the marks
// left on the cards, lets the selection be completed to a play, then updates the throw button.
bool CCardGameView::IsOwnHandCard(const CCardViewBase* card) {
  return card && card->state == CARD_HAND && card->owner_chair == MyChair();
}

// ---- Seats and chairs

int CCardGameView::ChairToSeat(int chair) {
  const int n = AppChairCount();
  if (n <= 0 || chair < 0 || chair >= n) return -1;
  const int own = MyChair();
  // Seats count upwards from the own chair, which is seat 0; without a valid own chair, counting
  // starts at chair 0. With four chairs and own chair 2, chair 1 is reached after 3, 0, 1, so it
  // is seat 3.
  int c = own >= 0 && own < n ? own : 0;
  for (int k = 0; k < n; ++k) {
    if (c == chair) return k;
    c = (c + 1) % n;
  }
  return -1;
}

int CCardGameView::SeatToChair(int seat) {
  const int n = AppChairCount();
  if (n <= 0 || seat < 0 || seat >= n) return -1;
  const int own = MyChair();
  // The inverse of ChairToSeat: own chair 2 and seat 3 of four give 5 % 4 = chair 1.
  return ((own >= 0 && own < n ? own : 0) + seat) % n;
}

int CCardGameView::GetNextChair(int chair) {
  const int n = AppChairCount();
  // The next chair is the one numbered lower; GetChairAfter goes the other way. Adding n keeps the
  // remainder from going negative: chair 0 of four gives 3.
  return n > 0 && chair >= 0 ? (chair + n - 1) % n : -1;
}

int CCardGameView::GetChairAfter(int chair) {
  const int n = AppChairCount();
  return n > 0 && chair >= 0 ? (chair + 1) % n : -1;
}

// An invalid seat becomes chair -1, which each step passes on, so the result is -1 too.
int CCardGameView::SeatBefore(int seat) { return ChairToSeat(GetNextChair(SeatToChair(seat))); }

int CCardGameView::SeatAfter(int seat) { return ChairToSeat(GetChairAfter(SeatToChair(seat))); }

int CCardGameView::IsPartnerChair(int chair) {
  const int own = MyChair();
  // The partner is two steps on: with four chairs, own chair 1 leads over 0 to 3.
  return own >= 0 && chair >= 0 && GetNextChair(GetNextChair(own)) == chair ? 1 : 0;
}

// ---- Card views

CCardViewBase* CCardGameView::FindCardViewById(int32_t id) {
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i)
    if (m_apCardViews[i] && m_apCardViews[i]->card_id == id) return m_apCardViews[i];
  return nullptr;
}

// Falls back to the first hand card of the chair when the id is not among its cards. A result is
// therefore no proof that the id was found; null means the chair has no card in hand.
CCardViewBase* CCardGameView::FindHandCardView(int chair, int32_t id) {
  CCardViewBase* first = nullptr;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!card || card->state != CARD_HAND || card->owner_chair != chair) continue;
    if (card->card_id == id) return card;
    if (!first) first = card;
  }
  return first;
}

CCardViewBase* CCardGameView::FindHandCardAtIndex(int chair, int index) {
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (card && card->state == CARD_HAND && card->owner_chair == chair && card->index == index) return card;
  }
  return nullptr;
}

int CCardGameView::IsWatchedHandShown() {
  CGameFrameApp* app = GetApp();
  if (!app || !app->IsLookOn()) return 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    const CCardViewBase* card = m_apCardViews[i];
    if (IsOwnHandCard(card) && card->card_id >= 0 && card->face_up) return 1;
  }
  return 0;
}

int CCardGameView::CountCards(int chair, int state) {
  int n = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    const CCardViewBase* card = m_apCardViews[i];
    // Chair -1 counts the cards of all owners in the given state.
    if (card && card->state == state && (chair == -1 || card->owner_chair == chair)) ++n;
  }
  return n;
}

int CCardGameView::CountSelectedCards() {
  int n = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i)
    if (IsOwnHandCard(m_apCardViews[i]) && m_apCardViews[i]->raised) ++n;
  return n;
}

// ---- Ids of the hand

namespace {

// The ids of the cards that pass `keep`, ordered by position index from the
// highest down; at most 64.
template <class Keep>
int CollectByIndex(CCardViewBase* const* cards, int total, int32_t* out, Keep keep) {
  // out must have room for kMaxIds entries. Only the entries up to the returned count are written;
  // callers that read further fill the buffer with -1 first.
  if (!out) return 0;
  int32_t keys[CCardGameView::kMaxIds];
  int n = 0;
  for (int i = 0; i < total && n < CCardGameView::kMaxIds; ++i)
    if (cards[i] && keep(cards[i])) {
      out[n] = cards[i]->card_id;
      keys[n] = cards[i]->index;
      ++n;
    }
  CCardGameView::SortIdsByKey(out, keys, n);
  return n;
}

}  // namespace

int CCardGameView::GetHandCardIds(int32_t* out) {
  return CollectByIndex(m_apCardViews, std::min(GetCardViewCount(), kMaxCardViews), out,
                        [&](CCardViewBase* c) { return IsOwnHandCard(c); });
}

int CCardGameView::GetSelectedCardIds(int32_t* out) {
  return CollectByIndex(m_apCardViews, std::min(GetCardViewCount(), kMaxCardViews), out,
                        [&](CCardViewBase* c) { return IsOwnHandCard(c) && c->raised; });
}

// Takes the cards whose value occurs exactly n times in hand: with three cards of one value, n = 2
// selects none of them.
int CCardGameView::GetGroupCardIds(int32_t* out, int n) {
  int32_t histogram[kValueSlots];
  CountHandValues(histogram, kValueSlots);
  return CollectByIndex(m_apCardViews, std::min(GetCardViewCount(), kMaxCardViews), out, [&](CCardViewBase* c) {
    if (!IsOwnHandCard(c)) return false;
    const int32_t v = GetCardValue(c->card_id, 0);
    return v > 0 && v < kValueSlots && histogram[v] == n;
  });
}

int CCardGameView::CountHandValues(int32_t* histogram, int entries) {
  if (!histogram || entries <= 0) return 0;
  std::fill(histogram, histogram + entries, 0);
  int counted = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    if (!IsOwnHandCard(m_apCardViews[i])) continue;
    const int32_t v = GetCardValue(m_apCardViews[i]->card_id, 0);
    // Values outside 1 to entries - 1 are not counted, so the result can be less than the hand
    // size and slot 0 stays 0.
    if (v <= 0 || v >= entries) continue;
    ++histogram[v];
    ++counted;
  }
  return counted;
}

int CCardGameView::CountDistinctValues(const int32_t* ids, int count) {
  int32_t counters[kValueCounters] = {};
  CountIdValues(ids, count, counters, 0);
  int distinct = 0;
  for (int32_t c : counters) distinct += c != 0;
  return distinct;
}

// Sorts in place with the highest key first and moves each id along with its key, so the keys
// array is reordered as well.
void CCardGameView::SortIdsByKey(int32_t* ids, int32_t* keys, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (keys[i] < keys[j]) {
        std::swap(keys[i], keys[j]);
        std::swap(ids[i], ids[j]);
      }
}

int CCardGameView::SortIdsByOrder(int32_t* ids, int count) {
  if (!ids) return 0;
  count = std::min(count, kMaxIds);
  int32_t keys[kMaxIds];
  int n = 0;
  // Stops at the first invalid id, so a list padded with -1 can be passed with its full size;
  // entries after that point are neither sorted nor counted.
  while (n < count && IsValidCardId(ids[n])) {
    // The order decides and the id breaks ties: order 5 with id 23 gives 5023, ahead of order 5
    // with id 9 at 5009. This holds as long as ids stay below 1000.
    keys[n] = GetCardOrder(ids[n], GetCardLevel()) * 1000 + ids[n];
    ++n;
  }
  SortIdsByKey(ids, keys, n);
  return n;
}

// ---- Selection

int CCardGameView::SelectValue(int value) {
  int raised = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || GetCardValue(card->card_id, 0) != value) continue;
    card->Raise();
    // Counts every matching card, including those that were raised before.
    ++raised;
  }
  return raised;
}

void CCardGameView::SelectCards(const int32_t* ids, int count) {
  if (!ids) return;
  for (int i = 0; i < count && i < kMaxIds; ++i) {
    // A -1 must not reach FindHandCardView, whose fallback could raise the first card of the hand
    // for it.
    if (ids[i] == -1) continue;
    if (CCardViewBase* card = FindHandCardView(MyChair(), ids[i])) card->Raise();
  }
}

void CCardGameView::SelectGroupsOfSize(int n) {
  int32_t histogram[kValueSlots];
  CountHandValues(histogram, kValueSlots);
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || card->card_id < 0) continue;
    const int32_t v = GetCardValue(card->card_id, 0);
    if (v > 0 && v < kValueSlots && histogram[v] == n) card->Raise();
  }
  UpdateThrowButton();
}

int CCardGameView::SelectLowestGroupOfSize(int n) {
  int32_t histogram[kValueSlots];
  CountHandValues(histogram, kValueSlots);
  int best = 0;
  int32_t best_order = 100000;
  for (int v = 0; v < kValueSlots; ++v) {
    if (histogram[v] != n) continue;
    const int32_t order = GetValueOrder(v, GetCardLevel());
    if (order < best_order) {
      best_order = order;
      best = v;
    }
  }
  // When no value occurs n times, best is still 0, and only cards of value 0 would match.
  return SelectValue(best);
}

void CCardGameView::SelectLowestCards() {
  int32_t ids[kMaxIds];
  // The inner call fills the buffer and supplies the count before the sort starts. The sort is
  // descending, so the lowest card stands last.
  const int n = SortIdsByOrder(ids, GetHandCardIds(ids));
  if (n == 0) return;
  const int32_t lowest = GetCardValue(ids[n - 1], 0);
  int32_t histogram[kValueSlots];
  CountHandValues(histogram, kValueSlots);
  // Up to three cards of the lowest value are raised together. Four or more are held back, and the
  // loop below looks for the lowest group of size 1, then 2, and so on up to 8.
  if (lowest > 0 && lowest < kValueSlots && histogram[lowest] <= 3) {
    SelectValue(lowest);
    return;
  }
  for (int size = 1; size <= 8; ++size)
    if (SelectLowestGroupOfSize(size) > 0) return;
}

// Leaves the throw button alone; callers that go on to raise cards update it afterwards.
void CCardGameView::ClearSelection() {
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || !card->raised) continue;
    card->raised = 0;
    card->in_flight = 0;
    card->UpdateView();
  }
  m_nSelectedCount = 0;
}

int CCardGameView::ApplyPressMarks() {
  int raised = 0, lowered = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    const CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || !card->press_mark) continue;
    if (card->raised) ++raised;
    else ++lowered;
  }
  // One direction for all marked cards: they are lowered only if every one is already raised. With
  // three marked and two of them up, all three are raised and the result is 3; with all three up,
  // they are lowered and the result is -3.
  const bool lower = raised > 0 && lowered == 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || !card->press_mark) continue;
    if (lower) card->Lower();
    else card->RaiseStamped();
  }
  return lower ? -(raised + lowered) : raised + lowered;
}

void CCardGameView::FinishPressSelection() {
  const int marked = ApplyPressMarks();
  // Completion runs only after raising; after lowering it could raise again what the user just put
  // down.
  if (marked > 0) CompletePressSelection(marked);
  PlaySound("Snd_HitCard", 1, nullptr);
  // Comes last because completion may have changed the raised cards.
  UpdateThrowButton();
}
