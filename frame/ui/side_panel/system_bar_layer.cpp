/*
 * Fills the frame's right-hand panel with bars, places them, and turns events into actions and
 * chat lines. OnCreate picks the set of bars by the kind of room, OnLayout works out sizes and
 * positions from skin pictures and parameters, and OnEvent passes a command on to a method or a
 * bar. Typed text goes out through SendChat; received chat comes in through ShowPlayerChat or
 * ShowChatNotice, which neutralise it before it is joined to the panel's own colour tags. A bar
 * may be absent, so methods look it up for each use and test for null.
 */
#include "frame/ui/side_panel/system_bar_layer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "engine/objects/widgets/hint_button.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/side_panel/advert_bar.h"
#include "frame/ui/chat/chat_box.h"
#include "frame/ui/chat/chat_rich_text.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/match/match_list_bar.h"
#include "frame/ui/side_panel/operate_bar.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "frame/ui/user_list/user_list_bar.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr uint32_t kBackdropKey = 0xFF00FF;
constexpr const char* kMemberMark = "<m=qp青珀>";
constexpr const char* kEmphasis = "<c=255,e=b,s=240>";
constexpr int32_t kHintWidth = 120;
constexpr int32_t kButtonsTop = 6;
constexpr int32_t kButtonsLeft = 6;
constexpr int32_t kButtonGap = 2;
constexpr int32_t kJpegQuality = 75;

// A record that the frame's own model passes without its length: the sender
// holds at least this many bytes.
constexpr size_t kSilverRecordSize = 24;
constexpr size_t kRechargeRecordSize = 44;

}  // namespace

SystemBarLayer::SystemBarLayer() = default;

Canvas* SystemBarLayer::GetBackdrop() const {
  // The lookup is not a const method, hence the cast; nothing in the layer is changed. In a match
  // room no backdrop is made and backdrop_id_ stays 0.
  return const_cast<SystemBarLayer*>(this)->FindObjectAs<Canvas>(backdrop_id_);
}

ChatBox* SystemBarLayer::GetChatBox() { return FindBar<ChatBox>(ChatBox::kObjectName); }

ChatRichText* SystemBarLayer::GetChatView() {
  ChatBox* box = GetChatBox();
  // Null without a chat box, so those who append to the view test it first.
  return box ? box->GetRichText() : nullptr;
}

void SystemBarLayer::OnCreate() {
  // The two kinds of room share only the chat box and the input bar. A match room gets the match
  // list; other rooms get the backdrop, the advert bar and the user list, and the height methods
  // make the same distinction.
  if (GetFrameServices().IsMatchRoom()) {
    CreateMatchListBar();
  } else {
    if (auto* backdrop = dynamic_cast<Canvas*>(NewCanvas(100, 100, kBackdropKey))) backdrop_id_ = backdrop->GetID();
    CreateAdvertBar();
    CreateUserListBar();
  }
  CreateChatBox();
  CreateInputBar();
}

void SystemBarLayer::CreateMatchListBar() {
  auto* bar = new MatchListBar;
  Register(bar);
  // The same pattern serves the other bars: an object that did not get registered is deleted here
  // at once, while a registered one is left to be found by name and must not be deleted here.
  if (!bar->IsRegistered()) delete bar;
}

void SystemBarLayer::CreateOperateBar() {
  auto* bar = new OperateBar;
  Register(bar);
  if (!bar->IsRegistered()) delete bar;
}

void SystemBarLayer::ResumeMatchClock() {
  if (auto* bar = FindBar<MatchListBar>(kMatchListBarName)) bar->ResumeClock();
}

void SystemBarLayer::CreateAdvertBar() {
  auto* bar = new AdvertBar;
  Register(bar);
  if (!bar->IsRegistered()) delete bar;
}

void SystemBarLayer::CreateUserListBar() {
  auto* bar = new UserListBar;
  Register(bar);
  if (!bar->IsRegistered()) {
    delete bar;
    return;
  }
  // The first argument belongs to the same title in both lists, for example 2 to 银子; only the
  // order and the choice differ. A silver room puts 银子 ahead of 积分 and adds column 4, so its
  // widths sum to 498 against 418 elsewhere.
  if (GetFrameServices().IsSilverRoom()) {
    bar->AddColumn(0, 138, "用户名");
    bar->AddColumn(2, 60, "银子");
    bar->AddColumn(1, 60, "积分");
    bar->AddColumn(4, 80, "财富等级");
    bar->AddColumn(3, 80, "级别");
    bar->AddColumn(5, 80, "旁观对象");
  } else {
    bar->AddColumn(0, 138, "用户名");
    bar->AddColumn(1, 60, "积分");
    bar->AddColumn(3, 80, "级别");
    bar->AddColumn(2, 60, "银子");
    bar->AddColumn(5, 80, "旁观对象");
  }
  // Comes after the last AddColumn, so that the bar is built with its full set of columns.
  bar->Build();
}

