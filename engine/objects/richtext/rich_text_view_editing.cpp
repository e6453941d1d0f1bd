// Appending, committing, removing and clearing the cells of a RichTextView.
#include <cstdlib>
#include <cstring>

#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"

// Edits a view's cells, a singly linked chain from first_ to last_, with pen_ holding the place
// where layout goes on after the last cell. New cells gather in a pending chain, which
// CommitPendingCells puts at the end or in front of caret_. A change in the middle cuts the chain
// with DetachTail, then lays the rest out again from the cut with PlaceChain. PlaceChain leaves
// the byte and object tallies alone, so RecountLines has to follow it.
void RichTextView::AppendTextAndFree(char* block) {
  if (!block) return;
  AppendText(block);
  std::free(block);
}

// Typed or pasted text replaces the selection of an edit view; other views
// append at the end and keep their selection.
void RichTextView::AppendText(const char* text) {
  if (!text || !*text) return;
  if (HasSelection() && (style_ & RTV_CARET)) {
    // Leaves caret_ on the cell after the removed range, so the new text lands where the selection
    // was.
    DeleteForward();
    ClearSelection();
  } else if (!(style_ & RTV_CARET)) {
    // Without a caret, CommitPendingCells takes its append path.
    caret_ = nullptr;
  }
  AppendMarkup(text);
  FollowAfterAppend();
  RequestRedraw();
}

// Objects, like text, go to the end of a view without a caret.
void RichTextView::AppendObject(RichTextItem* item) {
  if (!item) return;
  if (item->GetItemWidth() > text_width_ || item->GetItemHeight() > text_height_) {
    // The item hears the size of the text area before it is laid out. Negative sizes become 0
    // first, since the unsigned cast would make them huge.
    EngineEvent fit{0, kEventViewSize, uintptr_t(std::max(text_width_, 0)), uintptr_t(std::max(text_height_, 0))};
    item->OnEvent(&fit);
  }
  if (HasSelection() && (style_ & RTV_CARET)) {
    DeleteForward();
    ClearSelection();
  } else if (!(style_ & RTV_CARET)) {
    caret_ = nullptr;
  }
  pending_first_ = pending_last_ = nullptr;
  pending_count_ = 0;
  AppendCell(AppendItem(item));
  CommitPendingCells();
  FollowAfterAppend();
  RequestRedraw();
}

// Appends when there is no caret, no cell yet, or a caret that is not in the chain; otherwise
// inserts in front of the caret. Appending lays out and tallies the new cells alone, while
// inserting also lays out everything after them.
void RichTextView::CommitPendingCells() {
  if (!pending_first_) return;
  RichTextCell* const first = pending_first_;
  RichTextCell* const last = pending_last_;
  const int32_t count = pending_count_;
  pending_first_ = pending_last_ = nullptr;
  pending_count_ = 0;
  bool at_caret = caret_ && last_;
  if (at_caret) {
    // A caret left on a cell that is gone would splice the chain into itself.
    at_caret = false;
    for (RichTextCell* c = first_; c; c = c->next) {
      if (c == caret_) {
        at_caret = true;
        break;
      }
    }
  }
  if (!at_caret) {
    if (last_) {
      last_->next = first;
    } else {
      first_ = first;
    }
    pen_ = LayoutCells(pen_, first, count);
    last_ = last;
    cell_count_ += count;
    for (RichTextCell* c = first;; c = c->next) {
      Tally(c, 1);
      if (c == last || !c->next) break;
    }
    // The first line starts at origin_, not at 0: a last bottom of 340 with an origin of 40 gives
    // a height of 300.
    content_height_ = last->Bottom() - origin_;
    TrimLines();
    return;
  }
  // Both parts are placed before the counts are taken again, once.
  RichTextCell* tail = caret_;
  // Has to come first, as it sets last_ and pen_ to the cut. With A B C, the caret on C and X
  // pending, the chain goes from A B to A B X to A B X C, and the caret stays on C, behind the new
  // cell.
  DetachTail(tail);
  PlaceChain(first);
  PlaceChain(tail);
  RecountLines();
}

