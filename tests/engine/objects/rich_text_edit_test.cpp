// The edit box: its key table, the byte limit that never splits a two-byte
// character, the hint, the history, submission, masking, pasting and typing
// through the input module.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/richtext/chat_markup_text.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "platform/input/clipboard.h"
#include "tests/engine/objects/rich_text_picture_view.h"

namespace {

constexpr uint32_t kSubmit = kClicked + 1;

class CountingEdit : public RichTextEdit {
 public:
  void OnLengthLimit() override { ++limits; }
  int limits = 0;
};

class RichTextEditTest : public PictureViewTest {
 protected:
  void SetUp() override {
    PictureViewTest::SetUp();
    owner_->on_event = [this](const EngineEvent* e) {
      if (e->code == kSubmit) submitted.push_back({reinterpret_cast<const char*>(e->param1), e->param2});
    };
  }
  void TearDown() override { plat::ClearKeyState(); }
  CountingEdit* MakeEdit(uint32_t style, int32_t max_length = -1) {
    auto* e = new CountingEdit;
    owner_->Register(e);
    e->Create(200, 14, style);
    e->MoveTo(200, 200);
    e->SetFontSize(12);
    e->SetTextColour(0);
    e->SetMaxLength(max_length);
    e->Show();
    e->TakeFocus();
    return e;
  }
  static void Key(RichTextEdit* e, uint32_t vk) {
    InputSnapshot in;
    in.key_down = vk;
    EngineEvent ev{e->GetID(), EVENT_KEY_DOWN, 0, reinterpret_cast<uintptr_t>(&in)};
    e->OnEvent(&ev);
  }
  // One event per character, one or two bytes, as the input module sends them.
  static void Type(RichTextEdit* e, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      const bool wide = uint8_t(text[i]) >= 129 && i + 1 < text.size();
      InputSnapshot in;
      in.character = uint8_t(text[i]) | (wide ? uint32_t(uint8_t(text[i + 1])) << 8 : 0u);
      EngineEvent ev{e->GetID(), EVENT_CHAR, 0, reinterpret_cast<uintptr_t>(&in)};
      e->OnEvent(&ev);
      i += wide ? 2 : 1;
    }
  }
  static int CaretIndex(RichTextView* v) {
    int i = 0;
    for (RichTextCell* c = v->FirstCell(); c; c = c->next, ++i)
      if (c == v->GetCaretCell()) return i;
    return -1;
  }
  struct Submitted {
    std::string text;
    uintptr_t edit;
  };
  std::vector<Submitted> submitted;
};

TEST_F(RichTextEditTest, TheKeyTableEdits) {
  struct Case {
    std::vector<uint32_t> keys;
    const char* text;
    int caret;  // -1: the end
  } cases[] = {
      {{8}, "abc", -1},               // backspace removes the last character
      {{37, 37, 8}, "acd", 1},        // left twice, then backspace before c
      {{37, 37, 46}, "abd", 2},       // delete takes the character after the caret
      {{37, 37, 37, 37, 37, 8}, "abcd", 0},  // nothing before the first
      {{46}, "abcd", -1},             // nothing after the end
      {{37, 39, 39}, "abcd", -1},
      {{65}, "abcd", -1},             // a key outside the table changes nothing
  };
  for (const Case& c : cases) {
    CountingEdit* e = MakeEdit(RTV_SINGLE_LINE);
    Type(e, "abcd");
    for (uint32_t k : c.keys) Key(e, k);
    EXPECT_EQ(e->GetText(), c.text);
    EXPECT_EQ(CaretIndex(e), c.caret);
  }
  // Typing goes in before the caret.
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE);
  Type(e, "ad");
  Key(e, 37);
  Type(e, "bc");
  EXPECT_EQ(e->GetText(), "abcd");
  EXPECT_EQ(CaretIndex(e), 3);
}

