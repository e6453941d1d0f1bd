/*
 * Creates the card table's objects, places them for the current view size and shows or hides the
 * ones a turn needs. OnCreate builds the clock, decorations, boards, card views and buttons;
 * OnLayout can then run again whenever positions must be recomputed, and several Place methods
 * also serve single updates. Boards are stored by seat while game data speaks of chairs, so
 * lookups by chair go through ChairToSeat. Creation may fail for a single object, which leaves its
 * pointer null, and the layout code is written to skip such gaps.
 */
#include "game/view/card_game_view.h"

#include <cmath>
#include <iterator>

#include "engine/core/audio/music_module.h"
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/hint_button.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/replay/replay_board.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/card_game_app.h"
#include "game/app/game_button.h"
#include "game/cards/card_view_base.h"
#include "game/players/card_player_board.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"

CCardGameView::CCardGameView() { m_nAutoPlayTickLimit = 2; }

CCardGameView::~CCardGameView() = default;

// The leading :: is needed: a plain GetApp() would find this method and recurse without end.
CGameFrameApp* CCardGameView::GetApp() { return ::GetApp(); }

CGameInfoBase* CCardGameView::GetInfo() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetGameInfo() : nullptr;
}

// The result points into the application's own buffer, so writes through it change the shared
// state. The size check keeps the cast from exposing fields beyond a buffer that is too small.
CardTableState* CCardGameView::GetTableState() {
  CGameFrameApp* app = GetApp();
  if (!app || app->GetStateBufferSize() < sizeof(CardTableState)) return nullptr;
  return static_cast<CardTableState*>(app->GetStateBuffer());
}

// A count outside 1 to kMaxBoards becomes 0 rather than being clamped, so no boards are created
// for it.
int CCardGameView::AppChairCount() {
  CGameFrameApp* app = GetApp();
  const int n = app ? app->GetChairCount() : 0;
  return n > 0 && n <= kMaxBoards ? n : 0;
}

int CCardGameView::MyChair() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetMyChairNo() : -1;
}

CCardPlayerBoard* CCardGameView::BoardOfChair(int chair) { return GetBoardAtSeat(ChairToSeat(chair)); }

int32_t CCardGameView::ImageHeight(const char* name) {
  // Zeroed first, so the height is 0 if the lookup fills nothing in.
  ImageDesc d{};
  GetImageDesc(&d, name, 0);
  return d.height;
}

void CCardGameView::MoveAndRefresh(GameObject* object, double x, double y) {
  // Layout passes members straight in and relies on this test for objects that were never created.
  if (!object) return;
  object->MoveTo(x, y);
  object->Refresh();
}

// Numbers run from 1 to 6. The result can be null for a valid number too, when that button could
// not be made.
Button* CCardGameView::GetSortButton(int which) {
  switch (which) {
    case 1: return m_pBtnSort1;
    case 2: return m_pBtnSort2;
    case 3: return m_pBtnSort3;
    case 4: return m_pBtnSortBomb;
    case 5: return m_pBtnSortBig;
    case 6: return m_pBtnSortType;
    default: return nullptr;
  }
}

// ---- Creation

void CCardGameView::OnCreate() {
  CreateClock();
  CreateDecorations();
  CreateClickCatcher();
  CreatePlayerBoards(AppChairCount());
  CreateCardViews();
  CreateButtons();
  CGameInfoBase* info = GetInfo();
  // A view created while a game is running skips the reset.
  if (!info || !info->IsPlaying()) ResetGameView();
  m_nSortMode = 1;
  m_nPrevSortMode = 1;
  ApplySoundSettings();
}

CCardPlayerBoard* CCardGameView::NewPlayerBoard() { return new CCardPlayerBoard; }

void CCardGameView::CreatePlayerBoards(int count) {
  // Keeps the full chair count even when a board below fails, so loops over it must test each
  // board for null.
  m_nPlayerCount = count;
  for (int i = 0; i < count; ++i) {
    const int seat = ChairToSeat(i);
    // A chair without a seat (no application yet) gets no board.
    if (seat < 0 || seat >= kMaxBoards) continue;
    CCardPlayerBoard* board = NewPlayerBoard();
    Register(board);
    // An object that was not registered still belongs to this code and has to be deleted here; a
    // registered one must not be.
    if (!board->IsRegistered()) {
      delete board;
      continue;
    }
    // The slot is the seat, not the chair: if chair 2 sits at seat 0, its board goes into slot 0.
    // It is stored before Create runs.
    m_apPlayerBoards[seat] = board;
    board->Create(seat);
  }
}

