// The side panel's one-line notices: players and tables, the safe box and
// recharges, lotteries, the server's texts and the member amulet.
#include <cstring>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/chat/chat_box.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "frame/ui/side_panel/system_bar_layer.h"
#include "frame/ui/user_list/user_list_bar.h"
#include "frame/ui/user_list/user_list_block.h"
#include "net/protocol/protocol_records.h"
#include "platform/text/wire_reader.h"

namespace {

// Both numbers enter the <c=...> mark-up through %d. Texts that spell out <c=255> carry the same
// value by hand, so a change to kRed does not reach them.
constexpr int kRed = 255;
constexpr int kLookerOnColour = 2906200;
// The most of one server text the chat shows.
constexpr size_t kServerNoticeMaxBytes = 1024;

// The text at `at` of a notice, ending at a NUL, the field or the record.
std::string TextAt(const void* data, size_t length, size_t at, size_t field = SIZE_MAX) {
  // A start at or past the end gives an empty text, so a record that stops before its text needs
  // no separate check by the caller. With length 40 and `at` 40 the result is empty, with 41 it is
  // at most one byte.
  if (!data || at >= length) return {};
  plat::WireReader r(data, length);
  r.Skip(at);
  // The default `field` is SIZE_MAX, so the smaller value is then whatever is left of the record.
  // A fixed field passes its own size and cannot run into the fields behind it.
  return r.FixedString(std::min(field, r.Remaining()));
}

// The notice's record, of which the first `need` bytes must be there (all of
// it by default); the rest reads zero.
template <class T>
bool Usable(const void* data, size_t length, T* out, const char* what, size_t need = sizeof(T)) {
  // The caller may use `out` only after true. A `need` below sizeof(T) lets shorter records
  // through, and such a caller has to accept zero in the fields behind it.
  if (proto::ReadAtLeast(data, length, need, out)) return true;
  WriteGameLog("SystemBarLayer::%s---->a record of %u bytes, dropped", what, unsigned(length));
  return false;
}

// Both lottery status notices end here when the server sent no text of its own. The argument order
// follows the placeholders, so the two must be changed together.
std::string StatusLine(int me, int id, int remaining, int played, int per_draw, int maximum, int used) {
  return FormatText("myID=%d, ntfID=%d, \r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n", me, id, remaining, played,
                    per_draw, maximum, used);
}

}  // namespace

// In a random-table room a seated player is not told table numbers, while a looker-on is. The
// enter and leave notices both ask here, so they agree on it.
bool SystemBarLayer::ShowsTableNumbers() {
  return !GetSidePanelServices().IsRandomTableRoom() || GetFrameServices().IsLookOn();
}

void SystemBarLayer::ShowTableAssigned() {
  SidePanelServices& s = GetSidePanelServices();
  // This is ShowsTableNumbers turned round: the branch without a number is taken exactly when that
  // method returns false.
  if (s.IsRandomTableRoom() && !GetFrameServices().IsLookOn())
    ShowMessage(" <c=255>随机分桌成功，游戏开始\r\n");
  else
    ShowMessage(FormatText(" <c=255>您已经被随机分配到第%d桌\r\n", s.GetTableNo() + 1));
  // The assignment and the change of table pass true to RefreshHistory, as the leave notice does;
  // the enter notice passes false.
  RefreshHistory(true);
}

void SystemBarLayer::ShowTableChanged() {
  SidePanelServices& s = GetSidePanelServices();
  // Table numbers count from 0 inside the program and from 1 on screen, so table 0 is shown as
  // 第1桌. Unlike the assignment notice, this one names the table in random-table rooms too.
  ShowMessage(FormatText(" <c=255>您已经被换到第%d桌\r\n", s.GetTableNo() + 1));
  RefreshHistory(true);
}

