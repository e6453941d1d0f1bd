/*
 * Builds and arranges the four-player table on top of the shared card view. Creation registers
 * each object and deletes the ones that registration does not take, so members can stay null and
 * later code has to allow for that. Layout then derives positions from the view's current
 * rectangle, starting with the card metrics that later steps read back. The remaining methods give
 * the shared view this table's boards, last play and chair times, and place the replay strip.
 */
#include "game/view/main_game_view.h"

#include <iterator>

#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/replay/replay_board.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/game_app.h"
#include "game/app/game_rules.h"
#include "game/frame/exchange_act_dlg.h"
#include "game/frame/qr_code_module.h"
#include "game/cards/card_view_layout.h"
#include "game/cards/game_card_view.h"
#include "game/frame/game_guide_board.h"
#include "game/frame/game_set_board.h"
#include "game/players/player_board_small.h"
#include "game/view/view_commands.h"
#include "rules/card_functions.h"

CMainGameView::CMainGameView() {
  // The "2" orders above the ace in every search of the view.
  GetGameRules().SetHighValue(1);
  m_nPlayerCount = 4;
  // OnTurnTick counts up to this limit under auto-play: starting from 0, the first tick only
  // counts and the second plays the turn.
  m_nAutoPlayTickLimit = 2;
}

// The view owns the exchange dialog; deleting a null pointer does nothing if none was made.
CMainGameView::~CMainGameView() { delete m_pExchangeDlg; }

PlayerBoardSmall* CMainGameView::GetGameBoardAtSeat(int seat) {
  return dynamic_cast<PlayerBoardSmall*>(GetBoardAtSeat(seat));
}

// Points at a field within the table state rather than at a copy, so what is read through it
// changes with the state. Null while there is no table state.
const void* CMainGameView::GetLastPlay() {
  CardTableState* state = GetTableState();
  return state ? &state->lastPlayChair : nullptr;
}

// Null for a chair outside 0 to 3 or without a table state; callers such as ResetGameView test for
// it.
ChairTimeBlock* CMainGameView::GetChairTimeBlock(int chair) {
  CardTableState* state = GetTableState();
  return state && chair >= 0 && chair < 4 ? &state->time[chair] : nullptr;
}

// GetGameBoardAtSeat casts to this type, so a board of another type would be treated there as no
// board.
CCardPlayerBoard* CMainGameView::NewPlayerBoard() { return new PlayerBoardSmall; }

// ---- Creation

void CMainGameView::MakeTicketPicture(Picture** member, const char* name) {
  // A picture that already exists is kept, so a repeated call neither leaks nor doubles it.
  if (*member) return;
  ImageDesc d{};
  GetImageDesc(&d, name, 0);
  *member = NewPicture(&d);
  if (!*member) return;
  (*member)->SetTopLayer();
  (*member)->SetZ((m_pBtnExchAct ? m_pBtnExchAct->GetZ() : 0) - 10.0);
}

// The order matters: the ticket pictures take their depth from the exchange button, and the ticket
// number takes its depth from the first ticket, so buttons come before tickets and tickets before
// the number.
void CMainGameView::OnCreate() {
  AutoGameOnCreate();
  // The QR-code board is found again by its name.
  auto* qr_code = new CQRCodeModule;
  Register(qr_code);
  if (!qr_code->IsRegistered()) delete qr_code;
  CreateClock();
  CreateDecorations();
  CreateClickCatcher();
  CreatePlayerBoards(4);
  CreateCardViews();
  CreateButtons();
  CGameInfoBase* info = GetInfo();
  // When a game is already running the reset is skipped, because it would set the chairs' hand
  // counts to 0 and reset the card views.
  if (!info || !info->IsPlaying()) ResetGameView();
  MakeTicketPicture(&m_pAniTicket1, "aniGetTickets01");
  MakeTicketPicture(&m_pAniTicket2, "aniGetTickets02");
  MakeTicketPicture(&m_pAniTicket3, "aniGetTickets03");
  m_pTicketNumber = new ImageNumberObject;
  Register(m_pTicketNumber);
  if (m_pTicketNumber->IsRegistered()) {
    m_pTicketNumber->BindDigits("digit_ticket", ImageTextObject::kCentred);
    m_pTicketNumber->SetTopLayer();
    // With the exchange button at Z 100, the tickets stand at 90 and the number at 91. Without a
    // first ticket the number stands at 1.
    m_pTicketNumber->SetZ((m_pAniTicket1 ? m_pAniTicket1->GetZ() : 0) + 1.0);
    m_pTicketNumber->Refresh();
  } else {
    delete m_pTicketNumber;
    m_pTicketNumber = nullptr;
  }
  m_nSortMode = 1;
  m_nPrevSortMode = 1;
  ApplySoundSettings();
}