void CCardGameView::CreateCardViews() {
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    auto* card = new CCardViewBase;
    Register(card);
    if (!card->IsRegistered()) {
      delete card;
      continue;
    }
    m_apCardViews[i] = card;
    // Card views start hidden; creating them puts no cards on the table.
    card->Hide();
    card->Refresh();
  }
}

// A right press has two routes, first CMD_TABLE_RIGHT_PRESS and then CMD_TABLE_PRESS, while a left
// press has only the latter. A handler of CMD_TABLE_PRESS therefore sees both mouse buttons.
// Returns the catcher's id, or 0 when it could not be made.
uint32_t CCardGameView::CreateClickCatcher() {
  GameObject* catcher = NewObject();
  if (!catcher) return 0;
  SetListener(catcher->GetID());
  const uint32_t routes[3][2] = {{EVENT_RBUTTON_DOWN, CMD_TABLE_RIGHT_PRESS},
                                 {EVENT_RBUTTON_DOWN, CMD_TABLE_PRESS},
                                 {EVENT_LBUTTON_DOWN, CMD_TABLE_PRESS}};
  for (const auto& route : routes) {
    const EngineEvent e{GetID(), route[1], 0, 0};
    AddListenerRoute(route[0], &e);
  }
  return catcher->GetID();
}

void CCardGameView::CreateClock() {
  m_pClock = new ImageNumberObject;
  Register(m_pClock);
  if (!m_pClock->IsRegistered()) {
    delete m_pClock;
    // The pointer must not outlive the deleted object: PlaceClock tests it for null.
    m_pClock = nullptr;
    return;
  }
  m_pClock->BindDigits("digiti_Clock", ImageTextObject::kCentred);
  m_pClock->SetZ(10500.0);
  m_pClock->Refresh();
}

void CCardGameView::CreateDecorations() {
  ImageDesc d{};
  GetImageDesc(&d, "bit_BkgPattern", 0);
  m_pBkgPattern = NewPicture(&d);
  if (m_pBkgPattern) {
    m_pBkgPattern->SetZ(-999990);
    ShowAndRefresh(m_pBkgPattern, true);
  }
  auto* pen = new ImageNumberObject;
  Register(pen);
  if (pen->IsRegistered()) {
    pen->BindDigits("digit_Pen", ImageTextObject::kCentred);
    ImageDesc plus{}, minus{};
    // Images 10 and 11 of the digit set supply the two signs, so this pen can draw signed numbers;
    // the second pen below gets no sign glyphs.
    GetImageDesc(&plus, "digit_Pen", 10);
    GetImageDesc(&minus, "digit_Pen", 11);
    pen->AddGlyph("+", &plus);
    pen->AddGlyph("-", &minus);
    pen->SetZ(10500);
    pen->Refresh();
    // No member keeps either pen, so the name is the handle this code leaves for finding it.
    pen->SetName("DigitPen");
  } else {
    delete pen;
  }
  auto* pen2 = new ImageNumberObject;
  Register(pen2);
  if (pen2->IsRegistered()) {
    pen2->BindDigits("digit_Pen2", ImageTextObject::kCentred);
    pen2->SetZ(10500);
    pen2->Refresh();
    pen2->SetName("DigitPen2");
  } else {
    delete pen2;
  }
  // Reuses the descriptor from the background, which is finished with by now. The hint gets its
  // place in OnLayout, relative to the throw button.
  GetImageDesc(&d, "过牌提示", 0);
  m_pPassHint = NewPicture(&d);
}

// Null when the button could not be made. A null hint means no hint box.
Button* CCardGameView::CreateButton(const char* name, const EngineEvent* click, const char* hint, int hand_cursor,
                                    uint32_t style, uint32_t face_flags) {
  Button* button = MakeGameButton(this, name, click, style, face_flags);
  if (!button) return nullptr;
  button->SetZ(10000.0);
  button->SetHoverCursor(hand_cursor);
  if (hint) AttachHint(button, hint);
  return button;
}

