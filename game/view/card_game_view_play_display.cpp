// The card layer's plays and passes on the table: a play's cards fly from
// the hand to the table with its sound, a pass shows its picture, a closed
// trick's cards go, every hand that changed is laid out again with its
// remaining-card count, and the turn clock moves to the next chair.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "game/app/card_game_app.h"
#include "game/cards/card_view_base.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"
#include "game/view/play_notice.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"
#include "rules/card_functions.h"
#include "rules/card_play_types.h"
#include "rules/rules_helpers.h"

namespace {

// Shows plays and passes on the table and moves the turn clock along. OnPlay and OnPassNotify
// check their notice, update cards and boards, and finish with ShowTurn and then OnMyTurn. They
// share the last-play record, whose chair word becomes -1 when a new trick begins and which
// ShowTurn consults to place the clock. Loops over the card views choose by owner_chair and state,
// so a state must change before the hand is counted or laid out again.
constexpr uint32_t kClockTickPeriod = 1000;
constexpr int kThrowingPhaseBit = 0x100;
// The card layer's plays whose cards are shown in value order.
bool IsResortedType(uint32_t type) {
  return type == kCardRunOfFive || type == kCardPairRun || type == kCardTripleRun || type == kCardTriplesPairs;
}
// The flight of a played card takes about this long.
constexpr uint32_t kFlightMs = 130;

}  // namespace

bool CCardGameView::IsTableChair(int chair) { return chair >= 0 && chair < AppChairCount(); }

bool CCardGameView::IsNoticeChair(int chair, const char* notice) {
  if (IsTableChair(chair)) return true;
  QrxLog("%s notice dropped: chair %d", notice, chair);
  return false;
}

int CCardGameView::LastPlayChair() {
  int32_t chair = -1;
  // Starts at -1, the value a new trick writes, so a record that yields no chair counts as no
  // play.
  ReadLastPlay(&chair, nullptr);
  return chair;
}

int CCardGameView::IsThrowingPhase() {
  CGameInfoBase* info = GetInfo();
  // Without the game info the phase counts as not throwing. Other bits don't matter: a state word
  // of 0x304 has the bit, 0x204 does not.
  return info && (info->GetStateWord() & kThrowingPhaseBit) ? 1 : 0;
}

int CCardGameView::GetOrderLevel() {
  if (auto* app = dynamic_cast<CCardGameApp*>(GetApp())) return app->GetHighValue();
  return GetCardLevel();
}

// The layer's last-play record is its chair word followed by the PlayUnit.
int32_t* CCardGameView::LastPlayRecord() { return static_cast<int32_t*>(const_cast<void*>(GetLastPlay())); }

void CCardGameView::StoreLastPlay(int chair, const PlayUnit& play, size_t bytes) {
  int32_t* last = LastPlayRecord();
  if (!last) return;
  last[0] = chair;
  // Capped at the size of a PlayUnit, so an oversized byte count can't read past the play.
  std::memcpy(last + 1, &play, std::min(bytes, sizeof(PlayUnit)));
}

// ---- Notifications

