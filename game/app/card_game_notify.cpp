/*
 * Takes a notification's id and body, drops a body that is too short, and routes the rest by id.
 * DispatchNotification tries the card game's own switch first: an id found there runs its handler,
 * which may update the game data before it tells the table view, and the notification is then
 * offered to the replay recorder. Other ids go on to the frame's dispatcher. OnNotifyDone
 * separately keeps the state that GetLastNotifyState hands to a failure report.
 */
#include "game/app/card_game_notify.h"

#include "game/app/card_game_app.h"
#include "game/app/game_info.h"
#include "game/app/game_view_hooks.h"
#include "game/frame/qr_code_module.h"
#include "net/protocol/protocol_records.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/text/wire_reader.h"

namespace {

struct MinimumSize {
  NotificationId id;
  size_t size;
};

// What each handler reads of its body (the last word it reads, or the record
// it copies whole).
constexpr MinimumSize kMinimumSizes[] = {
    {NOTIFY_PLAYER_STARTED, sizeof(proto::SeatWords)},
    {NOTIFY_GAME_ABORTED, sizeof(proto::GameEndedNotice)},
    {NOTIFY_GAME_START, sizeof(CardStartInfo)},
    {NOTIFY_GAME_OVER, sizeof(CardPlayInfo)},
    {NOTIFY_TABLE_STATE, sizeof(CardTableState)},
    {NOTIFY_PLAYER_DROPPED, sizeof(proto::UserNotice)},
    {NOTIFY_NEXT_TURN, sizeof(proto::TurnNotice)},
    {NOTIFY_PLAY, sizeof(proto::ThrowRecordHead)},
    {NOTIFY_PASS, offsetof(proto::PassNoticeRecord, zero36)},  // the last words may be left out
    {NOTIFY_GAME_MESSAGE, sizeof(GameMessageHeader)},
    {NOTIFY_SEE_CARDS_REQUEST, offsetof(proto::SeeCardsAskNotice, zero4)},
    {NOTIFY_SEE_CARDS_ANSWER, offsetof(proto::SeatArgsRequest, zero24)},
    {NOTIFY_HAND_SHOWN, sizeof(proto::HandShownHead)},
    {NOTIFY_QR_CODE, QRCodeNotice::kAddressOffset},
    {NOTIFY_EXCHANGE_ACTIVITY, sizeof(proto::ExchangeNotice)},
    {NOTIFY_EXCHANGE_TICKET, sizeof(proto::ExchangeNotice)},
    {NOTIFY_VOICE_LINE, sizeof(proto::VoiceLineNotice)},
    {NOTIFY_EXTRA_INFO, sizeof(proto::ExtraInfoNotice)},
};

}  // namespace

CCardGameNotify::CCardGameNotify(CCardGameApp* app, CGameInfo* info)
    : CGameFrameNotify(app), app_(app), info_(info) {}

CCardGameNotify::~CCardGameNotify() = default;

// An id without a row gets 0, so even an empty body passes for it. NOTIFY_TABLE_EMPTIED and
// NOTIFY_PLAY_PHASE_START are such ids, although their handlers are in this class.
size_t CCardGameNotify::MinimumBodySize(NotificationId id) {
  for (const MinimumSize& m : kMinimumSizes)
    if (m.id == id) return m.size;
  return 0;
}

bool CCardGameNotify::LongEnough(NotificationId id, const void* body, size_t size) {
  size_t need = MinimumBodySize(id);
  // A null body counts as 0 bytes whatever `size` says, so it passes only where nothing is needed.
  if ((body ? size : 0) >= need) return true;
  QrxLog("notification %u dropped: %zu bytes, %zu needed", static_cast<unsigned>(id), body ? size : 0, need);
  return false;
}

GameViewHooks* CCardGameNotify::View() { return app_ ? app_->GetGameView() : nullptr; }

void CCardGameNotify::Record(NotificationId id, const void* body, size_t size) {
  // A replay run records nothing, so notifications played back are not recorded a second time.
  if (!app_ || app_->IsReplayMode() || !app_->IsRecordingEnabled()) return;
  if (GameViewHooks* view = View()) view->RecordNotification(id, body, size);
}

bool CCardGameNotify::DispatchCardGame(NotificationId id, const void* body, size_t size) {
  switch (id) {
    case NOTIFY_PLAYER_STARTED: OnPlayerStarted(body, size); break;
    case NOTIFY_PLAYER_DROPPED: OnPlayerDropped(body, size); break;
    case NOTIFY_TABLE_EMPTIED: OnTableEmptied(); break;
    case NOTIFY_NEXT_TURN: OnNextTurn(body, size); break;
    case NOTIFY_PLAY_PHASE_START: OnPlayPhaseStart(body, size); break;
    case NOTIFY_PLAY: OnPlay(body, size); break;
    case NOTIFY_PASS: OnPassNotify(body, size); break;
    case NOTIFY_GAME_MESSAGE: OnGameMessage(body, size); break;
    case NOTIFY_SEE_CARDS_REQUEST: OnSeeCardsRequest(body, size); break;
    case NOTIFY_SEE_CARDS_ANSWER: OnSeeCardsAnswer(body, size); break;
    case NOTIFY_HAND_SHOWN: OnHandShown(body, size); break;
    default: return false;
  }
  // Reached after the handler, also when that handler returned early: a see-cards request the
  // user's setting turns away is still offered to the recorder.
  Record(id, body, size);
  return true;
}

