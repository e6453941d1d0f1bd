// The game's turn cycle: throws, passes, tricks and the end of a game.
#include <array>
#include <cstring>

#include "rules/game_table.h"
#include "rules/rules_helpers.h"

namespace {
// Runs one turn from check to hand-over. OnThrow validates the cards and rewrites the claimed play
// without touching the table, ApplyPlay then moves the cards and stores the play to beat, and
// AfterPlay assigns finishing places and passes the turn or ends the game. OnPass moves the turn
// on and closes the trick when it comes back to the last player. The steps share the state record,
// where a lastPlayChair of -1 means the next throw is free of any play to beat.
constexpr int32_t kPlayingCards = kStatePlaying | kStateCardsPlayed;

// What a play's ids hold after its cards: compared with in one go.
constexpr auto kNoCardsArray = [] {
  std::array<int32_t, kPlayUnitIds> ids{};
  for (int32_t& id : ids) id = -1;
  return ids;
}();
const int32_t* const kNoCards = kNoCardsArray.data();

void ClearPlay(PlayUnit* play) {
  // Zeroing alone is not enough, because an empty id slot is marked by -1.
  std::memset(play, 0, sizeof *play);
  FillMinusOne(play->ids, kPlayUnitIds);
}
}  // namespace

// Both state bits must be set, not just one, and only the current chair passes.
int CGameTable::IsThrowAllowed(const PassRecord* record) {
  if (!record || (GetState() & kPlayingCards) != kPlayingCards) return 0;
  const int current = GetCurrentChair();
  return ValidChair(record->chair) && ValidChair(current) && record->chair == current ? 1 : 0;
}

int CGameTable::OnThrow(ThrowRecord* record) {
  CardTableState* state = GetStateRecord();
  if (!record || !state || (GetState() & kPlayingCards) != kPlayingCards) return 0;
  const int chair = record->chair;
  if (!ValidChair(chair) || chair != GetCurrentChair()) return 0;
  PlayUnit& play = record->play;
  // The cards first: a hand's worth of valid ids up front, -1 after them,
  // none twice, every one in the thrower's hand.
  const int count = play.count;
  // This range check has to come first: count sets the loop bound and the start and length of the
  // tail comparison.
  if (count < 1 || count > kHandMax) return 0;
  for (int i = 0; i < count; ++i)
    if (!IsValidCardId(play.ids[i])) return 0;
  if (std::memcmp(play.ids + count, kNoCards, sizeof(int32_t) * static_cast<size_t>(kPlayUnitIds - count)) != 0)
    return 0;
  if (!AreIdsDistinct(play.ids, count) || !AreCardsInHand(chair, play.ids, count)) return 0;

  const bool open = state->lastPlayChair == -1;
  const PlayUnit& last = state->lastPlay;
  CandidateList found{};
  // Read as the first count ids alone: the -1 after them is no card.
  if (!FindHintPlays(chair, play.ids, count, &found, open ? PlayUnit{} : last, play.type))
    return 0;
  // Whatever the thrower claims, only a reading of the cards themselves is
  // compared and stored.
  const int readings = found.count < kCandidateMax ? found.count : kCandidateMax;
  // The first reading that passes wins, and its type, mask and value replace the thrower's claim.
  // If none passes, the throw is refused.
  for (int i = 0; i < readings; ++i) {
    const PlayUnit& reading = found.units[i];
    if (open) {
      if (reading.type == kPlayBomb) continue;
    } else {
      if (!CanBeat(last, reading)) continue;
      // A run answers a run of its own type only at equal length: a six-card single run is skipped
      // against a five-card one, whatever CanBeat says.
      if (reading.type == last.type &&
          (reading.type == kPlaySingleRun || reading.type == kPlayPairRun) &&
          reading.count != last.count)
        continue;
    }
    play.type = reading.type;
    play.mask = reading.mask;
    play.value = reading.value;
    return 1;
  }
  return 0;
}

int CGameTable::ApplyPlay(ThrowRecord* record) {
  CardTableState* state = GetStateRecord();
  if (!record || !state || !ValidChair(record->chair)) return 0;
  const int chair = record->chair;
  const PlayUnit& play = record->play;
  state->lastPlayChair = chair;
  state->lastPlay = play;

  int lead = 0;
  // The bomb's value tells how many leading cards get a shifted orderIndex. A part of 215 has
  // remainder 15 and gives 2, 435 gives 3, and 455 gives 4 - 2 = 2. Other remainders, or a result
  // of zero or less, shift nothing.
  if (play.type == kPlayBomb) {
    const uint32_t v = play.value % kBombPartScale;
    const uint32_t r = v % 100;
    if (r >= 1 && r <= 29)
      lead = static_cast<int>(v / 100);
    else if (r >= 30 && r <= 39)
      lead = 3;
    else if (r >= 50 && r <= 59)
      lead = static_cast<int>(v / 100) - 2;
  }
  const int count = play.count < kPlayUnitIds ? play.count : kPlayUnitIds;
  for (int i = 0; i < count && play.ids[i] != -1; ++i) {
    CardRecord* card = FindCardRecord(play.ids[i]);
    if (!card) continue;
    // Tested before the card's state changes, so a card that has already left the hand is not
    // taken off the histogram twice.
    if (card->owner == chair && card->state == kCardInHand && card->value >= 0 &&
        card->value < kValueCounters)
      --m_valueHist[chair][card->value];
    card->state = kCardOnTable;
    card->owner = chair;
    if (lead > 0) {
      // With a lead of 2, the first four cards get -1, 0, 2 and 3.
      card->orderIndex = i - 1;
      --lead;
    } else {
      card->orderIndex = i;
    }
    card->groupCount = play.count;
    AddPointCard(play.ids[i]);
  }
  UpdateChairTime(chair);
  if (GetChairFlags(chair) & (kChairAuto | kChairAutoMode | kChairAutoAlt))
    ++state->time[chair].autoPlays;
  SetState(kPlayingCards);
  return 0;
}