void SystemBarLayer::RefreshHistory(bool clear) {
  auto* bar = FindBar<AdvertBar>(kAdvertBarName);
  if (!bar) return;
  // Cleared before the bar refreshes, so the grid is redrawn from the emptied history. Without an
  // advert bar the method has already returned and the history is kept.
  if (clear) GetSidePanelServices().ClearScoreHistory();
  bar->RefreshScoreHistory();
}

void SystemBarLayer::CreateChatBox() {
  auto* box = new ChatBox;
  Register(box);
  if (!box->IsRegistered()) delete box;
}

void SystemBarLayer::MakeButton(const char* picture, uint32_t code, const char* name, const char* hint) {
  // Both ID arrays have kMaxButtons places, so a button beyond the twentieth is not made at all.
  if (button_count_ >= kMaxButtons) return;
  auto* button = new Button;
  Register(button);
  if (!button->IsRegistered()) {
    delete button;
    return;
  }
  ImageDesc d;
  GetImageDesc(&d, picture, 0);
  // The click is addressed to this layer with the button's own code, so a press comes back through
  // OnEvent.
  const EngineEvent click{GetID(), code, 0, 0};
  button->Create(&d, &click, Button::kKeyboard, 0);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->SetInputEnabled(1);
  if (name) button->SetName(name);
  button->Show();
  auto* tip = new HintButton;
  Register(tip);
  if (tip->IsRegistered()) {
    tip->Attach(button, hint, kHintWidth);
    // A press opens what the button offers, often right where the hint
    // stands (the safe box's menu above its button): the hint goes.
    const EngineEvent hide{tip->GetID(), EVENT_HIDE, 0, 0};
    button->AddEventRoute(EVENT_LBUTTON_DOWN, &hide);
    // Stored at the index the button takes below, before the count moves on, which keeps button
    // and hint in the same slot. When the hint was not registered the slot stays 0, which
    // GetButtonHintId reports as no hint.
    hint_ids_[button_count_] = tip->GetID();
  } else {
    delete tip;
  }
  button_ids_[button_count_++] = button->GetID();
}

void SystemBarLayer::CreateInputBar() {
  auto* bar = new InputBar;
  Register(bar);
  if (!bar->IsRegistered()) delete bar;
  // The order of these calls is the order of the buttons from left to right in OnLayout. The first
  // one carries the name that ChatBox declares for the face button.
  MakeButton("btnFace", CMD_SIDE_FACE, ChatBox::kFaceButtonName, " 表情 ");
  MakeButton("qp清屏按钮", CMD_SIDE_CLEAR_CHAT, nullptr, "清除聊天");
  MakeButton("qp截屏按钮", CMD_SIDE_SCREENSHOT, nullptr, " 截图 ");
  MakeButton("qp投诉按钮", CMD_SIDE_COMPLAINT, nullptr, " 投诉 ");
  // Asked once, when the bar is made: a later change of the answer neither adds nor removes the
  // button.
  if (GetSidePanelServices().CanOfferSafeBox()) {
    MakeButton("qp保险箱按钮", CMD_SIDE_SAFE_BOX, "系统栏划银按钮", " 保险箱 ");
    InitSafeBoxQuickSet();
  }
  FillQuickChat();
  // Has to come after the input bar is registered, since the edit field is reached through it.
  // OnBoardHook and SendChat set the limit again, as the member mark may change it.
  LimitChatInput();
}

size_t SystemBarLayer::ChatLimit() {
  SidePanelServices& s = GetSidePanelServices();
  // Counted in bytes, not characters: 60 bytes hold 30 two-byte GBK characters, and a member's 250
  // bytes hold 125.
  return s.IsMemberUser(s.GetMyUserId()) ? kMemberChatBytes : kChatBytes;
}

