// The card layer's command dispatch and its quick actions: start, the result
// box, the table change, the auto-play switch and the board refreshes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/card_game_connect.h"
#include "game/cards/card_view_base.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"
#include "game/view/view_commands.h"
#include "platform/display/message_box.h"
#include "platform/messages/window.h"

namespace {

// The wait after auto-play ended before the user may ask for it again.
constexpr uint32_t kAutoPlayRestMs = 5000;

// The snapshot travels as a pointer in param2 and may be absent, so callers test param2 for zero
// before they read through the result.
const InputSnapshot* SnapshotOf(const EngineEvent* event) {
  return reinterpret_cast<const InputSnapshot*>(event->param2);
}

}  // namespace

// Returns 1 for a code handled in the switch. The range tests come first, so a code inside a range
// never reaches the cases below them.
int CCardGameView::OnCardLayerCommand(const EngineEvent* event) {
  const uint32_t code = event->code;
  // The three forwarded ranges; their bounds are exclusive.
  if (code > 80000115 && code < 80000124) return OnCardCommand(event);
  if (code > 80000125 && code < 80000148) return OnButtonCommand(event);
  // With both bounds exclusive only 80000150 passes here. The gaps 80000124, 80000125, 80000148
  // and 80000149 go on to the switch.
  if (code > 80000149 && code < 80000151) return OnViewCommand(event);
  switch (code) {
    case CMD_START_GAME: OnStartGame(); return 1;
    case CMD_SEE_CARDS_ANSWER:
      // param1 carries the asking user's id and param2 the agree flag, here a plain number and not
      // a snapshot pointer.
      AnswerSeeCardsRequest(static_cast<int32_t>(event->param1), static_cast<int>(event->param2));
      return 1;
    case CMD_STANDINGS_CHANGED: OnMatchRankingChanged(); return 1;
    case CMD_REDRAW_OWN_BOARD: RedrawOwnBoard(); return 1;
    case CMD_STOP_CLOCK_TICK: StopClockTick(); return 1;
    case CMD_TOGGLE_SETTINGS: return 1;
    case CMD_SOUND_SETTINGS_CHANGED: ApplySoundSettings(); return 1;
    case CMD_CHANGE_TABLE: ChangeTable(); return 1;
    case CMD_SEND_ROOM_REQUEST: SendRoomRequest(); return 1;
    case CMD_DEAL_STEP: DealStep(); return 1;
    case CMD_CLOCK_TICK: OnClockTick(); return 1;
    case CMD_DRAG_RESULT_BOX:
      if (m_pResultBox && event->param2) {
        // The snapshot holds the pointer's movement, not its position, so the box is shifted by it
        // rather than placed.
        m_pResultBox->MoveBy(SnapshotOf(event)->move_x, SnapshotOf(event)->move_y);
        m_pResultBox->Refresh();
      }
      return 1;
    case CMD_MATCH_CONTINUE: OnMatchContinue(); return 1;
    case CMD_TABLE_PRESS: OnTablePress(event); return 1;
    case CMD_SHOW_PORTRAIT: ShowPortrait(static_cast<int>(event->param1)); return 1;
    case CMD_HIDE_PORTRAIT: ShowAndRefresh(m_pPortraitCanvas, false); return 1;
    default: break;
  }
  // The qualified call goes straight to the frame's handler; an unqualified one would be
  // dispatched to this view's own override.
  return TableBoardBase::OnEvent(event);
}

