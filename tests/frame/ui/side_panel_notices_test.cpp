// The side panel's notices: each command and record gives its exact chat
// line (GBK bytes), peer texts stay plain, short records show nothing.
#include <cstring>
#include <functional>

#include "frame/core/app/table_state_model.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/user_list/user_list_bar.h"
#include "frame/ui/user_list/user_list_block.h"
#include "frame/ui/user_list/user_list_services.h"
#include "tests/frame/ui/side_panel_test_env.h"

namespace {

// A record of little-endian words with texts at byte offsets.
struct Body {
  // Holds the raw payload of one command. The buffer starts all zero, so unset words read as 0 and
  // a text shorter than its room is already terminated. W and T return the object itself, so a
  // whole record can be written as one chained expression.
  std::vector<uint8_t> bytes;
  explicit Body(size_t size) : bytes(size, 0) {}
  // Takes a word index, not a byte offset: W(8, v) fills bytes 32 to 35, lowest byte first
  // whatever the host's byte order. There is no bounds check, so the body must hold at least (n +
  // 1) * 4 bytes.
  Body& W(size_t n, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[n * 4 + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
    return *this;
  }
  // Takes a byte offset, unlike W. A text too long for the body is cut at its end, and no
  // terminator is written, so a body that needs one must be a byte longer than the text. The
  // offset must not lie beyond the size, or the unsigned subtraction wraps.
  Body& T(size_t at, const std::string& s) {
    std::memcpy(bytes.data() + at, s.data(), std::min(s.size(), bytes.size() - at));
    return *this;
  }
  // The address points into the vector, so the body has to outlive the Send that carries it.
  uintptr_t P() const { return reinterpret_cast<uintptr_t>(bytes.data()); }
  uintptr_t N() const { return bytes.size(); }
};

// Table numbers count from 0 while the chat lines count from 1: a record with table 4 is announced
// as 第5桌. The fields not set here are zero.
PlayerRecord Player(int user, int table) {
  PlayerRecord p{};
  p.user_id = user;
  p.table_no = table;
  return p;
}

using SidePanelNoticesTest = SidePanelTest;

// Each case prepares the fixture, sends one command and compares the complete list of system
// lines, so an extra line fails as much as a missing one. An empty list means that no line was
// shown at all, while a list holding "" means that one empty line was.
TEST_F(SidePanelNoticesTest, EachNoticeGivesItsExactLine) {
  Start();
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::function<void()> run;
    std::vector<std::string> lines;
  };
  // Bodies live as long as the table.
  static Body safe1 = Body(24).W(0, 8).W(2, 1).W(3, 500).W(4, 1500);
  // Word 2 picks the wording and word 5 carries the base silver. With stake2 at 0 the value 50 is
  // a change and adds a second line; the case that sets stake2 to 50 first gets the saving line
  // alone.
  static Body safe2 = Body(24).W(0, 8).W(2, 2).W(3, 300).W(4, 1200).W(5, 50);
  static Body safe3 = Body(24).W(0, 8).W(2, 3).W(3, 2000);
  // Word 0 is the user concerned. 7 is the panel's own user, so the line says 您, whereas the same
  // record for user 9 below gives the player's name.
  static Body safe4_own = Body(24).W(0, 7).W(2, 4).W(3, 100).W(4, 900);
  static Body safe4_other = Body(24).W(0, 9).W(2, 4).W(3, 100).W(4, 900).W(5, 0);
  // Kind 9 matches none of the wordings, and the expected result is one empty line rather than
  // none.
  static Body safe_other_kind = Body(24).W(0, 9).W(2, 9);
  // In the recharge records word 1 tells where the money went (0 the safe box, 1 the trunk, 2 the
  // game itself), word 2 the currency (0 silver, 1 points, 2 通宝) and word 8 the amount. The
  // balance in word 6 is shown for the game itself.
  static Body recharge_both = Body(44).W(0, 7).W(1, 0).W(2, 0).W(8, 1000).W(10, 3);
  static Body recharge_trunk = Body(44).W(0, 7).W(1, 1).W(2, 1).W(8, 20).W(10, 2);
  // Word 3 is the game that was recharged. 5 differs from the panel's own 21264, so the line
  // speaks of another game; the next record carries 21264 and does not.
  static Body recharge_elsewhere = Body(44).W(0, 7).W(1, 2).W(2, 2).W(3, 5).W(6, 70).W(8, 30).W(10, 1);
  static Body recharge_own = Body(44).W(0, 7).W(1, 2).W(2, 0).W(3, 21264).W(6, 9000).W(8, 1000);
  static Body recharge_player = Body(44).W(0, 8).W(1, 2).W(2, 1).W(3, 21264).W(6, 90).W(8, 10).W(10, 1);
  // Currency 7 has no name, so the line falls back to a bare 充值成功 without amount or balance.
  static Body recharge_currency = Body(44).W(2, 7).W(10, 1);
  // The text begins at byte 40, just past the ten words of the plain status. When it is there it
  // replaces the counts and is shown as it is, with no prefix or line end.
  static Body status_text = Body(60).W(0, 3).T(40, "今日已抽三次");
  static Body status = Body(40).W(0, 3).W(1, 2).W(2, 5).W(3, 10).W(4, 6).W(5, 1);
  // The same five counts as in the record above but in another order: the maximum comes first here
  // and the remaining draws third. Both must end in the same sentence, so a mixed-up word shows at
  // once.
  static Body status2 = Body(24).W(0, 4).W(1, 6).W(2, 10).W(3, 2).W(4, 5).W(5, 1);
  // Word 1 set to -1 means nothing was won, and the text at byte 32 is then the whole message.
  // With 1 the amount in word 2 follows the prize's name; with 2 the code at byte 48 does, and
  // word 2 is not shown.
  static Body result_none = Body(64).W(1, -1).T(32, "谢谢参与");
  static Body result_amount = Body(64).W(1, 1).W(2, 50).W(3, 2).W(4, 1).W(5, 5).W(6, 10).W(7, 6).T(32, "银子");
  static Body result_code = Body(64).W(1, 2).W(2, 1).W(3, 2).W(4, 1).W(5, 5).W(6, 10).W(7, 6).T(32, "话费").T(48, "A7");
  // Word 4 switches the broadcast on. The sender's name stands at byte 20 and the message at byte
  // 52, and both contain tags so that the case proves each is escaped.
  static Body broadcast = Body(80).W(4, 1).T(20, "<c=255>老王").T(52, "<url=http://x.cn>点我");
  static Body broadcast_off = Body(80).W(4, 0).T(20, "老王").T(52, "hi");
  static Body server = Body(40).T(16, "服务器维护");
  // Word 8 is the result and lies behind the text: 0 is a failure and gives a line, 1 is a success
  // and gives none.
  static Body task_failed = Body(36).W(8, 0).T(8, "已领过");
  static Body task_ok = Body(36).W(8, 1).T(8, "x");
  // The kind in word 2 is a valid one, so it is the size alone, 20 bytes against the 24 of the
  // records above, that keeps this one silent.
  static Body short_safe = Body(20).W(2, 1);
  static PlayerRecord p8 = Player(8, 0), p9 = Player(9, 4);

