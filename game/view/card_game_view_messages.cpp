// The card layer's game messages: a 229500 body split by id, the player-back,
// auto-play and shown-hand handlers, and the view's own sends.
#include <algorithm>
#include <string>

#include "engine/objects/button.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/connect/game_frame_notify.h"
#include "game/app/card_game_connect.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"
#include "game/view/view_commands.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"
#include "rules/rules_helpers.h"
#include "rules/table_records.h"

namespace {

// Checks incoming game messages, carries out those the card layer knows and sends the view's own.
// OnGameMessage is the gate: it tests header, payload length, id, chair and sender in that order,
// and drops the message at the first failure. What passes goes to OnCardGameMessage or
// OnRevealGameMessage, whose handlers change boards, hands and auto-play. SendGameMessage works
// the other way and, when a reply is wanted, feeds the answer back as a game-message notification.
bool IsCardId(uint32_t id) { return id >= GAME_MSG_PLAYER_BACK && id <= GAME_MSG_CARD_LAST; }
// The whole range is let through, though OnRevealGameMessage acts only on its last id and ignores
// the others.
bool IsRevealId(uint32_t id) { return id >= GAME_MSG_REVEAL_FIRST && id <= GAME_MSG_HAND_SHOWN; }

// The payload's first word must name a chair.
bool NeedsChair(uint32_t id) {
  return id == GAME_MSG_PLAYER_BACK || id == GAME_MSG_AUTO_PLAY_ON || id == GAME_MSG_AUTO_PLAY_OFF;
}

}  // namespace

void CCardGameView::OnGameMessage(const void* body, size_t size) {
  plat::WireReader r(body, size);
  GameMessageHeader head;
  r.Record(head);
  const int32_t sender = head.user_id;
  const uint32_t id = head.message_id;
  // A negative length turns into a huge unsigned number, -1 into 4294967295, which the test
  // against the remaining bytes then rejects.
  const uint32_t length = static_cast<uint32_t>(head.payload_length);
  // The header fields were copied above, but nothing acts on them before this test.
  if (!r.Ok()) {
    QrxLog("game message dropped: %zu bytes, no whole header", body ? size : 0);
    return;
  }
  if (length > r.Remaining()) {
    QrxLog("game message %u dropped: payload of %u bytes, %zu there", id, length, r.Remaining());
    return;
  }
  // Worked out only now that the body is known to hold both the header and the payload.
  const void* payload = static_cast<const uint8_t*>(body) + kGameMessageHeaderSize;
  if (!IsCardId(id) && !IsRevealId(id)) return;
  if (NeedsChair(id) || id == GAME_MSG_HAND_SHOWN) {
    proto::HandShownHead hand;
    proto::ChairPayload of;
    // For a shown hand only the bytes before count are needed here; OnHandShown checks the count
    // and cards itself. The other ids need a whole ChairPayload.
    const bool whole = id == GAME_MSG_HAND_SHOWN
                           ? proto::ReadAtLeast(payload, length, offsetof(proto::HandShownHead, count), &hand)
                           : proto::ReadRecord(payload, length, &of);
    if (!whole) {
      QrxLog("game message %u dropped: payload of %u bytes has no chair", id, length);
      return;
    }
    const int chair = id == GAME_MSG_HAND_SHOWN ? hand.chair : of.chair;
    if (chair < 0 || chair >= AppChairCount()) {
      QrxLog("game message %u dropped: chair %d", id, chair);
      return;
    }
    if (!IsSenderAllowed(id, sender, chair)) return;
  }
  if (IsCardId(id)) OnCardGameMessage(id, payload, length);
  else OnRevealGameMessage(id, payload, length);
}

bool CCardGameView::IsSenderAllowed(uint32_t id, int32_t sender, int chair) {
  CGameFrameApp* app = GetApp();
  // The sender matters only for a seated user's own chair: with own chair 2, a message about chair
  // 1 is not held back here.
  if (!app || app->IsLookOn() || chair != MyChair()) return true;
  // Only the user's own client can switch the user's auto-play or show the
  // user's hand; another client's claim is a forgery.
  if (id != GAME_MSG_AUTO_PLAY_ON && id != GAME_MSG_AUTO_PLAY_OFF && id != GAME_MSG_HAND_SHOWN) return true;
  if (sender == app->GetMyUserId()) return true;
  QrxLog("game message %u dropped: sender %d speaks for the own chair %d", id, sender, chair);
  return false;
}

