// The game's bodies of the table hooks and of the hand queries it changes.
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/cards/game_card_view.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "platform/messages/clock.h"
#include "rules/card_functions.h"

namespace {

// Clears, freezes and rebuilds the card views of the table, and counts or raises cards in the own
// hand. HoldTable copies the views into m_heldCards and ReleaseTable writes that copy back,
// whereas RestoreTable sets the views anew from the CardTableState. Both ways back lay the hands
// out, restart the clock and offer the play buttons only if the kPlaysAllowed bit is set in the
// state word. The hand queries walk m_apCardViews and filter with IsOwnHandCard; the selecting
// ones build on the histograms of the counting ones.
constexpr int kPlaysAllowed = 0x100;

}  // namespace

void CMainGameView::ClearTable() {
  StopClockWatchdog();
  StopClockTick();
  for (int i = 0; i < kCardCount; ++i)
    if (auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i])) {
      // Reset comes first so that it cannot undo the index, and UpdateView last so that it works
      // from the new values.
      card->Reset();
      card->index = i;
      card->UpdateView();
    }
  for (int c = 0; c < m_nPlayerCount; ++c) {
    if (PlayerBoardSmall* board = GameBoardOfChair(c)) {
      board->HideStatusPicture();
      board->ResetForDeal();
    }
    PlaceCardCountLabel(c, 0);
  }
  ShowAndRefresh(m_pResultBox, false);
  ShowAndRefresh(m_pInfoBox, false);
  ShowAndRefresh(m_pScoreNumber, false);
  HideTurnButtons();
  ShowPlayButtons(0);
  if (GameFrameBoard* frame = GetFrameBoard()) {
    frame->HideMatchWaiting();
    frame->CloseMatchResult();
  }
  for (int c = 0; c < 4; ++c) SetSideMark(c, 0);
}

// Must copy the cards and the turn's time before the clock and buttons are stopped. A second call
// replaces the earlier copy.
void CMainGameView::HoldTable() {
  m_heldCards.clear();
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!card) continue;
    // The values are given by position and must follow the order of HeldCard's fields. A slot
    // without a game card adds no entry, which leaves the list short and makes ReleaseTable refuse
    // it.
    m_heldCards.push_back({card->index, card->count, card->card_id, card->state, card->owner_chair, card->seat,
                           card->face_up, card->arrange_order, card->group_number, card->point_display_shown});
  }
  // Kept apart from the live pair because ShowTurn overwrites that whenever it is given a time.
  m_nHeldTurnTick = m_nTurnShownTick;
  m_nHeldTurnSeconds = m_nTurnShownSeconds;
  GameViewHooks::HoldTable();
  // Nothing is played into a link that does not answer.
  StopClockWatchdog();
  StopClockTick();
  HideTurnButtons();
  ShowPlayButtons(0);
}

void CMainGameView::ReleaseTable() {
  // The table state is the one of the game's start: the cards are given
  // back as they stood, not rebuilt from it.
  if (m_heldCards.size() != static_cast<size_t>(kCardCount)) return;
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!card) continue;
    // Entry i belongs to view i, which holds because the size check above admits only a list with
    // an entry for each view.
    const HeldCard& h = m_heldCards[static_cast<size_t>(i)];
    card->index = h.index;
    card->count = h.count;
    card->card_id = h.card_id;
    card->state = h.state;
    card->owner_chair = h.owner_chair;
    card->seat = h.seat;
    card->face_up = h.face_up;
    card->arrange_order = h.arrange_order;
    card->group_number = h.group_number;
    card->point_display_shown = h.point_display_shown;
    // Raising and flight are not part of the copy, so a card that was selected or moving comes
    // back lying flat and at rest.
    card->raised = 0;
    card->in_flight = 0;
    card->UpdateView();
  }
  m_heldCards.clear();
  // Hands are laid out only after the whole loop, when owner, state and index are right for the
  // full hand.
  for (int c = 0; c < 4; ++c) RelayChairHand(c);
  // The turn goes on with the time it had, less what passed meanwhile.
  CGameInfoBase* info = GetInfo();
  // -1 tells ShowTurn that no time is known. Otherwise whole seconds are taken off: 20 held and
  // 7.9 passed leave 13, and 25 passed leave 0. The unsigned subtraction stays right when the tick
  // counter wraps.
  int left = -1;
  if (m_nHeldTurnSeconds >= 0) {
    const uint32_t passed = (plat::GetTickCount() - m_nHeldTurnTick) / 1000u;
    left = static_cast<uint32_t>(m_nHeldTurnSeconds) > passed ? m_nHeldTurnSeconds - static_cast<int>(passed) : 0;
  }
  ShowTurn(info ? info->GetCurrentChair() : -1, left);
  StartClockTick();
  StartClockWatchdog();
  if (info && (info->GetStateWord() & kPlaysAllowed)) {
    ShowPlayButtons(1);
    OnMyTurn();
  }
  UpdateArrangeButtons();
}

