// The automatic game (see game/app/auto_game.h): start pressed once seated,
// auto-play on at the user's turns, and at the end the score lines printed,
// the back buffer saved and the window closed. A replay plays to its end.
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/objects/button.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/replay/replay_board.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "game/cards/card_view_base.h"
#include "game/frame/game_guide_board.h"
#include "game/app/auto_game.h"
#include "game/view/game_result_lines.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "frame/ui/board/frame_commands.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/safe_box/combo_input.h"
#include "frame/ui/safe_box/deposit_move_dlgs.h"
#include "frame/ui/safe_box/safe_box_dlg.h"
#include "frame/ui/side_panel/system_bar_layer.h"
#include "frame/ui/board/system_msg_box.h"
#include "engine/core/modules/object_module.h"
#include "platform/text/wire_reader.h"
#include "rules/play_types.h"
#include "rules/rules_helpers.h"

namespace {

constexpr uint32_t kStartDelayMs = 300;
// The result box has flown in by then.
constexpr uint32_t kFinishDelayMs = 1500;
// How long a seeked replay or a newly opened one stands before it goes on, to be looked at.
constexpr uint32_t kSeekLookMs = 3000;
// A replay in this mode runs without the recorded pauses.
constexpr uint32_t kReplayStepGapMs = 50;
constexpr int kShotQuality = 90;
constexpr uint32_t kLeaveReasonDelayMs = 800;
constexpr uint32_t kAskCardsDelayMs = 1500;
constexpr uint32_t kAnswerDelayMs = 300;
constexpr uint32_t kSignUpDelayMs = 2000;
constexpr uint32_t kTypingDelayMs = 1000;
constexpr const char* kChatLine = "看<c=255>红字<>了";
// Lines of one row and of two, faces at their start, middle and end, and numbers.
constexpr const char* kFaceLines[] = {"#嗯哈好牌", "手气不好#大哭#大哭今天输了1200两", "看我的#坏笑#呲牙#耍酷",
                                      "#飞吻一起加油，下一局赢他98765两银子回来#胜利"};

std::string Point(const GameObject* object) {
  if (!object) return "(none)";
  char text[48];
  std::snprintf(text, sizeof(text), "(%d, %d)", static_cast<int>(object->GetX()), static_cast<int>(object->GetY()));
  return text;
}

// Where a card comes to lie, not where it is on its way.
std::string CardRestPoint(const CCardViewBase* card) {
  if (!card) return "(none)";
  char text[48];
  std::snprintf(text, sizeof(text), "(%d, %d)", static_cast<int>(card->target_x), static_cast<int>(card->target_y));
  return text;
}

// A chat score line as plain text: its colour tags go.
std::string PlainLine(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 3, "<c=") == 0) {
      const size_t end = line.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    if (line[i] != '\r' && line[i] != '\n') out += line[i];
  }
  return out;
}

}  // namespace

bool CMainGameView::IsAutoGame() const { return m_autoGame.setting.on; }

void CMainGameView::AutoGameOnCreate() {
  m_autoGame.setting = ReadAutoGameSetting();
  // Each turn is played at the first clock tick.
  if (m_autoGame.setting.on) m_nAutoPlayTickLimit = 1;
  if (m_autoGame.setting.on && !m_autoGame.setting.wait_for_clicks) {
    EngineEvent sign_up{GetID(), CMD_AUTO_GAME_SIGN_UP, 0, 0};
    StartTimer(kSignUpDelayMs, &sign_up);
  }
}

