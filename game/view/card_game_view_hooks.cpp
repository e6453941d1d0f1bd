// The frame's table hooks: entering, seating, leaving, clearing and restoring
// the table, a player's changed figure, and the replay recording.
#include <cstring>

#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/cards/card_view_base.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"
#include "game/view/replay_recorder.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

namespace {

// Turns engine events and game notifications into changes of the table view. OnEvent picks a
// handler by the event's code and passes a code it doesn't know to OnCardLayerCommand. The seating
// handlers set or clear the board of a chair, while RestoreTable rebuilds a game joined midway
// from the app, the game info and the table state. RecordNotification feeds the replay, choosing
// match or ordinary rules; under both, StartRecording and RecordTableInfo come before the first
// step. The game-over step is recorded before SaveReplayAndNotify saves.
const PlayerRecord* RecordOf(const EngineEvent* event) {
  // param1 holds the address of a PlayerRecord, so events decoded this way must be sent with one.
  // A zero gives null, which OnPlayerSeated and OnPlayerLeft test for.
  return reinterpret_cast<const PlayerRecord*>(event->param1);
}

}  // namespace

// Cuts at the last slash of either kind: "rec/a/game1" gives "rec/a". A path without a slash, or
// with its only slash in front as in "/game1", comes back whole.
std::string ReplayFolder(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) return path;
  return path.substr(0, cut);
}

int CCardGameView::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case CMD_ARRANGE_TABLE: ArrangeTable(); return 1;
    case CMD_REARRANGE_TABLE: RearrangeTable(); return 1;
    case CMD_ENTER_TABLE: OnEnterTable(); return 1;
    case CMD_ENTER_GAME_IN_PROGRESS: OnEnterGameInProgress(); return 1;
    case CMD_ENTER_GAME_WITH_STATE: OnEnterGameWithState(); return 1;
    case CMD_PLAYER_SEATED: OnPlayerSeated(RecordOf(event)); return 1;
    case CMD_LOOKER_ON_JOINED: OnLookerOnJoined(RecordOf(event)); return 1;
    case CMD_PLAYER_LEFT_TABLE: OnPlayerLeft(RecordOf(event)); return 1;
    case CMD_PLAYER_INFO_CHANGED: OnPlayerInfoChanged(RecordOf(event)); return 1;
    case CMD_CHAIRS_REARRANGED: OnChairsRearranged(); return 1;
    case CMD_CHAIRS_CHANGED: OnChairsChanged(); return 1;
    case CMD_RESET_OWN_SEAT: ResetOwnSeat(); return 1;
    // Only here does the return value come from elsewhere; the cases above, and a null event,
    // return 1.
    default: return OnCardLayerCommand(event);
  }
}

void CCardGameView::ClearTable() {
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i)
    if (CCardViewBase* card = m_apCardViews[i]) {
      card->state = CARD_OFF_TABLE;
      card->UpdateView();
    }
  for (int c = 0; c < m_nPlayerCount; ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) {
      board->HideStatusPicture();
      board->ResetForDeal();
    }
  ShowAndRefresh(m_pResultBox, false);
  // The box is hidden and not deleted, so InfoBoxCanvas hands out the same canvas for the next
  // game.
  ShowAndRefresh(m_pInfoBox, false);
  HideTurnButtons();
  ShowPlayButtons(0);
  if (GameFrameBoard* frame = GetFrameBoard()) {
    frame->HideMatchWaiting();
    frame->CloseMatchResult();
  }
}

