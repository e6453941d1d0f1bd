// The side panel's chat: sending with its byte limits and gap, the chat
// view's own attributes, faces and links, the face picker and its grid, the
// layer's layout and the splitter folding the panel away and back.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "platform/text/text_codec.h"
#include "engine/objects/canvas.h"
#include "engine/objects/widgets/hint_button.h"
#include "frame/ui/chat/face_picker_board.h"
#include "frame/ui/board/frame_commands.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/side_panel/splitter_bar.h"
#include "platform/files/files.h"
#include "platform/images/image_decoder.h"
#include "tests/frame/ui/side_panel_test_env.h"

namespace {

using SidePanelChatTest = SidePanelTest;

TEST_F(SidePanelChatTest, SendChatCutsAtTheByteLimitsOnACharacterBoundary) {
  Start();
  const std::string han = "中";  // two bytes
  struct Case {
    const char* what;
    bool member;
    std::string text;
    std::string sent;
  } cases[] = {
      {"61 bytes", false, std::string(61, 'a'), std::string(60, 'a')},
      {"60 bytes", false, std::string(60, 'b'), std::string(60, 'b')},
      {"a character across the limit", false, std::string(59, 'c') + han, std::string(59, 'c')},
      {"member, 251 bytes", true, std::string(251, 'd'), std::string(250, 'd')},
      {"member, a character across", true, std::string(249, 'e') + han + "x", std::string(249, 'e')},
      {"characters only", false, [&] { std::string s; for (int i = 0; i < 31; ++i) s += han; return s; }(),
       [&] { std::string s; for (int i = 0; i < 30; ++i) s += han; return s; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel_.members.clear();
    if (c.member) panel_.members[7] = 1;
    panel_.sent.clear();
    clock_.Advance(SystemBarLayer::kChatGapMs);
    Layer()->SendChat(c.text.c_str());
    ASSERT_EQ(panel_.sent.size(), 1u);
    EXPECT_EQ(panel_.sent[0], c.sent);
  }
  panel_.sent.clear();
  clock_.Advance(SystemBarLayer::kChatGapMs);
  Layer()->SendChat("");
  panel_.filter = 1;
  Layer()->SendChat("blocked");
  EXPECT_TRUE(panel_.sent.empty());
}

// The chat line holds no more than a chat sends: what does not fit is never
// typed in, rather than cut unseen when sent.
TEST_F(SidePanelChatTest, TheChatLineTakesNoMoreThanAChatSends) {
  Start();
  InputBar* bar = Layer()->GetInputBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetEdit(), nullptr);
  const std::string han = "中";
  struct Case {
    const char* what;
    bool member;
    std::string typed;
    std::string kept;
  } cases[] = {
      {"61 bytes", false, std::string(61, 'a'), std::string(60, 'a')},
      {"a character across the limit", false, std::string(59, 'c') + han, std::string(59, 'c')},
      {"member, 251 bytes", true, std::string(251, 'd'), std::string(250, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel_.members.clear();
    if (c.member) panel_.members[7] = 1;
    // The member mark comes with the own record, before the table starts.
    Layer()->OnBoardHook();
    bar->ClearInput();
    bar->AppendInput(c.typed.c_str());
    EXPECT_EQ(bar->GetEdit()->GetText(), c.kept);
    panel_.sent.clear();
    clock_.Advance(SystemBarLayer::kChatGapMs);
    bar->SubmitInput();
    EXPECT_EQ(panel_.sent, (std::vector<std::string>{c.kept}));
  }
}

// A face in a chat line stands in its own row: the row grows to the face's
// height and the face's picture starts below the row above.
TEST_F(SidePanelChatTest, AFaceInAChatLineStaysInItsOwnRow) {
  Start();
  ChatRichText* view = View();
  ASSERT_NE(view, nullptr);
  view->AppendText(" <c=255>现有9867两，第一行\r\n");
  view->AppendText(" 张三说: 你好#嗯哈再见\n");
  view->AppendText(" 第三行\r\n");
  Draw();
  Pass(100);
  int32_t above_bottom = 0;
  RichTextCell* face = nullptr;
  for (RichTextCell* c = view->FirstCell(); c; c = c->next) {
    if (c->IsObject()) {
      face = c;
      break;
    }
    if (!(c->flags & CELL_LINE_FEED) && c->line_top == 0) above_bottom = std::max(above_bottom, c->Bottom());
  }
  ASSERT_NE(face, nullptr) << "the face did not become a picture";
  EXPECT_GE(face->y, above_bottom);
  GameObject* picture = view->FindObject(face->ObjectId());
  ASSERT_NE(picture, nullptr);
  Canvas* surface = view->GetSurface();
  ASSERT_NE(surface, nullptr);
  // The picture is drawn where its cell is: its top below the first row's bottom.
  const double first_row_bottom = surface->GetTop() + above_bottom - view->GetScrollY();
  EXPECT_GE(picture->GetTop() + 0.5, first_row_bottom) << picture->GetTop() << " vs " << first_row_bottom;
  EXPECT_EQ(picture->GetHeight(), face->height);
  // More lines scroll the text up: the picture goes with its row.
  for (int i = 0; i < 12; ++i) {
    view->AppendText(" 更多的一行\r\n");
    Draw();
    Pass(300);
    if (!picture->IsShown()) continue;
    const double row_top = surface->GetTop() + face->line_top - view->GetScrollY();
    EXPECT_NEAR(picture->GetTop(), row_top, 1.0) << "after " << i + 1 << " more lines";
  }
}

// The chat keeps a number whole: one that does not fit the rest of its row
// moves to the next row with all its digits. Every length of words before it
// is tried, so that the number meets the row's end at each of its digits.
TEST_F(SidePanelChatTest, ANumberAtTheEndOfAChatRowMovesWhole) {
  Start();
  ChatRichText* view = View();
  ASSERT_NE(view, nullptr);
  std::string words;
  for (int k = 0; k < 24; ++k) {
    view->AppendText((" " + words + "98671两\r\n").c_str());
    words += "现";
  }
  Draw();
  int lines = 0, moved = 0;
  std::vector<const RichTextCell*> digits;
  const RichTextCell* first = nullptr;
  for (const RichTextCell* c = view->FirstCell(); c; c = c->next) {
    if (c->flags & CELL_LINE_FEED) {
      if (!digits.empty()) {
        ++lines;
        for (const RichTextCell* d : digits)
          EXPECT_EQ(d->line_top, digits[0]->line_top) << "line " << lines << ": the number was split across rows";
        moved += first && digits[0]->line_top != first->line_top && digits[0] != first;
      }
      digits.clear();
      first = nullptr;
      continue;
    }
    if (!first && c->content[0] != ' ') first = c;
    if (c->content[0] >= '0' && c->content[0] <= '9' && c->content[1] == 0) digits.push_back(c);
  }
  EXPECT_GT(lines, 10);
  EXPECT_GT(moved, 0) << "no number met the end of a row";
}

TEST_F(SidePanelChatTest, TheChatGapOnTheClockAndWhoHasNone) {
  Start();
  Layer()->SendChat("one");
  clock_.Advance(1999);
  Layer()->SendChat("two");
  clock_.Advance(1);
  Layer()->SendChat("three");
  EXPECT_EQ(panel_.sent, (std::vector<std::string>{"one", "three"}));
  // Typed through the command the edit line raises; the text stays the edit's.
  clock_.Advance(2000);
  char typed[] = "typed";
  Send(CMD_INPUT_SUBMIT, reinterpret_cast<uintptr_t>(typed));
  EXPECT_EQ(panel_.sent.back(), "typed");
  // An emphasised user has no gap; nor has offline play, which shows its own line.
  panel_.sent.clear();
  panel_.emphasised[7] = 1;
  Layer()->SendChat("a");
  Layer()->SendChat("b");
  panel_.emphasised.clear();
  services_.offline = 1;
  Layer()->SendChat("<c=255>c");
  Layer()->SendChat("d");
  EXPECT_EQ(panel_.sent, (std::vector<std::string>{"a", "b", "<c=255>c", "d"}));
  const std::string shown = Shown(View());
  EXPECT_NE(shown.find("我说: <c=255>c\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("我说: d\n"), std::string::npos);
  // Online, nothing shows until the server echoes it.
  services_.offline = 0;
  View()->Clear();
  clock_.Advance(2000);
  Layer()->SendChat("e");
  EXPECT_EQ(Shown(View()), "");
}

TEST_F(SidePanelChatTest, ASentLineLeavesTheInputEmptySoEnterSendsNothingMore) {
  Start();
  InputBar* bar = Layer()->GetInputBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetEdit(), nullptr);
  clock_.Advance(SystemBarLayer::kChatGapMs);
  bar->AppendInput("hello");
  bar->SubmitInput();
  EXPECT_EQ(panel_.sent, (std::vector<std::string>{"hello"}));
  EXPECT_EQ(bar->GetEdit()->GetText(), "");
  clock_.Advance(SystemBarLayer::kChatGapMs);
  bar->SubmitInput();
  EXPECT_EQ(panel_.sent.size(), 1u);
  // A line held back by the gap stays for the user to send again.
  bar->AppendInput("again");
  bar->SubmitInput();
  clock_.Advance(10);
  bar->AppendInput("!");
  bar->SubmitInput();
  EXPECT_EQ(panel_.sent, (std::vector<std::string>{"hello", "again"}));
  EXPECT_EQ(bar->GetEdit()->GetText(), "!");
}

TEST_F(SidePanelChatTest, ChatAttributesSizesBoldRunsAndLinkRuns) {
  Start();
  ChatRichText* view = View();
  ASSERT_NE(view, nullptr);
  auto cell_of = [view](char ch) -> RichTextCell* {
    for (RichTextCell* c = view->FirstCell(); c; c = c->next)
      if (c->content[0] == static_cast<uint8_t>(ch)) return c;
    return nullptr;
  };
  view->AppendText("<s=180,c=255,e=b>A<c=255>B");
  ASSERT_TRUE(cell_of('A') && cell_of('B'));
  EXPECT_EQ(cell_of('A')->colour, 255u);
  EXPECT_TRUE(cell_of('A')->flags & CELL_BOLD);
  // 180 twips are 12 pixels, one more for bold; the next tag of the bold run one more again.
  EXPECT_GT(cell_of('B')->height, 0);
  view->Clear();
  struct SizeCase {
    const char* markup;
    int32_t size;
  } sizes[] = {{"<s=180,c=255,e=b>", 13}, {"<s=240>", 16}, {"<s=180,e=b><c=255>", 14}, {"<s=900>", 30}};
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.markup);
    ChatRichText probe;
    probe.SetMaxFontSize(ChatBox::kMaxFontHeight);
    std::string inner(c.markup);
    // Tags one by one through the attribute parser, as the parse loop hands them.
    size_t at = 0;
    while ((at = inner.find('<', at)) != std::string::npos) {
      const size_t end = inner.find('>', at);
      probe.ParseTagAttributes(std::string_view(inner).substr(at + 1, end - at - 1));
      at = end;
    }
    EXPECT_EQ(probe.GetRunAttributes().font_size, c.size);
  }
  // "e=l" links the text up to the reset pair; without the pair nothing is linked.
  view->AppendText("<e=l>abc<>z");
  EXPECT_EQ(Links(view), 1);
  RichTextCell* a = cell_of('a');
  ASSERT_NE(a, nullptr);
  auto* link = dynamic_cast<RichTextLink*>(view->LinkOfCell(a));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLinkText(), "abc");
  EXPECT_EQ(cell_of('a')->colour, 0xFF0000u);
  EXPECT_EQ(Shown(view), "abcz");
  view->Clear();
  view->AppendText("<e=l>abc and more");
  EXPECT_EQ(Links(view), 0);
  EXPECT_EQ(Shown(view), "abc and more");
  // A face with a picture is one item; a name without one stays text.
  view->Clear();
  view->AppendText("#嗯哈|#无无");
  EXPECT_EQ(Shown(view), "[]|#无无");
}

TEST_F(SidePanelChatTest, LinksOpenOnlyWebPagesAndTheTemporaryFolders) {
  Start();
  ChatRichText* view = View();
  const std::string shots = panel_.temp_dir + "shots";
  (void)plat::CreateDirectoryTree(shots);
  // The replays' line names its folder as the recorder keeps it: GBK, with '\\'.
  panel_.replay_dir = temp_.path() + "hall/replays\\";
  const std::string replays = temp_.path() + "hall/replays/7/" + plat::GbkToUtf8("九鸦翎");
  (void)plat::CreateDirectoryTree(temp_.path() + "hall/replays/7/九鸦翎");
  (void)plat::CreateDirectoryTree(temp_.path() + "elsewhere");
  ASSERT_EQ(symlink((temp_.path() + "elsewhere").c_str(), (panel_.temp_dir + "escape").c_str()), 0);
  struct Case {
    std::string address;
    std::string call;  // empty: refused
  } cases[] = {
      {"http://www.example.com/page", "Browser http://www.example.com/page 1"},
      {"https://pay.example.com/?a=1", "Browser https://pay.example.com/?a=1 1"},
      {"ftp://www.example.com/", ""},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {panel_.temp_dir, "Folder " + panel_.temp_dir.substr(0, panel_.temp_dir.size() - 1)},
      {shots, "Folder " + shots},
      {panel_.temp_dir + "shots/../shots/", "Folder " + shots},
      {panel_.temp_dir + "../", ""},
      {temp_.path() + "hall/replays\\7\\九鸦翎", "Folder " + replays},
      {temp_.path() + "hall/replays/7/" + plat::GbkToUtf8("九鸦翎"), "Folder " + replays},
      {temp_.path() + "hall/replays\\..\\..\\elsewhere", ""},
      {temp_.path() + "hall", ""},
      {panel_.temp_dir + "escape", ""},
      {panel_.temp_dir + "missing", ""},
      {"/etc", ""},
      {"C:\\temp\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    services_.calls.clear();
    panel_.calls.clear();
    view->OpenUrl(c.address.c_str());
    std::vector<std::string> calls = services_.calls;
    calls.insert(calls.end(), panel_.calls.begin(), panel_.calls.end());
    EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
  }
}

// The replay line names its folder as the recorder keeps it (GBK, '\\'); its
// 录像目录 link, shown in the chat, opens that folder.
TEST_F(SidePanelChatTest, TheReplayNoticeLinkOpensTheReplayFolder) {
  Start();
  panel_.replay_dir = temp_.path() + "hall/replays\\";
  const std::string gbk_folder = temp_.path() + "hall/replays\\1001\\九鸦翎";
  ASSERT_TRUE(plat::CreateDirectoryTree(gbk_folder));
  ChatRichText* view = View();
  view->AppendText((" <z=qp系统通知><c=255> 游戏录像已保存到<url_text=" + gbk_folder + ",录像目录><c=255>\r\n").c_str());
  ASSERT_EQ(Links(view), 1);
  RichTextLink* link = nullptr;
  for (RichTextCell* c = view->FirstCell(); c && !link; c = c->next)
    if (c->flags & CELL_LINK_START) link = dynamic_cast<RichTextLink*>(view->LinkOfCell(c));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLinkText(), gbk_folder);
  panel_.calls.clear();
  view->OpenUrl(link->GetLinkText().c_str());
  EXPECT_EQ(panel_.calls,
            std::vector<std::string>{"Folder " + temp_.path() + "hall/replays/1001/" + plat::GbkToUtf8("九鸦翎")});
}

TEST_F(SidePanelChatTest, TheScreenshotNoticeLinksTheTemporaryFolder) {
  Start();
  plat::LocalTime t;
  t.year = 2026, t.month = 3, t.day = 5, t.hour = 9, t.minute = 7, t.second = 2;
  clock_.SetNow(t);
  Send(CMD_SIDE_SCREENSHOT);
  EXPECT_EQ(panel_.calls, (std::vector<std::string>{"Jpeg " + panel_.temp_dir + "wvbn_7_2026305_90702.jpg 75"}));
  ASSERT_EQ(services_.chat.size(), 1u);
  EXPECT_EQ(services_.chat[0],
            " <z=qp系统通知><c=255> 游戏截图已保存到<url_text=" + panel_.temp_dir + ",临时目录><c=255>\r\n");
  // Shown in the chat, the link opens the folder.
  Layer()->GetChatBox()->AppendLine(services_.chat[0].c_str());
  EXPECT_NE(Shown(View()).find("临时目录"), std::string::npos);
  EXPECT_EQ(Links(View()), 1);
  // Saved for real: the screen as a JPEG of its size.
  panel_.really_save = true;
  Draw();
  Send(CMD_SIDE_SCREENSHOT);
  const auto bytes = plat::ReadWholeFile(panel_.temp_dir + "wvbn_7_2026305_90702.jpg");
  ASSERT_TRUE(bytes.has_value());
  plat::DecodedImage image;
  std::string error;
  ASSERT_TRUE(plat::DecodeImage(bytes->data(), bytes->size(), plat::kImageJpg, image, error)) << error;
  EXPECT_EQ(image.width, 1100);
  EXPECT_EQ(image.height, 700);
  Send(CMD_SIDE_COMPLAINT);
  EXPECT_EQ(services_.calls.back(), "Hall http://www.example.com/advice.aspx?gameid=21264 1");
  // Without an address the button says why nothing opens.
  panel_.complaint_base.clear();
  const size_t calls = services_.calls.size(), lines = services_.chat.size();
  Send(CMD_SIDE_COMPLAINT);
  EXPECT_EQ(services_.calls.size(), calls);
  ASSERT_EQ(services_.chat.size(), lines + 1);
  EXPECT_NE(services_.chat.back().find("投诉网页打不开"), std::string::npos) << services_.chat.back();
}

// A picture that could not be written is never reported as saved: the chat
// says why, and the box names the file.
TEST_F(SidePanelChatTest, AScreenshotThatCannotBeWrittenSaysSo) {
  Start();
  plat::LocalTime t;
  t.year = 2026, t.month = 3, t.day = 5, t.hour = 9, t.minute = 7, t.second = 2;
  clock_.SetNow(t);
  panel_.really_save = true;
  Draw();
  // The file's place is taken by a folder, so the write's rename fails.
  const std::string path = panel_.temp_dir + "wvbn_7_2026305_90702.jpg";
  ASSERT_TRUE(plat::CreateDirectoryTree(path + "/inside"));
  Send(CMD_SIDE_SCREENSHOT);
  ASSERT_EQ(services_.chat.size(), 1u);
  EXPECT_EQ(services_.chat[0].find("已保存"), std::string::npos) << services_.chat[0];
  EXPECT_EQ(services_.chat[0].rfind(" <z=qp系统通知><c=255> 游戏截图没有保存：", 0), 0u) << services_.chat[0];
  EXPECT_EQ(plat::FindFiles(panel_.temp_dir + "*.tmp*").size(), 0u);
  (void)plat::RemoveDirectoryTree(path);
  // No temporary folder at all.
  panel_.temp_dir.clear();
  services_.chat.clear();
  Send(CMD_SIDE_SCREENSHOT);
  ASSERT_EQ(services_.chat.size(), 1u);
  EXPECT_EQ(services_.chat[0], " <z=qp系统通知><c=255> 游戏截图没有保存：没有临时目录。\r\n");
}

TEST_F(SidePanelChatTest, FacePickerGridPagesAndHitTestsAtTheEdges) {
  Start();
  auto* owned = new FacePickerBoard;
  Layer()->Register(owned);
  FacePickerBoard& picker = *owned;
  picker.Create(10, 8, 32, 2);
  EXPECT_EQ(picker.GetPitch(), 36);
  EXPECT_EQ(picker.GetFacesPerPage(), 78);
  ASSERT_NE(picker.GetGrid(), nullptr);
  EXPECT_EQ(picker.GetGrid()->GetWidth(), 360);
  EXPECT_EQ(picker.GetGrid()->GetHeight(), 288);
  struct Hit {
    int x, y, cell;
  } hits[] = {{0, 0, 0},    {35, 35, 0},   {36, 0, 1},     {359, 0, 9},   {360, 0, 9},    {10000, 5, 9},
              {-1, -1, 0},  {-36, 40, 10}, {-5000, 0, 0},  {0, 287, 70},  {0, 288, 70},   {359, 287, 79},
              {400, 400, 79}, {5, -900, 0}};
  for (const Hit& h : hits) EXPECT_EQ(picker.CellAt(h.x, h.y), h.cell) << h.x << "," << h.y;
  for (int i = 0; i < 78; ++i) picker.AddFace("嗯哈", "#嗯哈", i);
  picker.BuildPages();
  EXPECT_EQ(picker.GetPageCount(), 2);
  picker.AddFace("白眼", "#白眼", 78);
  picker.BuildPages();
  EXPECT_EQ(picker.GetPageCount(), 2);
  // Page buttons: the first page has no previous one, the last no next one.
  EXPECT_EQ(picker.GetPreviousButton()->GetFrame(), Button::kFrameDisabled);
  EXPECT_NE(picker.GetNextButton()->GetFrame(), Button::kFrameDisabled);
  const EngineEvent next{picker.GetID(), FacePickerBoard::CMD_NEXT_PAGE, 0, 0};
  picker.OnEvent(&next);
  picker.OnEvent(&next);
  EXPECT_EQ(picker.GetPage(), 1);
  EXPECT_EQ(picker.GetNextButton()->GetFrame(), Button::kFrameDisabled);
  // Hovering: the one face of page 2 shows marker and preview; an empty cell hides them.
  picker.HoverAt(1, 1);
  EXPECT_EQ(picker.GetHovered(), 78);
  EXPECT_TRUE(picker.GetMarker()->IsShown());
  ASSERT_NE(picker.GetPreview(), nullptr);
  EXPECT_TRUE(picker.GetPreview()->IsShown());
  picker.HoverAt(40, 1);
  EXPECT_EQ(picker.GetHovered(), 79);
  EXPECT_FALSE(picker.GetMarker()->IsShown());
  EXPECT_FALSE(picker.GetPreview()->IsShown());
  // Picks: nothing from empty or button cells.
  picker.PickAt(40, 1);
  picker.PickAt(359, 287);
  InputBar* bar = Layer()->GetInputBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetEdit(), nullptr);
  EXPECT_EQ(bar->GetEdit()->GetText(), "");
  EXPECT_TRUE(panel_.sent.empty());
  // On an empty line a face is a chat of its own: sent, nothing left behind.
  picker.PickAt(-20, -20);
  EXPECT_EQ(panel_.sent, (std::vector<std::string>{"#白眼"}));
  EXPECT_EQ(bar->GetEdit()->GetText(), "");
  // A right click always puts it into the line; once a line is being
  // written a left click joins it too.
  picker.PickIntoEdit(0, 0);
  EXPECT_EQ(bar->GetEdit()->GetText(), "#白眼");
  picker.PickAt(-20, -20);
  EXPECT_EQ(bar->GetEdit()->GetText(), "#白眼#白眼");
  EXPECT_EQ(panel_.sent.size(), 1u);
}

TEST_F(SidePanelChatTest, TheFaceButtonOpensAndClosesThePicker) {
  Start();
  auto* button = dynamic_cast<Button*>(Layer()->FindObjectByName(ChatBox::kFaceButtonName));
  ASSERT_NE(button, nullptr);
  Send(CMD_SIDE_FACE);
  FacePickerBoard* picker = Layer()->GetChatBox()->GetFacePicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->GetFaces().size(), 77u);
  EXPECT_EQ(picker->GetFaces()[0].code, "#嗯哈");
  EXPECT_EQ(picker->GetFaces()[76].number, 76);
  EXPECT_TRUE(picker->IsShown());
  // The skin's 77 faces fill one page: neither page button turns it.
  EXPECT_EQ(picker->GetPageCount(), 1);
  EXPECT_EQ(picker->GetPreviousButton()->GetFrame(), Button::kFrameDisabled);
  EXPECT_EQ(picker->GetNextButton()->GetFrame(), Button::kFrameDisabled);
  EXPECT_TRUE(button->IsDown());
  // Above the input bar at the panel's right.
  const Rect panel = GetSystemBarLayerRect();
  EXPECT_NEAR(picker->GetRight(), panel.right - 50, 1);
  EXPECT_NEAR(picker->GetBottom(), panel.bottom - Layer()->GetInputBarHeight(), 1);
  Send(CMD_SIDE_FACE);
  EXPECT_FALSE(picker->IsShown());
  EXPECT_FALSE(button->IsDown());
  Send(CMD_SIDE_FACE);
  EXPECT_TRUE(picker->IsShown());
  // Losing the focus with the pointer inside keeps it; outside closes it.
  InputSnapshot inside;
  inside.pointer_x = static_cast<int32_t>(picker->GetX());
  inside.pointer_y = static_cast<int32_t>(picker->GetY());
  const EngineEvent lost_in{0, CMD_FACE_PICKER_FOCUS_LOST, 0, reinterpret_cast<uintptr_t>(&inside)};
  Layer()->GetChatBox()->OnEvent(&lost_in);
  EXPECT_TRUE(picker->IsShown());
  InputSnapshot outside;
  outside.pointer_x = 1;
  outside.pointer_y = 1;
  const EngineEvent lost_out{0, CMD_FACE_PICKER_FOCUS_LOST, 0, reinterpret_cast<uintptr_t>(&outside)};
  Layer()->GetChatBox()->OnEvent(&lost_out);
  EXPECT_FALSE(picker->IsShown());
  EXPECT_FALSE(button->IsDown());
}