void CCardGameView::AttachHint(GameObject* target, const char* text) {
  auto* box = new HintButton;
  Register(box);
  // A refused hint box is dropped quietly and the button works on without it.
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  box->Attach(target, text, 120);
}

// Each row carries the address of the member to fill, so a failed button stores null there. With
// opaque_hits, every row except the start button gets face flag 4; without it all of them get 0.
void CCardGameView::CreateButtonRows(const ButtonRow* rows, size_t count, bool opaque_hits) {
  for (size_t i = 0; i < count; ++i) {
    const ButtonRow& row = rows[i];
    EngineEvent click{};
    MakeRect(&click, GetID(), row.command, 0, 0);
    const uint32_t face_flags = opaque_hits && row.command != CMD_START_GAME ? 4 : 0;
    *row.member = CreateButton(row.name, &click, row.hint, row.hand_cursor, 0, face_flags);
  }
}

void CCardGameView::CreateButtons() {
  // The row's command decides what a button does, not its member name: the three numbered sort
  // buttons and the bomb one send select commands, and only the big and type buttons send sort
  // commands.
  const ButtonRow rows[] = {
      {&m_pBtnStart, "btn_StartGame", CMD_START_GAME, nullptr, 1},
      {&m_pBtnThrow, "btnThrow", CMD_THROW, nullptr, 1},
      {&m_pBtnPass, "btnPass", CMD_PASS, nullptr, 1},
      {&m_pBtnHint, "btnRemaind", CMD_HINT, nullptr, 1},
      {&m_pBtnSort1, "btn_Sort1", CMD_SELECT_SINGLES, "单张", 1},
      {&m_pBtnSort2, "btn_Sort2", CMD_SELECT_PAIRS, "对子", 1},
      {&m_pBtnSort3, "btn_Sort3", CMD_SELECT_TRIPLES, "三张", 1},
      {&m_pBtnSortBomb, "btn_SortBomb", CMD_SELECT_BOMBS, "炸弹", 1},
      {&m_pBtnSortBig, "btn_SortBig", CMD_SORT_BIG, "大小排序", 1},
      {&m_pBtnSortType, "btn_SortType", CMD_SORT_TYPE, "张数排序", 1},
      {&m_pBtnAutoPlay, "btn_AutoPlay", CMD_AUTO_PLAY, nullptr, 1},
      {&m_pBtnCheckResult, "btn_CheckResult", CMD_CHECK_RESULT, nullptr, 1},
      {&m_pBtnAskCardView, "btn_AskCardView", CMD_ASK_CARD_VIEW, nullptr, 0},
  };
  CreateButtonRows(rows, std::size(rows), false);
}

// Both sizes are ignored; the heights come from the images. The card height set here is
// provisional, since OnLayout replaces it once the first card view has chosen its size.
void CCardGameView::SetCardMetrics(int /*width*/, int /*height*/) {
  SetIntParam(kParamBoardHeight, ImageHeight("PlayerBoardSmall"));
  SetIntParam(kParamCardHeight, ImageHeight("牌背面71x96"));
  SetIntParam(kParamOwnChatColour, kOwnChatColour);
  SetIntParam(kParamSpeakerColour, kSpeakerColour);
  SetIntParam(kParamChatTextColour, kChatTextColour);
}

// ---- Layout

void CCardGameView::PlaceClock() {
  if (!m_pClock) return;
  CGameInfoBase* info = GetInfo();
  CCardPlayerBoard* board = info ? BoardOfChair(info->GetCurrentChair()) : nullptr;
  if (!board) return;
  // A last play whose first number is -1 picks the board's other anchor, variant 1. Without a last
  // play variant 0 is used.
  const auto* last = static_cast<const int32_t*>(GetLastPlay());
  SeatPoint anchor;
  board->GetPlayAnchor(&anchor, last && *last == -1 ? 1 : 0);
  MoveAndRefresh(m_pClock, anchor.x, anchor.y);
}

