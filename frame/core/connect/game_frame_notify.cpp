/*
 * Turns the server's notifications into changes of the table model, messages and boxes of the
 * host, and events for the table board and the bar layer. DispatchNotification is the way in: it
 * replaces a null body and picks one handler by id. Handlers that need fixed fields copy the body
 * into a record first and stop when it is too short; others read a text through Body or pass the
 * raw bytes on. The order of model and hooks matters: an arrival is seated before the hooks hear
 * of it, a departure is forwarded while the model still holds the player. Host and model are used
 * untested, hooks and engine objects are tested first.
 */
#include "frame/core/connect/game_frame_notify.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "engine/core/modules/engine_event.h"
#include "engine/core/util/format_text.h"
#include "engine/objects/markup_text_renderer.h"
#include "engine/objects/engine_object.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "frame/core/connect/frame_board_notify_hooks.h"
#include "frame/core/connect/frame_notify_host.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/app/table_state_model.h"
#include "net/protocol/protocol_records.h"
#include "net/qrx_log.h"

namespace {

// Replaces a null body, so that handlers have a real address to work with. The size given along
// with it is 0.
const uint8_t kEmptyBody[1] = {0};

// A whole notice record; false, with a log line, for a shorter body.
template <class T>
bool ReadNotice(const void* body, size_t size, NotificationId id, T* out) {
  if (proto::ReadRecord(body, size, out)) return true;
  QrxLog("notification %u: body of %zu bytes is too short", id, size);
  return false;
}

// The first `need` bytes of a notice record at least, the rest zero; false,
// with a log line, for a shorter body.
template <class T>
bool ReadNoticeHead(const void* body, size_t size, size_t need, NotificationId id, T* out) {
  if (proto::ReadAtLeast(body, size, need, out)) return true;
  QrxLog("notification %u: body of %zu bytes is too short", id, size);
  return false;
}

// The text of a notice from `offset`, never past the body's end.

class Body {
 public:
  Body(const void* data, size_t size, NotificationId id)
      : p_(static_cast<const uint8_t*>(data)), size_(size), id_(id) {}

  // The text at `offset`, up to its NUL, the body's end or `limit` bytes;
  // empty when the body ends before it.
  std::string Text(size_t offset, size_t limit = SIZE_MAX) const {
    // Tested before the subtraction below, which would wrap to a huge length for an offset past
    // the end.
    if (offset >= size_) return {};
    // With a size of 10 and an offset of 4 there is room for 6 bytes, or 3 under a limit of 3.
    // strnlen stops there, so the text needs no NUL of its own.
    size_t room = size_ - offset < limit ? size_ - offset : limit;
    const char* s = reinterpret_cast<const char*>(p_ + offset);
    return std::string(s, strnlen(s, room));
  }

 private:
  // Points into the caller's buffer, so a Body must not outlive it; the strings from Text are
  // copies and may.
  const uint8_t* p_;
  size_t size_;
  [[maybe_unused]] NotificationId id_;
};

// The most of a server's box text shown: a box taller than the screen shows
// nothing more, and costs its pictures all the same.
constexpr size_t kServerBoxMaxBytes = 1024;
constexpr uint32_t kCallColour = 32768;
constexpr uint32_t kExitAnswerColour = 2906200;
constexpr uint32_t kMatchTextColour = 0xFFFFFF;
constexpr int kMatchTextSize = 16;

}  // namespace

// The pointer is kept and used without a test by the handlers, so the host must not be null and
// must outlive this object.
CGameFrameNotify::CGameFrameNotify(FrameNotifyHost* host) : host_(host) {}

// Delivers directly: OnEvent runs before this returns. The event lives on the stack and carries
// the address of the body, so a receiver that wants either later must copy it. A null target is
// skipped, which lets callers pass the host's getters straight in.
void CGameFrameNotify::SendCommand(EngineObject* target, uint32_t code, const void* body, size_t size) {
  if (!target) return;
  EngineEvent e{0, code, reinterpret_cast<uintptr_t>(body), size};
  target->OnEvent(&e);
}

// The board hears of the notice before the bar. Each gets an event of its own, so a change one
// makes to its event does not reach the other.
void CGameFrameNotify::SendToTableAndBar(uint32_t code, const void* body, size_t size) {
  SendCommand(host_->GetNotifyTableBoard(), code, body, size);
  SendCommand(host_->GetNotifyBarLayer(), code, body, size);
}

// The same pair in reverse order, used for the member notice; the two methods are not
// interchangeable where the order of delivery counts.
void CGameFrameNotify::SendToBarAndTable(uint32_t code, const void* body, size_t size) {
  SendCommand(host_->GetNotifyBarLayer(), code, body, size);
  SendCommand(host_->GetNotifyTableBoard(), code, body, size);
}

