// The game layer's plays and passes: the played cards go straight to the
// table, the open trick's points (5, 10 and K) count up over the table and
// go to the trick's winner with a rising "+N", finishing ranks show on the
// boards, and the turn clock follows the play anchors.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/objects/canvas.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/cards/game_card_view.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/play_notice.h"
#include "game/view/view_commands.h"
#include "game/view/voice_lines.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "rules/card_functions.h"
#include "rules/play_types.h"

namespace {

// Carries out plays and passes on the table. OnPlay moves the played cards from hand to table and
// lets AddTrickPoints gather their points in the table state; when OnPassNotify reports a new
// trick, CollectTrickPoints hands them to the winner and empties the trick. ShowTrickPoints and
// ShowScoreGain only display those numbers. Both notifications end by passing the turn on with
// ShowTurn, whose stored time HoldTable later relies on. The last methods arrange hands and keep
// the side seats' card counts readable.
constexpr int kChairs = 4;
constexpr int32_t kGainWidth = 100, kGainHeight = 40;
constexpr uint32_t kGainLinkFlags = 0x1BC0EB;
constexpr uint32_t kGainColourKey = 0xFF00FF;
constexpr int32_t kTrickCountStep = 5;
constexpr uint32_t kTrickCountInterval = 100;

// The record the sound hooks read: a play notification's layout.
ThrowRecord RecordOf(const PlayNotice& notice) {
  // Zeroed first, so any field the notice does not supply reads as 0.
  ThrowRecord r{};
  r.chair = notice.chair;
  r.nextChair = notice.next_chair;
  r.finishPlace = notice.rank;
  r.nextSeconds = notice.seconds;
  r.play = notice.play;
  return r;
}

}  // namespace

// ---- Notifications

void CMainGameView::OnPlay(const void* record, size_t size) {
  // The notice is read and its chair checked before anything changes, so a refused one leaves the
  // table as it was.
  PlayNotice notice;
  if (!ReadPlayNotice(record, size, &notice) || !IsNoticeChair(notice.chair, "play")) return;
  const int chair = notice.chair;
  const PlayUnit& play = notice.play;
  HideSplitChoice();
  const ThrowRecord sounds = RecordOf(notice);
  PlayThrowSounds(&sounds);
  StoreLastPlay(chair, play, sizeof(PlayUnit));
  HideTurnButtons();
  // AddTrickPoints returns this play's points alone, so a play without any does not restart the
  // count on show.
  if (AddTrickPoints(play) > 0) ShowTrickPoints();
  // A bomb's hundreds place is the size of the group shown apart at its left.
  int apart = play.type == kPlayBomb ? static_cast<int>((play.value % 10000) / 100) : 0;
  for (int i = 0; i < play.count; ++i) {
    const int32_t id = play.ids[i];
    if (!IsValidCardId(id)) continue;
    auto* v = dynamic_cast<CGameCardView*>(FindHandCardView(chair, id));
    // A card the hand does not hold is passed over, and the rest of the play is still laid out.
    if (!v) continue;
    v->face_up = 1;
    v->card_id = id;
    v->seat = GetSeat(chair);
    v->owner_chair = chair;
    v->index = i;
    // The first cards move one place left and leave a gap. With two apart, cards 0, 1 and 2 get
    // indexes -1, 0 and 2, so place 1 stays empty.
    if (apart > 0) {
      v->index = i - 1;
      --apart;
    }
    v->count = play.count;
    v->state = CARD_TABLE;
    v->in_flight = 0;
    v->UpdateView();
  }
  if (notice.rank == 1 || notice.rank == 2) {
    for (int c = 0; c < kChairs; ++c) RelayChairHand(c);
    if (PlayerBoardSmall* board = GameBoardOfChair(chair)) board->ShowRank(notice.rank);
    if (IsDialectVoiceOn()) PlayVoice(chair, notice.rank == 1 ? kFirstOutVoiceKey : kSecondOutVoiceKey, 1);
  }
  RelayChairHand(chair);
  const int own = MyChair();
  // The hand has just lost cards, so its groups are worked out again before it is sorted.
  if (chair == own) {
    AutoGroupHand(own);
    SortMyHand(m_nSortMode);
  }
  const CardTableState* state = GetTableState();
  // The partner's hand is regrouped and packed only while the state says that it is shown.
  if (state && state->start.partnerShown && chair == GetPartnerChair(own)) {
    AutoGroupHand(chair);
    PackPartnerHand();
  }
  UpdateArrangeButtons();
  ShowTurn(notice.next_chair, GetApp() ? GetApp()->TurnSecondsLeft(notice.seconds) : notice.seconds);
  OnMyTurn();
}

