// Asking to see a watched player's hand (the looker-on's side), the request
// box and the answer (the player's side), and the answer's chat line that
// every client at the table shows.
#include <cstring>
#include <string>

#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/card_game_connect.h"
#include "game/cards/card_view_base.h"
#include "game/players/chat_bubble_text.h"
#include "game/view/card_game_view.h"
#include "game/view/view_commands.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr int kSeeCardsColour = 2906200;

}  // namespace

void CCardGameView::AskToSeeCards() {
  CGameFrameApp* app = GetApp();
  CGameInfoBase* info = GetInfo();
  if (!app || !app->IsLookOn() || app->IsRandomTableRoom() || !info || !info->IsPlaying()) return;
  if (auto* connect = dynamic_cast<CCardGameConnect*>(app->GetConnect())) connect->AskToSeeCards();
  PlaySound("SndHitButton", 1, nullptr);
  if (m_pBtnAskCardView) {
    // Once in fifteen seconds, whatever the answer.
    m_pBtnAskCardView->Enable(0);
    CancelObjectActions(m_pBtnAskCardView->GetID());
    const EngineEvent enable{m_pBtnAskCardView->GetID(), EVENT_ENABLED, 0, 0};
    StartWait(kAskAgainMs, &enable);
  }
  app->ShowSystemMessage(FormatText(" <c=%d>请求%s给我看牌\r\n", kSeeCardsColour,
                                    NeutraliseChatText(app->GetChairDisplayName(app->GetMyChairNo())).c_str()));
}

void CCardGameView::AnswerSeeCardsRequest(int32_t user_id, int agree) {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  if (auto* connect = dynamic_cast<CCardGameConnect*>(app->GetConnect())) connect->SetWatchCardsAllowed(user_id, agree);
  // The server tells the others; the answering player sees the same line at once.
  const proto::SeatArgsRequest record{
      {app->GetMyUserId(), app->GetRoomId(), app->GetMyTableNo(), app->GetMyChairNo()}, user_id, agree, {}};
  OnSeeCardsAnswer(&record, sizeof(record));
}

void CCardGameView::OnSeeCardsAnswer(const void* body, size_t size) {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  proto::SeatArgsRequest answer;
  proto::ReadPrefix(body, size, &answer);
  const int32_t answerer = answer.seat.user_id, chair = answer.seat.chair;
  const int32_t asker = answer.a;
  const bool allowed = answer.b != 0;
  app->ShowSystemMessage(FormatText(" <c=%d>%s%s%s看牌 \r\n", kSeeCardsColour,
                                    NeutraliseChatText(app->GetUserName(answerer)).c_str(), allowed ? "允许" : "禁止",
                                    NeutraliseChatText(app->GetUserName(asker)).c_str()));
  if (allowed || !app->IsLookOn() || app->GetMyChairNo() != chair || app->GetMyUserId() != asker ||
      !IsWatchedHandShown())
    return;
  // Refused: the looker-on who asked loses the view of the hand.
  for (int i = 0; i < GetCardViewCount() && i < kMaxCardViews; ++i) {
    CCardViewBase* card = m_apCardViews[i];
    if (!card || card->owner_chair != chair || card->state != CARD_HAND || card->card_id < 0 || !card->face_up)
      continue;
    card->face_up = 0;
    card->card_id = -1;
    card->UpdateView();
  }
}

void CCardGameView::OnSeeCardsRequest(const void* body, size_t size) {
  CGameFrameApp* app = GetApp();
  if (!app) return;
  proto::SeeCardsAskNotice ask;
  proto::ReadPrefix(body, size, &ask);
  const int32_t asker = ask.asker_user_id;
  const PlayerRecord* player = app->FindPlayer(asker);
  if (!player) return;
  const std::string name(player->name, strnlen(player->name, sizeof(player->name)));
  const std::string portrait = GetPortraitImage(player->character_id, 1);
  auto* box = new CardViewRequestBox;
  Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  const uintptr_t uid = static_cast<uintptr_t>(static_cast<uint32_t>(asker));
  const EngineEvent agree{GetID(), CMD_SEE_CARDS_ANSWER, uid, 1};
  const EngineEvent refuse{GetID(), CMD_SEE_CARDS_ANSWER, uid, 0};
  // The box draws the name in the panel mark-up: it must not be read as tags.
  box->ShowRequest(name, portrait.empty() ? nullptr : portrait.c_str(), &agree, &refuse);
  box->SetDraggable(1);
  box->SetZ(90000);
  box->Refresh();
  PlaySound("SndHi", 1, nullptr);
  // In front of the others, centred on the frame, taking the input.
  box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
  box->Show();
  box->SetInputEnabled(1);
  box->Refresh();
  m_nSeeCardsBoxId = box->GetID();
}