// The character's tall portrait against the result box's left edge; it moves
// and hides with the box but is not shown with it.
void CCardGameView::ShowPortrait(int character) {
  if (!m_pResultBox) return;
  // The canvas is made for the first portrait and reused for later ones. Its place is set only
  // here; afterwards it follows the box as its child.
  if (!m_pPortraitCanvas) {
    m_pPortraitCanvas = NewCanvas(kPortraitWidth, kPortraitHeight, 0xFF00FF);
    if (!m_pPortraitCanvas) return;
    // 67 is half of kPortraitWidth, 135 / 2 rounded down, so a change of the width has to be
    // matched here.
    m_pPortraitCanvas->MoveTo(m_pResultBox->GetLeft() - 67, m_pResultBox->GetY());
    m_pPortraitCanvas->SetZ(m_pResultBox->GetZ());
    m_pPortraitCanvas->Refresh();
    m_pResultBox->AddChild(m_pPortraitCanvas, LINK_FACE_DEFAULT & ~0x80000u);
  }
  auto* canvas = dynamic_cast<Canvas*>(m_pPortraitCanvas);
  if (!canvas) return;
  ImageDesc d{};
  GetImageDesc(&d, GetPortraitImage(character, 3).c_str(), 0);
  // The reused canvas still holds the last character, which could show wherever the new picture
  // does not cover it.
  canvas->Clear();
  canvas->DrawImage(&d, 0, 0, -1, -1, 0, 1.0);
  ShowAndRefresh(canvas, true);
}

void CCardGameView::OnTablePress(const EngineEvent* event) {
  // Does nothing while auto-play is off, so the ToggleAutoPlay call below can only ask for
  // switching it off, never on.
  if (!m_bAutoPlay || !event->param2) return;
  const InputSnapshot* s = SnapshotOf(event);
  // A nonzero hover id means the pointer is over some object, so the press was not on the bare
  // table.
  if (s->hover_id != 0) return;
  Rect r{};
  GetRect(&r);
  // Right and bottom edges lie outside, as in the window system's test.
  if (s->pointer_x >= r.left && s->pointer_x < r.right && s->pointer_y >= r.top && s->pointer_y < r.bottom)
    ToggleAutoPlay();
}

int CCardGameView::OnCardCommand(const EngineEvent* event) {
  // param1 is the card view the mouse acted on. The table's right press shares this dispatch but
  // does not use it.
  auto* card = reinterpret_cast<CCardViewBase*>(event->param1);
  switch (event->code) {
    case CMD_CARD_LBUTTON_DOWN: return OnCardPress(card);
    case CMD_CARD_DRAG: return OnCardDrag(card, event->param2 ? SnapshotOf(event) : nullptr);
    case CMD_CARD_LBUTTON_UP:
      // Letting go of a card the user may not play reports 0, not handled, and leaves the press
      // marks alone.
      if (!IsPlayableHandCard(card)) return 0;
      FinishPressSelection();
      return 1;
    case CMD_CARD_MOUSE_ENTER: return OnCardEnter(card);
    case CMD_CARD_MOUSE_LEAVE: return OnCardLeave(card);
    case CMD_CARD_RBUTTON_DOWN: OnThrow(); break;
    case CMD_TABLE_RIGHT_PRESS:
      // A right press over an object keeps the selection; without a snapshot the press counts as
      // one on the bare table. The throw button is updated after the clearing because it depends
      // on what is raised.
      if (!event->param2 || SnapshotOf(event)->hover_id == 0) {
        ClearSelection();
        UpdateThrowButton();
      }
      break;
    default: break;
  }
  return 1;
}

// Returns 1 for every code it is given, also for one that matches no case, so nothing from this
// range reaches the frame's board.
int CCardGameView::OnButtonCommand(const EngineEvent* event) {
  const uint32_t code = event->code;
  switch (code) {
    case CMD_THROW: OnThrow(); break;
    case CMD_PASS: OnPass(); break;
    case CMD_HINT: OnHint(); break;
    case CMD_ASK_CARD_VIEW:
    case CMD_ASK_CARD_VIEW_2: AskToSeeCards(); break;
    case CMD_CHECK_RESULT: ToggleResultBox(); break;
    case CMD_CLOSE_RESULT: CloseResultBox(); break;
    case CMD_CONTINUE_AFTER_RESULT: ContinueAfterResult(); break;
    // The select methods take the code along because it tells them which button was pressed.
    case CMD_SELECT_SINGLES: SelectSingles(code); break;
    case CMD_SELECT_PAIRS: SelectPairs(code); break;
    case CMD_SELECT_TRIPLES: SelectTriples(code); break;
    case CMD_SORT_BIG: ToggleSizeSort(); break;
    case CMD_SELECT_BOMBS: SelectBombs(code); break;
    case CMD_SORT_TYPE: ToggleCountSort(); break;
    case CMD_SORT_SUIT: ToggleSuitSort(); break;
    case CMD_AUTO_PLAY: ToggleAutoPlay(); break;
    case CMD_CLOSE_MAIN_WINDOW:
      // Posted, not sent, so the window closes from the message loop after this handler has
      // returned.
      if (CGameFrameApp* app = GetApp())
        if (plat::HWND window = app->GetMainWindowHandle()) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
      break;
    case CMD_CHOICE_OTHER: SendChoiceRequest(1, 0); break;
    default:
      // The second argument is the code's distance from 80000143: a choice code of 80000145 would
      // send 2. The first argument, 0 here and 1 for the other choice, keeps the two kinds apart.
      if (code >= CMD_CHOICE_FIRST && code <= CMD_CHOICE_LAST) SendChoiceRequest(0, static_cast<int>(code - 80000143));
      break;
  }
  return 1;
}