// A side-panel button's hint shows while the pointer is on the button and
// goes when it is pressed: the safe box's menu opens where the hint stood.
TEST_F(SidePanelChatTest, APressOnASidePanelButtonHidesItsHint) {
  panel_.safe_box = 1;
  Start();
  ASSERT_EQ(Layer()->GetButtonCount(), 5);
  // What the input module does with the routes of the object under the pointer.
  auto deliver = [&](GameObject* object, uint32_t code) {
    int at = 0;
    while (const EngineEvent* e = object->NextEventRoute(code, &at)) {
      const EngineEvent copy = *e;
      if (GameObject* target = Layer()->FindObject(copy.target)) target->OnEvent(&copy);
    }
  };
  for (int slot = 0; slot < Layer()->GetButtonCount(); ++slot) {
    SCOPED_TRACE(slot);
    GameObject* button = Layer()->FindObject(Layer()->GetButtonIds()[slot]);
    auto* hint = dynamic_cast<HintButton*>(Layer()->FindObject(Layer()->GetButtonHintId(slot)));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(hint, nullptr);
    deliver(button, EVENT_MOUSE_ENTER);
    EXPECT_TRUE(hint->IsShown());
    deliver(button, EVENT_LBUTTON_DOWN);
    EXPECT_FALSE(hint->IsShown());
    deliver(button, EVENT_MOUSE_LEAVE);
  }
}