void CCardGameView::OnPlay(const void* body, size_t size) {
  PlayNotice notice;
  if (!ReadPlayNotice(body, size, &notice) || !IsNoticeChair(notice.chair, "play")) return;
  PlayUnit& play = notice.play;
  const int n = play.count;
  if (IsResortedType(play.type) && m_nSortMode != 4 && m_nSortMode != 6) {
    // Order decides and suit breaks ties: order 7 with suit 2 gives 72, suit 3 gives 73, and order
    // 8 starts at 80. An invalid id gets -1, apart from the real cards.
    int32_t keys[kPlayUnitIds];
    for (int i = 0; i < n; ++i)
      keys[i] = IsValidCardId(play.ids[i])
                    ? GetCardOrder(play.ids[i], GetCardLevel()) * 10 + GetCardSuit(play.ids[i])
                    : -1;
    SortIdsByKey(play.ids, keys, n);
  }
  // Done after the sorting, so the record keeps the order shown. Five cards give 16 + 4 * 5 = 36
  // bytes; id slots past the count keep older values, so readers must go by the count.
  StoreLastPlay(notice.chair, play, 16 + 4 * static_cast<size_t>(n));
  HideTurnButtons();
  PlayThrowSound(play.type, n);
  // A zero interval is replaced by the default, because the next line divides by it.
  const uint32_t interval = GetMinActionInterval() ? GetMinActionInterval() : kMinActionInterval;
  // An interval of 20 gives 130 / 20 = 6 steps. One of 200 would give 0, so the result is raised
  // to 1 to keep the speed division valid.
  const uint32_t steps = std::max<uint32_t>(1, kFlightMs / interval);
  for (int i = 0; i < n; ++i) {
    // An id no card view can show moves no card: it would land as another card's face.
    if (play.ids[i] < 0 || play.ids[i] >= kMaxCardViews) continue;
    CCardViewBase* v = FindHandCardView(notice.chair, play.ids[i]);
    if (!v) continue;
    v->card_id = play.ids[i];
    v->seat = ChairToSeat(notice.chair);
    v->owner_chair = notice.chair;
    v->count = n;
    v->index = i;
    // Takes the card out of the hand, so RelayChairHand below no longer counts it.
    v->state = CARD_TABLE;
    v->in_flight = 1;
    v->UpdateView();
    CardPoint target;
    v->GetTablePos(&target);
    // A target 300 across and 400 down is 500 pixels away; in 6 steps that makes about 83 pixels a
    // step.
    const double dx = target.x - v->GetX(), dy = target.y - v->GetY();
    // A card a few pixels off still moves, one pixel a step.
    const double speed = std::max(1.0, std::sqrt(dx * dx + dy * dy) / steps);
    const EngineEvent landed{v->GetID(), CMD_CARD_LANDED, 0, 0};
    BeginGroup();
    // Each card waits one interval longer than the one before: at 20 ms the third card starts
    // after 40, so they leave the hand one by one.
    StartWait(interval * static_cast<uint32_t>(i), nullptr);
    NextGroup();
    StartMoveTo(v, target.x, target.y, speed, 0, speed, &landed);
    EndGroup();
  }
  RelayChairHand(notice.chair);
  // RelayChairHand leaves the indexes of the own seat alone, so the gaps left by the played cards
  // are closed here, in the user's chosen sort mode.
  if (notice.chair == MyChair()) SortMyHand(m_nSortMode);
  ShowTurn(notice.next_chair, notice.seconds);
  OnMyTurn();
}

void CCardGameView::OnPassNotify(const void* body, size_t size) {
  PassNotice notice;
  if (!ReadPassNotice(body, size, &notice) || !IsNoticeChair(notice.chair, "pass")) return;
  PlaySound("Snd_Pass", 1, nullptr);
  ShowPassOnTable(notice);
  ShowTurn(notice.next_chair, notice.seconds);
  OnMyTurn();
}

void CCardGameView::ShowPassOnTable(const PassNotice& notice) {
  HideTurnButtons();
  ShowPassMark(notice.chair, PASS_MARKER, 0);
  if (!notice.new_trick) return;
  // Only the chair word changes; the old play stays behind it. This must happen before the
  // caller's ShowTurn, which picks the clock's place by this chair.
  if (int32_t* last = LastPlayRecord()) last[0] = -1;
  ClearPlayedCards(-1);
}

// ---- What the table shows

void CCardGameView::PlayThrowSound(uint32_t type, int count) {
  const char* name = "Snd_Throw";
  if (type == kCardBomb) {
    // A bomb of fewer than four cards makes no sound at all. Seven cards or more share the last
    // bomb sound.
    if (count < 4) return;
    name = count == 4 ? "Snd_Bomb4" : count == 5 ? "Snd_Bomb5" : count == 6 ? "Snd_Bomb6" : "Snd_Bomb78";
  } else if (type == kCardFourJokers) {
    name = "Snd_4King";
  }
  PlaySound(name, 1, nullptr);
}

void CCardGameView::ShowPassMark(int chair, uint32_t type, int /*unused*/) {
  if (type != PASS_MARKER) return;
  if (CCardPlayerBoard* board = BoardOfChair(chair)) board->ShowStatusPicture("不出");
}

void CCardGameView::ClearPlayedCards(int chair) {
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* v = m_apCardViews[i];
    // Cards still in a hand are never touched, since only table cards pass. A chair of -1 takes
    // the plays of every chair.
    if (!v || v->state != CARD_TABLE || (chair != -1 && v->owner_chair != chair)) continue;
    v->state = CARD_HIDDEN;
    v->UpdateView();
  }
  if (chair != -1) {
    if (CCardPlayerBoard* board = BoardOfChair(chair)) board->HideStatusPicture();
    return;
  }
  for (int c = 0; c < m_nPlayerCount; ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) board->HideStatusPicture();
}

