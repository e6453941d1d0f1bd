#pragma once
// The engine's rich-text control: a rectangle of coloured, sized and styled
// characters, embedded objects and link runs, wrapped into lines, scrolled
// and drawn onto a text surface over the face. Cells come from the view's
// own pool; embedded and link objects are scene objects bound to their cells
// and destroyed with them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/util/make_rect.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/objects/control.h"
#include "engine/objects/richtext/rich_text_cell.h"

class Canvas;
class RichTextItem;
class ScrollBarObject;

class RichTextView : public Control {
 public:
  static constexpr int kMaxFonts = 20;
  static constexpr uint32_t kCellsPerBlock = 1024;
  static constexpr uint32_t kDefaultStyle = 0x202;
  static constexpr int32_t kCacheUnusable = 0xF000000;
  // Command codes private to the view.
  static constexpr uint32_t kCmdRedraw = 80000002;
  static constexpr uint32_t kCmdCopy = 80000003;
  static constexpr uint32_t kCmdCustom = 80000004;
  static constexpr uint32_t kCmdClear = 80000005;
  static constexpr uint32_t kCmdOpenLink = 80000007;
  static constexpr uint32_t kCmdAppendAndFree = 80000008;
  // Tells an embedded object the size of the area it must fit in.
  static constexpr uint32_t kEventViewSize = 1050;
  static constexpr uint32_t kRedrawWait = 5;

  // Where the next cell goes: the left edge and the top of the current line.
  struct Pen {
    int32_t x = 0;
    int32_t line_top = 0;
  };
  // A point in content coordinates.
  struct ContentPoint {
    int32_t x = 0;
    int32_t y = 0;
  };
  // What the next character is made with.
  struct RunAttributes {
    int32_t font_size = 0;
    char face[RichTextFont::kFaceBytes] = {};
    uint32_t colour = 0x010101;
    uint32_t flags = 0;
  };

  RichTextView();
  ~RichTextView() override;

  void MoveTo(double x, double y) override;
  void MoveBy(double dx, double dy) override;
  void Scale(double sx, double sy) override;
  void SetDraggable(int on) override;
  // Bars left as they were while hidden follow at the next redraw.
  void Show() override;
  int OnEvent(const EngineEvent* event) override;

  // Set-up.
  virtual void Create(int32_t width, int32_t height, uint32_t style, uint32_t user_word);
  virtual void CreateExtra() {}
  virtual void CreateScrollBars();
  void SetStyle(uint32_t style);
  virtual void ResizeView(int32_t width, int32_t height);
  void SetTextOffset(int32_t x, int32_t y);
  void Relayout();
  Rect GetVisibleRect() const;
  void SetTextClip(const Rect& rect);
  void RefreshItemSizes();

  // Background and face.
  virtual void RedrawBackground();
  virtual void SetFaceSize(int32_t width, int32_t height);
  virtual void SetBackgroundColour(uint32_t colour);
  virtual void SetBackgroundImage(const char* name);
  virtual void DrawFaceImage(ImageDesc desc, int32_t x, int32_t y, int32_t width, int32_t height);

  // Run attributes and limits.
  void SetFontSize(int32_t pixels);
  // The caret takes the colour too.
  void SetTextColour(uint32_t colour);
  // Refused (kept) when the name does not fit an entry.
  void SetFaceName(const char* face);
  void SetLineSpacingPixels(int32_t n);
  // Back to the spacing a view starts with (a fifth of each line's height).
  void ResetLineSpacing() { line_spacing_ = kDefaultLineSpacing; }
  void SetMaxFontSize(int32_t n) { max_font_size_ = n; }
  virtual void SetMaxLines(int32_t n);
  void SetLinksEnabled(int on);
  void SetBottomMargin(int32_t n) { bottom_margin_ = n; }
  const RunAttributes& GetRunAttributes() const { return run_; }
  void SetRunAttributes(const RunAttributes& run) {
    run_ = run;
    run_font_ = nullptr;
  }
  // The registered count after it; a 21st name is refused.
  virtual int AddFont(const char* face);
  // The first entry once all 20 are taken by other names.
  const RichTextFont* FindOrAddFont(const char* face);
  int GetFontCount() const { return font_count_; }
  const RichTextFont* GetFont(int index) const;

