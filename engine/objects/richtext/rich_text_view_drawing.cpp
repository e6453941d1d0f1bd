// Drawing a RichTextView: the visible cells onto the text surface, glyphs
// that were on screen before moved with the scroll, embedded objects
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
  // The surface still holds the last redraw's pixels; they are good for the
  // same horizontal scroll and a vertical move of less than a page.
  bool cached = reuse && cache_scroll_y_ != kCacheUnusable && scroll_x_ == cache_scroll_x_ &&
                std::llabs(int64_t(scroll_y_) - cache_scroll_y_) < text_height_ && s->GetPixels() &&
                sw == cache_width_ && sh == cache_height_;
  DetachAttached(s);
  RichTextCell* c = LineAtY(scroll_y_);
  if (!c) {
    s->Clear();
    s->Refresh();
    // What the cache holds now is an empty surface.
    cache_scroll_y_ = kCacheUnusable;
    return;
  }
  const int64_t bottom = int64_t(scroll_y_) + text_height_;
  int32_t last_top = drawn_line_top_, last_x = drawn_x_;
  bool visited = false;
  pieces_.clear();
  // A glyph may reach a column into the next cell: a line with a glyph to
  // render is rendered whole, as a full redraw would draw it.
  auto shown = [&](const RichTextCell* x) {
    return scroll_x_ <= int64_t(x->x) + x->width && x->x < int64_t(scroll_x_) + text_width_ && !x->Hidden();
  };
  bool line_rendered = false;
  for (; c && c->line_top < bottom; c = c->next) {
    if (cached && (!visited || c->line_top != last_top)) {
      line_rendered = false;
      for (const RichTextCell* d = c; d && d->line_top == c->line_top && !line_rendered; d = d->next)
        line_rendered = shown(d) && !d->IsObject() && !Copyable(d, sh);
    }
    if (shown(c)) {
      if (cached && !c->IsObject() && !line_rendered && Copyable(c, sh)) {
        Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
        // Neighbours on one row of equal height are moved as one.
        if (last && last->kept && c->y == last->y && c->height == last->height && c->x == last->x + last->width) {
          last->width += c->width;
          ++last->count;
        } else {
          pieces_.push_back(Piece{c, 1, true, c->x, c->y, c->width, c->height});
        }
      } else {
        line_rendered = line_rendered || !c->IsObject();
        pieces_.push_back(Piece{c, 1, false, c->x, c->y, c->width, c->height});
      }
    }
    last_top = c->line_top;
    last_x = c->x;
    visited = true;
  }
  if (cached) cached = MoveKeptPieces(s);
  if (!cached) s->Clear();
  for (const Piece& p : pieces_) {
    if (p.kept && cached) continue;
    RichTextCell* cell = p.first;
    for (int32_t n = 0; n < p.count; cell = cell->next) {
      if (cell->Hidden()) continue;
      DrawCellOn(s, cell);
      ++n;
    }
  }
  if (visited) {
    drawn_line_top_ = last_top;
    drawn_x_ = last_x;
  }
  s->GetImage()->MarkChanged();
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

// Drawn from nothing: which pixels a redraw keeps is the redraw's choice.
void RichTextView::DrawCell(RichTextCell* cell, int /*reuse*/) {
  if (!cell || cell->Hidden()) return;
  if (Canvas* s = Surface()) DrawCellOn(s, cell);
}

// A glyph drawn by the last redraw keeps its pixels when every row of it on
// the surface now was on the surface then: those rows hold what a full
// render would draw there.
bool RichTextView::Copyable(const RichTextCell* cell, int32_t surface_height) const {
  const bool drawn_before =
      cell->line_top < drawn_line_top_ || (cell->line_top == drawn_line_top_ && cell->x <= drawn_x_);
  if (!drawn_before || cache_scroll_y_ == kCacheUnusable) return false;
  const int64_t top = std::max<int64_t>(cell->y, scroll_y_);
  const int64_t end = std::min<int64_t>(int64_t(cell->y) + cell->height, int64_t(scroll_y_) + surface_height);
  return top >= end || (top >= cache_scroll_y_ && end <= int64_t(cache_scroll_y_) + surface_height);
}

