// The game layer's turn flow: a new game's start, the deal animation with
// the first player's mark, the hand-over to the throwing phase, the point
// cards taken and the clock's watchdog.
#include <cstdio>
#include <string>

#include "engine/core/audio/music_module.h"
#include "engine/objects/button.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "game/app/game_app.h"
#include "game/app/game_connect.h"
#include "game/cards/game_card_view.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"
#include "rules/table_records.h"

namespace {

// DealStep runs once per period, so a deal of 20 rounds takes about 20 * 60 = 1200 ms;
// kDealPauseMs then passes before OnDealDone.
constexpr uint32_t kDealPeriodMs = 60;
constexpr uint32_t kDealPauseMs = 1000;
constexpr uint32_t kWatchdogPeriodMs = 1000;
constexpr int32_t kFirstCardMark = 27;
constexpr int kChairs = 4;

}  // namespace

void CMainGameView::OnGameStart() {
  AutoGameOnGameStart();
  CGameFrameApp* app = GetApp();
  const bool look_on = app && app->IsLookOn();
  if (app && !look_on) FlashIfInactive(app->GetMainWindowHandle());
  for (int c = 0; c < kChairs; ++c)
    if (PlayerBoardSmall* board = GameBoardOfChair(c)) board->HideFigure();
  if (!look_on && !m_bUserInfoSent)
    if (CGameApp* game = GetGameApp())
      if (CGameConnect* connect = game->game_connect()) {
        m_bUserInfoSent = 1;
        connect->SendUserInfo();
      }
  if (look_on) ShowAndRefresh(m_pResultBox, false);
  ShowAndRefresh(m_pSlogan, false);
  if (app && !app->IsReplayMode() && !ShowMatchRoundLine()) ShowBaseStakeLine();
  // Time-outs count towards auto-play within one game only.
  m_nTimeoutPlays = 0;
  BeginNewGame();
}

void CMainGameView::ResetGameView() {
  CancelDealActions();
  m_bDealing = 0;
  m_bDealUnfinished = 0;
  m_nPlayerCount = kChairs;
  ResetGameFields();
  for (int i = 0; i < kCardCount; ++i)
    if (auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i])) {
      card->Reset();
      card->index = i;
      card->UpdateView();
    }
  for (int c = 0; c < kChairs; ++c)
    if (PlayerBoardSmall* board = GameBoardOfChair(c)) {
      board->SetSeat(GetSeat(c));
      board->Layout();
      board->ResetForDeal();
    }
  ResetRoundState();
  StopClockTick();
}

// The chairs' blocks are cleared even without a table state. In the trick fields -1 stands for no
// card or chair, since 0 is a real chair.
void CMainGameView::ResetRoundState() {
  for (int c = 0; c < kChairs; ++c)
    if (ChairTimeBlock* block = GetChairBlock(c)) {
      block->handCount = 0;
      block->pointsWon = 0;
    }
  CardTableState* state = GetTableState();
  if (!state) return;
  for (int32_t& id : state->trickPointCards) id = -1;
  state->trickPointCount = 0;
  state->lastPlayChair = -1;
  state->highValue = 1;
}

namespace {

// The rounds of a deal: one card to each chair a round, never more than a hand holds.
int DealRounds(const CardTableState* state) {
  // A missing state counts as 0 and so gives kHandMax. This bound is what keeps the index r into
  // ownHand and partnerHand below kHandMax in DealStep.
  const int n = state ? state->start.ownHandCount : 0;
  if (n > 0 && n <= kHandMax) return n;
  QrxLog("deal of %d cards a chair taken as %d", n, kHandMax);
  return kHandMax;
}

}  // namespace

// m_bDealing covers the rounds alone; m_bDealUnfinished lasts until OnBeginPlay, so FinishDeal
// still works during the pause after the last round.
void CMainGameView::StartDeal() {
  m_nDealRound = 0;
  m_bDealing = 1;
  m_bDealUnfinished = 1;
  // Must come before the new action is started: it cancels and zeroes whatever m_nDealAction
  // holds.
  CancelDealActions();
  EngineEvent step{GetID(), CMD_DEAL_STEP, 0, 0};
  m_nDealAction = StartRepeatEvent(kDealPeriodMs, DealRounds(GetTableState()), &step);
}