  // Queries.
  virtual int32_t GetViewWidth() const { return text_width_; }
  virtual int32_t GetViewHeight() const { return text_height_; }
  virtual double GetItemZ();
  virtual int32_t GetCellCount() const { return cell_count_; }
  // Of the chain, kept as cells come and go: the bytes of its characters
  // (two for a double-byte one) and the number of its object cells.
  int32_t GetCharacterBytes() const { return char_bytes_; }
  int32_t GetObjectCellCount() const { return object_cells_; }
  int32_t GetContentHeight() const { return content_height_; }
  int32_t GetContentWidth() const { return content_width_; }
  int32_t GetContentOrigin() const { return origin_; }
  int32_t GetScrollX() const { return scroll_x_; }
  int32_t GetScrollY() const { return scroll_y_; }
  int32_t GetLineBreakCount() const { return line_breaks_; }
  int32_t GetMaxLines() const { return max_lines_; }
  int32_t GetMaxFontSize() const { return max_font_size_; }
  double GetLineSpacing() const { return line_spacing_; }
  Pen GetPen() const { return pen_; }
  Canvas* GetSurface() const;
  Canvas* GetFaceCanvas() const;
  uint32_t GetStyleFlags() const { return style_; }
  uint32_t GetUserWord() const { return user_word_; }
  RichTextCell* FirstCell() const { return first_; }
  RichTextCell* GetCaretCell() const { return caret_; }
  void SetCaretCell(RichTextCell* cell) { caret_ = cell; }
  ScrollBarObject* GetVerticalBar() const;
  ScrollBarObject* GetHorizontalBar() const;
  bool IsVerticalBarShown() const { return vbar_shown_; }
  bool IsHorizontalBarShown() const { return hbar_shown_; }
  bool IsRedrawPending() const { return redraw_pending_; }
  int GetRedrawCount() const { return redraw_count_; }
  // Character cells rendered (not copied from the cache) by the last redraw.
  int GetRenderedCells() const { return rendered_cells_; }

  // Building cells.
  // Bytes used (1 or 2); a lead byte before the end is one cell of its own.
  int AppendChar(const char* p);
  // A new unlinked cell for the object, or null.
  RichTextCell* AppendItem(RichTextItem* item);
  void AppendCell(RichTextCell* cell);
  // A link run showing `shown` whose click opens `link_text`; a plain run
  // without RTV_LIVE_LINKS. The cells stay pending.
  void AppendLinkRun(const char* link_text, const char* shown, const char* picture);
  // Records that the cell stands for the object (first binding holds).
  void BindCellObject(const RichTextCell* cell, uint32_t object_id);
  GameObject* BoundObject(const RichTextCell* cell);
  uint32_t BoundObjectId(const RichTextCell* cell) const;
  size_t GetBoundCount() const { return cell_objects_.size(); }