void CCardGameView::PlaceActionRow() {
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, cx = r.left + w / 2;
  // Stacks up from the bottom edge: with bottom 768, cards 96 high and a board 100 high, the row's
  // line is 768 - 96 - 100 - 30 = 542. A button 40 high then goes to 522.
  const int32_t y0 = r.bottom - GetIntParam(kParamCardHeight) - GetIntParam(kParamBoardHeight) - 30;
  // The pass button's height sets the line for all three, so without it the row is not moved.
  if (!m_pBtnPass) return;
  const int32_t yb = static_cast<int32_t>(y0 - m_pBtnPass->GetHeight() / 2);
  MoveAndRefresh(m_pBtnPass, cx - 80, yb);
  MoveAndRefresh(m_pBtnThrow, cx, yb);
  MoveAndRefresh(m_pBtnHint, cx + 80, yb);
}

// The order matters. Card views choose their size before their height is read back, the action row
// needs that height, and the pass hint follows the throw button once the row has been placed.
void CCardGameView::OnLayout() {
  Rect r{};
  GetRect(&r);
  const int32_t l = r.left, t = r.top, w = r.right - r.left, h = r.bottom - r.top, b = t + h;
  const int32_t cx = l + w / 2, cy = t + h / 2;
  SetCardMetrics(w, h);
  MoveAndRefresh(m_pBkgPattern, cx, cy);
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i)
    if (m_apCardViews[i]) {
      // The size has to be chosen before the view is updated, or the update would work with the
      // previous size.
      m_apCardViews[i]->ChooseCardSize();
      m_apCardViews[i]->UpdateView();
    }
  for (int i = 0; i < m_nPlayerCount; ++i) {
    if (CCardPlayerBoard* board = BoardOfChair(i)) board->Layout();
    RelayChairHand(i);
  }
  PlaceStartButton();
  PlaceWaitPicture();
  // Overwrites the provisional height from SetCardMetrics with the one really in use, just before
  // PlaceActionRow reads it.
  if (m_apCardViews[0]) SetIntParam(kParamCardHeight, m_apCardViews[0]->GetCardHeight());
  PlaceActionRow();
  PlaceClock();
  const double ys = b - 17;
  // This is the right edge, not a width. The sort buttons run leftwards from it in steps of 30:
  // with the edge at 1024 the first is at 1007 and the last at 857. A new button in this row needs
  // the next free step.
  const double rw = l + w;
  MoveAndRefresh(m_pBtnSortBomb, rw - 17, ys);
  MoveAndRefresh(m_pBtnSort3, rw - 47, ys);
  MoveAndRefresh(m_pBtnSort2, rw - 77, ys);
  MoveAndRefresh(m_pBtnSort1, rw - 107, ys);
  MoveAndRefresh(m_pBtnSortType, rw - 137, ys);
  MoveAndRefresh(m_pBtnSortBig, rw - 167, ys);
  MoveAndRefresh(m_pBtnAutoPlay, l + 37, b - 18);
  MoveAndRefresh(m_pBtnCheckResult, l + 107, b - 18);
  MoveAndRefresh(m_pBtnAskCardView, l + 35, b - 20);
  if (m_pPassHint && m_pBtnThrow) MoveAndRefresh(m_pPassHint, m_pBtnThrow->GetX(), m_pBtnThrow->GetY() + 28.0);
  CGameFrameApp* app = GetApp();
  // Without an application the offset is 10, as outside a match room.
  PlaceInfoBox(app && app->IsMatchRoom() ? 0 : 10);
  MoveAndRefresh(m_pResultBox, cx, cy);
  RedrawAll();
}

void CCardGameView::PlaceStartButton() {
  if (!m_pBtnStart) return;
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  // When the figure at seat 0 is shown, the button moves 125 to the right of the centre and is
  // measured up from the bottom edge. Otherwise it sits centred at three quarters of the height:
  // 512, 576 in a 1024 x 768 view.
  if (IsSeatFigureShown(0) == 1)
    m_pBtnStart->MoveTo(r.left + w / 2 + 125, r.top + h - ImageHeight("PlayerBoardSmall") - 135);
  else
    m_pBtnStart->MoveTo(r.left + w / 2, r.top + (3 * h) / 4);
  m_pBtnStart->Refresh();
}

int CCardGameView::IsSeatFigureShown(int seat) {
  // AppChairCount never exceeds kMaxBoards, so this also bounds the board lookup; without an
  // application every seat answers 0.
  if (seat < 0 || seat >= AppChairCount()) return 0;
  CCardPlayerBoard* board = GetBoardAtSeat(seat);
  return board && board->IsFigureShown() ? 1 : 0;
}