void CMainGameView::OnPassNotify(const void* body, size_t size) {
  PassNotice notice;
  if (!ReadPassNotice(body, size, &notice) || !IsNoticeChair(notice.chair, "pass")) return;
  HideSplitChoice();
  PlayPassSounds(notice.chair);
  ShowPassOnTable(notice);
  // The finished trick is collected before the turn moves on, so the next play starts from zero
  // points.
  if (notice.new_trick) CollectTrickPoints(notice.winner);
  ShowTurn(notice.next_chair, GetApp() ? GetApp()->TurnSecondsLeft(notice.seconds) : notice.seconds);
  OnMyTurn();
  UpdateArrangeButtons();
}

// ---- Trick points

int CMainGameView::AddTrickPoints(const PlayUnit& play) {
  CardTableState* state = GetTableState();
  if (!state) return 0;
  // The count is used as an index below, so a value outside the list is put back to 0 first.
  if (state->trickPointCount < 0 || state->trickPointCount > kPointCardMax) state->trickPointCount = 0;
  int total = 0;
  // Bounded by the array as well as by the play's own count. If the cards are worth 5, 0 and 10,
  // the total grows by 15 and two ids are listed.
  for (int i = 0; i < play.count && i < kPlayUnitIds; ++i) {
    const int32_t id = play.ids[i];
    const int q = IsValidCardId(id) ? GetCardPoints(id) : 0;
    if (q <= 0) continue;
    // Two packs hold 24 point cards: a card past a full list is not counted twice.
    if (state->trickPointCount >= kPointCardMax) break;
    total += q;
    state->trickPointCards[state->trickPointCount++] = id;
  }
  state->trickPoints += total;
  return total;
}

void CMainGameView::ShowTrickPoints() {
  const CardTableState* state = GetTableState();
  if (!state || state->trickPoints <= 0 || !m_pScoreNumber) return;
  // An earlier count may still be running; it is stopped before the number sets out for the new
  // total.
  m_pScoreNumber->StopCounting();
  m_pScoreNumber->CountTo(state->trickPoints, kTrickCountStep, kTrickCountInterval, nullptr);
  ShowAndRefresh(m_pScoreNumber, true);
}

// Closes the trick: the points go to the winner's block and board, the cards to the won list, and
// the trick is left empty for the next one.
void CMainGameView::CollectTrickPoints(int winner) {
  CardTableState* state = GetTableState();
  if (!state) return;
  // Copied before the state is zeroed, since the steps below still need the amount.
  const int points = state->trickPoints;
  // A winner off the table takes nothing: the trick's points and cards leave the table all the same.
  const bool credited = IsTableChair(winner);
  if (!credited && points > 0) QrxLog("trick of %d points closed for chair %d: credited to nobody", points, winner);
  state->trickPoints = 0;
  if (points > 0 && credited) {
    PlaySound("Snd_WinScore", 1, nullptr);
    if (ChairTimeBlock* block = GetChairBlock(winner)) block->pointsWon += points;
    if (PlayerBoardSmall* board = GameBoardOfChair(winner)) board->AddScore(points);
    ShowScoreGain(GetSeat(winner), points);
  }
  // A reference, so each card appended below also advances the count held in the state.
  int& pairs = state->start.wonPointCount;
  // Walks the whole list; unused slots were set to -1 when the last trick closed and fail the id
  // check. A full won list ends the copying.
  for (int32_t id : state->trickPointCards) {
    if (!credited || !IsValidCardId(id)) continue;
    if (pairs < 0 || pairs >= kPointCardMax) break;
    state->start.wonPointCards[pairs++] = PointCardPair{winner, id};
  }
  // Comes after the won list has grown, so that the views are loaded with this trick's cards
  // included.
  LoadPointCardViews();
  for (int32_t& id : state->trickPointCards) id = -1;
  state->trickPointCount = 0;
  if (m_pScoreNumber) {
    m_pScoreNumber->SetNumber(0);
    ShowAndRefresh(m_pScoreNumber, false);
  }
}

