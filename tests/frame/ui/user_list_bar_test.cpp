// The user list over the default skin: its rows per table, filler and
// stripes, the header widening, the arrow and wheel steps, the drawn rows
// and the player menu with its entries per player and its actions.
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/user_list/user_list_bar.h"

#include <cstring>

#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/side_panel/list_scroll_bar.h"
#include "frame/ui/board/popup_menu.h"
#include "frame/ui/user_list/user_list_services.h"
#include "platform/input/clipboard.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

// Stands in for the table and the requests behind the list. Tests edit table directly, and the
// list picks up the change when its rows are next refreshed.
class FakeUserList : public UserListServices {
 public:
  const CTableStateModel* GetTable() override { return &table; }
  int GetChairCount() override { return 4; }
  uint32_t GetHeaderColour() override { return 0x0000FF; }
  uint32_t GetTextColour() override { return 0x00FF00; }
  int CallPlayer(int user_id) override {
    calls.push_back("call " + std::to_string(user_id));
    return 1;
  }
  int SetWatchCardsAllowed(int user_id, int allow) override {
    calls.push_back("watch " + std::to_string(user_id) + " " + std::to_string(allow));
    // The request is recorded before the answer is given, so a refused one, with watch_ok 0, still
    // appears in calls.
    return watch_ok;
  }
  void ShowOwnCall(const void* record, size_t size) override {
    // Guards the copy: own_call holds ten 32-bit words, 40 bytes. On another size the assertion
    // returns from this method before memcpy runs.
    ASSERT_EQ(size, 40u);
    std::memcpy(own_call, record, size);
  }
  void ShowSystemMessage(const char* markup) override { chat.push_back(markup); }

  CTableStateModel table;
  int watch_ok = 1;
  int32_t own_call[10] = {};
  std::vector<std::string> calls, chat;
};

// Silver and score follow from the id, so a row's numbers can be told from its player: id 21 has
// 21000 silver and a score of 210.
PlayerRecord Player(int id, const char* name, int chair, int look_on) {
  PlayerRecord p{};
  p.user_id = id;
  // The record starts zeroed and one byte is held back, so a name that is too long is cut but
  // still ends in a zero.
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.chair = chair;
  p.look_on = look_on;
  p.silver = 1000 * id;
  p.score = 10 * id;
  return p;
}

// The second argument of the event is the one that varies here; the first stays 0. The call is
// direct, so a pointer to a local may be passed in param2.
int Send(GameObject* o, uint32_t code, uintptr_t param2) {
  EngineEvent e{o->GetID(), code, 0, param2};
  return o->OnEvent(&e);
}

class UserListTest : public FrameUiTest {
 protected:
  void SetUp() override {
    // Installed before the engine starts, so that objects made later find the fake. TearDown
    // clears the pointer while list_ still exists.
    SetUserListServices(&list_);
    StartEngine(1024, 700);
  }
  void TearDown() override { SetUserListServices(nullptr); }

  void Seat(int id, const char* name, int chair) { *list_.table.MutableChairPlayer(chair) = Player(id, name, chair, 0); }
  // For a looker-on the chair is the one being watched, so several may share a chair, while Seat
  // overwrites whoever sat there.
  void Look(int id, const char* name, int chair) { list_.table.AddLookerOn(Player(id, name, chair, 1)); }

  // The side panel's columns, at (x, y) in w x h.
  UserListBar* Make(int x = 200, int y = 200, int w = 240, int h = 300) {
    auto* bar = new UserListBar;
    objects_->AddObject(bar, nullptr);
    // Columns have to be there before Build, and the size before Arrange. The widths add up to
    // 320, more than the default view of 240, which leaves something to scroll sideways. MoveTo
    // takes the centre, hence the half sizes added to the corner.
    bar->AddColumn(0, 120, "用户名");
    bar->AddColumn(1, 60, "积分");
    bar->AddColumn(2, 60, "银子");
    bar->AddColumn(5, 80, "旁观");
    bar->Build();
    bar->SetSize(w, h);
    bar->MoveTo(x + w / 2, y + h / 2);
    bar->Arrange();
    return bar;
  }
  // Reads the rows from top to bottom; a filler row shows up as id 0.
  std::vector<int> Ids(UserListBar* bar) {
    std::vector<int> ids;
    UserListBlock* rows = bar->GetRowsBlock();
    for (int i = 0; i < rows->GetRowCount(); ++i) ids.push_back(rows->GetRowUserId(i));
    return ids;
  }
  FakeUserList list_;
};