void CCardGameView::OnBoardHook() {
  // Seat 0 takes the player's own chair number, whatever that number is.
  if (CCardPlayerBoard* board = GetBoardAtSeat(0)) board->SetPlayer(MyChair());
  // A replay named on the command line plays as soon as the frame starts.
  CGameFrameApp* app = GetApp();
  auto* replay = dynamic_cast<ReplayBoard*>(GetReplayBoard());
  auto* card_app = dynamic_cast<CCardGameApp*>(app);
  // All of these must hold before a file is loaded; in ordinary play the method ends here.
  if (!app || !app->IsReplayMode() || !replay || !card_app || card_app->GetReplayPath().empty()) return;
  (void)replay->LoadReplayFile(card_app->GetReplayPath());
  Rect r{};
  GetRect(&r);
  // Dividing by 2.0 keeps the half: edges 0 and 1023 give 511.5.
  MoveAndRefresh(replay, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
}

void CCardGameView::ArrangeTable() {
  // The game info is reset first, then the table is cleared, and only then are the chairs treated
  // as rearranged.
  if (CGameInfoBase* info = GetInfo()) info->ResetState();
  ClearTable();
  OnChairsRearranged();
}

// ---- The turn flow's least steps

void CCardGameView::ShowStartButton() {
  // Placed anew each time, because the figure at seat 0 may have appeared or gone since the last
  // layout.
  PlaceStartButton();
  ShowAndRefresh(m_pBtnStart, true);
  StartIdleTimer();
}

bool CCardGameView::IsOwnBoardFigureShown() {
  // Goes through the player's chair, whereas IsSeatFigureShown takes a seat directly.
  CCardPlayerBoard* board = BoardOfChair(MyChair());
  return board && board->IsFigureShown();
}

void CCardGameView::ShowWaitPicture() {
  CGameFrameApp* app = GetApp();
  if (app && app->IsGamePlaying()) return;
  // Made on first use and kept afterwards, so later calls only place, animate and show it. If
  // creation fails, the next call tries again.
  if (!m_pWaitPicture) {
    ImageDesc d{};
    GetImageDesc(&d, "waitsolo", 0);
    m_pWaitPicture = NewPicture(&d);
    if (!m_pWaitPicture) return;
    m_pWaitPicture->SetZ(kWaitPictureZ);
  }
  PlaceWaitPicture();
  StartFrameAnimation(m_pWaitPicture, 0, -1, 0, 0, nullptr);
  ShowAndRefresh(m_pWaitPicture, true);
}

void CCardGameView::HideWaitPicture() {
  if (!m_pWaitPicture) return;
  // The animation is cancelled by object id before hiding; the picture itself stays for the next
  // ShowWaitPicture.
  CancelObjectActions(m_pWaitPicture->GetID());
  ShowAndRefresh(m_pWaitPicture, false);
}

// Above the own board when its figure stands there, but never below the middle of the view.
void CCardGameView::PlaceWaitPicture() {
  if (!m_pWaitPicture) return;
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  double y = r.top + 3 * h / 4;
  if (IsOwnBoardFigureShown()) {
    // With a board image 150 high and a picture 100 high, a view of height 768 gives 768 - 150 -
    // 270 - 50 = 298, which is above the middle and is used. At height 1200 the result is 730, so
    // the middle, 600, is taken instead.
    const double offset = h - ImageHeight(CCardPlayerBoard::kBoardImage) - 270 - m_pWaitPicture->GetHeight() / 2;
    y = offset <= h / 2 ? r.top + offset : r.top + h / 2;
  }
  MoveAndRefresh(m_pWaitPicture, r.left + w / 2, y);
}

void CCardGameView::ApplySoundSettings() {
  auto* app = dynamic_cast<CCardGameApp*>(GetApp());
  MusicModule* music = GetMusicModule();
  if (!app || !music) return;
  // The setting says "on" while the module takes "mute", hence the inversion.
  music->SetMute(app->IsSoundEffectOn() ? 0 : 1);
}

// Hides just the row that PlaceActionRow positions; the sort and auto-play buttons keep their
// state.
void CCardGameView::HideTurnButtons() {
  ShowAndRefresh(m_pBtnPass, false);
  ShowAndRefresh(m_pBtnThrow, false);
  ShowAndRefresh(m_pBtnHint, false);
}