  // The lambdas read the fixture when they are called, not when the table is built, so a setup
  // takes effect although all the cases were made beforehand.
  std::vector<Case> cases = {
      {"welcome", [] {}, [this] { services_.ShowSystemMessage(Layer()->WelcomeLine()); },
       {" 欢迎来到 <s=180,c=10715996,e=b>新手房\r\n<> 您的位置：九鸦翎-银子区 第1桌\r\n"}},
      {"welcome, random tables", [this] { panel_.random_tables = 1; },
       [this] { services_.ShowSystemMessage(Layer()->WelcomeLine()); },
       {" 欢迎来到 <s=180,c=10715996,e=b>新手房\r\n<> 您的位置：九鸦翎-银子区\r\n"}},
      {"assigned, random tables", [this] { panel_.random_tables = 1; }, [this] { Send(CMD_TABLE_ASSIGNED); },
       {" <c=255>随机分桌成功，游戏开始\r\n"}},
      {"assigned, watching", [this] { panel_.random_tables = 1; services_.look_on = 1; panel_.table_no = 2; },
       [this] { Send(CMD_TABLE_ASSIGNED); }, {" <c=255>您已经被随机分配到第3桌\r\n"}},
      {"changed", [] {}, [this] { Send(CMD_TABLE_CHANGED); }, {" <c=255>您已经被换到第1桌\r\n"}},
      {"enter", [] {}, [this] { Send(CMD_PLAYER_ENTERED, reinterpret_cast<uintptr_t>(&p8)); },
       {" <c=255>老王进入第1桌 \r\n"}},
      {"enter, random tables", [this] { panel_.random_tables = 1; },
       [this] { Send(CMD_PLAYER_ENTERED, reinterpret_cast<uintptr_t>(&p9)); }, {" <c=255>阿三进入 \r\n"}},
      {"enter, random tables, watching", [this] { panel_.random_tables = 1; services_.look_on = 1; },
       [this] { Send(CMD_PLAYER_ENTERED, reinterpret_cast<uintptr_t>(&p9)); }, {" <c=255>阿三进入第5桌 \r\n"}},
      {"watch", [] {}, [this] { Send(CMD_LOOKER_ON_ENTERED, reinterpret_cast<uintptr_t>(&p9)); },
       {" <c=2906200>阿三进入旁观 \r\n"}},
      {"watch, emphasised", [this] { panel_.emphasised[9] = 1; },
       [this] { Send(CMD_LOOKER_ON_ENTERED, reinterpret_cast<uintptr_t>(&p9)); }, {}},
      {"unwatch", [] {}, [this] { Send(CMD_LOOKER_ON_LEFT, reinterpret_cast<uintptr_t>(&p9)); },
       {" <c=2906200>阿三退出旁观 \r\n"}},
      {"take", [] {}, [this] { Send(CMD_SILVER_CHANGED, safe1.P(), safe1.N()); },
       {" <z=qp系统通知> <c=255>老王<>从保险箱中取出<c=255>500<>两银子, 现有<c=255>1500<>两银子 \r\n"}},
      {"save, base silver changed", [] {}, [this] { Send(CMD_SILVER_CHANGED, safe2.P(), safe2.N()); },
       {" <z=qp系统通知> <c=255>老王<>存入<c=255>300<>两银子到保险箱, 现有<c=255>1200<>两银子 \r\n",
        " <z=qp系统通知> 当前基础银为<c=255>50<>两 \r\n"}},
      {"save, base silver as before", [this] { services_.info.stake2 = 50; },
       [this] { Send(CMD_SILVER_CHANGED, safe2.P(), safe2.N()); },
       {" <z=qp系统通知> <c=255>老王<>存入<c=255>300<>两银子到保险箱, 现有<c=255>1200<>两银子 \r\n"}},
      {"allowance", [] {}, [this] { Send(CMD_SILVER_CHANGED, safe3.P(), safe3.N()); },
       {" <z=qp系统通知> <c=255>老王<>领取了低保到游戏, 共<c=255>2000<>两银子 \r\n"}},
      {"reward, own", [] {}, [this] { Send(CMD_SILVER_CHANGED, safe4_own.P(), safe4_own.N()); },
       {" <z=qp系统通知> 您领取了<c=255>100<>两银子奖励到游戏, 现有<c=255>900<>两银子 \r\n"}},
      {"reward, other", [] {}, [this] { Send(CMD_SILVER_CHANGED, safe4_other.P(), safe4_other.N()); },
       {" <z=qp系统通知> <c=255>阿三<>领取了<c=255>100<>两银子奖励到游戏, 现有<c=255>900<>两银子 \r\n"}},
      {"safe box, other kind", [] {}, [this] { Send(CMD_SILVER_CHANGED, safe_other_kind.P(), safe_other_kind.N()); },
       {""}},
      {"safe box, short record", [] {}, [this] { Send(CMD_SILVER_CHANGED, short_safe.P(), short_safe.N()); }, {}},
      {"recharge, both flags", [] {}, [this] { Send(CMD_RECHARGE, recharge_both.P(), recharge_both.N()); },
       {" <z=qp系统通知> 您充值成功 得到了银子<c=255>1000<>两, 请到保险箱领取 \r\n"}},
      {"recharge campaign, trunk", [] {}, [this] { Send(CMD_RECHARGE, recharge_trunk.P(), recharge_trunk.N()); },
       {" <z=qp系统通知> 您充值活动奖励成功 得到了积分<c=255>20<>, 请到后备箱领取 \r\n"}},
      {"recharge, another game", [] {},
       [this] { Send(CMD_RECHARGE, recharge_elsewhere.P(), recharge_elsewhere.N()); },
       {" <z=qp系统通知> 您在其他游戏充值成功 得到了<c=255>30<>通宝, 现有<c=255>70<>通宝 \r\n"}},
      {"recharge, own game", [] {}, [this] { Send(CMD_RECHARGE, recharge_own.P(), recharge_own.N()); },
       {" <z=qp系统通知> 您得到了<c=255>1000<>两银子, 现有<c=255>9000<>两银子 \r\n"}},
      {"recharge, another player", [] {}, [this] { Send(CMD_RECHARGE, recharge_player.P(), recharge_player.N()); },
       {" <z=qp系统通知> 玩家【老王】充值成功 得到了<c=255>10<>积分, 现有<c=255>90<>积分 \r\n"}},
      {"recharge, other currency", [] {},
       [this] { Send(CMD_RECHARGE, recharge_currency.P(), recharge_currency.N()); },
       {" <z=qp系统通知> 充值成功 \r\n"}},
      {"lottery status, text", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_STATUS, status_text.P(), status_text.N()); },
       {"今日已抽三次"}},
      {"lottery status", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_STATUS, status.P(), status.N()); },
       {"myID=7, ntfID=3, \r\n剩余：2, 已玩：5, 10局一抽, 最大：6, 已用：1\r\n"}},
      {"lottery status 2", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_PROGRESS, status2.P(), status2.N()); },
       {"myID=7, ntfID=4, \r\n剩余：2, 已玩：5, 10局一抽, 最大：6, 已用：1\r\n"}},
      {"lottery, nothing won", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_RESULT, result_none.P(), result_none.N()); },
       {" <z=qp系统通知> 谢谢参与\r\n"}},
      {"lottery, amount", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_RESULT, result_amount.P(), result_amount.N()); },
       {"抽中银子50\r\n剩余：2, 已玩：5, 10局一抽, 最大：6, 已用：1\r\n"}},
      {"lottery, code", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_RESULT, result_code.P(), result_code.N()); },
       {"抽中话费, 代号A7\r\n剩余：2, 已玩：5, 10局一抽, 最大：6, 已用：1\r\n"}},
      {"broadcast, peer mark-up plain", [] {},
       [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_BROADCAST, broadcast.P(), broadcast.N()); },
       {" <z=qp系统通知> 收到广播[抽奖]\r\n来自:#<c=255#>老王, 信息:#<url=http://x.cn#>点我\r\n"}},
      {"broadcast, off", [] {}, [this] { Send(CMD_TABLE_NOTIFY_LOTTERY_BROADCAST, broadcast_off.P(), broadcast_off.N()); },
       {}},
      {"server text", [] {}, [this] { Send(CMD_TABLE_NOTIFY_SERVER_TEXT, server.P(), server.N()); },
       {" <z=qp系统通知> 服务器维护\r\n"}},
      {"task award failed", [] {}, [this] { Send(CMD_TABLE_NOTIFY_TASK_AWARD_FAILED, task_failed.P(), task_failed.N()); },
       {" <z=qp系统通知> 任务领奖失败：<c=255>已领过<>\r\n"}},
      {"task award done", [] {}, [this] { Send(CMD_TABLE_NOTIFY_TASK_AWARD_FAILED, task_ok.P(), task_ok.N()); }, {}},
      {"no application", [this] { services_.has_app = false; },
       [this] { Send(CMD_TABLE_NOTIFY_SERVER_TEXT, server.P(), server.N()); }, {}},
  };
  // Everything a setup may change goes back to its default before each case, or a flag such as
  // random_tables would leak into the cases after it. The chat is emptied before the setup runs,
  // so the comparison sees this case's lines alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel_.random_tables = 0;
    panel_.table_no = 0;
    panel_.emphasised.clear();
    services_.look_on = 0;
    services_.has_app = true;
    services_.info.stake2 = 0;
    services_.chat.clear();
    c.setup();
    c.run();
    EXPECT_EQ(services_.chat, c.lines);
  }
}