void CCardGameView::RestoreTable() {
  CGameFrameApp* app = GetApp();
  CGameInfoBase* info = GetInfo();
  const int chairs = AppChairCount();
  for (int c = 0; c < chairs; ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) board->HideFigure();
  // A looker-on holds no seat, so only a seated client reports itself at the table.
  if (app && !app->IsLookOn()) SendGameMessage(GAME_MSG_CLIENT_AT_TABLE, nullptr, 0);
  for (int c = 0; c < chairs; ++c) RelayChairHand(c);
  StartClockTick();
  const CardTableState* state = GetTableState();
  // The chair passed is already the current one, so ClearChairsUpTo stops at once and the plays
  // lying on the table stay. It also has to come before OnMyTurn, so that the turn is set when
  // that runs.
  ShowTurn(info ? info->GetCurrentChair() : -1, state ? state->start.turnSeconds : 0);
  if (app && app->IsMatchRoom()) ShowMatchInfoBox();
  else ShowGameInfoBox();
  SortMyHand(1);
  ShowPlayButtons(1);
  OnMyTurn();
  // Only the offline marks below need the table state; all the steps above work without it.
  if (!state) return;
  const bool look_on = app && app->IsLookOn();
  for (int c = 0; c < chairs && c < kChairSlots; ++c) {
    // A seated user's own chair gets no offline mark, since this client is here. For a looker-on
    // no chair is left out.
    if (!look_on && c == MyChair()) continue;
    // Either bit is enough: flags of 0x08, 0x20 or 0x28 set the mark, 0x10 alone does not.
    if (state->chairFlags[c] & (0x20 | 0x08))
      if (CCardPlayerBoard* board = BoardOfChair(c)) board->SetOfflineMark(1);
  }
}

void CCardGameView::OnPlayerFigureChanged(const void* body, size_t length) {
  proto::PlayerStateNotice figure;
  // The length asked for ends where character_id begins, so a notice without that field is still
  // accepted. Only the chair is used here.
  if (!proto::ReadAtLeast(body, length, offsetof(proto::PlayerStateNotice, character_id), &figure)) {
    QrxLog("figure notice of %zu bytes dropped", length);
    return;
  }
  CGameFrameApp* app = GetApp();
  const bool playing = app && app->IsGamePlaying();
  if (CCardPlayerBoard* board = BoardOfChair(figure.chair)) board->UpdateBoard(1, playing ? 0 : 1);
  PlaySound("Snd_msg", 1, nullptr);
  if (!playing) {
    PlaceStartButton();
    PlaceWaitPicture();
  }
}

// ---- Seats

void CCardGameView::ResetOwnSeat() {
  // The board is found by seat and not by chair, so it takes whatever chair MyChair now gives,
  // even if it held another before.
  if (CCardPlayerBoard* board = GetBoardAtSeat(0)) board->SetPlayer(MyChair());
}

void CCardGameView::OnEnterTable() {
  CGameFrameApp* app = GetApp();
  CGameInfoBase* info = GetInfo();
  if (!app) return;
  for (int c = 0; c < AppChairCount(); ++c) {
    if (!app->IsChairTaken(c)) continue;
    CCardPlayerBoard* board = BoardOfChair(c);
    if (!board) continue;
    board->SetPlayer(c);
    if (info && info->IsChairReady(c)) board->ShowReady();
  }
  // With the bit set and argument 9 at zero, a seated user gets the waiting picture, and only
  // between games; otherwise the start button. A looker-on gets neither.
  if (app->IsRoomTypeBit1() && app->GetHallArg9() == 0) {
    if (!app->IsLookOn() && !app->IsGamePlaying()) ShowWaitPicture();
  } else if (!app->IsLookOn()) {
    ShowStartButton();
  }
}

void CCardGameView::OnEnterGameInProgress() {
  CGameFrameApp* app = GetApp();
  if (app)
    for (int c = 0; c < AppChairCount(); ++c)
      if (app->IsChairTaken(c))
        if (CCardPlayerBoard* board = BoardOfChair(c)) board->SetPlayer(c);
  // The boards have their players by now, because RestoreTable goes on to change figures, hands
  // and offline marks on those same boards.
  RestoreTable();
}

void CCardGameView::OnPlayerSeated(const PlayerRecord* player) {
  if (!player) return;
  if (CCardPlayerBoard* board = BoardOfChair(player->chair)) board->SetPlayer(player->chair);
}

void CCardGameView::OnPlayerLeft(const PlayerRecord* player) {
  if (!player) return;
  if (CCardPlayerBoard* board = BoardOfChair(player->chair)) board->ClearPlayer();
}