  // Appending, removing, clearing.
  virtual void AppendTextAndFree(char* block);
  virtual void AppendText(const char* text);
  virtual void AppendObject(RichTextItem* item);
  // Reads a chat mark-up text into cells and lays them out; the run
  // attributes are the same afterwards.
  virtual void AppendMarkup(const char* text);
  // Attribute tags and links: 1 when the tag was recognised.
  virtual int ParseTagAttributes(std::string_view inner);
  // Where reading goes on after a recognised tag that ends before `after`;
  // a variant may take the text that follows as part of the tag.
  virtual size_t ContinueAfterTag(std::string_view /*text*/, size_t after) { return after; }
  // Embedded pictures, animations and buttons: 1 when recognised.
  virtual int ParseItemTag(std::string_view inner);
  // The url_load hook: its answer stands for the tag.
  virtual int LoadUrl(const std::string& b, const std::string& a, int flag, const std::string* extra);
  void CommitPendingCells();
  RichTextCell* DetachTail(RichTextCell* cell);
  void AttachChain(RichTextCell* first);
  RichTextCell* FreeCellRange(RichTextCell* a, RichTextCell* b);
  virtual void RemoveCells(RichTextCell* a, RichTextCell* b);
  virtual void RemoveCell(RichTextCell* cell);
  virtual void RemoveCellAt(int32_t index);
  virtual void RemoveItem(uint32_t object_id, int destroy);
  RichTextCell* PreviousCell(RichTextCell* cell) const;
  virtual void HideCellAt(int32_t index);
  virtual void ShowCellAt(int32_t index);
  virtual void ShowAllCells();
  virtual void FreeCell(RichTextCell* cell);
  virtual void DeleteForward();
  virtual void DeleteBackward();
  virtual void Clear();
  void DestroyObjects();
  RichTextCell* CellAtIndex(int32_t index) const;

  // Line layout.
  virtual Pen LayoutCells(Pen pen, RichTextCell* first, int32_t count);
  virtual void TrimLines();
  bool RemoveFirstLine();
  void RecountLines();
  RichTextCell* LineAtY(int32_t y) const;
  RichTextCell* LastCell() const { return last_; }
  RichTextCell* LastCellOfLine(RichTextCell* cell) const;
  RichTextCell* NextVisibleCell(RichTextCell* cell) const;
  RichTextCell* CellAt(int32_t x, int32_t y) const;
  // Pixels below the cell that still belong to its line.
  int32_t LineGap(const RichTextCell* cell) const;
  int32_t AdvanceLine(int32_t line_top, int32_t height) const;

  // Drawing.
  virtual void RequestRedraw();
  virtual void Invalidate() { RequestRedraw(); }
  virtual void Redraw(int reuse);
  void DrawCell(RichTextCell* cell, int reuse);
  void DetachItems();
  void UpdateItemClips();
  const std::vector<uint32_t>& GetAttachedObjects() const { return attached_; }

  // Scrolling.
  virtual void UpdateScrollBars();
  int32_t LineStep() const;
  void ScrollTo(int32_t position);
  void ScrollUp();
  void ScrollDown();
  virtual void OnScrollUp() { ScrollUp(); }
  virtual void OnScrollDown() { ScrollDown(); }
  void ScrollToEnd();
  void ScrollToTop();
  virtual void FollowAfterAppend();

  // Links.
  // Opens http and https links in the user's browser; anything else is refused.
  virtual void OpenUrl(const char* text);
  GameObject* LinkOfCell(const RichTextCell* cell);
  uint32_t GetHoveredLink() const { return hovered_link_; }

  // Pointer, keys and focus.
  virtual void ToContentPoint(ContentPoint* point);
  RichTextCell* CaretCellAt(int32_t x, int32_t y) const;
  RichTextCell* SelectionEndAt(int32_t x, int32_t y) const;
  virtual void OnPointerMove(int32_t x, int32_t y);
  virtual void OnLeftDown(int32_t x, int32_t y);
  virtual void OnLeftUp(int32_t x, int32_t y);
  virtual void OnLeftDrag(int32_t x, int32_t y);
  virtual void OnDoubleClick(int32_t x, int32_t y);
  // Ctrl+C copies.
  virtual void OnKeyDown(uint32_t key, uint32_t flags);
  virtual void OnFocusLost();
  virtual void OnCustomCommand(uintptr_t /*a*/, uintptr_t /*b*/) {}
  virtual void ShowHoverCursor();
  virtual void ShowArrowCursor();
  void SetSelectable(int on);