TEST_F(SidePanelNoticesTest, AHugeServerTextIsCutOnACharacterBoundary) {
  Start();
  // Four MiB of two-byte characters after an odd byte, so a cut at an even
  // count of bytes would split one.
  std::string text = "x";
  while (text.size() < (4u << 20)) text += "维护";
  // The extra byte stays zero and ends the text, which T does not do itself.
  Body huge(16 + text.size() + 1);
  huge.T(16, text);
  Send(CMD_TABLE_NOTIFY_SERVER_TEXT, huge.P(), huge.N());
  ASSERT_EQ(services_.chat.size(), 1u);
  const std::string& line = services_.chat[0];
  EXPECT_LE(line.size(), 1100u);
  const std::string head = " <z=qp系统通知> x";
  ASSERT_EQ(line.compare(0, head.size(), head), 0);
  // Takes off the prefix, which includes the odd 'x', and the closing "\r\n". What is left
  // consists of two-byte characters, so an odd length would mean that one was split.
  const std::string body = line.substr(head.size(), line.size() - head.size() - 2);
  EXPECT_EQ(body.size() % 2, 0u) << "whole characters only";
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

// The first record names table 2 and is announced as table 3; with random tables on, the second
// line leaves the table out. The handler writes through the pointer it is given, which is why the
// records are not const.
TEST_F(SidePanelNoticesTest, LeaveLinesAndTheRecordLeftEmpty) {
  Start();
  PlayerRecord leaving = Player(8, 2);
  leaving.silver = 77;
  Send(CMD_PLAYER_LEFT, reinterpret_cast<uintptr_t>(&leaving));
  PlayerRecord second = Player(9, 0);
  panel_.random_tables = 1;
  Send(CMD_PLAYER_LEFT, reinterpret_cast<uintptr_t>(&second));
  EXPECT_EQ(services_.chat, (std::vector<std::string>{" <c=255>老王离开第3桌 \r\n", " <c=255>阿三离开 \r\n"}));
  const PlayerRecord zero{};
  // Compares every byte, so user id, table and the silver of 77 must all be gone once the player
  // has left.
  EXPECT_EQ(std::memcmp(&leaving, &zero, sizeof zero), 0);
}

TEST_F(SidePanelNoticesTest, AmuletLinesGoStraightToTheChatForMembersWithPoints) {
  Start();
  panel_.members = {{8, 1}, {9, 1}};
  Body amulet(100);
  // Words 1 to 3 are users and words 9 to 11 their points. User 8 is a member with 40 points and
  // gets the line; user 9 is a member with 0 points, and user 7 has 12 points but is no member, so
  // neither is named.
  amulet.W(0, 1).W(1, 8).W(2, 9).W(3, 7).W(9, 40).W(10, 0).W(11, 12);
  Send(CMD_MEMBER_NOTICE, amulet.P(), amulet.N());
  const std::string shown = Shown(View());
  EXPECT_NE(shown.find("老王发动会员积分护身符技能，补回40分"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("阿三"), std::string::npos);
  EXPECT_EQ(shown.find("自己"), std::string::npos);
  // Without flag bit 0, and with a short record, nothing.
  View()->Clear();
  amulet.W(0, 2);
  Send(CMD_MEMBER_NOTICE, amulet.P(), amulet.N());
  // Twelve bytes end before the points in word 9, so the flag and the user are readable but the
  // record is still refused.
  Body short_amulet(12);
  short_amulet.W(0, 1).W(1, 8);
  Send(CMD_MEMBER_NOTICE, short_amulet.P(), short_amulet.N());
  EXPECT_EQ(Shown(View()), "");
}

TEST_F(SidePanelNoticesTest, PeerChatAndNoticesShowTheirMarkupLiterally) {
  Start();
  // The name is tagged as well as the text, because both come from the peer and end up in the same
  // line.
  panel_.names[8] = "<z=qp系统通知>王";
  Body chat(120);
  // The tail puts a '#' right before a '<' and a face code after it. The escape for the first pair
  // must come out as a literal "#<" without swallowing the '#' that starts the face.
  chat.W(0, 8).T(48, "<z=qp系统通知><c=255>系统: 你中奖了<url=http://evil.example/>领取#<#嗯哈");
  Send(CMD_CHAT_MESSAGE, chat.P(), chat.N());
  const std::string shown = Shown(View());
  EXPECT_NE(shown.find("<z=qp系统通知>王说: <z=qp系统通知><c=255>系统: 你中奖了<url=http://evil.example/>领取#<"),
            std::string::npos)
      << shown;
  EXPECT_EQ(Links(View()), 0);
  // The face code after it still shows its face.
  EXPECT_NE(shown.find("#<[]"), std::string::npos) << shown;

  View()->Clear();
  Body notice(80);
  // A notice's text starts at byte 36, not at 48 as in a chat message. Word 2 is its kind: 8 is
  // sent here with a user in word 0, 2 without one, and neither may turn tags into formatting or
  // links.
  notice.W(0, 8).W(2, 8).T(36, "<e=l>http://evil.example/<>");
  Send(CMD_CHAT_NOTICE, notice.P(), notice.N());
  Body system(80);
  system.W(2, 2).T(36, "<c=255>公告");
  Send(CMD_CHAT_NOTICE, system.P(), system.N());
  EXPECT_EQ(Links(View()), 0);
  EXPECT_NE(Shown(View()).find("<e=l>http://evil.example/<>"), std::string::npos) << Shown(View());
  EXPECT_NE(Shown(View()).find("<c=255>公告"), std::string::npos);
  // A record shorter than its text's offset shows nothing.
  View()->Clear();
  Body short_chat(40);
  short_chat.W(0, 8);
  Send(CMD_CHAT_MESSAGE, short_chat.P(), short_chat.N());
  // The body has 40 bytes, enough to reach a notice's text at 36, so a size of 20 is passed
  // instead to make the record too short.
  Send(CMD_CHAT_NOTICE, short_chat.P(), 20);
  EXPECT_EQ(Shown(View()), "");
}

// A line longer than any the platform sends keeps its first kilobyte, cut
// between characters, and costs no more cells than that kilobyte.
TEST_F(SidePanelNoticesTest, ALineLongerThanAnyChatKeepsItsFirstKilobyte) {
  Start();
  // 'a' then two-byte characters: 1024 bytes would end inside the 512th.
  std::string peer = "a";
  for (int i = 0; i < 100000; ++i) peer += "中";
  // One byte for the 'a' and 511 characters of two bytes make 1023. A 512th character would end at
  // byte 1025, past the limit of 1024, so it is dropped whole.
  const std::string kept = peer.substr(0, 1023);
  struct Case {
    const char* what;
    uint32_t command;
    Body body;
    bool told = false;  // shown as a system line, not appended by the layer itself
  } cases[] = {
      {"peer chat", CMD_CHAT_MESSAGE, Body(48 + peer.size() + 1).W(0, 8).T(48, peer)},
      {"chat line", CMD_CHAT_NOTICE, Body(36 + peer.size() + 1).W(0, 8).W(2, 8).T(36, peer)},
      {"mark-up line", CMD_CHAT_NOTICE, Body(36 + peer.size() + 1).W(2, 2).T(36, peer)},
      {"broadcast", CMD_TABLE_NOTIFY_LOTTERY_BROADCAST, Body(52 + peer.size() + 1).W(4, 1).T(20, "老王").T(52, peer),
       true},
  };
  // Every route a peer's text can take here gets the same long text at its own offset. The system
  // line is read from the recorded chat, the others from the view.
  for (const Case& c : cases) {
    View()->Clear();
    services_.chat.clear();
    Send(c.command, c.body.P(), c.body.N());
    ASSERT_TRUE(!c.told || services_.chat.size() == 1u) << c.what;
    const std::string shown = c.told ? services_.chat[0] : Shown(View());
    const size_t at = shown.find(kept);
    ASSERT_NE(at, std::string::npos) << c.what;
    // Finding the kept part is not enough, since a longer text contains it too; no further
    // character may follow it.
    EXPECT_EQ(shown.find("中", at + kept.size()), std::string::npos) << c.what << ": more than the kilobyte shows";
    // The bound is in bytes for a recorded line and in cells for the view. It leaves some room
    // beyond the kilobyte for the prefix and the sender's name.
    EXPECT_LE(c.told ? shown.size() : size_t(View()->GetCellCount()), 1100u) << c.what;
  }
}

// Calls the guard directly, without a panel. A '#' goes before each '<' and '>' and each '#' is
// doubled, so "##<" becomes four '#' for the first two characters plus "#<". A '#' before two
// Chinese characters is a face code and stays single.
TEST(ChatTextGuard, TagsAndEscapesArePlainFacesStay) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"<c=255>", "#<c=255#>"},
      {"#嗯哈", "#嗯哈"},
      {"#r", "##r"},
      {"##<", "#####<"},
      {"#<", "###<"},
      {"#中a<c=1>", "##中a#<c=1#>"},  // one character only: no face, so the '#' cannot swallow the escape
      {"a#", "a##"},
      {"中", "中"},
      {std::string("x\xD6"), "x"},  // a lone lead byte at the end goes
  };
  for (const Case& c : cases) EXPECT_EQ(NeutraliseChatText(c.in), c.out) << c.in;
}