void SystemBarLayer::LimitChatInput() {
  InputBar* bar = GetInputBar();
  if (RichTextEdit* edit = bar ? bar->GetEdit() : nullptr) edit->SetMaxLength(static_cast<int32_t>(ChatLimit()));
}

int SystemBarLayer::PictureHeight(const char* name) {
  ImageDesc d;
  GetImageDesc(&d, name, 0);
  return d.image ? d.height : 0;
}

int SystemBarLayer::GetAdvertBarHeight() {
  // Small tables still get four rows. With 3 chairs, fixed parts of 20 and 20, rows of 18 and a
  // scroll bar of 16, the height is 40 + 4 * 18 + 16 + 1 = 129.
  const int chairs = std::max(GetSidePanelServices().GetChairCount(), 4);
  return GetIntParam(kParamListFixed1) + GetIntParam(kParamListFixed2) + chairs * GetIntParam(kParamUserRowHeight) +
         GetIntParam(kParamScrollBarHeight) + 1;
}

int SystemBarLayer::GetOperateBarHeight() {
  // Takes up room only while the bar exists; otherwise 0 lets the bars below move up.
  return FindObjectByName(kOperateBarName) ? PictureHeight("SystemOperateBar") : 0;
}

int SystemBarLayer::GetMatchListBarHeight() { return PictureHeight("SystemMatchListBar"); }

int SystemBarLayer::GetUserRowHeight() { return PictureHeight("UserListBlock"); }

int SystemBarLayer::GetUserListBarHeight() {
  SidePanelServices& s = GetSidePanelServices();
  const int header = PictureHeight("SystemUserListBar");
  // In a random-table room a player gets 2 rows; someone looking on, or anyone in another room,
  // gets one more than the chairs. With 4 chairs, a header of 24, rows of 20 and a scroll bar of
  // 16 that is 24 + 5 * 20 + 16 = 140.
  const int rows = s.IsRandomTableRoom() && !GetFrameServices().IsLookOn() ? 2 : s.GetChairCount() + 1;
  return header + rows * GetUserRowHeight() + GetIntParam(kParamScrollBarHeight);
}

int SystemBarLayer::GetInputBarHeight() { return PictureHeight("SystemInputBar"); }

int SystemBarLayer::GetChatBoxHeight() {
  Rect r;
  GetRect(&r);
  const int height = r.bottom - r.top;
  // The chat box takes what the other bars leave, so a height added to one of them is lost here.
  // In an ordinary room 900 high, with advert 200, no operate bar, user list 180 and input 60, it
  // gets 900 - 200 - 180 - 60 - 1 = 459. The result can be zero or negative in a low panel;
  // OnLayout deals with that.
  if (GetFrameServices().IsMatchRoom())
    return height - GetOperateBarHeight() - GetMatchListBarHeight() - GetInputBarHeight();
  return height - GetAdvertBarHeight() - GetOperateBarHeight() - GetUserListBarHeight() - GetInputBarHeight() - 1;
}

