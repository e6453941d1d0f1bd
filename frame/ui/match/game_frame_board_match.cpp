// The frame board's match display and waiting panel: the entry replies and
// match states, signing up and giving up, the countdown to the start, the
// start show, the tables still playing, the start of each game, the end of
// the match and its result dialog.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/deferred_message_object.h"
#include "engine/objects/picture.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/match/match_services.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/board/table_board_base.h"
#include "platform/text/wire_reader.h"

namespace {

// Match states are compared as ordered numbers: 550 counts as started yet still lets the
// tables-left notice through, while 600 and above stops that too.
constexpr int kMatchStarted = 500;
constexpr int kMatchLateStage = 600;
// Offsets handed to GetMatchRecordWord, so they must follow the layout of the match record.
constexpr size_t kFeeTypeOffset = 1232;
constexpr size_t kFeeAmountOffset = 1236;
// Sizes of the queued copies. PaddedCopy cuts or fills a body to exactly this many bytes.
constexpr size_t kMatchEndCopy = 40;
constexpr size_t kMatchResultCopy = 224;
constexpr uint32_t kButtonAgainMs = 5000;
constexpr uint32_t kWashTurnMs = 2000;
constexpr uint32_t kStartCheckMs = 15000;
constexpr uint32_t kWelcomeColour = 527845, kNeedColour = 16711680;
// Colour key shared by the dialog canvas and the reward text's face, so unpainted parts of both
// drop out.
constexpr uint32_t kDialogKey = 0xFF00FF;
constexpr uint32_t kDialogLinks = 0x1BC0EB;
constexpr uint32_t kAwardColour = 65535, kRankPointsColour = 16776960;
// Used as the reward view's line limit.
constexpr int kResultTextCells = 30;


CTableStateModel* Model() { return GetMatchServices().GetModel(); }

// Without a model the state is 0, which reads as not started.
int MatchState() {
  const CTableStateModel* m = Model();
  return m ? m->GetMatchState() : 0;
}

bool MatchStarted() { return MatchState() >= kMatchStarted; }

// A copy of at most `n` bytes of a body, zero-filled to `n`, for the queue.
std::string PaddedCopy(const void* body, size_t size, size_t n) {
  // For a 24-byte body and n = 40, the last 16 bytes stay zero; a longer body is cut at n. A null
  // body gives all zeros, so whoever handles the queued message still gets n bytes.
  std::string copy(n, '\0');
  if (body) std::memcpy(copy.data(), body, std::min(size, n));
  return copy;
}

}  // namespace

// The shown copy is updated even when the text object does not exist, so it holds the latest value
// and not proof that it is on screen.
void GameFrameBoard::SetImageText(ImageTextObject* text, const std::string& value, std::string* shown) {
  if (shown) *shown = value;
  if (text) text->SetText(value.c_str());
}

// ---- Entry replies

void GameFrameBoard::SendEnterCommand(uint32_t code) {
  // The event lives on the stack and is delivered by direct calls, the table board first and the
  // system bar layer second.
  EngineEvent e{0, code, 0, 0};
  if (table_board_) table_board_->OnEvent(&e);
  if (system_bar_layer_) system_bar_layer_->OnEvent(&e);
}

void GameFrameBoard::OnEnterWaiting() {
  // The idle limit is loaded before the board hears that waiting has begun.
  if (auto* table = dynamic_cast<TableBoardBase*>(table_board_)) table->LoadIdleLimit();
  SendEnterCommand(CMD_ENTER_WAITING);
}

void GameFrameBoard::OnEnterPlaying() { SendEnterCommand(CMD_ENTER_PLAYING); }

void GameFrameBoard::OnEnterWithState() { SendEnterCommand(CMD_ENTER_WITH_STATE); }

// ---- Match states