int CCardGameView::OnViewCommand(const EngineEvent* event) {
  if (event->code == CMD_AUTO_PASS) OnPass();
  return 1;
}

void CCardGameView::OnStartGame() {
  ShowAndRefresh(m_pBtnStart, false);
  m_nAutoPlayTicks = 0;
  CGameInfoBase* info = GetInfo();
  // Tested before the clearing, so a late start command cannot wipe the table of a running game.
  if (info && info->IsPlaying()) return;
  ClearTable();
  // Has to follow ClearTable: the marks are put back from the game data onto the cleared table.
  ShowReadyMarks();
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = app ? app->GetConnect() : nullptr;
  if (!connect) return;
  std::string error;
  // Rooms with both type bits use request 201165, where a failure just brings the start button
  // back for another try. Other rooms use 201160, where a failure while online shows the error and
  // then closes the main window.
  if (app->IsRoomTypeBit6() && app->IsRoomTypeBit7()) {
    if (!connect->Request201165(&error)) ShowStartButton();
    return;
  }
  if (connect->Request201160(&error)) return;
  if (app->IsOffline()) return;
  plat::MessageBox(app->GetMainWindowHandle(), error, "", plat::MB_ICONINFORMATION);
  if (plat::HWND window = app->GetMainWindowHandle()) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}

// Only adds marks; the board of a chair that is not ready is left as it is.
void CCardGameView::ShowReadyMarks() {
  CGameInfoBase* info = GetInfo();
  for (int c = 0; c < AppChairCount(); ++c)
    if (info && info->IsChairReady(c))
      if (CCardPlayerBoard* board = BoardOfChair(c)) board->ShowReady();
}

void CCardGameView::ToggleResultBox() {
  if (m_pResultBox) ShowAndRefresh(m_pResultBox, !m_pResultBox->IsShown());
}

void CCardGameView::CloseResultBox() {
  ShowAndRefresh(m_pResultBox, false);
  CGameInfoBase* info = GetInfo();
  if (info && info->IsPlaying()) return;
  CGameFrameApp* app = GetApp();
  // The start button returns only for a user who can start a game: not during play, in a match
  // room or when looking on.
  if (app && !app->IsMatchRoom() && !app->IsLookOn()) ShowStartButton();
}

void CCardGameView::ContinueAfterResult() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsGamePlaying() || app->IsLookOn()) return;
  ShowAndRefresh(m_pResultBox, false);
  // In a replay only the box is hidden; the replayed table stays and no start request goes out.
  if (app->IsReplayMode()) return;
  ClearTable();
  ShowReadyMarks();
  OnStartGame();
}

void CCardGameView::ChangeTable() {
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = app ? app->GetConnect() : nullptr;
  if (!connect || !app->IsRoomTypeBit6() || !(app->GetRoomTypeFlags() & 0x80) || app->IsRoomTypeBit1()) return;
  std::string error;
  if (!connect->RequestChangeTable(&error)) return;
  // The own board is emptied only once the request has succeeded, so a refused change leaves the
  // user seated as before.
  if (CCardPlayerBoard* board = BoardOfChair(MyChair())) board->ClearPlayer();
  ShowStartButton();
}

