// The card layer's plays: the mouse selection over the own hand, the check of
// the raised cards against the last play, the hint searches and hint cycles,
// throwing and passing with their requests.
#include <algorithm>
#include <cstring>

#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/card_game_connect.h"
#include "game/cards/card_view_base.h"
#include "game/view/card_game_view.h"
#include "platform/input/cursor.h"
#include "rules/card_functions.h"
#include "rules/card_game_table.h"
#include "rules/rules_helpers.h"

namespace {

// Turns pointer gestures over the own hand into raised cards, reads them as a play, sends throw or
// pass requests, and searches the hand for plays that beat the last one. A search writes card ids
// padded with -1, SelectCards raises them, and UpdateThrowButton reads the raised cards again to
// decide on the button. ReadLastPlay supplies the play to beat; chair -1 means there is none and
// the player leads. Two members keep the hint position between clicks: m_anSelectB for hints that
// keep groups whole, m_anSelectA for plain ones.
constexpr uint32_t kHoverAfterRaiseMs = 300;
// A search loop steps through ever larger plays; this bounds it should a
// finder ever answer a play that is not larger.
constexpr int kMaxSearchSteps = 512;

// The search table of the card layer, sized for its largest table.
struct CardSearchTable : CCardGameTable {
  CardSearchTable()
      : CCardGameTable(-1, -1, 1, 8, 0, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400, 0, 100, CardValue,
                       CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder) {}
};

// t is one type bit (or 0); admitted when it lies inside `set`.
bool Admits(uint32_t t, uint32_t set) { return t == 0 || (t & ~set) == 0; }

// The card-layer finders in their fixed order; `longest` runs the lengths downwards.
int SearchPlays(const int32_t* ids, int count, int32_t* out, int capacity, const PlayUnit& last, PlayUnit* play,
                uint32_t mask, bool longest) {
  // These early exits leave out and play untouched. A search that runs and finds nothing also
  // leaves out alone, but sets *play to last.
  if (!ids || !play || count <= 0) return 0;
  count = std::min(count, CCardGameView::kMaxIds);
  CardSearchTable table;
  int32_t hist[kValueCounters] = {};
  int wild = 0;
  // One histogram and one wild count serve the finders below, so they must be filled before the
  // first finder runs.
  table.CountCardValues(ids, count, hist, kValueCounters, &wild);
  *play = last;
  // Type 0 is the empty play: nothing has to be beaten, and Admits then lets through whichever
  // types the mask asks for.
  const uint32_t t = last.type;
  // A finder counts only when it moved past the play it was given.
  auto moved = [&](int found) {
    // A finder may report success without moving on. Counting that as a find would make the
    // stepping loops of the callers repeat the same play. Putting last back also gives the next
    // finder a clean start.
    if (found && !CCardGameView::SamePlay(*play, last)) return true;
    *play = last;
    return false;
  };
  // Tries one finder at each length and stops at the first that yields a play. For 5 to 12 the
  // order is 5, 6, ... 12, or 12, 11, ... 5 when longest is set.
  auto lengths = [&](int lo, int hi, auto&& find) {
    for (int i = 0; i <= hi - lo; ++i)
      if (moved(find(longest ? hi - i : lo + i))) return true;
    return false;
  };
  // The first finder that succeeds ends the search, so the order of these lines ranks the types:
  // with several bits in the mask, a fitting single is answered before a pair is tried.
  bool found = false;
  if (!found && (mask & kCardSingle) && Admits(t, kCardSingle)) found = moved(table.FindBeatingSingle(ids, count, play));
  if (!found && (mask & kCardPair) && Admits(t, kCardPair))
    found = moved(table.FindBeatingPair(ids, count, hist, kValueCounters, wild, play));
  if (!found && (mask & kCardTriple) && Admits(t, kCardTriple))
    found = moved(table.FindBeatingTriple(ids, count, hist, kValueCounters, wild, play));
  if (!found && (mask & kCardThreeTwo) && Admits(t, kCardThreeTwo))
    found = moved(table.FindBeatingType20(ids, count, hist, kValueCounters, wild, play));
  if (!found && (mask & kCardRunOfFive) && Admits(t, kCardRunOfFive))
    found = lengths(5, 12, [&](int n) { return table.FindBeatingType40(ids, count, hist, kValueCounters, wild, play, n); });
  if (!found && (mask & kCardPairRun) && Admits(t, kCardPairRun))
    found = lengths(2, 12, [&](int n) { return table.FindBeatingType100(ids, count, hist, kValueCounters, wild, play, n); });
  if (!found && (mask & kCardTripleRun) && Admits(t, kCardTripleRun))
    found = lengths(2, 12, [&](int n) { return table.FindBeatingType200(ids, count, hist, kValueCounters, wild, play, n); });
  if (!found && (mask & kCardTriplesPairs) && Admits(t, kCardTriplesPairs))
    found = lengths(2, 12, [&](int n) { return table.FindBeatingType400(ids, count, hist, kValueCounters, wild, play, n); });
  // Admission is tested against kCardBombMask, not the single bit kCardBomb, so the last play may
  // be of any type inside that mask. The four-joker finder below does the same with kCardTopMask.
  if (!found && (mask & kCardBomb) && Admits(t, kCardBombMask))
    found = lengths(4, 8, [&](int n) { return table.FindBeatingBomb(ids, count, hist, kValueCounters, wild, play, n); });
  // This type and the next are searched only when there is no play to beat.
  if (!found && (mask & kCardSuitedRun) && t == 0)
    found = moved(table.FindBeatingType4000(ids, count, hist, kValueCounters, wild, play, 5));
  if (!found && (mask & kCardLongGroup) && t == 0)
    found = moved(table.FindBeatingType8000(ids, count, hist, kValueCounters, wild, play, 0));
  if (!found && (mask & kCardFourJokers) && Admits(t, kCardTopMask))
    found = moved(table.FindBeatingType80000(ids, count, hist, kValueCounters, wild, play));
  if (!found) return 0;
  CCardGameView::CopyPlayIds(*play, out, capacity);
  return 1;
}

// Needs values 4, 9 and 12 at least once each, so the array must reach index 12. The group-keeping
// hints let such a play through even when it splits a group.
bool Has510K(const int32_t* counts) { return counts[4] > 0 && counts[9] > 0 && counts[12] > 0; }

}  // namespace

