// Line layout of a RichTextView: wrapping cells into lines, bottom-aligning
// them, spacing the lines, the line limit and the line queries.
#include <algorithm>
#include <cmath>

#include "engine/objects/richtext/rich_text_view.h"

namespace {

// Content coordinates stay far from overflowing whatever the text holds.
constexpr int64_t kMaxCoordinate = 0x3FFFFFFF;

int32_t ClampCoordinate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxCoordinate, kMaxCoordinate)); }

int64_t CellAdvance(const RichTextCell* c) { return int64_t(c->width) + c->spacing; }

bool IsDigitCell(const RichTextCell* c) {
  return !(c->flags & (CELL_OBJECT | CELL_DOUBLE_BYTE | CELL_LINE_FEED)) && c->content[0] >= '0' && c->content[0] <= '9';
}

}  // namespace

int32_t RichTextView::AdvanceLine(int32_t line_top, int32_t height) const {
  double next = line_spacing_ >= 0 ? double(line_top) + height + height * line_spacing_
                                   : double(line_top) + height + std::fabs(line_spacing_);
  return ClampCoordinate(static_cast<int64_t>(std::clamp(std::trunc(next), -double(kMaxCoordinate),
                                                         double(kMaxCoordinate))));
}

int32_t RichTextView::LineGap(const RichTextCell* cell) const {
  if (line_spacing_ < 0) return static_cast<int32_t>(std::fabs(line_spacing_));
  return static_cast<int32_t>(double(cell->Bottom() - cell->line_top) * line_spacing_);
}

// Hidden cells take the place of the cell before them and no room.
void RichTextView::PlaceRun(RichTextCell* from, RichTextCell* end, int32_t x, int32_t line_top, int32_t height) {
  int64_t px = x;
  const RichTextCell* prev = nullptr;
  for (RichTextCell* c = from; c && c != end; c = c->next) {
    if (c->Hidden()) {
      c->x = prev ? prev->x : ClampCoordinate(px);
      c->y = prev ? prev->y : line_top;
      c->line_top = line_top;
      continue;
    }
    c->x = ClampCoordinate(px);
    px += CellAdvance(c);
    c->y = ClampCoordinate(int64_t(line_top) + height - c->height);
    c->line_top = line_top;
    prev = c;
  }
}

RichTextView::Pen RichTextView::LayoutSingleLine(Pen pen, RichTextCell* first) {
  int64_t x = pen.x;
  RichTextCell* c = first;
  if (c && c->Hidden()) c = NextVisibleCell(c);
  for (; c; c = NextVisibleCell(c)) {
    c->x = ClampCoordinate(x);
    x += CellAdvance(c);
    c->y = std::max(0, ClampCoordinate(int64_t(pen.line_top) + text_height_ - c->height - 1));
    c->line_top = pen.line_top;
  }
  content_width_ = std::max<int32_t>(content_width_, ClampCoordinate(x));
  line_height_ = text_height_;
  return Pen{ClampCoordinate(x), pen.line_top};
}

// Cells placed after the others leave the line search's hint good; placing
// everything again (LayoutAll) does not.
RichTextView::Pen RichTextView::LayoutCells(Pen pen, RichTextCell* first, int32_t count) {
  if (style_ & RTV_SINGLE_LINE) return LayoutSingleLine(pen, first);
  if (!first || count <= 0) return pen;
  RichTextCell* range_end = first;
  for (int32_t i = 0; i < count && range_end; ++i) range_end = range_end->next;
  auto skip_hidden = [range_end](RichTextCell* c) {
    while (c != range_end && c->Hidden()) c = c->next;
    return c;
  };

  const int64_t room = text_width_;
  const int32_t height_before = line_height_;
  int32_t top = pen.line_top;
  int32_t h = line_height_;
  int32_t start_x = pen.x;  // where the cells gathered from s go
  int64_t x = pen.x;
  RichTextCell* s = first;
  RichTextCell* c = skip_hidden(first);
  if (pen.x == 0) line_first_ = c != range_end ? c : nullptr;

  // Places the gathered cells; a line begun by an earlier call that grew
  // taller is placed again from its first cell, and drawn again.
  auto place = [&](RichTextCell* upto) {
    if (start_x != 0 && h > height_before && line_first_) {
      s = line_first_;
      start_x = 0;
      drawn_line_top_ = top - 1;
      drawn_x_ = 0;
    }
    PlaceRun(s, upto, start_x, top, h);
  };
  auto end_line = [&](RichTextCell* upto) {
    place(upto);
    top = AdvanceLine(top, h);
    ++line_breaks_;
    start_x = 0;
    x = 0;
    h = 0;
    s = upto;
    line_first_ = upto != range_end ? upto : nullptr;
  };

  // The first digit of the run the last cells taken make, gathered in this
  // call; null after any other cell.
  RichTextCell* digits = nullptr;
  while (c != range_end) {
    const int64_t advance = CellAdvance(c);
    const bool digit = numbers_whole_ && IsDigitCell(c);
    if (x > 0 && x + advance > room) {
      if (digit && digits && !(digits == s && start_x == 0)) {
        // The number moves to the next line whole, with what it is so far.
        end_line(digits);
        for (RichTextCell* d = digits; d != c; d = d->next)
          if (!d->Hidden()) {
            x += CellAdvance(d);
            h = std::max<int32_t>(h, d->height);
          }
      } else {
        end_line(c);
        digits = nullptr;
      }
    }
    if (!digit) digits = nullptr;
    else if (!digits) digits = c;
    x += advance;
    h = std::max<int32_t>(h, c->height);
    RichTextCell* n = skip_hidden(c->next);
    // A line feed ends its line; so does a cell wider than the text area,
    // which gets a line of its own.
    if ((c->flags & CELL_LINE_FEED) || advance > room) end_line(n);
    c = n;
  }
  if (s != range_end) place(range_end);
  content_width_ = std::max<int32_t>(content_width_, ClampCoordinate(x));
  line_height_ = h;
  return Pen{ClampCoordinate(x), top};
}

