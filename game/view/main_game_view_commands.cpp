// The game layer's command dispatch and its quick actions: the settings
// board, the voice lines, the point cards, the arranging buttons, start and
// the result box, the table change and the sound settings.
#include "engine/core/audio/music_module.h"
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "game/app/game_app.h"
#include "game/cards/game_card_view.h"
#include "game/frame/voice_line_menu.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "game/view/voice_line_keys.h"
#include "rules/card_functions.h"

namespace {

// Commands enter through OnEvent, which offers them to OnAutoGameCommand, then to the table built
// by OwnCommands, and at last to CCardGameView. OnCardCommand and OnButtonCommand add this layer's
// steps to card and button commands and pass most of them on to the same base. Timed effects work
// in pairs: a handler starts a timer carrying an event with the view's own ID and a second command
// code, and that code's row later undoes the state. The rest handles starting a game, closing the
// result, changing table, sound and the voice menu.
constexpr uint32_t kVoiceCooldownMs = 1500;
constexpr uint32_t kPointCardsShownMs = 3000;
constexpr int32_t kVoiceMenuRowWidth = 173;
constexpr int32_t kVoiceMenuRowHeight = 20;
constexpr int32_t kVoiceMenuFont = 12;
constexpr uint32_t kVoiceMenuTextColour = 3486980;

}  // namespace

