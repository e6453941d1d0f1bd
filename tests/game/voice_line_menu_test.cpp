// The voice-line menu in a real engine with the default skin: its background
// sized to its rows and the rows stacked on it, the rows' four looks, and a
// row's click in the table view sending the voice line as a game message.
#include "game/frame/voice_line_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/canvas.h"
#include "game/view/view_commands.h"
#include "game/view/voice_line_keys.h"
#include "tests/game/table_view_test_env.h"

namespace {

class VoiceView : public CMainGameView {
 public:
  std::vector<std::vector<int32_t>> sent;
  uint32_t SendGameMessage(uint32_t id, const void* payload, size_t length, int) override {
    sent.push_back(MessageWords(id, payload, length));
    return 0;
  }
};

class VoiceLineMenuTest : public TableViewTest {
 protected:
  VoiceView* OpenVoiceView() { return OpenProbeView<VoiceView>(1024, 720); }
  // A menu of the table view's numbers with `rows` rows.
  CVoiceLineMenu* MakeMenu(GameObject* owner, int rows) {
    auto* menu = new CVoiceLineMenu;
    owner->Register(menu);
    EXPECT_TRUE(menu->IsRegistered());
    menu->Create(173, 20, 12, 0xFF00FF);
    menu->MoveTo(400, 300);
    for (int i = 0; i < rows; ++i) {
      EngineEvent click{owner->GetID(), CMD_VOICE_LINE, static_cast<uintptr_t>(i), 0};
      menu->AddItem(VoiceLineKeys[i % kVoiceLineCount], &click, 0x353504);
    }
    return menu;
  }
  // Colour and opacity of every pixel, opacity in the top byte.
  static std::vector<uint32_t> Pixels(Canvas* c) {
    std::vector<uint32_t> out;
    for (int y = 0; y < c->GetHeight(); ++y)
      for (int x = 0; x < c->GetWidth(); ++x) out.push_back(c->GetPixel(x, y) | uint32_t(c->GetPixelAlpha(x, y)) << 24);
    return out;
  }
};

TEST_F(VoiceLineMenuTest, TheBackgroundFitsTheRowsWhichStackOnIt) {
  app_->SeatPlayers(4, 0);
  VoiceView* view = OpenVoiceView();
  CVoiceLineMenu* empty = MakeMenu(view, 0);
  empty->Show();
  empty->Layout();
  EXPECT_FALSE(empty->IsShown());

  struct Case {
    int rows;
    int height;
  } cases[] = {{1, 82}, {11, 282}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    CVoiceLineMenu* menu = MakeMenu(view, c.rows);
    Canvas* face = menu->GetCanvas();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetWidth(), 200);
    EXPECT_EQ(face->GetHeight(), c.height);
    EXPECT_EQ(menu->GetWidth(), 200);
    EXPECT_EQ(menu->GetHeight(), c.height);
    EXPECT_EQ(menu->GetZ(), CVoiceLineMenu::kFaceZ);
    ASSERT_EQ(menu->GetItemCount(), c.rows);
    for (int i = 0; i < c.rows; ++i) {
      MenuItemObject* row = menu->GetItem(i);
      ASSERT_NE(dynamic_cast<CVoiceLineMenuItem*>(row), nullptr);
      EXPECT_EQ(row->GetX(), static_cast<int>(face->GetLeft()) + 101);
      EXPECT_EQ(row->GetY(), static_cast<int>(face->GetTop()) + 57 + 20 * i);
    }
    // Every line of the background is drawn: top, the middle stretched to
    // the bottom piece (10 lines with one row), the bottom.
    for (int y : {0, 52, 53, c.height - 20, c.height - 19, c.height - 1})
      EXPECT_NE(face->GetPixelAlpha(100, y), 0) << y;
  }
}

TEST_F(VoiceLineMenuTest, TheRowsLooksForTheirFourStates) {
  app_->SeatPlayers(4, 0);
  VoiceView* view = OpenVoiceView();
  CVoiceLineMenu* menu = MakeMenu(view, 1);
  auto* row = dynamic_cast<CVoiceLineMenuItem*>(menu->GetItem(0));
  ASSERT_NE(row, nullptr);
  Canvas* c = row->GetCaptionCanvas();
  ASSERT_NE(c, nullptr);
  TextStyle style{};

  row->DrawState(TextButton::kStateNormal);
  EXPECT_DOUBLE_EQ(c->GetAlpha(), 0.6);
  c->GetTextStyle(&style);
  EXPECT_EQ(style.weight, 400);
  const std::vector<uint32_t> normal = Pixels(c);

  row->DrawState(TextButton::kStateHover);
  EXPECT_DOUBLE_EQ(c->GetAlpha(), 1.0);
  c->GetTextStyle(&style);
  EXPECT_EQ(style.weight, 700);
  // The frame along the edges.
  EXPECT_NE(c->GetPixelAlpha(0, 0), 0);
  EXPECT_NE(c->GetPixelAlpha(c->GetWidth() - 1, c->GetHeight() - 1), 0);
  EXPECT_EQ(normal[0] >> 24, 0u);  // the normal look has no frame
  const std::vector<uint32_t> hover = Pixels(c);

  // Pressed: the hover look inverted, pixel by pixel, where it is drawn.
  row->DrawState(TextButton::kStatePressed);
  const std::vector<uint32_t> pressed = Pixels(c);
  ASSERT_EQ(pressed.size(), hover.size());
  int inverted = 0;
  for (size_t i = 0; i < hover.size(); ++i) {
    if ((hover[i] >> 24) == 0) continue;
    ASSERT_EQ(pressed[i] & 0xFFFFFF, ~hover[i] & 0xFFFFFF) << i;
    ++inverted;
  }
  EXPECT_GT(inverted, 0);

  row->DrawState(TextButton::kStateDisabled);
  EXPECT_DOUBLE_EQ(c->GetAlpha(), 0.3);
  c->GetTextStyle(&style);
  EXPECT_EQ(style.weight, 400);
  EXPECT_EQ(Pixels(c), normal);  // the normal drawing at a lower opacity

  // Any other state draws nothing.
  row->DrawState(7);
  EXPECT_EQ(Pixels(c), normal);
}

TEST_F(VoiceLineMenuTest, ARowsClickSendsItsVoiceLineFromTheOwnChair) {
  app_->SeatPlayers(4, 2);
  VoiceView* view = OpenVoiceView();
  EngineEvent open{view->GetID(), CMD_VOICE_MENU, 0, 0};
  view->OnEvent(&open);
  auto* menu = dynamic_cast<CVoiceLineMenu*>(view->GetVoiceMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->IsShown());
  ASSERT_EQ(menu->GetItemCount(), kVoiceLineCount);
  EXPECT_EQ(menu->GetItem(7)->GetCaption(), "  霸道！");
  EXPECT_EQ(menu->GetZ(), 10000.0);
  EXPECT_GT(menu->GetItem(0)->GetZ(), menu->GetZ());
  menu->GetItem(7)->OnClick();
  ASSERT_EQ(view->sent.size(), 1u);
  EXPECT_EQ(view->sent[0], (std::vector<int32_t>{static_cast<int32_t>(GAME_MSG_VOICE_LINE), 2, 7}));
}

}  // namespace