// The ids are left out on purpose: the same type, value and count made from other cards is still
// the same play, and a search has not advanced by finding it.
bool CCardGameView::SamePlay(const PlayUnit& a, const PlayUnit& b) {
  return a.type == b.type && a.value == b.value && a.count == b.count;
}

// Pads the whole rest of the buffer with -1: a count of 5 in a buffer of 8 gives five ids and
// three -1. A play that fills the buffer leaves no -1, so readers must bound their loops by the
// capacity as well.
int CCardGameView::CopyPlayIds(const PlayUnit& play, int32_t* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  const int n = std::clamp(play.count, 0, std::min(capacity, kPlayUnitIds));
  std::copy(play.ids, play.ids + n, out);
  std::fill(out + n, out + capacity, -1);
  return n;
}

// Without an app, or while looking on, no card counts as playable, which keeps the press and drag
// handlers from changing marks.
bool CCardGameView::IsPlayableHandCard(const CCardViewBase* card) {
  CGameFrameApp* app = GetApp();
  return IsOwnHandCard(card) && app && !app->IsLookOn();
}

// The block holds a 32-bit chair followed directly by the PlayUnit. Both outputs get their
// defaults first, so a missing block reads as chair -1 with an empty play. Either pointer may be
// null when the caller needs just one part.
void CCardGameView::ReadLastPlay(int32_t* chair, PlayUnit* play) {
  const void* block = GetLastPlay();
  if (chair) *chair = -1;
  if (play) *play = PlayUnit{};
  if (!block) return;
  if (chair) std::memcpy(chair, block, sizeof(*chair));
  // A raw copy: the bytes in the block must match the layout of PlayUnit, and PlayUnit must stay
  // trivially copyable.
  if (play) std::memcpy(play, static_cast<const uint8_t*>(block) + sizeof(int32_t), sizeof(*play));
}

// ---- Mouse selection

int CCardGameView::OnCardPress(CCardViewBase* card) {
  if (!IsPlayableHandCard(card)) return 0;
  // The anchor is the position index where a sweep starts, and -1 means no sweep is open. The mark
  // set here makes a plain click a sweep of one card once ApplyPressMarks runs.
  if (card->seat == 0) {
    m_nDragAnchor = card->index;
    card->press_mark = 1;
  } else {
    m_nDragAnchor = -1;
  }
  return 1;
}