// Each row opens with the first and last code it serves, mostly the same one. The array is static,
// so the returned span stays valid, and its lambdas capture nothing because the view comes in as
// an argument.
std::span<const CommandRow<CMainGameView>> CMainGameView::OwnCommands() {
  using V = CMainGameView;
  using E = const EngineEvent&;
  static constexpr CommandRow<V> kRows[] = {
      {CMD_TOGGLE_SETTINGS, CMD_TOGGLE_SETTINGS, "settings board",
       [](V& v, E) {
         if (!v.m_pSetBoard) return;
         if (v.m_pSetBoard->IsShown()) {
           v.m_pSetBoard->Hide();
         } else {
           v.m_pSetBoard->SetZ(80000);
           v.m_pSetBoard->Show();
         }
         v.m_pSetBoard->Refresh();
       }},
      {CMD_TABLE_PRESS, CMD_TABLE_PRESS, "table press", [](V& v, E e) { v.OnTablePress(&e); }},
      {CMD_BEGIN_PLAY, CMD_BEGIN_PLAY, "begin play", [](V& v, E) { v.OnBeginPlay(); }},
      {CMD_DEAL_DONE, CMD_DEAL_DONE, "deal done", [](V& v, E) { v.OnDealDone(); }},
      {CMD_VOICE_MENU, CMD_VOICE_MENU, "voice menu",
       [](V& v, E) {
         // The menu is built on first use and placed only then, so one that was dragged opens
         // again where it was left. CreateVoiceMenu leaves it hidden, which makes the toggle below
         // show it on that first command.
         if (!v.m_pVoiceMenu) {
           v.CreateVoiceMenu();
           if (v.m_pVoiceMenu && v.m_pBtnVoice)
             v.m_pVoiceMenu->MoveTo(v.m_pBtnVoice->GetRight() - v.m_pVoiceMenu->GetWidth() * 0.5,
                                    v.m_pBtnVoice->GetTop() - v.m_pVoiceMenu->GetHeight() * 0.5 - 8);
         }
         // Still null when the new menu could not be registered.
         if (!v.m_pVoiceMenu) return;
         if (v.m_pVoiceMenu->IsShown()) {
           v.m_pVoiceMenu->Hide();
         } else {
           v.SetFocus(v.m_pVoiceMenu->GetID());
           v.m_pVoiceMenu->Show();
         }
         v.m_pVoiceMenu->Refresh();
       }},
      {CMD_VOICE_LINE, CMD_VOICE_LINE, "voice line",
       [](V& v, E e) {
         // Clicks during the cooldown are dropped before the timer is started, so they don't
         // lengthen it: after a line at 0 ms, a click at 1000 ms does nothing and one at 1600 ms
         // is sent, once the end event has cleared the flag.
         if (v.m_bVoiceCooldown) return;
         // Two 32-bit values, chair then line index: the third line spoken from chair 1 goes out
         // as {1, 2}.
         const int32_t payload[2] = {v.MyChair(), static_cast<int32_t>(e.param1)};
         v.SendGameMessage(GAME_MSG_VOICE_LINE, payload, sizeof(payload));
         EngineEvent end{v.GetID(), CMD_VOICE_COOLDOWN_END, 0, 0};
         v.StartTimer(kVoiceCooldownMs, &end);
         v.m_bVoiceCooldown = 1;
       }},
      {CMD_SPLIT_CLOSE, CMD_SPLIT_CLOSE, "split close", [](V& v, E) { v.HideSplitChoice(); }},
      {CMD_SPLIT_CHOICE, CMD_SPLIT_CHOICE, "split choice",
       [](V& v, E e) { v.OnSplitChoice(static_cast<int>(e.param1)); }},
      {CMD_CLOCK_WATCHDOG, CMD_CLOCK_WATCHDOG, "clock watchdog", [](V& v, E) { v.OnClockWatchdog(); }},
      {CMD_HIDE_SCORE_GAIN, CMD_HIDE_SCORE_GAIN, "hide score gain",
       [](V& v, E) { ShowAndRefresh(v.m_pScoreGainCanvas, false); }},
      {CMD_DRAG_VOICE_MENU, CMD_DRAG_VOICE_MENU, "drag voice menu",
       [](V& v, E e) {
         // param2 carries the address of an InputSnapshot as an integer; its move values are
         // offsets from the menu's present place, not a position.
         if (!v.m_pVoiceMenu || !e.param2) return;
         const auto* s = reinterpret_cast<const InputSnapshot*>(e.param2);
         v.m_pVoiceMenu->MoveBy(s->move_x, s->move_y);
         v.m_pVoiceMenu->Refresh();
       }},
      {CMD_CLOSE_VOICE_MENU, CMD_CLOSE_VOICE_MENU, "close voice menu",
       [](V& v, E) { ShowAndRefresh(v.m_pVoiceMenu, false); }},
      {CMD_SHARE_PICTURE, CMD_SHARE_PICTURE, "share picture",
       [](V& v, E) {
         v.SendGameMessage(GAME_MSG_SHARED_PICTURE, nullptr, 0);
         // The upload is handed two constants and no picture, so the capture has to come first.
         v.CaptureSharePicture();
         v.UploadSharePicture(kShareGameId, kShareUploadType);
         v.OpenSharePage();
       }},
      {CMD_VOICE_COOLDOWN_END, CMD_VOICE_COOLDOWN_END, "voice cooldown end",
       [](V& v, E) { v.m_bVoiceCooldown = 0; }},
      {CMD_SHOW_POINT_CARDS, CMD_SHOW_POINT_CARDS, "show point cards",
       [](V& v, E) {
         v.ShowPointCards();
         EngineEvent hide{v.GetID(), CMD_HIDE_POINT_CARDS, 0, 0};
         v.StartTimer(kPointCardsShownMs, &hide);
         // The button stays disabled until the hide command. A second press at 2000 ms would
         // otherwise have its cards hidden by the first timer only 1000 ms later.
         if (v.m_pBtnKanFen) {
           v.m_pBtnKanFen->Enable(0);
           v.m_pBtnKanFen->Refresh();
         }
       }},
      {CMD_HIDE_POINT_CARDS, CMD_HIDE_POINT_CARDS, "hide point cards",
       [](V& v, E) {
         v.HidePointCards();
         if (v.m_pBtnKanFen) {
           v.m_pBtnKanFen->Enable(1);
           v.m_pBtnKanFen->Refresh();
         }
       }},
      {CMD_HIDE_MID_BOMB, CMD_HIDE_BIG_BOMB, "hide bomb",
       [](V& v, E e) {
         // This row covers two codes, so the code itself picks the picture; a null picture is
         // skipped.
         if (Picture* bomb = e.code == CMD_HIDE_MID_BOMB ? v.m_pAniMidBomb : v.m_pAniBigBomb) {
           v.CancelObjectActions(bomb->GetID());
           ShowAndRefresh(bomb, false);
         }
       }},
      {CMD_ARRANGE, CMD_ARRANGE, "arrange", [](V& v, E) { v.ArrangeSelectedCards(); }},
      {CMD_RESTORE_ARRANGE, CMD_RESTORE_ARRANGE, "restore arrange",
       [](V& v, E) {
         // The cast passes over empty slots and views of other types. Order and raised state are
         // cleared before the sort, so the hand is laid out without the old arrangement.
         for (int i = 0; i < kCardCount; ++i)
           if (auto* card = dynamic_cast<CGameCardView*>(v.m_apCardViews[i])) {
             card->arrange_order = 0;
             card->raised = 0;
           }
         v.SortMyHand(v.m_nSortMode);
         v.UpdateArrangeButtons();
       }},
      {CMD_SELECT_510K, CMD_SELECT_510K, "select 5-10-K",
       [](V& v, E e) {
         v.OnSelect510K(e.code);
         v.UpdateArrangeButtons();
       }},
      {CMD_EXCHANGE, CMD_EXCHANGE, "exchange", [](V& v, E) { v.OpenExchange(); }},
  };
  return kRows;
}