// A typed character makes the cells its escaped text makes when the whole
// mark-up reading takes it ("<>" before it changes nothing but the road):
// every byte, lead bytes with trails of every kind, keys between them, in a
// plain, a masked and a full edit.
TEST_F(RichTextEditTest, TypingMakesTheCellsOfItsEscapedText) {
  std::vector<std::string> chars;
  for (int b = 1; b < 256; ++b) chars.push_back(std::string(1, char(b)));
  for (int lead : {0x81, 0xA1, 0xB0, 0xD6, 0xFE, 0xFF})
    for (int trail : {1, 10, 13, int('#'), int('<'), int('>'), int('/'), 0x40, 0x7F, 0x80, 0x81, 0xA1, 0xFE, 0xFF})
      chars.push_back(std::string{char(lead), char(trail)});
  struct Case {
    uint32_t style;
    int32_t limit;
  } cases[] = {{0, -1}, {RTV_MASKED, -1}, {0, 9}, {RTV_SINGLE_LINE, 40}};
  for (const Case& k : cases) {
    CountingEdit* typed = MakeEdit(k.style, k.limit);
    CountingEdit* read = MakeEdit(k.style, k.limit);
    for (size_t i = 0; i < chars.size(); ++i) {
      if (i % 7 == 3) {
        for (RichTextEdit* e : {static_cast<RichTextEdit*>(typed), static_cast<RichTextEdit*>(read)}) {
          Key(e, i % 2 ? 37 : 8);  // left, backspace
          if (i % 3 == 0) Key(e, 39);
        }
      }
      if (i % 40 == 39) {
        typed->Clear();
        read->Clear();
      }
      Type(typed, chars[i]);
      read->AppendText(("<>" + EscapeChatMarkup(chars[i])).c_str());
      const RichTextCell* a = typed->FirstCell();
      const RichTextCell* b = read->FirstCell();
      for (; a && b; a = a->next, b = b->next) {
        ASSERT_TRUE(a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height &&
                    a->line_top == b->line_top && a->spacing == b->spacing && a->flags == b->flags &&
                    std::memcmp(a->content, b->content, 4) == 0 && a->colour == b->colour &&
                    (a->font == nullptr) == (b->font == nullptr) &&
                    (!a->font || std::memcmp(a->font->face, b->font->face, RichTextFont::kFaceBytes) == 0))
            << "style " << k.style << " char " << i;
      }
      ASSERT_TRUE(!a && !b) << "style " << k.style << " char " << i;
      ASSERT_EQ(typed->GetCellCount(), read->GetCellCount());
      ASSERT_EQ(CaretIndex(typed), CaretIndex(read)) << "style " << k.style << " char " << i;
      ASSERT_EQ(typed->limits, read->limits);
    }
  }
}

// A text of one character read as it is (a peer's line of "#", "<" or a
// lead byte and any trail) makes the cells the whole reading makes.
TEST_F(RichTextEditTest, ATextOfOneCharacterReadsAsTheWholeReadingReadsIt) {
  std::vector<std::string> texts;
  for (int b = 1; b < 256; ++b) texts.push_back(std::string(1, char(b)));
  for (int lead : {0x81, 0xA1, 0xD6, 0xFF})
    for (int trail = 1; trail < 256; ++trail) texts.push_back(std::string{char(lead), char(trail)});
  CountingEdit* one = MakeEdit(0, -1);
  CountingEdit* whole = MakeEdit(0, -1);
  for (const std::string& t : texts) {
    one->Clear();
    whole->Clear();
    one->AppendText(t.c_str());
    whole->AppendText(("<>" + t).c_str());
    const RichTextCell* a = one->FirstCell();
    const RichTextCell* b = whole->FirstCell();
    for (; a && b; a = a->next, b = b->next)
      ASSERT_TRUE(a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height &&
                  a->flags == b->flags && std::memcmp(a->content, b->content, 4) == 0 && a->colour == b->colour)
          << "text " << int(uint8_t(t[0])) << " " << (t.size() > 1 ? int(uint8_t(t[1])) : -1);
    ASSERT_TRUE(!a && !b) << "text " << int(uint8_t(t[0])) << " " << (t.size() > 1 ? int(uint8_t(t[1])) : -1);
  }
}

TEST_F(RichTextEditTest, TheByteLimitNeverSplitsACharacter) {
  struct Case {
    int32_t limit;
    const char* before;
    int lefts;  // caret moves before typing
    const char* typed;
    const char* text;
    int limits;
  } cases[] = {
      {4, "ab", 0, "中", "ab中", 0},
      {4, "ab", 0, "中c", "ab中", 1},    // full: refused, the hook told
      {5, "abcd", 0, "中", "abcd", 0},   // over by one: the new character goes again
      {5, "abcd", 3, "中", "a中bc", 0},  // in the middle it pushes d off the end
      {0, "abcd", 0, "中文", "abcd中文", 0},  // no limit
  };
  for (const Case& c : cases) {
    CountingEdit* e = MakeEdit(RTV_SINGLE_LINE, c.limit);
    Type(e, c.before);
    for (int i = 0; i < c.lefts; ++i) Key(e, 37);
    Type(e, c.typed);
    EXPECT_EQ(e->GetText(), c.text) << c.limit << " " << c.before;
    EXPECT_EQ(e->limits, c.limits) << c.limit << " " << c.before;
    EXPECT_LE(e->GetLength(), c.limit > 0 ? c.limit : 1000);
  }
  // The caret stays after what was typed in the middle.
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE, 5);
  Type(e, "abcd");
  for (int i = 0; i < 3; ++i) Key(e, 37);
  Type(e, "中");
  EXPECT_EQ(CaretIndex(e), 2);
}