void CMainGameView::CreateCardViews() {
  for (int i = 0; i < kCardCount; ++i) {
    auto* card = new CGameCardView;
    Register(card);
    if (!card->IsRegistered()) {
      delete card;
      // The slot is skipped, not closed up, so card i keeps slot i and loops over the array must
      // test each entry.
      continue;
    }
    m_apCardViews[i] = card;
    card->Hide();
    card->Refresh();
  }
  // The loop variable is a reference to the array's pointer, so the new view is stored in the
  // member and a failed one is set back to null there.
  for (CGameCardView*& extra : m_apExtraCardViews) {
    extra = new CGameCardView;
    Register(extra);
    if (!extra->IsRegistered()) {
      delete extra;
      extra = nullptr;
      continue;
    }
    extra->ChooseCardSize();
    extra->state = CARD_POINT_DISPLAY;
    extra->card_id = -1;
    extra->point_display_shown = 0;
    extra->Hide();
    extra->Refresh();
  }
  m_pSingleCardView = new CGameCardView;
  Register(m_pSingleCardView);
  if (!m_pSingleCardView->IsRegistered()) {
    delete m_pSingleCardView;
    m_pSingleCardView = nullptr;
    // This return skips only the set-up of the single card view. Steps added at the end of the
    // method would be skipped with it.
    return;
  }
  m_pSingleCardView->state = CARD_HIDDEN;
  m_pSingleCardView->UpdateView();
}

void CMainGameView::CreateButtons() {
  // Each row carries the address of a button member, so the shared CreateButtonRows can work on
  // this view's own members. A new button needs a row here and a place in OnLayout.
  const ButtonRow rows[] = {
      {&m_pBtnStart, "btn_StartGame", CMD_START_GAME, nullptr, 1},
      {&m_pBtnThrow, "btnThrow", CMD_THROW, nullptr, 1},
      {&m_pBtnPass, "btnPass", CMD_PASS, nullptr, 1},
      {&m_pBtnHint, "btnRemaind", CMD_HINT, nullptr, 1},
      {&m_pBtnExchAct, "btn_ExchAct", CMD_EXCHANGE_ACT, nullptr, 1},
      {&m_pBtnSort1, "btn_Sort1", CMD_SELECT_SINGLES, "单张", 1},
      {&m_pBtnSort2, "btn_Sort2", CMD_SELECT_PAIRS, "对子", 1},
      {&m_pBtn510K, "btn_5TK", CMD_SELECT_510K, "510K", 1},
      {&m_pBtnSortBomb, "btn_SortBomb", CMD_SELECT_BOMBS, "炸弹", 1},
      {&m_pBtnSortBig, "btn_SortBig", CMD_SORT_BIG, "大小排序", 1},
      {&m_pBtnSortType, "btn_SortType", CMD_SORT_TYPE, "张数排序", 1},
      {&m_pBtnAutoPlay, "btn_AutoPlay", CMD_AUTO_PLAY, nullptr, 1},
      {&m_pBtnAskCardView, "btn_AskCardView", CMD_ASK_CARD_VIEW, nullptr, 0},
      {&m_pBtnArrange, "理牌", CMD_ARRANGE, "将选中的牌放到左边", 1},
      {&m_pBtnRestore, "恢复", CMD_RESTORE, "恢复已理牌位置", 0},
      {&m_pBtnVoice, "语音", CMD_VOICE, nullptr, 1},
      {&m_pBtnKanFen, "btn_KanFen", CMD_KAN_FEN, nullptr, 1},
  };
  // The count comes from the array itself and follows when rows are added or removed.
  CreateButtonRows(rows, std::size(rows), true);
}