  // Selection: the cells from its start up to its end (null: the end of the text).
  void UpdateSelection();
  void DrawSelection(RichTextCell* a, RichTextCell* b);
  void ClearSelection();
  void SelectWordAt(int32_t x, int32_t y);
  void SelectAll();
  bool HasSelection() const { return sel_start_ && sel_start_ != sel_end_; }
  RichTextCell* GetSelectionStart() const { return sel_start_; }
  RichTextCell* GetSelectionEnd() const { return sel_end_; }
  // The highlight drawn over the selected cells.
  Canvas* GetSelectionLayer() const { return SelectionLayer(); }
  bool IsSelecting() const { return selecting_; }
  // The selection as plain text: objects as their placeholders.
  std::string SelectedText() const;

  // Clipboard. Pasted text is shown as it is, never read as mark-up.
  void Copy();
  void Paste();
  virtual void PastePlain(std::string_view text);

  // Caret: a blinking one-pixel bar before the caret cell (null: the end).
  virtual void CreateCaret();
  virtual void ShowCaret(RichTextCell* cell);
  virtual void HideCaret();
  void SetCaretColour(uint32_t colour);
  bool IsCaretShown();
  Canvas* GetCaret() const;
  void MoveCaretLeft();
  void MoveCaretRight();
  void MoveCaretUp();
  void MoveCaretDown();

 protected:
  // The style word alone, without what SetStyle makes or routes.
  void SetStyleWord(uint32_t style) { style_ = style; }
  // A run of digits that does not fit the rest of a line starts the next
  // one whole, unless it began the line: a number is not read in halves.
  void SetNumbersKeptWhole(bool on) { numbers_whole_ = on; }

 private:
  void ClearSelectionLayer(Canvas* layer);
  RichTextCell* NewCell();
  const RichTextFont* RunFont();
  void ReleaseCell(RichTextCell* cell);
  // AttachChain without the recount: the chain joined on and laid out.
  void PlaceChain(RichTextCell* first);
  void ForgetCell(const RichTextCell* cell);
  // Adds (sign 1) or takes away (-1) the cell in the kept byte and object counts.
  void Tally(const RichTextCell* cell, int32_t sign);
  void EraseBinding(const RichTextCell* cell);
  void DestroyDeferred(uint32_t object_id);
  // What a redraw does with cells in text order: `count` visible cells from
  // `first`, kept (a run side by side whose pixels move with the scroll) or
  // drawn. The box is in content coordinates.
  struct Piece {
    RichTextCell* first;
    int32_t count;
    bool kept;
    int32_t x, y, width, height;
  };
  // A kept piece's place on the surface, clipped to it.
  struct Move {
    int64_t line;  // its line's top
    int64_t left, right, top, bottom;
  };
  bool Copyable(const RichTextCell* cell, int32_t surface_height) const;
  bool MoveKeptPieces(Canvas* s);
  void DrawCellOn(Canvas* s, RichTextCell* cell);
  void DetachAttached(Canvas* s);
  void PlaceRun(RichTextCell* from, RichTextCell* end, int32_t x, int32_t line_top, int32_t height);
  Pen LayoutSingleLine(Pen pen, RichTextCell* first);
  void LayoutAll();
  ScrollBarObject* MakeBar(bool vertical);
  void SyncBar(ScrollBarObject* bar, bool vertical);
  bool BarsDue() const;
  // Cell positions or looks changed in place.
  void ForgetDrawing();
  // The picture, animation and button item tags.
  int MakePictureItem(std::string_view list, bool animation);
  int MakeButtonItem(std::string_view list);
  bool RefuseImageName(const std::string& name);
  Canvas* SelectionLayer() const;
  bool HitCellHalf(RichTextCell* c, int32_t x, int32_t y, RichTextCell** answer) const;
  // The caret to the selection's start or end, the selection cleared; false
  // without a selection.
  bool CollapseSelection(bool to_start);
  // Where the caret stands for the cell, in scene pixels.
  void CaretPlace(const RichTextCell* cell, int32_t* x, int32_t* top, int32_t* height);

