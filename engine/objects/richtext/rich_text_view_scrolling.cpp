// Scrolling a RichTextView: to a place, by wheel steps, to the end after
// appends, and growing with its text.
#include <algorithm>

#include "engine/objects/richtext/rich_text_view.h"
#include "engine/objects/canvas.h"

// Moves the visible part of the text by changing scroll_x_ in a single-line view, counted from 0,
// or scroll_y_ in the others, counted from origin_, the top of the first line still kept. The
// wheel steps work out a target and leave it to ScrollTo to hold it within the content and redraw.
// The jumps to the top or the end and the follow step can set the offset themselves. All of them
// read the content sizes and cell places, so layout has to come first.
int32_t RichTextView::LineStep() const {
  Canvas* s = Surface();
  if (!s) return 0;
  TextStyle style;
  s->GetTextStyle(&style);
  return style.size;
}

void RichTextView::ScrollTo(int32_t position) {
  if (style_ & RTV_SINGLE_LINE) {
    int64_t x = std::max(position, 0);
    if (content_width_ < text_width_) {
      x = 0;
    } else if (x + text_width_ > content_width_) {
      // With content 500 wide and room for 200, a request for 400 ends at 300, the last offset
      // that still fills the view.
      x = int64_t(content_width_) - text_width_;
    }
    scroll_x_ = static_cast<int32_t>(x);
  } else {
    int64_t y = std::max(position, origin_);
    const int64_t end = int64_t(origin_) + content_height_;
    if (content_height_ < text_height_) {
      y = origin_;
    } else if (y + text_height_ >= end) {
      // With origin_ 100, content 300 and room for 120, the content ends at 400 and the lowest
      // offset is 280. The 64-bit sums keep a huge position from overflowing.
      y = end - text_height_;
    }
    scroll_y_ = static_cast<int32_t>(y);
  }
  RequestRedraw();
  if (HasSelection()) DrawSelection(sel_start_, sel_end_);
}

// Three lines of the height of the top visible line, without their gaps.
void RichTextView::ScrollUp() {
  if (style_ & RTV_SINGLE_LINE) {
    if (scroll_x_ > 0) ScrollTo(scroll_x_ - text_width_);
    return;
  }
  if (scroll_y_ <= origin_) return;
  if (RichTextCell* c = LineAtY(scroll_y_)) {
    const int64_t step = 3 * int64_t(c->Bottom() - c->line_top);
    ScrollTo(static_cast<int32_t>(std::max<int64_t>(origin_, scroll_y_ - step)));
  }
}

void RichTextView::ScrollDown() {
  if (style_ & RTV_SINGLE_LINE) {
    if (content_width_ >= text_width_) ScrollTo(static_cast<int32_t>(std::min<int64_t>(int64_t(scroll_x_) + text_width_, INT32_MAX)));
    return;
  }
  if (content_height_ < text_height_) return;
  if (RichTextCell* c = LineAtY(scroll_y_)) {
    const int64_t step = 3 * int64_t(c->Bottom() - c->line_top);
    const int64_t end = int64_t(origin_) + content_height_ - text_height_;
    ScrollTo(static_cast<int32_t>(std::min<int64_t>(scroll_y_ + step, end)));
  }
}

void RichTextView::ScrollToEnd() {
  if (style_ & RTV_SINGLE_LINE) {
    if (content_width_ >= text_width_) {
      scroll_x_ = content_width_ - text_width_;
      RequestRedraw();
    }
    return;
  }
  if (content_height_ >= text_height_) {
    scroll_y_ = origin_ + content_height_ - text_height_;
    RequestRedraw();
  }
}

void RichTextView::ScrollToTop() {
  if (scroll_y_ == origin_) return;
  scroll_y_ = origin_;
  RequestRedraw();
}

void RichTextView::FollowAfterAppend() {
  if (style_ & RTV_AUTO_GROW) {
    if (content_height_ < GetScreenHeight() - GetHeight() && content_height_ != text_height_ && content_height_ > 0) {
      const int32_t top = static_cast<int32_t>(GetTop());
      ResizeView(text_width_, content_height_);
      // MoveTo takes the centre, so the top edge noted before the resize is turned back into one:
      // growing from 40 to 80 with the top at 100 moves the centre from 120 to 140, and the view
      // grows downwards only.
      MoveTo(GetX(), top + GetHeight() / 2);
      Refresh();
    }
    return;
  }
  if (!(style_ & RTV_FOLLOW_END)) return;
  if (!(style_ & RTV_SINGLE_LINE)) {
    if (!caret_) {
      ScrollToEnd();
    } else if (int64_t(scroll_y_) + text_height_ <= int64_t(caret_->line_top) + caret_->height ||
               caret_->line_top < scroll_y_) {
      // Reached only when the caret's line is not fully in view, so typing inside the visible part
      // does not move the text.
      ScrollTo(caret_->line_top);
    }
    return;
  }
  const int64_t end = caret_ ? int64_t(caret_->x) + caret_->width : content_width_;
  // Two pixels stay free behind the end: an end at 250 with room for 200 gives offset 52.
  if (end - scroll_x_ >= text_width_) scroll_x_ = static_cast<int32_t>(end - text_width_ + 2);
}