// Marks the range of cards between the anchor and the card under the pointer. Only the horizontal
// position is compared, so the pointer may drift above or below the hand during the sweep.
int CCardGameView::OnCardDrag(CCardViewBase* card, const InputSnapshot* input) {
  if (!card || card->seat != 0 || !IsPlayableHandCard(card) || !input) return 0;
  const int32_t x = input->pointer_x;
  const int total = std::min(GetCardViewCount(), kMaxCardViews);
  int max_index = 0;
  int found = -1;
  int32_t best_z = -1000;
  for (int i = 0; i < total; ++i) {
    CCardViewBase* c = m_apCardViews[i];
    if (!IsOwnHandCard(c)) continue;
    max_index = std::max(max_index, c->index);
    Picture* face = c->GetFacePicture();
    // The right edge is exclusive, so faces that merely touch never both claim the pointer.
    if (!face || !(face->GetLeft() <= x && x < face->GetRight())) continue;
    // Faces in a fanned hand overlap and several can contain x; the one with the highest z is
    // taken.
    if (face->GetZ() > best_z) {
      best_z = static_cast<int32_t>(face->GetZ());
      found = c->index;
    }
  }
  // Without an anchor the first drag event only sets one; marking starts with the next event.
  if (m_nDragAnchor == -1) {
    m_nDragAnchor = card->index;
    return 1;
  }
  // The pointer is over no card, so the sweep snaps to an end of the hand: index 0 when x is at or
  // left of the target position of the dragged card, else the highest index.
  if (found == -1) found = x <= card->target_x ? 0 : max_index;
  const int lo = std::min(found, m_nDragAnchor);
  const int hi = std::max(found, m_nDragAnchor);
  for (int i = 0; i < total; ++i) {
    CCardViewBase* c = m_apCardViews[i];
    if (!IsOwnHandCard(c)) continue;
    // Every own hand card is marked afresh on each event, so a sweep can shrink. With anchor 3,
    // reaching index 7 marks 3 to 7; moving back to 5 unmarks 6 and 7.
    c->press_mark = c->index >= lo && c->index <= hi ? 1 : 0;
    c->UpdateView();
  }
  return 1;
}

int CCardGameView::OnCardEnter(CCardViewBase* card) {
  if (!card || card->seat != 0 || card->state != CARD_HAND) return 0;
  SetCursor(plat::LoadCursor(plat::SystemCursor::kHand));
  // The cursor has already changed at this point, so a seat 0 hand card of another owner still
  // shows the hand cursor but never lights up.
  if (card->owner_chair != MyChair() || card->hover) return 0;
  // Other lit cards are put out first, so at most one own hand card is lit even if a leave event
  // did not arrive.
  const int total = std::min(GetCardViewCount(), kMaxCardViews);
  for (int i = 0; i < total; ++i) {
    CCardViewBase* c = m_apCardViews[i];
    if (c == card || !IsOwnHandCard(c) || !c->hover) continue;
    c->hover = 0;
    c->UpdateView();
  }
  // A card just raised by a click is not lit at once under the pointer.
  if (GetTime() - card->raise_time > kHoverAfterRaiseMs) card->hover = 1;
  card->UpdateView();
  return 1;
}

int CCardGameView::OnCardLeave(CCardViewBase* card) {
  SetCursor(plat::LoadCursor(plat::SystemCursor::kArrow));
  if (!card) return 1;
  card->hover = 0;
  card->UpdateView();
  return 1;
}

// Lists ids in the order of the card views, unlike GetSelectedCardIds, which sorts by position.
// Cards without a known id (-1) are left out, so the result can be smaller than
// CountSelectedCards.
int CCardGameView::CollectRaisedIds(int32_t* ids, int capacity) {
  FillMinusOne(ids, capacity);
  int n = 0;
  const int total = std::min(GetCardViewCount(), kMaxCardViews);
  for (int i = 0; i < total && n < capacity; ++i) {
    const CCardViewBase* c = m_apCardViews[i];
    if (IsOwnHandCard(c) && c->raised && c->card_id != -1) ids[n++] = c->card_id;
  }
  return n;
}

// ---- Throw check and throw

void CCardGameView::EnableThrowButton(int on) {
  if (!m_pBtnThrow) return;
  m_pBtnThrow->Enable(on);
  m_pBtnThrow->Refresh();
}

