/*
 * Turns incoming notifications into changes of the application's state and calls on the table
 * view. A body is checked for length first, then a switch on the id picks the handler, and ids not
 * listed there go on to the card-game layer. The handlers for game start, game end and table state
 * update the application before they tell the view, so the view can read the new state from it.
 * Other overrides add the game's part to a base handler and still call it. The view may be absent,
 * so its pointer is tested before each use.
 */
#include "game/app/game_notify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/app/auto_game.h"
#include "engine/objects/engine_object.h"
#include "frame/ui/board/frame_commands.h"
#include "game/app/game_app.h"
#include "game/app/game_view_hooks.h"
#include "net/protocol/protocol_records.h"
#include "platform/text/wire_reader.h"
#include "rules/rules_helpers.h"

CGameNotify::CGameNotify(CGameApp* app) : CCardGameNotify(app, app ? &app->game_info() : nullptr), game_app_(app) {}

CGameNotify::~CGameNotify() = default;

void CGameNotify::DispatchNotification(NotificationId id, const void* body, size_t size) {
  // A null body counts as empty whatever size came with it, so the length check and the handlers
  // are not misled by the caller's number.
  if (!body) size = 0;
  // A notification too short for its id is dropped here: no handler runs and nothing is recorded.
  if (!LongEnough(id, body, size)) return;
  switch (id) {
    case NOTIFY_PLAYER_STARTED: OnPlayerStarted(body, size); break;
    case NOTIFY_GAME_START: OnGameStart(body, size); break;
    case NOTIFY_GAME_OVER: OnGameOver(body, size); break;
    case NOTIFY_GAME_OVER_QUIET: OnNotify211090(); break;
    case NOTIFY_TABLE_STATE: OnTableState(body, size); break;
    case NOTIFY_PLAYER_DROPPED: OnPlayerDropped(body, size); break;
    case NOTIFY_QR_CODE:
      if (GameViewHooks* view = View()) view->ShowQRCode(body, size);
      break;
    case NOTIFY_PLAY: {
      // The view always gets a whole record: ids it did not send are -1.
      proto::PlayNotice record{};
      std::fill(std::begin(record.ids), std::end(record.ids), -1);
      // The smaller of the two sizes bounds the copy. A longer body is cut at the record's end,
      // and a shorter one overwrites only the start, leaving the prefilled values behind it.
      plat::WireReader(body, size).Bytes(&record, std::min(size, sizeof(record)));
      OnPlay(&record, sizeof(record));
      break;
    }
    case NOTIFY_PASS: OnPassNotify(body, size); break;
    case NOTIFY_GAME_MESSAGE: OnGameMessage(body, size); break;
    case NOTIFY_EXCHANGE_ACTIVITY: OnExchangeActivity(body, size); break;
    case NOTIFY_EXCHANGE_TICKET: OnExchangeTicket(body, size); break;
    case NOTIFY_VOICE_LINE:
      if (GameViewHooks* view = View()) view->OnVoiceLineNotify(body, size);
      break;
    case NOTIFY_EXTRA_INFO:
      if (GameViewHooks* view = View()) view->OnExtraInfoNotify(body, size);
      break;
    default:
      // Returning from here skips the Record call below, which serves only the ids handled in this
      // switch.
      CCardGameNotify::DispatchNotification(id, body, size);
      return;
  }
  Record(id, body, size);
}

void CGameNotify::OnGameStart(const void* body, size_t size) {
  if (!game_app_) return;
  // The playing state and the start info are both in place before the view is called, since
  // OnGameStart hands it no body and it has to look them up.
  game_app_->SetGamePlaying();
  game_app_->game_info().OnStartInfo(body, size);
  if (GameViewHooks* view = View()) view->OnGameStart();
}

void CGameNotify::OnTablePlayersTail(const void* body, size_t size) {
  // The start info comes here as the tail of another notification, so the length check made for
  // that id does not cover it. It is measured again as a game start of its own and ignored if too
  // short.
  if (!LongEnough(NOTIFY_GAME_START, body, size)) return;
  OnGameStart(body, size);
}

void CGameNotify::OnGameOver(const void* body, size_t size) {
  if (!game_app_) return;
  // Mirrors the start: the playing state ends, then the play info and the result are stored, and
  // only then does the view hear that the game is over.
  game_app_->ClearGamePlaying();
  game_app_->game_info().OnPlayInfo(body, size);
  game_app_->StoreGameResult(body, size);
  if (GameViewHooks* view = View()) view->OnGameOver();
}