// True while a game runs in a room whose type does not let players sit down during one.
// OnPlayerSat and OnPlayerLeft ask this before they touch the chairs.
bool CGameFrameNotify::SeatingFrozen() {
  CTableStateModel* m = host_->GetNotifyModel();
  return host_->IsNotifyGamePlaying() && !(m->GetRoomTypeFlags() & kRoomTypeSitDuringGame);
}

// Runs at most one handler, on the caller's stack. Handlers get the body as raw bytes and must
// check its size themselves.
void CGameFrameNotify::DispatchNotification(NotificationId id, const void* body, size_t size) {
  if (!body) {
    body = kEmptyBody;
    // A size that came with a null pointer is discarded, or handlers would read past the single
    // byte put in its place.
    size = 0;
  }
  switch (id) {
    case NOTIFY_SERVER_TEXT: return OnServerText(body, size);
    case NOTIFY_PLAYER_CALLED: return OnPlayerCalled(body, size);
    case NOTIFY_CHAT_MESSAGE: return OnChatMessage(body, size);
    case NOTIFY_FORCED_EXIT_REQUEST: return OnForcedExitRequest(body, size);
    case NOTIFY_EXIT_REQUEST_ANSWERED: return OnExitRequestAnswered(body, size);
    case NOTIFY_SERVER_MESSAGE_BOX: return OnServerMessageBox(body, size);
    case NOTIFY_GAME_ABORTED: return OnGameAborted(body, size);
    case NOTIFY_PLAYER_LEFT: return OnPlayerLeft(body, size);
    case NOTIFY_PLAYER_SAT: return OnPlayerSat(body, size);
    case NOTIFY_LOOKER_ON_LEFT: return OnLookerOnLeft(body, size);
    case NOTIFY_HALL_FORWARD: return OnHallForward(body, size);
    case NOTIFY_TABLE_PLAYERS: return OnTablePlayers(body, size);
    case NOTIFY_PLAYERS_UPDATE: return OnPlayersUpdate(body, size);
    case NOTIFY_GAME_END_NO_SILVER: return OnGameEndNoSilver(body, size);
    case NOTIFY_GAME_END_UNSEATED: return OnGameEndUnseated(body, size);
    case NOTIFY_GAME_END_SCORE_LOW: return OnGameEndScoreLow(body, size);
    case NOTIFY_GAME_END_SCORE_HIGH: return OnGameEndScoreHigh(body, size);
    case NOTIFY_GAME_END_PLAYER_ROUNDS: return OnGameEndPlayerRounds(body, size);
    case NOTIFY_GAME_END_TABLE_ROUNDS: return OnGameEndTableRounds(body, size);
    case NOTIFY_GAME_END_CLOSED_HOURS: return OnGameEndClosedHours(body, size);
    case NOTIFY_GAME_END_TEXT: return OnGameEndText(body, size);
    case NOTIFY_TABLE_RESULT: return OnTableResult(body, size);
    case NOTIFY_MATCH_STANDINGS: return OnMatchStandings(body, size);
    case NOTIFY_MATCH_ENDED: return OnMatchEnded(body, size);
    case NOTIFY_MATCH_RESULT: return OnMatchResultNotice(body, size);
    case NOTIFY_MATCH_BEGIN: return OnMatchBegin(body, size);
    case NOTIFY_CHAT_NOTICE: return OnNotify211200(body, size);
    case NOTIFY_MATCH_CANCELLED: return OnMatchCancelled(body, size);
    case NOTIFY_MATCH_RESERVED: return OnReservedHook(body, size);
    case NOTIFY_MATCH_SIGN_UP_OK: return OnMatchSignUpOk(body, size);
    case NOTIFY_MATCH_QUIT_OK: return OnMatchQuitOk(body, size);
    case NOTIFY_MATCH_SIGN_UP_FAILED: return OnMatchSignUpFailed(body, size);
    case NOTIFY_MATCH_QUIT_FAILED: return OnMatchQuitFailed(body, size);
    case NOTIFY_MATCH_ELIMINATION_FULL: return OnMatchEliminationFull(body, size);
    case NOTIFY_TABLES_LEFT: return OnTablesLeft(body, size);
    case NOTIFY_GAME_TIMEOUT: return OnGameTimeout(body, size);
    case NOTIFY_PLAYER_DETAIL: return OnNotify211241(body, size);
    case NOTIFY_MATCH_CLOCK: return OnMatchClock(body, size);
    case NOTIFY_MATCH_TEXT: return OnMatchText(body, size);
    case NOTIFY_ADVERT_TEXT: return OnAdvertText(body, size);
    case NOTIFY_CLOSED_BY_SERVER: return OnClosedByServer(body, size);
    case NOTIFY_PLAYER_STATE: return OnPlayerStateNotice(body, size);
    case NOTIFY_PLAYER_FLAG: return OnPlayerFlagNotice(body, size);
    case NOTIFY_PLAYER_TOTALS: return OnPlayerTotalsNotice(body, size);
    case NOTIFY_PLAYER_SILVER: return OnPlayerSilverNotice(body, size);
    case NOTIFY_PLAYER_SCORE: return OnPlayerScoreNotice(body, size);
    case NOTIFY_TABLE_PLAYERS_BY_CHAIR: return OnTablePlayersByChair(body, size);
    case NOTIFY_IDLE_ROUNDS_WARNING: return OnIdleRoundsWarning(body, size);
    case NOTIFY_MEMBER_NOTICE: return OnMemberNotice(body, size);
    case NOTIFY_PLAYER_NAMES: return OnPlayerNamesNotice(body, size);
    case NOTIFY_QR_CODE: return OnQrCodeNotice(body, size);
    case NOTIFY_PLAYER_VALUE: return OnPlayerValueNotice(body, size);
    case NOTIFY_PLAYER_VALUE_EX: return OnPlayerValueExNotice(body, size);
    case NOTIFY_LOTTERY_STATUS: return OnLottery214100(body, size);
    case NOTIFY_LOTTERY_PROGRESS: return OnLottery214101(body, size);
    case NOTIFY_LOTTERY_RESULT: return OnLottery214102(body, size);
    case NOTIFY_LOTTERY_BROADCAST: return OnLottery214103(body, size);
    case NOTIFY_TASK_AWARD_FAILED: return OnTaskAwardFailed(body, size);
    // Unknown ids are dropped without a log line.
    default: return;
  }
}

