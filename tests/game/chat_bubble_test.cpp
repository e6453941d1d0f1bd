// Chat bubbles: the emoticon codes and how a text is cut into runs and
// codes, the quick-chat line's bubble text, the rich layout on the board with
// its pictures, the five seconds, and another player's mark-up (in a bubble
// or a name on the board) shown as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "game/players/chat_bubble_text.h"
#include "game/players/player_board_small.h"
#include "table_view_notices_env.h"

namespace notices_test {
namespace {

// GBK bytes of a few codes, written out.
const std::string kEnHa = "#\xE0\xC5\xB9\xFE";   // #嗯哈, number 0
const std::string kSmile = "#\xCE\xA2\xD0\xA6";  // #微笑, number 20
const std::string kPig = "#\xD6\xED\xCD\xB7";    // #猪头, number 76
const std::string kNi = "\xC4\xE3";              // 你

TEST(EmoticonCodes, TheTableHoldsSeventySevenFiveByteCodes) {
  EXPECT_EQ(g_EmoticonCodes[0], kEnHa);
  EXPECT_EQ(g_EmoticonCodes[20], kSmile);
  EXPECT_EQ(g_EmoticonCodes[76], kPig);
  std::vector<std::string> all(g_EmoticonCodes, g_EmoticonCodes + kEmoticonCount);
  for (const std::string& code : all) {
    EXPECT_EQ(code.size(), kEmoticonCodeBytes);
    EXPECT_EQ(code[0], '#');
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
  EXPECT_EQ(EmoticonImageName(kEnHa), "qzf\xE0\xC5\xB9\xFE");
}

TEST(EmoticonCodes, FindingACodeAnywhereInTableOrder) {
  struct Case {
    std::string text;
    int found;
  } cases[] = {
      {"", -1},          {"no hash at all", -1},     {"#12345", -1},      {"a # b", -1},
      {kEnHa, 0},        {"ab" + kSmile + "cd", 20}, {kPig + kSmile, 20},  // the table's order, not the text's
      {"#\xE0\xC5", -1},                                                   // a code cut short
  };
  for (const Case& c : cases) EXPECT_EQ(FindEmoticonCode(c.text), c.found) << c.text;
}

TEST(EmoticonCodes, ATextIsCutIntoRunsAndCodes) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;  // codes marked with a leading '!'
  } cases[] = {
      {kEnHa, {"!" + kEnHa}},
      {"ab" + kSmile + "cd", {"ab", "!" + kSmile, "cd"}},
      {"#1" + kSmile, {"#1", "!" + kSmile}},
      {kNi + "#x#" + kNi, {kNi, "#x", "#" + kNi}},
      {"end#\xE0\xC5\xB9", {"end", "#\xE0\xC5\xB9"}},  // fewer than five bytes left: text
      {kSmile + kSmile, {"!" + kSmile, "!" + kSmile}},
  };
  for (const Case& c : cases) {
    std::string_view rest(c.text);
    std::vector<std::string> got;
    std::string piece;
    while (!rest.empty()) {
      const bool code = TakeChatToken(&rest, &piece);
      got.push_back((code ? "!" : "") + piece);
    }
    EXPECT_EQ(got, c.pieces) << c.text;
  }
}

TEST(EmoticonCodes, TheQuickChatLinesBubbleText) {
  struct Case {
    std::string line;
    bool ok;
    std::string text;
  } cases[] = {
      {"<c=255>" + kNi + "\r\n", true, kNi},
      {"<c=1>a>b\r\n", true, "a>b"},
      {"<c=1>\r\n", true, ""},
      {"<c=1>x", false, ""},  // shorter than its line end
      {"<c=1>", false, ""},
      {"no mark at all\r\n", false, ""},
      {"<c=1>" + std::string(255, 'a') + "\r\n", true, std::string(255, 'a')},
      {"<c=1>" + std::string(256, 'a') + "\r\n", false, ""},  // more than the bubble's line holds
      {"<c=1>" + kNi + kNi + "!", true, kNi},                 // two bytes off would split a character
  };
  for (const Case& c : cases) {
    std::string text = "unchanged";
    EXPECT_EQ(QuickChatBubbleText(c.line, &text), c.ok) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
}

TEST(EmoticonCodes, TheRichLayoutsCutNeverSplitsACharacter) {
  const std::string ascii(200, 'a');
  EXPECT_EQ(RichChatWorkText(ascii).size(), 127u);
  // A two-byte character across bytes 127 and 128 stays out whole.
  const std::string text = std::string(126, 'a') + kNi + "b";
  EXPECT_EQ(RichChatWorkText(text), std::string(126, 'a'));
  EXPECT_EQ(RichChatWorkText(std::string(125, 'a') + kNi), std::string(125, 'a') + kNi);
}

TEST(EmoticonCodes, PanelMarkupInATextCannotOpenATag) {
  EXPECT_EQ(EscapePanelMarkup("plain"), "plain");
  EXPECT_EQ(EscapePanelMarkup("<c=255>x"), "<<//>c=255>x");
  EXPECT_EQ(EscapePanelMarkup(kNi + "<"), kNi + "<<//>");
}

class ChatBubbleTest : public NoticesTest {
 protected:
  CMainGameView* Table(int32_t w = 1024, int32_t h = 720) {
    SeatPlayers({{1001, "P0"}, {1002, "P1"}, {1003, "P2"}, {1004, "P3"}}, 1001, 0, 0);
    AddLooker(1020, "kibitz", 0);
    return OpenView(w, h);
  }
  PlayerBoardSmall* BoardOf(CMainGameView* view, int chair) {
    return view->GetGameBoardAtSeat(view->ChairToSeat(chair));
  }
  // The rightmost drawn column of the canvas, -1 when nothing is drawn.
  int RightmostDrawn(Canvas* c) {
    int right = -1;
    for (int y = 0; y < c->GetHeight(); ++y)
      for (int x = 0; x < c->GetWidth(); ++x)
        if (c->GetPixelAlpha(x, y)) right = std::max(right, x);
    return right;
  }
};

TEST_F(ChatBubbleTest, ACodeAloneIsOneAnimatedEmoticonAtTheStartOfTheLine) {
  CMainGameView* view = Table();
  PlayerBoardSmall* board = BoardOf(view, 1);
  ASSERT_NE(board, nullptr);
  board->ShowChat(kEnHa);
  ASSERT_TRUE(board->GetBubble()->IsShown());
  ASSERT_EQ(board->GetEmoticons().size(), 1u);
  Picture* p = board->GetEmoticons()[0];
  Canvas* text = board->GetBubbleText();
  EXPECT_EQ(p->GetX(), static_cast<int32_t>(text->GetLeft() + 24));
  EXPECT_EQ(p->GetY(), static_cast<int32_t>(text->GetTop() + 34 + 14 - 24));
  EXPECT_GT(p->GetZ(), text->GetZ());
  EXPECT_EQ(RightmostDrawn(text), -1) << "no text run";
}

TEST_F(ChatBubbleTest, RunsAndCodesShareThePenLineAndAFourthEmoticonIsDropped) {
  CMainGameView* view = Table();
  PlayerBoardSmall* board = BoardOf(view, 2);
  board->ShowChat("ab" + kSmile + "cd");
  ASSERT_EQ(board->GetEmoticons().size(), 1u);
  Canvas* text = board->GetBubbleText();
  // Two single-byte characters of the 15-pixel font before it.
  EXPECT_EQ(board->GetEmoticons()[0]->GetX(), static_cast<int32_t>(text->GetLeft() + 16 + 24));
  const int right = RightmostDrawn(text);
  EXPECT_GE(right, 16 + 48) << "the second run after the picture";
  EXPECT_LT(right, 16 + 48 + 16);

  board->ShowChat(kEnHa + kSmile + kPig + kEnHa);
  EXPECT_EQ(board->GetEmoticons().size(), 3u) << "144 + 48 is more than a line";
}

TEST_F(ChatBubbleTest, AHashWithoutACodeIsPlainTextAndMarkupShowsAsTyped) {
  CMainGameView* view = Table();
  PlayerBoardSmall* board = BoardOf(view, 3);
  board->ShowChat("#5 <c=255>x");
  EXPECT_TRUE(board->GetEmoticons().empty());
  Canvas* text = board->GetBubbleText();
  // All eleven characters are drawn in the bubble's colour; read as mark-up,
  // only "#5 " and a red "x" would be.
  EXPECT_GE(RightmostDrawn(text), 10 * 8);
  for (int y = 0; y < text->GetHeight(); ++y)
    for (int x = 0; x < text->GetWidth(); ++x)
      if (text->GetPixelAlpha(x, y)) {
        const uint32_t c = text->GetPixel(x, y);
        // The bubble colour 0x01CFFB is strong in green, red (255) has none.
        ASSERT_FALSE((c & 0xFF) > 0x80 && ((c >> 8) & 0xFF) < 0x40) << "a red pixel at " << x << "," << y;
      }
}

TEST_F(ChatBubbleTest, ANameOnTheBoardIsDrawnAsTypedNeverAsMarkup) {
  // "<//>" is the mark-up's comment: read as mark-up it draws nothing, and
  // its face would be that of the other opponent, who has no name.
  SeatPlayers({{1001, "P0"}, {1002, "<//>"}, {1003, "P2"}, {1004, ""}}, 1001, 0, 0);
  CMainGameView* view = OpenView();
  auto face_pixels = [&](int chair) {
    std::vector<uint32_t> pixels;
    PlayerBoardSmall* board = BoardOf(view, chair);
    board->SetPlayer(chair);
    Canvas* face = board->GetFaceCanvas();
    if (!face) return pixels;
    for (int y = 0; y < face->GetHeight(); ++y)
      for (int x = 0; x < face->GetWidth(); ++x) pixels.push_back(face->GetPixel(x, y));
    return pixels;
  };
  const std::vector<uint32_t> named = face_pixels(1), unnamed = face_pixels(3);
  ASSERT_FALSE(unnamed.empty());
  ASSERT_EQ(named.size(), unnamed.size());
  EXPECT_NE(named, unnamed) << "the name's four characters are drawn";
}

TEST_F(ChatBubbleTest, TheBubbleStaysFiveSecondsFromTheLastText) {
  CMainGameView* view = Table();
  PlayerBoardSmall* board = BoardOf(view, 0);
  board->ShowChat(kEnHa);
  Run(3000);
  board->ShowChat(kSmile + "!");
  Run(3000);
  EXPECT_TRUE(board->GetBubble()->IsShown());
  EXPECT_EQ(board->GetEmoticons().size(), 1u);
  Run(2100);
  EXPECT_FALSE(board->GetBubble()->IsShown());
  EXPECT_TRUE(board->GetEmoticons().empty());
}

TEST_F(ChatBubbleTest, ALowTableShowsNoBubble) {
  CMainGameView* view = Table(1024, 580);
  PlayerBoardSmall* board = BoardOf(view, 1);
  board->ShowChat("hello");
  EXPECT_FALSE(board->GetBubble()->IsShown());
}

TEST_F(ChatBubbleTest, AQuickChatLineFromASeatedPlayerShowsItsBubble) {
  CMainGameView* view = Table();
  PlayerBoardSmall* board = BoardOf(view, 1);
  auto send = [&](int32_t sender, int32_t kind, const std::string& line) {
    const std::vector<uint8_t> body = ChatBody(sender, kind, line);
    Dispatch(211200, body.data(), body.size());
  };
  send(1002, 2, "<c=1>system\r\n");
  send(1020, 8, "<c=1>from a looker-on\r\n");
  send(1002, 8, "<c=1>x");                                  // no room for its line end
  send(1002, 8, "<c=1>" + std::string(300, 'a') + "\r\n");  // oversized
  send(1002, 8, "no mark\r\n");
  EXPECT_FALSE(board->GetBubble()->IsShown());
  for (int chair = 0; chair < 4; ++chair) EXPECT_FALSE(BoardOf(view, chair)->GetBubble()->IsShown());

  send(1002, 8, "<c=16711680>" + kSmile + "\r\n");
  EXPECT_TRUE(board->GetBubble()->IsShown());
  EXPECT_EQ(board->GetEmoticons().size(), 1u);
}

TEST_F(ChatBubbleTest, AVoiceLineShowsItsTextInTheSpeakersBubble) {
  CMainGameView* view = Table();
  Dispatch(19840340, std::vector<int32_t>{2, 11});  // no such line
  EXPECT_FALSE(BoardOf(view, 2)->GetBubble()->IsShown());
  Dispatch(19840340, std::vector<int32_t>{2, 4});
  EXPECT_TRUE(BoardOf(view, 2)->GetBubble()->IsShown());
  EXPECT_GE(RightmostDrawn(BoardOf(view, 2)->GetBubbleText()), 2 * 15 - 2) << "two characters of text";
}

TEST_F(ChatBubbleTest, EachSeatsBubbleSitsBesideItsBoard) {
  CMainGameView* view = Table(1024, 720);
  const int32_t h = 0 + [&] {
    ImageDesc d{};
    view->GetImageDesc(&d, "PlayerBoardSmall", 0);
    return d.height;
  }();
  struct Case {
    int seat;
    int32_t x, y;
  } cases[] = {
      {0, 512 - 250, static_cast<int32_t>(720 - h - 70 - 150)},
      {1, static_cast<int32_t>(h + 93.5 + 130), 360 - 100},
      {2, 512 - 200, static_cast<int32_t>(h + 70 + 28)},
      {3, static_cast<int32_t>(1024 - h - 93.5 - 130), 360 - 95},
  };
  for (const Case& c : cases) {
    PlayerBoardSmall* board = view->GetGameBoardAtSeat(c.seat);
    board->ShowChat("hi");
    EXPECT_EQ(board->GetBubble()->GetX(), c.x) << "seat " << c.seat;
    EXPECT_EQ(board->GetBubble()->GetY(), c.y) << "seat " << c.seat;
    const double text_dy = c.seat == 2 ? 20 : -5;
    EXPECT_EQ(board->GetBubbleText()->GetY() - board->GetBubble()->GetY(), text_dy);
  }
  // Lower than 600 pixels: the layout hides a shown bubble.
  Resize(1024, 590);
  for (int seat = 0; seat < 4; ++seat) {
    view->GetGameBoardAtSeat(seat)->PlaceChatBubble();
    EXPECT_FALSE(view->GetGameBoardAtSeat(seat)->GetBubble()->IsShown());
  }
}

}  // namespace
}  // namespace notices_test
