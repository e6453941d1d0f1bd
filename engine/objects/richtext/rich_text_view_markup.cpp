// The chat mark-up of a RichTextView: plain bytes become character cells,
// tags in angle brackets and a few '#' forms change the run attributes or
// insert links and embedded objects.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/param_value.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"

namespace {

// Longer picture names are refused before they reach the resources.
constexpr size_t kMaxImageName = 250;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the value of `key` begins in the inner text, or npos.
size_t ValueAt(std::string_view inner, std::string_view key) {
  // The key matches anywhere in the tag, even inside a longer word, and the first match counts.
  // With nothing behind the key the answer is inner.size(), a place the value readers must accept.
  const size_t at = inner.find(key);
  return at == std::string_view::npos ? at : at + key.size();
}

// A text value: up to the first ';' after the key or the end of the tag.
std::string_view TextValue(std::string_view inner, size_t from) {
  const std::string_view rest = inner.substr(from);
  return rest.substr(0, rest.find(';'));
}

// Blanks, an optional sign, digits; no digits gives 0. Held to 32 bits.
int32_t NumberValue(std::string_view inner, size_t from) {
  size_t i = from;
  while (i < inner.size() && (inner[i] == ' ' || inner[i] == '\t')) ++i;
  bool negative = false;
  if (i < inner.size() && (inner[i] == '-' || inner[i] == '+')) negative = inner[i++] == '-';
  int64_t v = 0;
  for (; i < inner.size() && IsDigit(inner[i]); ++i) {
    // Growth stops once v reaches 2^32, so a digit run of any length stays within 64 bits while
    // its digits are still passed over: 99999999999 stops at 9999999999 and ends as INT32_MAX.
    if (v < (int64_t(1) << 32)) v = v * 10 + (inner[i] - '0');
  }
  // The sign goes on before the limits are checked, so -2147483648 comes through exactly.
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A place past the end or a character that is no hex digit counts as 0, so a short colour is
// filled up with zeros: "color=FF" gives 0x0000FF.
int HexDigit(std::string_view inner, size_t i) {
  if (i >= inner.size()) return 0;
  const char c = inner[i];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Colours hold red in the lowest byte, so 'r' is 0x0000FF and 'b' is 0xFF0000. An unknown letter
// leaves *colour unset, so a caller must look at the answer first.
bool LetterColour(char c, uint32_t* colour) {
  switch (c) {
    case 'w': case 'W': *colour = 0xFFFFFF; return true;
    case 'b': case 'B': *colour = 0xFF0000; return true;
    case 'k': case 'K': *colour = 0x000000; return true;
    case 'r': case 'R': *colour = 0x0000FF; return true;
    case 'g': case 'G': *colour = 0x00FF00; return true;
    case 'y': case 'Y': *colour = 0x00FFFF; return true;
    default: return false;
  }
}

std::vector<ParamValue> ListValue(std::string_view inner, size_t from) {
  std::vector<ParamValue> list;
  SplitParamList(TextValue(inner, from), list);
  return list;
}

}  // namespace

// Reads the text once from left to right: tags alter run_, the rest becomes cells. The pending
// list starts empty and is handed over by CommitPendingCells on both ways out. A null text counts
// as an empty one.
void RichTextView::AppendMarkup(const char* text) {
  pending_first_ = pending_last_ = nullptr;
  pending_count_ = 0;
  const RunAttributes saved = run_;
  const std::string_view t = text ? std::string_view(text) : std::string_view();
  // One character that can start no mark-up (a typed one) is one cell, as
  // the reading below would make it.
  if ((t.size() == 1 && t[0] != '\r') || (t.size() == 2 && static_cast<uint8_t>(t[0]) >= 129)) {
    AppendChar(t.data());
    CommitPendingCells();
    return;
  }
  // Where the next '>' stands; found again only once reading has passed it,
  // so a text of many '<' is searched once.
  size_t next_gt = t.find('>');
  size_t pos = 0;
  // Moves on by the byte count AppendChar answers; the loop relies on that count being at least 1.
  auto show = [this, &t, &pos](size_t at) { pos = at + AppendChar(t.data() + at); };
  while (pos < t.size()) {
    const char c = t[pos];
    if (c == '#') {
      const char d = pos + 1 < t.size() ? t[pos + 1] : 0;
      const char e = pos + 2 < t.size() ? t[pos + 2] : 0;
      if (d == '#' || d == '<' || d == '>' || d == '/') {
        AppendChar(t.data() + pos + 1);
        pos += 2;
      } else if (IsDigit(d) && IsDigit(e)) {
        show(pos);
      } else if (IsLetter(d)) {
        // The two bytes are read like the inside of a tag: "#r" sets red, while "#q" names no
        // colour and its '#' is shown as text.
        if (ParseTagAttributes(t.substr(pos, 2))) {
          pos += 2;
        } else {
          show(pos);
        }
      } else if (t.size() - pos >= 5 && ParseItemTag(t.substr(pos, 5))) {
        pos += 5;
      } else {
        show(pos);
      }
      continue;
    }
    if (c == '<') {
      if (pos + 1 < t.size() && t[pos + 1] == '>') {
        // An empty tag undoes every attribute change since the call began, not just the latest
        // one. run_font_ is dropped whenever run_ is put back.
        run_ = saved;
        run_font_ = nullptr;
        pos += 2;
        continue;
      }
      if (next_gt != std::string_view::npos && next_gt <= pos) next_gt = t.find('>', pos + 1);
      if (next_gt == std::string_view::npos) {
        show(pos);
        continue;
      }
      // Everything up to the next closing bracket is one tag, even with another opening bracket in
      // it: the inner text "x<c=255" is still searched for keys and sets red.
      const std::string_view inner = t.substr(pos + 1, next_gt - pos - 1);
      // ParseItemTag is asked only when no attribute was taken, so a tag holding both "size=" and
      // "z=" sets the size and makes no picture.
      if (ParseTagAttributes(inner) || ParseItemTag(inner)) {
        // Whatever ContinueAfterTag answers, reading goes on behind the closing bracket at the
        // earliest and at the end of the text at the latest.
        pos = std::min(t.size(), std::max(next_gt + 1, ContinueAfterTag(t, next_gt + 1)));
      } else {
        show(pos);
      }
      continue;
    }
    if (c == '\r') {
      ++pos;
      continue;
    }
    show(pos);
  }
  CommitPendingCells();
  run_ = saved;
  run_font_ = nullptr;
}

// An answer of 0 makes the caller try the tag as an item or show it as text. Keys may be combined
// and are tried in the order of the code, not of the tag: in "color=00FF00;c=255" the "color="
// value stands, as it is read later.
int RichTextView::ParseTagAttributes(std::string_view inner) {
  if (inner.find("notify") != std::string_view::npos) return 1;
  int answer = 0;
  const struct {
    const char* key;
    uint32_t flag;
  } flags[] = {{"e=b", CELL_BOLD}, {"e=u", CELL_UNDERLINE}, {"e=i", CELL_ITALIC}};
  for (const auto& f : flags) {
    if (inner.find(f.key) != std::string_view::npos) {
      run_.flags |= f.flag;
      answer = 1;
    }
  }
  size_t at = ValueAt(inner, "c=");
  if (at != std::string_view::npos) {
    run_.colour = static_cast<uint32_t>(NumberValue(inner, at));
    answer = 1;
  }
  at = ValueAt(inner, "color=");
  if (at != std::string_view::npos) {
    uint32_t rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = uint32_t(HexDigit(inner, at + 2 * i) * 16 + HexDigit(inner, at + 2 * i + 1));
    // "color=FF8000" reads as 255, 128, 0 and is stored as 0x0080FF.
    run_.colour = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    answer = 1;
  }
  at = ValueAt(inner, "#");
  if (at != std::string_view::npos && at < inner.size()) {
    uint32_t colour;
    if (LetterColour(inner[at], &colour)) {
      run_.colour = colour;
      answer = 1;
    }
  }
  at = ValueAt(inner, "size=");
  if (at != std::string_view::npos) {
    const int32_t size = NumberValue(inner, at);
    SetFontSize(size > max_font_size_ ? max_font_size_ : size);
    answer = 1;
  }
  at = ValueAt(inner, "face=");
  if (at != std::string_view::npos) {
    // A name that does not fit a font entry is refused: the face stays.
    const std::string face(TextValue(inner, at));
    SetFaceName(face.c_str());
    answer = 1;
  }
  at = ValueAt(inner, "url=");
  if (at != std::string_view::npos) {
    const std::string url(TextValue(inner, at));
    AppendLinkRun(url.c_str(), url.c_str(), "");
    answer = 1;
  }
  at = ValueAt(inner, "url_text=");
  if (at != std::string_view::npos) {
    const std::vector<ParamValue> list = ListValue(inner, at);
    if (list.size() >= 2) {
      const std::string picture = list.size() >= 3 ? list[2].GetText() : std::string();
      AppendLinkRun(list[0].GetText().c_str(), list[1].GetText().c_str(), picture.c_str());
      answer = 1;
    }
  }
  at = ValueAt(inner, "url_load=");
  if (at != std::string_view::npos && (style_ & RTV_URL_LOAD)) {
    const std::vector<ParamValue> list = ListValue(inner, at);
    if (list.size() >= 2) {
      const int flag = list.size() >= 3 ? list[2].AsBool() : 0;
      const std::string extra = list.size() >= 4 ? list[3].GetText() : std::string();
      // The fourth entry goes by pointer, so LoadUrl can tell a missing one (null) from an empty
      // one.
      answer = LoadUrl(list[1].GetText(), list[0].GetText(), flag, list.size() >= 4 ? &extra : nullptr);
    }
  }
  return answer;
}

int RichTextView::LoadUrl(const std::string&, const std::string&, int, const std::string*) { return 0; }

// The first key found decides alone; later ones are not tried even if its maker answers 0. Without
// RTV_LIVE_LINKS a button tag answers 0.
int RichTextView::ParseItemTag(std::string_view inner) {
  size_t at = ValueAt(inner, "z=");
  if (at != std::string_view::npos) return MakePictureItem(TextValue(inner, at), false);
  at = ValueAt(inner, "m=");
  if (at != std::string_view::npos) return MakePictureItem(TextValue(inner, at), true);
  at = ValueAt(inner, "url_btn=");
  if (at != std::string_view::npos && (style_ & RTV_LIVE_LINKS)) return MakeButtonItem(TextValue(inner, at));
  return 0;
}

// Names a peer may send are bounded: a long one is refused without asking
// the resources (which would log every miss).
bool RichTextView::RefuseImageName(const std::string& name) {
  if (name.size() <= kMaxImageName) return false;
  if (!long_name_logged_) {
    long_name_logged_ = true;
    WriteGameLog("RichTextView::ParseItemTag---->picture name of %u bytes refused", unsigned(name.size()));
  }
  return true;
}

// Answers 0 only for an empty list. A refused, unknown or failed picture still answers 1, so its
// raw tag does not turn up as text.
int RichTextView::MakePictureItem(std::string_view value, bool animation) {
  std::vector<ParamValue> list;
  SplitParamList(value, list);
  if (list.empty()) return 0;
  const std::string name = list[0].GetText();
  if (RefuseImageName(name)) return 1;
  const int32_t frame = !animation && list.size() >= 2 ? list[1].AsInt() : 0;
  // A size counts only with exactly four entries: a, 2, 40, 30 is frame 2 at 40 by 30, while a, 2,
  // 40 leaves both sizes 0. For an animation the second entry is ignored.
  const int32_t width = list.size() == 4 ? list[2].AsInt() : 0;
  const int32_t height = list.size() == 4 ? list[3].AsInt() : 0;
  ImageDesc desc;
  GetImageDesc(&desc, name.c_str(), frame);
  if (!desc.image) return 1;
  auto* item = new RichTextItem;
  Register(item);
  if (animation) {
    item->CreateAnimation(name.c_str(), width, height);
  } else {
    item->CreatePicture(desc, width, height);
  }
  item->SetPlaceholder("[图片]");
  RichTextCell* cell = AppendItem(item);
  if (!cell) {
    // The item is registered by now but has no cell, so it must be destroyed here or it would stay
    // behind.
    DestroyObject(item, 1);
    return 1;
  }
  AppendCell(cell);
  return 1;
}

int RichTextView::MakeButtonItem(std::string_view value) {
  std::vector<ParamValue> list;
  SplitParamList(value, list);
  if (list.size() < 2) return 0;
  const std::string name = list[1].GetText();
  if (RefuseImageName(name)) return 1;
  ImageDesc desc;
  GetImageDesc(&desc, name.c_str(), 0);
  if (!desc.image) return 1;
  // The cell is taken before the item is made, so a failure here leaves no item to destroy.
  RichTextCell* cell = NewCell();
  if (!cell) return 1;
  const int32_t width = list.size() == 4 ? list[2].AsInt() : 0;
  const int32_t height = list.size() == 4 ? list[3].AsInt() : 0;
  auto* item = new RichTextItem;
  Register(item);
  const std::string link = list[0].GetText();
  item->CreateButton(name.c_str(), GetID(), width, height);
  item->SetClickText(link.c_str());
  item->SetPlaceholder(link.c_str());
  item->SetClip(GetVisibleRect());
  Canvas* s = Surface();
  item->SetZ((s ? s->GetZ() : GetZ()) + 0.01);
  cell->flags = CELL_OBJECT | CELL_BUTTON;
  // The cell gets 16-bit sizes; without the limits a width of 70000 would wrap to 4464.
  cell->width = static_cast<uint16_t>(std::max(0, std::min(item->GetItemWidth(), 0xFFFF)));
  cell->height = static_cast<uint16_t>(std::max(0, std::min(item->GetItemHeight(), 0xFFFF)));
  cell->SetObjectId(item->GetID());
  AppendCell(cell);
  return 1;
}