// Cuts the chain in front of the cell and returns the cell now last, or null if nothing is left.
// The cut cells stay linked to each other and are the caller's to place or free. The cell must be
// in the chain, because the counts drop before its predecessor is looked for.
RichTextCell* RichTextView::DetachTail(RichTextCell* cell) {
  if (!first_ || !cell) return nullptr;
  int32_t n = 0;
  for (RichTextCell* c = cell; c; c = c->next) {
    ++n;
    Tally(c, -1);
  }
  cell_count_ -= n;
  // The cells from here on are placed again.
  ForgetDrawing();
  if (cell == first_) {
    pen_ = Pen{0, origin_};
    line_height_ = 0;
    first_ = last_ = nullptr;
    line_first_ = nullptr;
    return nullptr;
  }
  RichTextCell* p = first_;
  while (p && p->next != cell) p = p->next;
  if (!p) return nullptr;
  pen_ = Pen{cell->x, cell->line_top};
  // A cell that begins its line starts an empty one.
  line_height_ = p->line_top == cell->line_top ? p->Bottom() - p->line_top : 0;
  last_ = p;
  p->next = nullptr;
  line_first_ = nullptr;
  // At x 0 nothing stands on the line yet, so line_first_ stays null.
  if (pen_.x != 0) {
    for (RichTextCell* c = first_; c; c = c->next) {
      if (!c->Hidden() && c->line_top == pen_.line_top) {
        line_first_ = c;
        break;
      }
    }
  }
  return p;
}

void RichTextView::AttachChain(RichTextCell* first) {
  if (!first) return;
  PlaceChain(first);
  RecountLines();
}

void RichTextView::PlaceChain(RichTextCell* first) {
  if (!first) return;
  int32_t n = 0;
  RichTextCell* end = first;
  for (RichTextCell* c = first; c; c = c->next) {
    ++n;
    end = c;
  }
  if (last_) {
    last_->next = first;
  } else {
    first_ = first;
  }
  last_ = end;
  pen_ = LayoutCells(pen_, first, n);
  cell_count_ += n;
}

// Frees from a up to but not including b, and returns b; a null b frees to the end of the chain.
RichTextCell* RichTextView::FreeCellRange(RichTextCell* a, RichTextCell* b) {
  RichTextCell* c = a;
  while (c && c != b) {
    // Read before the cell goes back to the pool.
    RichTextCell* next = c->next;
    FreeCell(c);
    c = next;
  }
  return c;
}

// Removes from a up to b, which stays; equal arguments mean that one cell. b must come after a, or
// everything from a onward is freed.
void RichTextView::RemoveCells(RichTextCell* a, RichTextCell* b) {
  if (!a) return;
  if (a == b) b = a->next;
  RichTextCell* p = DetachTail(a);
  RichTextCell* r = FreeCellRange(a, b);
  if (r) {
    AttachChain(r);
  } else {
    RecountLines();
  }
  // With B and C removed from A B C D, p is A and the caret goes to D. Removing the end of the
  // chain leaves a null caret.
  caret_ = p ? p->next : first_;
}

void RichTextView::RemoveCell(RichTextCell* cell) {
  if (cell) RemoveCells(cell, cell->next);
}

void RichTextView::RemoveCellAt(int32_t index) {
  if (RichTextCell* c = CellAtIndex(index)) RemoveCell(c);
}

void RichTextView::RemoveItem(uint32_t object_id, int destroy) {
  if (object_id == 0) return;
  RichTextCell* c = first_;
  while (c && !(c->IsObject() && c->ObjectId() == object_id)) c = c->next;
  if (!c) return;
  if (!destroy) {
    // An id of 0 makes DestroyDeferred do nothing, so the object outlives its cell.
    c->SetObjectId(0);
    EraseBinding(c);
  }
  RemoveCell(c);
}

void RichTextView::DeleteForward() {
  if (!first_) return;
  if (HasSelection()) {
    RemoveCells(sel_start_, sel_end_);
    ClearSelection();
    ShowCaret(caret_);
  } else if (IsCaretShown() && caret_) {
    RemoveCells(caret_, caret_->next);
  } else {
    return;
  }
  // RemoveCells has counted the lines again.
  RequestRedraw();
}

void RichTextView::DeleteBackward() {
  if (!first_) return;
  if (HasSelection()) {
    DeleteForward();
    return;
  }
  // A null caret stands for the end: PreviousCell then answers last_, and the last cell is
  // deleted.
  if (!IsCaretShown() || caret_ == first_) return;
  RichTextCell* p = PreviousCell(caret_);
  if (!p) return;
  if (scroll_x_ > 0) {
    // Scrolls back by the width removed, stopping at 0: a scroll of 5 less a width of 8 gives 0,
    // not -3.
    scroll_x_ -= p->width;
    if (scroll_x_ < 1) scroll_x_ = 0;
  }
  RemoveCells(p, p->next);
  RequestRedraw();
}

// The first cell answers itself, so a caller has to test for it before treating the result as a
// predecessor.
RichTextCell* RichTextView::PreviousCell(RichTextCell* cell) const {
  if (!cell) return last_;
  if (cell == first_) return first_;
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c->next == cell) return c;
  }
  return nullptr;
}

