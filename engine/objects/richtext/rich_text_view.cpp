/*
 * Turns text, embedded items and link runs into a chain of cells, lays the chain out, and keeps
 * canvases, clip and scroll position in step with it. AppendChar, AppendItem and AppendLinkRun
 * build cells, and AppendCell queues them on a pending chain. ResizeView sizes the canvases and
 * has LayoutAll place the cells again. OnEvent maps input and posted commands to the view's
 * methods. Canvases, bars and items are held by id and looked up on use, so a lookup may give
 * null. Create has to come first, because it makes the two canvases.
 */
#include "engine/objects/richtext/rich_text_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/util/engine_log.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_link.h"
#include "platform/system/process.h"

namespace {

constexpr uint32_t kFaceBackground = 0xFFFFFF;
constexpr uint32_t kTransparent = 0xFF00FF;
constexpr uint32_t kSurfaceLink = 0x1980A3;
// Destroyed with the surface, and the caret with it: a removed view would
// otherwise leave both canvases registered, their pixels held.
constexpr uint32_t kSelectionLink = 0x19C0A3;
constexpr uint32_t kSelectionColour = 0x7CA781;
constexpr uint32_t kInvertUnder = 0x800;
constexpr uint32_t kTopLayerFlag = 0x40;
constexpr int32_t kFontSizeParam = 5;

// Cell sides are 16 bits wide: 70000 becomes 65535 and a negative size 0, where a plain cast would
// wrap.
uint16_t ToSide(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)); }

// A face name may have 31 bytes at most, as the table entry also holds the zero.
bool FitsFace(const char* face) { return face && strnlen(face, RichTextFont::kFaceBytes) < RichTextFont::kFaceBytes; }

}  // namespace

RichTextView::RichTextView() { pool_.Init(sizeof(RichTextCell), kCellsPerBlock); }

// The pool takes every cell with it; embedded and link objects stay with the
// object module (Clear is what destroys them).
RichTextView::~RichTextView() = default;

// The cast is there because the object lookup is not const; the view itself is not changed.
Canvas* RichTextView::Face() const {
  return const_cast<RichTextView*>(this)->FindObjectAs<Canvas>(face_id_);
}

Canvas* RichTextView::Surface() const {
  return const_cast<RichTextView*>(this)->FindObjectAs<Canvas>(surface_id_);
}

Canvas* RichTextView::GetSurface() const { return Surface(); }

Canvas* RichTextView::GetFaceCanvas() const { return Face(); }

// ---- set-up ----

void RichTextView::Create(int32_t width, int32_t height, uint32_t style, uint32_t user_word) {
  create_width_ = width;
  create_height_ = height;
  SetSize(width, height);
  auto* face = dynamic_cast<Canvas*>(NewCanvas(width, height, kFaceBackground));
  auto* surface = dynamic_cast<Canvas*>(NewCanvas(width, height, kTransparent));
  if (!face || !surface) {
    WriteGameLog("RichTextView::Create---->no canvas for the view");
    return;
  }
  // The text surface lies a little above the background, and the selection layer made in SetStyle
  // a little above the surface.
  surface->SetZ(face->GetZ() + 0.01);
  SetFace(face, LINK_FACE_DEFAULT);
  face->AddChild(surface, kSurfaceLink);
  face_id_ = face->GetID();
  surface_id_ = surface->GetID();
  created_ = true;
  user_word_ = user_word;
  // Needs surface_id_ to be set already: SetStyle routes the surface's mouse moves to the view and
  // hangs the selection layer on it.
  SetStyle(style);
  ResizeView(width, height);
  // The first font added becomes entry 0, which FindOrAddFont falls back on when the table is
  // full.
  AddFont("宋体");
  AddFont("黑体");
  AddFont("幼圆");
  SetFontSize(GetIntParam(kFontSizeParam));
  Clear();
}