// Keeps id, length and tick of one notification, overwriting the one before. DispatchNotification
// does not call it, so whoever dispatches has to do so.
void CGameFrameNotify::OnNotifyDone(NotificationId id, const void* /*body*/, size_t size) {
  last_id_ = id;
  last_word_ = 0;
  last_length_ = size;
  last_tick_ = host_->NotifyTickCount();
}

// Chat, calls and the server's texts.

void CGameFrameNotify::OnServerText(const void* body, size_t size) {
  // An empty body produces no event at all.
  if (size) SendToTableAndBar(CMD_TABLE_NOTIFY_SERVER_TEXT, body, size);
}

void CGameFrameNotify::OnPlayerCalled(const void* body, size_t size) {
  proto::CallRequest call;
  // The record is needed just up to target_chair, since the chair is not used here; a body that
  // ends there is still accepted.
  if (!ReadNoticeHead(body, size, offsetof(proto::CallRequest, target_chair), NOTIFY_PLAYER_CALLED, &call)) return;
  const int32_t caller = call.seat.user_id, called = call.target_user_id;
  CTableStateModel* m = host_->GetNotifyModel();
  // Names are the players' own text: never mark-up in the chat line.
  host_->NotifySystemMessage(FormatText(" %s呼叫 <c=%d>%s\n", EscapeChatMarkup(m->GetUserDisplayName(caller)).c_str(),
                                        kCallColour, EscapeChatMarkup(m->GetUserDisplayName(called)).c_str()));
  // Everybody who gets the notice sees the line; the sound is for the called user alone.
  if (called == m->GetMyUserId())
    if (EngineObject* board = host_->GetNotifyFrameBoard()) board->PlaySound("SndAhoo", 1, nullptr);
}

void CGameFrameNotify::OnChatMessage(const void* body, size_t size) {
  SendCommand(host_->GetNotifyBarLayer(), CMD_CHAT_MESSAGE, body, size);
}

void CGameFrameNotify::OnNotify211200(const void* body, size_t size) {
  SendCommand(host_->GetNotifyBarLayer(), CMD_CHAT_NOTICE, body, size);
}

void CGameFrameNotify::OnServerMessageBox(const void* body, size_t size) {
  std::string text = Body(body, size, NOTIFY_SERVER_MESSAGE_BOX).Text(0);
  // The text is cut before it reaches the host. GBK characters may take two bytes, so
  // GbkPrefixLength picks the length: a plain cut at 1024 could halve the last one.
  if (text.size() > kServerBoxMaxBytes) {
    QrxLog("server message box of %zu bytes, cut to %zu", text.size(), kServerBoxMaxBytes);
    text.resize(GbkPrefixLength(text, kServerBoxMaxBytes));
  }
  host_->NotifyPlainMessageBox(text);
}