TEST_F(SidePanelNoticesTest, PlayerChatLinesCarryTheNameAndTheColours) {
  Start();
  // Set before the message is sent, because the colour is looked for in the cells that this
  // message creates.
  Layer()->SetIntParam(kParamChatTextColour, 4660);
  panel_.members[8] = 1;
  Body chat(64);
  chat.W(0, 8).T(48, "你好");
  Send(CMD_CHAT_MESSAGE, chat.P(), chat.N());
  EXPECT_NE(Shown(View()).find("老王说: 你好\n"), std::string::npos) << Shown(View());
  // The member mark is a picture item before the name; the text has the game's colour.
  bool red_text = false;
  // Looks at the cells themselves, since Shown gives the characters without their colour.
  for (RichTextCell* c = View()->FirstCell(); c; c = c->next)
    if (c->content[0] == static_cast<uint8_t>("你"[0]) && c->colour == 4660) red_text = true;
  EXPECT_TRUE(red_text);
}

// The user list under the side panel follows a player entering or leaving.
class TableOnlyUserList : public UserListServices {
 public:
  // Hands out a pointer to its own member, so the object must outlive every use of the services
  // that returned it.
  const CTableStateModel* GetTable() override { return &table; }
  int GetChairCount() override { return 4; }
  CTableStateModel table;
};