TEST_F(UserListTest, RowsAreSeatedPlayersThenLookersOnThenFillers) {
  UserListBar* bar = Make();
  ASSERT_NE(bar->GetRowsBlock(), nullptr);
  EXPECT_EQ(Ids(bar), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));  // 4 chairs + 3
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bar->GetRowsBlock()->GetRow(i)->stripe, i % 2 + 1);

  // Seated out of order on purpose: the rows come out by chair, 11, 21, 31, and the empty chair 0
  // leaves no gap.
  Seat(31, "丙", 3);
  Seat(11, "甲", 1);
  Seat(21, "乙", 2);
  // The watched chairs run 0, 1, 2, 3, 0, 1, yet the rows keep the order of adding and are not
  // grouped by chair. Three players and six lookers-on make 9 rows, more than the minimum of 7, so
  // no filler remains.
  for (int i = 0; i < 6; ++i) Look(100 + i, "看客", i % 4);
  Send(bar, UserListBar::kRefreshRows, 0);
  EXPECT_EQ(Ids(bar), (std::vector<int>{11, 21, 31, 100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(bar->GetRowCount(), 9);
  const int32_t row_h = UserListBlock::RowHeight(bar);
  ASSERT_GT(row_h, 0);
  EXPECT_EQ(bar->GetRowsBlock()->GetHeight(), 9 * row_h);
}

TEST_F(UserListTest, HeaderAndRowsWidenToTheViewAndNeverShrink) {
  UserListBar* bar = Make(100, 100, 500, 300);
  ListScrollBar* vertical = bar->GetVerticalBar();
  ASSERT_NE(vertical, nullptr);
  // The view's width less the strip of the vertical bar. The content is stretched to it, as the
  // columns alone would take just 320 of the 500.
  const int32_t widened = 500 - int32_t(bar->GetStrip()->GetWidth());
  EXPECT_EQ(bar->GetContentWidth(), widened);
  EXPECT_EQ(bar->GetHeader()->GetWidth(), widened);
  EXPECT_EQ(bar->GetRowsBlock()->GetWidth(), widened);
  // Narrowing the view to 200 leaves the content at its widened size, so the difference is left to
  // horizontal scrolling.
  bar->SetSize(200, 300);
  bar->Arrange();
  EXPECT_EQ(bar->GetContentWidth(), widened);
}

TEST_F(UserListTest, ArrowsAndWheelStepTheRows) {
  for (int i = 0; i < 20; ++i) Look(100 + i, "看客", 0);
  UserListBar* bar = Make();
  UserListBlock* rows = bar->GetRowsBlock();
  ListScrollBar* vertical = bar->GetVerticalBar();
  ListScrollBar* horizontal = bar->GetHorizontalBar();
  const int32_t row_h = UserListBlock::RowHeight(bar);
  const double top = rows->GetTop();
  bar->ScrollUp();  // at the top: nothing
  EXPECT_EQ(vertical->GetPosition(), 0);
  Send(bar, EVENT_SCROLL_BUTTON_B, 0);
  // Positions are in pixels, not rows: one step is one row height, and the rows block moves up by
  // the same amount.
  EXPECT_EQ(vertical->GetPosition(), row_h);
  EXPECT_DOUBLE_EQ(rows->GetTop(), top - row_h);
  bar->RefreshRows();  // same rows: the place stays
  EXPECT_EQ(vertical->GetPosition(), row_h);
  EXPECT_DOUBLE_EQ(rows->GetTop(), top - row_h);
  // Forty steps for twenty rows run well past the end, so the position must stop at the maximum.
  for (int i = 0; i < 40; ++i) bar->ScrollDown();
  EXPECT_EQ(vertical->GetPosition(), vertical->GetMaxPosition());

  const double left = rows->GetLeft();
  bar->ScrollLeft();
  EXPECT_EQ(horizontal->GetPosition(), 0);
  Send(bar, EVENT_SCROLL_BUTTON_D, 0);
  // A sideways step is 10 pixels. The header has to move along with the rows, or the titles would
  // no longer stand over their columns.
  EXPECT_EQ(horizontal->GetPosition(), 10);
  EXPECT_DOUBLE_EQ(rows->GetLeft(), left - 10);
  EXPECT_DOUBLE_EQ(bar->GetHeader()->GetLeft(), left - 10);
  // Forty steps ask for 400 pixels, more than the whole 320 of the columns, so this too ends at
  // the limit.
  for (int i = 0; i < 40; ++i) bar->ScrollRight();
  EXPECT_EQ(horizontal->GetPosition(), horizontal->GetMaxPosition());
  EXPECT_GT(horizontal->GetMaxPosition(), 0);
}

// A chat line beside the list: it holds the focus and scrolls by the wheel itself.
class WheelTaker : public GameObject {
 public:
  int OnEvent(const EngineEvent* e) override {
    // Adds 1 for a turn in either direction and 0 for other events.
    wheels += e->code == EVENT_WHEEL_UP || e->code == EVENT_WHEEL_DOWN;
    return 1;
  }
  int wheels = 0;
};

// Turned through the input module, as the window passes a turn on, with the
// pointer over the list and the focus on another object.
TEST_F(UserListTest, TheWheelOverTheRowsOrTheHeaderStepsTheRows) {
  for (int i = 0; i < 20; ++i) Look(100 + i, "看客", 0);
  UserListBar* bar = Make();
  ListScrollBar* vertical = bar->GetVerticalBar();
  const int32_t row_h = UserListBlock::RowHeight(bar);
  auto* line = new WheelTaker;
  line->MoveTo(700, 600);
  line->Resize(200, 30);
  line->Show();
  objects_->AddObject(line, nullptr);
  // Focusable, routed for both wheel codes and then clicked: the line is set up to take the turns
  // if focus decided. Its counter staying at 0 later shows that the pointer's place decides.
  line->SetFocusable(1);
  line->RouteToSelf(EVENT_WHEEL_UP);
  line->RouteToSelf(EVENT_WHEEL_DOWN);
  Click(700, 600);
  // The premise of the test: without the focus on the line, the turns reaching the list would
  // prove nothing.
  ASSERT_NE(line->GetFlags() & OBJECT_HAS_FOCUS, 0u);
  auto turn = [&](int x, int y, int delta) {
    // The move is delivered before the turn so that the engine already knows what lies under the
    // pointer. The turn's own position is shifted by 1000 and lands on neither object, so using it
    // to find the target would fail here.
    input_->OnMouseMove(x, y);
    Deliver();
    input_->OnMouseWheel(x + 1000, y + 1000, delta);  // the window passes screen positions
    Deliver();
  };
  const int x = int(bar->GetLeft()) + 60;
  // Half a row below the top of the second row, counted from the header's lower edge, so the
  // pointer is well inside the rows.
  const int rows_y = int(bar->GetTop() + bar->GetHeader()->GetHeight()) + row_h + row_h / 2;
  const int header_y = int(bar->GetTop() + bar->GetHeader()->GetHeight() / 2);
  turn(x, rows_y, -120);
  EXPECT_EQ(vertical->GetPosition(), row_h);
  turn(x, rows_y, -120);
  turn(x, rows_y, -240);  // a turn of two notches is one message: one step
  // Three messages so far, one step each: 1, 2, then 3 rows. The double turn did not count as two.
  EXPECT_EQ(vertical->GetPosition(), 3 * row_h);
  // A positive delta steps back up, here from 3 rows to 2, with the pointer over the header
  // instead of the rows.
  turn(x, header_y, 120);
  EXPECT_EQ(vertical->GetPosition(), 2 * row_h);
  turn(x, header_y, -120);
  EXPECT_EQ(vertical->GetPosition(), 3 * row_h);
  EXPECT_EQ(line->wheels, 0);
  // Over the chat line the wheel is the line's.
  turn(700, 600, -120);
  EXPECT_EQ(line->wheels, 1);
  EXPECT_EQ(vertical->GetPosition(), 3 * row_h);
}

TEST_F(UserListTest, RowsDrawNamesOnlyForPlayersAndHighlightUnderThePointer) {
  list_.table.SetOwnPlayer(11, 1, 0);
  Seat(11, "甲甲甲", 1);
  Look(100, "看客", 1);
  UserListBar* bar = Make();
  UserListBlock* rows = bar->GetRowsBlock();
  Canvas* face = rows->GetCanvas();
  const int32_t row_h = UserListBlock::RowHeight(bar);
  // Pixels of the name cell unlike the row's background beside it.
  auto text_pixels = [&](int row) {
    int n = 0;
    // Each pixel from x 34 to 109 is compared with the one at x 115 on the same line, still inside
    // the 120 wide name column. A background that changes from line to line therefore does not
    // count as text.
    for (int y = row * row_h; y < (row + 1) * row_h; ++y)
      for (int x = 34; x < 110; ++x) n += face->GetPixel(x, y) != face->GetPixel(115, y);
    return n;
  };
  EXPECT_GT(text_pixels(0), 0);  // the own player, bold
  EXPECT_GT(text_pixels(1), 0);  // the looker-on
  EXPECT_EQ(text_pixels(2), 0);  // a filler
  const int32_t bx = face->GetWidth() - 3;  // no text there
  const uint32_t stripe = face->GetPixel(bx, 2);

  InputSnapshot s{};
  // The snapshot holds engine positions, so the block's own corner is added to a point 200 across
  // and half way down row 0.
  s.pointer_x = int32_t(rows->GetLeft()) + 200;
  s.pointer_y = int32_t(rows->GetTop()) + row_h / 2;
  Send(rows, UserListBlock::kPointerMoved, reinterpret_cast<uintptr_t>(&s));
  EXPECT_EQ(rows->GetHoverRow(), 0);
  EXPECT_NE(face->GetPixel(bx, 2), stripe);
  // Three rows further down is row 3. The two people fill rows 0 and 1, so this is a filler.
  s.pointer_y += 3 * row_h;  // a filler keeps the highlight where it was
  Send(rows, UserListBlock::kPointerMoved, reinterpret_cast<uintptr_t>(&s));
  EXPECT_EQ(rows->GetHoverRow(), 0);
  Send(rows, UserListBlock::kPointerLeft, 0);
  EXPECT_EQ(rows->GetHoverRow(), -1);
  // Leaving must repaint the row, not just forget it: the sampled pixel is back to the stripe
  // colour taken before the hover.
  EXPECT_EQ(face->GetPixel(bx, 2), stripe);
}

TEST_F(UserListTest, MenuEntriesFollowThePlayer) {
  // Makes user 11 on chair 1 the own player. The case table depends on it: calling is open for
  // anyone but oneself, and the watch entry just for someone who watches chair 1.
  list_.table.SetOwnPlayer(11, 1, 0);
  list_.table.SetGamePlaying();
  Seat(11, "自己", 1);
  Seat(21, "对家", 3);
  Look(100, "看我", 1);
  Look(101, "看他", 3);
  UserListBar* bar = Make();
  UserListBlock* rows = bar->GetRowsBlock();
  PopupMenu* menu = rows->GetMenu();
  ASSERT_NE(menu, nullptr);
  struct Case {
    int row;
    bool call;
    bool watch;
    const char* watch_text;
  } cases[] = {
      {0, false, false, "允许旁观看牌"},  // own row
      {1, true, false, "允许旁观看牌"},   // another player
      {2, true, true, "允许旁观看牌"},    // watches the own chair
      {3, true, false, "允许旁观看牌"},   // watches another chair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The menu describes the selected row, so the selection has to come before ShowMenu.
    rows->SelectRow(c.row);
    rows->ShowMenu(1, 300, 300);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntryPlayer)->GetCaption(), rows->GetRowName(c.row));
    EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntrySilver)->GetCaption(),
              "银子：" + std::to_string(rows->GetRowSilver(c.row)) + "两");
    EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntryCall)->IsInputEnabled() != 0, c.call);
    EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntryWatch)->IsInputEnabled() != 0, c.watch);
    EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntryWatch)->GetCaption(), c.watch_text);
  }

  // Allowing the looker-on of the own chair: the request, the chat line, then the other text.
  rows->SelectRow(2);
  Send(rows, UserListBlock::kToggleWatch, 0);
  EXPECT_FALSE(menu->IsShown());
  // Nothing was allowed yet, so the first toggle asks for 1, to allow.
  EXPECT_EQ(list_.calls, std::vector<std::string>{"watch 100 1"});
  ASSERT_EQ(list_.chat.size(), 1u);
  EXPECT_EQ(list_.chat[0], " <c=2906200>自己允许看我看牌 \r\n");
  rows->ShowMenu(1, 300, 300);
  EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntryWatch)->GetCaption(), "禁止旁观看牌");
  // Reloading forgets which lookers-on were allowed, so the entry offers to allow again although
  // user 100 had been let in.
  Send(bar, UserListBar::kReload, 0);
  rows->ShowMenu(1, 300, 300);
  EXPECT_EQ(menu->GetPopupItem(UserListBlock::kEntryWatch)->GetCaption(), "允许旁观看牌");

  // Names are the players' own texts, never mark-up.
  list_.chat.clear();
  list_.table.AddLookerOn(Player(102, "<size=40>#x", 1, 1));
  Send(bar, UserListBar::kRefreshRows, 0);
  // Finds the new looker-on by id, so the test does not depend on which row the refresh gave it.
  for (int i = 0; i < rows->GetRowCount(); ++i)
    if (rows->GetRowUserId(i) == 102) rows->SelectRow(i);
  Send(rows, UserListBlock::kToggleWatch, 0);
  ASSERT_EQ(list_.chat.size(), 1u);
  // The expected line is built with the same guard function, so the test asks that the name went
  // through it without fixing how the guard rewrites the signs.
  EXPECT_EQ(list_.chat[0], " <c=2906200>自己允许" + NeutraliseChatText("<size=40>#x") + "看牌 \r\n");
  // Leaves one known line in the record, so that the count of 1 after the refused request shows
  // that no line was added.
  list_.chat.assign(1, " <c=2906200>自己允许看我看牌 \r\n");
  for (int i = 0; i < rows->GetRowCount(); ++i)
    if (rows->GetRowUserId(i) == 100) rows->SelectRow(i);

  // A refused request changes nothing.
  list_.watch_ok = 0;
  Send(rows, UserListBlock::kToggleWatch, 0);
  // The reload above had dropped the permission of user 100, so this toggle asks to allow; the
  // refusal has to leave it at 0.
  EXPECT_EQ(rows->IsWatchAllowed(100), 0);
  EXPECT_EQ(list_.chat.size(), 1u);

  // Calling the other player shows the own call too.
  rows->SelectRow(1);
  Send(rows, UserListBlock::kCallPlayer, 0);
  EXPECT_EQ(list_.calls.back(), "call 21");
  // Word 0 is the own id, word 4 the id of the player called, and word 5 matches that player's
  // chair, 3.
  EXPECT_EQ(list_.own_call[0], 11);
  EXPECT_EQ(list_.own_call[4], 21);
  EXPECT_EQ(list_.own_call[5], 3);
}