// The model keeps the text even when there is no bar to show it.
void CGameFrameNotify::OnAdvertText(const void* body, size_t size) {
  CTableStateModel* m = host_->GetNotifyModel();
  m->SetAdvertText(Body(body, size, NOTIFY_ADVERT_TEXT).Text(proto::kAdvertTextAt));
  EngineObject* bar = host_->GetNotifyBarLayer();
  if (!bar) return;
  const std::string& text = m->GetAdvertText();
  // The bar gets a heap copy, so its text does not depend on the model's string, which the next
  // advert replaces. Nothing here frees it: the copy is handed over with the event. The bar is
  // tested before the allocation, so no copy is made without a receiver. The event's size is 0,
  // and the text ends at its NUL.
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  EngineEvent e{0, CMD_ADVERT_TEXT, reinterpret_cast<uintptr_t>(copy), 0};
  bar->OnEvent(&e);
}

// Passed on even when empty, unlike the server text and the lottery notices.
void CGameFrameNotify::OnMemberNotice(const void* body, size_t size) {
  SendToBarAndTable(CMD_MEMBER_NOTICE, body, size);
}

void CGameFrameNotify::OnQrCodeNotice(const void* body, size_t size) {
  SendCommand(host_->GetNotifyTableBoard(), CMD_TABLE_NOTIFY_QR_CODE, body, size);
}

// The lottery notices and the failed task award work alike: an empty body is dropped, any other
// goes unread to the table board and then to the bar layer.
void CGameFrameNotify::OnLottery214100(const void* body, size_t size) {
  if (size) SendToTableAndBar(CMD_TABLE_NOTIFY_LOTTERY_STATUS, body, size);
}
void CGameFrameNotify::OnLottery214101(const void* body, size_t size) {
  if (size) SendToTableAndBar(CMD_TABLE_NOTIFY_LOTTERY_PROGRESS, body, size);
}
void CGameFrameNotify::OnLottery214102(const void* body, size_t size) {
  if (size) SendToTableAndBar(CMD_TABLE_NOTIFY_LOTTERY_RESULT, body, size);
}
void CGameFrameNotify::OnLottery214103(const void* body, size_t size) {
  if (size) SendToTableAndBar(CMD_TABLE_NOTIFY_LOTTERY_BROADCAST, body, size);
}
void CGameFrameNotify::OnTaskAwardFailed(const void* body, size_t size) {
  if (size) SendToTableAndBar(CMD_TABLE_NOTIFY_TASK_AWARD_FAILED, body, size);
}

// Forced exits, the end of the connection and the hall.

void CGameFrameNotify::OnForcedExitRequest(const void* body, size_t size) {
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ShowQuitReplyBox(body, size);
}

void CGameFrameNotify::OnExitRequestAnswered(const void* body, size_t size) {
  proto::SeatArgsRequest answer;
  // A body that ends before zero24 is enough, as seat, `a` and `b` are all that is used.
  if (!ReadNoticeHead(body, size, offsetof(proto::SeatArgsRequest, zero24), NOTIFY_EXIT_REQUEST_ANSWERED, &answer))
    return;
  const int32_t answerer = answer.seat.user_id, asker = answer.a, agreed = answer.b;
  CTableStateModel* m = host_->GetNotifyModel();
  host_->NotifySystemMessage(FormatText(" <c=%d>%s%s%s的退出请求 \r\n", kExitAnswerColour,
                                        EscapeChatMarkup(m->GetUserName(answerer)).c_str(), agreed ? "答应" : "拒绝",
                                        EscapeChatMarkup(m->GetUserName(asker)).c_str()));
  // A refusal sets forced_exit_tick back to 0; consent leaves it as it is. The game info may be
  // absent.
  if (!agreed)
    if (CGameInfoBase* info = host_->GetNotifyGameInfo()) info->forced_exit_tick = 0;
}

// The body is not read. Closing on leave is switched off and the wait tip hidden before the
// connection is closed.
void CGameFrameNotify::OnGameAborted(const void* /*body*/, size_t /*size*/) {
  host_->NotifySetCloseOnLeave(0);
  host_->NotifyHideWaitTip();
  host_->NotifyCloseConnection();
}

void CGameFrameNotify::OnClosedByServer(const void* body, size_t size) {
  host_->NotifyCloseConnection();
  std::string text = Body(body, size, NOTIFY_CLOSED_BY_SERVER).Text(proto::kClosedTextAt);
  std::string title, message = text;
  // The first bar parts title and message: "A|B|C" gives the title "A" and the message "B|C".
  // Without a bar the title is empty and the whole text is the message.
  if (size_t bar = text.find('|'); bar != std::string::npos) {
    title = text.substr(0, bar);
    message = text.substr(bar + 1);
  }
  host_->NotifyTextBox(title, message, 1, 60, 1, nullptr, "查看成绩", "退出");
}

void CGameFrameNotify::OnHallForward(const void* body, size_t size) {
  proto::HallForwardNotice forward;
  if (!ReadNotice(body, size, NOTIFY_HALL_FORWARD, &forward)) return;
  host_->NotifyHallForward(forward.value);
}

