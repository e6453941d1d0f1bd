// The end of a game: the turn stopped, the other hands shown, the score lines
// in the chat, the result box flown in over the table and, in a match, the
// next game's notifications held until the match goes on.
#include <string>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/game_app.h"
#include "game/app/game_info.h"
#include "game/players/player_board_small.h"
#include "game/view/game_result_lines.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"

namespace {

// When a game ends, OnGameOver stops the clock and hides the play buttons, then walks the chairs
// with the play record to reveal hands, set board scores and write chat lines. ShowResultBox then
// paints the box, which OnGameOver slides in from above. The canvas, portraits and buttons are
// made on the first call and kept in members, so later games only repaint them. GetResultRowChairs
// sets the row order that the names, portraits and side totals share. In a match a timer finally
// sends CMD_MATCH_CONTINUE while deferred messages are held.
constexpr int kChairs = 4;
constexpr double kResultBoxZ = 60000;
// Row r is drawn at 87 + 40 * r, so the four rows stand at 87, 127, 167 and 207.
constexpr int32_t kRowTop = 87;
constexpr int32_t kRowStep = 40;
// A match never waits longer than this for its next game, whatever the record says.
constexpr int32_t kMatchDelayMaxSeconds = 600;

struct ResultButtonSpec {
  const char* image;
  uint32_t command;
};
// The order is tied to the positions array in ShowResultBox, which is read with the same index; a
// new button needs an entry in both, and the loop and array sizes changed.
constexpr ResultButtonSpec kResultButtons[3] = {
    {"结果框关闭按钮", CMD_CLOSE_RESULT}, {"结果框确定", CMD_CLOSE_RESULT}, {"分享按钮", CMD_SHARE_PICTURE}};

}  // namespace

const CardPlayInfo* CMainGameView::GetPlayRecord() {
  auto* info = dynamic_cast<CGameInfo*>(GetGameInfo());
  return info ? info->GetPlayInfo() : nullptr;
}

// Puts the own side first: own chair, partner, next chair, next chair's partner. If the turn runs
// 0, 1, 2, 3, chair 1 gives 1, 3, 2, 0. The caller must supply four slots; they are left unwritten
// when the own chair is outside 0 to 3, and the result is then 0.
int CMainGameView::GetResultRowChairs(int32_t* chairs) {
  const int own = MyChair();
  if (own < 0 || own >= kChairs) return 0;
  const int next = GetNextChair(own);
  const int partner = GetNextChair(next);
  chairs[0] = own;
  chairs[1] = partner;
  chairs[2] = next;
  chairs[3] = GetNextChair(partner);
  const int rows = m_nPlayerCount < kChairs ? m_nPlayerCount : kChairs;
  return rows > 0 ? rows : 0;
}

// The clock and buttons are dealt with before the record is looked up, so they are quiet even when
// there is no record and nothing else is shown.
void CMainGameView::OnGameOver() {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  const bool look_on = app->IsLookOn();
  if (CGameApp* game = GetGameApp()) game->settings().sort_type = m_nSortMode;
  if (!look_on) FlashIfInactive(app->GetMainWindowHandle());
  StopClockWatchdog();
  StopClockTick();
  HideTurnButtons();
  ShowPlayButtons(0);
  const CardPlayInfo* record = GetPlayRecord();
  if (!record) return;
  app->ShowSystemMessage(ResultChatHeader());
  const int own = MyChair();
  const int chairs = m_nPlayerCount < kChairs ? m_nPlayerCount : kChairs;
  for (int i = 0; i < chairs; ++i) {
    // A player's own hand is skipped, while for a looker-on the hand at MyChair() is revealed like
    // the others.
    if (look_on || i != own) {
      RevealChairHand(i, record->handLeft[i], kHandMax);
      RelayChairHand(i);
    }
    if (PlayerBoardSmall* board = GameBoardOfChair(i)) {
      board->HideStatePicture();
      board->SetScore(record->pointsWon[i]);
      // The record's figure replaces the running sum that CollectTrickPoints built up during play;
      // adding it here would count the points twice.
      if (ChairTimeBlock* block = GetChairBlock(i)) block->pointsWon = record->pointsWon[i];
    }
    app->ShowSystemMessage(ResultScoreLine(app->GetChairName(i), record->scoreChange[i], i == own));
  }
  app->ShowSystemMessage("\r\n");
  ShowResultBox();
  if (m_pResultBox) {
    Rect r{};
    GetRect(&r);
    // The box starts at y = -height, so one 300 high starts at -300, and then travels to the
    // middle of the view. ShowResultBox has to run first, since it creates the box and links the
    // portraits and buttons that travel with it.
    const int32_t cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    m_pResultBox->MoveTo(cx, -m_pResultBox->GetHeight());
    ShowAndRefresh(m_pResultBox, true);
    StartMoveTo(m_pResultBox, cx, cy, 30, 20, 50, nullptr);
  }
  // Points still on their way to a board belong to the finished game.
  if (CardTableState* state = GetTableState()) state->trickPoints = 0;
  if (m_pScoreNumber) {
    m_pScoreNumber->SetNumber(0);
    ShowAndRefresh(m_pScoreNumber, false);
  }
  // The advert page's script fetches the new ranking; the page is not reloaded.
  if (!app->GetAdvertText().empty()) app->RunAdvertPageCommand("刷新排名");
  if (!look_on && !app->IsReplayMode() && app->IsMatchRoom()) {
    // The range is enforced before the cast to unsigned below: -5 becomes 0 and 900 becomes 600,
    // where a negative value cast as it is would turn into an enormous wait.
    int32_t delay = record->constant5;
    if (delay < 0 || delay > kMatchDelayMaxSeconds) {
      QrxLog("match delay of %d s taken as %d", delay, delay < 0 ? 0 : kMatchDelayMaxSeconds);
      delay = delay < 0 ? 0 : kMatchDelayMaxSeconds;
    }
    // Several game ends before the match goes on hold the messages once.
    if (!m_bHoldingDeferred) HoldDeferred();
    EngineEvent next{GetID(), CMD_MATCH_CONTINUE, 0, 0};
    StartTimer(static_cast<uint32_t>(delay) * 1000u, &next);
  }
  AutoGameOnGameOver();
}

