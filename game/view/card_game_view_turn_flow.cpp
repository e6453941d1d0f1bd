// The card layer's turn flow: a new game's chat header and reset, the end of
// the deal, the throwing phase with its clock tick, the turn notifications
// and the next match game.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/replay/replay_board.h"
#include "game/app/card_game_app.h"
#include "game/cards/card_view_base.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"
#include "game/view/view_commands.h"
#include "rules/table_records.h"

namespace {

constexpr int kPlayPhase = 0x101;

}  // namespace

std::string ChineseNumeral(int n) {
  static const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  if (n >= 0 && n <= 10) return kDigits[n];
  if (n > 10 && n < 20) return std::string("十") + kDigits[n - 10];
  if (n == 20) return "二十";
  return "N";
}

bool CCardGameView::ShowMatchRoundLine() {
  CGameFrameApp* app = GetApp();
  if (!app || !app->IsMatchRoom()) return false;
  const int round = app->GetMatchTurnNumber();
  if (round <= 0) return false;
  char line[256];
  std::snprintf(line, sizeof(line), " <c=%d><size=16>淘汰赛第%s轮\r\n", 255, ChineseNumeral(round).c_str());
  app->ShowSystemMessage(line);
  return true;
}

void CCardGameView::ShowGameHeader() {
  CGameFrameApp* app = GetApp();
  const CardTableState* state = GetTableState();
  if (!app || !state) return;
  if (ShowMatchRoundLine()) return;
  char line[256];
  std::snprintf(line, sizeof(line), "\r\n<c=%d><size=16><第%d桌,第%d局>\r\n", 16711680, app->GetTableNo(),
                state->start.gameNumber);
  app->ShowSystemMessage(line);
  ShowBaseStakeLine();
}

void CCardGameView::ShowBaseStakeLine() {
  CGameFrameApp* app = GetApp();
  const CardTableState* state = GetTableState();
  if (!app || !state) return;
  char line[256];
  if (app->IsSilverRoom())
    std::snprintf(line, sizeof(line), "\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n", state->start.gameNumber,
                  state->start.stakeB);
  else
    std::snprintf(line, sizeof(line), "\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n", state->start.gameNumber,
                  state->start.stakeA);
  app->ShowSystemMessage(line);
}

void CCardGameView::OnGameStart() {
  for (int c = 0; c < AppChairCount(); ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) board->HideFigure();
  CGameFrameApp* app = GetApp();
  if (app && !app->IsReplayMode()) ShowGameHeader();
  BeginNewGame();
}

void CCardGameView::BeginNewGame() {
  ResetGameView();
  CGameFrameApp* app = GetApp();
  if (app && app->IsMatchRoom()) ShowMatchInfoBox();
  else ShowGameInfoBox();
  HideWaitPicture();
  StartDeal();
  // The advert page runs its script function of that name; the page stays.
  if (app && !app->GetAdvertText().empty()) app->RunAdvertPageCommand("刷新排名");
}

void CCardGameView::ResetGameView() {
  m_nPlayerCount = AppChairCount();
  ResetGameFields();
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i)
    if (CCardViewBase* card = m_apCardViews[i]) {
      card->Reset();
      card->index = i;
      card->UpdateView();
    }
  for (int c = 0; c < m_nPlayerCount; ++c) {
    if (CCardPlayerBoard* board = BoardOfChair(c)) board->ResetForDeal();
    if (ChairTimeBlock* block = GetChairTimeBlock(c)) block->handCount = 0;
  }
  StopClockTick();
}

void CCardGameView::ResetGameFields() {
  m_nDragAnchor = -1;
  m_nDealRound = 0;
  m_nSelectedCount = 0;
  m_nSortKey = 0;
  m_nAutoPlayEndTime = 0;
  m_anSelectA = PlayUnit{};
  m_anSelectB = PlayUnit{};
}

