// Drawing a RichTextView: the visible cells onto the text surface, glyphs
// that were on screen before copied from the pixel cache, embedded objects
// moved to their cells; and the face's background.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"

namespace {

constexpr uint32_t kAttachedLink = 0x1980A3;
constexpr uint32_t kTransparent = 0xFF00FF;

}  // namespace

void RichTextView::ForgetDrawing() {
  cache_scroll_y_ = kCacheUnusable;
  line_hint_ = nullptr;
}

void RichTextView::RequestRedraw() {
  if (redraw_pending_) return;
  if (style_ & RTV_SYNC_REDRAW) {
    Redraw(1);
    return;
  }
  EngineEvent done{GetID(), kCmdRedraw, 0, 0};
  // Many changes within one tick cost one redraw.
  redraw_pending_ = StartWait(kRedrawWait, &done) != 0;
}

void RichTextView::Redraw(int reuse) {
  redraw_pending_ = false;
  if (style_ & RTV_CARET) reuse = 0;
  redraw_time_ = GetTime();
  ++redraw_count_;
  rendered_cells_ = 0;
  Canvas* s = Surface();
  if (!s) return;
  // A bar about to come or go resizes the view, which draws it anew: the
  // pixels drawn here first would be thrown away.
  if (!in_bar_resize_ && BarsDue()) {
    const int drawn = redraw_count_;
    UpdateScrollBars();
    if (redraw_count_ != drawn) return;
  }
  if (IsCaretShown()) ShowCaret(caret_);
  const int32_t sw = s->GetWidth(), sh = s->GetHeight();
  // The cache is only good for the same horizontal scroll and a vertical
  // move of less than a page.
  bool cached = reuse && cache_scroll_y_ != kCacheUnusable && scroll_x_ == cache_scroll_x_ &&
                std::llabs(int64_t(scroll_y_) - cache_scroll_y_) < text_height_ && s->GetPixels() &&
                sw == cache_width_ && sh == cache_height_ && !cache_.empty();
  if (cached) std::memcpy(cache_.data(), s->GetPixels(), cache_.size() * 4);
  DetachItems();
  RichTextCell* c = LineAtY(scroll_y_);
  if (!c) {
    // What the cache holds now is an empty surface.
    cache_scroll_y_ = kCacheUnusable;
    return;
  }
  const int64_t bottom = int64_t(scroll_y_) + text_height_;
  int32_t last_top = drawn_line_top_, last_x = drawn_x_;
  bool visited = false;
  CopyRun run;
  for (; c && c->line_top < bottom; c = c->next) {
    if (scroll_x_ <= int64_t(c->x) + c->width && c->x < int64_t(scroll_x_) + text_width_ && !c->Hidden()) {
      if (cached && !c->IsObject() && Copyable(c, sh)) {
        // Neighbours on one row of equal height are copied as one.
        if (run.width > 0 && c->y == run.y && c->height == run.height && c->x == run.x + run.width) {
          run.width += c->width;
        } else {
          CopyFromCache(s, run);
          run = CopyRun{c->x, c->y, c->width, c->height};
        }
      } else {
        // In text order, as a cell at a time would be.
        CopyFromCache(s, run);
        run = CopyRun{};
        DrawCellOn(s, c);
      }
    }
    last_top = c->line_top;
    last_x = c->x;
    visited = true;
  }
  CopyFromCache(s, run);
  if (visited) {
    drawn_line_top_ = last_top;
    drawn_x_ = last_x;
  }
  Refresh();
  s->Refresh();
  cache_scroll_y_ = scroll_y_;
  cache_scroll_x_ = scroll_x_;
  // A selection follows the text it covers.
  if (selecting_) {
    UpdateSelection();
  } else if (HasSelection()) {
    DrawSelection(sel_start_, sel_end_);
  }
  UpdateScrollBars();
}

void RichTextView::DrawCell(RichTextCell* cell, int reuse) {
  if (!cell || cell->Hidden()) return;
  Canvas* s = Surface();
  if (!s) return;
  if (reuse && !cell->IsObject() && Copyable(cell, s->GetHeight())) {
    CopyFromCache(s, CopyRun{cell->x, cell->y, cell->width, cell->height});
    return;
  }
  DrawCellOn(s, cell);
}

// A glyph drawn by the last redraw is copied from the cache when every row
// of it on the surface now was on the surface then: those rows hold what a
// full render would draw there.
bool RichTextView::Copyable(const RichTextCell* cell, int32_t surface_height) const {
  const bool drawn_before =
      cell->line_top < drawn_line_top_ || (cell->line_top == drawn_line_top_ && cell->x <= drawn_x_);
  if (!drawn_before || cache_scroll_y_ == kCacheUnusable) return false;
  const int64_t top = std::max<int64_t>(cell->y, scroll_y_);
  const int64_t end = std::min<int64_t>(int64_t(cell->y) + cell->height, int64_t(scroll_y_) + surface_height);
  return top >= end || (top >= cache_scroll_y_ && end <= int64_t(cache_scroll_y_) + surface_height);
}

