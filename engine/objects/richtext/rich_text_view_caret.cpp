// The caret of a RichTextView: a blinking one-pixel bar before the caret
// cell, the input method's composition window kept beside it, and the
// arrow-key moves.
#include <algorithm>

#include "engine/core/modules/game_core.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "platform/input/window_input.h"

namespace {

constexpr uint32_t kCaretLink = 0x1C0A3;
constexpr uint32_t kBlinkInterval = 500;

}  // namespace

Canvas* RichTextView::GetCaret() const {
  return const_cast<RichTextView*>(this)->FindObjectAs<Canvas>(caret_id_);
}

bool RichTextView::IsCaretShown() {
  Canvas* caret = GetCaret();
  return caret && caret->IsShown();
}

// Does nothing once a caret exists. The bar is made hidden, just above the selection layer in z
// (above the view itself when there is no layer) and clipped to the visible text area; ShowCaret
// sizes and places it later.
void RichTextView::CreateCaret() {
  if (caret_id_) return;
  Canvas* layer = SelectionLayer();
  auto* caret = dynamic_cast<Canvas*>(NewCanvas(1, 10, 0));
  if (!caret) return;
  caret->SetZ((layer ? layer->GetZ() : GetZ()) + 0.01);
  const Rect clip = GetVisibleRect();
  caret->SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
  caret->Hide();
  if (layer) layer->AddChild(caret, kCaretLink);
  caret_id_ = caret->GetID();
}

void RichTextView::SetCaretColour(uint32_t colour) {
  if (Canvas* caret = GetCaret()) {
    caret->SetBackgroundColour(colour);
    caret->Clear();
  }
}

// Works in text order of fallbacks: before the given cell, at the origin of an empty text, on the
// new line after a closing line feed, else just after the last cell. A single-line view skips the
// line feed case, so its caret stays beside the last cell. With the surface at 100, a cell at x 30
// and a scroll of 10, x is 120. The height is kept to at least 1 because the caret canvas is
// resized to it.
void RichTextView::CaretPlace(const RichTextCell* c, int32_t* x, int32_t* top, int32_t* height) {
  Canvas* s = Surface();
  const int32_t left = s ? static_cast<int32_t>(s->GetLeft()) : 0;
  const int32_t t = s ? static_cast<int32_t>(s->GetTop()) : 0;
  if (c) {
    *x = left + c->x - scroll_x_;
    *top = t + c->line_top - scroll_y_;
    *height = c->Bottom() - c->line_top;
  } else if (!last_) {
    *x = left + 1;
    *top = t;
    *height = (style_ & RTV_SINGLE_LINE) ? text_height_ : run_.font_size;
  } else if ((last_->flags & CELL_LINE_FEED) && !(style_ & RTV_SINGLE_LINE)) {
    *x = left + 1;
    *top = t + (last_->line_top - scroll_y_) + last_->height;
    *height = last_->Bottom() - last_->line_top;
  } else {
    *x = left + last_->x + last_->width - scroll_x_;
    *top = t + last_->line_top - scroll_y_;
    *height = last_->Bottom() - last_->line_top;
  }
  *height = std::clamp(*height, 1, Canvas::kMaxSide);
}

// Records the caret cell even when no caret canvas exists, so the position is kept. Redraw calls
// this again while the caret is shown, which makes it follow scrolling and layout.
void RichTextView::ShowCaret(RichTextCell* cell) {
  caret_ = cell;
  Canvas* caret = GetCaret();
  if (!caret) return;
  int32_t x = 0, top = 0, height = 1;
  CaretPlace(cell, &x, &top, &height);
  caret->Resize(1, height);
  caret->SetSize(1, height);
  caret->Clear();
  caret->Show();
  // MoveTo takes the centre of the bar, not its top: a height of 15 gives top + 8.
  caret->MoveTo(x + 1, top + height - height / 2);
  caret->Refresh();
  // The running blink is ended first, so repeated calls leave one blink that starts afresh.
  CancelObjectActions(caret_id_);
  StartBlink(caret, 1.0, -1, kBlinkInterval, 1.0, 0.0, nullptr);
  if (GameCore* core = GetCore()) {
    if (core->GetWindow()) {
      plat::SetInputMethodPosition(core->GetWindow(), plat::POINT{static_cast<int32_t>(caret->GetLeft()),
                                                                  static_cast<int32_t>(caret->GetTop())});
    }
  }
}