void GameFrameBoard::ShowStatePicture(const char* image, bool closes) {
  if (!waiting_picture_) return;
  // Ends whatever animation the previous state left on the picture, so it cannot go on running
  // over the new image.
  CancelObjectActions(waiting_picture_->GetID());
  ImageDesc d;
  GetImageDesc(&d, image, 0);
  waiting_picture_->SetImageDesc(&d, 1);
  ShowAndRefresh(waiting_picture_, true);
  StartFrameAnimation(waiting_picture_, 0, -1, 0, 0, nullptr);
  if (!closes) return;
  // A closing state ends the frame by itself: the quit command is sent to this board after
  // match_notice_seconds_, so 5 would mean a wait of 5000 ms.
  EngineEvent close{GetID(), CMD_FRAME_QUIT_OK, 0, 0};
  StartWait(static_cast<uint32_t>(match_notice_seconds_) * 1000u, &close);
}

// Puts the button under the waiting picture and the fee to its right. Callers show the state
// picture first, because the button's position is taken from the picture's bottom edge.
void GameFrameBoard::ShowSignUpButton(int fee_gap) {
  if (!sign_up_button_ || !waiting_picture_) return;
  sign_up_button_->Enable(1);
  sign_up_button_->Show();
  sign_up_button_->MoveTo(waiting_picture_->GetX(), waiting_picture_->GetBottom() + sign_up_button_->GetHeight());
  sign_up_button_->Refresh();
  const CTableStateModel* m = Model();
  const int32_t amount = m ? m->GetMatchRecordWord(kFeeAmountOffset) : 0;
  if (!sign_up_fee_text_ || amount == 0) return;
  // m needs no check here: without a model the amount was 0 and the method has already returned.
  const int32_t type = m->GetMatchRecordWord(kFeeTypeOffset);
  const std::string fee = type == 1   ? FormatText("报名费%d两\r\n", amount)
                          : type == 2 ? FormatText("报名费%d通宝\r\n", amount)
                                      : std::string();
  // Set before the move, as the position depends on the text's width. A fee type other than 1 or 2
  // leaves the text empty.
  SetImageText(sign_up_fee_text_, fee, &fee_shown_);
  sign_up_fee_text_->MoveTo(sign_up_button_->GetRight() + sign_up_fee_text_->GetWidth() / 2 + fee_gap,
                            sign_up_button_->GetY());
  ShowAndRefresh(sign_up_fee_text_, true);
}

void GameFrameBoard::OnMatchSignedUp() {
  StartMatchCountdown();
  const CTableStateModel* m = Model();
  const uint32_t count = static_cast<uint32_t>(m ? m->GetMatchSignUpWord() : 0);
  Forward(CMD_MATCH_RESERVED, 0, true, false);
  Forward(CMD_MATCH_SIGN_UP_COUNT, count, true, false);
  // Giving up is offered only before the start. The countdown was started first, and this shows
  // the button even if that first tick hid it.
  if (!MatchStarted() && give_up_button_) {
    const Rect r = GetTableRect();
    give_up_button_->Enable(1);
    give_up_button_->Show();
    give_up_button_->MoveTo(r.left + give_up_button_->GetWidth() / 2, r.bottom - give_up_button_->GetHeight() / 2);
    give_up_button_->Refresh();
  }
  if (system_bar_layer_) {
    EngineEvent clear{0, CMD_CHAT_CLEAR, 0, 0};
    // The chat is cleared before the welcome is posted; the other way round the welcome would be
    // wiped.
    system_bar_layer_->OnEvent(&clear);
  }
  ShowMatchWelcome();
}

void GameFrameBoard::ShowMatchWelcome() {
  const CTableStateModel* m = Model();
  // No result entry for the player means no welcome, since the points still needed are worked out
  // from it.
  const ResultRecord* own = m ? m->FindResult(m->GetMyUserId()) : nullptr;
  if (!own) return;
  // Both words are the server's: their difference may not fit 32 bits.
  const long long need = static_cast<long long>(m->GetMatchStateBlock().next_level_points) - own->rank_points;
  // The level named is the one after the player's current level: a result_value of 4 names level
  // 5. It is widened before adding, so the largest 32-bit value does not overflow.
  const long long level = static_cast<long long>(own->result_value) + 1;
  GetFrameServices().ShowSystemMessage(FormatText(
      " <z=qp系统通知><c=%d> 欢迎加入比赛,您还需要获得:\r\n<c=%d>%lld段位分<c=%d>升入<z=bit_Duan,%lld><m=qzf加油>\r\n",
      kWelcomeColour, kNeedColour, need, kWelcomeColour, level));
}