TEST_F(RichTextEditTest, PastesAreCutToTheRoomLeftAndShownAsTheyAre) {
  plat::SetKeyDown(0x11, true);
  struct Case {
    int32_t limit;
    std::string clip;
    const char* text;
  } cases[] = {
      {5, "中文abc", "a中文"},
      {4, "中文abc", "a中"},  // 3 bytes of room: the second character does not fit
      {0, "<c=255>x#r", "a<c=255>x#r"},
      {12, std::string(200000, 'x'), "axxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    CountingEdit* e = MakeEdit(RTV_SINGLE_LINE, c.limit);
    Type(e, "a");
    plat::SetClipboardText(c.clip);
    Key(e, 86);
    EXPECT_EQ(e->GetText(), c.text) << c.limit;
  }
  // V without Ctrl is left to the character event.
  plat::SetKeyDown(0x11, false);
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE);
  EXPECT_EQ(e->OnKey(86, 0), 0);
  EXPECT_EQ(e->GetText(), "");
}

TEST_F(RichTextEditTest, APasteReplacesTheSelectionWithinTheLimit) {
  plat::SetKeyDown(0x11, true);
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE | RTE_HISTORY, 6);
  Type(e, "abcdef");
  e->SelectAll();
  plat::SetClipboardText("中文xyz");
  Key(e, 86);
  EXPECT_EQ(e->GetText(), "中文xy");
}

TEST_F(RichTextEditTest, TheHintGoesWithTheFirstKeyAndIsNeverSubmitted) {
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE);
  e->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
  e->DropFocus();
  e->ShowHint("请输入", 0x808080);
  EXPECT_TRUE(e->IsHintShown());
  EXPECT_EQ(e->GetText(), "请输入");
  EXPECT_EQ(e->FirstCell()->colour, 0x808080u);
  Key(e, 16);  // shift
  EXPECT_FALSE(e->IsHintShown());
  Type(e, "a");
  EXPECT_EQ(e->FirstCell()->colour, 0u);  // typed text keeps the colour it had
  Key(e, 13);
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0].text, "a");
  // Taking the focus clears a hint too.
  e->ShowHint("请输入", 0x808080);
  e->TakeFocus();
  EXPECT_EQ(e->GetText(), "");
}

TEST_F(RichTextEditTest, EnterSubmitsOrBreaksTheLine) {
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE);
  e->SetSubmitTarget(owner_->GetID(), kSubmit, 1);
  Type(e, "中a");
  Key(e, 13);
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0].text, "中a");
  EXPECT_EQ(submitted[0].edit, reinterpret_cast<uintptr_t>(static_cast<RichTextEdit*>(e)));
  EXPECT_EQ(e->GetText(), "中a");  // the receiver clears it when it wants
  EXPECT_FALSE(e->IsShown());       // hidden after submitting

  CountingEdit* multi = MakeEdit(0);
  multi->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
  Type(multi, "x");
  Key(multi, 13);
  EXPECT_EQ(multi->GetText(), "x\n");
  EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(RichTextEditTest, HistoryRecallsSubmittedLinesAsTheyWere) {
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE | RTE_HISTORY);
  e->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
  for (const char* line : {"first", "<c=255>#r"}) {
    e->Clear();
    Type(e, line);
    Key(e, 13);
  }
  Key(e, 38);
  EXPECT_EQ(e->GetText(), "first");
  EXPECT_TRUE(e->HasSelection());
  Key(e, 40);
  EXPECT_EQ(e->GetText(), "<c=255>#r");
  for (RichTextCell* c = e->FirstCell(); c; c = c->next) EXPECT_EQ(c->colour, 0u);
  // Typing replaces the recalled, selected line.
  Type(e, "z");
  EXPECT_EQ(e->GetText(), "z");

  // Without the style Up and Down move the caret.
  CountingEdit* plain = MakeEdit(RTV_SINGLE_LINE);
  plain->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
  Type(plain, "ab");
  Key(plain, 13);
  Key(plain, 38);
  EXPECT_EQ(plain->GetText(), "ab");
  EXPECT_TRUE(plain->GetHistory().empty());
}