void SystemBarLayer::ShowEnterNotice(PlayerRecord* player) {
  if (!player) return;
  // A display name is chosen by a player and lands inside a marked-up line, so it is neutralised
  // before formatting; otherwise mark-up in the name would act on the notice.
  const std::string name = NeutraliseChatText(GetSidePanelServices().GetUserDisplayName(player->user_id));
  if (ShowsTableNumbers())
    ShowMessage(FormatText(" <c=%d>%s进入第%d桌 \r\n", kRed, name.c_str(), player->table_no + 1));
  else
    ShowMessage(FormatText(" <c=%d>%s进入 \r\n", kRed, name.c_str()));
  RefreshHistory(false);
}

// Clears the caller's record as well as showing the text, so the caller must pass a record it can
// give up and must read nothing from it afterwards.
void SystemBarLayer::ShowLeaveNotice(PlayerRecord* player) {
  if (!player) return;
  // The name and the table number have to be taken before the memset below, which leaves user_id
  // and table_no at 0.
  const std::string name = NeutraliseChatText(GetSidePanelServices().GetUserDisplayName(player->user_id));
  if (ShowsTableNumbers())
    ShowMessage(FormatText(" <c=%d>%s离开第%d桌 \r\n", kRed, name.c_str(), player->table_no + 1));
  else
    ShowMessage(FormatText(" <c=%d>%s离开 \r\n", kRed, name.c_str()));
  // The sender passes the model's own copy of the leaving player.
  std::memset(static_cast<void*>(player), 0, sizeof(PlayerRecord));
  // Runs after the record is cleared, so a refresh that reads the same record finds no player in
  // it.
  RefreshHistory(true);
}

void SystemBarLayer::ShowWatchNotice(PlayerRecord* player) {
  if (!player) return;
  SidePanelServices& s = GetSidePanelServices();
  // Emphasised users come in to watch without a line in the chat.
  if (s.IsEmphasisedUser(player->user_id)) return;
  const std::string name = NeutraliseChatText(s.GetUserDisplayName(player->user_id));
  ShowMessage(FormatText(" <c=%d>%s进入旁观 \r\n", kLookerOnColour, name.c_str()));
}

void SystemBarLayer::ShowUnwatchNotice(PlayerRecord* player) {
  if (!player) return;
  SidePanelServices& s = GetSidePanelServices();
  // There is no early return here, unlike in ShowWatchNotice: an emphasised user only loses the
  // text, and the removal below still has to run.
  if (!s.IsEmphasisedUser(player->user_id)) {
    const std::string name = NeutraliseChatText(s.GetUserDisplayName(player->user_id));
    ShowMessage(FormatText(" <c=%d>%s退出旁观 \r\n", kLookerOnColour, name.c_str()));
  }
  // One who comes back to watch must be allowed to see the cards anew, emphasised or not.
  if (auto* bar = FindBar<UserListBar>(kUserListBarName))
    if (UserListBlock* rows = bar->GetRowsBlock()) rows->RemoveWatchAllowed(player->user_id);
}

// Formats one line by `kind`, then adds a second line about the base silver if that differs from
// what the game already holds. The full record must be present.
void SystemBarLayer::ShowSafeBoxNotice(const void* record, size_t length) {
  proto::MoneyNotice r;
  if (!Usable(record, length, &r, "ShowSafeBoxNotice")) return;
  SidePanelServices& s = GetSidePanelServices();
  const int user = r.user_id, kind = r.kind, amount = r.amount, balance = r.silver, base = r.base_silver;
  const std::string name = NeutraliseChatText(s.GetUserName(user));
  std::string line;
  switch (kind) {
    case 1:
      line = FormatText(" <z=qp系统通知> <c=255>%s<>从保险箱中取出<c=255>%d<>两银子, 现有<c=255>%d<>两银子 \r\n",
                        name.c_str(), amount, balance);
      break;
    case 2:
      line = FormatText(" <z=qp系统通知> <c=255>%s<>存入<c=255>%d<>两银子到保险箱, 现有<c=255>%d<>两银子 \r\n",
                        name.c_str(), amount, balance);
      break;
    case 3:
      line = FormatText(" <z=qp系统通知> <c=255>%s<>领取了低保到%s, 共<c=255>%d<>两银子 \r\n", name.c_str(), "游戏",
                        amount);
      break;
    case 4:
      // The player's own award is addressed as 您 and needs no name; the same award to somebody
      // else names that user.
      if (user == s.GetMyUserId())
        line = FormatText(" <z=qp系统通知> 您领取了<c=255>%d<>两银子奖励到游戏, 现有<c=255>%d<>两银子 \r\n", amount,
                          balance);
      else
        line = FormatText(" <z=qp系统通知> <c=255>%s<>领取了<c=255>%d<>两银子奖励到游戏, 现有<c=255>%d<>两银子 \r\n",
                          name.c_str(), amount, balance);
      break;
    default:
      break;
  }
  ShowMessage(line);
  CGameInfoBase* info = GetFrameServices().GetGameInfo();
  // The base line does not depend on `kind`. It is left out when base is 0 or negative, or equals
  // the game's GetStakeFactor2; with no game info there is nothing to compare and a positive base
  // is shown.
  if (base > 0 && (!info || base != info->GetStakeFactor2()))
    ShowMessage(FormatText(" <z=qp系统通知> 当前基础银为<c=255>%d<>两 \r\n", base));
}

