// The chat mark-up: texts read into cells (bytes, colour, style flags, size,
// face, links and embedded objects), escapes and the '#' forms, tags that
// are shown as text, and the attributes never carrying over to the next text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/richtext/chat_markup_text.h"
#include "engine/objects/richtext/rich_text_link.h"
#include "tests/engine/objects/rich_text_picture_view.h"

namespace {

// Feeds mark-up strings to a rich-text view and compares the cells it builds with the expected
// ones. A test makes a view that knows a few pictures, appends text, and folds the cell list into
// runs of equal look, so that a whole line compares as a short vector. One table covers the tag
// and escape forms; other tests look at single cells, links, pictures and the view's own records
// of lookups and loads. The escaping function at the end is called directly, without a view.
constexpr uint32_t kBase = 0x010203;
// Only these flags take part in a comparison. The double-byte and link-end marks differ between
// cells of one run, so letting them in would split "here" into several.
constexpr uint32_t kStyleMask = CELL_BOLD | CELL_UNDERLINE | CELL_ITALIC | CELL_LINK | CELL_OBJECT | CELL_BUTTON;

// A stretch of cells made alike; an object is a run of its own, written as
// {placeholder}.
struct CellRun {
  std::string text;
  // Red is the low byte: the mark-up FF0000 is expected as 0x0000FF and 00ff80 as 0x80FF00.
  // Objects get 0 here, whatever their cell holds.
  uint32_t colour;
  uint32_t style;
  int size;
  std::string face;
  bool operator==(const CellRun& o) const {
    return text == o.text && colour == o.colour && style == o.style && size == o.size && face == o.face;
  }
};

// GoogleTest prints failed comparisons through this. std::hex stays set on a stream, so without
// std::dec the size would come out in hexadecimal.
std::ostream& operator<<(std::ostream& os, const CellRun& r) {
  return os << "{\"" << r.text << "\" " << std::hex << r.colour << " " << r.style << std::dec << " " << r.size
            << " '" << r.face << "'}";
}

class RichTextMarkupTest : public PictureViewTest {
 protected:
  // Replaces the colour 0 of the common set-up with kBase, so untouched text is told apart from
  // text a tag made black. The limit of 30 is what turns size=99999 into 30.
  PictureView* MakePictureView(uint32_t style) {
    PictureView* v = MakeViewOf<PictureView>(400, 300, style, image_.desc);
    v->SetTextColour(kBase);
    v->SetMaxFontSize(30);
    return v;
  }
  std::vector<CellRun> Runs(RichTextView* v) {
    std::vector<CellRun> runs;
    for (RichTextCell* c : Cells(v)) {
      if (c->IsObject()) {
        auto* item = owner_->FindObjectAs<RichTextItem>(c->ObjectId());
        runs.push_back(CellRun{"{" + (item ? item->GetPlaceholder() : std::string("?")) + "}", 0,
                               c->flags & kStyleMask, c->height, ""});
        continue;
      }
      std::string bytes(1, char(c->content[0]));
      if (c->flags & CELL_DOUBLE_BYTE) bytes.push_back(char(c->content[1]));
      CellRun r{bytes, c->colour, c->flags & kStyleMask, c->height, c->font ? c->font->face : ""};
      // The '{' test keeps text from being added to an object's run. A text run that itself begins
      // with '{' takes no further cells either, so expected text should not start with one.
      if (!runs.empty() && runs.back().colour == r.colour && runs.back().style == r.style &&
          runs.back().size == r.size && runs.back().face == r.face && runs.back().text[0] != '{') {
        runs.back().text += bytes;
      } else {
        runs.push_back(r);
      }
    }
    return runs;
  }
};

TEST_F(RichTextMarkupTest, TextsBecomeCells) {
  const uint32_t kLink = CELL_LINK | CELL_UNDERLINE;
  const std::string long_face = "<face=" + std::string(40, 'f') + ">F";
  struct Case {
    // Numbers are read leniently: "  42x" gives 42, -1 wraps to 0xFFFFFFFF and an empty value
    // gives 0. An unknown tag such as <abc> stays in the text, brackets included.
    std::string markup;
    uint32_t style;  // of the view
    std::vector<CellRun> runs;
  } cases[] = {
      {"<c=255>A<>B", 0x200, {{"A", 255, 0, 12, ""}, {"B", kBase, 0, 12, ""}}},
      {"<c=255,e=b,size=20>X", 0x200, {{"X", 255, CELL_BOLD, 20, ""}}},
      {"<size=99999>X<size=7>y", 0x200, {{"X", kBase, 0, 30, ""}, {"y", kBase, 0, 7, ""}}},
      {"<size=20>big<>small", 0x200, {{"big", kBase, 0, 20, ""}, {"small", kBase, 0, 12, ""}}},
      {"<color=FF0000>R<color=00ff80>G<color=zz>K", 0x200,
       {{"R", 0x0000FF, 0, 12, ""}, {"G", 0x80FF00, 0, 12, ""}, {"K", 0, 0, 12, ""}}},
      {"<c=  42x>a<c=-1>b<c=>c", 0x200,
       {{"a", 42, 0, 12, ""}, {"b", 0xFFFFFFFF, 0, 12, ""}, {"c", 0, 0, 12, ""}}},
      {"<c=255;size=20>z", 0x200, {{"z", 255, 0, 20, ""}}},
      {"<e=u>u<e=i>i", 0x200, {{"u", kBase, CELL_UNDERLINE, 12, ""}, {"i", kBase, CELL_UNDERLINE | CELL_ITALIC, 12, ""}}},
      {"#r 游戏超时，本局结束!", 0x200, {{" 游戏超时，本局结束!", 0x0000FF, 0, 12, ""}}},
      {"#ga#Yb#Wc#kd#Be", 0x200,
       {{"a", 0x00FF00, 0, 12, ""}, {"b", 0x00FFFF, 0, 12, ""}, {"c", 0xFFFFFF, 0, 12, ""}, {"d", 0, 0, 12, ""},
        {"e", 0xFF0000, 0, 12, ""}}},
      {"<#g>G", 0x200, {{"G", 0x00FF00, 0, 12, ""}}},
      {"##", 0x200, {{"#", kBase, 0, 12, ""}}},
      {"#<c=255>", 0x200, {{"<c=255>", kBase, 0, 12, ""}}},
      {"#/#>x", 0x200, {{"/>x", kBase, 0, 12, ""}}},
      {"#12", 0x200, {{"#12", kBase, 0, 12, ""}}},
      {"#qx", 0x200, {{"#qx", kBase, 0, 12, ""}}},
      {"a#", 0x200, {{"a#", kBase, 0, 12, ""}}},
      {"#1x", 0x200, {{"#1x", kBase, 0, 12, ""}}},
      {"<abc>", 0x200, {{"<abc>", kBase, 0, 12, ""}}},
      {"a<b", 0x200, {{"a<b", kBase, 0, 12, ""}}},
      // The inner text runs from the first '<': "<c=255" holds c=.
      {"<<c=255>x", 0x200, {{"x", 255, 0, 12, ""}}},
      {"<notify c=255>A", 0x200, {{"A", kBase, 0, 12, ""}}},
      {"a\r\nb", 0x200, {{"a\nb", kBase, 0, 12, ""}}},
      {"<face=黑体>F", 0x200, {{"F", kBase, 0, 12, "黑体"}}},
      {long_face, 0x200, {{"F", kBase, 0, 12, ""}}},
      {"<url_text=x,here>", 0x600, {{"here", 0xFF0000, kLink, 12, ""}}},
      {"<url_text=x,here>", 0x200, {{"here", kBase, 0, 12, ""}}},
      {"<url_text=x>", 0x600, {{"<url_text=x>", kBase, 0, 12, ""}}},
      {"<c=255>a<url=http://a.b>b", 0x600,
       {{"a", 255, 0, 12, ""}, {"http://a.b", 0xFF0000, kLink, 12, ""}, {"b", 255, 0, 12, ""}}},
      {"<z=face,3>", 0x200, {{"{[图片]}", 0, CELL_OBJECT, 20, ""}}},
      {"<z=face,0,20,10>", 0x200, {{"{[图片]}", 0, CELL_OBJECT, 10, ""}}},
      {"a<z=none>b", 0x200, {{"ab", kBase, 0, 12, ""}}},
      {"<z=>x", 0x200, {{"<z=>x", kBase, 0, 12, ""}}},
      {"#:z=f!", 0x200, {{"{[图片]}", 0, CELL_OBJECT, 20, ""}, {"!", kBase, 0, 12, ""}}},
      // Animations and buttons look their image up themselves: there is no
      // pack here, so they stay empty.
      {"<m=face>", 0x200, {{"{[图片]}", 0, CELL_OBJECT, 0, ""}}},
      {"<url_btn=http://x,face>", 0x600, {{"{http://x}", 0, CELL_OBJECT | CELL_BUTTON, 0, ""}}},
      {"<url_btn=http://x,face>", 0x200, {{"<url_btn=http://x,face>", kBase, 0, 12, ""}}},
      {"<url_load=a,b>", 0x200, {{"<url_load=a,b>", kBase, 0, 12, ""}}},
  };
  for (const Case& c : cases) {
    PictureView* v = MakePictureView(c.style);
    v->AppendText(c.markup.c_str());
    EXPECT_EQ(Runs(v), c.runs) << c.markup;
    // Read once the append has returned: "<c=255,e=b,size=20>X" never resets its attributes, yet
    // the view must be back at kBase, 12 and no flags.
    const RichTextView::RunAttributes after = v->GetRunAttributes();
    EXPECT_EQ(after.colour, kBase) << c.markup;
    EXPECT_EQ(after.font_size, 12) << c.markup;
    EXPECT_EQ(after.flags, 0u) << c.markup;
    v->Clear();
  }
}

// The attributes a text sets end with it.
TEST_F(RichTextMarkupTest, NothingCarriesOverToTheNextText) {
  PictureView* v = MakePictureView(0x200);
  v->AppendText("<c=255,e=b,size=20,face=黑体>A");
  v->AppendText("B");
  EXPECT_EQ(Runs(v), (std::vector<CellRun>{{"A", 255, CELL_BOLD, 20, "黑体"}, {"B", kBase, 0, 12, ""}}));
}

TEST_F(RichTextMarkupTest, ALinkRunIsBoundToItsLink) {
  PictureView* v = MakePictureView(0x600);
  v->AppendText("go <url_text=x,here,face> now");
  std::vector<RichTextCell*> cells = Cells(v);
  // 3 cells for "go ", 4 for "here" and 4 for " now"; the other fields of the tag take none. The
  // link is therefore cells 3 to 6.
  ASSERT_EQ(cells.size(), 11u);
  EXPECT_TRUE(cells[3]->flags & CELL_LINK_START);
  EXPECT_TRUE(cells[6]->flags & CELL_LINK_END);
  for (int i : {4, 5}) EXPECT_FALSE(cells[i]->flags & (CELL_LINK_START | CELL_LINK_END));
  // Looked up from a middle cell, which carries neither end mark: the binding has to hold inside
  // the run too.
  auto* link = dynamic_cast<RichTextLink*>(v->LinkOfCell(cells[5]));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLinkText(), "x");
  EXPECT_EQ(link->GetReceiverId(), v->GetID());
  EXPECT_EQ(v->LinkOfCell(cells[2]), nullptr);
  EXPECT_EQ(v->LinkOfCell(cells[8]), nullptr);
}