TEST_F(RichTextEditTest, AMaskedEditKeepsNoHistoryAndCopiesNothing) {
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE | RTE_HISTORY);
  e->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
  Type(e, "old");
  Key(e, 13);
  ASSERT_EQ(e->GetHistory().size(), 1u);
  e->SetMasked(1);
  EXPECT_TRUE(e->GetHistory().empty());
  e->Clear();
  Type(e, "pw中");
  EXPECT_EQ(e->GetText(), "pw中");  // the real characters
  Key(e, 13);
  EXPECT_TRUE(e->GetHistory().empty());
  EXPECT_EQ(submitted.back().text, "pw中");
  plat::SetClipboardText("before");
  e->SelectAll();
  plat::SetKeyDown(0x11, true);
  Key(e, 67);
  EXPECT_EQ(plat::GetClipboardText().value_or(""), "before");
}

TEST_F(RichTextEditTest, LiveEditsSubmitEveryChange) {
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE | RTE_LIVE);
  e->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
  Type(e, "ab");
  Key(e, 8);
  std::vector<std::string> texts;
  for (const Submitted& s : submitted) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "ab", "a"}));
}

TEST_F(RichTextEditTest, ObjectsCountSixAndItemTagsAreText) {
  CountingEdit* e = MakeEdit(RTV_SINGLE_LINE, 8);
  Type(e, "a");
  auto* item = new RichTextItem;
  owner_->Register(item);
  item->CreatePicture(image_.desc, 10, 10);
  e->AppendObject(item);
  EXPECT_EQ(e->GetLength(), 7);
  EXPECT_EQ(e->GetText(), "a[控件]");
  CountingEdit* tags = MakeEdit(RTV_SINGLE_LINE);
  tags->AppendText("<z=face>");
  EXPECT_EQ(tags->GetText(), "<z=face>");
}

// The length is kept as cells come and go; after every step it is what a
// walk over the cells counts.
TEST_F(RichTextEditTest, TheKeptLengthIsWhatTheCellsCount) {
  plat::SetKeyDown(0x11, true);
  auto walk = [](const RichTextEdit* e) {
    int32_t n = 0;
    for (const RichTextCell* c = e->FirstCell(); c; c = c->next)
      n += c->IsObject() ? RichTextEdit::kObjectLength : (c->flags & CELL_DOUBLE_BYTE) ? 2 : 1;
    return n;
  };
  auto object = [this](RichTextEdit* e) {
    auto* item = new RichTextItem;
    owner_->Register(item);
    item->CreatePicture(image_.desc, 10, 10);
    e->AppendObject(item);
    return item->GetID();
  };
  struct Case {
    const char* what;
    uint32_t style;
    int32_t limit;
    std::function<void(RichTextEdit*)> step;
  } cases[] = {
      {"typed", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { Type(e, "ab中c"); }},
      {"typed in the middle", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { Key(e, 37), Key(e, 37), Type(e, "文x"); }},
      {"backspace and delete", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { Key(e, 37), Key(e, 8), Key(e, 46), Key(e, 8); }},
      {"past the start", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { for (int i = 0; i < 12; ++i) Key(e, 8); }},
      {"an object", RTV_SINGLE_LINE, 20, [&](RichTextEdit* e) { Type(e, "a"), object(e), Type(e, "b"); }},
      {"an object removed", RTV_SINGLE_LINE, 20, [&](RichTextEdit* e) { e->RemoveItem(object(e), 1); }},
      {"an object let go", RTV_SINGLE_LINE, 20, [&](RichTextEdit* e) { e->RemoveItem(object(e), 0); }},
      {"the selection replaced", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { e->SelectAll(), Type(e, "中"); }},
      {"the selection deleted", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { e->SelectAll(), Key(e, 46); }},
      {"cleared", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { Type(e, "abc"), e->Clear(); }},
      {"full, refused", RTV_SINGLE_LINE, 5, [](RichTextEdit* e) { Type(e, "abc中d"); }},
      {"pushed off the end", RTV_SINGLE_LINE, 5, [](RichTextEdit* e) { Key(e, 37), Key(e, 37), Type(e, "中x"); }},
      {"a paste cut", RTV_SINGLE_LINE, 5, [](RichTextEdit* e) { Key(e, 8), Key(e, 8), e->PastePlain("中文xyz"); }},
      {"a paste over the selection", RTV_SINGLE_LINE, 5, [](RichTextEdit* e) { e->SelectAll(), Key(e, 86); }},
      {"a hint", RTV_SINGLE_LINE, -1, [](RichTextEdit* e) { e->ShowHint("hint中", 0xFF), Key(e, 37); }},
      {"history recalled", RTV_SINGLE_LINE | RTE_HISTORY, -1,
       [this](RichTextEdit* e) {
         e->SetSubmitTarget(owner_->GetID(), kSubmit, 0);
         Type(e, "ab中"), Key(e, 13), e->Clear(), Key(e, 38);
       }},
      {"first lines trimmed", 0, -1,
       [](RichTextEdit* e) {
         e->SetMaxLines(2);
         for (const char* line : {"one", "中two", "three", "four"}) Type(e, line), Key(e, 13);
         Type(e, "x");
       }},
  };
  plat::SetClipboardText("中文xyz");
  for (bool fresh : {true, false}) {
    CountingEdit* kept = MakeEdit(RTV_SINGLE_LINE | RTE_HISTORY);
    for (const Case& c : cases) {
      // Each step on an edit of its own, and all of them one after another.
      CountingEdit* e = fresh ? MakeEdit(c.style, c.limit) : kept;
      if (!fresh) e->SetMaxLength(c.limit);
      Type(e, "xy中z");
      c.step(e);
      EXPECT_EQ(e->GetLength(), walk(e)) << c.what << (fresh ? "" : " (in a row)");
    }
  }
}