// May run again on a live view. Scroll bars and the extra part are destroyed when their bit is
// gone; the selection layer is made once and then stays.
void RichTextView::SetStyle(uint32_t style) {
  style_ = style;
  SetFocusable(1);
  const uint32_t id = GetID();
  if (Canvas* s = Surface()) s->RouteEvent(EVENT_MOUSE_MOVE, id, EVENT_MOUSE_MOVE, 0, 0);
  for (uint32_t code : {EVENT_KILL_FOCUS, EVENT_WHEEL_UP, EVENT_WHEEL_DOWN}) RouteEvent(code, id, code, 0, 0);
  if (style_ & RTV_SELECTABLE) SetSelectable(1);
  if ((style_ & RTV_SELECTABLE) && !selection_id_) {
    if (auto* layer = dynamic_cast<Canvas*>(NewCanvas(10, 10, kTransparent))) {
      Canvas* s = Surface();
      layer->SetZ((s ? s->GetZ() : GetZ()) + 0.01);
      layer->SetTextColour(kSelectionColour, 1.0);
      layer->Show();
      layer->AddFlags(kInvertUnder);
      if (s) s->AddChild(layer, kSelectionLink);
      selection_id_ = layer->GetID();
    }
  }
  if ((style_ & RTV_SELECTABLE) && (style_ & RTV_CARET)) CreateCaret();
  if (style_ & RTV_SCROLL_BARS) {
    CreateScrollBars();
    UpdateScrollBars();
  } else {
    for (uint32_t* bar : {&vbar_id_, &hbar_id_}) {
      if (GameObject* o = *bar ? FindObject(*bar) : nullptr) DestroyObject(o, 1);
      *bar = 0;
    }
    vbar_shown_ = hbar_shown_ = false;
  }
  if (style_ & RTV_EXTRA) {
    CreateExtra();
  } else if (extra_id_) {
    if (GameObject* o = FindObject(extra_id_)) DestroyObject(o, 1);
    extra_id_ = 0;
  }
}

void RichTextView::ResizeView(int32_t width, int32_t height) {
  Canvas* s = Surface();
  if (width <= 0 || height <= 0 || !s) return;
  GameObject* vbar = vbar_shown_ ? FindObject(vbar_id_) : nullptr;
  GameObject* hbar = hbar_shown_ ? FindObject(hbar_id_) : nullptr;
  if ((style_ & RTV_SCROLL_BARS) && vbar) {
    // Positions are centres. With width 200, a bar of 16 and no offset, the text is 184 wide, the
    // surface moves 8 left, and the bar stands 92 + 8 = 100 right of the surface, so its right
    // edge meets the view's.
    const double b = vbar->GetWidth();
    text_width_ = std::max(1, static_cast<int32_t>(width - b));
    text_height_ = height;
    s->MoveTo(GetX() + offset_x_ - b / 2, GetY() + offset_y_);
    vbar->MoveTo(s->GetX() + text_width_ / 2 + b / 2, s->GetY());
    vbar->SetSize(b, height);
  } else if ((style_ & RTV_SCROLL_BARS) && hbar) {
    // Reached only without a shown vertical bar, so at most one bar takes room from the text. The
    // sums are the same, with height in place of width.
    const double b = hbar->GetHeight();
    text_width_ = width;
    text_height_ = std::max(1, static_cast<int32_t>(height - b));
    s->MoveTo(GetX(), GetY() - b / 2);
    hbar->MoveTo(s->GetX(), s->GetY() + text_height_ / 2 + b / 2);
    hbar->SetSize(width, b);
  } else {
    text_width_ = width;
    text_height_ = height;
    s->MoveTo(GetX() + offset_x_, GetY() + offset_y_);
  }
  s->SetSize(text_width_, text_height_);
  s->ResizeAndClear(text_width_, text_height_);
  if (auto* layer = dynamic_cast<Canvas*>(selection_id_ ? FindObject(selection_id_) : nullptr)) {
    layer->SetSize(text_width_, text_height_);
    layer->ResizeAndClear(text_width_, text_height_);
    selection_blank_ = true;
  }
  // Before the layout, because items may fit themselves to the new text area and LayoutAll works
  // with the widths and heights stored in the cells.
  RefreshItemSizes();
  Relayout();
  cache_width_ = s->GetWidth();
  cache_height_ = s->GetHeight();
  LayoutAll();
  // Once more after LayoutAll, since the items' cells may have moved and their clips must follow.
  Relayout();
  Redraw(0);
}