// Stops whichever of the three stages is pending. An id of 0 means no action, so a second call
// does nothing; the deal flags are left to the caller.
void CMainGameView::CancelDealActions() {
  for (uint32_t* action : {&m_nDealAction, &m_nDealDoneAction, &m_nBeginPlayAction}) {
    if (*action) CancelAction(*action);
    *action = 0;
  }
}

// Runs the rest of the deal without waiting: the remaining rounds, then OnDealDone, then
// OnBeginPlay. Each stage leaves the timer id of the next, which is the sign that the next is due.
// Called at round 5 of 20, it makes 15 DealStep calls, cancels the pause timer the last one
// started and goes straight on.
void CMainGameView::FinishDeal() {
  if (!m_bDealUnfinished) return;
  if (m_nDealAction) CancelAction(m_nDealAction);
  m_nDealAction = 0;
  // Nothing is drawn between these rounds: the hands are numbered once, in the last.
  m_bDealAtOnce = true;
  while (m_bDealing) DealStep();
  m_bDealAtOnce = false;
  if (m_nDealDoneAction) {
    CancelAction(m_nDealDoneAction);
    OnDealDone();
  }
  if (m_nBeginPlayAction) {
    CancelAction(m_nBeginPlayAction);
    OnBeginPlay();
  }
}

// Deals one card to each of the four chairs. The last round also groups and sorts the hands and
// starts the pause timer; a missing state or app clears only m_bDealing, which is enough to end
// FinishDeal's loop.
void CMainGameView::DealStep() {
  if (!m_bDealing) return;
  const CardTableState* state = GetTableState();
  CGameFrameApp* app = GetApp();
  const int rounds = DealRounds(state);
  if (!state || !app || m_nDealRound >= rounds) {
    m_bDealing = 0;
    return;
  }
  // Channel 0 is the music's: a round that got no channel stops nothing.
  MusicModule* music = GetMusicModule();
  if (music && m_nDealSoundChannel != 0 && music->IsChannelActive(m_nDealSoundChannel) != 0)
    StopChannel(m_nDealSoundChannel);
  m_nDealSoundChannel = PlaySound("Snd_DealCard", 1, nullptr);
  const int r = m_nDealRound;
  const int own = MyChair();
  const bool look_on = app->IsLookOn();
  const int partner = GetPartnerChair(own);
  for (int c = 0; c < kChairs; ++c) {
    // The views lie in dealing order: chair 3 in round 2 gets view 4 * 2 + 3 = 11.
    const int position = 4 * r + c;
    auto* view = dynamic_cast<CGameCardView*>(m_apCardViews[position]);
    if (!view) continue;
    view->owner_chair = c;
    view->seat = GetSeat(c);
    view->state = CARD_HAND;
    view->index = r;
    view->face_up = 0;
    // startCardPosition counts in the same order as position, so 11 would be met in round 2 at
    // chair 3. The mark and the chat line belong to game 1 only.
    if (position == state->start.startCardPosition && state->start.gameNumber == 1 &&
        IsNoticeChair(state->start.startChair, "first card")) {
      ShowFirstCardMark();
      char line[256];
      std::snprintf(line, sizeof(line), "<c=%d>%s<>第一个摸到<z=牌角,%d>先出\r\n", 16711680,
                    EscapeChatMarkup(app->GetChairName(state->start.startChair)).c_str(), kFirstCardMark);
      app->ShowSystemMessage(line);
    }
    // Ids are written only for the own hand and, when shown, the partner's; the other views stay
    // face down with the id they had.
    if (c == own && !look_on) {
      view->face_up = 1;
      view->card_id = state->start.ownHand[r];
    }
    if (state->start.partnerShown == 1 && !look_on && c == partner) {
      view->face_up = 1;
      view->card_id = state->start.partnerHand[r];
    }
    view->UpdateView();
    // During the animation each new card changes the hand's count, so the chair is laid out again
    // at once.
    if (!m_bDealAtOnce) RenumberChairHand(c);
  }
  if (m_bDealAtOnce && r + 1 == rounds)
    for (int c = 0; c < kChairs; ++c) RenumberChairHand(c);
  m_nDealRound += 1;
  if (m_nDealRound != rounds) return;
  m_bDealing = 0;
  AutoGroupHand(own);
  if (state->start.partnerShown) {
    AutoGroupHand(partner);
    PackPartnerHand();
  }
  SortMyHand(m_nSortMode);
  EngineEvent done{GetID(), CMD_DEAL_DONE, 0, 0};
  m_nDealDoneAction = StartTimer(kDealPauseMs, &done);
}