void GameFrameBoard::OnMatchNotSignedUp() {
  if (!waiting_picture_) return;
  ShowStatePicture("animation_NoSignUp", false);
  ShowSignUpButton(10);
}

void GameFrameBoard::OnMatchSelfCancel() {
  // Stopped before the picture is checked, so the clock ends even when there is no panel to show
  // the cancellation on.
  StopMatchCountdown();
  if (!waiting_picture_) return;
  ShowStatePicture("bit_SelfCancel", false);
  ShowSignUpButton(5);
}

void GameFrameBoard::OnMatchWashout() { ShowStatePicture("bit_Washout", true); }
void GameFrameBoard::OnMatchEnded() { ShowStatePicture("bit_MatchEnd", true); }
void GameFrameBoard::OnMatchLate() { ShowStatePicture("bit_MatchLate", true); }
void GameFrameBoard::OnMatchWaitSignUpCheck() { ShowStatePicture("bit_WaitSignUpCheck", true); }
void GameFrameBoard::OnMatchSystemRejected() { ShowStatePicture("bit_SystemRejected", true); }
void GameFrameBoard::OnMatchAlreadyStarted() { ShowStatePicture("bit_MatchStarted", true); }

void GameFrameBoard::OnMatchSystemCancel() {
  StopMatchCountdown();
  ShowStatePicture("bit_SystemCancel", true);
}

// ---- Signing up and giving up

void GameFrameBoard::SignUpMatch() {
  GetMatchServices().SignUp();
  if (!sign_up_button_) return;
  // Blocks repeated requests for five seconds. The delayed event goes to the button itself, which
  // enables it again without this board keeping any state.
  sign_up_button_->Enable(0);
  EngineEvent again{sign_up_button_->GetID(), EVENT_ENABLED, 0, 0};
  StartWait(kButtonAgainMs, &again);
}

void GameFrameBoard::GiveUpMatch() {
  GetMatchServices().GiveUp();
  if (!give_up_button_) return;
  give_up_button_->Enable(0);
  EngineEvent again{give_up_button_->GetID(), EVENT_ENABLED, 0, 0};
  StartWait(kButtonAgainMs, &again);
}

void GameFrameBoard::OnSignUpConfirmed() {
  HideSignUpPanel();
  ShowSystemBoard("恭喜您，报名成功！", 0xFFFFFF, 16);
  // Entering the match again is requested after the panel is hidden, so the reply can build up the
  // new state from an empty panel.
  GetMatchServices().EnterMatch();
}

void GameFrameBoard::OnMatchQuitConfirmed() {
  HideSignUpPanel();
  ShowSystemBoard("您已退赛！", 0xFFFFFF, 16);
  GetMatchServices().EnterMatch();
}

// ---- The waiting panel

void GameFrameBoard::HideSignUpPanel() {
  if (!sign_up_button_) return;
  ShowAndRefresh(sign_up_button_, false);
  ShowAndRefresh(give_up_button_, false);
  if (waiting_picture_) {
    CancelObjectActions(waiting_picture_->GetID());
    ShowAndRefresh(waiting_picture_, false);
  }
  ShowAndRefresh(system_board_, false);
  ShowAndRefresh(sign_up_fee_text_, false);
  ShowAndRefresh(rest_table_text_, false);
  StopMatchCountdown();
}

// Kinds 1, 3 and 4 choose an animation. For another kind the picture's running actions are
// cancelled, but its image and visibility stay as they are.
void GameFrameBoard::ShowMatchWaiting(int kind, int /*unused*/) {
  const char* image = kind == 1   ? "animation_WaitArrangeTable"
                      : kind == 3 ? "animation_WaitCaclRank"
                      : kind == 4 ? "animation_WaitFinal"
                                  : nullptr;
  if (image) {
    ShowStatePicture(image, false);
  } else if (waiting_picture_) {
    CancelObjectActions(waiting_picture_->GetID());
  }
}