  Canvas* Face() const;
  Canvas* Surface() const;

  uint32_t face_id_ = 0;
  uint32_t surface_id_ = 0;
  uint32_t vbar_id_ = 0;
  uint32_t hbar_id_ = 0;
  bool vbar_shown_ = false;
  int bar_sync_depth_ = 0;  // UpdateScrollBars calls under way
  static constexpr int kMaxBarSyncDepth = 4;
  bool hbar_shown_ = false;
  bool in_bar_resize_ = false;
  uint32_t extra_id_ = 0;
  uint32_t selection_id_ = 0;
  bool selection_blank_ = true;  // the layer holds no highlight
  uint32_t caret_id_ = 0;
  bool created_ = false;

  uint32_t style_ = kDefaultStyle;
  uint32_t user_word_ = 0;
  int32_t max_lines_ = 1000;
  int32_t line_breaks_ = 0;
  int32_t cell_count_ = 0;
  int32_t char_bytes_ = 0;
  int32_t object_cells_ = 0;
  int32_t max_font_size_ = 1000;
  int32_t bottom_margin_ = 0;
  static constexpr double kDefaultLineSpacing = 0.2;
  double line_spacing_ = kDefaultLineSpacing;
  int32_t char_spacing_ = 0;

  int32_t text_width_ = 0;
  int32_t text_height_ = 0;
  int32_t offset_x_ = 0;
  int32_t offset_y_ = 0;
  int32_t create_width_ = 0;
  int32_t create_height_ = 0;

  int32_t origin_ = 0;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
  int32_t content_height_ = 0;
  int32_t content_width_ = 0;

  Pen pen_;
  int32_t line_height_ = 0;
  // First cell of the current (unfinished) line; null while it is empty.
  RichTextCell* line_first_ = nullptr;
  bool numbers_whole_ = false;
  // Where the last line search ended; lines never move up the chain.
  mutable RichTextCell* line_hint_ = nullptr;

  RichTextCell* first_ = nullptr;
  RichTextCell* last_ = nullptr;
  RichTextCell* caret_ = nullptr;
  RichTextCell* pending_first_ = nullptr;
  RichTextCell* pending_last_ = nullptr;
  int32_t pending_count_ = 0;

  RichTextCell* sel_start_ = nullptr;
  RichTextCell* sel_end_ = nullptr;
  ContentPoint anchor_;
  ContentPoint current_;
  bool selecting_ = false;
  uint32_t hovered_link_ = 0;
  // Only the first over-long picture name is logged.
  bool long_name_logged_ = false;

  RunAttributes run_;
  RichTextFont fonts_[kMaxFonts];
  int font_count_ = 0;
  // FindOrAddFont(run_.face), looked up at the first character after the
  // face or the table last changed; null until then.
  const RichTextFont* run_font_ = nullptr;

  MemoryPool pool_;
  std::map<const RichTextCell*, uint32_t> cell_objects_;
  std::vector<uint32_t> attached_;

  // Kept between redraws only so that they allocate once.
  std::vector<Piece> pieces_;
  std::vector<Move> moves_;
  // The surface's size and scroll when it was last drawn.
  int32_t cache_width_ = 0;
  int32_t cache_height_ = 0;
  int32_t cache_scroll_y_ = kCacheUnusable;
  int32_t cache_scroll_x_ = 0;
  // The last cell the last redraw visited, as (line top, x): cells up to it
  // in text order were drawn then, those after it were not.
  int32_t drawn_line_top_ = 0;
  int32_t drawn_x_ = 0;
  bool redraw_pending_ = false;
  uint32_t redraw_time_ = 0;
  int redraw_count_ = 0;
  int rendered_cells_ = 0;

  std::string back_image_;
};