void CCardGameView::RelayChairHand(int chair) {
  if (!IsTableChair(chair)) return;
  // Counted before the loop because each view stores the size of the whole hand.
  const int n = CountCards(chair, CARD_HAND);
  const bool own_seat = ChairToSeat(chair) == 0;
  int next = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* v = m_apCardViews[i];
    if (!v || v->owner_chair != chair || v->state != CARD_HAND) continue;
    // Numbers the remaining cards without gaps: indexes 0, 1 and 3 become 0, 1 and 2. The own seat
    // keeps its indexes.
    if (!own_seat) v->index = next++;
    v->count = n;
    v->UpdateView();
  }
  if (!own_seat) OrderChairHand(chair);
  // Comes last because the label is placed beside a card found by its index.
  PlaceCardCountLabel(chair, n);
}

void CCardGameView::OrderChairHand(int chair) {
  CCardViewBase* cards[kMaxCardViews];
  int32_t orders[kMaxCardViews];
  int n = 0;
  const int level = GetOrderLevel();
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* v = m_apCardViews[i];
    if (!v || v->owner_chair != chair || v->state != CARD_HAND) continue;
    cards[n] = v;
    // An invalid id counts as order 0. In a hand of nothing but unknown cards all orders are
    // equal, nothing is swapped and the cards stay as they lie.
    orders[n++] = IsValidCardId(v->card_id) ? GetCardOrder(v->card_id, level) : 0;
  }
  // Sorts upwards by exchange: orders 9, 3, 5 become 3, 9, 5 and then 3, 5, 9. Views and orders
  // are swapped together, so each order stays with its card, and the lowest card gets index 0.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (orders[i] > orders[j]) {
        std::swap(orders[i], orders[j]);
        std::swap(cards[i], cards[j]);
      }
  for (int k = 0; k < n; ++k) {
    cards[k]->index = k;
    cards[k]->UpdateView();
  }
}

void CCardGameView::PlaceCardCountLabel(int chair, int count) { PlaceCountLabelBesideFan(chair, count, false); }

// The game sets its right-aligned count further right by half the label's width.
void CCardGameView::PlaceCountLabelBesideFan(int chair, int count, bool game_layout) {
  const int seat = ChairToSeat(chair);
  CCardPlayerBoard* board = GetBoardAtSeat(seat);
  // The own seat, 0, gets no label, nor does a chair without a seat or board.
  if (seat <= 0 || !board) return;
  board->SetRestCount(count);
  const int chairs = AppChairCount();
  if (seat == 2 && chairs != 3 && chairs != 4) {
    board->ShowRestCountAt(0, 0);
    return;
  }
  // The label stands by one end of the fan: the last card for seat 3, and for seat 2 at a table of
  // three; otherwise the card with index 0.
  const bool last_end = seat == 3 || (seat == 2 && chairs == 3);
  CCardViewBase* end = FindHandCardAtIndex(chair, last_end ? count - 1 : 0);
  if (!end) return;
  ImageNumberObject* label = board->GetRestCount();
  const int half_w = label ? static_cast<int>(label->GetWidth()) / 2 : 0;
  const int half_h = board->GetRestCountHeight() / 2;
  const int shift = game_layout ? half_w : 0;
  const double x = end->GetX(), y = end->GetY(), card_w = end->GetWidth();
  // With the end card at (100, 200), card width 60 and a label 40 by 20, the label goes to (100,
  // 245), or (120, 245) in the game layout. For seat 2 of four chairs it goes beside the card
  // instead, to (155, 200).
  double lx = x + shift, ly = y + card_w / 2 + half_h + 5;
  if (seat == 2 && chairs == 3) lx = x;
  if (seat == 2 && chairs == 4) {
    lx = x + card_w / 2 + half_w + shift + 5;
    ly = y;
  }
  board->ShowRestCountAt(static_cast<int>(lx), static_cast<int>(ly));
}