// Must run after every change of the raised cards. It disables the button first and enables it
// only on a positive reading, so cards that form no play (0) or a play that does not beat (-1)
// leave it disabled.
void CCardGameView::UpdateThrowButton() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  int32_t ids[kMaxIds];
  m_nSelectedCount = CollectRaisedIds(ids, kMaxIds);
  EnableThrowButton(0);
  if (m_nSelectedCount == 0) {
    m_nSortKey = 0;
    return;
  }
  PlayUnit play{};
  if (ReadPlayToThrow(ids, m_nSelectedCount, &play) > 0) EnableThrowButton(1);
}

// Answers 0 when the cards form no play, 1 when they form one that may be thrown, and -1 when they
// form one that does not beat the last play. On 0 the output play is not written.
int CCardGameView::ReadPlayToThrow(const int32_t* ids, int count, PlayUnit* play) {
  CardSearchTable table;
  CandidateList list{};
  if (!table.FindCardCombinations(MyChair(), ids, std::min(count, kMaxIds), &list, kCardPlayMask)) return 0;
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  // Nobody to beat: if the cards can be read in several ways, the largest reading is taken from
  // the front of the list.
  if (chair == -1) {
    table.PickLargestCandidate(&list);
    *play = list.units[0];
    return 1;
  }
  const int beats = table.PickBestPlay(last, &list);
  *play = list.units[0];
  return beats ? 1 : -1;
}

uint32_t CCardGameView::SendThrowRequest(const PlayUnit& play) {
  CGameFrameApp* app = GetApp();
  // A missing app and a connection of another class both end as null, so the one test below also
  // covers the uses of app after it.
  auto* connect = dynamic_cast<CCardGameConnect*>(app ? app->GetConnect() : nullptr);
  if (!connect) return kReplyCardRequestFailed;
  ThrowRecord record{};
  record.userId = app->GetMyUserId();
  record.roomId = app->GetRoomId();
  record.tableNumber = app->GetTableNo();
  record.chair = MyChair();
  record.nextChair = GetNextChair(MyChair());
  record.play = play;
  std::string error;
  return connect->SendThrow(&error, &record);
}

uint32_t CCardGameView::ThrowCards(const int32_t* ids, int count) {
  if (!ids || count <= 0) return kReplyCardRequestFailed;
  // The server judges the play; the reading goes whatever the check said.
  PlayUnit play{};
  // Only 0 stops here, because then there is no reading to send. With -1 the play has been filled
  // in.
  if (ReadPlayToThrow(ids, count, &play) == 0) return kReplyCardRequestFailed;
  return SendThrowRequest(play);
}

void CCardGameView::ThrowRaisedCards(bool hide_buttons) {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  // The button doubles as the permission to throw: a call that comes by another route than a click
  // is dropped while the button is hidden or disabled.
  if (!m_pBtnThrow || !m_pBtnThrow->IsShown() || !m_pBtnThrow->IsInputEnabled()) return;
  int32_t ids[kMaxIds];
  const int n = CollectRaisedIds(ids, kMaxIds);
  if (n == 0) return;
  if (hide_buttons) HideTurnButtons();
  ThrowCards(ids, n);
}

void CCardGameView::OnThrow() { ThrowRaisedCards(true); }

void CCardGameView::SendPassRequest() {
  HideTurnButtons();
  ClearSelection();
  CGameFrameApp* app = GetApp();
  auto* connect = dynamic_cast<CCardGameConnect*>(app ? app->GetConnect() : nullptr);
  if (!connect) return;
  int32_t chair = -1;
  // Only the chair is needed; it stays -1 when there is no last play.
  ReadLastPlay(&chair, nullptr);
  proto::PassRequest record{};
  record.user_id = app->GetMyUserId();
  record.room_id = app->GetRoomId();
  record.chair = MyChair();
  record.table_number = app->GetTableNo();
  record.last_chair = chair;
  std::string error;
  connect->SendPass(&error, record);
}

void CCardGameView::OnPass() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  // RunHintCycle also calls this when nothing beats, so this test keeps a hint from passing while
  // the pass button is not available.
  if (!m_pBtnPass || !m_pBtnPass->IsShown() || !m_pBtnPass->IsInputEnabled()) return;
  SendPassRequest();
}

