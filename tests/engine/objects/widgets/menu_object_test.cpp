// The popup menu over synthetic pointer input: the frame and row layout,
// the rows' four looks, the click events, closing when the focus moves, and
// the rows going with the menu.
#include "engine/objects/widgets/menu_object.h"

#include <gtest/gtest.h>

#include "engine/objects/widgets/menu_item_object.h"
#include "tests/engine/objects/widgets/widgets_test_env.h"

namespace {

class MenuTest : public WidgetsTest {
 protected:
  // A 100 x 20-row menu at (400, 300) with `rows` rows clicking kClicked + n.
  MenuObject* Make(int rows) {
    auto* menu = new MenuObject;
    owner_->Register(menu);
    menu->Create(100, 20, 12, 0xFF00FF);
    menu->MoveTo(400, 300);
    for (int n = 0; n < rows; ++n) {
      EngineEvent click{owner_->GetID(), kClicked + uint32_t(n), uintptr_t(n + 10), 0};
      menu->AddItem(("item" + std::to_string(n)).c_str(), &click, 0x000080);
    }
    return menu;
  }
  // Shown and holding the focus, as its owner opens it.
  void Open(MenuObject* menu) {
    menu->Show();
    menu->Refresh();
    owner_->SetFocus(menu->GetID());
    Deliver();
  }
  static Canvas* RowCanvas(MenuItemObject* row) { return row->GetCaptionCanvas(); }
};

TEST_F(MenuTest, RowsStackInsideAFrameTwoPixelsIn) {
  MenuObject* menu = Make(3);
  Canvas* canvas = menu->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetWidth(), 104);
  EXPECT_EQ(canvas->GetHeight(), 64);
  EXPECT_EQ(menu->GetWidth(), 104);
  EXPECT_EQ(menu->GetHeight(), 64);
  EXPECT_EQ(canvas->GetPixel(0, 0), 0u);  // the black frame
  EXPECT_EQ(canvas->GetPixelAlpha(50, 30), 0);
  const double left = canvas->GetLeft(), top = canvas->GetTop();
  EXPECT_EQ(left, 348);
  EXPECT_EQ(top, 268);
  for (int n = 0; n < 3; ++n) {
    MenuItemObject* row = menu->GetItem(n);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetX(), left + 52) << n;
    EXPECT_EQ(row->GetY(), top + 12 + 20 * n) << n;
    EXPECT_EQ(row->GetWidth(), 100);
    EXPECT_GT(row->GetZ(), canvas->GetZ());
  }
  EXPECT_EQ(menu->GetItem(3), nullptr);
  EXPECT_EQ(menu->GetItem(-1), nullptr);
  EXPECT_EQ(menu->GetItemCount(), 3);
  EXPECT_FALSE(menu->IsShown());  // its owner shows it
  // Rows follow the menu.
  menu->MoveTo(100, 50);
  EXPECT_EQ(menu->GetItem(0)->GetX(), menu->GetCanvas()->GetLeft() + 52);
  EXPECT_EQ(menu->GetItem(2)->GetY(), menu->GetCanvas()->GetTop() + 52);
  menu->Show();
  EXPECT_TRUE(menu->GetItem(1)->IsShown());
  EXPECT_EQ(menu->GetCanvas()->GetLayer(), kTopLayer);
  EXPECT_EQ(RowCanvas(menu->GetItem(1))->GetLayer(), kTopLayer);
}

TEST_F(MenuTest, AMenuWithoutRowsHides) {
  MenuObject* menu = Make(0);
  menu->Show();
  menu->Layout();
  EXPECT_FALSE(menu->IsShown());
  EXPECT_EQ(menu->GetFirstItem(), nullptr);
  MenuObject loose;
  EXPECT_EQ(loose.AddItem("x", nullptr, 0), nullptr);
}

TEST_F(MenuTest, RowLooksForEachState) {
  MenuObject* menu = Make(1);
  MenuItemObject* row = menu->GetItem(0);
  Canvas* c = RowCanvas(row);
  // Caption pixels: unlike the background, not grey.
  auto ink = [&] {
    int n = 0;
    for (int y = 1; y < 19; ++y)
      for (int x = 1; x < 99; ++x) {
        const uint32_t p = c->GetPixel(x, y);
        n += (p & 0xFF) != ((p >> 8) & 0xFF);
      }
    return n;
  };
  TextStyle style;
  struct Case {
    int state;
    uint32_t corner;
    double alpha;
    int weight;
  };
  // The rows' background is white. Hover: bold caption tinted by 0.2 toward
  // the colour value 0xFF0000, blue ((255 * 204 + 255 * 51) >> 8 = 254 blue,
  // 255 * 204 >> 8 = 203 green and red), frame 0xBB5B6C; pressed: that
  // picture inverted; disabled: the normal caption at 0.3.
  const Case cases[] = {
      {0, 0xFFFFFF, 1.0, 400},
      {1, 0xBB5B6C, 1.0, 700},
      {2, 0xFFFFFF - 0xBB5B6C, 1.0, 700},
      {3, 0xFFFFFF, 0.3, 400},
      {0, 0xFFFFFF, 1.0, 400},
      {2, 0x000000, 1.0, 400},  // pressed without a hover inverts the normal look
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    row->DrawState(k.state);
    EXPECT_EQ(c->GetPixel(0, 0), k.corner);
    if (k.state == 1) {
      EXPECT_EQ(c->GetPixel(1, 1), 0xFECBCBu);
    }
    EXPECT_EQ(c->GetAlpha(), k.alpha);
    c->GetTextStyle(&style);
    EXPECT_EQ(style.weight, k.weight);
    EXPECT_EQ(std::string(style.face), "宋体");
    EXPECT_GT(ink(), 0);
  }
  // Normal captions are in the row's text colour 0x000080: green and blue
  // fall together, red stays above them.
  row->DrawState(0);
  int dark_red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t p = c->GetPixel(x, y);
      dark_red += ((p >> 8) & 0xFF) == (p >> 16) && (p & 0xFF) > ((p >> 8) & 0xFF) + 40;
    }
  EXPECT_GT(dark_red, 0);
}

