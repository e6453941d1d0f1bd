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

constexpr uint32_t kVoiceCooldownMs = 1500;
constexpr uint32_t kPointCardsShownMs = 3000;
constexpr int32_t kVoiceMenuRowWidth = 173;
constexpr int32_t kVoiceMenuRowHeight = 20;
constexpr int32_t kVoiceMenuFont = 12;
constexpr uint32_t kVoiceMenuTextColour = 3486980;

}  // namespace

int CMainGameView::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  if (OnAutoGameCommand(event)) return 1;
  const uint32_t code = event->code;
  const bool own = code == CMD_TOGGLE_SETTINGS || code == CMD_TABLE_PRESS ||
                   (code >= CMD_BEGIN_PLAY && code <= CMD_EXCHANGE && code != CMD_DEAL_DONE + 1 &&
                    code != CMD_SELECT_510K + 1);
  if (!own) return CCardGameView::OnEvent(event);
  switch (code) {
    case CMD_TOGGLE_SETTINGS:
      if (m_pSetBoard) {
        if (m_pSetBoard->IsShown()) {
          m_pSetBoard->Hide();
        } else {
          m_pSetBoard->SetZ(80000);
          m_pSetBoard->Show();
        }
        m_pSetBoard->Refresh();
      }
      break;
    case CMD_TABLE_PRESS: OnTablePress(event); break;
    case CMD_BEGIN_PLAY: OnBeginPlay(); break;
    case CMD_DEAL_DONE: OnDealDone(); break;
    case CMD_VOICE_MENU:
      if (!m_pVoiceMenu) {
        CreateVoiceMenu();
        if (m_pVoiceMenu && m_pBtnVoice)
          m_pVoiceMenu->MoveTo(m_pBtnVoice->GetRight() - m_pVoiceMenu->GetWidth() * 0.5,
                               m_pBtnVoice->GetTop() - m_pVoiceMenu->GetHeight() * 0.5 - 8);
      }
      if (!m_pVoiceMenu) break;
      if (m_pVoiceMenu->IsShown()) {
        m_pVoiceMenu->Hide();
      } else {
        SetFocus(m_pVoiceMenu->GetID());
        m_pVoiceMenu->Show();
      }
      m_pVoiceMenu->Refresh();
      break;
    case CMD_VOICE_LINE: {
      if (m_bVoiceCooldown) break;
      const int32_t payload[2] = {MyChair(), static_cast<int32_t>(event->param1)};
      SendGameMessage(kGameMessageVoiceLine, payload, sizeof(payload));
      EngineEvent end{GetID(), CMD_VOICE_COOLDOWN_END, 0, 0};
      StartTimer(kVoiceCooldownMs, &end);
      m_bVoiceCooldown = 1;
      break;
    }
    case CMD_SPLIT_CLOSE: HideSplitChoice(); break;
    case CMD_SPLIT_CHOICE: OnSplitChoice(static_cast<int>(event->param1)); break;
    case CMD_CLOCK_WATCHDOG: OnClockWatchdog(); break;
    case CMD_HIDE_SCORE_GAIN: ShowAndRefresh(m_pScoreGainCanvas, false); break;
    case CMD_DRAG_VOICE_MENU:
      if (m_pVoiceMenu && event->param2) {
        const auto* s = reinterpret_cast<const InputSnapshot*>(event->param2);
        m_pVoiceMenu->MoveBy(s->move_x, s->move_y);
        m_pVoiceMenu->Refresh();
      }
      break;
    case CMD_CLOSE_VOICE_MENU: ShowAndRefresh(m_pVoiceMenu, false); break;
    case CMD_SHARE_PICTURE:
      SendGameMessage(kGameMessageSharePicture, nullptr, 0);
      CaptureSharePicture();
      UploadSharePicture(kShareGameId, kShareUploadType);
      OpenSharePage();
      break;
    case CMD_VOICE_COOLDOWN_END: m_bVoiceCooldown = 0; break;
    case CMD_SHOW_POINT_CARDS: {
      ShowPointCards();
      EngineEvent hide{GetID(), CMD_HIDE_POINT_CARDS, 0, 0};
      StartTimer(kPointCardsShownMs, &hide);
      if (m_pBtnKanFen) {
        m_pBtnKanFen->Enable(0);
        m_pBtnKanFen->Refresh();
      }
      break;
    }
    case CMD_HIDE_POINT_CARDS:
      HidePointCards();
      if (m_pBtnKanFen) {
        m_pBtnKanFen->Enable(1);
        m_pBtnKanFen->Refresh();
      }
      break;
    case CMD_HIDE_MID_BOMB:
    case CMD_HIDE_BIG_BOMB:
      if (Picture* bomb = code == CMD_HIDE_MID_BOMB ? m_pAniMidBomb : m_pAniBigBomb) {
        CancelObjectActions(bomb->GetID());
        ShowAndRefresh(bomb, false);
      }
      break;
    case CMD_ARRANGE: ArrangeSelectedCards(); break;
    case CMD_RESTORE_ARRANGE:
      for (int i = 0; i < kCardCount; ++i)
        if (auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i])) {
          card->arrange_order = 0;
          card->raised = 0;
        }
      SortMyHand(m_nSortMode);
      UpdateArrangeButtons();
      break;
    case CMD_SELECT_510K:
      OnSelect510K(code);
      UpdateArrangeButtons();
      break;
    case CMD_EXCHANGE: OpenExchange(); break;
    default: break;
  }
  return 0;
}

int CMainGameView::OnCardCommand(const EngineEvent* event) {
  switch (event->code) {
    case CMD_CARD_LBUTTON_DOWN:
    case CMD_CARD_RBUTTON_DOWN:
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
      ClearTable();
      ShowReadyMarks();
      return 1;
    }
    case CMD_SELECT_SINGLES:
    case CMD_SELECT_PAIRS:
    case CMD_SELECT_TRIPLES:
    case CMD_SELECT_BOMBS:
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
  const bool ok = app->IsRoomTypeBit6() && app->IsRoomTypeBit7() ? connect->Request201165(&error)
                                                                   : connect->Request201160(&error);
  if (ok) return;
  // A refused start gives the button back, with the server's reason.
  ShowStartButton();
  if (!error.empty()) app->ShowSystemMessage(" <z=qp系统通知> " + error + "\r\n");
}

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
  PlaceStartButtonAndSlogan();
}

void CMainGameView::ChangeTable() {
  CGameFrameApp* app = GetApp();
  if (!app) return;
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
    if (!music->IsChannelActive(0)) PlaySound("default", 10000, nullptr);
  } else {
    StopChannel(0);
    UnloadSound("default");
  }
  if (!effects) music->SetMute(1);
}

void CMainGameView::CreateVoiceMenu() {
  auto* menu = new CVoiceLineMenu;
  Register(menu);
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
    EngineEvent click{GetID(), CMD_VOICE_LINE, static_cast<uintptr_t>(i), 0};
    menu->AddItem(("  " + std::string(VoiceLineKeys[i])).c_str(), &click, kVoiceMenuTextColour);
  }
  EngineEvent close{GetID(), CMD_CLOSE_VOICE_MENU, 0, 0};
  if (Button* x = CreateButton("X", &close, nullptr, 1, 0, 0)) {
    x->MoveTo(menu->GetRight() - 26, menu->GetTop() + 30);
    x->SetZ(menu->GetZ() + 0.0000001);
    menu->AddChild(x, LINK_FACE_DEFAULT);
  }
  menu->Hide();
  menu->Refresh();
}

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