void RichTextView::HideCaret() {
  Canvas* caret = GetCaret();
  if (!caret) return;
  CancelObjectActions(caret_id_);
  caret->Hide();
  caret->Refresh();
}

// The end is copied to caret_ before the selection is cleared. A null end is valid and puts the
// caret after the last cell.
bool RichTextView::CollapseSelection(bool to_start) {
  if (!HasSelection()) return false;
  caret_ = to_start ? sel_start_ : sel_end_;
  ClearSelection();
  ShowCaret(caret_);
  return true;
}

void RichTextView::MoveCaretLeft() {
  if (selecting_) return;
  if (CollapseSelection(true)) return;
  if (!IsCaretShown() || !first_ || caret_ == first_) return;
  // A null caret stands after the last cell, so one step left from there is the last cell itself.
  caret_ = caret_ ? PreviousCell(caret_) : last_;
  if (!caret_) return;
  if (caret_->x < scroll_x_) {
    scroll_x_ = caret_->x;
    // ShowCaret is not called here: the redraw places the caret with the new scroll.
    RequestRedraw();
  } else if (caret_->y < scroll_y_) {
    ScrollUp();
  } else {
    ShowCaret(caret_);
  }
}

void RichTextView::MoveCaretRight() {
  if (selecting_) return;
  if (CollapseSelection(false)) return;
  if (!IsCaretShown() || !caret_) return;
  RichTextCell* c = caret_->next;
  caret_ = c;
  if (!c) {
    ScrollToEnd();
    ShowCaret(nullptr);
  } else if (style_ & RTV_SINGLE_LINE) {
    if (int64_t(scroll_x_) + text_width_ < int64_t(c->x) + 2 + c->width) {
      // Scrolls just far enough to bring the cell to the right edge: x 250, width 10 and a view
      // 200 wide give 59. The comparison above is in 64 bits so that large coordinates cannot
      // overflow.
      scroll_x_ = std::max(0, c->x - 1 + c->width - text_width_);
      RequestRedraw();
    } else {
      ShowCaret(c);
    }
  } else if (int64_t(scroll_y_) + text_height_ < c->Bottom()) {
    ScrollDown();
  } else {
    ShowCaret(c);
  }
}

// At the end of a text that does not end with a line feed the caret stands
// on the last line, and Up goes to the line above like from any other cell
// of it.
void RichTextView::MoveCaretUp() {
  if (selecting_ || !first_) return;
  if (CollapseSelection(true)) return;
  if (!IsCaretShown()) return;
  int32_t px = 0, py = 0;
  // After a closing line feed the caret is on an empty line below last_, so the line above is the
  // one last_ belongs to.
  if (!caret_ && (last_->flags & CELL_LINE_FEED)) {
    px = 0;
    py = last_->line_top;
  } else {
    const RichTextCell* c = caret_ ? caret_ : last_;
    if (c->line_top <= origin_) return;
    px = caret_ ? c->x : c->x + c->width;
    py = c->line_top;
    // Climbs a pixel at a time until the lookup answers another line, so neither line heights nor
    // spacing need to be known. It stops at origin_, the top of the content.
    const RichTextCell* line = LineAtY(py);
    while (py > origin_ && LineAtY(py) == line) --py;
  }
  RichTextCell* t = CaretCellAt(px, py);
  // A line with no cell at that x yields its last cell instead.
  if (!t) t = LastCellOfLine(LineAtY(py));
  if (!t) return;
  if (t->line_top < scroll_y_) ScrollUp();
  // When one scroll step does not reveal the target, the caret is not moved to it here.
  if (scroll_y_ <= t->line_top) ShowCaret(t);
}

void RichTextView::MoveCaretDown() {
  if (selecting_ || !first_) return;
  if (CollapseSelection(false)) return;
  if (!IsCaretShown() || !caret_) return;
  RichTextCell* c = caret_;
  RichTextCell* n = c->next;
  while (n && n->line_top == c->line_top) n = n->next;
  // Stays null when no line follows, which sends the caret to the end of the text.
  RichTextCell* t = nullptr;
  if (n) {
    t = CaretCellAt(c->x, n->line_top);
    if (!t) t = LastCellOfLine(LineAtY(n->line_top));
    if (!t) return;
  }
  if (!t) {
    ScrollToEnd();
  } else if (int64_t(scroll_y_) + text_height_ <= t->Bottom()) {
    ScrollDown();
  }
  ShowCaret(t);
}