// Two passes, as each view needs the final count. Other seats are also numbered without gaps: with
// views 2, 10 and 14 left in chair 2's hand, they get indexes 0, 1, 2 and count 3. The own seat's
// indexes stay as they are.
void CMainGameView::RenumberChairHand(int chair) {
  const bool own_seat = GetSeat(chair) == GetSeat(MyChair());
  int n = 0;
  for (int i = 0; i < kCardCount; ++i) {
    CCardViewBase* v = m_apCardViews[i];
    if (v && v->owner_chair == chair && v->state == CARD_HAND) ++n;
  }
  int next = 0;
  for (int i = 0; i < kCardCount; ++i) {
    CCardViewBase* v = m_apCardViews[i];
    if (!v || v->owner_chair != chair || v->state != CARD_HAND) continue;
    if (!own_seat) v->index = next++;
    v->count = n;
    v->UpdateView();
  }
  PlaceCardCountLabel(chair, n);
}

void CMainGameView::ShowFirstCardMark() {
  const CardTableState* state = GetTableState();
  if (!m_pSingleCardView || !state) return;
  m_pSingleCardView->owner_chair = state->start.startChair;
  m_pSingleCardView->seat = GetSeat(state->start.startChair);
  m_pSingleCardView->state = CARD_TABLE;
  m_pSingleCardView->index = 0;
  m_pSingleCardView->count = 1;
  m_pSingleCardView->card_id = kFirstCardMark;
  m_pSingleCardView->face_up = 1;
  m_pSingleCardView->UpdateView();
}

void CMainGameView::HideFirstCardMark() {
  if (!m_pSingleCardView) return;
  m_pSingleCardView->state = CARD_HIDDEN;
  m_pSingleCardView->UpdateView();
}

// Two steps round a table of four end at the opposite chair, whichever way GetNextChair goes; a
// negative chair gives -1.
int CMainGameView::GetPartnerChair(int chair) { return chair < 0 ? -1 : GetNextChair(GetNextChair(chair)); }

// With start chair 1, chairs 1 and 3 get mark 1 and chairs 0 and 2 get mark 0. An out-of-range
// start chair leaves the marks as they were.
void CMainGameView::MarkFirstSide() {
  const CardTableState* state = GetTableState();
  const int first = state ? state->start.startChair : -1;
  if (first < 0 || first >= kChairs) return;
  const int opposite = GetPartnerChair(first);
  for (int c = 0; c < kChairs; ++c) SetSideMark(c, c == first || c == opposite ? 1 : 0);
}

void CMainGameView::OnDealDone() {
  m_nDealDoneAction = 0;
  MarkFirstSide();
  HideFirstCardMark();
  for (int c = 0; c < kChairs; ++c) RelayChairHand(c);
  if (m_bAutoPlay)
    if (PlayerBoardSmall* board = GameBoardOfChair(MyChair())) board->SetAutoPlayMark(1);
  ShowPlayButtons(1);
  CGameFrameApp* app = GetApp();
  if (app && !app->IsLookOn())
    for (int i = 0; i < kCardCount; ++i) {
      auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
      if (!IsOwnHandCard(card)) continue;
      card->in_flight = 0;
      card->raised = 0;
      card->EnableInput(false);
      card->EnableInput(true);
      card->UpdateView();
    }
  LoadPointCardViews();
  EngineEvent begin{GetID(), CMD_BEGIN_PLAY, 0, 0};
  // Even with no delay the hand-over goes through a timer; its id lets FinishDeal see that
  // OnBeginPlay is still due and call it directly.
  m_nBeginPlayAction = StartTimer(0, &begin);
}

void CMainGameView::OnBeginPlay() {
  m_nBeginPlayAction = 0;
  m_bDealUnfinished = 0;
  CCardGameView::OnBeginPlay();
  StartClockWatchdog();
}

int CMainGameView::GetThrowTime() {
  const CardTableState* state = GetTableState();
  return state ? state->start.turnSeconds : CCardGameView::GetThrowTime();
}

