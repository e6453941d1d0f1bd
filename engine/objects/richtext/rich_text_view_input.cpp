// Pointer, keys and focus of a RichTextView: hit tests, link feedback and
// clicks, the mouse selection and its highlight, and the clipboard.
#include <algorithm>
#include <string>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_link.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "platform/input/clipboard.h"
#include "platform/input/window_input.h"

namespace {

constexpr uint32_t kKeyC = 67;
constexpr uint32_t kControlKey = 0x11;

bool IsBreak(const RichTextCell* c) {
  return (c->flags & CELL_LINE_FEED) || ((c->flags & CELL_SINGLE_BYTE) && c->content[0] == ' ');
}

}  // namespace

Canvas* RichTextView::SelectionLayer() const {
  return const_cast<RichTextView*>(this)->FindObjectAs<Canvas>(selection_id_);
}

// ---- hit tests ----

void RichTextView::ToContentPoint(ContentPoint* point) {
  Canvas* s = Surface();
  if (!s || !point) return;
  point->x = static_cast<int32_t>(std::clamp(point->x - s->GetLeft() + scroll_x_, -1e9, 1e9));
  point->y = static_cast<int32_t>(std::clamp(point->y - s->GetTop() + scroll_y_, -1e9, 1e9));
}

// A point on a cell's line within its columns answers the cell for its left
// half and the cell after it for its right half.
bool RichTextView::HitCellHalf(RichTextCell* c, int32_t x, int32_t y, RichTextCell** answer) const {
  if (c->line_top > y || y >= c->Bottom() + LineGap(c)) return false;
  const int32_t half = c->x + c->width / 2;
  if (c->x <= x && x < half) {
    *answer = c;
    return true;
  }
  if (half <= x && x < c->Right()) {
    *answer = c->next;
    return true;
  }
  return false;
}

RichTextCell* RichTextView::CaretCellAt(int32_t x, int32_t y) const {
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c->Hidden()) continue;
    RichTextCell* answer = nullptr;
    if (HitCellHalf(c, x, y, &answer)) return answer;
    // Right of the end of a line: before its line feed.
    if (!(style_ & RTV_SINGLE_LINE) && (c->flags & CELL_LINE_FEED) && y < c->Bottom()) return c;
  }
  return nullptr;
}

RichTextCell* RichTextView::SelectionEndAt(int32_t x, int32_t y) const {
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c->Hidden()) continue;
    RichTextCell* answer = nullptr;
    if (HitCellHalf(c, x, y, &answer)) return answer;
    // Past the end of a line: up to the start of the next.
    if (c->next && c->next->line_top > y) return c->next;
  }
  return nullptr;
}

// ---- links ----

GameObject* RichTextView::LinkOfCell(const RichTextCell* cell) {
  if (!cell || !(cell->flags & CELL_LINK)) return nullptr;
  const RichTextCell* start = nullptr;
  bool passed = false;
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c->flags & CELL_LINK_START) start = c;
    if (c == cell) passed = true;
    if (passed && (c->flags & CELL_LINK_END)) return start ? BoundObject(start) : nullptr;
  }
  return nullptr;
}

void RichTextView::ShowHoverCursor() { ShowHoverCursorFor(this, true); }

void RichTextView::ShowArrowCursor() { ShowHoverCursorFor(this, false); }

// ---- pointer ----

void RichTextView::OnPointerMove(int32_t x, int32_t y) {
  ContentPoint p{x, y};
  ToContentPoint(&p);
  RichTextCell* c = CellAt(p.x, p.y);
  if (c && (c->flags & CELL_LINK)) {
    auto* link = dynamic_cast<RichTextLink*>(LinkOfCell(c));
    if (!link) return;
    if (link->GetID() != hovered_link_) {
      if (auto* old = FindObjectAs<RichTextLink>(hovered_link_)) old->HidePicture();
      link->ShowPicture(0, 0);
    }
    link->OnHover();
    hovered_link_ = link->GetID();
    return;
  }
  ShowArrowCursor();
  if (auto* old = FindObjectAs<RichTextLink>(hovered_link_)) old->HidePicture();
  hovered_link_ = 0;
}

void RichTextView::OnLeftDown(int32_t x, int32_t y) {
  SetFocus(GetID());
  ContentPoint p{x, y};
  ToContentPoint(&p);
  RichTextCell* c = CaretCellAt(p.x, p.y);
  if (c && (c->flags & CELL_LINK)) {
    if (auto* link = dynamic_cast<RichTextLink*>(LinkOfCell(c))) link->Notify();
  }
  if (!(style_ & RTV_SELECTABLE)) return;
  ClearSelection();
  ShowCaret(c);
  selecting_ = true;
  anchor_ = current_ = p;
}

void RichTextView::OnLeftUp(int32_t, int32_t) { selecting_ = false; }

