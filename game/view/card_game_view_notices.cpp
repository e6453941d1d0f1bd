// The card layer's notices about one player: started and dropped.
#include <string>

#include "engine/core/util/format_text.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "game/app/card_game_connect.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"

namespace {

constexpr int kStartedColour = 8421504;
constexpr int kDroppedColour = 4953725;

}  // namespace

void CCardGameView::OnPlayerStarted(int chair) {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsMatchRoom() || !IsNoticeChair(chair, "player start")) return;
  if (chair != MyChair())
    app->ShowSystemMessage(FormatText("<c=%d> %s 已经开始\r\n", kStartedColour,
                                      NeutraliseChatText(app->GetChairDisplayName(chair)).c_str()));
  // While the result box is up the last game's plays still lie where the
  // mark goes; closing the box clears them and shows every ready chair's mark.
  if (m_pResultBox && m_pResultBox->IsShown() && !app->IsGamePlaying()) return;
  if (CCardPlayerBoard* board = BoardOfChair(chair)) board->ShowReady();
}

void CCardGameView::OnPlayerDropped(int32_t user_id) {
  CGameFrameApp* app = GetApp();
  if (!app || !app->IsSeatedUser(user_id)) return;
  const int chair = app->GetChairOfUser(user_id);
  if (!app->IsLookOn() && chair == app->GetMyChairNo()) {
    // The server thinks we are gone: we are still here.
    SendGameMessage(GAME_MSG_CLIENT_AT_TABLE, nullptr, 0);
    return;
  }
  app->ShowSystemMessage(FormatText(" <z=qp系统通知> <c=%d>%s掉线了!\r\n", kDroppedColour,
                                    NeutraliseChatText(app->GetChairName(chair)).c_str()));
  if (CCardPlayerBoard* board = BoardOfChair(chair)) board->SetOfflineMark(1);
}