// Same columns in both: the horizontal scroll did not change. Rows and
// columns are held to the surface.
void RichTextView::CopyFromCache(Canvas* s, const CopyRun& run) {
  if (run.width <= 0) return;
  const int64_t x = int64_t(run.x) - scroll_x_;
  const int64_t left = std::max<int64_t>(0, x), right = std::min<int64_t>(cache_width_, x + run.width);
  uint8_t* pixels = s->GetPixels();
  if (right <= left || !pixels) return;
  const int64_t first = std::max<int64_t>({0, int64_t(cache_scroll_y_) - run.y, int64_t(scroll_y_) - run.y});
  const int64_t last = std::min<int64_t>({int64_t(run.height), int64_t(cache_scroll_y_) + cache_height_ - run.y,
                                          int64_t(scroll_y_) + cache_height_ - run.y});
  for (int64_t r = first; r < last; ++r) {
    const int64_t from = int64_t(run.y) - cache_scroll_y_ + r, to = int64_t(run.y) - scroll_y_ + r;
    std::memcpy(pixels + (size_t(to) * cache_width_ + left) * 4, &cache_[size_t(from) * cache_width_ + left],
                size_t(right - left) * 4);
  }
}

void RichTextView::DrawCellOn(Canvas* s, RichTextCell* cell) {
  if (cell->IsObject()) {
    GameObject* o = FindObject(cell->ObjectId());
    if (!o) return;
    const double cx = std::trunc(s->GetLeft() + cell->x - scroll_x_ + (cell->width + 1) / 2);
    const double cy = std::trunc(s->GetTop() + cell->y - scroll_y_ + (cell->height + 1) / 2);
    auto* item = dynamic_cast<RichTextItem*>(o);
    const Rect clip = GetVisibleRect();
    if (item) {
      item->SetClip(clip);
    } else {
      o->SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
    }
    if (IsShown()) {
      if (item) {
        item->ShowItem();
      } else {
        o->Show();
      }
    }
    o->SetZ(s->GetZ() + 0.001);
    o->MoveTo(cx, cy);
    o->Refresh();
    s->AddChild(o, kAttachedLink);
    attached_.push_back(o->GetID());
    return;
  }
  const int32_t x = cell->x - scroll_x_, y = cell->y - scroll_y_;
  char text[3] = {};
  if (style_ & RTV_MASKED) {
    text[0] = '*';
    if (cell->flags & CELL_DOUBLE_BYTE) text[1] = '*';
  } else {
    text[0] = static_cast<char>(cell->content[0]);
    if (cell->flags & CELL_DOUBLE_BYTE) text[1] = static_cast<char>(cell->content[1]);
  }
  s->SetItalic((cell->flags & CELL_ITALIC) != 0);
  s->SetFont(cell->height, (cell->flags & CELL_BOLD) ? 700 : 400, cell->font ? cell->font->face : "");
  s->SetUnderline((cell->flags & CELL_UNDERLINE) != 0);
  s->SetTextColour(cell->colour, 1.0);
  s->DrawText(x, y, text);
  ++rendered_cells_;
}

void RichTextView::DetachItems() {
  Canvas* s = Surface();
  if (!s) return;
  s->Clear();
  for (uint32_t id : attached_) {
    GameObject* o = FindObject(id);
    if (!o) continue;
    if (auto* item = dynamic_cast<RichTextItem*>(o)) {
      item->HideItem();
    } else {
      o->Hide();
      o->Refresh();
    }
    s->RemoveChild(id);
  }
  attached_.clear();
  s->Refresh();
}

void RichTextView::UpdateItemClips() {
  const Rect clip = GetVisibleRect();
  for (uint32_t id : attached_) {
    if (auto* item = dynamic_cast<RichTextItem*>(FindObject(id))) item->SetClip(clip);
  }
}

void RichTextView::RedrawBackground() {
  Canvas* face = Face();
  if (!face) return;
  face->Clear();
  if (style_ & RTV_BACK_IMAGE) {
    ImageDesc desc;
    GetImageDesc(&desc, back_image_.c_str(), 0);
    face->DrawImage(&desc, 0, 0, 0, 0, 0.0, 1.0);
  }
  face->Refresh();
}

void RichTextView::SetFaceSize(int32_t width, int32_t height) {
  Canvas* face = Face();
  if (!face) return;
  face->Resize(width, height);
  face->SetSize(width, height);
  RedrawBackground();
}

void RichTextView::SetBackgroundColour(uint32_t colour) {
  style_ = (style_ & ~uint32_t(RTV_BACK_IMAGE)) | RTV_BACK_COLOUR;
  if (Canvas* face = Face()) face->SetBackgroundColour(colour);
  RedrawBackground();
}

void RichTextView::SetBackgroundImage(const char* name) {
  if (Canvas* face = Face()) face->SetBackgroundColour(kTransparent);
  style_ = (style_ | RTV_BACK_IMAGE) & ~uint32_t(RTV_BACK_COLOUR);
  back_image_ = name ? name : "";
  RedrawBackground();
}

void RichTextView::DrawFaceImage(ImageDesc desc, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (Canvas* face = Face()) {
    face->DrawImage(&desc, x, y, width, height, 0.0, 1.0);
    face->Refresh();
  }
}