void CCardGameView::ShowNoBeatNotice() {
  if (!m_pPassHint) return;
  // Pending actions are dropped first; otherwise the hide step of an earlier notice could cut this
  // one short.
  CancelObjectActions(m_pPassHint->GetID());
  ShowAndRefresh(m_pPassHint, true);
  BeginGroup();
  StartFrameAnimation(m_pPassHint, 0, 1, 0, 0, nullptr);
  // The hide goes into the group after the animation, so the two are not queued side by side.
  NextGroup();
  StartShowHide(m_pPassHint, 0, nullptr);
  EndGroup();
}

// ---- Searches

int CCardGameView::SearchPlayHint(const int32_t* ids, int count, int32_t* out, int out_capacity, PlayUnit last,
                                  PlayUnit* out_play, uint32_t mask, int /*apart*/) {
  // The play to beat arrives by value. Callers may therefore pass the same object as input and
  // output, as the stepping loops do, although SearchPlays writes *play while it still compares
  // with last.
  return SearchPlays(ids, count, out, out_capacity, last, out_play, mask, false);
}

int CCardGameView::SearchPlayHintLongest(const int32_t* ids, int count, int32_t* out, int out_capacity,
                                         PlayUnit last, PlayUnit* out_play, uint32_t mask, int /*apart*/) {
  return SearchPlays(ids, count, out, out_capacity, last, out_play, mask, true);
}

// Searches from an empty play, so the last play on the table has no influence. The selection is
// cleared even when nothing is found or select is 0; with select 0 the result only tells whether
// such a play exists.
int CCardGameView::SelectSmallestPlayOfType(const int32_t* ids, int count, uint32_t mask, int select) {
  ClearSelection();
  int32_t out[kMaxIds];
  PlayUnit play{};
  if (!SearchPlayHint(ids, count, out, kMaxIds, PlayUnit{}, &play, mask, 1)) return 0;
  if (select) {
    for (int i = 0; i < kMaxIds && out[i] != -1; ++i)
      if (CCardViewBase* card = FindHandCardView(MyChair(), out[i])) card->Raise();
    UpdateThrowButton();
  }
  return 1;
}

int CCardGameView::SelectSmallestPlayInHand(uint32_t mask, int select) {
  int32_t hand[kMaxIds];
  // GetHandCardIds writes only as many entries as there are cards, so the rest has to be -1
  // beforehand.
  FillMinusOne(hand, kMaxIds);
  const int n = GetHandCardIds(hand);
  if (n == 0) return 0;
  return SelectSmallestPlayOfType(hand, n, mask, select);
}

// Extends the raised cards to a full play when only one completion is possible. Answers 1 when it
// raised cards, and 0 when the selection stays as the user left it.
int CCardGameView::AutoCompleteSelection() {
  int32_t hand[kMaxIds], raised[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  FillMinusOne(raised, kMaxIds);
  const int hand_n = GetHandCardIds(hand);
  const int raised_n = GetSelectedCardIds(raised);
  if (raised_n == 0) return 0;
  int32_t hand_values[kValueCounters] = {}, raised_values[kValueCounters] = {};
  CountIdValues(hand, kMaxIds, hand_values, 0);
  CountIdValues(raised, kMaxIds, raised_values, 0);
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  int32_t out[kMaxIds];
  if (chair == -1) {
    // Leading: a hand that is one long play is raised whole.
    for (uint32_t type : {kCardThreeTwo, kCardTripleRun, kCardRunOfFive, kCardTriplesPairs, kCardFourJokers}) {
      PlayUnit play{};
      if (!SearchPlayHintLongest(hand, hand_n, out, kMaxIds, PlayUnit{}, &play, type, 1)) continue;
      int32_t v[kValueCounters] = {};
      CountIdValues(out, kMaxIds, v, 0);
      // The play found must account for the whole hand; a long play that leaves cards over is not
      // raised.
      if (!CoversCounts(v, hand_values, kValueCounters)) continue;
      SelectCards(hand, hand_n);
      UpdateThrowButton();
      return 1;
    }
    return 0;
  }
  int matches = 0;
  PlayUnit kept{};
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 7; ++j) {
      // Builds each single type bit in turn: i = 1 and j = 2 give 2 << 8 = 0x200. Bits outside
      // kCardPlayMask are skipped.
      const uint32_t bit = (1u << i) << (4 * j);
      if (!(bit & kCardPlayMask)) continue;
      PlayUnit play = last;
      for (int step = 0; step < kMaxSearchSteps; ++step) {
        // Each play found becomes the one to beat in the next step, so the loop walks up through
        // the plays of this type until none is larger.
        if (!SearchPlayHint(hand, hand_n, out, kMaxIds, play, &play, bit, 1)) break;
        int32_t v[kValueCounters] = {};
        CountIdValues(out, kMaxIds, v, 0);
        // Plays that do not contain the raised values are passed over; play has already advanced,
        // so the walk goes on.
        if (!CoversCounts(v, raised_values, kValueCounters)) continue;
        ++matches;
        kept = play;
      }
    }
  // Two or more matches would mean guessing what the user wants. If one card of value 7 is raised
  // and the pair of 7s is the only larger play containing it, the pair is raised; if a second play
  // also fits, nothing happens.
  if (matches != 1) return 0;
  // The play takes the very cards the user raised where it holds their value.
  const int kept_n = std::clamp(kept.count, 0, kPlayUnitIds);
  for (int r = 0; r < raised_n; ++r) {
    if (ContainsCardId(kept.ids, kept_n, raised[r])) continue;
    const int32_t value = GetCardValue(raised[r], 0);
    for (int k = 0; k < kept_n; ++k)
      if (GetCardValue(kept.ids[k], 0) == value && !ContainsCardId(raised, raised_n, kept.ids[k])) {
        // The search picks any card of a value. If it chose A and B but the user raised C of the
        // same value, C replaces A, else three cards would stand raised for a pair. Cards the user
        // raised are never replaced.
        kept.ids[k] = raised[r];
        break;
      }
  }
  SelectCards(kept.ids, kept_n);
  UpdateThrowButton();
  return 1;
}