TEST_F(MenuTest, HoverPressAndClickThroughThePointer) {
  MenuObject* menu = Make(3);
  Open(menu);
  MenuItemObject* row = menu->GetItem(1);
  const int x = int(row->GetX()), y = int(row->GetY());
  Move(x, y);
  EXPECT_EQ(RowCanvas(row)->GetPixel(0, 0), 0xBB5B6Cu);
  Press(x, y);
  EXPECT_EQ(RowCanvas(row)->GetPixel(0, 0), 0xFFFFFF - 0xBB5B6Cu);
  EXPECT_TRUE(menu->IsShown());  // the press gave the focus to the menu itself
  Release(x, y);
  EXPECT_EQ(RowCanvas(row)->GetPixel(0, 0), 0xBB5B6Cu);
  ASSERT_EQ(owner_->events.size(), 1u);
  EXPECT_EQ(owner_->events[0].code, kClicked + 1);
  EXPECT_EQ(owner_->events[0].param1, 11u);
  Move(x, y + 20);  // the next row lights up, this one goes back
  EXPECT_EQ(RowCanvas(row)->GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(RowCanvas(menu->GetItem(2))->GetPixel(0, 0), 0xBB5B6Cu);
  // Released off the row: no click.
  Press(x, y + 20);
  Move(700, 100);
  Release(700, 100);
  EXPECT_EQ(owner_->events.size(), 1u);
  EXPECT_TRUE(menu->IsShown());
}

TEST_F(MenuTest, APressElsewhereClosesIt) {
  // On empty space, and on an object that cannot take the focus.
  for (bool on_button : {false, true}) {
    SCOPED_TRACE(on_button);
    MenuObject* menu = Make(2);
    Open(menu);
    if (on_button) {
      MakeButton();
      Deliver();
      Click(100, 100);
    } else {
      Click(700, 100);
    }
    EXPECT_FALSE(menu->IsShown());
    EXPECT_FALSE(menu->GetItem(0)->IsShown());
    owner_->DestroyObject(menu, 0);
  }
}

TEST_F(MenuTest, LookupsAndEnablingByCommand) {
  auto* menu = new MenuObject;
  owner_->Register(menu);
  menu->Create(80, 20, 12, 0xFF00FF);
  const char* captions[] = {"复制", "粘贴", "复制", "Copy"};
  for (const char* caption : captions) menu->AddItem(caption, nullptr, 0);
  EXPECT_EQ(menu->FindItem("复制"), menu->GetItem(0));
  EXPECT_EQ(menu->FindItem("copy"), nullptr);  // case counts
  EXPECT_EQ(menu->FindItem("Copy"), menu->GetItem(3));
  EXPECT_EQ(menu->FindItem("复"), nullptr);
  EXPECT_EQ(menu->FindItem(nullptr), nullptr);
  // Rows routed to the owner's commands: 1, 2, 1 and 1 of another target.
  const struct {
    uint32_t target, code;
  } routes[] = {{owner_->GetID(), COMMAND_BASE + 1}, {owner_->GetID(), COMMAND_BASE + 2},
                {owner_->GetID(), COMMAND_BASE + 1}, {menu->GetID(), COMMAND_BASE + 1}};
  for (int n = 0; n < 4; ++n) {
    EngineEvent e{routes[n].target, routes[n].code, 0, 0};
    menu->GetItem(n)->AddEventRoute(EVENT_LBUTTON_CLICK, &e);
  }
  menu->EnableItems(owner_->GetID(), COMMAND_BASE + 1, 0);
  const bool enabled_after[] = {false, true, false, true};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(menu->GetItem(n)->IsInputEnabled() != 0, enabled_after[n]) << n;
    EXPECT_EQ(RowCanvas(menu->GetItem(n))->GetAlpha(), enabled_after[n] ? 1.0 : 0.3) << n;
  }
  menu->EnableItems(owner_->GetID(), COMMAND_BASE + 1, 1);
  EXPECT_TRUE(menu->GetItem(0)->IsInputEnabled());
  EXPECT_EQ(RowCanvas(menu->GetItem(0))->GetAlpha(), 1.0);
}

TEST_F(MenuTest, DestroyedWhileOpenItTakesItsRowsAndGivesBackTheFocus) {
  const uint32_t before = objects_->GetObjectCount();
  MenuObject* menu = Make(3);
  Open(menu);
  const uint32_t row_id = menu->GetItem(2)->GetID();
  InputSnapshot s;
  input_->GetInputState(&s);
  ASSERT_EQ(s.focus_id, menu->GetID());
  owner_->DestroyObject(menu, 0);
  EXPECT_EQ(objects_->FindObjectById(row_id), nullptr);
  EXPECT_EQ(objects_->GetObjectCount(), before);
  input_->GetInputState(&s);
  EXPECT_EQ(s.focus_id, 0u);
  // The pointer goes on working.
  Button* b = MakeButton();
  Deliver();
  Click(100, 100);
  EXPECT_EQ(Clicks(), 1);
  (void)b;
}

}  // namespace