// The game layer's own commands end here (0); all others go on to the card layer.
int CMainGameView::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  if (OnAutoGameCommand(event)) return 1;
  const CommandRow<CMainGameView>* row = FindCommand(OwnCommands(), event->code);
  if (!row) return CCardGameView::OnEvent(event);
  row->handle(*this, *event);
  return 0;
}

// Needs a non-null event. The extra steps run first, and the base then handles every code,
// including those treated here.
int CMainGameView::OnCardCommand(const EngineEvent* event) {
  switch (event->code) {
    case CMD_CARD_LBUTTON_DOWN:
    case CMD_CARD_RBUTTON_DOWN:
      // The test on m_bAutoPlay means the toggle can only switch auto play off here, never on.
      if (m_bAutoPlay) ToggleAutoPlay();
      break;
    case CMD_TABLE_RIGHT_PRESS:
      m_anSelectA = PlayUnit{};
      m_anSelectB = PlayUnit{};
      break;
    default: break;
  }
  return CCardGameView::OnCardCommand(event);
}

int CMainGameView::OnButtonCommand(const EngineEvent* event) {
  const uint32_t code = event->code;
  switch (code) {
    case CMD_THROW:
    case CMD_PASS:
    case CMD_HINT:
      if (m_bAutoPlay) ToggleAutoPlay();
      return CCardGameView::OnButtonCommand(event);
    case CMD_CLOSE_RESULT: {
      CloseResultBox();
      // CloseResultBox skips the clearing in a match room or while a game is on, so it is done
      // here in any case.
      ClearTable();
      ShowReadyMarks();
      return 1;
    }
    case CMD_SELECT_SINGLES:
    case CMD_SELECT_PAIRS:
    case CMD_SELECT_TRIPLES:
    case CMD_SELECT_BOMBS:
      // The base makes the selection first, so that the arrange buttons are updated from the new
      // one.
      CCardGameView::OnButtonCommand(event);
      UpdateArrangeButtons();
      return 1;
    default:
      // The numbered choice commands are the card layer's alone.
      if (code >= CMD_CHOICE_FIRST && code <= CMD_CHOICE_OTHER) return 1;
      return CCardGameView::OnButtonCommand(event);
  }
}

void CMainGameView::OnStartGame() {
  ShowAndRefresh(m_pBtnStart, false);
  m_nAutoPlayTicks = 0;
  CGameInfoBase* info = GetInfo();
  if (info && info->IsPlaying()) return;
  ClearTable();
  ShowReadyMarks();
  ShowAndRefresh(m_pSlogan, false);
  CGameFrameApp* app = GetApp();
  CGameFrameConnect* connect = app ? app->GetConnect() : nullptr;
  if (!connect) return;
  std::string error;
  // Both room bits are needed for Request201165; a room with only bit 6 or only bit 7 uses
  // Request201160.
  const bool ok = app->IsRoomTypeBit6() && app->IsRoomTypeBit7() ? connect->Request201165(&error)
                                                                   : connect->Request201160(&error);
  if (ok) return;
  // A refused start gives the button back, with the server's reason.
  ShowStartButton();
  if (!error.empty()) app->ShowSystemMessage(" <z=qp系统通知> " + error + "\r\n");
}