// Rebuilds the views from the table state. A seated player's client reports itself at the table
// even when there is no state to rebuild from.
void CMainGameView::RestoreTable() {
  CGameFrameApp* app = GetApp();
  CGameInfoBase* info = GetInfo();
  CardTableState* state = GetTableState();
  if (app && !app->IsLookOn()) SendGameMessage(GAME_MSG_CLIENT_AT_TABLE, nullptr, 0);
  if (!state) return;
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!card) continue;
    const CardRecord& record = state->cards[i];
    card->Reset();
    card->owner_chair = record.owner;
    card->seat = GetSeat(record.owner);
    card->card_id = record.id;
    // An id of -1 is a card whose face is not known, so it stays as Reset left it.
    if (record.id != -1) card->face_up = 1;
    card->state = record.state;
    // A card in a hand or on the table of a chair without a seat is not drawn.
    if (card->seat < 0 && (record.state == CARD_HAND || record.state == CARD_TABLE)) card->state = CARD_HIDDEN;
    card->index = record.orderIndex;
    card->count = record.groupCount;
    card->UpdateView();
  }
  for (int c = 0; c < 4; ++c) {
    const int seat = GetSeat(c);
    if (PlayerBoardSmall* board = GetGameBoardAtSeat(seat)) {
      board->SetSeat(seat);
      board->AddScore(state->time[c].pointsWon);
      board->SetPlayer(c);
      board->Layout();
      board->HideFigure();
    }
    RelayChairHand(c);
  }
  ShowTrickPoints();
  StartClockTick();
  StartClockWatchdog();
  // The time the turn has already run is the server's; a larger one leaves 0.
  const int64_t left = int64_t(state->start.turnSeconds) - state->start.turnElapsed;
  ShowTurn(info ? info->GetCurrentChair() : -1, left > 0 ? static_cast<int>(left < 100000 ? left : 100000) : 0);
  if (app && app->IsMatchRoom()) ShowMatchInfoBox();
  else ShowGameInfoBox();
  SortMyHand(m_nSortMode);
  MarkFirstSide();
  if (info && (info->GetStateWord() & kPlaysAllowed)) {
    ShowPlayButtons(1);
    OnMyTurn();
    for (int c = 0; c < 4; ++c) {
      const int rank = state->finishPlace[c];
      // Only first and second place have a mark to show; 0 and later places are passed over.
      if (rank > 0 && rank < 3)
        if (PlayerBoardSmall* board = GameBoardOfChair(c)) board->ShowRank(rank);
    }
    for (int i = 0; i < kCardCount; ++i) {
      auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
      if (!IsOwnHandCard(card)) continue;
      card->raised = 0;
      card->in_flight = 0;
      card->EnableInput(false);
      card->EnableInput(true);
      card->UpdateView();
    }
  }
  LoadPointCardViews();
  if (app) app->PostAdvertRefresh();
}

void CMainGameView::OnEnterTable() {
  CCardGameView::OnEnterTable();
  if (CGameFrameApp* app = GetApp()) app->PostAdvertRefresh();
  if (!m_pWaitPicture && m_pSlogan && m_pBtnStart && m_pBtnStart->IsShown()) ShowAndRefresh(m_pSlogan, true);
  PlaceStartButtonAndSlogan();
  AutoGameOnEnterTable();
}