TEST_F(SidePanelChatTest, TheLayerStacksItsBarsAndTheSafeBoxButtonIsOffered) {
  for (int safe_box : {0, 1}) {
    SCOPED_TRACE(safe_box);
    panel_.safe_box = safe_box;
    Start();
    EXPECT_EQ(Layer()->GetButtonCount(), 4 + safe_box);
    EXPECT_EQ(Layer()->FindObjectByName("系统栏划银按钮") != nullptr, safe_box == 1);
    Rect r;
    Layer()->GetRect(&r);
    const int input = Layer()->GetInputBarHeight();
    EXPECT_GT(input, 0);
    const int chat = Layer()->GetChatBoxHeight();
    EXPECT_EQ(chat, (r.bottom - r.top) - Layer()->GetAdvertBarHeight() - Layer()->GetUserListBarHeight() - input - 1);
    ChatBox* box = Layer()->GetChatBox();
    ASSERT_NE(box, nullptr);
    if (chat > 0) {
      EXPECT_TRUE(box->IsShown());
      EXPECT_NEAR(box->GetBottom(), r.bottom - input, 1);
      EXPECT_NEAR(box->GetWidth(), r.right - r.left, 0.5);
    }
    // The backdrop covers the advert and user-list places at the top.
    ASSERT_NE(Layer()->GetBackdrop(), nullptr);
    EXPECT_NEAR(Layer()->GetBackdrop()->GetTop(), r.top, 1);
    core_.reset();
  }
  // Too low a panel hides the chat box.
  Start(1100, 300);
  EXPECT_LE(Layer()->GetChatBoxHeight(), 0);
  EXPECT_FALSE(Layer()->GetChatBox()->IsShown());
  // The start hook: the welcome line and the notice download.
  core_.reset();
  Start();
  services_.chat.clear();
  frame_->OnBoardHook();
  ASSERT_FALSE(services_.chat.empty());
  EXPECT_EQ(services_.chat[0].rfind(" 欢迎来到 ", 0), 0u);
  EXPECT_EQ(panel_.calls.back(), "NoticeDownload");
}