// Seats and tables.

void CGameFrameNotify::OnPlayerSat(const void* body, size_t size) {
  // While the seats are frozen an arrival is dropped whole, before its body is looked at.
  if (SeatingFrozen()) return;
  WirePlayerRecord wire;
  if (size < sizeof(wire)) {
    QrxLog("notification %u: body of %zu bytes is too short", NOTIFY_PLAYER_SAT, size);
    return;
  }
  // Copied out, because the body is plain bytes with no promise of alignment for the record's
  // fields.
  std::memcpy(&wire, body, sizeof(wire));
  // A record without a positive user id names nobody and must not take a chair.
  if (wire.user_id <= 0) return;
  CTableStateModel* m = host_->GetNotifyModel();
  const PlayerRecord* seated = m->GetChairPlayer(wire.chair);
  // A copy, not the pointer: seating may overwrite the very record that `seated` points to, and
  // the comparison below would then compare it with itself.
  const std::optional<PlayerRecord> before = seated ? std::optional<PlayerRecord>(*seated) : std::nullopt;
  int chair = m->SeatWirePlayer(wire);
  // A negative chair means the model did not seat the player, so there is nothing to announce.
  if (chair < 0) return;
  // The same record again (a server that repeats itself) is no new arrival:
  // nothing to redraw and no second line in the chat.
  const PlayerRecord* now = m->GetChairPlayer(chair);
  // Compares whole records byte by byte, so a single changed field is enough for the arrival to be
  // forwarded. An arrival at a chair that was empty has no `before` and goes on as well.
  if (before && now && std::memcmp(&*before, now, sizeof(PlayerRecord)) == 0) return;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ForwardPlayerEntered(*now);
}

// Takes a player off a chair in a fixed order: find and copy the record, show a box if the own
// chair is concerned, tell the hooks, clear the chair, and end the own game last.
void CGameFrameNotify::OnPlayerLeft(const void* body, size_t size) {
  proto::PlayerLeftNotice notice{};
  if (!ReadNotice(body, size, NOTIFY_PLAYER_LEFT, &notice)) return;
  const int32_t user = notice.user_id, chair = notice.chair, table = notice.table_number, agreed = notice.agreed;
  CTableStateModel* m = host_->GetNotifyModel();
  // The user's own agreed leave ends the user's game: it is taken while the
  // game runs, or the window would stay on a table that plays on without it.
  const bool own_agreed = agreed && !m->IsLookOn() && user == m->GetMyUserId() && chair == m->GetMyChairNo();
  if (SeatingFrozen() && !own_agreed) return;
  // User, chair and table are all handed to the lookup. If it finds nobody, neither the model nor
  // the screen changes.
  const PlayerRecord* found = m->FindLeavingPlayer(user, chair, table);
  if (!found) return;
  // Copied so that the hooks work on a record that stays whole whatever happens to the model's
  // own.
  PlayerRecord leaving = *found;
  // For a watcher this is the chair being watched, so its player's leaving ends the watching. A
  // seated user gets a box just when the others agreed to the leave.
  if (chair == m->GetMyChairNo()) {
    if (m->IsLookOn())
      NoticeBox(FormatText("%s 已经离开，旁观结束。", EscapePanelMarkup(m->GetChairDisplayName(chair)).c_str()), 10, 48,
                "qzf抱歉");
    else if (agreed)
      NoticeBox("其他玩家同意您退出游戏！", 10, 48, "qzf胜利");
  }
  // Comes before LeaveChair, so the hooks can still find the player in the model.
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ForwardPlayerLeft(leaving);
  m->LeaveChair(user, chair, table);
  // Last, so the chair is already empty when the host learns that the own leave was agreed.
  if (own_agreed) host_->NotifyOwnLeaveAgreed();
}

// Same order as OnPlayerLeft: copy, hooks, then the model. Frozen seats are not asked about,
// because a watcher's going does not change the game; an unknown user is ignored.
void CGameFrameNotify::OnLookerOnLeft(const void* body, size_t size) {
  proto::UserNotice notice{};
  if (!ReadNotice(body, size, NOTIFY_LOOKER_ON_LEFT, &notice)) return;
  const int32_t user = notice.user_id;
  CTableStateModel* m = host_->GetNotifyModel();
  const PlayerRecord* found = m->FindPlayer(user);
  if (!found) return;
  PlayerRecord leaving = *found;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ForwardLookerOnLeft(leaving);
  m->ClearPlayerRecord(user);
}