// Typed before the caret with no limit, the kept counts are what a count of
// the whole chain gives after every character: in one line and wrapped,
// with lines that grow taller and objects on them.
TEST_F(RichTextEditTest, TypingMidTextKeepsTheCountsOfAWholeRecount) {
  struct Counts {
    int32_t cells, bytes, objects, breaks, height, width;
    bool operator==(const Counts&) const = default;
  };
  auto counts = [](const RichTextView* v) {
    return Counts{v->GetCellCount(), v->GetCharacterBytes(), v->GetObjectCellCount(),
                  v->GetLineBreakCount(), v->GetContentHeight(), v->GetContentWidth()};
  };
  struct Case {
    const char* what;
    uint32_t style;
    int32_t font_size;  // before the characters typed, 0 to keep it
  } cases[] = {{"one line", RTV_SINGLE_LINE, 0}, {"wrapped", 0, 0}, {"wrapped, taller", 0, 20}};
  for (const Case& k : cases) {
    CountingEdit* e = MakeEdit(k.style, 0);
    e->AppendText("abcdefghij中文klmnopqrstuvwxyz0123456789");
    auto* item = new RichTextItem;
    owner_->Register(item);
    item->CreatePicture(image_.desc, 10, 10);
    e->AppendObject(item);
    e->AppendText("tail");
    for (int i = 0; i < 20; ++i) Key(e, 37);
    if (k.font_size) e->SetFontSize(k.font_size);
    const std::string typed = "xy中zw文";
    for (size_t i = 0; i < typed.size();) {
      const size_t n = uint8_t(typed[i]) >= 129 ? 2 : 1;
      Type(e, typed.substr(i, n));
      i += n;
      const Counts kept = counts(e);
      e->RecountLines();
      EXPECT_EQ(kept, counts(e)) << k.what << ", character " << i;
    }
    EXPECT_EQ(e->GetLength(), 44 + int32_t(typed.size()) + RichTextEdit::kObjectLength) << k.what;
    if (k.style == 0) {
      EXPECT_GT(e->GetLineBreakCount(), 0) << k.what;
    }
  }
}

TEST_F(RichTextEditTest, TabEscapeAndTheInputModule) {
  CountingEdit* a = MakeEdit(RTV_SINGLE_LINE);
  CountingEdit* b = MakeEdit(RTV_SINGLE_LINE);
  a->SetNextEdit(b);
  a->TakeFocus();
  // Typed through the input module: a two-byte character comes in two bytes.
  input_->OnChar(0xD6);
  Deliver();
  input_->OnChar(0xD0);
  Deliver();
  input_->OnChar('x');
  Deliver();
  EXPECT_EQ(a->GetText(), "中x");
  input_->OnKeyDown(9, 1, 0);
  Deliver();
  input_->OnChar('y');
  Deliver();
  EXPECT_EQ(b->GetText(), "y");
  input_->OnKeyDown(27, 1, 0);
  Deliver();
  input_->OnChar('z');
  Deliver();
  EXPECT_EQ(b->GetText(), "y");
  // Input switched off takes nothing.
  b->TakeFocus();
  b->DisableInput();
  input_->OnChar('w');
  Deliver();
  EXPECT_EQ(b->GetText(), "y");
  b->EnableInput();
  input_->OnChar('w');
  Deliver();
  EXPECT_EQ(b->GetText(), "yw");
}

}  // namespace