// Builds the box if there is none yet, then repaints it from the play record. It neither shows nor
// moves the box; that is left to OnGameOver.
void CMainGameView::ShowResultBox() {
  CGameFrameApp* app = GetApp();
  const CardPlayInfo* record = GetPlayRecord();
  if (!app || !record) return;
  ImageDesc frame{};
  GetImageDesc(&frame, "结算框", 0);
  if (!m_pResultBox) {
    m_pResultBox = NewCanvas(frame.width, frame.height, 0xFF00FF);
    if (!m_pResultBox) return;
    m_pResultBox->SetTopLayer();
    m_pResultBox->SetZ(kResultBoxZ);
    m_pResultBox->Refresh();
    EngineEvent drag{GetID(), CMD_DRAG_RESULT_BOX, 0, 0};
    m_pResultBox->AddEventRoute(EVENT_LBUTTON_DRAG, &drag);
    EngineEvent close{GetID(), CMD_CLOSE_RESULT, 0, 0};
    m_pResultBox->AddEventRoute(EVENT_RBUTTON_DOWN, &close);
    for (int i = 0; i < kChairs; ++i) {
      Canvas* portrait = dynamic_cast<Canvas*>(NewCanvas(32, 32, 0xFF00FF));
      m_apResultPortraits[i] = portrait;
      // A portrait that could not be made leaves a null slot, which the row loop below tests for.
      if (!portrait) continue;
      portrait->SetTopLayer();
      portrait->SetZ(m_pResultBox->GetTopZ());
      EngineEvent enter{GetID(), CMD_SHOW_PORTRAIT, 0, 0};
      EngineEvent leave{GetID(), CMD_HIDE_PORTRAIT, 0, 0};
      portrait->AddEventRoute(EVENT_MOUSE_ENTER, &enter);
      portrait->AddEventRoute(EVENT_MOUSE_LEAVE, &leave);
      m_pResultBox->AddChild(portrait, LINK_FACE_DEFAULT);
    }
    // Placed once, from where the box stands now; the links move them after.
    const double top = m_pResultBox->GetTop(), right = m_pResultBox->GetRight();
    const double bottom = m_pResultBox->GetBottom(), cx = m_pResultBox->GetX();
    // Offsets from the box's edges and middle: the first button sits 27 in from the right and 21
    // below the top, the other two along the bottom.
    const double positions[3][2] = {{right - 27, top + 21}, {cx, bottom - 31}, {cx + 210, bottom - 32}};
    for (int i = 0; i < 3; ++i) {
      EngineEvent click{GetID(), kResultButtons[i].command, 0, 0};
      Button* button = CreateButton(kResultButtons[i].image, &click, nullptr, 0, 0, 4);
      if (!button) continue;
      button->MoveTo(positions[i][0], positions[i][1]);
      button->SetTopLayer();
      button->SetZ(m_pResultBox->GetTopZ());
      button->Refresh();
      m_pResultBox->AddChild(button, LINK_FACE_DEFAULT);
      m_apResultButtons[i] = button;
    }
  }
  auto* box = dynamic_cast<Canvas*>(m_pResultBox);
  if (!box) return;
  // The canvas is reused from game to game, so the old names and digits must go before the frame
  // is drawn again.
  box->Clear();
  box->DrawImage(&frame, 0, 0, -1, -1, 0, 1.0);

  int32_t chairs[kChairs];
  const int rows = GetResultRowChairs(chairs);
  std::string names[kChairs];
  // Names are stored by chair, not by row; the row order travels separately in chairs.
  for (int c = 0; c < kChairs; ++c) names[c] = app->GetChairName(c);
  const ResultBoxContent content =
      MakeResultBoxContent(*record, chairs, rows, MyChair(), app->IsSilverRoom(), names);
  auto* pen = dynamic_cast<ImageNumberObject*>(FindObjectByName("DigitPen"));
  // Without the pen object the digits are left out and the rest of the box is still drawn.
  auto write = [&](const std::string& text, int32_t x, int32_t y, int mode) {
    if (pen) pen->DrawText(box, x, y, text.c_str(), mode);
  };
  for (int r = 0; r < content.rows; ++r) {
    const ResultBoxRow& row = content.row[r];
    const int32_t y = kRowTop + kRowStep * r;
    // Places count from 1 and picture frames from 0, so place 1 uses frame 0. A place of 0 or less
    // gets no picture.
    if (row.place > 0) {
      ImageDesc place{};
      GetImageDesc(&place, "结果框名次", row.place - 1);
      box->DrawImage(&place, 18, y - 2, -1, -1, 0, 1.0);
    }
    // Portraits belong to rows, not chairs, so the character is looked up through row.chair; an
    // empty chair falls back to character 0.
    if (Canvas* portrait = m_apResultPortraits[r]) {
      const PlayerRecord* player = app->GetChairPlayer(row.chair);
      const int character = player ? player->character_id : 0;
      // The route carries this game's character; the last game's goes.
      portrait->RemoveEventRoutes(EVENT_MOUSE_ENTER);
      EngineEvent enter{GetID(), CMD_SHOW_PORTRAIT, static_cast<uintptr_t>(character), 0};
      portrait->AddEventRoute(EVENT_MOUSE_ENTER, &enter);
      ImageDesc d{};
      GetImageDesc(&d, GetPortraitImage(character, 1).c_str(), 0);
      portrait->Clear();
      portrait->DrawImage(&d, 0, 0, -1, -1, 0, 1.0);
      // Worked out from where the box stands now, because it may have been dragged since the last
      // game. Row 1 has y = 127, which puts its portrait 134 below the box's top.
      portrait->MoveTo(m_pResultBox->GetLeft() + 55, m_pResultBox->GetTop() + y + 7);
      portrait->Refresh();
    }
    box->SetTextColour(row.colour, 1.0);
    box->SetFont(14, 400, "宋体");
    box->DrawPlainText(74, y, row.name.c_str());
    write(row.value, 476, y, ImageTextObject::kPenQuarterBack);
  }
  // Height 107 is midway between rows 0 and 1 (87 and 127), and 187 midway between rows 2 and 3
  // (167 and 207). The totals match their rows only while GetResultRowChairs lists the own side
  // first.
  write(content.own_points, 280, 107, ImageTextObject::kPenQuarterBack);
  write(content.other_points, 280, 187, ImageTextObject::kPenQuarterBack);
  write(content.own_bonus, 374, 107, ImageTextObject::kPenQuarterBack);
  write(content.other_bonus, 374, 187, ImageTextObject::kPenQuarterBack);
  ImageDesc label{};
  GetImageDesc(&label, content.base_label, 0);
  box->DrawImage(&label, 31, 241, -1, -1, 0, 1.0);
  write(content.base_value, 130, 241, ImageTextObject::kPenAtX);
  if (content.sweep) {
    ImageDesc sweep{};
    GetImageDesc(&sweep, "result_tong", 0);
    box->DrawImage(&sweep, 395, 105, -1, -1, 0, 1.0);
  }
  ImageDesc outcome{};
  GetImageDesc(&outcome, "图标_胜败", content.outcome_frame);
  box->DrawImage(&outcome, 456, 238, -1, -1, 0, 1.0);
  PlaySound(content.outcome_frame == 0 ? "Snd_clap" : "Snd_GameWin", 1, nullptr);
  box->Refresh();
}