// Also the end of arranging the table: every seated chair taken again.
void CCardGameView::OnChairsRearranged() {
  CGameFrameApp* app = GetApp();
  const int seated = app ? app->GetPlayerCount() : 0;
  // Takes chairs from 0 up to the number of players without asking whether each is taken: four
  // players mean chairs 0 to 3. It therefore relies on the chairs being filled without gaps.
  for (int c = 0; c < seated && c < kMaxBoards; ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) {
      board->ClearPlayer();
      board->SetPlayer(c);
    }
  PlaySound("snd_ArrageTable", 1, nullptr);
}

void CCardGameView::OnChairsChanged() {
  CGameFrameApp* app = GetApp();
  for (int c = 0; c < AppChairCount(); ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) {
      // Each board is emptied first and only a taken chair gets its player back, so a chair that
      // was given up stays empty and gaps do no harm.
      board->ClearPlayer();
      if (app && app->IsChairTaken(c)) board->SetPlayer(c);
    }
  PlaySound("snd_ArrageTable", 1, nullptr);
}

// ---- Recording

ReplayRecorder* CCardGameView::GetReplayRecorder() { return dynamic_cast<ReplayRecorder*>(GetReplayBoard()); }

void CCardGameView::RecordNotification(uint32_t id, const void* body, size_t length) {
  CGameFrameApp* app = GetApp();
  // A replay being played back is never recorded over.
  if (!GetReplayRecorder() || !app || !app->IsRecordingEnabled() || app->IsReplayMode()) return;
  if (app->IsMatchRoom()) RecordMatchNotification(id, body, length);
  else RecordTableNotification(id, body, length);
}

// notice governs only the message about success. A failed save with a known reason is reported
// even when it is false, as it is for a match.
void CCardGameView::SaveReplayAndNotify(bool notice) {
  ReplayRecorder* recorder = GetReplayRecorder();
  if (!recorder) return;
  BeforeReplaySave();
  CGameFrameApp* app = GetApp();
  const std::string path = recorder->SaveReplay(app ? app->IsRecordingEnabled() : 0);
  // The test comes after the save because only the messages need the app.
  if (!app) return;
  // A replay that was not written is never reported as saved.
  if (path.empty()) {
    const std::string why = recorder->SaveError();
    if (!why.empty())
      app->ShowSystemMessage(FormatText(" <z=qp系统通知><c=255> 游戏录像没有保存：%s。\r\n", why.c_str()));
    return;
  }
  if (!notice) return;
  app->ShowSystemMessage(FormatText(" <z=qp系统通知><c=255> 游戏录像已保存到<url_text=%s,录像目录><c=255>\r\n",
                                    ReplayFolder(path).c_str()));
}

void CCardGameView::RecordTableNotification(uint32_t id, const void* body, size_t length) {
  ReplayRecorder* recorder = GetReplayRecorder();
  if (!recorder) return;
  // Either notification opens a recording, whether or not one is running, and is itself the first
  // step after the table info.
  if (id == NOTIFY_GAME_START || id == NOTIFY_TABLE_PLAYERS) {
    recorder->StartRecording();
    recorder->RecordTableInfo();
    recorder->RecordStep(id, body, length);
    return;
  }
  if (!recorder->IsRecording()) return;
  if (id == NOTIFY_GAME_OVER) {
    recorder->RecordStep(id, body, length);
    SaveReplayAndNotify(true);
  } else if (id == NOTIFY_GAME_MESSAGE || id == NOTIFY_PASS || id == NOTIFY_PLAY) {
    recorder->RecordStep(id, body, length);
  }
}

void CCardGameView::RecordMatchNotification(uint32_t id, const void* body, size_t length) {
  ReplayRecorder* recorder = GetReplayRecorder();
  if (!recorder) return;
  // In a match this notification opens the recording but is not stored as a step, unlike the
  // opening ones at an ordinary table.
  if (id == NOTIFY_TABLE_RESULT) {
    recorder->StartRecording();
    recorder->RecordTableInfo();
    return;
  }
  // Steps go only into a recording that was started.
  if (!recorder->IsRecording()) return;
  if (id == NOTIFY_GAME_START || id == NOTIFY_TABLE_STATE || id == NOTIFY_GAME_MESSAGE) {
    recorder->RecordStep(id, body, length);
  } else if (id == NOTIFY_GAME_OVER) {
    recorder->RecordStep(id, body, length);
    SaveReplayAndNotify(false);
  }
}