void CCardGameView::SendChoiceRequest(int a, int b) {
  CGameFrameApp* app = GetApp();
  // The cast yields null for a missing application, a missing connection or one of another class,
  // and then nothing is sent.
  if (auto* connect = dynamic_cast<CCardGameConnect*>(app ? app->GetConnect() : nullptr)) connect->SendChoice(a, b);
}

// Changes the local state and its display only and sends nothing; the request to the server is
// made in ToggleAutoPlay.
void CCardGameView::SetAutoPlay(int on) {
  m_bAutoPlay = on ? 1 : 0;
  CGameFrameApp* app = GetApp();
  if (app && !app->IsReplayMode())
    if (GameFrameBoard* frame = GetFrameBoard()) frame->SetAutoPlayMarker(m_bAutoPlay);
  if (m_pBtnAutoPlay) {
    ImageDesc d{};
    // The picture names what the next press will do, so it offers cancelling while auto-play is
    // on.
    GetImageDesc(&d, m_bAutoPlay ? "btn_CancelAutoPlay" : "btn_AutoPlay", 0);
    m_pBtnAutoPlay->SetImage(&d, 0);
    m_pBtnAutoPlay->Refresh();
  }
}

void CCardGameView::ToggleAutoPlay() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  // The server switches the card layer's auto-play and tells every client.
  const int32_t chair = MyChair();
  // Switching off has no waiting time, and m_bAutoPlay is not changed here.
  if (m_bAutoPlay) {
    SendGameMessage(GAME_MSG_AUTO_PLAY_OFF, &chair, sizeof(chair));
    return;
  }
  // Engine milliseconds, unsigned, so a wrapped clock still measures right.
  const uint32_t elapsed = GetTime() - m_nAutoPlayEndTime;
  // An end time of 0 means that no end has been recorded, so the first request is not held back.
  if (m_nAutoPlayEndTime != 0 && elapsed < kAutoPlayRestMs) {
    char line[160];
    // Adding 1 after the division keeps the shown seconds from reaching 0: with 1200 ms elapsed,
    // 3800 / 1000 + 1 gives 4, and with 4999 ms elapsed it gives 1.
    std::snprintf(line, sizeof(line), " <z=qp系统通知> #b您还需要%d秒才能再次开启托管功能!\r\n",
                  static_cast<int>((kAutoPlayRestMs - elapsed) / 1000 + 1));
    app->ShowSystemMessage(line);
    return;
  }
  SendGameMessage(GAME_MSG_AUTO_PLAY_ON, &chair, sizeof(chair));
}

// The boards' faces read the scores the standings wrote into the results.
void CCardGameView::OnMatchRankingChanged() {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  const std::vector<MatchStandingRow>& rows = app->GetStandings();
  const int32_t shared = app->GetMatchRankingWord();
  // Without the flag only the first row is read, and it is taken as the user's own.
  if (!app->GetMatchRankingFlag()) {
    if (rows.empty()) return;
    if (CCardPlayerBoard* board = BoardOfChair(MyChair())) board->SetMatchScore(rows[0].match_score, shared);
    return;
  }
  // A negative player count is raised to 0 before the conversion; -1 as size_t would become a huge
  // limit.
  const size_t seated = static_cast<size_t>(std::max(0, app->GetPlayerCount()));
  for (size_t i = 0; i < seated && i < rows.size(); ++i) {
    const int seat = ChairToSeat(app->GetChairOfUser(rows[i].user_id));
    if (seat < 0) break;
    if (CCardPlayerBoard* board = GetBoardAtSeat(seat)) board->SetMatchScore(rows[i].match_score, shared);
  }
}

void CCardGameView::RedrawOwnBoard() {
  if (CCardPlayerBoard* board = BoardOfChair(MyChair())) board->RedrawFace();
}

void CCardGameView::OnTableEmptied() {
  // Hides the mark on every board whatever the game data says, unlike ShowReadyMarks, which asks
  // it for each chair.
  for (int c = 0; c < AppChairCount(); ++c)
    if (CCardPlayerBoard* board = BoardOfChair(c)) board->HideReady();
  ShowWaitPicture();
}