void CMainGameView::LoadPointCardViews() {
  // The views are cleared first, even without a state, so the ones past the new pairs keep nothing
  // of an earlier load.
  for (CGameCardView* view : m_apExtraCardViews)
    if (view) {
      view->card_id = -1;
      view->owner_chair = -1;
      view->seat = -1;
    }
  const CardTableState* state = GetTableState();
  if (!state) return;
  int pairs = state->start.wonPointCount;
  if (pairs < 0 || pairs > kPointCardMax) {
    QrxLog("point cards: %d pairs, at most %d kept", pairs, kPointCardMax);
    pairs = pairs < 0 ? 0 : kPointCardMax;
  }
  // Counted ahead because each view carries its chair's total: pairs for chairs 0, 2, 0 give
  // totals 2, 0, 1, 0, and the views get index 0, 0, 1 with count 2, 1, 2.
  int per_chair[kChairs] = {};
  for (int i = 0; i < pairs; ++i) {
    const int chair = state->start.wonPointCards[i].chair;
    if (chair >= 0 && chair < kChairs) ++per_chair[chair];
  }
  int running[kChairs] = {};
  for (int i = 0; i < pairs; ++i) {
    CGameCardView* view = m_apExtraCardViews[i];
    const PointCardPair& pair = state->start.wonPointCards[i];
    if (!view || pair.chair < 0 || pair.chair >= kChairs) continue;
    view->card_id = pair.id;
    view->owner_chair = pair.chair;
    view->seat = GetSeat(pair.chair);
    view->count = per_chair[pair.chair];
    view->index = running[pair.chair]++;
  }
}

void CMainGameView::StartClockWatchdog() {
  // Stopping first keeps it to one watchdog action. The count starts at 0, so the first restart
  // comes no sooner than the second beat, about 2000 ms on.
  StopClockWatchdog();
  m_nWatchdogCount = 0;
  EngineEvent beat{GetID(), CMD_CLOCK_WATCHDOG, 0, 0};
  m_nWatchdogActionId = StartRepeatEvent(kWatchdogPeriodMs, 0, &beat);
}

void CMainGameView::StopClockWatchdog() {
  if (m_nWatchdogActionId) CancelAction(static_cast<uint32_t>(m_nWatchdogActionId));
  m_nWatchdogActionId = 0;
}

// The first tick at 0 plays the user's turn; the fourth, and every tenth
// after it, puts a user whose turn it is on auto-play and tells the server.
void CMainGameView::OnClockTick() {
  {
    // OnClockWatchdog counts under the same lock. It is held for the reset alone, not while the
    // turn is played below.
    plat::ScopedLock lock(m_csClock);
    m_nWatchdogCount = 0;
  }
  if (!m_pClock || !m_pClock->IsShown()) return;
  CGameFrameApp* app = GetApp();
  const bool look_on = !app || app->IsLookOn();
  const int32_t left = m_pClock->GetNumber();
  // A clock at 1 is set to 0 by this tick, and only the next tick finds 0 and calls AutoPlayTurn;
  // so a clock at 15 plays on the 16th tick.
  if (left > 0) {
    m_nClockZeroTicks = 0;
    m_bClockStandWatched = false;
    m_pClock->AddNumber(-1);
    m_pClock->Refresh();
    if (m_bAutoPlay && !look_on) OnTurnTick();
    return;
  }
  if (left < 0) return;
  if (m_nClockZeroTicks == 0) AutoPlayTurn();
  // The count is raised at the end of the tick, so it reads 3 on the fourth tick at 0, then 13 and
  // 23.
  if (m_nClockZeroTicks > 0 && m_nClockZeroTicks % 10 == 3) {
    WatchServerWhileClockStands();
    CGameInfoBase* info = GetInfo();
    // Only ever on: a user already on auto-play stays on it.
    if (info && info->GetCurrentChair() == MyChair() && !m_bAutoPlay) ToggleAutoPlay();
    if (!look_on) {
      if (CGameApp* game = GetGameApp()) game->DebugTrace("SYSMSG_GAME_CLOCK_STOP");
      SendGameMessage(GAME_MSG_CLOCK_RAN_OUT, nullptr, 0);
    }
  }
  m_nClockZeroTicks += 1;
}

// Two beats without a clock tick: the tick's action was lost, start it
// again. Only the action: the clock, the turn and auto-play stay as they are.
void CMainGameView::OnClockWatchdog() {
  // A tick between beats puts the count back to 0, so it reaches 2 only when none came. The reset
  // below gives the restarted action two more beats before the next try.
  plat::ScopedLock lock(m_csClock);
  if (++m_nWatchdogCount < 2) return;
  m_nWatchdogCount = 0;
  StartClockTickAction();
}