int CMainGameView::OnAutoGameCommand(const EngineEvent* event) {
  switch (event->code) {
    case CMD_AUTO_GAME_START:
      if (m_pBtnStart && m_pBtnStart->IsShown()) {
        PrintAutoGameLine("start pressed");
        OnStartGame();
      }
      return 1;
    case CMD_AUTO_GAME_FINISH: FinishAutoGame(); return 1;
    case CMD_AUTO_GAME_SAY_FACES: AutoGameSayFaces(static_cast<int>(event->param1)); return 1;
    case CMD_AUTO_GAME_PLAY_ON: {
      // What the result box's OK does, then the start button once it shows.
      CloseResultBox();
      EngineEvent start{GetID(), CMD_AUTO_GAME_START, 0, 0};
      StartTimer(kStartDelayMs, &start);
      return 1;
    }
    case CMD_AUTO_GAME_LEAVE_REASON:
      // What the forced-exit request box sends once a reason is typed.
      if (CGameFrameApp* app = GetApp())
        if (EngineObject* board = app->GetNotifyFrameBoard()) {
          static const char kReason[] = "有事先走";
          EngineEvent reason{board->GetID(), CMD_FORCED_EXIT_REASON, reinterpret_cast<uintptr_t>(kReason), 0};
          PrintAutoGameLine("leave asked of the others");
          board->OnEvent(&reason);
        }
      return 1;
    case CMD_AUTO_GAME_SIGN_UP:
      // A match room's waiting panel: its sign-up button.
      if (CGameFrameApp* app = GetApp(); app && app->IsMatchRoom() && !app->IsReplayMode())
        if (EngineObject* board = app->GetNotifyFrameBoard()) {
          PrintAutoGameLine("match sign-up pressed");
          EngineEvent sign_up{board->GetID(), CMD_MATCH_SIGN_UP, 0, 0};
          board->OnEvent(&sign_up);
        }
      return 1;
    case CMD_AUTO_GAME_SAFE_BOX: AutoGameSafeBoxStep(static_cast<int>(event->param1)); return 1;
    case CMD_AUTO_GAME_AFTER_SEEK: AutoGameAfterSeek(static_cast<int>(event->param1)); return 1;
    case CMD_AUTO_GAME_REPLAY_END: AutoGameOnReplayEnd(event->param1 != 0); return 1;
    case CMD_AUTO_GAME_THROW:
      PrintAutoGameLine("clicking throw");
      AutoGameClick(m_pBtnThrow);
      return 1;
    case CMD_AUTO_GAME_SORT_SEEN: PrintAutoGameLine("sort mode now " + std::to_string(m_nSortMode)); return 1;
    case CMD_THROW:
    case CMD_PASS:
    case CMD_HINT:
    case CMD_SORT_TYPE:
      // What reaches the view from a button, however it was pressed; the view handles it on.
      if (m_autoGame.setting.on && m_autoGame.setting.buttons) {
        static const char* const kNames[] = {"throw", "pass", "hint"};
        const bool turn = event->code != CMD_SORT_TYPE;
        PrintAutoGameLine(std::string(turn ? kNames[event->code - CMD_THROW] : "sort") + " button pressed");
        // A click counts once its button has it; one that missed is made again.
        if (event->code == CMD_SORT_TYPE) m_autoGame.sorted = true;
        if (event->code == CMD_PASS) m_autoGame.passed = true;
        if (event->code == CMD_HINT) m_autoGame.hint_pressed = true;
        if (event->code == CMD_THROW && m_autoGame.hint_pressed) m_autoGame.hinted = true;
      }
      return 0;
    case CMD_AUTO_GAME_HINT: {
      PrintAutoGameLine("clicking hint");
      AutoGameClick(m_pBtnHint);
      EngineEvent throw_next{GetID(), CMD_AUTO_GAME_THROW, 0, 0};
      StartTimer(kAnswerDelayMs, &throw_next);
      return 1;
    }
    case CMD_AUTO_GAME_SORT: {
      PrintAutoGameLine("clicking sort, mode " + std::to_string(m_nSortMode));
      AutoGameClick(GetSortButton(6));
      EngineEvent seen{GetID(), CMD_AUTO_GAME_SORT_SEEN, 0, 0};
      StartTimer(kAnswerDelayMs, &seen);
      return 1;
    }
    case CMD_AUTO_GAME_CHAT_SEND:
      if (auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName))) AutoGameClick(bar->GetSendButton());
      return 1;
    case CMD_AUTO_GAME_ASK_CARDS:
      PrintAutoGameLine("asking to see the hand");
      AskToSeeCards();
      return 1;
    default: return 0;
  }
}