RichTextCell* RichTextView::CellAtIndex(int32_t index) const {
  if (index < 0 || index >= cell_count_) return nullptr;
  RichTextCell* c = first_;
  for (int32_t i = 0; c && i < index; ++i) c = c->next;
  return c;
}

// Hiding and showing move nothing, but what was drawn no longer matches.
void RichTextView::HideCellAt(int32_t index) {
  RichTextCell* c = CellAtIndex(index);
  if (!c) return;
  c->flags |= CELL_HIDDEN;
  ForgetDrawing();
  if (!c->IsObject()) return;
  if (auto* item = FindObjectAs<RichTextItem>(c->ObjectId())) item->HideItem();
}

void RichTextView::ShowCellAt(int32_t index) {
  if (RichTextCell* c = CellAtIndex(index)) {
    c->flags &= ~uint32_t(CELL_HIDDEN);
    ForgetDrawing();
  }
}

void RichTextView::ShowAllCells() {
  for (RichTextCell* c = first_; c; c = c->next) c->flags &= ~uint32_t(CELL_HIDDEN);
  ForgetDrawing();
}

void RichTextView::DestroyDeferred(uint32_t object_id) {
  if (GameObject* o = object_id ? FindObject(object_id) : nullptr) DestroyObject(o, 1);
}

// A sign of 1 adds the cell and -1 takes it out. One single-byte and one double-byte cell make 3
// bytes; an object counts as a cell and adds no bytes.
void RichTextView::Tally(const RichTextCell* cell, int32_t sign) {
  if (cell->IsObject()) {
    object_cells_ += sign;
  } else {
    char_bytes_ += sign * ((cell->flags & CELL_DOUBLE_BYTE) ? 2 : 1);
  }
}

void RichTextView::EraseBinding(const RichTextCell* cell) { cell_objects_.erase(cell); }

// Moves the view's pointers off a cell about to be freed. Over a range they step along cell by
// cell to the first survivor, which needs cell->next still intact.
void RichTextView::ForgetCell(const RichTextCell* cell) {
  if (caret_ == cell) caret_ = cell->next;
  if (line_first_ == cell) line_first_ = cell->next;
  if (line_hint_ == cell) line_hint_ = nullptr;
  if (sel_start_ == cell) sel_start_ = cell->next;
  if (sel_end_ == cell) sel_end_ = cell->next;
}

// Neither unlinks nor counts the cell; DetachTail has done both by the time RemoveCells gets here.
void RichTextView::FreeCell(RichTextCell* cell) {
  if (!cell) return;
  if (cell->IsObject()) {
    DestroyDeferred(cell->ObjectId());
    EraseBinding(cell);
  } else if ((cell->flags & CELL_LINK) && (cell->flags & CELL_LINK_START)) {
    // A link's object hangs on its start cell, so freeing other cells of the link leaves it alone.
    DestroyDeferred(BoundObjectId(cell));
    EraseBinding(cell);
  }
  ForgetCell(cell);
  // What a masked view held is not left behind in the pool.
  if (style_ & RTV_MASKED) std::memset(cell->content, 0, sizeof cell->content);
  pool_.Free(cell);
}

void RichTextView::DestroyObjects() {
  for (RichTextCell* c = first_; c; c = c->next) {
    if (c->IsObject()) {
      DestroyDeferred(c->ObjectId());
    } else if (c->flags & CELL_LINK_START) {
      DestroyDeferred(BoundObjectId(c));
    }
  }
  cell_objects_.clear();
}

void RichTextView::Clear() {
  DetachItems();
  ClearSelection();
  // Walks the chain, so it has to run before first_ is reset.
  DestroyObjects();
  if (style_ & RTV_MASKED) {
    // The cells are wiped while the chain can still be walked; the pool reset below bypasses
    // FreeCell and its wipe.
    for (RichTextCell* c = first_; c; c = c->next) std::memset(c->content, 0, sizeof c->content);
  }
  pen_ = Pen{};
  line_height_ = 0;
  origin_ = 0;
  scroll_x_ = scroll_y_ = 0;
  cache_scroll_y_ = kCacheUnusable;
  content_height_ = content_width_ = 0;
  line_breaks_ = 0;
  cell_count_ = 0;
  char_bytes_ = object_cells_ = 0;
  caret_ = first_ = last_ = line_first_ = nullptr;
  line_hint_ = nullptr;
  hovered_link_ = 0;
  pending_first_ = pending_last_ = nullptr;
  pending_count_ = 0;
  if (font_count_ > 2) font_count_ = 2;
  // Entries past the second are taken by the next names added.
  run_font_ = nullptr;
  // The surface was cleared and refreshed with its items taken off above.
  pool_.Reset();
  UpdateScrollBars();
  if (IsCaretShown()) ShowCaret(nullptr);
}