TEST_F(UserListTest, CopyNamePutsTheSelectedNameOnTheClipboard) {
  Seat(21, "对家", 3);
  UserListBar* bar = Make();
  UserListBlock* rows = bar->GetRowsBlock();
  // A known text put there first, so that copying from a filler can be seen to leave the clipboard
  // as it was.
  plat::SetClipboardText("old");
  rows->SelectRow(1);  // a filler: nothing
  Send(rows, UserListBlock::kCopyName, 0);
  EXPECT_EQ(plat::GetClipboardText(), std::optional<std::string>("old"));
  rows->SelectRow(0);
  rows->ShowMenu(1, 300, 300);
  Send(rows, UserListBlock::kCopyName, 0);
  EXPECT_EQ(plat::GetClipboardText(), std::optional<std::string>("对家"));
  // Copying also closes the menu, which ShowMenu had opened just before.
  EXPECT_FALSE(rows->GetMenu()->IsShown());
}

TEST_F(UserListTest, PressingAPlayerRowAddressesThePlayerInTheChatLine) {
  Seat(21, "对家", 3);
  // The test never hands this input bar to the list; pressing a row has to find it by itself.
  auto* input = new InputBar;
  objects_->AddObject(input, nullptr);
  UserListBar* bar = Make();
  UserListBlock* rows = bar->GetRowsBlock();
  Canvas* face = rows->GetCanvas();
  ASSERT_NE(face, nullptr);
  const int x = int(face->GetLeft()) + 10, row_h = UserListBlock::RowHeight(rows);
  Click(x, int(face->GetTop()) + row_h + row_h / 2);  // the filler below: nothing
  EXPECT_EQ(input->GetEdit()->GetText(), "");
  Click(x, int(face->GetTop()) + row_h / 2);
  EXPECT_EQ(rows->GetSelectedRow(), 0);
  // The name is followed by a full-width comma, so the player can go on typing the message.
  EXPECT_EQ(input->GetEdit()->GetText(), "对家，");
}

TEST_F(UserListTest, MissingHeaderImageBuildsNothing) {
  // SetUp has already started an engine, so it is dropped and another is started with false as the
  // third argument, under which the list gets neither header nor rows.
  core_.reset();
  StartEngine(1024, 700, false);
  UserListBar* bar = Make();
  EXPECT_EQ(bar->GetRowsBlock(), nullptr);
  // Refreshing and scrolling a list that built nothing must simply do nothing; Make has already
  // called Arrange on it too.
  bar->RefreshRows();
  bar->ScrollDown();
  EXPECT_EQ(bar->GetHeader(), nullptr);
}

}  // namespace