// Ends a running count at once by setting the trick's full total. A number that is hidden, or a
// trick without points, is left alone.
void CMainGameView::SettleTable() {
  FinishDeal();
  const CardTableState* state = GetTableState();
  if (!state || state->trickPoints <= 0 || !m_pScoreNumber || !m_pScoreNumber->IsShown()) return;
  m_pScoreNumber->StopCounting();
  m_pScoreNumber->SetNumber(state->trickPoints);
  m_pScoreNumber->Refresh();
}

void CMainGameView::MakeScoreGain() {
  if (m_pScoreGainCanvas) return;
  m_pScoreGainCanvas = NewCanvas(kGainWidth, kGainHeight, kGainColourKey);
  if (!m_pScoreGainCanvas) return;
  m_pScoreGainCanvas->SetTopLayer();
  m_pScoreGainCanvas->Refresh();
  m_pScoreGainNumber = new ImageNumberObject;
  Register(m_pScoreGainNumber);
  // A number that was not registered has no other owner, so it is deleted here and the pointer
  // cleared for the test in ShowScoreGain.
  if (!m_pScoreGainNumber->IsRegistered()) {
    delete m_pScoreGainNumber;
    m_pScoreGainNumber = nullptr;
    return;
  }
  m_pScoreGainNumber->BindDigits("digitScore", ImageTextObject::kProportional);
  // The plus sign is a picture of its own and has to be added as a glyph, since ShowScoreGain
  // writes text such as "+15".
  ImageDesc plus{};
  GetImageDesc(&plus, "digitPlus", 0);
  m_pScoreGainNumber->AddGlyph("+", &plus);
  m_pScoreGainCanvas->AddChild(m_pScoreGainNumber, kGainLinkFlags);
}

void CMainGameView::ShowScoreGain(int seat, int points) {
  MakeScoreGain();
  auto* canvas = dynamic_cast<Canvas*>(m_pScoreGainCanvas);
  if (points <= 0 || !canvas) return;
  SeatPoint at;
  GetScoreGainPos(seat, &at);
  // Room enough: a plus sign, at most ten digits and the closing zero take 12 bytes.
  char text[16];
  std::snprintf(text, sizeof(text), "+%d", points);
  // The canvas is reused, so a rise or fade left from the last gain must be cancelled, or it would
  // go on acting on the new one.
  CancelObjectActions(canvas->GetID());
  canvas->Clear();
  if (m_pScoreGainNumber)
    m_pScoreGainNumber->DrawText(canvas, kGainWidth / 2, 6, text, ImageTextObject::kPenQuarterBack);
  canvas->MoveTo(at.x, at.y);
  // The previous fade ran down to 0, so the canvas would stay invisible without this.
  canvas->SetAlpha(1.0);
  ShowAndRefresh(canvas, true);
  const EngineEvent done{GetID(), CMD_SCORE_POPUP_DONE, 0, 0};
  // The gain first rises by 60, then fades out; the done event hangs on the fade, so it comes at
  // the end of the whole display.
  BeginGroup();
  StartPlaySound("Snd_WinScore", 1, nullptr);
  StartMoveTo(canvas, at.x, at.y - 60, 5, 0, 0, nullptr);
  NextGroup();
  StartFade(canvas, -0.1, 0.0, 0, &done);
  EndGroup();
}