int CGameTable::UpdateChairTime(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return m_laterSeconds;
  ChairTimeBlock& t = state->time[chair];
  // Whole seconds only: 4900 ms adds 4.
  t.usedSeconds += static_cast<int32_t>((Now() - m_stateTick) / 1000u);
  t.allowance = m_laterSeconds;
  return m_laterSeconds;
}

// Expects ApplyPlay to have run, since it judges by the cards still held. Returns 1 when the game
// is over, 0 when play goes on.
int CGameTable::AfterPlay(ThrowRecord* record) {
  CardTableState* state = GetStateRecord();
  if (!record || !state) return 0;
  const int current = GetCurrentChair();
  if (!IsValidChair(current)) return 0;
  const int partner = GetPartnerChair(current);
  if (IsValidChair(record->chair)) state->passCount[record->chair] = 0;
  const bool out = !HoldsCards(current);
  if (out && !state->playedOut[current]) {
    state->playedOut[current] = 1;
    int place = 0;
    // The chair's own flag is already set, so it counts itself: with two chairs out before it, the
    // place is 3. The playedOut test above keeps a place from being assigned again.
    for (int c = 0; c < kChairMax; ++c) place += state->playedOut[c] ? 1 : 0;
    state->finishPlace[current] = place;
    record->finishPlace = place;
  }
  // Both partners are out, so the game ends here. The thrower takes the points on the table,
  // because no later pass will close this trick.
  if (out && !HoldsCards(partner)) {
    CollectTrickPoints(record->chair);
    return 1;
  }
  // On to the next chair that still holds cards.
  for (int step = 0; step < kChairMax; ++step) {
    // The table allows three seconds more than the nextSeconds sent in the record. Chairs without
    // cards get a turn started too, but the loop moves straight past them.
    StartChairTurn(GetNextChair(GetCurrentChair()), m_laterSeconds + 3);
    CollectTrick(GetCurrentChair());
    if (HoldsCards(GetCurrentChair())) break;
  }
  record->nextChair = GetCurrentChair();
  record->nextSeconds = m_laterSeconds;
  return 0;
}

int CGameTable::OnPass(PassRecord* record) {
  CardTableState* state = GetStateRecord();
  if (!record || !state) return 0;
  if (IsValidChair(record->chair)) ++state->passCount[record->chair];
  for (int step = 0; step < kChairMax; ++step) {
    StartChairTurn(GetNextChair(GetCurrentChair()), m_laterSeconds + 3);
    const int current = GetCurrentChair();
    CollectTrick(current);
    // Checked before HoldsCards because the last player may have gone out with that very play; the
    // trick must still end at that chair.
    if (current == state->lastPlayChair) break;  // back to the last player: trick won
    if (HoldsCards(current)) {
      record->nextChair = current;
      record->nextSeconds = m_laterSeconds;
      record->trickEnded = 0;
      return 0;
    }
  }
  const int winner = state->lastPlayChair;
  if (!IsValidChair(winner)) {
    // Nobody played and nobody holds cards: nothing to win.
    record->nextChair = GetCurrentChair();
    record->nextSeconds = m_laterSeconds;
    record->trickEnded = 0;
    return 0;
  }
  record->trickWinner = winner;
  // Points are collected while the trick is still in place; the lines after it clear the play and
  // make the next throw an open one.
  record->pointsWon = CollectTrickPoints(winner);
  state->lastPlayChair = -1;
  ClearPlay(&state->lastPlay);
  MarkPlayedCardsOld();
  record->trickEnded = 1;
  state->clearAllTricks = 1;
  // The loop has already started the winner's turn, so only the other branch needs to start one.
  if (HoldsCards(winner)) {
    record->nextChair = winner;
    record->nextSeconds = m_laterSeconds;
  } else {
    // An empty-handed winner gives the lead to the chair two seats on. That partner still holds
    // cards, or AfterPlay would have ended the game.
    const int partner = GetNextChair(GetNextChair(winner));
    record->nextChair = partner;
    record->nextSeconds = m_laterSeconds;
    StartChairTurn(partner, m_laterSeconds + 3);
  }
  return 0;
}
