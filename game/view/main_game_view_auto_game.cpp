// The automatic game (see game/app/auto_game.h): start pressed once seated,
// auto-play on at the user's turns, and at the end the score lines printed,
// the back buffer saved and the window closed. A replay plays to its end.
#include <cstdio>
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
#include "rules/play_types.h"
#include "rules/rules_helpers.h"

namespace {

constexpr uint32_t kStartDelayMs = 300;
// The result box has flown in by then.
constexpr uint32_t kFinishDelayMs = 1500;
// A replay in this mode runs without the recorded pauses.
constexpr uint32_t kReplayStepGapMs = 50;
constexpr int kShotQuality = 90;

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
    return;
  }
  EngineEvent start{GetID(), CMD_AUTO_GAME_START, 0, 0};
  StartTimer(kStartDelayMs, &start);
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
      CCardViewBase* top_card = nullptr;  // the last in the row lies whole on top
      for (int i = 0; i < kCardCount; ++i)
        if (IsOwnHandCard(m_apCardViews[i])) top_card = m_apCardViews[i];
      line += "leading, card at " + CardRestPoint(top_card) + ", throw at " + Point(m_pBtnThrow);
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
  PrintAutoGameLine("auto-play on");
  ToggleAutoPlay();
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
  if (!replay->IsPlaying()) replay->TogglePlay();
}

void CMainGameView::AutoGameOnGameOver() {
  CGameFrameApp* app = GetApp();
  const CardPlayInfo* record = GetPlayRecord();
  if (!m_autoGame.setting.on || !app || !record || m_autoGame.finishing) return;
  m_autoGame.finishing = true;
  std::string scores;
  for (int c = 0; c < 4; ++c) scores += " " + std::to_string(record->scoreChange[c]);
  PrintAutoGameLine(std::string(app->IsReplayMode() ? "replay" : "game") + " over, scores by chair" + scores);
  for (int c = 0; c < 4 && c < m_nPlayerCount; ++c)
    PrintAutoGameLine(PlainLine(ResultScoreLine(app->GetChairName(c), record->scoreChange[c], c == MyChair())));
  // The screenshot is of the table and the result, not of the new-player guide.
  if (GameObject* guide = FindObjectByName(kGuideBoardName); guide && guide->IsShown()) {
    guide->Hide();
    guide->Refresh();
  }
  EngineEvent finish{GetID(), CMD_AUTO_GAME_FINISH, 0, 0};
  StartTimer(kFinishDelayMs, &finish);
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