void CCardGameView::OnDealDone() {
  CGameFrameApp* app = GetApp();
  auto* replay = dynamic_cast<ReplayBoard*>(GetReplayBoard());
  if (app && app->IsReplayMode() && replay) {
    auto* card_app = dynamic_cast<CCardGameApp*>(app);
    const int n = std::clamp(card_app ? card_app->GetMaxHandCards() : kMaxIds, 0, static_cast<int>(kMaxIds));
    int32_t ids[kMaxIds];
    for (int c = 0; c < AppChairCount(); ++c)
      if (replay->GetChairHand(c, ids, n)) RevealChairHand(c, ids, n);
    SortMyHand(1);
  }
  if (m_bAutoPlay)
    if (CCardPlayerBoard* board = BoardOfChair(MyChair())) board->SetAutoPlayMark(1);
  StartClockTick();
  CGameInfoBase* info = GetInfo();
  ShowTurn(info ? info->GetCurrentChair() : -1, GetThrowTime());
  OnMyTurn();
  ShowPlayButtons(1);
  m_nAutoPlayTicks = 0;
}

void CCardGameView::OnBeginPlay() {
  CGameInfoBase* info = GetInfo();
  if (info) info->SetStateWord(kPlayPhase);
  // In a match room too: the match box drawn at the game's start becomes the game box.
  ShowGameInfoBox();
  StartClockTick();
  ShowTurn(info ? info->GetCurrentChair() : -1, GetThrowTime());
  OnMyTurn();
  PlaySound("Snd_Start", 1, nullptr);
  m_nAutoPlayTicks = 0;
}

void CCardGameView::OnNextTurn(const void* body, size_t size) {
  proto::TurnNotice turn;
  if (!proto::ReadRecord(body, size, &turn)) return;
  const int32_t chair = turn.chair;
  if (chair < 0 || chair >= AppChairCount()) return;
  ShowTurn(GetNextChair(chair), GetThrowTime());
}

void CCardGameView::OnPlayPhaseStart(const void* /*body*/, size_t /*size*/) {
  CGameInfoBase* info = GetInfo();
  ShowTurn(info ? info->GetCurrentChair() : -1, GetThrowTime());
  OnMyTurn();
}

void CCardGameView::OnMatchContinue() {
  // What the game's end held goes on even when the next game has begun.
  ReleaseDeferred();
  CGameInfoBase* info = GetInfo();
  if (info && info->IsPlaying()) return;
  if (info) info->ResetState();
  ClearTable();
  CGameFrameApp* app = GetApp();
  if (!app) return;
  if (!app->GetMatchRankingFlag())
    for (int c = 1; c < app->GetPlayerCount() && app->GetPlayerCount() > 1; ++c)
      if (CCardPlayerBoard* board = BoardOfChair(c)) board->ClearPlayer();
  if (app->IsMatchRoom())
    if (CGameFrameConnect* connect = app->GetConnect()) connect->Request201221();
}

// The clock counts the current turn down to 0. The first tick at 0 plays the
// user's turn; the third, and every tenth after it, tells the server the clock stands.
void CCardGameView::OnClockTick() {
  if (!m_pClock) return;
  const int32_t left = m_pClock->GetNumber();
  if (left > 0) {
    m_nClockZeroTicks = 0;
    m_bClockStandWatched = false;
    m_pClock->AddNumber(-1);
    m_pClock->Refresh();
    CGameFrameApp* app = GetApp();
    if (m_bAutoPlay && app && !app->IsLookOn()) OnTurnTick();
    return;
  }
  if (left < 0) return;
  if (m_nClockZeroTicks == 0) AutoPlayTurn();
  m_nClockZeroTicks += 1;
  if (m_nClockZeroTicks % 10 == 3) {
    WatchServerWhileClockStands();
    SendGameMessage(GAME_MSG_CLOCK_RAN_OUT, nullptr, 0);
  }
}

void CCardGameView::WatchServerWhileClockStands() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsOffline()) return;
  // A live server ends a turn whose clock ran out; ten ticks of nothing at all is no slow player.
  const uint32_t heard = app->ServerHeardCount();
  if (m_bClockStandWatched && heard == m_nHeardAtClockStand) app->OnServerNotAnswering(GAME_MSG_CLOCK_RAN_OUT);
  m_bClockStandWatched = true;
  m_nHeardAtClockStand = heard;
}