void CGameNotify::OnTableState(const void* body, size_t size) {
  if (!game_app_) return;
  GameViewHooks* view = View();
  // The view is emptied before the state buffer changes and rebuilt from the new state at the end.
  // Swapping these steps would wipe what OnEnterGameInProgress had just set up.
  if (view) view->ResetGameView();
  // Copies at most one CardTableState, so a longer body cannot run past the buffer.
  std::memcpy(game_app_->GetStateBuffer(), body, std::min(size, sizeof(CardTableState)));
  if (game_app_->IsMatchRoom()) game_app_->RefreshMatchList();
  if ((view = View())) view->OnEnterGameInProgress();
}

void CGameNotify::OnForcedExitRequest(const void* body, size_t size) {
  CCardGameNotify::OnForcedExitRequest(body, size);
  const AutoGameSetting automatic = ReadAutoGameSetting();
  // The base class has already handled the request. The automatic answer follows only when the
  // automatic game is on and its agree setting is set too.
  if (!automatic.on || !automatic.agree || !game_app_) return;
  proto::ForcedExitRequest ask;
  proto::ReadPrefix(body, size, &ask);
  const int32_t asker = ask.seat.user_id;
  PrintAutoGameLine("asked to let " + game_app_->GetUserName(asker) + " leave; agreeing");
  // What the reply box's agree button sends.
  if (EngineObject* board = host()->GetNotifyFrameBoard()) {
    // The cast through uint32_t keeps the id at 32 bits: on a 64-bit build, -1 becomes
    // 0x00000000FFFFFFFF instead of being sign-extended to all ones.
    EngineEvent agree{board->GetID(), CMD_EXIT_REQUEST_ANSWER, static_cast<uintptr_t>(static_cast<uint32_t>(asker)), 1};
    board->OnEvent(&agree);
  }
}

void CGameNotify::OnGameAborted(const void* body, size_t size) {
  CCardGameNotify::OnGameAborted(body, size);
  if (!game_app_) return;
  game_app_->BringMainWindowToFront();
  proto::GameEndedNotice ended;
  proto::ReadPrefix(body, size, &ended);
  std::string name = game_app_->GetChairDisplayName(ended.chair);
  char text[512];
  // A silver_change of -500 is printed as 500. Widening comes before the minus, so -2147483648
  // prints as 2147483648. A text longer than the buffer is cut by snprintf and stays terminated.
  if (ended.forced)
    // The losses come as negative words; the lowest one has no int negation.
    std::snprintf(text, sizeof(text), "%s 已经强行退出，游戏结束。(扣除%lld两,%lld分)", name.c_str(),
                  -static_cast<long long>(ended.silver_change), -static_cast<long long>(ended.score_change));
  else
    std::snprintf(text, sizeof(text), "%s 已经离开，游戏结束。", name.c_str());
  host()->NotifyNoticeBox(text, 10, 48, "qzf抱歉");
}

void CGameNotify::OnNotify211200(const void* body, size_t size) {
  // The view gets the chat only when the body holds at least the whole head. The base handler
  // below runs either way.
  if (body && size >= sizeof(proto::ChatNoticeHead)) {
    if (GameViewHooks* view = View()) view->OnQuickChatNotify(body, size);
  }
  CCardGameNotify::OnNotify211200(body, size);
}

void CGameNotify::OnExchangeActivity(const void* body, size_t size) {
  if (!body) return;
  if (GameViewHooks* view = View()) view->OnExchangeActivity(body, size);
}

void CGameNotify::OnExchangeTicket(const void* body, size_t size) {
  proto::ExchangeNotice tickets;
  // The record is read first, so user_id is compared only after a successful read. Tickets won by
  // another user end here without a message.
  if (!proto::ReadRecord(body, size, &tickets) || !game_app_ || tickets.user_id != game_app_->GetMyUserId()) return;
  char line[256];
  std::snprintf(line, sizeof(line), " <z=qp系统通知> 恭喜您获得<c=255> %d <>张兑换券 \r\n", tickets.value);
  host()->NotifySystemMessage(line);
  if (GameViewHooks* view = View()) view->ShowTicketAward(body, size);
}