TEST_F(SidePanelChatTest, AMatchRoomHasNoAdvertOrUserListPlaces) {
  services_.match_room = 1;
  Start();
  Rect r;
  Layer()->GetRect(&r);
  EXPECT_EQ(Layer()->GetBackdrop(), nullptr);
  EXPECT_EQ(Layer()->GetChatBoxHeight(),
            (r.bottom - r.top) - Layer()->GetMatchListBarHeight() - Layer()->GetInputBarHeight());
}

TEST_F(SidePanelChatTest, TheSplitterFoldsThePanelAndReopensItWithTheLayoutAfterEach) {
  SidePanelFrame* board = Start(1100, 700);
  SplitterBar* splitter = board->GetSplitterBar();
  ASSERT_NE(splitter, nullptr);
  ASSERT_TRUE(splitter->IsOpen());
  Rect open;
  Layer()->GetRect(&open);
  const double chat_x = Layer()->GetChatBox()->GetX();
  EngineEvent press{splitter->GetID(), CMD_SPLITTER_PRESS, 0, 0};
  splitter->OnEvent(&press);
  EXPECT_TRUE(splitter->IsFolded());
  Rect folded;
  Layer()->GetRect(&folded);
  // Off the surface's right edge, the chat box with it; the splitter moves right.
  EXPECT_EQ(folded.left, 1100);
  EXPECT_GE(board->GetSplitterBar()->GetLeft(), open.left);
  EXPECT_GE(Layer()->GetChatBox()->GetLeft(), 1100);
  splitter->OnEvent(&press);
  EXPECT_TRUE(splitter->IsOpen());
  Rect reopened;
  Layer()->GetRect(&reopened);
  EXPECT_EQ(reopened.left, open.left);
  EXPECT_EQ(reopened.right, open.right);
  EXPECT_DOUBLE_EQ(Layer()->GetChatBox()->GetX(), chat_x);
  // The arrow: frame 1 while the pointer is over it, frame 0 after.
  EngineEvent enter{splitter->GetID(), CMD_SPLITTER_ENTER, 0, 0};
  splitter->OnEvent(&enter);
  EXPECT_EQ(Played("SndTouchButton"), 1);
  EXPECT_EQ(Played("SndHitButton"), 2);
}

TEST_F(SidePanelChatTest, WithoutTheSkinTheSplitterArrowIsSixByEightyFive) {
  services_.work_area = plat::RECT{0, 0, 1100, 700};
  StartEngine(1100, 700, false);
  auto* board = StartBoard<SidePanelFrame>();
  SplitterBar* splitter = board->GetSplitterBar();
  ASSERT_NE(splitter->GetArrow(), nullptr);
  EXPECT_EQ(splitter->GetArrow()->GetWidth(), 6);
  EXPECT_EQ(splitter->GetArrow()->GetHeight(), 85);
  EngineEvent press{splitter->GetID(), CMD_SPLITTER_PRESS, 0, 0};
  splitter->OnEvent(&press);
  EXPECT_TRUE(splitter->IsFolded());
  splitter->OnEvent(&press);
  EXPECT_TRUE(splitter->IsOpen());
  // No bar pictures: heights are 0 and the chat box takes the rest.
  EXPECT_EQ(board->layer->GetInputBarHeight(), 0);
}

}  // namespace