// Clears the panel for a game or the end of the match. Unlike HideSignUpPanel it leaves the
// countdown and the system board alone.
void GameFrameBoard::HideMatchWaiting() {
  if (!waiting_picture_) return;
  CancelObjectActions(waiting_picture_->GetID());
  ShowAndRefresh(waiting_picture_, false);
  ShowAndRefresh(rest_table_text_, false);
  ShowAndRefresh(sign_up_button_, false);
  ShowAndRefresh(give_up_button_, false);
}

// One picture serves both the begin and the end show: it is made on first use and given a new
// image after that.
void GameFrameBoard::ShowMatchAnimation(const char* image) {
  ImageDesc d;
  GetImageDesc(&d, image, 0);
  if (!match_animation_) {
    match_animation_ = NewPicture(&d);
    if (!match_animation_) return;
    match_animation_->SetTopLayer();
    match_animation_->SetZ(52000);
  } else {
    match_animation_->SetImageDesc(&d, 1);
    // The start show fades this picture out, so a reused one has to be made opaque again or the
    // next animation would not be seen.
    match_animation_->SetAlpha(1.0);
  }
  const Rect r = GetTableRect();
  // Centred across the table, a third of the way down: for a table 600 high, 200 below its top.
  match_animation_->MoveTo(r.left + RectWidth(r) / 2.0, r.top + RectHeight(r) / 3.0);
  ShowAndRefresh(match_animation_, true);
  StartFrameAnimation(match_animation_, 0, 1, 0, 0, nullptr);
}

void GameFrameBoard::HideMatchAnimation() {
  if (!match_animation_) return;
  // A fade still running would go on lowering the alpha after the reset on the next line, so it is
  // cancelled first.
  CancelObjectActions(match_animation_->GetID());
  match_animation_->SetAlpha(1.0);
  ShowAndRefresh(match_animation_, false);
}

// ---- The countdown

std::string GameFrameBoard::CountdownText(int32_t s) {
  // For 90061 seconds this gives d = 1, and then h = 1, m = 1 and 1 second. Once a larger unit is
  // shown, the smaller ones stay even at zero: 3605 reads 1小时0分5秒, while 59 shows seconds alone.
  const int32_t d = s / 86400;
  const int32_t h = (s - 86400 * d) / 3600;
  const int32_t m = (s - 3600 * (24 * d + h)) / 60;
  std::string text = "比赛倒计时:";
  if (d > 0) text += FormatText("%d天", d);
  if (h > 0 || d > 0) text += FormatText("%d小时", h);
  if (m > 0 || d > 0 || h > 0) text += FormatText("%d分", m);
  return text + FormatText("%d秒", s % 60);
}

void GameFrameBoard::StartMatchCountdown() {
  if (!countdown_text_) return;
  CTableStateModel* m = Model();
  const int32_t s = m ? m->GetMatchSecondsLeft() : 0;
  if (s > 0) {
    if (MatchState() >= kMatchStarted) return;
    // A second sign-up answer must not start a second clock beside the first.
    if (countdown_action_) CancelAction(countdown_action_);
    // The first tick runs at once, so the clock appears without a second's delay. With s = 3 it
    // shows 2, the repeats show 1 and 0, and the third repeat finds nothing left and stops the
    // clock.
    TickMatchCountdown();
    EngineEvent tick{GetID(), CMD_MATCH_COUNTDOWN_TICK, 0, 0};
    countdown_action_ = StartRepeatEvent(1000, s, &tick);
    return;
  }
  // Reached with no seconds left or no model: a zero clock is shown without a repeating tick,
  // unless the match is already running.
  if (MatchStarted()) return;
  SetImageText(countdown_text_, "比赛倒计时:0时0分0秒", &countdown_shown_);
  ShowAndRefresh(countdown_text_, true);
}