void CMainGameView::CreateDecorations() {
  CCardGameView::CreateDecorations();
  m_pScoreNumber = new ImageNumberObject;
  Register(m_pScoreNumber);
  if (m_pScoreNumber->IsRegistered()) {
    m_pScoreNumber->BindDigits("分数", ImageTextObject::kCentred | ImageTextObject::kProportional);
    m_pScoreNumber->BindCharacters("分", "分");
    m_pScoreNumber->SetSuffix("分");
    m_pScoreNumber->SetTopLayer();
    m_pScoreNumber->SetZ(1000);
    m_pScoreNumber->SetNumber(0);
    // The score starts at 0 and hidden; creating it does not put it on the table.
    m_pScoreNumber->Hide();
    m_pScoreNumber->Refresh();
  } else {
    delete m_pScoreNumber;
    m_pScoreNumber = nullptr;
  }
  // Settings board, hidden until the settings title button.
  auto* set_board = new CGameSetBoard;
  Register(set_board);
  if (set_board->IsRegistered())
    m_pSetBoard = set_board;
  else
    delete set_board;
  // One descriptor serves all three pictures, so each GetImageDesc must come before the NewPicture
  // that uses its result.
  ImageDesc d{};
  GetImageDesc(&d, "slogan", 0);
  m_pSlogan = NewPicture(&d);
  ShowAndRefresh(m_pSlogan, false);
  GetImageDesc(&d, "中炸", 0);
  m_pAniMidBomb = NewPicture(&d);
  if (m_pAniMidBomb) {
    m_pAniMidBomb->SetZ(52000);
    m_pAniMidBomb->SetImageDesc(&d, 1);
  }
  GetImageDesc(&d, "大炸", 0);
  m_pAniBigBomb = NewPicture(&d);
  if (m_pAniBigBomb) {
    m_pAniBigBomb->SetZ(52000);
    m_pAniBigBomb->SetImageDesc(&d, 1);
  }
  // New-player guide, opened at once unless the player asked not to be
  // reminded; a replay is watched, not played, so it never opens there.
  // Without the game's application there is no setting to read.
  auto* guide = new CGameGuideBoard;
  // No member keeps the guide. OnLayout and OnEnterGameInProgress find it again by
  // kGuideBoardName.
  Register(guide);
  if (!guide->IsRegistered()) {
    delete guide;
    return;
  }
  CGameApp* app = GetGameApp();
  if (app && !app->settings().guide_remind && !app->IsReplayMode()) guide->ShowNextPage();
}

void CMainGameView::OnEnterGameInProgress() {
  // Back at a game that runs: the guide waits for a table that has not begun.
  if (auto* guide = dynamic_cast<CGameGuideBoard*>(FindObjectByName(kGuideBoardName)); guide && guide->IsShown())
    guide->Close();
  // The shared view handles the running game first, and the automatic game is told only after
  // that.
  CCardGameView::OnEnterGameInProgress();
  AutoGameOnGameRestored();
}

// The arguments are not used: the size class comes from the table board's rectangle. The heights
// are stored as parameters for later layout steps, so this must run before they are read.
void CMainGameView::SetCardMetrics(int /*width*/, int /*height*/) {
  const Rect r = GetTableBoardRect();
  const CardSizeNames names = GameSizeNames(GameSizeClass(r.right - r.left, r.bottom - r.top));
  SetIntParam(kParamCardHeight, ImageHeight((std::string("牌背面") + names.main).c_str()));
  SetIntParam(kParamBoardHeight, ImageHeight("PlayerBoardSmall"));
  SetIntParam(kParamOwnChatColour, kOwnChatColour);
  SetIntParam(kParamSpeakerColour, kSpeakerColour);
  SetIntParam(kParamChatTextColour, kChatTextColour);
}

// ---- Layout

