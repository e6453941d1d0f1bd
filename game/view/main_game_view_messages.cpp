// The game layer's game messages: the auto-play marks without chat lines,
// the local auto-play switch, voice lines and the extra information record.
#include <cstring>

#include "frame/core/app/game_frame_app.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/voice_line_keys.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

// Applies auto-play changes to the view and takes in the voice-line and extra-information bodies.
// The local switch runs through the same start and end handlers as the notifications, so the
// auto-play state and the board's mark change together. A looker-on sees the marks change but does
// not get auto-play switched.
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

// Chair and line index are checked before use because the index goes straight into VoiceLineKeys.
// The text bubble appears even when dialect voice is off.
void CMainGameView::OnVoiceLineNotify(const void* body, size_t size) {
  plat::WireReader r(body, size);
  const int32_t chair = r.I32();
  const int32_t index = r.I32();
  if (!r.Ok() || chair < 0 || chair >= 4 || index < 0 || index >= kVoiceLineCount) {
    QrxLog("voice line dropped: %zu bytes, chair %d, line %d", body ? size : 0, chair, index);
    return;
  }
  if (IsDialectVoiceOn()) PlayVoice(chair, VoiceLineKeys[index], 1);
  ShowVoiceLine(chair, index);
}

// A body longer than the record is accepted and its tail ignored; a shorter one leaves the
// previous record untouched.
void CMainGameView::OnExtraInfoNotify(const void* body, size_t size) {
  if (!body || size < sizeof(m_anExtraInfo)) {
    QrxLog("extra information dropped: %zu bytes, %zu needed", body ? size : 0, sizeof(m_anExtraInfo));
    return;
  }
  std::memcpy(m_anExtraInfo, body, sizeof(m_anExtraInfo));
}