void SystemBarLayer::OnLayout() {
  Rect r;
  GetRect(&r);
  const int w = r.right - r.left;
  // MoveTo is given centres, not corners, which is why half a width or height is added throughout
  // this method.
  const int x = r.left + w / 2;
  const int operate = GetOperateBarHeight();
  const bool match_room = GetFrameServices().IsMatchRoom();
  // The advert and user-list bars are later classes: their places are kept.
  const int advert = FindObjectByName(kAdvertBarName) || !match_room ? GetAdvertBarHeight() : 0;
  // Outside a match room the height counts even when the bar was not made, in step with
  // GetChatBoxHeight, which subtracts it there without looking for the bar.
  const int user_list = FindObjectByName(kUserListBarName) || !match_room ? GetUserListBarHeight() : 0;
  if (auto* bar = FindBar<OperateBar>(kOperateBarName)) {
    bar->SetSize(w, operate);
    bar->MoveTo(x, r.top + operate / 2);
    bar->Refresh();
    bar->Layout();
  }
  if (auto* bar = FindBar<AdvertBar>(kAdvertBarName)) {
    bar->SetSize(w - 2, advert);
    bar->MoveTo(x, r.top + advert / 2);
    bar->Refresh();
    bar->Layout();
  }
  if (auto* bar = FindBar<MatchListBar>(kMatchListBarName)) {
    bar->MoveTo(x, r.top + operate + bar->GetHeight() / 2);
    bar->SetSize(w, GetMatchListBarHeight());
    bar->Show();
    bar->Refresh();
    bar->Layout();
  }
  if (auto* bar = FindBar<UserListBar>(kUserListBarName)) {
    bar->SetSize(w - 2, user_list);
    bar->MoveTo(x, r.top + operate + advert + user_list / 2);
    bar->Show();
    bar->Refresh();
    bar->Arrange();
  }
  if (Canvas* backdrop = GetBackdrop()) {
    // Spans the advert and user-list places together plus 2. With 200 and 180 the canvas is 382
    // high. In size it is held to at least 1 by 1, so a collapsed panel does not ask for an empty
    // canvas.
    const int h = user_list + advert + 2;
    backdrop->Clear();
    backdrop->Resize(std::max(1, w), std::max(1, h));
    backdrop->SetSize(std::max(1, w), std::max(1, h));
    ImageDesc top, middle, bottom;
    GetImageDesc(&top, "bit_SystemBar", 0);
    GetImageDesc(&middle, "bit_SystemBar", 1);
    GetImageDesc(&bottom, "bit_SystemBar", 2);
    // The frames are drawn only as a complete set; if one is missing the canvas stays cleared.
    if (top.image && middle.image && bottom.image) backdrop->DrawThreeParts(&top, &middle, &bottom);
    backdrop->SetZ(GetZ());
    backdrop->MoveTo(x, r.top + operate + h / 2);
    backdrop->Show();
    backdrop->Refresh();
  }
  const int input = GetInputBarHeight();
  if (ChatBox* box = GetChatBox()) {
    const int h = GetChatBoxHeight();
    // When the bars above and the input bar use up the panel, the box is hidden rather than given
    // a zero or negative size. It comes back at the next layout that leaves it room.
    if (h > 0) {
      box->MoveTo(r.left + (w + 1) / 2, r.bottom - input - h / 2);
      box->SetSize(w, h);
      box->Show();
      box->Refresh();
      box->Layout();
    } else {
      box->Hide();
      box->Refresh();
    }
  }
  // A height of 0 means the skin picture is missing, and the bar is then left as it was.
  if (InputBar* bar = GetInputBar(); bar && input > 0) {
    // Under the buttons, which stay above it.
    bar->SetZ(GetZ());
    bar->MoveTo(r.left + (w + 1) / 2, r.bottom - input / 2.0);
    bar->SetSize(w, input);
    bar->Show();
    bar->Layout();
    bar->Refresh();
  }
  // The side-panel buttons in a row along the input bar's top.
  double left = r.left + kButtonsLeft;
  // `left` is the left edge of the next button, while MoveTo wants its centre. In a panel starting
  // at 0 with buttons 24 wide, the first centre is 6 + 12 = 18, the edge moves to 6 + 24 + 2 = 32,
  // and the second centre is 44. An ID that no longer finds a button is skipped and leaves no gap.
  for (int i = 0; i < button_count_; ++i) {
    auto* button = FindObjectAs<Button>(button_ids_[i]);
    if (!button) continue;
    const double bw = button->GetWidth(), bh = button->GetHeight();
    button->MoveTo(static_cast<int32_t>(left + bw / 2), static_cast<int32_t>(r.bottom - input + kButtonsTop + bh / 2));
    button->Refresh();
    left += bw + kButtonGap;
  }
}