void CCardGameView::OnCardGameMessage(uint32_t id, const void* payload, size_t length) {
  proto::ChairPayload of;
  // The result can go untested: for the three ids handled below OnGameMessage has already read a
  // whole ChairPayload, and other ids end in the default case.
  proto::ReadPrefix(payload, length, &of);
  const int chair = of.chair;
  switch (id) {
    case GAME_MSG_PLAYER_BACK: {
      CCardPlayerBoard* board = BoardOfChair(chair);
      // Only a board marked offline reacts. The mark is removed below, so a repeated message
      // prints nothing.
      if (!board || !board->IsOfflineMarked()) return;
      CGameFrameApp* app = GetApp();
      if (app) {
        char line[256];
        // The name is escaped so that markup typed into it is shown as text. A line too long for
        // the buffer is cut.
        std::snprintf(line, sizeof(line), " <z=qp系统通知> <c=%d>%s重新回到了游戏!\r\n",
                      GetIntParam(kParamSpeakerColour), EscapeChatMarkup(app->GetChairName(chair)).c_str());
        app->ShowSystemMessage(line);
      }
      board->SetOfflineMark(0);
      ShowAndRefresh(m_pClock, true);
      CGameInfoBase* info = GetInfo();
      // If it is the returning player's turn, the clock takes the time stored for that chair,
      // which MarkTurn sets when a turn begins.
      if (m_pClock && info && info->GetCurrentChair() == chair)
        if (ChairTimeBlock* block = GetChairTimeBlock(chair)) m_pClock->SetNumber(block->clock);
      return;
    }
    case GAME_MSG_AUTO_PLAY_ON: OnAutoPlayStarted(chair); return;
    case GAME_MSG_AUTO_PLAY_OFF: OnAutoPlayEnded(chair); return;
    default: return;
  }
}

void CCardGameView::OnRevealGameMessage(uint32_t id, const void* payload, size_t length) {
  if (id == GAME_MSG_HAND_SHOWN) OnHandShown(payload, length);
}

void CCardGameView::OnHandShown(const void* payload, size_t length) {
  plat::WireReader r(payload, length);
  proto::HandShownHead hand;
  r.Record(hand);
  const int32_t chair = hand.chair;
  const int32_t count = hand.count;
  if (!r.Ok() || chair < 0 || chair >= AppChairCount()) {
    QrxLog("shown hand dropped: %zu bytes, chair %d", payload ? length : 0, chair);
    return;
  }
  // Each id takes four bytes, so 27 cards need 108. The negative test comes first, because a
  // negative count cast to size_t would become huge.
  if (count < 0 || count > kMaxIds || size_t(count) * 4 > r.Remaining()) {
    QrxLog("shown hand dropped: %d cards in %zu bytes", count, r.Remaining());
    return;
  }
  int32_t ids[kMaxIds];
  FillMinusOne(ids, kMaxIds);
  for (int i = 0; i < count; ++i) ids[i] = r.I32();
  // The ids must be in the views before RelayChairHand runs, as it orders another seat's hand by
  // card id.
  RevealChairHand(chair, ids, count);
  RelayChairHand(chair);
  CGameFrameApp* app = GetApp();
  if (app && app->IsLookOn() && chair == app->GetMyChairNo()) ShowAndRefresh(m_pBtnAskCardView, false);
}

void CCardGameView::OnAutoPlayStarted(int chair) {
  CGameFrameApp* app = GetApp();
  if (app && chair == MyChair() && !app->IsLookOn()) {
    SetAutoPlay(1);
    app->ShowSystemMessage(" <m=qp系统通知> #r游戏托管已启动,单击鼠标解除!\r\n");
  }
  if (CCardPlayerBoard* board = BoardOfChair(chair)) board->SetAutoPlayMark(1);
}

void CCardGameView::OnAutoPlayEnded(int chair) {
  CGameFrameApp* app = GetApp();
  if (app && chair == MyChair() && !app->IsLookOn()) {
    // Noted only when the switch-off arrives as a message; StartClockTick and StopClockTick also
    // end auto-play but leave this time alone.
    m_nAutoPlayEndTime = GetTime();
    SetAutoPlay(0);
    app->ShowSystemMessage(" <z=qp系统通知> #b游戏托管已解除!\r\n");
  }
  if (CCardPlayerBoard* board = BoardOfChair(chair)) board->SetAutoPlayMark(0);
}

// Without want_reply the return value is that of the plain send. With it, the value is the reply's
// id, or kReplyCardRequestFailed if none was filled in. That value also stands for a missing app
// or connection.
uint32_t CCardGameView::SendGameMessage(uint32_t id, const void* payload, size_t length, int want_reply) {
  CGameFrameApp* app = GetApp();
  auto* connect = dynamic_cast<CCardGameConnect*>(app ? app->GetConnect() : nullptr);
  if (!connect) return kReplyCardRequestFailed;
  if (!want_reply) return connect->SendGameMessage(id, static_cast<int32_t>(length), payload, 0);
  uint32_t reply_id = kReplyCardRequestFailed;
  int32_t n = static_cast<int32_t>(length);
  uint8_t* data = connect->SendGameMessageForData(id, &reply_id, &n, payload);
  if (data) {
    // The reply takes the same road as a notification, with a negative length passed on as zero.
    // app can't be null here, since connect came from it.
    if (CGameFrameNotify* notify = app->GetNotify())
      notify->DispatchNotification(static_cast<NotificationId>(NOTIFY_GAME_MESSAGE), data, static_cast<size_t>(std::max(n, 0)));
    // The reply buffer belongs to this method and goes right after the dispatch, so a handler must
    // copy whatever it wants to keep.
    delete[] data;
  }
  return reply_id;
}