void CMainGameView::OnLayout() {
  Rect r{};
  GetRect(&r);
  const int32_t l = r.left, t = r.top, w = r.right - r.left, h = r.bottom - r.top, b = t + h;
  const int32_t cx = l + w / 2, cy = t + h / 2;
  // Must come before the pass hint is placed below, which reads the card and board heights stored
  // here.
  SetCardMetrics(w, h);
  if (auto* qr_code = dynamic_cast<CQRCodeModule*>(FindQRCodeModule())) qr_code->Layout();
  MoveAndRefresh(m_pBkgPattern, cx, cy);
  MoveAndRefresh(m_pSetBoard, cx, cy);
  if (m_pBtnExchAct) {
    const double we = m_pBtnExchAct->GetWidth();
    // Positions are centres. With the view's right edge at 1000 and a button 100 wide, the centre
    // is 947 and the button ends 3 pixels inside the edge. The tickets then centre on 813 and the
    // number on 810.
    MoveAndRefresh(m_pBtnExchAct, l + w - we / 2 - 3.0, t + 70);
    for (Picture* ticket : {m_pAniTicket1, m_pAniTicket2, m_pAniTicket3})
      MoveAndRefresh(ticket, l + w - we / 2 - 137.0, t + 70);
    MoveAndRefresh(m_pTicketNumber, l + w - we / 2 - 140.0, t + 70);
  }
  for (int i = 0; i < kCardCount; ++i)
    if (m_apCardViews[i]) {
      // The size is chosen anew at each layout because the view may have changed its size class,
      // and the card is updated afterwards to use it.
      m_apCardViews[i]->ChooseCardSize();
      m_apCardViews[i]->UpdateView();
    }
  for (CGameCardView* extra : m_apExtraCardViews)
    if (extra) {
      extra->ChooseCardSize();
      extra->UpdateView();
    }
  if (m_pSingleCardView) {
    m_pSingleCardView->ChooseCardSize();
    m_pSingleCardView->UpdateView();
  }
  for (int i = 0; i < m_nPlayerCount; ++i) {
    // Boards are found by seat, hands by chair. The board gets its seat before its own layout, and
    // the chair's hand is laid again even when no board stands at that seat.
    const int seat = GetSeat(i);
    if (PlayerBoardSmall* board = GetGameBoardAtSeat(seat)) {
      board->SetSeat(seat);
      board->Layout();
    }
    RelayChairHand(i);
  }
  PlaceStartButtonAndSlogan();
  PlaceActionButtons();
  CGameInfoBase* info = GetInfo();
  // The play phase word 0x101 contains the bit 0x100, so the clock takes its place during play.
  // Without that bit it is parked far outside the view.
  if (info && (info->GetStateWord() & 0x100)) PlaceClock();
  else MoveAndRefresh(m_pClock, -1000.0, -1000.0);
  // The sort and select buttons form a row 17 pixels above the bottom edge, in steps of 28 from
  // the right: 17, 45, 73, 101 and 129.
  const double ys = b - 17, rw = l + w;
  MoveAndRefresh(m_pBtnSortBomb, rw - 17, ys);
  MoveAndRefresh(m_pBtnSort2, rw - 45, ys);
  MoveAndRefresh(m_pBtnSort1, rw - 73, ys);
  MoveAndRefresh(m_pBtnSortType, rw - 101, ys);
  MoveAndRefresh(m_pBtnSortBig, rw - 129, ys);
  const double xc = l + w - 37;
  MoveAndRefresh(m_pBtnVoice, xc, b - 125);
  MoveAndRefresh(m_pBtnKanFen, xc, b - 100);
  MoveAndRefresh(m_pBtnAutoPlay, xc, b - 50);
  MoveAndRefresh(m_pBtnArrange, xc, b - 75);
  // The same spot as the arrange button, so showing both at once would lay one over the other.
  MoveAndRefresh(m_pBtnRestore, xc, b - 75);
  // Runs after the voice button has moved, because it reads the button's edges: the menu ends
  // flush with the button's right side and 8 pixels above its top.
  if (m_pBtnVoice && m_pVoiceMenu)
    m_pVoiceMenu->MoveTo(m_pBtnVoice->GetRight() - m_pVoiceMenu->GetWidth() / 2,
                         m_pBtnVoice->GetTop() - m_pVoiceMenu->GetHeight() / 2 - 8.0);
  MoveAndRefresh(m_pBtnAskCardView, l + 43, b - 20);
  if (m_pPassHint && m_pBtnPass) {
    // With the bottom at 700, a card height of 100 and a board height of 80, y0 is 490. A pass
    // button 30 high gives yb = 475, and the hint is centred at 503.
    const int32_t y0 = b - GetIntParam(kParamCardHeight) - GetIntParam(kParamBoardHeight) - 30;
    const int32_t yb = static_cast<int32_t>(y0 - m_pBtnPass->GetHeight() / 2);
    MoveAndRefresh(m_pPassHint, cx, yb + 28);
  }
  if (m_pInfoBox) {
    CGameFrameApp* app = GetApp();
    PlaceInfoBox(app && app->IsMatchRoom() ? 0 : 10);
  }
  MoveAndRefresh(m_pResultBox, cx, cy);
  PlaceReplayBoard();
  MoveAndRefresh(m_pWaitPicture, cx, t + (3 * h) / 4);
  MoveAndRefresh(m_pScoreNumber, cx, cy - 28);
  // Chat bubbles get a second pass, after all the boards have been laid out.
  for (int i = 0; i < m_nPlayerCount; ++i)
    if (PlayerBoardSmall* board = GameBoardOfChair(i)) board->PlaceChatBubble();
  if (auto* guide = dynamic_cast<CGameGuideBoard*>(FindObjectByName(kGuideBoardName))) guide->CentreOnTable();
  RedrawAll();
}