void CMainGameView::AutoGameOnEnterTable() {
  CGameFrameApp* app = GetApp();
  if (!m_autoGame.setting.on || !app || app->IsLookOn() || app->IsReplayMode()) return;
  if (m_autoGame.setting.wait_for_clicks) {
    if (auto* guide = dynamic_cast<CGameGuideBoard*>(FindObjectByName(kGuideBoardName)); guide && guide->IsShown())
      PrintAutoGameLine("guide close at " + Point(guide->GetCloseButton()));
    PrintAutoGameLine("start button at " + Point(m_pBtnStart));
    if (auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName)); bar && bar->GetEdit())
      PrintAutoGameLine("chat input at " + Point(bar->GetEdit()) + ", send button at " + Point(bar->GetSendButton()));
    return;
  }
  if (m_autoGame.setting.safe_box) {
    EngineEvent open{GetID(), CMD_AUTO_GAME_SAFE_BOX, 0, 0};
    StartTimer(kStartDelayMs, &open);
    return;
  }
  EngineEvent start{GetID(), CMD_AUTO_GAME_START, 0, 0};
  StartTimer(kStartDelayMs, &start);
}

// Keys as the window gets them: the first a key of the keyboard's row (down,
// its character, up), the rest characters alone, as an input method or a
// paste hands them over; with `keypad` every digit a key of the numeric keypad.
void CMainGameView::AutoGameType(const std::string& digits, bool keypad) {
  CGameFrameApp* app = GetApp();
  plat::HWND window = app ? app->GetMainWindowHandle() : 0;
  if (!window || digits.empty()) return;
  constexpr plat::WPARAM kNumpad0 = 0x60;
  auto key = [&](char c) {
    return keypad && c >= '0' && c <= '9' ? kNumpad0 + static_cast<plat::WPARAM>(c - '0') : static_cast<plat::WPARAM>(c);
  };
  if (keypad) {
    for (char c : digits) {
      plat::PostMessage(window, plat::WM_KEYDOWN, key(c), 1);
      plat::PostMessage(window, plat::WM_CHAR, static_cast<plat::WPARAM>(c), 1);
      plat::PostMessage(window, plat::WM_KEYUP, key(c), 0xC0000001u);
    }
    return;
  }
  // A GBK character has no key of its own: its bytes come as characters.
  const bool ascii = static_cast<unsigned char>(digits[0]) < 0x80;
  if (ascii) plat::PostMessage(window, plat::WM_KEYDOWN, key(digits[0]), 1);
  plat::PostMessage(window, plat::WM_CHAR, static_cast<plat::WPARAM>(static_cast<unsigned char>(digits[0])), 1);
  if (ascii) plat::PostMessage(window, plat::WM_KEYUP, key(digits[0]), 0xC0000001u);
  for (size_t i = 1; i < digits.size(); ++i)
    plat::PostMessage(window, plat::WM_CHAR, static_cast<plat::WPARAM>(static_cast<unsigned char>(digits[i])), 1);
}

void CMainGameView::AutoGameClick(const GameObject* object) {
  CGameFrameApp* app = GetApp();
  plat::HWND window = app ? app->GetMainWindowHandle() : 0;
  if (!window || !object) return;
  const auto x = static_cast<uint32_t>(object->GetX()), y = static_cast<uint32_t>(object->GetY());
  const auto at = static_cast<plat::LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF));
  constexpr plat::WPARAM kLeftButton = 1;
  plat::PostMessage(window, plat::WM_MOUSEMOVE, 0, at);
  plat::PostMessage(window, plat::WM_LBUTTONDOWN, kLeftButton, at);
  plat::PostMessage(window, plat::WM_LBUTTONUP, 0, at);
}