void CCardGameNotify::DispatchNotification(NotificationId id, const void* body, size_t size) {
  // Keeps the length in step with a null body for everything below, the frame's dispatcher and the
  // recorder included.
  if (!body) size = 0;
  if (!LongEnough(id, body, size)) return;
  // True means the id was dealt with and recorded here, so the frame's switch must not see it as
  // well.
  if (DispatchCardGame(id, body, size)) return;
  CGameFrameNotify::DispatchNotification(id, body, size);
  // A match game's recording begins with its table's results, which are the
  // frame's: offered once the frame holds them.
  if (id == NOTIFY_TABLE_RESULT) Record(id, body, size);
}

void CCardGameNotify::OnNotifyDone(NotificationId id, const void* body, size_t size) {
  CGameFrameNotify::OnNotifyDone(id, body, size);
  last_.last_id = id;
  GameMessageHeader head;
  // The field `zero` carries the message id of a game message. It is 0 for other notifications and
  // for a game message whose header could not be read.
  last_.zero = id == NOTIFY_GAME_MESSAGE && proto::ReadRecord(body, size, &head) ? head.message_id : 0;
  last_.last_length = static_cast<int32_t>(size);
  last_.last_tick = plat::GetTickCount();
}

void CCardGameNotify::OnPlayersUpdate(const void* body, size_t size) { CGameFrameNotify::OnPlayersUpdate(body, size); }

void CCardGameNotify::OnPlayerStarted(const void* body, size_t size) {
  // The ready mark is set before the view is told, so a view that looks at the chair's mark during
  // the call finds it set.
  if (info_) info_->SetChairReady(body, size);
  proto::SeatWords seat;
  if (!proto::ReadRecord(body, size, &seat)) return;
  if (GameViewHooks* view = View()) view->OnPlayerStarted(seat.chair);
}

void CCardGameNotify::OnGameMessage(const void* body, size_t size) {
  if (GameViewHooks* view = View()) view->OnGameMessage(body, size);
}

void CCardGameNotify::OnPlayerDropped(const void* body, size_t size) {
  proto::UserNotice dropped;
  if (!proto::ReadRecord(body, size, &dropped)) return;
  if (GameViewHooks* view = View()) view->OnPlayerDropped(dropped.user_id);
}

void CCardGameNotify::OnSeeCardsRequest(const void* body, size_t size) {
  // With the reject setting on, the request ends here: the view is not told and no answer is sent
  // from this handler.
  if (!app_ || app_->IsRejectCardViewAsk()) return;
  proto::SeeCardsAskNotice ask;
  // The size check asks only for the bytes up to `zero4`, so the body may end before the whole
  // record does; hence a prefix read and not ReadRecord.
  proto::ReadPrefix(body, size, &ask);
  if (app_->GetUserValue164(ask.asker_user_id) != 0) return;
  if (GameViewHooks* view = View()) view->OnSeeCardsRequest(body, size);
}

void CCardGameNotify::OnSeeCardsAnswer(const void* body, size_t size) {
  if (GameViewHooks* view = View()) view->OnSeeCardsAnswer(body, size);
}

void CCardGameNotify::OnHandShown(const void* body, size_t size) {
  if (GameViewHooks* view = View()) view->OnHandShown(body, size);
}

void CCardGameNotify::OnPassNotify(const void* body, size_t size) {
  if (GameViewHooks* view = View()) view->OnPassNotify(body, size);
}

void CCardGameNotify::OnPlay(const void* body, size_t size) {
  if (GameViewHooks* view = View()) view->OnPlay(body, size);
}

void CCardGameNotify::OnNextTurn(const void* body, size_t size) {
  if (GameViewHooks* view = View()) view->OnNextTurn(body, size);
}

void CCardGameNotify::OnPlayPhaseStart(const void* body, size_t size) {
  // Set before the view is called, so that IsPlaying already answers 1 while the view handles the
  // phase start.
  if (info_) info_->SetStateWord(kStatePlayPhase);
  if (GameViewHooks* view = View()) view->OnPlayPhaseStart(body, size);
}

void CCardGameNotify::OnTableEmptied() {
  // While a game is being played the view is not told that the table emptied.
  if (app_ && app_->IsGamePlaying()) return;
  if (GameViewHooks* view = View()) view->OnTableEmptied();
}