TEST_F(RichTextMarkupTest, PicturesTakeTheirFrameAndSize) {
  PictureView* v = MakePictureView(0x200);
  // After the name come frame, width and height. The first tag gives no size and is expected 40
  // wide; the second sets 20 x 10 itself.
  v->AppendText("<z=face,3><z=face,0,20,10>");
  std::vector<RichTextCell*> cells = Cells(v);
  ASSERT_EQ(cells.size(), 2u);
  auto* first = owner_->FindObjectAs<RichTextItem>(cells[0]->ObjectId());
  ASSERT_NE(first, nullptr);
  auto* face = owner_->FindObjectAs<Picture>(first->GetFaceId());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetFrameIndex(), 3);
  EXPECT_EQ(cells[0]->width, 40);
  EXPECT_EQ(cells[1]->width, 20);
  EXPECT_EQ(cells[1]->height, 10);
}

// A peer's over-long picture name never reaches the resources, and only the
// first is logged.
TEST_F(RichTextMarkupTest, LongPictureNamesAreRefused) {
  // Style 0x600 is needed for url_btn to be read as a tag; under 0x200 it would simply stay in the
  // text.
  PictureView* v = MakePictureView(0x600);
  const std::string name(251, 'a');
  for (const std::string& tag : {"<z=" + name + ">", "<m=" + name + ">", "<url_btn=x," + name + ">"}) {
    v->AppendText(("a" + tag + "b").c_str());
  }
  EXPECT_EQ(v->lookups, 0);
  // A refused tag leaves neither an object nor its own text, so three times "ab" remain, joined
  // into one run.
  EXPECT_EQ(Runs(v), (std::vector<CellRun>{{"ababab", kBase, 0, 12, ""}}));
  // 250 characters is the longest name let through. The view counts a lookup before it checks
  // whether it knows the name, so this unknown one counts.
  v->AppendText(("<z=" + std::string(250, 'a') + ">").c_str());
  EXPECT_EQ(v->lookups, 1);
}