void RichTextView::LayoutAll() {
  // The count is tested as well, because AppendCell points first_ at a pending cell before that
  // cell has been counted or laid out.
  if (!first_ || cell_count_ == 0) {
    content_width_ = content_height_ = 0;
    scroll_y_ = origin_;
    return;
  }
  // Remembers the cell at the top of the visible text. Layout moves cells but keeps them, so
  // scroll_y_ can return to the same text: a cell that goes from y 200 to y 320 takes the scroll
  // position with it.
  RichTextCell* c = LineAtY(scroll_y_);
  line_hint_ = nullptr;
  const int32_t old_width = content_width_;
  pen_ = Pen{0, origin_};
  line_height_ = 0;
  line_breaks_ = 0;
  line_first_ = nullptr;
  pen_ = LayoutCells(pen_, first_, cell_count_);
  scroll_y_ = c ? c->y : origin_;
  content_height_ = last_->Bottom() - origin_;
  // A single line grows with its text and does not shrink here; wrapped text is as wide as the
  // text area.
  content_width_ = (style_ & RTV_SINGLE_LINE) ? std::max(old_width, last_->x + int32_t(last_->width)) : text_width_;
  TrimLines();
  FollowAfterAppend();
}

// The size handed on is the view's: a shown bar's room is given back first,
// or every call would narrow the text area by it again.
void RichTextView::SetTextOffset(int32_t x, int32_t y) {
  offset_x_ = x;
  offset_y_ = y;
  int32_t width = text_width_, height = text_height_;
  if (GameObject* bar = vbar_shown_ ? FindObject(vbar_id_) : nullptr) width += static_cast<int32_t>(bar->GetWidth());
  if (GameObject* bar = hbar_shown_ ? FindObject(hbar_id_) : nullptr) height += static_cast<int32_t>(bar->GetHeight());
  ResizeView(width, height);
}

void RichTextView::MoveTo(double x, double y) {
  GameObject::MoveTo(x, y);
  // The clip is computed from the surface's position, so it has to be set again after each move.
  Relayout();
}

void RichTextView::MoveBy(double dx, double dy) {
  GameObject::MoveBy(dx, dy);
  Relayout();
}

void RichTextView::Scale(double sx, double sy) {
  GameObject::Scale(sx, sy);
  ResizeView(static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight()));
}

// Switching dragging off takes the drag route away again.
void RichTextView::SetDraggable(int on) {
  Canvas* face = Face();
  if (!face) return;
  if (on) {
    face->RouteEvent(EVENT_LBUTTON_DRAG, GetID(), EVENT_MOVE_BY, 0, 0);
  } else {
    face->RemoveEventRoutes(EVENT_LBUTTON_DRAG);
  }
}

void RichTextView::Relayout() {
  SetTextClip(GetVisibleRect());
  UpdateItemClips();
}

Rect RichTextView::GetVisibleRect() const {
  Rect r;
  Canvas* s = Surface();
  if (!s) return r;
  const double x = s->GetX(), y = s->GetY();
  // Half sizes are rounded up so that an odd size loses no pixel: a width of 101 gives 51 to each
  // side of the centre.
  const int32_t hw = (text_width_ + 1) / 2, hh = (text_height_ + 1) / 2;
  r.left = static_cast<int32_t>(x - hw);
  r.top = static_cast<int32_t>(y - hh);
  r.right = static_cast<int32_t>(x + hw);
  r.bottom = static_cast<int32_t>(y + hh);
  return r;
}

void RichTextView::SetTextClip(const Rect& rect) {
  if (Canvas* s = Surface()) s->SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
}