// Loads the whole table by user id. If the model refuses the body, the hooks hear nothing and the
// tail is not looked at.
void CGameFrameNotify::OnTablePlayers(const void* body, size_t size) {
  CTableStateModel* m = host_->GetNotifyModel();
  if (!m->LoadTablePlayersById(body, size)) return;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ForwardTableAssigned();
  // The model took the count within the chairs and checked that its records are there.
  size_t players = static_cast<size_t>(m->GetPlayerCount());
  // The tail starts after the head and one wire record for each player, so with 4 players it
  // follows the fourth record.
  size_t tail = sizeof(proto::TablePlayersHead) + sizeof(WirePlayerRecord) * players;
  // Keeps `size - tail` from wrapping to a huge length when the records would reach past the body.
  if (tail > size) tail = size;
  OnTablePlayersTail(static_cast<const uint8_t*>(body) + tail, size - tail);
}

// Gets whatever follows the player records and does nothing with it.
void CGameFrameNotify::OnTablePlayersTail(const void* /*body*/, size_t /*size*/) {}

// Reports a changed table, where OnTablePlayers reports an assigned one; no tail is handled here.
void CGameFrameNotify::OnTablePlayersByChair(const void* body, size_t size) {
  if (!host_->GetNotifyModel()->LoadTablePlayersByChair(body, size)) return;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ForwardTableChanged();
}

void CGameFrameNotify::OnPlayersUpdate(const void* body, size_t size) {
  host_->GetNotifyModel()->ApplyPlayersUpdate(body, size);
}

void CGameFrameNotify::OnTableResult(const void* body, size_t size) {
  // A match's table: outside a match room it would rewrite the room, the
  // table and the players with records that are not theirs.
  if (!host_->GetNotifyModel()->IsMatchRoom()) {
    QrxLog("notification %u outside a match room, dropped", NOTIFY_TABLE_RESULT);
    return;
  }
  // A refused result stops everything: the hooks see no turn start and the game is not marked as
  // running.
  if (!host_->GetNotifyModel()->ApplyTableResult(body, size)) return;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->OnEliminationTurnStart();
  host_->SetNotifyGamePlaying();
}

// The model decides: just an answer of 1 sends the notice on to board and bar, so after any other
// answer, or with an empty body, they hear nothing.
void CGameFrameNotify::OnPlayerStateNotice(const void* body, size_t size) {
  if (size && host_->GetNotifyModel()->SetPlayerState(body, size) == 1)
    SendToTableAndBar(CMD_TABLE_NOTIFY_PLAYER_STATE, body, size);
}

// Follows the rule of OnPlayerStateNotice, with the flag bit in place of the state.
void CGameFrameNotify::OnPlayerFlagNotice(const void* body, size_t size) {
  if (size && host_->GetNotifyModel()->SetPlayerFlagBit(body, size) == 1)
    SendToTableAndBar(CMD_TABLE_NOTIFY_PLAYER_FLAG, body, size);
}

// From here to OnPlayerNamesNotice the notices go to the model alone. No event or hook follows,
// and the handlers leave the size for the model to judge.
void CGameFrameNotify::OnPlayerTotalsNotice(const void* body, size_t size) {
  host_->GetNotifyModel()->ApplyPlayerTotals(body, size);
}
void CGameFrameNotify::OnPlayerSilverNotice(const void* body, size_t size) {
  host_->GetNotifyModel()->SetPlayerSilver(body, size);
}
void CGameFrameNotify::OnPlayerScoreNotice(const void* body, size_t size) {
  host_->GetNotifyModel()->SetPlayerScore(body, size);
}
void CGameFrameNotify::OnPlayerValueNotice(const void* body, size_t size) {
  host_->GetNotifyModel()->SetPlayerValue(body, size);
}
void CGameFrameNotify::OnPlayerValueExNotice(const void* body, size_t size) {
  host_->GetNotifyModel()->SetPlayerValueEx(body, size);
}
void CGameFrameNotify::OnPlayerNamesNotice(const void* body, size_t size) {
  host_->GetNotifyModel()->SetPlayerNames(body, size);
}

void CGameFrameNotify::OnIdleRoundsWarning(const void* body, size_t size) {
  proto::IdleRoundsNotice idle;
  if (!ReadNotice(body, size, NOTIFY_IDLE_ROUNDS_WARNING, &idle)) return;
  const int32_t user = idle.user_id, chair = idle.chair, rounds = idle.count;
  CTableStateModel* m = host_->GetNotifyModel();
  // The warning is for the user of this frame, in the chair held now: a watcher, another player's
  // id or a chair since left shows nothing.
  if (m->IsLookOn() || user != m->GetMyUserId() || chair != m->GetMyChairNo()) return;
  NoticeBox(FormatText("您已经连续%d局未参与本桌游戏了，请您换张桌子！", rounds), 5, 1, nullptr);
}

// The end of a table's games.

void CGameFrameNotify::NoticeBox(const std::string& text, int seconds, int style, const char* face) {
  // Without a main window the box is dropped, not kept for later.
  if (host_->HasMainWindow()) host_->NotifyNoticeBox(text, seconds, style, face);
}