TEST_F(RichTextMarkupTest, UrlLoadGoesToTheHookOnlyWithItsStyle) {
  PictureView* v = MakePictureView(0x200 | RTV_URL_LOAD);
  v->AppendText("<url_load=a,b>x<url_load=a,b,TRUE,more>y");
  // The hook is given the second field first. TRUE arrives as flag 1, a missing third field as 0,
  // and "-" stands for a null fourth one.
  EXPECT_EQ(v->loads, (std::vector<std::string>{"b|a|0|-", "b|a|1|more"}));
  EXPECT_EQ(Runs(v), (std::vector<CellRun>{{"xy", kBase, 0, 12, ""}}));
  // The hook's answer stands for the tag: 0 shows it.
  v->Clear();
  v->load_answer = 0;
  // The colour set in the same tag still holds, so the tag shown as text is itself in 255.
  v->AppendText("<c=255,url_load=a,b>");
  EXPECT_EQ(Runs(v), (std::vector<CellRun>{{"<c=255,url_load=a,b>", 255, 0, 12, ""}}));
}

}  // namespace

// Plain text escaped for a chat line never ends in a lone lead byte: the
// line's next character would lose its first byte to it.
TEST(EscapeChatMarkupText, ALoneLeadByteAtTheEndIsDropped) {
  EXPECT_EQ(EscapeChatMarkup("a<b"), "a#<b");
  EXPECT_EQ(EscapeChatMarkup("\xD6\xD0\x81"), "\xD6\xD0");
  EXPECT_EQ(EscapeChatMarkup("\x81"), "");
  // The last byte of a whole pair is above 0x7F as well, so the end must be judged by stepping
  // through pairs, not from the last byte alone.
  EXPECT_EQ(EscapeChatMarkup("\xD6\xD0"), "\xD6\xD0");
  // Left in place, 0x81 would take '[' as its second byte and the two would read as one character.
  EXPECT_EQ(EscapeChatMarkup("x\x81") + "[", "x[");
}