// Each step clicks or types as a user would and looks at the outcome in the
// next, once the window has taken the input.
void CMainGameView::AutoGameSafeBoxStep(int step) {
  auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName));
  SafeBoxDlg* box = bar ? bar->GetSafeBox() : nullptr;
  EngineEvent next{GetID(), CMD_AUTO_GAME_SAFE_BOX, static_cast<uintptr_t>(step + 1), 0};
  switch (step) {
    case 0:
      if (!bar) break;
      bar->OpenSafeBox();  // what the move-silver menu's item does
      StartTimer(kTypingDelayMs, &next);
      return;
    case 1:
      if (!box || !box->IsShown()) {
        PrintAutoGameLine("the safe box did not open");
        break;
      }
      PrintAutoGameLine("safe box opened: " + std::to_string(box->GetBalance()));
      AutoGameClick(box->FindButton(CMD_SAFE_BOX_SAVE));
      StartTimer(kTypingDelayMs, &next);
      return;
    case 2:
      // On the numeric keypad, its 9 among them.
      AutoGameType("309", true);
      StartTimer(kTypingDelayMs, &next);
      return;
    case 3: {
      SaveDepositDlg* dlg = box ? box->GetSaveDialog() : nullptr;
      if (!dlg) break;
      PrintAutoGameLine("deposit typed: " + dlg->GetAmountBox()->GetText());
      AutoGameClick(dlg->FindButton(CMD_SAVE_OK));
      StartTimer(kTypingDelayMs, &next);
      return;
    }
    case 4: {
      // The confirmation box stands in the middle of the table, above the rest.
      SystemMsgBox* confirm = nullptr;
      Rect r{};
      GetRect(&r);
      ObjectModule* objects = GetObjectModule();
      SceneObject* hit = objects ? objects->ObjectAtPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) : nullptr;
      for (auto* o = dynamic_cast<GameObject*>(hit); o && !confirm; o = o->GetParent())
        confirm = dynamic_cast<SystemMsgBox*>(o);
      if (!confirm) {
        PrintAutoGameLine("no box asks to confirm the deposit");
        break;
      }
      AutoGameClick(confirm->GetOkButton());
      StartTimer(kTypingDelayMs, &next);
      return;
    }
    case 5:
      if (!box) break;
      PrintAutoGameLine("safe box after the deposit: " + std::to_string(box->GetBalance()));
      AutoGameClick(box->FindButton(CMD_SAFE_BOX_TAKE));
      StartTimer(kTypingDelayMs, &next);
      return;
    case 6:
      AutoGameType("209", true);
      StartTimer(kTypingDelayMs, &next);
      return;
    case 7: {
      TakeDepositDlg* dlg = box ? box->GetTakeDialog() : nullptr;
      if (!dlg) break;
      PrintAutoGameLine("take-out typed: " + dlg->GetAmountBox()->GetText());
      AutoGameClick(dlg->FindButton(CMD_TAKE_OK));
      StartTimer(kTypingDelayMs, &next);
      return;
    }
    case 8:
      if (box) PrintAutoGameLine("safe box after the take-out: " + std::to_string(box->GetBalance()));
      break;
    default: break;
  }
  if (box) box->Hide();
  EngineEvent start{GetID(), CMD_AUTO_GAME_START, 0, 0};
  StartTimer(kStartDelayMs, &start);
}

// The last of the own hand in the row lies whole on top of the others.
CCardViewBase* CMainGameView::AutoGameTopCard() {
  CCardViewBase* top = nullptr;
  for (int i = 0; i < kCardCount; ++i)
    if (IsOwnHandCard(m_apCardViews[i])) top = m_apCardViews[i];
  return top;
}

void CMainGameView::SendTo(GameObject* target, uint32_t code) {
  if (!target) return;
  EngineEvent e{target->GetID(), code, 0, 0};
  target->OnEvent(&e);
}