void RichTextView::OnLeftDrag(int32_t x, int32_t y) {
  if (!(style_ & RTV_SELECTABLE) || !selecting_) return;
  const Rect r = GetVisibleRect();
  if (y < r.top) {
    x = r.left;
    y = r.top;
  } else if (y >= r.bottom) {
    x = r.right - 1;
    y = r.bottom - 1;
  }
  x = std::clamp(x, r.left, std::max(r.left, r.right - 1));
  ContentPoint p{x, y};
  ToContentPoint(&p);
  if (p.y == scroll_y_) {
    ScrollUp();
    p.y = scroll_y_;
  } else if (p.y == scroll_y_ + text_height_ - 1) {
    ScrollDown();
    p.y = scroll_y_ + text_height_ - 1;
  }
  const int32_t step = run_.font_size / 2;
  if (p.x == scroll_x_ && scroll_x_ > 0) {
    scroll_x_ = std::max(0, scroll_x_ - step);
    RequestRedraw();
  } else if (p.x == scroll_x_ + text_width_ - 1 && scroll_x_ + text_width_ < content_width_) {
    scroll_x_ = std::min(scroll_x_ + step, content_width_ - text_width_);
    RequestRedraw();
  }
  current_ = p;
  UpdateSelection();
}

void RichTextView::OnDoubleClick(int32_t x, int32_t y) {
  if (!(style_ & RTV_SELECTABLE)) return;
  ContentPoint p{x, y};
  ToContentPoint(&p);
  if (selecting_) ClearSelection();
  RichTextCell* c = CellAt(p.x, p.y);
  if (!c) return;
  selecting_ = true;
  if (c->flags & CELL_DOUBLE_BYTE) {
    RichTextCell* b = CaretCellAt(anchor_.x, anchor_.y);
    if (c == b) c = c->next;
    if (c) {
      current_ = ContentPoint{c->x, c->y};
    } else if (b) {
      current_ = ContentPoint{b->x + b->width + b->spacing, b->y};
    }
    UpdateSelection();
  } else {
    SelectWordAt(p.x, p.y);
  }
  selecting_ = false;
}

void RichTextView::OnKeyDown(uint32_t key, uint32_t) {
  if (!selecting_ && key == kKeyC && plat::GetKeyState(kControlKey) < 0) Copy();
}

void RichTextView::OnFocusLost() {
  caret_ = nullptr;
  HideCaret();
  if (style_ & RTV_HIDE_ON_FOCUS_LOSS) {
    Hide();
    Refresh();
  }
}

void RichTextView::SetSelectable(int on) {
  Canvas* s = Surface();
  const uint32_t id = GetID();
  if (on) {
    if (s) {
      for (uint32_t code : {EVENT_LBUTTON_DOWN, EVENT_LBUTTON_UP, EVENT_LBUTTON_DRAG, EVENT_LBUTTON_DBLCLK})
        s->RouteEvent(code, id, code, 0, 0);
    }
    RouteToSelf(EVENT_KEY_DOWN);
    style_ |= RTV_SELECTABLE;
  } else {
    if (s) {
      for (uint32_t code : {EVENT_LBUTTON_DOWN, EVENT_LBUTTON_DRAG, EVENT_LBUTTON_DBLCLK}) s->RemoveEventRoutes(code);
    }
    RemoveEventRoutes(EVENT_KEY_DOWN);
    style_ &= ~uint32_t(RTV_SELECTABLE);
  }
}

// ---- selection ----

void RichTextView::UpdateSelection() {
  if (!selecting_) return;
  RichTextCell* a = CaretCellAt(anchor_.x, anchor_.y);
  RichTextCell* b = SelectionEndAt(current_.x, current_.y);
  if (a == b) {
    // Nothing between the two points: no highlight, the caret where it was.
    if (Canvas* layer = SelectionLayer()) {
      layer->Hide();
      ClearSelectionLayer(layer);
      layer->Refresh();
    }
    sel_start_ = sel_end_ = nullptr;
    if (caret_id_) ShowCaret(caret_);
    return;
  }
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c == a) {
      DrawSelection(a, b);
      return;
    }
    if (c == b) {
      DrawSelection(b, a);
      return;
    }
  }
}