// Works in two steps: `currency` prepares the wording and `delivery` picks which wording is used.
// `got` names only the amount for something still to be collected, while `line` also gives the new
// total for something already credited.
void SystemBarLayer::ShowRechargeNotice(const void* record, size_t length) {
  proto::PlayerValueNotice r;
  if (!Usable(record, length, &r, "ShowRechargeNotice", offsetof(proto::PlayerValueNotice, unread44))) return;
  SidePanelServices& s = GetSidePanelServices();
  const int user = r.user_id, delivery = r.delivery, currency = r.currency, game = r.game_id;
  const int total = r.total, amount = r.amount, flags = r.flags;
  // Bit 0 is tested first, so flags 3 reads as 充值成功 and the activity wording needs bit 0 clear, as
  // in flags 2. With neither bit the prefix is empty.
  const char* prefix = (flags & 1) ? "充值成功 " : (flags & 2) ? "充值活动奖励成功 " : "";
  std::string got, line;
  switch (currency) {
    case 0:
      got = FormatText("银子<c=255>%d<>两", amount);
      // The prefix is already part of `line`. With flags 1, amount 100 and total 500 it reads 充值成功
      // 得到了100两银子, 现有500两银子, so the texts below put only the person in front.
      line = FormatText("%s得到了<c=255>%d<>两银子, 现有<c=255>%d<>两银子 \r\n", prefix, amount, total);
      break;
    case 1:
      got = FormatText("积分<c=255>%d<>", amount);
      line = FormatText("%s得到了<c=255>%d<>积分, 现有<c=255>%d<>积分 \r\n", prefix, amount, total);
      break;
    case 2:
      got = FormatText("通宝<c=255>%d<>", amount);
      line = FormatText("%s得到了<c=255>%d<>通宝, 现有<c=255>%d<>通宝 \r\n", prefix, amount, total);
      break;
    default:
      // An unknown currency has no unit to name, so a general text is shown and the method returns
      // before `delivery` is looked at.
      ShowMessage(" <z=qp系统通知> 充值成功 \r\n");
      return;
  }
  switch (delivery) {
    case 0:
      ShowMessage(FormatText(" <z=qp系统通知> 您%s得到了%s, 请到保险箱领取 \r\n", prefix, got.c_str()));
      break;
    case 1:
      ShowMessage(FormatText(" <z=qp系统通知> 您%s得到了%s, 请到后备箱领取 \r\n", prefix, got.c_str()));
      break;
    case 2:
      // The game is compared before the user, so a credit in another game gets the 其他游戏 wording
      // whoever the user is.
      if (game != s.GetGameId())
        ShowMessage(FormatText(" <z=qp系统通知> 您在其他游戏%s", line.c_str()));
      else if (user == s.GetMyUserId())
        ShowMessage(FormatText(" <z=qp系统通知> 您%s", line.c_str()));
      else
        ShowMessage(FormatText(" <z=qp系统通知> 玩家【%s】%s", NeutraliseChatText(s.GetUserName(user)).c_str(),
                               line.c_str()));
      break;
    default:
      ShowMessage("");
      break;
  }
}