void CMainGameView::AutoGameOnMyTurn() {
  if (!m_autoGame.setting.on || m_bAutoPlay) return;
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  const int n = GetHandCardIds(hand);
  // A turn opened twice is handled once: every play or pass between two
  // turns of the user changes what the table holds.
  std::string key = std::to_string(n);
  if (const CardTableState* state = GetTableState()) {
    key += " " + std::to_string(state->lastPlayChair);
    for (int i = 0; i < state->lastPlay.count && i < kPlayUnitIds; ++i) key += "," + std::to_string(state->lastPlay.ids[i]);
    for (int c = 0; c < 4; ++c) key += " " + std::to_string(state->passCount[c]);
  }
  if (key == m_autoGame.turn_key) return;
  m_autoGame.turn_key = key;
  // The turns are the user's until the user threw cards by the pointer.
  if (m_autoGame.setting.wait_for_clicks && (m_autoGame.click_hand < 0 || n >= m_autoGame.click_hand)) {
    m_autoGame.click_hand = n;
    int32_t last_chair = -1;
    PlayUnit last_play{};
    ReadLastPlay(&last_chair, &last_play);
    std::string line = "your turn: ";
    if (last_chair == -1) {
      line += "leading, card at " + CardRestPoint(AutoGameTopCard()) + ", throw at " + Point(m_pBtnThrow);
    } else {
      int32_t found[kMaxIds];
      FillMinusOne(found, kMaxIds);
      PlayUnit play{};
      if (n > 0 && FindHintPlay(hand, n, found, kHandMax, last_play, &play, kPlayAllTypes))
        line += "following, hint at " + Point(m_pBtnHint) + ", throw at " + Point(m_pBtnThrow);
      else
        line += "following with nothing to beat it, pass at " + Point(m_pBtnPass);
    }
    PrintAutoGameLine(line);
    return;
  }
  if (m_autoGame.setting.buttons && AutoGameButtonTurn(hand, n)) return;
  PrintAutoGameLine("auto-play on");
  ToggleAutoPlay();
  if (m_autoGame.setting.leave && !m_autoGame.left) {
    m_autoGame.left = true;
    // The title bar's close, then the reason typed into the box it opens.
    PrintAutoGameLine("close pressed");
    if (CGameFrameApp* app = GetApp())
      if (plat::HWND window = app->GetMainWindowHandle()) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
    EngineEvent reason{GetID(), CMD_AUTO_GAME_LEAVE_REASON, 0, 0};
    StartTimer(kLeaveReasonDelayMs, &reason);
  }
}

bool CMainGameView::AutoGameButtonTurn(const int32_t* hand, int n) {
  if (m_autoGame.passed && m_autoGame.hinted) return false;
  // Each click on a tick of its own, once the turn's buttons are up; the
  // sort after the turn's clicks.
  if (!m_autoGame.sorted) {
    EngineEvent sort{GetID(), CMD_AUTO_GAME_SORT, 0, 0};
    StartTimer(3 * kAnswerDelayMs, &sort);
  }
  int32_t last_chair = -1;
  PlayUnit last_play{};
  ReadLastPlay(&last_chair, &last_play);
  const bool leading = last_chair == -1;
  bool beats = leading;
  if (!leading && n > 0) {
    int32_t found[kMaxIds];
    FillMinusOne(found, kMaxIds);
    PlayUnit play{};
    beats = FindHintPlay(hand, n, found, kHandMax, last_play, &play, kPlayAllTypes);
  }
  if (!leading && (!m_autoGame.passed || !beats)) {
    PrintAutoGameLine("clicking pass");
    AutoGameClick(m_pBtnPass);
    return true;
  }
  EngineEvent throw_next{GetID(), CMD_AUTO_GAME_THROW, 0, 0};
  if (leading) {
    // A lead shows no hint button: a card of the hand, then the throw.
    PrintAutoGameLine("clicking a card");
    AutoGameClick(AutoGameTopCard());
    StartTimer(kAnswerDelayMs, &throw_next);
    return true;
  }
  m_autoGame.hint_pressed = false;
  EngineEvent hint{GetID(), CMD_AUTO_GAME_HINT, 0, 0};
  StartTimer(kAnswerDelayMs / 3, &hint);
  return true;
}