void GameFrameBoard::TickMatchCountdown() {
  CTableStateModel* m = Model();
  const int32_t left = m ? m->GetMatchSecondsLeft() : 0;
  // These conditions are checked on each tick, so the clock also ends when the match starts early,
  // not just when its seconds run out.
  if (!m || m->IsMatchStarted() || m->IsMatchState600() || left <= 0) {
    StopMatchCountdown();
    return;
  }
  if (!countdown_text_) return;
  const int32_t s = left - 1;
  // The remaining time lives in the model and not in the timer, so the next tick, or a restarted
  // countdown, goes on from this value.
  m->SetMatchSecondsLeft(s);
  SetImageText(countdown_text_, CountdownText(s), &countdown_shown_);
  ShowAndRefresh(countdown_text_, true);
  // No giving up in the last minute.
  if (s <= 60) ShowAndRefresh(give_up_button_, false);
}

void GameFrameBoard::StopMatchCountdown() {
  if (countdown_action_) CancelAction(countdown_action_);
  // Zeroed so that a later start or stop does not cancel an action that has already ended.
  countdown_action_ = 0;
  ShowAndRefresh(countdown_text_, false);
}

// ---- The start and the games

void GameFrameBoard::OnMatchBegin(const void* /*body*/, size_t /*size*/) {
  if (!waiting_picture_) return;
  GetMatchServices().BringMainWindowToFront();
  if (system_bar_layer_) {
    EngineEvent clock{0, CMD_MATCH_CLOCK_START, 0, 0};
    system_bar_layer_->OnEvent(&clock);
  }
  HideSignUpPanel();
  // Loads the table-arranging animation now and hides it again below; the last group of the
  // sequence brings it back after the start show.
  ShowMatchWaiting(1);
  ShowAndRefresh(waiting_picture_, false);
  ShowAndRefresh(rest_table_text_, false);
  PlaySound("Snd_GameStart", 1, nullptr);
  // The groups put the show in order: the animation, then its fade with the begin request, then
  // the waiting picture. The id is kept so that QueueMatchEnd can cancel what remains.
  match_action_group_ = BeginGroup();
  ShowMatchAnimation("animation_MatchBegin");
  NextGroup();
  // Handed to the fade as its event, so that the request for the match start belongs to the show
  // and does not go out at once.
  EngineEvent ask{GetID(), CMD_MATCH_BEGIN_REQUEST, 0, 0};
  if (match_animation_) StartFade(match_animation_, -0.02, 0.0, 30, &ask);
  NextGroup();
  StartShowHide(waiting_picture_, 1, nullptr);
  EndGroup();
}

void GameFrameBoard::ShowTablesLeft(const void* body, size_t size) {
  if (!waiting_picture_ || MatchState() >= kMatchLateStage) return;
  // A null body is read as zero bytes, so it ends up in the short-record branch instead of being
  // dereferenced.
  plat::WireReader in(body, body ? size : 0);
  TablesLeftHead head{};
  in.Record(head);
  if (in.Short()) {
    WriteGameLog("GameFrameBoard::ShowTablesLeft---->a record of %u bytes, dropped", unsigned(size));
    return;
  }
  // What follows the head is either the name of an image or a line for the chat, as names_picture
  // says.
  const std::string text = in.FixedString(in.Remaining());
  if (head.names_picture) {
    CancelObjectActions(waiting_picture_->GetID());
    ImageDesc d;
    GetImageDesc(&d, text.c_str(), 0);
    waiting_picture_->SetImageDesc(&d, 1);
    const Rect r = GetTableRect();
    waiting_picture_->MoveTo(r.left + RectWidth(r) / 2.0, r.top + RectHeight(r) / 2.0);
    ShowAndRefresh(waiting_picture_, true);
    StartFrameAnimation(waiting_picture_, 0, -1, 0, 0, nullptr);
  } else if (!text.empty()) {
    GetFrameServices().ShowSystemMessage(FormatText(" <z=qp系统通知><c=255> %s", text.c_str()));
  }
  // With no tables given, the count already on the panel is left unchanged.
  if (head.tables <= 0) return;
  SetImageText(rest_table_text_,
               head.promoted > 0 ? FormatText(" 还有%d桌游戏中，前%d名晋级", head.tables, head.promoted)
                                 : FormatText("还有%d桌游戏中", head.tables),
               &rest_tables_shown_);
  ShowAndRefresh(rest_table_text_, true);
}

