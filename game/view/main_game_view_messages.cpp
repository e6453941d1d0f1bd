// The game layer's game messages: player back with the game's seats, the
// auto-play marks, the local auto-play switch, voice lines and the extra
// information record.
#include <cstdio>
#include <cstring>

#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/game_frame_app.h"
#include "frame/core/game_info_base.h"
#include "game/app/game_app.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"
#include "platform/wire_reader.h"
#include "rules/table_records.h"

namespace {

constexpr int kVoiceLineCount = 11;

}  // namespace

void CMainGameView::OnCardGameMessage(uint32_t id, const void* payload, size_t length) {
  if (id != kGameMessagePlayerBack) {
    CCardGameView::OnCardGameMessage(id, payload, length);
    return;
  }
  plat::WireReader r(payload, length);
  const int32_t chair = r.I32();
  PlayerBoardSmall* board = r.Ok() ? GameBoardOfChair(chair) : nullptr;
  if (!board || !board->IsOfflineMarked()) return;
  if (CGameFrameApp* app = GetApp()) {
    char line[256];
    std::snprintf(line, sizeof(line), " <z=qp系统通知> <c=%d>%s重新回到了游戏!\r\n", GetIntParam(kParamSpeakerColour),
                  app->GetChairName(chair).c_str());
    app->ShowSystemMessage(line);
  }
  board->SetOfflineMark(0);
  ShowAndRefresh(m_pClock, true);
  CGameInfoBase* info = GetInfo();
  if (m_pClock && info && info->GetCurrentChair() == chair)
    if (ChairTimeBlock* block = GetChairBlock(chair)) m_pClock->SetNumber(block->clock);
}

void CMainGameView::OnAutoPlayStarted(int chair) {
  CGameFrameApp* app = GetApp();
  if (app && chair == MyChair() && !app->IsLookOn()) SetAutoPlay(1);
  if (PlayerBoardSmall* board = GameBoardOfChair(chair)) board->SetAutoPlayMark(1);
}

void CMainGameView::OnAutoPlayEnded(int chair) {
  CGameFrameApp* app = GetApp();
  if (app && chair == MyChair() && !app->IsLookOn()) {
    m_nAutoPlayEndTime = GetTime();
    SetAutoPlay(0);
  }
  if (PlayerBoardSmall* board = GameBoardOfChair(chair)) board->SetAutoPlayMark(0);
}

// The game's own switch is local: the server hears nothing of it.
void CMainGameView::ToggleAutoPlay() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  if (m_bAutoPlay) OnAutoPlayEnded(MyChair());
  else OnAutoPlayStarted(MyChair());
}

void CMainGameView::OnVoiceLineNotify(const void* body, size_t size) {
  plat::WireReader r(body, size);
  const int32_t chair = r.I32();
  const int32_t index = r.I32();
  if (!r.Ok() || chair < 0 || chair >= 4 || index < 0 || index >= kVoiceLineCount) {
    QrxLog("voice line dropped: %zu bytes, chair %d, line %d", body ? size : 0, chair, index);
    return;
  }
  ShowVoiceLine(chair, index);
}

void CMainGameView::OnExtraInfoNotify(const void* body, size_t size) {
  if (!body || size < sizeof(m_anExtraInfo)) {
    QrxLog("extra information dropped: %zu bytes, %zu needed", body ? size : 0, sizeof(m_anExtraInfo));
    return;
  }
  std::memcpy(m_anExtraInfo, body, sizeof(m_anExtraInfo));
}