void RichTextView::RefreshItemSizes() {
  for (RichTextCell* c = first_; c; c = c->next) {
    if (!c->IsObject()) continue;
    GameObject* o = FindObject(c->ObjectId());
    if (!o) continue;
    EngineEvent size{c->ObjectId(), kEventViewSize, uintptr_t(std::max(text_width_, 0)),
                     uintptr_t(std::max(text_height_, 0))};
    // Called directly, not posted, because the item must have taken its new size before the next
    // two lines read it.
    o->OnEvent(&size);
    c->width = ToSide(o->GetWidth());
    c->height = ToSide(o->GetHeight());
  }
}

// ---- attributes and fonts ----

void RichTextView::SetFontSize(int32_t pixels) { run_.font_size = std::clamp(pixels, 0, 0xFFFF); }

void RichTextView::SetTextColour(uint32_t colour) {
  // Cells carry their own colour, so this reaches only those made later, and the caret.
  run_.colour = colour;
  SetCaretColour(colour);
}

void RichTextView::SetFaceName(const char* face) {
  if (!FitsFace(face)) return;
  std::memset(run_.face, 0, sizeof run_.face);
  std::memcpy(run_.face, face, std::strlen(face));
  // Drops the remembered table entry, so that RunFont looks the new face up at the next character.
  run_font_ = nullptr;
}

// The sign of the argument does not matter: 4 and -4 are both stored as -4.0.
void RichTextView::SetLineSpacingPixels(int32_t n) { line_spacing_ = -std::fabs(static_cast<double>(n)); }

void RichTextView::SetMaxLines(int32_t n) {
  max_lines_ = n;
  TrimLines();
}

void RichTextView::SetLinksEnabled(int on) {
  // AppendLinkRun tests this bit while it builds, so the switch does not add link objects to runs
  // already there or take them away.
  if (on) {
    style_ |= RTV_LIVE_LINKS;
  } else {
    style_ &= ~uint32_t(RTV_LIVE_LINKS);
  }
}

int RichTextView::AddFont(const char* face) {
  // An unchanged count tells the caller that nothing was added. Names already in the table are not
  // looked for here; FindOrAddFont does that.
  if (font_count_ >= kMaxFonts || !FitsFace(face)) return font_count_;
  RichTextFont& f = fonts_[font_count_];
  std::memset(f.face, 0, sizeof f.face);
  std::memcpy(f.face, face, std::strlen(face));
  return ++font_count_;
}

const RichTextFont* RichTextView::FindOrAddFont(const char* face) {
  const char* name = face ? face : "";
  for (int i = 0; i < font_count_; ++i) {
    if (std::strcmp(fonts_[i].face, name) == 0) return &fonts_[i];
  }
  const int before = font_count_;
  // With three fonts in the table a new name becomes entry 3 and the count 4. If it was refused,
  // entry 0 stands in, so a character cell gets a font in either case.
  if (AddFont(name) > before) return &fonts_[before];
  return &fonts_[0];
}

// A face keeps its entry while the table only grows: entries are added at
// the end, and the first one of the name is the one found.
const RichTextFont* RichTextView::RunFont() {
  if (!run_font_) run_font_ = FindOrAddFont(run_.face);
  return run_font_;
}

const RichTextFont* RichTextView::GetFont(int index) const {
  return index >= 0 && index < kMaxFonts ? &fonts_[index] : nullptr;
}

double RichTextView::GetItemZ() {
  Canvas* s = Surface();
  return (s ? s->GetZ() : GetZ()) + 0.01;
}

// ---- building cells ----

RichTextCell* RichTextView::NewCell() {
  void* block = pool_.Alloc(sizeof(RichTextCell));
  if (!block) {
    WriteGameLog("RichTextView::NewCell---->cell pool exhausted");
    return nullptr;
  }
  // Fields a builder leaves alone must read as zero, such as an item's font or the unused content
  // bytes of a character.
  std::memset(block, 0, sizeof(RichTextCell));
  return static_cast<RichTextCell*>(block);
}