void RichTextView::DrawSelection(RichTextCell* a, RichTextCell* b) {
  if (!a) return;
  HideCaret();
  sel_start_ = a;
  sel_end_ = b;
  Canvas* layer = SelectionLayer();
  if (!layer) return;
  layer->Show();
  ClearSelectionLayer(layer);
  selection_blank_ = false;
  // The selected cells of a line side by side make one rectangle: every
  // cell of a line has the same top, bottom and gap.
  struct Span {
    int64_t x1, x2, top, bottom;
  };
  const int64_t bottom = int64_t(scroll_y_) + text_height_;
  auto fill = [&](const Span& r) {
    if (r.x2 <= 0 || r.x1 >= text_width_ || r.x2 == r.x1 || r.bottom <= 0) return;
    // The layer's rectangles take both corners in: the cells' own pixels only.
    layer->PaintRect(static_cast<int32_t>(std::max<int64_t>(r.x1, 0)), static_cast<int32_t>(std::max<int64_t>(r.top, 0)),
                    static_cast<int32_t>(std::min<int64_t>(r.x2, text_width_) - 1),
                    static_cast<int32_t>(std::min<int64_t>(r.bottom, text_height_) - 1), 1);
  };
  bool open = false;
  Span span{};
  // A cell's rows follow from its line's top and its bottom alone: the
  // cells after one found above the scroll with the same two are above too,
  // and are passed without working their rows out again (a selection of
  // everything starts at the first line, far above).
  bool above = false;
  int32_t above_top = 0, above_bottom = 0;
  for (RichTextCell* c = a; c && c != b; c = c->next) {
    if (c->Hidden()) continue;
    if (above && c->line_top == above_top && c->Bottom() == above_bottom) continue;
    if (c->line_top >= bottom) break;
    const Span cell{int64_t(c->x) - scroll_x_, int64_t(c->x) - scroll_x_ + c->width + c->spacing,
                    int64_t(c->line_top) - scroll_y_, int64_t(c->Bottom()) + LineGap(c) - scroll_y_};
    if (cell.bottom <= 0) {
      above = true;
      above_top = c->line_top;
      above_bottom = c->Bottom();
      continue;
    }
    if (open && cell.top == span.top && cell.bottom == span.bottom && cell.x1 == span.x2) {
      span.x2 = cell.x2;
      continue;
    }
    if (open) fill(span);
    span = cell;
    open = true;
  }
  if (open) fill(span);
  // One refresh for all the rectangles: each refresh of the layer is a
  // look-up and a dirty rectangle for it and its caret.
  layer->GetImage()->MarkChanged();
  layer->Refresh();
}

// A layer cleared and not painted since is blank already: a view clears
// its selection on every change of its text, mostly with nothing selected.
void RichTextView::ClearSelectionLayer(Canvas* layer) {
  if (!selection_blank_) layer->Clear();
  selection_blank_ = true;
}

void RichTextView::ClearSelection() {
  if (Canvas* layer = SelectionLayer()) {
    layer->Hide();
    ClearSelectionLayer(layer);
    layer->Refresh();
  }
  sel_start_ = sel_end_ = nullptr;
  selecting_ = false;
}

void RichTextView::SelectWordAt(int32_t x, int32_t y) {
  RichTextCell* t = first_ ? CellAt(x, y) : nullptr;
  if (!t) return;
  RichTextCell* start = first_;
  RichTextCell* brk = nullptr;
  bool passed = false;
  anchor_ = ContentPoint{first_->x, first_->y};
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c == t) passed = true;
    if (IsBreak(c)) {
      if (passed) {
        brk = c;
        break;
      }
      start = c->next;
      if (start) anchor_ = ContentPoint{start->x, start->y};
      continue;
    }
    current_ = ContentPoint{c->Right(), c->y};
  }
  if (passed && start != brk) DrawSelection(start, brk);
}

void RichTextView::SelectAll() {
  if (last_) DrawSelection(first_, nullptr);
}

std::string RichTextView::SelectedText() const {
  std::string text;
  if (!HasSelection()) return text;
  // Characters gather in a block that goes to the text when full or before
  // a placeholder: one append per block, not per byte.
  char block[256];
  size_t n = 0;
  for (const RichTextCell* c = sel_start_; c && c != sel_end_; c = c->next) {
    if (c->IsObject()) {
      if (auto* item = const_cast<RichTextView*>(this)->FindObjectAs<RichTextItem>(c->ObjectId())) {
        text.append(block, n);
        n = 0;
        text += item->GetPlaceholder();
      }
      continue;
    }
    if (n > sizeof block - 2) {
      text.append(block, n);
      n = 0;
    }
    block[n++] = static_cast<char>(c->content[0]);
    if (c->flags & CELL_DOUBLE_BYTE) block[n++] = static_cast<char>(c->content[1]);
  }
  text.append(block, n);
  return text;
}

// ---- clipboard ----

// What is copied is what is highlighted: a click without a drag leaves the
// clipboard alone.
void RichTextView::Copy() {
  if ((style_ & RTV_MASKED) || selecting_ || !HasSelection()) return;
  plat::SetClipboardText(SelectedText());
}

void RichTextView::Paste() {
  std::optional<std::string> text = plat::GetClipboardText();
  if (!text || text->empty()) return;
  PastePlain(*text);
}

void RichTextView::PastePlain(std::string_view text) {
  const std::string escaped = EscapeChatMarkup(text);
  AppendText(escaped.c_str());
}