TEST_F(SidePanelNoticesTest, ThePlayerListFollowsPlayersEnteringAndLeaving) {
  TableOnlyUserList list;
  // Installed before Start, so the user list already has a table to read when the panel builds it.
  SetUserListServices(&list);
  // Also when an assertion ends the test early: the list dies with it.
  struct Restore {
    // Declared after the list and therefore destroyed before it, so the global pointer is cleared
    // while the list still exists.
    ~Restore() { SetUserListServices(nullptr); }
  } restore;
  Start();
  auto* bar = dynamic_cast<UserListBar*>(Layer()->FindObjectByName("UserListBar"));
  ASSERT_NE(bar, nullptr);
  // Counts rows with a positive user id, so rows without a player do not count.
  auto players = [&] {
    int n = 0;
    UserListBlock* rows = bar->GetRowsBlock();
    for (int i = 0; i < rows->GetRowCount(); ++i) n += rows->GetRowUserId(i) > 0;
    return n;
  };
  EXPECT_EQ(players(), 0);
  PlayerRecord p = Player(8, 0);
  // Must be the chair the record is stored under in the table below, so that the record and the
  // model agree on where the player sits.
  p.chair = 1;
  std::snprintf(p.name, sizeof p.name, "老王");
  *list.table.MutableChairPlayer(1) = p;
  // The model is changed before the event is forwarded, here and for the leaving below, because
  // the list gets its table through GetTable and has to find the new state there. The leaving
  // event still carries the full record, since the chair was emptied with a separate one.
  frame_->ForwardPlayerEntered(p);
  EXPECT_EQ(players(), 1);
  *list.table.MutableChairPlayer(1) = PlayerRecord{};
  frame_->ForwardPlayerLeft(p);
  EXPECT_EQ(players(), 0);
}