// The kept glyphs' pixels move by the scroll on the surface itself and
// everything else is cleared. Lines share no rows and the glyphs of a line
// no columns, so taken in text order (against it when scrolling up) no
// glyph lands where another is still to be read. False, the surface
// untouched, when the pieces are not laid out so.
bool RichTextView::MoveKeptPieces(Canvas* s) {
  uint8_t* pixels = s->GetPixels();
  const int64_t w = cache_width_, h = cache_height_;
  // Cleared here as Canvas::Clear clears a surface whose background is its key.
  if (!pixels || s->GetBackgroundColour() != s->GetColourKey()) return false;
  moves_.clear();
  int64_t rows_above = 0, line_right = 0;
  for (const Piece& p : pieces_) {
    if (!p.kept) continue;
    const int64_t x = int64_t(p.x) - scroll_x_, y = int64_t(p.y) - scroll_y_;
    const Move m{p.first->line_top, std::max<int64_t>(0, x), std::min<int64_t>(w, x + p.width),
                 std::max<int64_t>(0, y), std::min<int64_t>(h, y + p.height)};
    if (m.left >= m.right || m.top >= m.bottom) continue;
    if (moves_.empty() || m.line != moves_.back().line) {
      if (m.top < rows_above) return false;
      line_right = 0;
    } else if (m.left < line_right) {
      return false;
    }
    line_right = m.right;
    rows_above = std::max(rows_above, m.bottom);
    moves_.push_back(m);
  }
  const int64_t shift = int64_t(scroll_y_) - cache_scroll_y_;  // how many rows down each pixel was
  // Rows too are taken so that none is written before it is read.
  auto move = [&](const Move& m) {
    for (int64_t i = 0; i < m.bottom - m.top; ++i) {
      const int64_t r = shift > 0 ? m.top + i : m.bottom - 1 - i;
      std::memcpy(pixels + size_t(r * w + m.left) * 4, pixels + size_t((r + shift) * w + m.left) * 4,
                  size_t(m.right - m.left) * 4);
    }
  };
  if (shift > 0) {
    for (const Move& m : moves_) move(m);
  } else if (shift < 0) {
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) move(*it);
  }
  // Cleared: the rows between lines, and in a line's rows what no piece covers.
  auto clear = [&](int64_t row, int64_t from, int64_t to) {
    if (to > from) std::memset(pixels + size_t(row * w + from) * 4, 0, size_t(to - from) * 4);
  };
  int64_t row = 0;
  for (size_t i = 0; i < moves_.size();) {
    size_t end = i;
    int64_t band_top = moves_[i].top, band_bottom = moves_[i].bottom;
    for (; end < moves_.size() && moves_[end].line == moves_[i].line; ++end) {
      band_top = std::min(band_top, moves_[end].top);
      band_bottom = std::max(band_bottom, moves_[end].bottom);
    }
    if (band_top > row) std::memset(pixels + size_t(row * w) * 4, 0, size_t((band_top - row) * w) * 4);
    for (row = band_top; row < band_bottom; ++row) {
      int64_t x = 0;
      for (size_t k = i; k < end; ++k) {
        if (row < moves_[k].top || row >= moves_[k].bottom) continue;
        clear(row, x, moves_[k].left);
        x = moves_[k].right;
      }
      clear(row, x, w);
    }
    i = end;
  }
  if (h > row) std::memset(pixels + size_t(row * w) * 4, 0, size_t((h - row) * w) * 4);
  return true;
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
  s->DrawCharacter(x, y, text);
  ++rendered_cells_;
}

void RichTextView::DetachItems() {
  Canvas* s = Surface();
  if (!s) return;
  s->Clear();
  DetachAttached(s);
  s->Refresh();
}

void RichTextView::DetachAttached(Canvas* s) {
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
}

void RichTextView::UpdateItemClips() {
  const Rect clip = GetVisibleRect();
  for (uint32_t id : attached_) {
    if (auto* item = FindObjectAs<RichTextItem>(id)) item->SetClip(clip);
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