// The box is hidden in any case, but the rest waits until no game is on. Match rooms keep their
// table and get no start button, and someone looking on gets neither start button nor slogan.
void CMainGameView::CloseResultBox() {
  ShowAndRefresh(m_pResultBox, false);
  CGameInfoBase* info = GetInfo();
  if (info && info->IsPlaying()) return;
  CGameFrameApp* app = GetApp();
  const bool look_on = app && app->IsLookOn();
  if (app && !app->IsMatchRoom()) {
    ClearTable();
    ShowReadyMarks();
    if (!look_on) ShowStartButton();
  }
  if (!look_on) ShowAndRefresh(m_pSlogan, true);
  // Placing comes last, when it is settled which of the two are shown.
  PlaceStartButtonAndSlogan();
}

void CMainGameView::ChangeTable() {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  // The two room bits are tested separately, so a room with both set goes through both branches,
  // base change first.
  if (app->IsRoomTypeBit6()) {
    CCardGameView::ChangeTable();
    ClearTable();
  }
  if (app->IsRoomTypeBit1()) {
    SendRoomRequest();
    ClearTable();
    ShowAndRefresh(m_pBtnStart, false);
  }
}

void CMainGameView::ApplySoundSettings() {
  CGameApp* app = GetGameApp();
  MusicModule* music = GetMusicModule();
  if (!app || !music) return;
  const bool effects = app->settings().sound_effect != 0;
  CCardGameView::ApplySoundSettings();
  // The music follows its own setting, whatever the effects' mute says.
  if (!effects) music->SetMute(0);
  if (app->settings().music) {
    // Music already active on channel 0 is left alone, so applying the settings again doesn't
    // restart it.
    if (!music->IsChannelActive(0)) PlaySound("default", 10000, nullptr);
  } else {
    StopChannel(0);
    UnloadSound("default");
  }
  // The mute lifted above is put back once the music has been started or stopped.
  if (!effects) music->SetMute(1);
}

void CMainGameView::CreateVoiceMenu() {
  auto* menu = new CVoiceLineMenu;
  Register(menu);
  // A menu that was not registered is still owned here and must be deleted; m_pVoiceMenu is set
  // only after this check and so never points to it.
  if (!menu->IsRegistered()) {
    delete menu;
    return;
  }
  menu->Create(kVoiceMenuRowWidth, kVoiceMenuRowHeight, kVoiceMenuFont, 0xFF00FF);
  menu->SetTopLayer();
  menu->AddFlags(OBJECT_FOCUSABLE);
  menu->SetZ(10000);
  m_pVoiceMenu = menu;
  EngineEvent drag{GetID(), CMD_DRAG_VOICE_MENU, 0, 0};
  menu->AddInputRoute(EVENT_LBUTTON_DRAG, &drag);
  for (int i = 0; i < kVoiceLineCount; ++i) {
    // The index travels in param1 and is what the voice line command sends, so reordering
    // VoiceLineKeys changes the number sent for a line.
    EngineEvent click{GetID(), CMD_VOICE_LINE, static_cast<uintptr_t>(i), 0};
    menu->AddItem(("  " + std::string(VoiceLineKeys[i])).c_str(), &click, kVoiceMenuTextColour);
  }
  EngineEvent close{GetID(), CMD_CLOSE_VOICE_MENU, 0, 0};
  if (Button* x = CreateButton("X", &close, nullptr, 1, 0, 0)) {
    x->MoveTo(menu->GetRight() - 26, menu->GetTop() + 30);
    // Just enough to lie above the menu. The step needs double precision: floats near 10000 are
    // about 0.001 apart and would lose it.
    x->SetZ(menu->GetZ() + 0.0000001);
    menu->AddChild(x, LINK_FACE_DEFAULT);
  }
  menu->Hide();
  menu->Refresh();
}

// Slots without a view or a valid card are skipped. The flag is set before UpdateView so that the
// update sees it; HidePointCards works the same way with the flag cleared.
void CMainGameView::ShowPointCards() {
  for (CGameCardView* view : m_apExtraCardViews)
    if (view && IsValidCardId(view->card_id)) {
      view->point_display_shown = 1;
      view->UpdateView();
    }
}

void CMainGameView::HidePointCards() {
  for (CGameCardView* view : m_apExtraCardViews)
    if (view && IsValidCardId(view->card_id)) {
      view->point_display_shown = 0;
      view->UpdateView();
    }
}