// Shared by the endings that name one player. `format` must hold exactly one %s, which takes the
// name; the name is escaped, or mark-up typed into it would act in the box.
void CGameFrameNotify::NoticeOfUser(const void* body, size_t size, NotificationId id, const char* format) {
  proto::UserNotice notice;
  if (!ReadNotice(body, size, id, &notice)) return;
  NoticeBox(FormatText(format, EscapePanelMarkup(host_->GetNotifyModel()->GetUserName(notice.user_id)).c_str()), 5, 1,
            nullptr);
}

void CGameFrameNotify::OnGameEndNoSilver(const void* body, size_t size) {
  NoticeOfUser(body, size, NOTIFY_GAME_END_NO_SILVER, "%s的银子不够了，这一桌游戏结束。");
}

void CGameFrameNotify::OnGameEndUnseated(const void* /*body*/, size_t /*size*/) {
  NoticeBox("有玩家未入座，游戏结束。", 5, 1, nullptr);
}

void CGameFrameNotify::OnGameEndScoreLow(const void* body, size_t size) {
  NoticeOfUser(body, size, NOTIFY_GAME_END_SCORE_LOW, "%s的积分不够了，这一桌游戏结束。");
}

void CGameFrameNotify::OnGameEndScoreHigh(const void* body, size_t size) {
  NoticeOfUser(body, size, NOTIFY_GAME_END_SCORE_HIGH, "%s的积分超出限制，这一桌游戏结束。");
}

// Has two values to print, so it cannot use NoticeOfUser, and escapes the name itself. The box
// stays for 30 seconds instead of 5.
void CGameFrameNotify::OnGameEndPlayerRounds(const void* body, size_t size) {
  proto::PlayerRoundsNotice notice;
  if (!ReadNotice(body, size, NOTIFY_GAME_END_PLAYER_ROUNDS, &notice)) return;
  const int32_t user = notice.user_id, rounds = notice.rounds;
  NoticeBox(FormatText("%s的总局数超出限制(%d局)，这一桌游戏结束。",
                       EscapePanelMarkup(host_->GetNotifyModel()->GetUserName(user)).c_str(), rounds),
            30, 1, nullptr);
}

void CGameFrameNotify::OnGameEndTableRounds(const void* body, size_t size) {
  proto::CountNotice notice;
  if (!ReadNotice(body, size, NOTIFY_GAME_END_TABLE_ROUNDS, &notice)) return;
  NoticeBox(FormatText("这一桌的局数超出限制(%d局)，游戏结束。", notice.count), 30, 1, nullptr);
}

void CGameFrameNotify::OnGameEndClosedHours(const void* body, size_t size) {
  proto::ClosedHoursNotice hours;
  if (!ReadNotice(body, size, NOTIFY_GAME_END_CLOSED_HOURS, &hours)) return;
  int32_t n = hours.count;
  std::string text = "已超出限定时间，不能继续游戏。";
  // A count of zero or less shows the first sentence alone.
  if (n > 0) {
    // More periods than the body has room for: the ones it holds.
    if (n > proto::kClosedHoursPeriods) n = proto::kClosedHoursPeriods;
    text += "下列时间段开放：\r\n\r\n";
    for (int i = 0; i < n; ++i) {
      const int32_t start = hours.starts[i], end = hours.ends[i];
      // Times are packed as hour times 100 plus minute: 930 prints as 9点30分 and 2205 as 22点05分,
      // the minutes padded to two digits.
      text += FormatText("%d点%02d分 ~ %d点%02d分\r\n", start / 100, start % 100, end / 100, end % 100);
    }
  }
  NoticeBox(text, 60, 1, nullptr);
}

void CGameFrameNotify::OnGameEndText(const void* body, size_t size) {
  NoticeBox(Body(body, size, NOTIFY_GAME_END_TEXT).Text(proto::kGameEndTextAt), 60, 1, nullptr);
}

void CGameFrameNotify::OnGameTimeout(const void* /*body*/, size_t /*size*/) {
  host_->NotifySystemMessage(" <z=qp系统通知>#r 游戏超时，本局结束!\r\n");
}

// Matches.

void CGameFrameNotify::OnMatchStandings(const void* body, size_t size) {
  // Sorting follows an accepted body alone, so a refused one leaves the standings in their old
  // order.
  CTableStateModel* m = host_->GetNotifyModel();
  if (!m->ApplyMatchStandings(body, size)) return;
  m->SortMatchStandings();
}

// The state changes and the bar is told to stop its clock before the hooks get the body, so they
// already find the model in its new state.
void CGameFrameNotify::OnMatchEnded(const void* body, size_t size) {
  host_->GetNotifyModel()->SetMatchState(600);
  SendCommand(host_->GetNotifyBarLayer(), CMD_MATCH_CLOCK_STOP, nullptr, 0);
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->QueueMatchEnd(body, size);
}