void CMainGameView::OnBoardHook() {
  CCardGameView::OnBoardHook();
  // OnLayout may have run before there was a replay board, in which case its call placed nothing.
  PlaceReplayBoard();
  CGameFrameApp* app = GetApp();
  if (IsAutoGame() && app && app->IsReplayMode()) {
    auto* replay = dynamic_cast<ReplayBoard*>(GetReplayBoard());
    // A missing board, one of another type and one not yet loaded are all reported as 0.
    AutoGameOnReplayLoaded(replay && replay->IsLoaded() ? 1 : 0);
  }
}

// The replay strip stands in the band between the top seat's hand and its
// played cards, where a replay shows no card: at the middle it lay over the
// side seats' plays.
void CMainGameView::PlaceReplayBoard() {
  GameObject* replay = GetReplayBoard();
  CGameFrameApp* app = GetApp();
  if (!replay || !app || !app->IsReplayMode()) return;
  Rect r{};
  GetRect(&r);
  const CardSizeNames names = GameSizeNames(GameSizeClass(r.right - r.left, r.bottom - r.top));
  // With heights small 60, main 120 and table 80 and a pad of 45, the hand ends at 104 and the
  // plays start at 60 + 60 + 45 + 48 - 40 = 173. The strip is centred at 138 below the view's top.
  const int32_t small = ImageHeight((std::string("牌背面") + names.small).c_str());
  const int32_t main = ImageHeight((std::string("牌背面") + names.main).c_str());
  const int32_t table = ImageHeight((std::string("牌背面") + names.table).c_str());
  const int32_t pad = app->IsSmallScreen() ? 30 : 45;
  // The top hand ends a small card and 44 pixels down; the top seat's plays
  // start half a played card above their centre.
  const int32_t hand_bottom = small + 44, plays_top = small + main / 2 + pad + 48 - table / 2;
  MoveAndRefresh(replay, (r.left + r.right) / 2.0, r.top + (hand_bottom + plays_top) / 2);
}

void CMainGameView::SetSideMark(int chair, int flag) {
  PlayerBoardSmall* board = GameBoardOfChair(chair);
  if (!board) return;
  board->side_mark = flag;
  // Setting the field alone shows nothing new; the face has to be redrawn.
  board->RedrawFace();
}

// ---- Queries

int CMainGameView::IsSameTeam(int chair) {
  // The test for a negative own chair comes first: without it a chair of -1 would equal an own
  // chair of -1 and count as the same team.
  const int own = MyChair();
  return own >= 0 && (chair == own || CCardGameView::IsPartnerChair(chair)) ? 1 : 0;
}