void SystemBarLayer::ShowLotteryStatus(const void* record, size_t length) {
  if (!GetFrameServices().HasApp()) return;
  proto::LotteryStatusNotice r;
  if (!Usable(record, length, &r, "ShowLotteryStatus", offsetof(proto::LotteryStatusNotice, unread24))) return;
  // The optional text starts right behind the full record. A short record accepted above ends
  // before that point and gives an empty text, which leads to the numbers below.
  const std::string text = TextAt(record, length, sizeof(r));
  if (!text.empty()) {
    ShowMessage(text);
    return;
  }
  ShowMessage(StatusLine(GetSidePanelServices().GetMyUserId(), r.notice_id, r.remaining, r.played, r.per_draw,
                         r.maximum, r.used));
}

void SystemBarLayer::ShowLotteryStatus2(const void* record, size_t length) {
  if (!GetFrameServices().HasApp()) return;
  proto::LotteryProgressNotice r;
  // Needs the whole record, where ShowLotteryStatus accepts a shorter one; the choice between text
  // and numbers is the same.
  if (!Usable(record, length, &r, "ShowLotteryStatus2")) return;
  const std::string text = TextAt(record, length, sizeof(r));
  if (!text.empty()) {
    ShowMessage(text);
    return;
  }
  ShowMessage(StatusLine(GetSidePanelServices().GetMyUserId(), r.notice_id, r.remaining, r.played, r.per_draw,
                         r.maximum, r.used));
}

// Two texts come with the numbers: prize_text inside the record, limited to its field, and a code
// behind the record. A record that ends before prize_text is still accepted and leaves both empty.
void SystemBarLayer::ShowLotteryResult(const void* record, size_t length) {
  if (!GetFrameServices().HasApp()) return;
  proto::LotteryResultNotice r;
  if (!Usable(record, length, &r, "ShowLotteryResult", offsetof(proto::LotteryResultNotice, prize_text))) return;
  const int kind = r.kind, prize = r.prize, remaining = r.remaining, used = r.used, played = r.played;
  const int per_draw = r.per_draw, maximum = r.maximum;
  const std::string prize_text = TextAt(record, length, offsetof(proto::LotteryResultNotice, prize_text),
                                        sizeof(r.prize_text));
  const std::string code = TextAt(record, length, sizeof(r));
  // A negative kind, or kind 0 with prize 0, shows prize_text alone without draw counts. Kind 0
  // with prize 5 goes on to the result texts.
  if (kind < 0 || (kind == 0 && prize == 0)) {
    ShowMessage(FormatText(" <z=qp系统通知> %s\r\n", prize_text.c_str()));
  } else if (code.empty()) {
    // Without a code the prize number follows the prize text directly; with one, the code takes
    // the number's place.
    ShowMessage(FormatText("抽中%s%d\r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n", prize_text.c_str(), prize,
                           remaining, played, per_draw, maximum, used));
  } else {
    ShowMessage(FormatText("抽中%s, 代号%s\r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n", prize_text.c_str(),
                           code.c_str(), remaining, played, per_draw, maximum, used));
  }
}

void SystemBarLayer::ShowLotteryBroadcast(const void* record, size_t length) {
  if (!GetFrameServices().HasApp()) return;
  proto::LotteryBroadcastNotice r;
  if (!Usable(record, length, &r, "ShowLotteryBroadcast", offsetof(proto::LotteryBroadcastNotice, sender))) return;
  // Checked before the texts are read, so a broadcast with any other value in `shown` costs no
  // text work.
  if (r.shown != 1) return;
  // Another player's words: shown as they are, never as mark-up.
  const std::string sender =
      NeutraliseChatText(TextAt(record, length, offsetof(proto::LotteryBroadcastNotice, sender), sizeof(r.sender)));
  // The message is cut first and neutralised second, so the cut sees the text as it arrived.
  const std::string message =
      NeutraliseChatText(CutChatLine(TextAt(record, length, sizeof(r)), "SystemBarLayer::ShowLotteryBroadcast"));
  ShowMessage(FormatText(" <z=qp系统通知> 收到广播[抽奖]\r\n来自:%s, 信息:%s\r\n", sender.c_str(), message.c_str()));
}