SeatPoint* CMainGameView::GetScoreGainPos(int seat, SeatPoint* out) {
  *out = SeatPoint{};
  // Positions are fractions of the table board. With four chairs and a board of 800 by 600 at 0,
  // 0, seat 0 gets 470, 450 and seat 1 gets 200, 330. Other seats or chair counts keep the default
  // point.
  const Rect r = GetTableBoardRect();
  const int32_t l = r.left, t = r.top, w = r.right - r.left, h = r.bottom - r.top;
  const int chairs = AppChairCount();
  if (chairs == 3) {
    switch (seat) {
      case 0: *out = {l + w / 2, t + 3 * h / 4}; break;
      case 1: *out = {l + w / 4, t + h / 2 + 10}; break;
      case 2: *out = {l + 3 * w / 4, t + h / 2 + 10}; break;
      default: break;
    }
  } else if (chairs == 4) {
    switch (seat) {
      case 0: *out = {l + w / 2 + 70, t + 3 * h / 4}; break;
      case 1: *out = {l + w / 4, t + h / 2 + 30}; break;
      case 2: *out = {l + w / 2 + 70, t + h / 4}; break;
      case 3: *out = {l + 3 * w / 4, t + h / 2 + 30}; break;
      default: break;
    }
  }
  return out;
}

// ---- What the table shows

void CMainGameView::ShowTurn(int chair, int seconds) {
  // Negative seconds mean that the time is unknown: the stored pair and the clock's number stay as
  // they are, while the clock's place and the turn mark are still updated.
  if (seconds >= 0) {
    m_nTurnShownTick = plat::GetTickCount();
    m_nTurnShownSeconds = seconds;
  }
  if (m_pClock && seconds >= 0) m_pClock->SetNumber(seconds);
  // Outside the throwing phase the clock is parked far off the table instead of being hidden.
  if (m_pClock && !IsThrowingPhase()) {
    MoveAndRefresh(m_pClock, -1000.0, -1000.0);
  } else if (CCardPlayerBoard* board = BoardOfChair(chair); board && m_pClock) {
    SeatPoint anchor;
    board->GetPlayAnchor(&anchor, LastPlayChair() == -1 ? 1 : 0);
    MoveAndRefresh(m_pClock, anchor.x, anchor.y);
  }
  MarkTurn(chair, seconds);
}

void CMainGameView::OrderChairHand(int chair) {
  const CardTableState* state = GetTableState();
  // A shown partner hand has its own packing; the other hands keep the base ordering.
  if (state && state->start.partnerShown && chair == GetPartnerChair(MyChair())) {
    PackPartnerHand();
    return;
  }
  CCardGameView::OrderChairHand(chair);
}

void CMainGameView::PlaceCardCountLabel(int chair, int count) {
  PlaceCountLabelBesideFan(chair, count, true);
  KeepSideCountOffTheOwnHand(chair, count);
}

// On a low table a side fan's count, put below the fan's lower end, would
// lie under the own hand's row (raised cards too); it goes above the fan's
// upper end instead, where the side seats keep clear table.
void CMainGameView::KeepSideCountOffTheOwnHand(int chair, int count) {
  const int seat = ChairToSeat(chair);
  CCardPlayerBoard* board = GetBoardAtSeat(seat);
  // Only the side seats 1 and 3 are concerned, and only while they still have cards to count.
  if ((seat != 1 && seat != 3) || !board || count <= 0) return;
  ImageNumberObject* label = board->GetRestCount();
  if (!label || !label->IsShown()) return;
  constexpr double kRaised = 10;  // a raised card stands this much higher
  // Starts far below any table, so with no cards in the own hand the label counts as clear and
  // stays where it is.
  double hand_top = 1e9;
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    const CCardViewBase* card = m_apCardViews[i];
    if (IsOwnHandCard(card)) hand_top = std::min(hand_top, card->GetY() - card->GetHeight() / 2 - kRaised);
  }
  const double half_h = board->GetRestCountHeight() / 2;
  // The label stays if its lower edge is above the hand's top, which already allows for raised
  // cards.
  if (label->GetY() + half_h < hand_top) return;
  // The fan's upper end is its last card at seat 1 and its first at seat 3.
  CCardViewBase* top_end = FindHandCardAtIndex(chair, seat == 1 ? count - 1 : 0);
  if (!top_end) return;
  // Half the card's width serves as its upward reach here, with a gap of 5. A card at 200 that is
  // 70 wide and a label 20 high give 200 - 35 - 10 - 5 = 150.
  const double y = top_end->GetY() - top_end->GetWidth() / 2 - half_h - 5;
  board->ShowRestCountAt(static_cast<int>(label->GetX()), static_cast<int>(y));
}