void GameFrameBoard::OnGameStart() {
  HideMatchWaiting();
  HideMatchAnimation();
  const int turn = GetMatchServices().GetTurnNumber();
  // The round caption appears only for a positive turn number, and a delayed event to the text
  // itself hides it after two seconds.
  if (wash_turn_text_ && turn > 0) {
    SetImageText(wash_turn_text_, FormatText("定局淘汰第%d轮", turn), &wash_turn_shown_);
    ShowAndRefresh(wash_turn_text_, true);
    EngineEvent hide{wash_turn_text_->GetID(), EVENT_HIDE, 0, 0};
    StartWait(kWashTurnMs, &hide);
  }
  if (table_board_) {
    EngineEvent start{0, CMD_TABLE_GAME_START, 0, 0};
    table_board_->OnEvent(&start);
  }
  // A check sent to this board 15 seconds after the start, whether or not a table board exists to
  // hear the start command.
  EngineEvent check{GetID(), CMD_GAME_START_CHECK, 0, 0};
  StartWait(kStartCheckMs, &check);
}

// ---- The end

void GameFrameBoard::QueueMatchEnd(const void* body, size_t size) {
  // The rest of the start show must not play over the end, for instance by bringing the waiting
  // picture back. The id is zeroed so that a second end message does not cancel the same group
  // again.
  if (match_action_group_) CancelGroup(match_action_group_);
  match_action_group_ = 0;
  if (!deferred_messages_) return;
  // Both the end and the result go through the deferred queue, and the caller's body may not
  // outlive this call, so a copy is passed on.
  const std::string copy = PaddedCopy(body, size, kMatchEndCopy);
  deferred_messages_->Enqueue(GetID(), CMD_MATCH_END, copy.data(), copy.size());
}

void GameFrameBoard::QueueMatchResult(const void* body, size_t size) {
  if (!deferred_messages_) return;
  // A short result is refused instead of padded, because missing fields would otherwise be shown
  // as a rank or rewards of zero.
  if (!body || size < sizeof(::MatchResultRecord)) {
    WriteGameLog("GameFrameBoard::QueueMatchResult---->a result of %u bytes, dropped", unsigned(size));
    return;
  }
  const std::string copy = PaddedCopy(body, size, kMatchResultCopy);
  deferred_messages_->Enqueue(GetID(), CMD_MATCH_RESULT, copy.data(), copy.size());
}

void GameFrameBoard::OnMatchEnd(const void* /*record*/, size_t /*length*/) {
  HideMatchWaiting();
  HideMatchAnimation();
  PlaySound("Snd_GameWin", 1, nullptr);
  ShowMatchAnimation("animation_MatchEnd");
}

void GameFrameBoard::CloseMatchResult() {
  // The dialog and shade are hidden, not destroyed. ShowMatchResult finds them again, and its
  // check for an open dialog then lets the next result through.
  ShowAndRefresh(match_result_dialog_, false);
  ShowAndRefresh(match_result_shade_, false);
}