void SystemBarLayer::ShowServerNotice(const void* record, size_t length) {
  if (!GetFrameServices().HasApp()) return;
  // No record type is read here, only text from a fixed offset. A record of exactly kServerTextAt
  // bytes passes and shows the prefix with an empty text.
  if (!record || length < proto::kServerTextAt) {
    WriteGameLog("SystemBarLayer::%s---->a record of %u bytes, dropped", "ShowServerNotice", unsigned(length));
    return;
  }
  // The chat keeps every character as a laid-out cell: one text of the
  // server's may not cost what a whole evening of chat does.
  std::string text = TextAt(record, length, proto::kServerTextAt);
  if (text.size() > kServerNoticeMaxBytes) {
    WriteGameLog("SystemBarLayer::ShowServerNotice---->a text of %u bytes, cut to %u", unsigned(text.size()),
                 unsigned(kServerNoticeMaxBytes));
    // The limit counts bytes, and a GBK character can take two. The prefix length keeps the cut
    // from falling inside one, so the result may be 1023 bytes instead of 1024.
    text.resize(GbkPrefixLength(text, kServerNoticeMaxBytes));
  }
  ShowMessage(FormatText(" <z=qp系统通知> %s\r\n", text.c_str()));
}

void SystemBarLayer::ShowTaskAwardFailure(const void* record, size_t length) {
  if (!GetFrameServices().HasApp()) return;
  proto::TaskAwardNotice r;
  if (!Usable(record, length, &r, "ShowTaskAwardFailure")) return;
  // Here 0 is the value that reports the failure; every other result stays silent.
  if (r.result != 0) return;
  ShowMessage(FormatText(" <z=qp系统通知> 任务领奖失败：<c=255>%s<>\r\n", proto::TextOf(r.text).c_str()));
}

// Checks the record twice: first only the part before user_ids, enough for the flag, then as many
// bytes as the chairs of this table need.
void SystemBarLayer::ShowAmuletNotice(const void* record, size_t length) {
  proto::MemberNoticeRecord r;
  if (!Usable(record, length, &r, "ShowAmuletNotice", offsetof(proto::MemberNoticeRecord, user_ids))) return;
  if (!(r.flags & 1)) return;
  ChatBox* box = GetChatBox();
  if (!box) return;
  SidePanelServices& s = GetSidePanelServices();
  // Eight chairs of user ids, then eight of points.
  const int chairs = std::min(s.GetChairCount(), 8);
  // points lies behind all eight user ids, so its offset already covers them. With 4 chairs the
  // need is that offset plus 16 bytes; a negative chair count is raised to 0 and the loop does not
  // run.
  const size_t need = offsetof(proto::MemberNoticeRecord, points) + sizeof(int32_t) * size_t(std::max(chairs, 0));
  if (!Usable(record, length, &r, "ShowAmuletNotice", need)) return;
  const int colour = GetIntParam(kParamChatColour2);
  for (int chair = 0; chair < chairs; ++chair) {
    const int user = r.user_ids[chair], points = r.points[chair];
    // One line for each chair with a member and a positive point value; empty or unaffected chairs
    // are passed over.
    if (!s.IsMemberUser(user) || points <= 0) continue;
    const std::string line =
        FormatText(" <m=qp青珀><c=%d>%s<>发动<c=%d>会员积分护身符<>技能，补回<c=%d>%d<>分\r\n", colour,
                   NeutraliseChatText(s.GetUserName(user)).c_str(), colour, kRed, points);
    box->AppendLine(line.c_str());
  }
}