void CGameFrameNotify::OnMatchResultNotice(const void* body, size_t size) {
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->QueueMatchResult(body, size);
}

// The state is set first here too, so hooks->OnMatchBegin runs with 500 in the model.
void CGameFrameNotify::OnMatchBegin(const void* body, size_t size) {
  host_->GetNotifyModel()->SetMatchState(500);
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->OnMatchBegin(body, size);
}

void CGameFrameNotify::OnMatchCancelled(const void* /*body*/, size_t /*size*/) {
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->OnMatchCancelled();
}

// Reached through NOTIFY_MATCH_RESERVED; the notification has no effect, just as an unknown id has
// none.
void CGameFrameNotify::OnReservedHook(const void* /*body*/, size_t /*size*/) {}

// Guard for the answers to signing up and quitting: true in a match room, otherwise false with a
// log line. The log names the id, so callers must pass their own.
bool CGameFrameNotify::InMatchRoom(NotificationId id) {
  if (host_->GetNotifyModel()->IsMatchRoom()) return true;
  QrxLog("notification %u is for a match room: ignored in this room", id);
  return false;
}

void CGameFrameNotify::OnMatchSignUpOk(const void* /*body*/, size_t /*size*/) {
  // Each answer sends the match entry again.
  if (!InMatchRoom(NOTIFY_MATCH_SIGN_UP_OK)) return;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->OnSignUpConfirmed();
}

void CGameFrameNotify::OnMatchQuitOk(const void* /*body*/, size_t /*size*/) {
  if (!InMatchRoom(NOTIFY_MATCH_QUIT_OK)) return;
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->OnMatchQuitConfirmed();
}

// Shows a text in the colour and size shared by the match messages. Without hooks it is lost.
void CGameFrameNotify::MatchSystemText(const std::string& text) {
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks())
    hooks->ShowSystemText(text, kMatchTextColour, kMatchTextSize);
}

// Text is empty both when the server sent none and when the body ends before the text's offset;
// either way the user sees the standard sentence.
void CGameFrameNotify::OnMatchSignUpFailed(const void* body, size_t size) {
  std::string text = Body(body, size, NOTIFY_MATCH_SIGN_UP_FAILED).Text(proto::kMatchFailedTextAt);
  MatchSystemText(text.empty() ? "报名失败,请重试!" : text);
}

// Same fallback as for a failed sign-up, with its own sentence.
void CGameFrameNotify::OnMatchQuitFailed(const void* body, size_t size) {
  std::string text = Body(body, size, NOTIFY_MATCH_QUIT_FAILED).Text(proto::kMatchFailedTextAt);
  MatchSystemText(text.empty() ? "退赛失败,请重试!" : text);
}

// Has no fallback: an empty text is passed on as it is.
void CGameFrameNotify::OnMatchText(const void* body, size_t size) {
  MatchSystemText(Body(body, size, NOTIFY_MATCH_TEXT).Text(proto::kMatchTextAt));
}

void CGameFrameNotify::OnMatchEliminationFull(const void* body, size_t size) {
  proto::CountNotice notice;
  if (!ReadNotice(body, size, NOTIFY_MATCH_ELIMINATION_FULL, &notice)) return;
  const int32_t places = notice.count;
  host_->NotifySystemMessage(FormatText(
      " <z=qp系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前%d名晋级者。\r\n", places));
}

void CGameFrameNotify::OnTablesLeft(const void* body, size_t size) {
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->ShowTablesLeft(body, size);
}

void CGameFrameNotify::OnNotify211241(const void* body, size_t size) {
  if (FrameBoardNotifyHooks* hooks = host_->GetNotifyBoardHooks()) hooks->OnNotify211241(body, size);
}

void CGameFrameNotify::OnMatchClock(const void* body, size_t size) {
  proto::CountNotice notice;
  if (!ReadNotice(body, size, NOTIFY_MATCH_CLOCK, &notice)) return;
  const int32_t clock = notice.count;
  // The event carries the clock value itself in the field that elsewhere holds an address, so a
  // receiver must not follow it. The step through uint32_t keeps a negative number from being
  // sign-extended on 64-bit platforms: -1 arrives as 0xFFFFFFFF.
  EngineEvent e{0, CMD_MATCH_SIGN_UP_COUNT, static_cast<uintptr_t>(static_cast<uint32_t>(clock)), 0};
  // Board and bar get the same event object in turn, so anything the board changes in it is what
  // the bar sees.
  if (EngineObject* table = host_->GetNotifyTableBoard()) table->OnEvent(&e);
  if (EngineObject* bar = host_->GetNotifyBarLayer()) bar->OnEvent(&e);
}