void CMainGameView::AutoGameOnGameStart() {
  CGameFrameApp* app = GetApp();
  // Once every chair is taken, so that all at the table hear it.
  if (m_autoGame.setting.on && m_autoGame.setting.chat && !m_autoGame.said && app)
    if (auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName)); bar && bar->GetEdit()) {
      m_autoGame.said = true;
      // Typed into the line and sent with its button: the tags in it are the
      // user's characters, not mark-up.
      PrintAutoGameLine("saying a line");
      AutoGameClick(bar->GetEdit());
      AutoGameType(kChatLine);
      EngineEvent send{GetID(), CMD_AUTO_GAME_CHAT_SEND, 0, 0};
      StartTimer(kTypingDelayMs, &send);
    }
  if (m_autoGame.setting.on && m_autoGame.setting.chat_faces && !m_autoGame.said_faces && app) {
    m_autoGame.said_faces = true;
    EngineEvent first{GetID(), CMD_AUTO_GAME_SAY_FACES, 0, 0};
    StartTimer(kAnswerDelayMs, &first);
  }
  if (!m_autoGame.setting.on || !m_autoGame.setting.ask_cards || !app || !app->IsLookOn() || m_autoGame.asked_cards)
    return;
  m_autoGame.asked_cards = true;
  EngineEvent ask{GetID(), CMD_AUTO_GAME_ASK_CARDS, 0, 0};
  StartTimer(kAskCardsDelayMs, &ask);
}

void CMainGameView::AutoGameOnSeeCardsAsked(const void* body, size_t size) {
  CGameFrameApp* app = GetApp();
  if (!m_autoGame.setting.on || !app) return;
  proto::SeeCardsAskNotice ask;
  proto::ReadPrefix(body, size, &ask);
  const int32_t asker = ask.asker_user_id;
  PrintAutoGameLine("asked to show the hand by " + app->GetUserName(asker) +
                    (m_autoGame.setting.agree ? "; allowing" : ""));
  if (!m_autoGame.setting.agree) return;
  EngineEvent agree{GetID(), CMD_SEE_CARDS_ANSWER, static_cast<uintptr_t>(static_cast<uint32_t>(asker)), 1};
  StartTimer(kAnswerDelayMs, &agree);
}

void CMainGameView::AutoGameOnHandShown(const void* payload, size_t size) {
  if (!m_autoGame.setting.on) return;
  proto::HandShownHead hand;
  proto::ReadPrefix(payload, size, &hand);
  PrintAutoGameLine("hand of chair " + std::to_string(hand.chair) + " shown: " + std::to_string(hand.count) + " cards");
}

void CMainGameView::AutoGameOnReplayLoaded(int loaded) {
  if (!m_autoGame.setting.on) return;
  auto* replay = dynamic_cast<ReplayBoard*>(GetReplayBoard());
  if (!loaded || !replay) {
    PrintAutoGameLine("the replay could not be loaded");
    EngineEvent close{GetID(), CMD_CLOSE_MAIN_WINDOW, 0, 0};
    StartTimer(0, &close);
    return;
  }
  PrintAutoGameLine("replay of " + std::to_string(replay->GetStepCount()) + " steps playing");
  replay->SetStepGapCap(kReplayStepGapMs);
  replay->SetPlayedOutEvent(EngineEvent{GetID(), CMD_AUTO_GAME_REPLAY_END, 0, 0});
  if (!replay->IsPlaying()) replay->TogglePlay();
}