void RichTextView::TrimLines() {
  while (line_breaks_ > max_lines_) {
    if (!RemoveFirstLine()) break;
  }
  if (!last_) return;
  if (content_height_ > text_height_) {
    if (style_ & RTV_CARET) {
      const int32_t line = last_->Bottom() - last_->line_top;
      const int32_t with_gap = AdvanceLine(last_->line_top, line) - last_->line_top;
      content_height_ += std::max(bottom_margin_, with_gap);
    } else {
      content_height_ += bottom_margin_;
    }
  } else if (content_height_ < text_height_) {
    scroll_y_ = origin_;
  }
}

bool RichTextView::RemoveFirstLine() {
  if (line_breaks_ <= 1 || !first_) return false;
  const int32_t top = first_->line_top;
  RichTextCell* end = first_;
  int64_t bottom = INT64_MIN;
  while (end && end->line_top == top) {
    if (!end->Hidden()) bottom = std::max<int64_t>(bottom, end->Bottom());
    end = end->next;
  }
  // The counts say there are later lines; cells that disagree are kept.
  if (!end) return false;
  const int32_t b = bottom == INT64_MIN ? first_->Bottom() : static_cast<int32_t>(bottom);
  RichTextCell* c = first_;
  while (c != end) {
    RichTextCell* next = c->next;
    first_ = next;
    Tally(c, -1);
    FreeCell(c);
    --cell_count_;
    c = next;
  }
  content_height_ -= b - origin_;
  origin_ = b;
  scroll_y_ = std::max(scroll_y_, origin_);
  --line_breaks_;
  return true;
}

void RichTextView::RecountLines() {
  int32_t breaks = 0, n = 0;
  bool any = false;
  char_bytes_ = object_cells_ = 0;
  int32_t seen = 0;
  int64_t bottom = origin_, width = 0;
  for (RichTextCell* c = first_; c; c = c->next) {
    ++n;
    Tally(c, 1);
    if (c->Hidden()) continue;
    if (!any) {
      any = true;
      seen = c->line_top;
    } else if (c->line_top != seen) {
      ++breaks;
      seen = c->line_top;
    }
    bottom = std::max<int64_t>(bottom, c->Bottom());
    width = std::max<int64_t>(width, c->Right());
  }
  // The pen on a later line means the last line was finished too.
  if (any && pen_.line_top != seen) ++breaks;
  line_breaks_ = breaks;
  cell_count_ = n;
  content_height_ = any ? ClampCoordinate(bottom - origin_) : 0;
  content_width_ = ClampCoordinate(width);
  line_hint_ = nullptr;
}

RichTextCell* RichTextView::LineAtY(int32_t y) const {
  // Lines only go down the chain, so a search for a y at or below the
  // line found last may start there.
  RichTextCell* c = line_hint_ && line_hint_->line_top <= y ? line_hint_ : first_;
  for (; c; c = c->next) {
    if (!c->Hidden() && y < c->Bottom()) {
      line_hint_ = c;
      return c;
    }
  }
  return nullptr;
}

RichTextCell* RichTextView::LastCellOfLine(RichTextCell* cell) const {
  if (!cell) return nullptr;
  while (cell->next && cell->next->line_top == cell->line_top) cell = cell->next;
  return cell;
}

RichTextCell* RichTextView::NextVisibleCell(RichTextCell* cell) const {
  if (!cell) return nullptr;
  RichTextCell* prev = cell;
  RichTextCell* n = cell->next;
  while (n && n->Hidden()) {
    n->x = prev->x;
    n->y = prev->y;
    n->line_top = prev->line_top;
    prev = n;
    n = n->next;
  }
  return n;
}

RichTextCell* RichTextView::CellAt(int32_t x, int32_t y) const {
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c->Hidden()) continue;
    if (c->x <= x && x < c->Right() && c->line_top <= y && y < c->Bottom() + LineGap(c)) return c;
  }
  return nullptr;
}