std::string SystemBarLayer::WelcomeLine() {
  SidePanelServices& s = GetSidePanelServices();
  const std::string room = s.GetRoomName(), location = s.GetLocationName();
  // A player in a random-table room is not told the table number; someone looking on there is.
  // Table numbers count from 0, so table 11 is shown as 12.
  if (s.IsRandomTableRoom() && !GetFrameServices().IsLookOn())
    return FormatText(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s\r\n", 10715996, room.c_str(), location.c_str());
  return FormatText(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s 第%d桌\r\n", 10715996, room.c_str(),
                    location.c_str(), s.GetTableNo() + 1);
}

void SystemBarLayer::OnBoardHook() {
  // The own record, and with it the member mark, is known by now.
  LimitChatInput();
  auto* match_list = FindBar<MatchListBar>(kMatchListBarName);
  if (match_list) match_list->DrawPortrait();
  if (auto* bar = FindBar<UserListBar>(kUserListBarName)) bar->RefreshRows();
  if (match_list) match_list->DrawTitle();
  if (auto* bar = FindBar<AdvertBar>(kAdvertBarName)) bar->DrawScoreHistory();
  // Both the welcome line and the notice download are left out when there is no chat box.
  if (GetChatBox()) {
    ShowMessage(WelcomeLine());
    GetSidePanelServices().StartNoticeDownload();
  }
}

void SystemBarLayer::ShowMessage(const std::string& markup) { GetFrameServices().ShowSystemMessage(markup); }

void SystemBarLayer::ClearChat() {
  if (ChatBox* box = GetChatBox()) box->Clear();
}

void SystemBarLayer::ToggleFacePicker() {
  if (ChatBox* box = GetChatBox()) box->ToggleFacePicker();
}

void SystemBarLayer::OnFacePicked(const char* code, uintptr_t, int send) {
  InputBar* bar = GetInputBar();
  if (!bar || !code) return;
  // A face code joins the text in the input line when `send` is set or the bar reports an edit
  // state. Otherwise it goes out at once as a chat of its own, with the gap and filter rules of
  // SendChat.
  if (send || bar->GetEditState())
    bar->AppendInput(code);
  else if (GetChatBox())
    SendChat(code);
}

InputBar* SystemBarLayer::GetInputBar() { return FindBar<InputBar>(kInputBarName); }

void SystemBarLayer::ShowSafeBoxEntry() {
  if (InputBar* bar = GetInputBar()) {
    // The menu is shown first; the amounts are then loaded and drawn, so each opening shows the
    // amounts as loaded at that moment.
    bar->ShowMoveSilverMenu(1);
    bar->LoadQuickDepositAmounts();
    bar->RefreshQuickAmounts();
  }
}

void SystemBarLayer::InitSafeBoxQuickSet() {
  if (InputBar* bar = GetInputBar()) {
    // Loaded ahead of the menu's creation, so the bar already holds the amounts when the menu is
    // built.
    bar->LoadQuickDepositAmounts();
    bar->CreateMoveSilverMenu(100, 20);
  }
}

void SystemBarLayer::SendChat(const char* text) {
  if (!text) return;
  SidePanelServices& s = GetSidePanelServices();
  FrameServices& f = GetFrameServices();
  const int me = s.GetMyUserId();
  const int member = s.IsMemberUser(me);
  // Taken afresh for each chat and applied to the text itself, since a quick chat or a picked face
  // reaches this method without passing through the limited edit field.
  const size_t limit = ChatLimit();
  LimitChatInput();
  // The search for the end stops after 4096 bytes, far above either limit, so overlong text is not
  // scanned further.
  const std::string_view all(text, strnlen(text, 4096));
  // Never half a character: the server and the peers read GBK.
  const std::string buffer(all.substr(0, GbkPrefixLength(all, limit)));
  // Nothing is left to send; the input line and the time of the last chat stay as they are.
  if (buffer.empty()) return;
  const int emphasised = s.IsEmphasisedUser(me);
  const int offline = f.IsOffline();
  // Emphasised users and offline play skip the gap, and their chats do not set the time of the
  // last one either.
  if (!emphasised && !offline) {
    const uint32_t now = plat::GetClock().TickCount();
    // A time of 0 means no chat yet. With the last chat at 10000, one at 11500 is 1500 ms later
    // and is dropped, and one at 12000 passes. The unsigned difference also holds when the tick
    // count wraps: from 0xFFFFFF00 to 0x100 is 512. A dropped chat stays in the input line,
    // because it is cleared only further down.
    if (last_chat_time_ != 0 && now - last_chat_time_ < kChatGapMs) return;
    last_chat_time_ = now;
  }
  if (InputBar* bar = GetInputBar()) bar->ClearInput();
  // The filter comes after the clearing and the time stamp, so a stopped chat vanishes from the
  // input line and still counts for the gap.
  if (s.GetAuxValue(buffer.c_str())) return;
  (void)s.SendChat(buffer);
  // Only offline is the speaker's own line written from here; otherwise the method ends with the
  // request.
  if (!offline) return;
  ChatBox* box = GetChatBox();
  if (!box) return;
  const std::string mark = member ? kMemberMark : " ";
  const std::string tone = emphasised ? kEmphasis : FormatText("<c=%d>", GetIntParam(kParamChatColour1));
  const std::string line = FormatText("%s<c=%d>我说: %s%s<><>\r\n", mark.c_str(), GetIntParam(kParamChatColour1),
                                      tone.c_str(), NeutraliseChatText(buffer).c_str());
  box->AppendLine(line.c_str());
  GetSidePanelServices().ObserveShown("chat", line);
}

void SystemBarLayer::ShowPlayerChat(const void* record, size_t length) {
  // A null record is read as zero bytes long, whatever length came with it.
  plat::WireReader r(record, record ? length : 0);
  proto::ChatRequest chat;
  proto::ReadPrefix(record, length, &chat);
  const int speaker = chat.seat.user_id;
  // The text is whatever follows the fixed part, so a record too short to reach it is dropped. The
  // speaker taken above is not used before this test has passed.
  if (!r.Skip(offsetof(proto::ChatRequest, text)) || !record) {
    WriteGameLog("SystemBarLayer::ShowPlayerChat---->a chat record of %u bytes, dropped", unsigned(length));
    return;
  }
  const std::string text = CutChatLine(r.FixedString(r.Remaining()), "SystemBarLayer::ShowPlayerChat");
  ChatRichText* view = GetChatView();
  if (!view) return;
  SidePanelServices& s = GetSidePanelServices();
  std::string mark = s.IsMemberUser(speaker) ? std::string(" ") + kMemberMark : " ";
  mark = FormatText("%s<c=%d>", mark.c_str(), GetIntParam(kParamChatColour2));
  const std::string tone =
      s.IsEmphasisedUser(speaker) ? kEmphasis : FormatText("<c=%d>", GetIntParam(kParamChatTextColour));
  // Name and text are neutralised separately, before they are put between the line's own tags.
  // Doing it to the finished line would hit those colour tags as well, and leaving out the name
  // would let tags in it act as markup.
  const std::string line = FormatText("%s%s说: %s%s\n", mark.c_str(), NeutraliseChatText(s.GetUserName(speaker)).c_str(),
                                      tone.c_str(), NeutraliseChatText(text).c_str());
  view->AppendText(line.c_str());
  s.ObserveShown("chat", line);
}

void SystemBarLayer::ShowChatNotice(const void* record, size_t length) {
  plat::WireReader r(record, record ? length : 0);
  proto::ChatNoticeHead head;
  r.Record(head);
  const int user = head.user_id;
  const int kind = head.kind;
  // One check after the reads covers the whole head: the user and kind copied above count only
  // once the reader reports success.
  if (!r.Ok() || !record) {
    WriteGameLog("SystemBarLayer::ShowChatNotice---->a notice record of %u bytes, dropped", unsigned(length));
    return;
  }
  const std::string received = CutChatLine(r.FixedString(r.Remaining()), "SystemBarLayer::ShowChatNotice");
  ChatRichText* view = GetChatView();
  if (!view) return;
  // Kind 2 is shown as it came, without a speaker. Kind 8 is a line spoken by the user in the
  // head, and other kinds show nothing.
  if (kind == 2) {
    const std::string line = NeutraliseChatText(received);
    view->AppendText(line.c_str());
    GetSidePanelServices().ObserveShown("chat", line);
    return;
  }
  if (kind != 8) return;
  const std::string text = NeutraliseChatNoticeLine(received);
  SidePanelServices& s = GetSidePanelServices();
  const std::string name = s.GetUserName(user);
  // A speaker whose name is not known gets no line, not even when it is the own user, whose line
  // would not print the name.
  if (name.empty()) return;
  const std::string mark = s.IsMemberUser(user) ? std::string(" ") + kMemberMark : " ";
  const std::string tone = s.IsEmphasisedUser(user) ? kEmphasis : "";
  std::string line;
  // The own line says 我说 in the first chat colour; another player's carries the neutralised name
  // in the second.
  if (user == s.GetMyUserId()) {
    line = FormatText("%s<c=%d>我说: %s%s", mark.c_str(), GetIntParam(kParamChatColour1), tone.c_str(), text.c_str());
  } else {
    line = FormatText("%s<c=%d>%s说: %s%s", mark.c_str(), GetIntParam(kParamChatColour2),
                      NeutraliseChatText(name).c_str(), tone.c_str(), text.c_str());
  }
  view->AppendText(line.c_str());
  s.ObserveShown("chat", line);
}

void SystemBarLayer::AppendChatLong(const char* markup) {
  if (ChatBox* box = GetChatBox()) box->AppendLongText(markup);
}

void SystemBarLayer::SaveScreenshot() {
  SidePanelServices& s = GetSidePanelServices();
  const plat::LocalTime t = plat::GetClock().Now();
  // Month and day form one number, as do hour, minute and second, without leading zeros: 7 May
  // 2024 at 09:05:03 gives 2024507 and 90503. Two pictures within the same second therefore get
  // the same name.
  const std::string name = FormatText("%s_%d_%d%d_%d", s.GetGameShortName().c_str(), s.GetMyUserId(), t.year,
                                      t.month * 100 + t.day, t.hour * 10000 + t.minute * 100 + t.second);
  const std::string folder = s.GetTempDir();
  const std::string path = folder + name + ".jpg";
  // Reset so that a failure below is not explained by an error left over from an earlier call.
  errno = 0;
  // The steps run in this order and stop at the first failure: without a folder nothing is
  // created, and without a created folder no picture is written.
  const bool saved = !folder.empty() && plat::CreateDirectoryTree(folder) && s.SaveScreenJpeg(this, path, kJpegQuality);
  if (!saved) {
    // A full disk or a folder that cannot be written: the user hears of it
    // instead of reading that the picture is there.
    const int error = errno;
    // The most exact reason wins: no folder, then the system's error, then a general text when the
    // failure set no errno, as when there is no frame buffer to save.
    const std::string why = folder.empty() ? "没有临时目录" : error ? plat::FileErrorText(error) : "无法写入";
    WriteGameLog("SystemBarLayer::SaveScreenshot---->%s: %s", path.c_str(), why.c_str());
    GetFrameServices().ShowMessageBox(FormatText("JpegFile :\nCan't open %s\n", path.c_str()), nullptr, nullptr, 0, 0,
                                      nullptr);
    ShowMessage(FormatText(" <z=qp系统通知><c=255> 游戏截图没有保存：%s。\r\n", why.c_str()));
    return;
  }
  ShowMessage(FormatText(" <z=qp系统通知><c=255> 游戏截图已保存到<url_text=%s,临时目录><c=255>\r\n", folder.c_str()));
}

void SystemBarLayer::OpenComplaintPage() {
  SidePanelServices& s = GetSidePanelServices();
  std::string base = s.GetComplaintBaseUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Tested after the trailing slashes are gone, so a setting made of slashes alone counts as not
  // set. The trimming also leaves just one slash before the page name.
  if (base.empty()) {
    WriteGameLog("SystemBarLayer::OpenComplaintPage---->no web host set, not opened");
    ShowMessage(" <z=qp系统通知><c=255> 没有设置投诉网页的网址，投诉网页打不开。\r\n");
    return;
  }
  GetFrameServices().SendUrlToHall(FormatText("%s/advice.aspx?gameid=%d", base.c_str(), s.GetGameId()), 1);
}

int SystemBarLayer::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  const uintptr_t p1 = event->param1;
  const size_t length = static_cast<size_t>(event->param2);
  // The same param1 is viewed as a record, a player, a text or a plain number; the event code
  // alone decides which view is valid, so a new case must use the one its sender packed.
  auto* record = reinterpret_cast<const void*>(p1);
  auto* player = reinterpret_cast<PlayerRecord*>(p1);
  auto* text = reinterpret_cast<const char*>(p1);
  switch (event->code) {
    case CMD_SIDE_CLEAR_CHAT: ClearChat(); break;
    case CMD_SIDE_FACE: ToggleFacePicker(); break;
    case CMD_SIDE_SCREENSHOT: SaveScreenshot(); break;
    case CMD_SIDE_COMPLAINT: OpenComplaintPage(); break;
    case CMD_SIDE_SAFE_BOX: ShowSafeBoxEntry(); break;
    case CMD_SIDE_PORTRAIT: GetFrameServices().Request201230(static_cast<int32_t>(p1)); break;
    case CMD_PLAYER_ENTERED: ShowEnterNotice(player); break;
    case CMD_LOOKER_ON_ENTERED: ShowWatchNotice(player); break;
    case CMD_PLAYER_LEFT: ShowLeaveNotice(player); break;
    case CMD_LOOKER_ON_LEFT: ShowUnwatchNotice(player); break;
    case CMD_TABLE_ASSIGNED: ShowTableAssigned(); break;
    case CMD_TABLE_CHANGED: ShowTableChanged(); break;
    case CMD_LIST_REFRESH:
      if (auto* bar = FindBar<UserListBar>(kUserListBarName)) bar->RefreshRows();
      break;
    // A length of 0 stands for a sender that gave none and becomes 24 here and 44 for a recharge;
    // other lengths are passed on unchanged. The chat and lottery cases have no such stand-by, so
    // there 0 means an empty record.
    case CMD_SILVER_CHANGED: ShowSafeBoxNotice(record, length ? length : kSilverRecordSize); break;
    case CMD_RECHARGE: ShowRechargeNotice(record, length ? length : kRechargeRecordSize); break;
    case CMD_CHAT_APPEND_LINE:
      if (ChatBox* box = GetChatBox()) box->AppendLine(text);
      break;
    case CMD_CHAT_MESSAGE: ShowPlayerChat(record, length); break;
    case CMD_CHAT_NOTICE: ShowChatNotice(record, length); break;
    case CMD_ADVERT_TEXT:
      // The advert bar takes its own copy; the sender's block is ours to free.
      if (auto* bar = FindBar<AdvertBar>(kAdvertBarName); bar && p1) {
        const char* url = reinterpret_cast<const char*>(p1);
        bar->NavigateTo(std::string(url, strnlen(url, 2048)));
      }
      // Outside the bar's test, so the block is released without an advert bar too, and deleting
      // null does nothing. The sender must therefore have made it with new char[] and must not use
      // it after this event.
      delete[] reinterpret_cast<char*>(p1);
      break;
    case CMD_MEMBER_NOTICE: ShowAmuletNotice(record, length); break;
    case CMD_CHAIR_RECORDS: OnExtraNotice(record); break;
    case CMD_TABLE_NOTIFY_LOTTERY_STATUS: ShowLotteryStatus(record, length); break;
    case CMD_TABLE_NOTIFY_LOTTERY_PROGRESS: ShowLotteryStatus2(record, length); break;
    case CMD_TABLE_NOTIFY_LOTTERY_RESULT: ShowLotteryResult(record, length); break;
    case CMD_TABLE_NOTIFY_LOTTERY_BROADCAST: ShowLotteryBroadcast(record, length); break;
    case CMD_TABLE_NOTIFY_SERVER_TEXT: ShowServerNotice(record, length); break;
    case CMD_TABLE_NOTIFY_TASK_AWARD_FAILED: ShowTaskAwardFailure(record, length); break;
    case CMD_CHAT_APPEND_LONG: AppendChatLong(text); break;
    // The two face commands differ only in the last argument: 0 lets OnFacePicked choose between
    // sending and inserting, 1 always inserts.
    case CMD_FACE_PICKED: OnFacePicked(text, event->param2, 0); break;
    case CMD_FACE_INTO_EDIT: OnFacePicked(text, event->param2, 1); break;
    case CMD_INPUT_SEND_BUTTON:
      if (InputBar* bar = GetInputBar()) bar->SubmitInput();
      break;
    case CMD_INPUT_SUBMIT: SendChat(text); break;
    case CMD_QUICK_CHAT_TOGGLE:
      if (InputBar* bar = GetInputBar()) bar->ToggleQuickChat();
      break;
    case CMD_QUICK_CHAT_PICKED:
      // The menu named by param2 is hidden whatever became of the chat, so a pick dropped by the
      // two-second gap closes it as well.
      SendChat(text);
      if (auto* menu = FindObject(static_cast<uint32_t>(event->param2))) {
        menu->Hide();
        menu->Refresh();
      }
      break;
    case CMD_MATCH_RESERVED: OnReservedHook2(); break;
    case CMD_STANDINGS_CHANGED:
      if (auto* bar = FindBar<MatchListBar>(kMatchListBarName)) bar->RefreshStandings();
      break;
    case CMD_MATCH_CLOCK_START:
      if (auto* bar = FindBar<MatchListBar>(kMatchListBarName)) bar->StartClock();
      break;
    case CMD_MATCH_CLOCK_STOP:
      if (auto* bar = FindBar<MatchListBar>(kMatchListBarName)) bar->StopClock();
      break;
    case CMD_MATCH_SIGN_UP_COUNT:
      if (auto* bar = FindBar<MatchListBar>(kMatchListBarName)) bar->ShowSignUpCount(static_cast<int>(p1));
      break;
    case CMD_CHAT_CLEAR: ClearChat(); break;
    default: break;
  }
  // Unknown codes also end here with 1; no event is passed on to Board::OnEvent.
  return 1;
}
