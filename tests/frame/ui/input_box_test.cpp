/*
 * Checks the number field of the safe box panels, then the combo field that adds a history list to
 * it. Keys are made up as InputSnapshots and given straight to the edit's OnChar, so no input
 * module run is needed. Text arrives in two ways with different rules: typed keys must be digits
 * and fit the limit, while SetText takes any characters and only cuts the length.
 */
#include "frame/ui/safe_box/input_box.h"

#include "engine/objects/canvas.h"
#include "engine/objects/widgets/menu_object.h"
#include "frame/ui/safe_box/combo_input.h"
#include "frame/ui/safe_box/drop_list.h"
#include "frame/ui/chat/input_edit.h"
#include "safe_box_test_env.h"

namespace {

class InputBoxTest : public SafeBoxUiTest {};

InputSnapshot Key(uint32_t vk, char c) {
  // Key code and character are set apart because a digit key can carry another character, as '3'
  // with '#' does.
  InputSnapshot s;
  s.key_down = vk;
  s.character = static_cast<uint8_t>(c);
  return s;
}

TEST_F(InputBoxTest, OnlyDigitKeysTypeAndTheLimitHolds) {
  StartEngine(800, 600);
  auto* box = Add<InputBox>();
  box->SetMaxLength(10);
  InputEdit* edit = box->GetEdit();
  ASSERT_NE(edit, nullptr);
  struct Case {
    uint32_t vk;
    char c;
    bool typed;
  } cases[] = {
      {'1', '1', true},  {0x65, '5', true},   // main row and numeric keypad
      {'A', 'a', false}, {0x6A, '*', false}, {'3', '#', false},  // shift+3
      {0x20, ' ', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    box->ClearText();
    const InputSnapshot s = Key(c.vk, c.c);
    edit->OnChar(&s);
    EXPECT_EQ(box->GetText(), c.typed ? std::string(1, c.c) : "");
  }
  // Every digit of both rows, and the keys beside each row, which type nothing.
  for (uint32_t first : {0x30u, 0x60u}) {
    box->ClearText();
    // Runs from one key before the row to one after it, 0x2F to 0x3A for the first. The two outer
    // keys carry the character '0', so only their key code can get them refused.
    for (uint32_t vk = first - 1; vk <= first + 10; ++vk) {
      const char c = vk < first || vk > first + 9 ? '0' : static_cast<char>('0' + (vk - first));
      const InputSnapshot s = Key(vk, c);
      edit->OnChar(&s);
    }
    EXPECT_EQ(box->GetText(), "0123456789") << std::hex << first;
  }
  box->ClearText();
  for (int i = 0; i < 11; ++i) {
    const InputSnapshot s = Key('7', '7');
    edit->OnChar(&s);
  }
  EXPECT_EQ(box->GetText(), "7777777777") << "the eleventh digit is refused";
  box->ClearText();
  box->SetText("123456789012");
  EXPECT_EQ(box->GetText(), "1234567890") << "put-in text is cut to the limit";
  box->ClearText();
  box->SetText("<e=b>9<>");
  EXPECT_EQ(box->GetText(), "<e=b>9<>") << "text is shown as it is, never read as mark-up";
}

TEST_F(InputBoxTest, AFieldWithItsFlagsClearedTakesNoKeysButShowsWhatItIsGiven) {
  StartEngine(800, 600);
  auto* box = Add<InputBox>();
  // Clears the lowest three bits. The 0 expected next shows that a new field has no other flag
  // set.
  box->SetEditFlags(box->GetEditFlags() & ~7u);
  EXPECT_EQ(box->GetEditFlags(), 0u);
  const InputSnapshot s = Key('1', '1');
  box->GetEdit()->OnChar(&s);
  EXPECT_EQ(box->GetText(), "");
  box->SetText("***");
  EXPECT_EQ(box->GetText(), "***");

  const int32_t w = box->GetBoxWidth(), h = box->GetBoxHeight();
  EXPECT_GT(w, 0);
  box->SetBoxSize(-1, 40);
  EXPECT_EQ(box->GetBoxWidth(), w);
  EXPECT_EQ(box->GetBoxHeight(), h) << "a negative size changes nothing";
  box->SetBoxSize(120, 30);
  Canvas* frame = box->GetFrameCanvas();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 120);
  EXPECT_EQ(frame->GetPixel(60, 15) & 0xFFFFFF, InputBox::kEditColour)
      << "the inside takes the edit's colour";
}

TEST_F(InputBoxTest, ComboHistoryKeepsTheLastSixAndAPickFillsTheField) {
  StartEngine(800, 600);
  auto* combo = Add<ComboInput>();
  combo->SetComboWidth(100);
  combo->SetMaxLength(8);
  // Seven values go into a list of six, so the oldest, 100, drops out and 200 moves to the front.
  for (int v : {100, 200, 300, 400, 500, 600, 700}) combo->AddHistory(std::to_string(v).c_str());
  ASSERT_EQ(combo->GetHistory().size(), 6u);
  EXPECT_EQ(combo->GetHistory().front(), "200");
  DropList* list = combo->GetDropList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemCount(), 6);
  EXPECT_EQ(list->FindItem("100"), nullptr);
  ASSERT_NE(list->FindItem("700"), nullptr);

  EngineEvent toggle{combo->GetID(), CMD_COMBO_TOGGLE, 0, 0};
  combo->OnEvent(&toggle);
  EXPECT_TRUE(list->IsShown());
  combo->SetText("55");
  // The pick carries a pointer to the history's own text. Place 2 of 200, 300, 400 and so on is
  // "400", which must replace the "55" typed before.
  EngineEvent pick{combo->GetID(), CMD_COMBO_PICKED, reinterpret_cast<uintptr_t>(combo->GetHistory()[2].c_str()),
                   list->GetID()};
  combo->OnEvent(&pick);
  EXPECT_EQ(combo->GetText(), "400");
  EXPECT_FALSE(list->IsShown());
  // A pointer that is not one of the history's texts is not read.
  static const char stray[] = "999";
  // The stray text is readable memory, yet it must not get into the field: the combo compares the
  // pointer with its own texts, and "400" stays.
  EngineEvent bad{combo->GetID(), CMD_COMBO_PICKED, reinterpret_cast<uintptr_t>(stray), list->GetID()};
  combo->OnEvent(&bad);
  EXPECT_EQ(combo->GetText(), "400");
}

}  // namespace