void CMainGameView::OnPlayerLeft(const PlayerRecord* player) {
  if (!player) return;
  if (PlayerBoardSmall* board = GameBoardOfChair(player->chair)) board->ClearPlayer();
  // The chair indexes the ready flags, hence the range check. The loop after it takes the side
  // marks off the boards of all four chairs, not just the leaver's.
  if (CGameInfoBase* info = GetInfo(); info && player->chair >= 0 && player->chair < kMaxBoards)
    info->SetChairReady(player->chair, 0);
  for (int c = 0; c < 4; ++c)
    if (PlayerBoardSmall* board = GameBoardOfChair(c); board && board->side_mark) SetSideMark(c, 0);
}

// ---- Hand queries

int CMainGameView::CountOrders(int32_t* histogram, int entries) {
  // The slots are zeroed here, so callers may pass an array they have not filled. Slot k receives
  // the number of own hand cards of order k.
  if (!histogram || entries <= 0) return 0;
  for (int i = 0; i < entries; ++i) histogram[i] = 0;
  int counted = 0;
  for (int i = 0; i < kCardCount; ++i) {
    const CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || !IsValidCardId(card->card_id)) continue;
    const int32_t order = GetCardOrder(card->card_id, GetCardLevel());
    // Orders below 1 or past the array are missing from both the slots and the returned total, so
    // slot 0 stays 0.
    if (order <= 0 || order >= entries) continue;
    ++histogram[order];
    ++counted;
  }
  return counted;
}

// Raises the own hand cards of one order and returns how many. Cards raised before stay up, and
// grouped cards are raised too.
int CMainGameView::SelectOrder(int order) {
  int raised = 0;
  for (int i = 0; i < kCardCount; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!IsOwnHandCard(card) || !IsValidCardId(card->card_id)) continue;
    if (GetCardOrder(card->card_id, GetCardLevel()) != order) continue;
    card->Raise();
    ++raised;
  }
  return raised;
}

int CMainGameView::CountUngroupedHandValues(int32_t* histogram, int entries) {
  return CountChairHandValues(MyChair(), true, histogram, entries);
}

// Looks for the lowest order held once or twice, so that larger sets stay whole. With three cards
// of order 3 and two of order 5, the two of order 5 are raised.
void CMainGameView::SelectLowestCards() {
  constexpr int kOrders = 30;
  int32_t orders[kOrders];
  CountOrders(orders, kOrders);
  for (int order = 0; order <= 20; ++order)
    if (orders[order] == 1 || orders[order] == 2) {
      SelectOrder(order);
      return;
    }
  // Orders 21 and 22 are taken here only as single cards; a pair of them is left to the last loop.
  if (orders[21] == 1) {
    SelectOrder(21);
    return;
  }
  if (orders[22] == 1) {
    SelectOrder(22);
    return;
  }
  // Reached when only larger sets or pairs of 21 or 22 remain: the lowest order present is raised
  // with all its cards.
  for (int order = 0; order < kOrders; ++order)
    if (orders[order] > 0) {
      SelectOrder(order);
      return;
    }
}

// The match is exact: with n = 2, a value counted three times is left alone rather than split.
// Grouped cards are passed over, and cards already raised stay up.
void CMainGameView::SelectGroupsOfSize(int n) {
  int32_t histogram[kValueSlots];
  CountUngroupedHandValues(histogram, kValueSlots);
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (!IsOwnHandCard(card) || card->card_id < 0 || card->group_number > 0) continue;
    const int32_t v = GetCardValue(card->card_id, 0);
    if (v > 0 && v < kValueSlots && histogram[v] == n) card->Raise();
  }
  UpdateThrowButton();
}

void CMainGameView::ClearSelection() {
  CCardGameView::ClearSelection();
  UpdateArrangeButtons();
}

// The game completes no selection by itself.
void CMainGameView::FinishPressSelection() {
  ApplyPressMarks();
  PlaySound("Snd_HitCard", 1, nullptr);
  UpdateThrowButton();
  UpdateArrangeButtons();
}