int RichTextView::AppendChar(const char* p) {
  const auto lead = static_cast<uint8_t>(p[0]);
  // A lead byte before the terminating zero stands alone: the zero is never
  // taken as its second byte.
  const bool wide = lead >= 129 && p[1] != 0;
  RichTextCell* c = NewCell();
  // The byte count is returned even without a cell, or the callers' loops over the text would not
  // advance.
  if (!c) return wide ? 2 : 1;
  const int32_t size = run_.font_size;
  if (!wide) {
    c->width = static_cast<uint16_t>(size / 2);
    c->height = static_cast<uint16_t>(size);
    c->spacing = char_spacing_;
    c->flags = CELL_SINGLE_BYTE | run_.flags | (lead == 10 ? uint32_t(CELL_LINE_FEED) : 0u);
    c->content[0] = lead;
  } else {
    c->width = c->height = static_cast<uint16_t>(size);
    // Twice the spacing keeps a two-byte character as wide as two single ones: at size 16 and
    // spacing 1, 16 + 2 equals 2 * (8 + 1).
    c->spacing = 2 * char_spacing_;
    c->flags = CELL_DOUBLE_BYTE | run_.flags;
    c->content[0] = lead;
    c->content[1] = static_cast<uint8_t>(p[1]);
  }
  c->colour = run_.colour;
  c->font = RunFont();
  AppendCell(c);
  return wide ? 2 : 1;
}

RichTextCell* RichTextView::AppendItem(RichTextItem* item) {
  if (!item) return nullptr;
  if (GetFlags() & kTopLayerFlag) item->SetTopLayer();
  item->SetClip(GetVisibleRect());
  item->SetZ(GetItemZ());
  item->Refresh();
  RichTextCell* c = NewCell();
  if (!c) return nullptr;
  c->flags = CELL_OBJECT;
  c->width = ToSide(item->GetItemWidth());
  c->height = ToSide(item->GetItemHeight());
  c->SetObjectId(item->GetID());
  c->spacing = 2 * char_spacing_;
  // Unlike AppendChar, this does not chain the cell: the caller has to pass it to AppendCell.
  return c;
}

void RichTextView::AppendCell(RichTextCell* cell) {
  if (!cell) return;
  cell->next = nullptr;
  if (pending_last_) {
    pending_last_->next = cell;
  } else {
    pending_first_ = cell;
  }
  pending_last_ = cell;
  ++pending_count_;
  if (!first_) first_ = cell;
}

void RichTextView::AppendLinkRun(const char* link_text, const char* shown, const char* picture) {
  const char* text = shown ? shown : "";
  if (!(style_ & RTV_LIVE_LINKS)) {
    for (const char* p = text; *p;) p += AppendChar(p);
    return;
  }
  const uint32_t colour = run_.colour, flags = run_.flags;
  // A COLORREF has blue in its high byte, so this is pure blue. The run's own colour and flags are
  // put back at the end.
  run_.colour = 0xFF0000;
  run_.flags |= CELL_LINK | CELL_UNDERLINE;
  RichTextCell* before = pending_last_;
  for (const char* p = text; *p;) p += AppendChar(p);
  // The run starts at whatever now follows the old tail, or at the head if nothing was pending. It
  // stays null when the text is empty or no cell could be made.
  RichTextCell* start = before ? before->next : pending_first_;
  // A run that shows nothing makes no link object: it could never be freed.
  if (start) {
    auto* link = new RichTextLink;
    // The link must be registered, since PostTextEvent, which Notify uses, drops events from an
    // unregistered sender.
    Register(link);
    link->Set(link_text, picture, GetID());
    start->flags |= CELL_LINK_START;
    pending_last_->flags |= CELL_LINK_END;
    BindCellObject(start, link->GetID());
  }
  run_.colour = colour;
  run_.flags = flags;
}

