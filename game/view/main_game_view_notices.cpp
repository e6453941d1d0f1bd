// The table view's notices of the game: a prize-exchange activity and a
// ticket award, and the chat bubble of a quick-chat line.
#include <cstring>
#include <string>

#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "game/app/card_game_connect.h"
#include "game/players/chat_bubble_text.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "game/view/voice_line_keys.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

namespace {

// Reads three kinds of message body and turns each into something on the table: the exchange
// button, the ticket animation or a chat bubble. Each handler reads its fields first and acts only
// after the reader reports success, so a short body changes nothing. The activity id is kept in
// m_nExchangeActId, which ShowExchangeActivity uses when the button is pressed.
constexpr int32_t kQuickChatKind = 8;

}  // namespace

void CMainGameView::OnExchangeActivity(const void* body, size_t size) {
  plat::WireReader in(body, size);
  // Four 32-bit words are skipped, so the id lies at byte 16 and the body needs at least 20 bytes.
  // An id of 0 or less leaves the earlier one in place.
  in.Skip(16);  // word 4: the activity
  const int32_t id = in.I32();
  if (!in.Ok() || id <= 0) return;
  m_nExchangeActId = id;
  ShowAndRefresh(m_pBtnExchAct, true);
}

void CMainGameView::ShowTicketAward(const void* body, size_t size) {
  CGameFrameApp* app = GetApp();
  plat::WireReader in(body, size);
  const int32_t user_id = in.I32();
  // The user id took 4 bytes and 12 more are skipped, which again leads to byte 16.
  in.Skip(12);  // word 4: the tickets
  const int32_t tickets = in.I32();
  if (!app || !in.Ok() || user_id != app->GetMyUserId()) return;
  if (!m_pAniTicket1 || !m_pAniTicket2 || !m_pAniTicket3 || !m_pTicketNumber) return;
  // Everything is hidden first, so an award that follows another starts from an empty picture.
  for (GameObject* o : {static_cast<GameObject*>(m_pAniTicket1), static_cast<GameObject*>(m_pAniTicket2),
                        static_cast<GameObject*>(m_pAniTicket3), static_cast<GameObject*>(m_pTicketNumber)})
    ShowAndRefresh(o, false);
  m_pTicketNumber->SetNumber(tickets);
  // Three stages follow one another: the first animation alone, the second with the ticket number,
  // then the third after the number has gone. Each stage hides what the one before it showed.
  BeginGroup();
  StartShowHide(m_pAniTicket1, 1, nullptr);
  StartFrameAnimation(m_pAniTicket1, 0, 1, 0, 0, nullptr);
  NextGroup();
  StartShowHide(m_pTicketNumber, 1, nullptr);
  StartShowHide(m_pAniTicket1, 0, nullptr);
  StartShowHide(m_pAniTicket2, 1, nullptr);
  StartFrameAnimation(m_pAniTicket2, 0, 1, 0, 0, nullptr);
  NextGroup();
  StartShowHide(m_pTicketNumber, 0, nullptr);
  StartShowHide(m_pAniTicket2, 0, nullptr);
  StartShowHide(m_pAniTicket3, 1, nullptr);
  StartFrameAnimation(m_pAniTicket3, 0, 1, 0, 0, nullptr);
  NextGroup();
  StartShowHide(m_pAniTicket3, 0, nullptr);
  EndGroup();
}

// Only quick-chat notices from a known, seated player pass. What remains after the head is the
// line itself, and it must yield bubble text before anything is spoken or shown.
void CMainGameView::OnQuickChatNotify(const void* body, size_t size) {
  CGameFrameApp* app = GetApp();
  plat::WireReader in(body, size);
  proto::ChatNoticeHead head;
  in.Record(head);
  const int32_t sender = head.user_id;
  const int32_t kind = head.kind;
  if (!app || !in.Ok() || kind != kQuickChatKind) return;
  const PlayerRecord* player = app->FindPlayer(sender);
  if (!player || player->look_on) return;
  const std::string line = in.FixedString(in.Remaining());
  std::string text;
  if (!in.Ok() || !QuickChatBubbleText(line, &text)) {
    QrxLog("quick chat of user %d dropped: a line of %zu bytes holds no bubble text", sender, line.size());
    return;
  }
  const int chair = app->GetChairOfUser(sender);
  SpeakQuickChatPhrase(chair, text);
  ShowChairChat(chair, text);
}

void CMainGameView::ShowVoiceLine(int chair, int index) {
  if (index >= 0 && index < kVoiceLineCount) ShowChairChat(chair, VoiceLineKeys[index]);
}

void CMainGameView::ShowChairChat(int chair, const std::string& text) {
  if (PlayerBoardSmall* board = GameBoardOfChair(chair)) board->ShowChat(text);
}