// Makes the parts that are kept between results. What changes with a result, meaning the
// background, portrait, rank and rewards, is drawn in ShowMatchResult.
void GameFrameBoard::BuildMatchResultDialog() {
  ImageDesc back;
  GetImageDesc(&back, "MatchResultDlg", 0);
  match_result_dialog_ =
      dynamic_cast<Canvas*>(NewCanvas(std::max(back.width, 1), std::max(back.height, 1), kDialogKey));
  if (!match_result_dialog_) return;
  Canvas* dialog = match_result_dialog_;
  dialog->SetTopLayer();
  dialog->SetInputEnabled(1);
  dialog->SetDraggable(1);
  auto* rank = new ImageNumberObject;
  Register(rank);
  // An object that failed to register is still owned here and is deleted; a registered one is kept
  // through its member pointer.
  if (rank->IsRegistered()) {
    rank->BindDigits("digit_MatchRank", ImageTextObject::kCentred);
    ImageDesc d;
    GetImageDesc(&d, "char_第", 0);
    // The digit images cover the numbers alone; these two glyphs let the string 第3名 be drawn
    // entirely in pictures.
    rank->AddGlyph("第", &d);
    GetImageDesc(&d, "char_名", 0);
    rank->AddGlyph("名", &d);
    match_rank_number_ = rank;
  } else {
    delete rank;
  }
  auto* text = new RichTextView;
  Register(text);
  if (text->IsRegistered()) {
    text->Create(220, 100, 0x409, 0x200);
    // Keyed out: the rewards stand on the dialog's own picture.
    if (Canvas* face = text->GetFaceCanvas()) {
      face->SetColourKey(kDialogKey);
      face->SetBackgroundColour(kDialogKey);
      face->Clear();
    }
    text->SetMaxLines(kResultTextCells);
    text->SetFontSize(12);
    text->SetTextColour(0xFFFFFF);
    text->MoveTo(dialog->GetLeft() + 140, dialog->GetTop() + 140);
    text->SetZ(dialog->GetZ() + 0.01);
    text->Show();
    dialog->AddChild(text, kDialogLinks);
    match_result_text_ = text;
  } else {
    delete text;
  }
}