void CCardGameView::CompletePressSelection(int marked) {
  // Counted before AutoCompleteSelection, which may raise more cards and spoil the comparison with
  // the sweep.
  const int raised_total = CountSelectedCards();
  if (AutoCompleteSelection()) return;
  // A sweep over five or more cards with nothing else raised: the play among them.
  if (marked <= 1 || raised_total != marked || raised_total < 5) return;
  int32_t raised[kMaxIds];
  FillMinusOne(raised, kMaxIds);
  const int n = GetSelectedCardIds(raised);
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  int32_t out[kMaxIds];
  if (chair == -1) {
    int best = 0;
    int32_t kept[kMaxIds];
    for (uint32_t type : {kCardTriplesPairs, kCardThreeTwo, kCardTripleRun, kCardPairRun, kCardRunOfFive}) {
      PlayUnit play{};
      if (!SearchPlayHintLongest(raised, n, out, kMaxIds, PlayUnit{}, &play, type, 1)) continue;
      // The number of distinct values counts first, then the number of cards: a run of five single
      // values scores 5005 and beats three pairs in a row with 3006. On a tie the earlier type in
      // the list stays.
      const int score = play.count + 1000 * CountDistinctValues(out, kMaxIds);
      if (score <= best) continue;
      best = score;
      std::copy(out, out + kMaxIds, kept);
    }
    // The kept ids are written only together with a positive score, so they must not be read when
    // best is 0.
    if (best == 0) return;
    ClearSelection();
    SelectCards(kept, kMaxIds);
  } else if (last.count >= 4) {
    PlayUnit play{};
    // Looks only among the swept cards and only for the type of the last play. Without a result
    // the sweep stays raised as it is.
    if (!SearchPlayHint(raised, n, out, kMaxIds, last, &play, last.type, 0)) return;
    // SelectCards only raises, so swept cards outside the play have to be lowered first.
    ClearSelection();
    SelectCards(out, kMaxIds);
  }
}

// ---- Hints

int CCardGameView::FindNextHint(PlayUnit compare, PlayUnit* out_play, int32_t* out, int apart) {
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  const int n = GetHandCardIds(hand);
  return SearchPlayHint(hand, n, out, kMaxIds, compare, out_play, kCardPlayMask, apart);
}