void CMainGameView::AutoGameOnGameRestored() {
  CGameFrameApp* app = GetApp();
  if (!m_autoGame.setting.on || !app || app->IsReplayMode()) return;
  int32_t hand[kMaxIds];
  FillMinusOne(hand, kMaxIds);
  std::string line = "game restored: " + std::to_string(GetHandCardIds(hand)) + " cards in hand; chairs";
  for (int c = 0; c < 4 && c < m_nPlayerCount; ++c) line += " [" + app->GetChairName(c) + "]";
  PrintAutoGameLine(line);
  PrintScoreHistory("on return");
  // A looker-on who came while the game ran asks now.
  AutoGameOnGameStart();
}

void CMainGameView::AutoGameOnGameOver() {
  CGameFrameApp* app = GetApp();
  const CardPlayInfo* record = GetPlayRecord();
  if (!m_autoGame.setting.on || !app || !record || m_autoGame.finishing) return;
  m_autoGame.finishing = true;
  std::string scores;
  for (int c = 0; c < 4; ++c) scores += " " + std::to_string(record->scoreChange[c]);
  PrintAutoGameLine(std::string(app->IsReplayMode() ? "replay" : "game") + " over, scores by chair" + scores);
  // The purses as the user list and the boards show them after the settlement.
  if (!app->IsReplayMode() && !app->IsMatchRoom()) {
    std::string purses, held;
    for (int c = 0; c < 4; ++c) {
      const PlayerRecord* p = app->GetChairPlayer(c);
      purses += " " + std::to_string(p ? p->silver : 0);
      held += " " + std::to_string(p ? p->score : 0);
    }
    PrintAutoGameLine("silver shown by chair" + purses);
    PrintAutoGameLine("scores shown by chair" + held);
  }
  for (int c = 0; c < 4 && c < m_nPlayerCount; ++c)
    PrintAutoGameLine(PlainLine(ResultScoreLine(app->GetChairName(c), record->scoreChange[c], c == MyChair())));
  if (!app->IsMatchRoom()) PrintScoreHistory("after the game");
  if (m_autoGame.setting.play_on && !m_autoGame.played_on && !app->IsReplayMode() && !app->IsMatchRoom()) {
    m_autoGame.played_on = true;
    m_autoGame.finishing = false;
    m_autoGame.turn_key.clear();
    EngineEvent next{GetID(), CMD_AUTO_GAME_PLAY_ON, 0, 0};
    StartTimer(kFinishDelayMs, &next);
    return;
  }
  // A match goes on to its next game and its result dialog.
  if (app->IsMatchRoom() && !app->IsReplayMode()) {
    m_autoGame.finishing = false;
    m_autoGame.turn_key.clear();
    return;
  }
  AutoGameWindUp();
}

// A replay ends at its last step, game over or not (a cut or forged file has
// none): the game over's own end, shown as its last step plays, is given a
// while to come first.
void CMainGameView::AutoGameOnReplayEnd(bool waited) {
  CGameFrameApp* app = GetApp();
  if (!m_autoGame.setting.on || !app || !app->IsReplayMode() || m_autoGame.finishing) return;
  if (!waited) {
    EngineEvent later{GetID(), CMD_AUTO_GAME_REPLAY_END, 1, 0};
    StartTimer(kFinishDelayMs, &later);
    return;
  }
  m_autoGame.finishing = true;
  PrintAutoGameLine("replay played to its last step, without a game over");
  AutoGameWindUp();
}

void CMainGameView::AutoGameWindUp() {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  // A replay's end: once back to its middle, then perhaps on to a second file.
  if (app->IsReplayMode() && m_autoGame.setting.seek_back && !m_autoGame.seeked) {
    m_autoGame.seeked = true;
    EngineEvent seek{GetID(), CMD_AUTO_GAME_AFTER_SEEK, 1, 0};
    StartTimer(kFinishDelayMs, &seek);
    return;
  }
  // The screenshot is of the table and the result, not of the new-player guide.
  if (GameObject* guide = FindObjectByName(kGuideBoardName); guide && guide->IsShown()) {
    guide->Hide();
    guide->Refresh();
  }
  EngineEvent finish{GetID(), CMD_AUTO_GAME_FINISH, 0, 0};
  StartTimer(kFinishDelayMs, &finish);
}