void CCardGameView::RevealChairHand(int chair, const int32_t* ids, int count) {
  if (!ids || count <= 0) return;
  int32_t sorted[kMaxIds];
  FillMinusOne(sorted, kMaxIds);
  const int n_in = std::min(count, kMaxIds);
  std::memcpy(sorted, ids, sizeof(int32_t) * static_cast<size_t>(n_in));
  const int n = SortIdsByOrder(sorted, n_in);
  // The ids must account for the chair's whole hand; if the numbers differ, no card is turned
  // over.
  if (n == 0 || n != CountCards(chair, CARD_HAND)) return;
  int k = 0;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews && k < n; ++i) {
    CCardViewBase* v = m_apCardViews[i];
    if (!v || v->owner_chair != chair || v->state != CARD_HAND) continue;
    v->card_id = sorted[k];
    v->index = k;
    v->count = n;
    v->face_up = 1;
    v->UpdateView();
    ++k;
  }
}

// ---- The turn clock

uint32_t CCardGameView::StartClockTickAction() {
  // Only one action id is kept, so the old tick must be cancelled first or it would run on beside
  // the new one with no way to stop it.
  if (m_nPlayActionId) CancelAction(static_cast<uint32_t>(m_nPlayActionId));
  EngineEvent tick{GetID(), CMD_CLOCK_TICK, 0, 0};
  m_nPlayActionId = StartRepeatEvent(kClockTickPeriod, 0, &tick);
  return static_cast<uint32_t>(m_nPlayActionId);
}

void CCardGameView::StartClockTick() {
  StartClockTickAction();
  ShowAndRefresh(m_pClock, true);
  SetAutoPlay(0);
  if (CCardPlayerBoard* board = GetBoardAtSeat(0)) board->SetAutoPlayMark(0);
}

void CCardGameView::StopClockTick() {
  if (m_nPlayActionId) CancelAction(static_cast<uint32_t>(m_nPlayActionId));
  // Zero means no tick is running, so a later start or stop doesn't cancel a finished action.
  m_nPlayActionId = 0;
  ShowAndRefresh(m_pClock, false);
  SetAutoPlay(0);
  if (CCardPlayerBoard* board = GetBoardAtSeat(0)) board->SetAutoPlayMark(0);
}

void CCardGameView::ClearChairsUpTo(int chair) {
  CGameInfoBase* info = GetInfo();
  if (!info || !IsTableChair(chair)) return;
  int c = info->GetCurrentChair();
  // If the turn stays with the same chair there is nothing to step over, and without this test the
  // walk would go round the whole table.
  if (c == chair || !IsTableChair(c)) return;
  // Never more steps than chairs, whatever the current chair says.
  for (int steps = 0; steps < AppChairCount(); ++steps) {
    // Steps before clearing, so the current chair's play stays and the target's old one goes. If
    // the turn order is 1, 2, 3, going from 1 to 3 clears 2 and 3.
    c = GetNextChair(c);
    ClearPlayedCards(c);
    if (c == chair) break;
  }
}

void CCardGameView::MarkTurn(int chair, int seconds) {
  // Must run before SetCurrentChair, because it starts walking from the chair that had the turn
  // until now.
  if (IsThrowingPhase()) ClearChairsUpTo(chair);
  if (ChairTimeBlock* block = GetChairTimeBlock(chair)) block->clock = seconds;
  if (CGameInfoBase* info = GetInfo()) info->SetCurrentChair(chair);
  for (int i = 0; i < m_nPlayerCount; ++i)
    if (CCardPlayerBoard* board = BoardOfChair(i)) board->SetActive(i == chair ? 1 : 0);
}

void CCardGameView::ShowTurn(int chair, int seconds) {
  // Negative seconds leave the number on the clock unchanged, though MarkTurn below still stores
  // them for the chair.
  if (m_pClock && seconds >= 0) m_pClock->SetNumber(seconds);
  if (CCardPlayerBoard* board = BoardOfChair(chair); board && m_pClock) {
    SeatPoint anchor;
    // Outside the throwing phase the anchor is number 2. Within it, 1 is used when no play stands
    // and 0 when there is one, so the last-play record must be up to date before this call.
    board->GetPlayAnchor(&anchor, IsThrowingPhase() ? (LastPlayChair() == -1 ? 1 : 0) : 2);
    MoveAndRefresh(m_pClock, anchor.x, anchor.y);
  }
  // Runs even without a clock or a board, so the current chair and the active mark still move on.
  MarkTurn(chair, seconds);
}