// Steps through the larger plays and raises the first that uses each of its values completely. The
// accepted play is stored, so the next call continues after it.
int CCardGameView::HintKeepingGroups() {
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  GetHandCardIds(hand);
  int32_t hand_values[kValueCounters] = {};
  CountIdValues(hand, kMaxIds, hand_values, 0);
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  // An empty m_anSelectB means the cycle starts at the last play on the table.
  PlayUnit play = m_anSelectB.type ? m_anSelectB : last;
  int32_t out[kMaxIds];
  for (int step = 0; step < kMaxSearchSteps; ++step) {
    if (!FindNextHint(play, &play, out, 1)) return 0;
    int32_t v[kValueCounters] = {};
    CountIdValues(out, kMaxIds, v, 0);
    bool keeps = true;
    // With three cards of value 7 in hand, a play using two of them splits the group and is
    // skipped; one using all three is kept.
    for (int value = 1; value < kValueCounters; ++value)
      if (v[value] > 0 && v[value] != hand_values[value]) keeps = false;
    if (!keeps && !Has510K(v)) continue;
    m_anSelectB = play;
    SelectCards(out, kMaxIds);
    UpdateThrowButton();
    PlaySound("Snd_HitCard", 1, nullptr);
    return 1;
  }
  return 0;
}

// Answers 2 for a group-keeping hint, 1 for a plain one and 0 for none. Group-keeping hints come
// first; once they run out, m_anSelectB stays at the last of them, so later calls fall through to
// the plain cycle until that is used up too.
int CCardGameView::RunHintCycle() {
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  if (chair == -1) return 0;
  ClearSelection();
  if (HintKeepingGroups()) return 2;
  int32_t out[kMaxIds];
  int found = 0;
  if (m_anSelectA.type != 0) {
    found = FindNextHint(m_anSelectA, &m_anSelectA, out, 1);
    if (!found) {
      // Past the largest plain hint: the group-keeping cycle starts again,
      // else the plain one does.
      m_anSelectB = PlayUnit{};
      if (HintKeepingGroups()) {
        // The plain cycle is emptied as well, so that it starts from the last play when its turn
        // comes again.
        m_anSelectA = PlayUnit{};
        return 2;
      }
      found = FindNextHint(last, &m_anSelectA, out, 1);
    }
  } else {
    found = FindNextHint(last, &m_anSelectA, out, 1);
  }
  // Both ways to get here ended with a search from the last play itself, so the search found
  // nothing in the hand that beats it.
  if (!found) {
    OnPass();
    return 0;
  }
  SelectCards(out, kMaxIds);
  UpdateThrowButton();
  PlaySound("Snd_HitCard", 1, nullptr);
  return 1;
}

void CCardGameView::OnHint() { RunHintCycle(); }

// Raises a play that keeps groups whole, much like HintKeepingGroups, but always starts at the
// last play and does not store that choice in the hint members. It does nothing when there is no
// last play.
void CCardGameView::SuggestPlayWith(const int* aparts, int count) {
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  if (chair == -1) return;
  ClearSelection();
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  GetHandCardIds(hand);
  int32_t hand_values[kValueCounters] = {};
  CountIdValues(hand, kMaxIds, hand_values, 0);
  int32_t out[kMaxIds];
  for (int a = 0; a < count; ++a) {
    PlayUnit play = last;
    for (int step = 0; step < kMaxSearchSteps; ++step) {
      if (!FindNextHint(play, &play, out, aparts[a])) break;
      int32_t v[kValueCounters] = {};
      CountIdValues(out, kMaxIds, v, 0);
      bool whole = true;
      for (int k = 0; k < kMaxIds && out[k] != -1; ++k) {
        const int32_t value = GetCardValue(out[k], 0);
        if (value > 0 && value < kValueCounters && v[value] != hand_values[value]) whole = false;
      }
      // Jokers go together or not at all.
      if (whole && v[14] + v[15] > 0 && v[14] + v[15] != hand_values[14] + hand_values[15]) whole = false;
      // The joker rule adds values 14 and 15: holding two of 14 and one of 15, a play with just
      // the two gives 2 against 3 and is skipped, although value 14 alone is complete.
      if (!whole && !Has510K(v)) continue;
      SelectCards(out, kMaxIds);
      UpdateThrowButton();
      return;
    }
  }
  // Nothing keeps the groups: the smallest play that beats, so that the next
  // hint continues after it.
  for (int a = 0; a < count; ++a)
    if (FindNextHint(last, &m_anSelectA, out, aparts[a])) {
      SelectCards(out, kMaxIds);
      UpdateThrowButton();
      return;
    }
}

void CCardGameView::SuggestPlay() {
  static constexpr int kAparts[] = {0, 1};
  SuggestPlayWith(kAparts, 2);
}