void RichTextView::BindCellObject(const RichTextCell* cell, uint32_t object_id) {
  // The key is the cell's address and emplace keeps an existing entry. An entry must therefore go
  // before its cell's memory is used again, or the new cell would inherit the old object.
  if (cell) cell_objects_.emplace(cell, object_id);
}

uint32_t RichTextView::BoundObjectId(const RichTextCell* cell) const {
  auto it = cell_objects_.find(cell);
  return it == cell_objects_.end() ? 0 : it->second;
}

GameObject* RichTextView::BoundObject(const RichTextCell* cell) {
  const uint32_t id = BoundObjectId(cell);
  // Null both for a cell without a binding and for one whose object has since been destroyed.
  return id ? FindObject(id) : nullptr;
}

// ---- events ----

int RichTextView::OnEvent(const EngineEvent* event) {
  const auto* input = reinterpret_cast<const InputSnapshot*>(event->param2);
  const int32_t px = input ? input->pointer_x : 0, py = input ? input->pointer_y : 0;
  switch (event->code) {
    case EVENT_MOUSE_MOVE:
      OnPointerMove(px, py);
      return 1;
    case EVENT_LBUTTON_DOWN:
      OnLeftDown(px, py);
      return 1;
    case EVENT_LBUTTON_UP:
      OnLeftUp(px, py);
      return 1;
    case EVENT_LBUTTON_DRAG:
      if (style_ & RTV_SELECTABLE) OnLeftDrag(px, py);
      return 1;
    case EVENT_LBUTTON_DBLCLK:
      OnDoubleClick(px, py);
      return 1;
    case EVENT_KEY_DOWN:
      OnKeyDown(input ? input->key_down : 0, input ? input->key_flags : 0);
      return 1;
    case EVENT_KILL_FOCUS:
      OnFocusLost();
      return 1;
    case kCmdCopy:
      Copy();
      return 1;
    case kCmdCustom: {
      // For this command param2 points to two words, not to an input snapshot; without them both
      // arguments are 0.
      const auto* words = reinterpret_cast<const uintptr_t*>(event->param2);
      OnCustomCommand(words ? words[0] : 0, words ? words[1] : 0);
      return 1;
    }
    case EVENT_WHEEL_UP:
    case EVENT_SCROLL_BUTTON_A:
    case EVENT_SCROLL_BUTTON_C:
      OnScrollUp();
      return 1;
    case EVENT_WHEEL_DOWN:
    case EVENT_SCROLL_BUTTON_B:
    case EVENT_SCROLL_BUTTON_D:
      OnScrollDown();
      return 1;
    case EVENT_VALUE_CHANGED:
      if (event->param1) {
        const double value = reinterpret_cast<const double*>(event->param1)[0];
        // The value counts from the start of the content: 120 with origin_ at 5 scrolls to 125.
        // The clamp precedes the cast, because converting a double outside the int32_t range is
        // undefined.
        ScrollTo(static_cast<int32_t>(std::clamp(origin_ + value, -2147483648.0, 2147483647.0)));
      }
      return 0;
    case EVENT_FREE_DATA:
    case kCmdAppendAndFree:
      AppendTextAndFree(reinterpret_cast<char*>(event->param1));
      return 1;
    case kCmdRedraw:
      // A direct redraw since the request has drawn what it asked for.
      if (redraw_pending_) Redraw(1);
      return 1;
    case kCmdClear:
      Clear();
      return 1;
    case kCmdOpenLink:
      // The text comes from RichTextLink::Notify and sits in the posted event's block, so it must
      // not be kept after this call.
      if (event->param1) OpenUrl(reinterpret_cast<const char*>(event->param1));
      return 0;
    default:
      return GameObject::OnEvent(event);
  }
}

void RichTextView::OpenUrl(const char* text) {
  // Link text comes from the content shown, so it can be anything; what fails this test is logged
  // and goes no further.
  if (!text || !plat::IsOpenableUrl(text)) {
    WriteGameLog("RichTextView::OpenUrl---->not an http or https link, not opened");
    return;
  }
  (void)plat::OpenUrl(text);
}
