// The frame's popup menu: its rows' backgrounds per state, the separator
// lines, captions centred by their byte count, and a click's own event.
#include "frame/ui/board/popup_menu.h"

#include <gtest/gtest.h>

#include "engine/objects/canvas.h"
#include "tests/engine/objects/widget_test_env.h"

namespace {

class PopupMenuTest : public WidgetTest {
 protected:
  PopupMenu* Make() {
    auto* menu = new PopupMenu;
    owner_->Register(menu);
    menu->Create(162, 30, 12, 0xF0F0F0);
    menu->MoveTo(300, 300);
    return menu;
  }
  // GetPixel answers colour references: red in the low byte, as the colours here.
  static uint32_t At(PopupMenuItem* item, int x, int y) {
    return item->GetCaptionCanvas()->GetPixel(x, y) & 0xFFFFFF;
  }
};

TEST_F(PopupMenuTest, RowsDrawTheirStatesAndSeparators) {
  PopupMenu* menu = Make();
  EXPECT_EQ(menu->AddSeparator(), 0) << "no row to put it under";
  EngineEvent click{owner_->GetID(), kClicked, 7, 0};
  PopupMenuItem* item = menu->AddItem("查看详细", &click, 0, 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(menu->AddSeparator(), 1);
  EXPECT_EQ(menu->GetWidth(), 162 + 4);
  EXPECT_EQ(menu->GetHeight(), 30 + 4);

  struct Case {
    int state;
    uint32_t back;
  } cases[] = {{0, 0xF0F0F0}, {1, 0xCBDADC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    item->DrawState(c.state);
    EXPECT_EQ(At(item, 2, 2), c.back);
    EXPECT_EQ(At(item, 20, 28), 0xA0A0A0u);  // the upper line
    EXPECT_EQ(At(item, 20, 29), 0xFFFFFFu);
    EXPECT_EQ(At(item, 1, 28), At(item, 1, 2)) << "the inset keeps the line off the edge";
  }
  item->DrawState(2);  // no pressed colour: the negative of the hover look
  EXPECT_EQ(At(item, 2, 2), 0xFFFFFFu - 0xCBDADC);
  menu->SetItemBackColours(0x102030, 0x405060, 0x708090);
  item->DrawState(2);
  EXPECT_EQ(At(item, 2, 2), 0x708090u);

  item->OnClick();
  ASSERT_FALSE(owner_->events.empty());
  EXPECT_EQ(owner_->events.back().param1, 7u);
  EXPECT_EQ(menu->FindItemByText("查看详细"), item);
  EXPECT_EQ(menu->FindItemByText("查看"), nullptr);
}

TEST_F(PopupMenuTest, CentredCaptionsCountBytesAsHalfCells) {
  PopupMenu* menu = Make();
  PopupMenuItem* a = menu->AddItem("abcd", nullptr, 0, 0);
  PopupMenuItem* b = menu->AddItem("呼叫玩家", nullptr, 0, 0);  // 8 GBK bytes
  EXPECT_EQ(a->GetTextX(), PopupMenuItem::kDefaultTextX);
  menu->CentreCaptions();
  EXPECT_EQ(a->GetTextX(), (162 - 12 * 4 / 2) / 2);
  EXPECT_EQ(b->GetTextX(), (162 - 12 * 8 / 2) / 2);
  EXPECT_EQ(a->SetTextX(0), a->GetTextX()) << "only a positive x is taken";
  EXPECT_EQ(menu->GetItemCount(), 2);
}

}  // namespace