// The stages of a replay's end under "seek-back": 1 seek back to the middle,
// 2 open the second file (or finish), 3 play it.
void CMainGameView::AutoGameAfterSeek(int stage) {
  auto* replay = dynamic_cast<ReplayBoard*>(GetReplayBoard());
  if (!replay || !replay->IsLoaded()) return FinishAutoGame();
  EngineEvent next{GetID(), CMD_AUTO_GAME_AFTER_SEEK, static_cast<uintptr_t>(stage + 1), 0};
  switch (stage) {
    case 1:
      if (replay->IsPlaying()) replay->TogglePlay();
      replay->SeekToStep(static_cast<int32_t>(replay->GetStepCount() / 2));
      replay->UpdateButtons();
      replay->RefreshDisplay();
      PrintAutoGameLine("replay seeked back to step " + std::to_string(replay->GetStepIndex()) + " of " +
                        std::to_string(replay->GetStepCount()));
      StartTimer(kSeekLookMs, &next);
      return;
    case 2:
      if (m_autoGame.setting.next_replay.empty()) return FinishAutoGame();
      if (!replay->LoadReplayFile(m_autoGame.setting.next_replay)) {
        PrintAutoGameLine("the second replay could not be loaded");
        return FinishAutoGame();
      }
      m_autoGame.finishing = false;
      replay->RefreshDisplay();
      PrintAutoGameLine("second replay of " + std::to_string(replay->GetStepCount()) + " steps opened");
      StartTimer(kSeekLookMs, &next);
      return;
    default:
      if (!replay->IsPlaying()) replay->TogglePlay();
      return;
  }
}

// Line `line` of the face lines typed and sent, the next one after it.
void CMainGameView::AutoGameSayFaces(int line) {
  auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName));
  if (!bar || !bar->GetEdit() || line < 0 || line >= static_cast<int>(std::size(kFaceLines))) return;
  PrintAutoGameLine("saying face line " + std::to_string(line + 1));
  AutoGameClick(bar->GetEdit());
  AutoGameType(kFaceLines[line]);
  EngineEvent send{GetID(), CMD_AUTO_GAME_CHAT_SEND, 0, 0};
  StartTimer(kTypingDelayMs, &send);
  // Lines closer than the chat's 2 s gap would not be sent.
  EngineEvent next{GetID(), CMD_AUTO_GAME_SAY_FACES, static_cast<uintptr_t>(line + 1), 0};
  StartTimer(3 * kTypingDelayMs, &next);
}

// The score history tab's figures: the games counted, each chair's total
// and its newest game.
void CMainGameView::PrintScoreHistory(const std::string& when) {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  const int games = app->GetRoundCount();
  std::string totals, newest;
  for (int c = 0; c < 4 && c < m_nPlayerCount; ++c) {
    totals += " " + std::to_string(app->GetScoreTotal(c));
    newest += " " + std::to_string(games > 0 ? app->GetScoreHistory(c, (games - 1) % kScoreHistoryRounds) : 0);
  }
  PrintAutoGameLine("score history " + when + ": " + std::to_string(games) + " games; totals by chair" + totals +
                    "; newest game" + newest);
}

void CMainGameView::FinishAutoGame() {
  if (!m_autoGame.setting.shot_path.empty()) {
    if (GetSidePanelServices().SaveScreenJpeg(this, m_autoGame.setting.shot_path, kShotQuality))
      PrintAutoGameLine("screenshot saved to " + m_autoGame.setting.shot_path);
    else
      PrintAutoGameLine("the screenshot could not be saved to " + m_autoGame.setting.shot_path);
  }
  PrintAutoGameLine("closing");
  if (CGameFrameApp* app = GetApp())
    if (plat::HWND window = app->GetMainWindowHandle()) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}