void GameFrameBoard::ShowMatchResult(const void* record, size_t length) {
  plat::WireReader in(record, record ? length : 0);
  ::MatchResultRecord r{};
  in.Record(r);
  // The record is kept and the table told to stop even if a dialog is already open; only the model
  // update and the redraw are skipped in that case.
  std::memcpy(match_result_record_, &r, sizeof(match_result_record_));
  HideMatchWaiting();
  if (table_board_) {
    EngineEvent stop{0, CMD_MATCH_RESULT_STOP, 0, 0};
    table_board_->OnEvent(&stop);
  }
  // A repeated result must not rebuild the dialog under the player's eyes or apply its values to
  // the model again.
  if (match_result_dialog_ && match_result_dialog_->IsShown()) return;
  CTableStateModel* m = Model();
  if (m) {
    // The model takes the new standing before anything is drawn, and SortMatchStandings further
    // down relies on these values.
    m->SetFirstStandingResult(r.rank, r.word16);
    if (ResultRecord* result = m->FindResult(r.user_id)) {
      result->result_value = r.new_rank_level;
      result->rank_points = r.new_rank_points;
      result->value264 = r.next_level_points;
    }
  }
  if (!match_result_dialog_) BuildMatchResultDialog();
  Canvas* dialog = match_result_dialog_;
  if (!dialog) return;
  ImageDesc back;
  GetImageDesc(&back, "MatchResultDlg", 0);
  // The canvas is reused, so the previous result's portrait and rank have to go before the new
  // background is drawn.
  dialog->Clear();
  if (back.image) dialog->DrawImage(&back, 0, 0, back.width, back.height, 0, 1.0);
  const PlayerRecord* own = m ? m->GetChairPlayer(m->GetMyChairNo()) : nullptr;
  DrawPortrait(dialog, own ? own->character_id : 0, 2, 15, 15, 48, 48);
  // The rank is painted onto the dialog's canvas and is not an object of its own, so it has to be
  // drawn again after each clear.
  if (match_rank_number_) match_rank_number_->DrawText(dialog, 170, 30, FormatText("第%d名", r.rank).c_str(), 1);
  if (match_result_text_) {
    match_result_text_->Clear();
    std::string lines = "\r\n";
    if (r.award_flag > 0) {
      // The award text passes through NeutraliseChatText before it is joined to the mark-up
      // written here.
      lines += FormatText("  <c=%d>%s\r\n", kAwardColour, NeutraliseChatText(FieldText(r.award_text)).c_str());
    }
    // Lines for rewards of zero are left out, so the list names only what was won.
    if (r.silver != 0) lines += FormatText("  银两   +%d\r\n", r.silver);
    if (r.tickets != 0) lines += FormatText("  奖券   +%d\r\n", r.tickets);
    lines += "\r\n";
    if (r.rank_points > 0) lines += FormatText("  <c=%d>段位分   +%d", kRankPointsColour, r.rank_points);
    match_result_text_->AppendText(lines.c_str());
  }
  const Rect t = GetTableRect();
  // Centred across the table at three fifths of its height: with a top of 0 and a height of 500,
  // at 300.
  dialog->MoveTo(t.left + RectWidth(t) / 2.0, t.top + 3.0 * RectHeight(t) / 5.0);
  dialog->SetZ(60000);
  if (match_result_text_) {
    // Placed again from the dialog's new edges, since the position set at build time belonged to
    // the dialog before this move.
    match_result_text_->MoveTo(dialog->GetLeft() + 140, dialog->GetTop() + 140);
    match_result_text_->SetZ(dialog->GetZ() + 0.01);
  }
  ShowAndRefresh(dialog, true);
  GetFrameServices().ObserveShown("match result", FormatText("第%d名", r.rank));
  // The close button once; the award or the exchange button as the result has it.
  auto add_button = [&](const char* image, uint32_t code, const char* name) -> Button* {
    // Looking the button up by name makes a second result reuse it instead of stacking another on
    // top.
    if (auto* b = dynamic_cast<Button*>(FindObjectByName(name))) return b;
    Button* b = MakeChildButton(image, code, dialog, 0.02);
    if (b) b->SetName(name);
    return b;
  };
  if (Button* close = add_button("btn_redcrossEx", CMD_FRAME_QUIT_OK, "MatchResultClose")) {
    close->MoveTo(dialog->GetRight() - 20, dialog->GetTop() + 20);
    ShowAndRefresh(close, true);
  }
  Button* award = add_button("btn_Award", CMD_MATCH_AWARD_CLAIM, "MatchResultAward");
  Button* exchange = add_button("btn_ExChange", CMD_MATCH_AWARD_EXCHANGE, "MatchResultExchange");
  // Both buttons exist after the first result, so each result has to hide one as well as show the
  // other; an earlier result may have left the wrong one visible.
  Button* shown = r.award_flag > 0 ? award : exchange;
  ShowAndRefresh(r.award_flag > 0 ? exchange : award, false);
  if (shown) {
    shown->MoveTo(dialog->GetX(), dialog->GetBottom() - shown->GetHeight() / 2 - 10);
    ShowAndRefresh(shown, true);
  }
  if (!match_result_shade_) {
    // The shade is made once, black at 0.7 alpha over the table, and takes input itself while the
    // dialog is open.
    match_result_shade_ = dynamic_cast<Canvas*>(NewCanvas(std::max(RectWidth(t), 1), std::max(RectHeight(t), 1), 0));
    if (match_result_shade_) {
      match_result_shade_->SetAlpha(0.7);
      match_result_shade_->SetTopLayer();
      match_result_shade_->SetInputEnabled(1);
    }
  }
  if (match_result_shade_) {
    match_result_shade_->MoveTo(t.left + RectWidth(t) / 2.0, t.top + RectHeight(t) / 2.0);
    // The order in depth is the shade at 50000, the match animation at 52000 and the dialog at
    // 60000; keep it so, or the shade would cover the result.
    match_result_shade_->SetZ(50000);
    ShowAndRefresh(match_result_shade_, true);
  }
  // Sorted after the new rank points went into the model, and before the table board is told that
  // the result is shown.
  if (m) m->SortMatchStandings();
  RequestForDetailUser();
  if (table_board_) {
    EngineEvent shown_event{0, CMD_MATCH_RESULT_SHOWN, 0, 0};
    table_board_->OnEvent(&shown_event);
  }
}