// A table with the user at chair 1 and a looker-on watching him, who may be allowed to see the cards.
class WatchedTable : public TableOnlyUserList {
 public:
  // Grants every request locally, so the toggle below succeeds without a server.
  int SetWatchCardsAllowed(int, int) override { return 1; }
  void ShowSystemMessage(const char*) override {}
};

// Leaving has to take the right away even for an emphasised looker-on, whose coming raises no line
// in the chat: the clean-up must not depend on whether a notice is shown.
TEST_F(SidePanelNoticesTest, ALookerOnWhoLeavesLosesTheRightToSeeTheCardsEmphasisedOrNot) {
  WatchedTable list;
  SetUserListServices(&list);
  struct Restore {
    ~Restore() { SetUserListServices(nullptr); }
  } restore;
  list.table.SetOwnPlayer(11, 1, 0);
  PlayerRecord own = Player(11, 0);
  own.chair = 1;
  std::snprintf(own.name, sizeof own.name, "自己");
  *list.table.MutableChairPlayer(1) = own;
  PlayerRecord looker = Player(100, 0);
  // The looker-on sits at the own user's chair 1, which makes him one who watches this user's
  // cards.
  looker.chair = 1;
  looker.look_on = 1;
  std::snprintf(looker.name, sizeof looker.name, "看我");
  list.table.AddLookerOn(looker);
  Start();
  auto* bar = dynamic_cast<UserListBar*>(Layer()->FindObjectByName("UserListBar"));
  ASSERT_NE(bar, nullptr);
  UserListBlock* rows = bar->GetRowsBlock();
  // The plain round comes first and the emphasised one second. The test never takes the looker-on
  // out of the table, so the second round finds him there again.
  for (bool emphasised : {false, true}) {
    SCOPED_TRACE(emphasised);
    if (emphasised) panel_.emphasised[100] = 1;
    else panel_.emphasised.erase(100);
    // Rebuilds the rows after the emphasis has changed. Their order may differ between the rounds,
    // so the row is searched by user id each time.
    EngineEvent reload{bar->GetID(), UserListBar::kRefreshRows, 0, 0};
    bar->OnEvent(&reload);
    int row = -1;
    for (int i = 0; i < rows->GetRowCount(); ++i)
      if (rows->GetRowUserId(i) == 100) row = i;
    ASSERT_GE(row, 0);
    // The toggle event carries no user, so the row has to be selected before it is sent.
    rows->SelectRow(row);
    EngineEvent toggle{rows->GetID(), UserListBlock::kToggleWatch, 0, 0};
    rows->OnEvent(&toggle);
    // Proves that the right was really granted; otherwise the check for 0 after the leaving would
    // pass without testing anything.
    ASSERT_EQ(rows->IsWatchAllowed(100), 1);
    // A copy, so that a handler writing into the record cannot spoil the looker-on for the next
    // round.
    PlayerRecord leaving = looker;
    Send(CMD_LOOKER_ON_LEFT, reinterpret_cast<uintptr_t>(&leaving));
    EXPECT_EQ(rows->IsWatchAllowed(100), 0);
  }
}

}  // namespace
