/*
 * Shows the people at a table as rows under a header, with two scroll bars, and keeps each part by
 * object id. Columns must be added before Build, which creates the parts and calls Arrange;
 * Arrange lays them out from the bar's own rectangle and then has the header and rows drawn again.
 * The step methods do not move the rows: they set a position on a scroll bar and notify, and the
 * value-changed event leads to OnScrolled, which moves the rows and, sideways, the header. The
 * content width is shared by columns, header and rows.
 */
#include "frame/ui/user_list/user_list_bar.h"

#include <algorithm>
#include <tuple>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/side_panel/list_scroll_bar.h"
#include "frame/ui/user_list/user_list_services.h"
#include "net/qrx_log.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;
// The scroll bars ride on the rows block: moves and showing, not its clip.
constexpr uint32_t kBarLinks = 0x180021;

// A null name is looked up as an empty one. Callers that depend on the picture test `image` or the
// height of the result.
ImageDesc Image(EngineObject* any, const char* name) {
  ImageDesc d;
  any->GetImageDesc(&d, name ? name : "", 0);
  return d;
}

// MoveTo takes the centre of an object, so half the size is added. An object of 200 by 40 at left
// 10, top 20 goes to (110, 40). The size must therefore be final before the call.
void PlaceTopLeft(GameObject* o, double left, double top) {
  o->MoveTo(left + o->GetWidth() / 2, top + o->GetHeight() / 2);
}

}  // namespace

// Each getter looks its object up by id on every call and can give null, for instance before
// Build, so callers test the result.
Canvas* UserListBar::GetHeader() { return FindObjectAs<Canvas>(header_id_); }
Canvas* UserListBar::GetStrip() { return FindObjectAs<Canvas>(strip_id_); }
Canvas* UserListBar::GetCorner() { return FindObjectAs<Canvas>(corner_id_); }
ListScrollBar* UserListBar::GetHorizontalBar() { return FindObjectAs<ListScrollBar>(horizontal_id_); }
ListScrollBar* UserListBar::GetVerticalBar() { return FindObjectAs<ListScrollBar>(vertical_id_); }
UserListBlock* UserListBar::GetRowsBlock() { return FindObjectAs<UserListBlock>(rows_id_); }

void UserListBar::OnCreate() { SetName(kName); }

// Read from the header picture, not from the header canvas, so the layout has a height even when
// the canvas is absent.
int32_t UserListBar::HeaderHeight() { return Image(this, "SystemUserListBar").height; }

// Returns the new number of columns, so the first one added gives 1. Widths of 80 and 120 make a
// content width of 200.
int UserListBar::AddColumnRecord(const UserListColumn& column) {
  columns_.push_back(column);
  content_width_ += column.width;
  return static_cast<int>(columns_.size());
}

int UserListBar::AddColumn(int32_t kind, int32_t width, const char* title, int32_t extra1, int32_t extra2,
                           int32_t extra3) {
  return AddColumnRecord(UserListColumn{kind, width, title, extra1, extra2, extra3});
}

int UserListBar::GetRowCount() {
  const CTableStateModel* table = GetUserListServices().GetTable();
  int n = 0;
  if (table) {
    for (int chair = 0; chair < kMaxChairs; ++chair) n += table->IsChairTaken(chair) ? 1 : 0;
    for (int slot = 0; slot < kMaxLookersOn; ++slot) {
      const PlayerRecord* p = table->GetLookerOn(slot);
      n += p && p->user_id != 0 ? 1 : 0;
    }
  }
  // Four chairs with two players and one looker-on count 3 and give 7. Build uses this for the
  // first height only; RefreshRows counts what it really adds and resizes the block.
  return std::max(n, GetUserListServices().GetChairCount() + 3);
}

// Reads five consecutive string parameters from first_param: track, thumb, pattern, then the
// buttons for backward and forward. Build passes 22 for the vertical bar, using 22 to 26, and 27
// for the horizontal one, using 27 to 31.
ListScrollBar* UserListBar::MakeBar(int orientation, int first_param) {
  auto* bar = new ListScrollBar;
  Register(bar);
  const bool vertical = orientation == ListScrollBar::kVertical;
  const ImageDesc track = Image(this, GetStringParam(first_param));
  if (vertical) {
    // The track picture fixes the thickness. The length of 100 is provisional until Arrange sets
    // the real one.
    bar->Create(GetID(), track.width, 100, orientation, 0);
  } else {
    bar->Create(GetID(), 100, track.height, orientation, 0);
  }
  bar->SetTrackImage(track);
  bar->SetThumbImage(Image(this, GetStringParam(first_param + 1)));
  bar->SetPattern(Image(this, GetStringParam(first_param + 2)));
  if (vertical) {
    bar->CreateUpButton(Image(this, GetStringParam(first_param + 3)));
    bar->CreateDownButton(Image(this, GetStringParam(first_param + 4)));
  } else {
    bar->CreateLeftButton(Image(this, GetStringParam(first_param + 3)));
    bar->CreateRightButton(Image(this, GetStringParam(first_param + 4)));
  }
  return bar;
}

void UserListBar::Build() {
  // Makes a second call harmless: once the rows block exists nothing is created again.
  if (!IsRegistered() || GetRowsBlock()) return;
  const ImageDesc header = Image(this, "SystemUserListBar");
  // Tested before anything is created, so a failed Build leaves no parts behind and can be called
  // again later.
  if (!header.image) {
    QrxLog("user list: the header image SystemUserListBar is missing");
    return;
  }
  const int32_t row_h = UserListBlock::RowHeight(this);

  auto* rows = new UserListBlock;
  Register(rows);
  rows_id_ = rows->GetID();
  rows->Create(content_width_, row_h * GetRowCount());
  rows->SetColumns(&columns_);
  rows->CreateMenu();
  rows->SetZ(GetZ() + 0.005);
  rows->Show();
  rows->Refresh();

  if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(content_width_, header.height, kKey))) {
    header_id_ = canvas->GetID();
    canvas->SetZ(GetZ() + 0.005);
    canvas->Show();
    canvas->Refresh();
    canvas->SetInputEnabled(1);
    // The wheel over the header, and below over the rows, arrives at this object as the same event
    // codes the scroll buttons use, so OnEvent needs no wheel cases.
    canvas->RouteEvent(EVENT_WHEEL_UP, GetID(), EVENT_SCROLL_BUTTON_A, 0, 0);
    canvas->RouteEvent(EVENT_WHEEL_DOWN, GetID(), EVENT_SCROLL_BUTTON_B, 0, 0);
  }

  ListScrollBar* horizontal = MakeBar(ListScrollBar::kHorizontal, 27);
  ListScrollBar* vertical = MakeBar(ListScrollBar::kVertical, 22);
  horizontal_id_ = horizontal->GetID();
  vertical_id_ = vertical->GetID();
  rows->AddChild(horizontal, kBarLinks);
  rows->AddChild(vertical, kBarLinks);
  // The block was first shown before it had the bars as children; showing it again takes them
  // along through kBarLinks.
  rows->Show();
  rows->Refresh();

  // Measured from the finished bars, so MakeBar has to come first. The strip sits above the
  // vertical bar and the corner where both bars meet.
  const int32_t vw = TruncToInt(vertical->GetWidth()), hh = TruncToInt(horizontal->GetHeight());
  const int32_t strip_h = Image(this, GetStringParam(22)).height;
  for (auto [id, w, h] : {std::tuple<uint32_t*, int32_t, int32_t>{&strip_id_, vw, strip_h},
                          std::tuple<uint32_t*, int32_t, int32_t>{&corner_id_, vw, hh}}) {
    // A missing picture can give a size of 0; the canvas is made at least one pixel each way.
    if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(std::max(w, 1), std::max(h, 1), kKey))) {
      *id = canvas->GetID();
      canvas->SetZ(GetZ() + 0.001);
      canvas->Show();
      canvas->Refresh();
    }
  }
  rows->RouteEvent(EVENT_WHEEL_UP, GetID(), EVENT_SCROLL_BUTTON_A, 0, 0);
  rows->RouteEvent(EVENT_WHEEL_DOWN, GetID(), EVENT_SCROLL_BUTTON_B, 0, 0);
  Arrange();
}

// Puts the rows at the unscrolled position inside the area left free by the header and bars. Both
// callers notify the scroll bars afterwards, which brings the scrolled position back.
void UserListBar::PlaceRowsBlock() {
  UserListBlock* rows = GetRowsBlock();
  ListScrollBar* horizontal = GetHorizontalBar();
  ListScrollBar* vertical = GetVerticalBar();
  if (!rows || !horizontal || !vertical) return;
  const int32_t l = TruncToInt(GetLeft()), t = TruncToInt(GetTop()), r = TruncToInt(GetRight()),
                b = TruncToInt(GetBottom()), hdr = HeaderHeight();
  rows->SetClipRect(l, t + hdr, TruncToInt(r - vertical->GetWidth()), TruncToInt(b - horizontal->GetHeight()));
  PlaceTopLeft(rows, l, t + hdr);
}

void UserListBar::Arrange() {
  const double w = GetWidth(), h = GetHeight();
  if (w < 0) return;
  const double l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom();
  const int32_t hdr = HeaderHeight();
  Canvas* header = GetHeader();
  Canvas* strip = GetStrip();
  if (header && strip) {
    // Widens the content when the view is wider than the columns: width 500 with a strip of 16 and
    // columns of 400 gives 484. It is not narrowed again when the bar shrinks.
    if (w - strip->GetWidth() > content_width_) {
      content_width_ = TruncToInt(w - strip->GetWidth());
      header->Resize(content_width_, header->GetHeight());
      header->SetSize(content_width_, header->GetHeight());
    }
    header->SetClipRect(TruncToInt(l), TruncToInt(t), TruncToInt(r), TruncToInt(t + hdr));
    PlaceTopLeft(header, l, t);
    strip->MoveTo(r - strip->GetWidth() / 2, t + strip->GetHeight() / 2);
  }
  UserListBlock* rows = GetRowsBlock();
  ListScrollBar* horizontal = GetHorizontalBar();
  ListScrollBar* vertical = GetVerticalBar();
  if (rows && horizontal && vertical) {
    PlaceRowsBlock();
    // The visible width is the horizontal bar's length and also its page, measured against the
    // full width of the rows.
    const int32_t view_w = TruncToInt(w - vertical->GetWidth());
    horizontal->SetSize(view_w, horizontal->GetHeight());
    horizontal->MoveTo(l + view_w / 2, b - horizontal->GetHeight() / 2);
    horizontal->SetRange(horizontal->GetPosition(), view_w, rows->GetWidth(), -1);
    horizontal->Notify();
    // The header and the horizontal bar both take from the height: 300 with a header of 24 and a
    // bar of 16 leaves 260 for the rows.
    const int32_t view_h = TruncToInt(h - hdr - horizontal->GetHeight());
    vertical->SetSize(vertical->GetWidth(), view_h);
    vertical->MoveTo(r - vertical->GetWidth() / 2, t + hdr + view_h / 2);
    vertical->SetRange(vertical->GetPosition(), view_h, rows->GetHeight(), -1);
    vertical->Notify();
  }
  if (Canvas* corner = GetCorner()) corner->MoveTo(r - corner->GetWidth() / 2, b - corner->GetHeight() / 2);
  DrawHeader();
  // Comes last because it resizes the block to the content width settled above and then sets both
  // scroll ranges again from the new size.
  RefreshRows();
}

void UserListBar::DrawHeader() {
  Canvas* header = GetHeader();
  if (!header) return;
  header->Clear();
  header->SetTextColour(GetUserListServices().GetHeaderColour(), 1.0);
  header->SetFont(12, 400, "宋体");
  const ImageDesc back = Image(this, "SystemUserListBar");
  if (back.image) header->DrawImage(&back, 0, 0, back.width, back.height, 0, 1.0);
  const ImageDesc divide = Image(this, "SystemDivide");
  int32_t x = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const UserListColumn& c = columns_[i];
    if (i == 0) {
      if (c.title) header->DrawText(3, 3, c.title);
    } else {
      // Later columns begin with a divider at their left edge and the title 4 pixels on. After a
      // first column of 80 the divider is at 80 and the title at 84.
      if (divide.image) header->DrawImage(&divide, x, 2, divide.width, divide.height, 0, 1.0);
      if (c.title) header->DrawText(x + 4, 3, c.title);
    }
    // Advances for a column without a title too, so the following ones stay above their cells.
    x += c.width;
  }
  header->Refresh();
  if (Canvas* strip = GetStrip()) {
    strip->Clear();
    if (back.image) strip->DrawImage(&back, 0, 0, back.width, back.height, 0, 1.0);
    strip->Refresh();
  }
  const ImageDesc corner_image = Image(this, "滚动角");
  if (Canvas* corner = GetCorner(); corner && corner_image.height > 0) {
    corner->Clear();
    corner->DrawImage(&corner_image, 0, 0, corner_image.width, corner_image.height, 0, 1.0);
    corner->Refresh();
  }
}

// Rebuilds the list from nothing: seated players, lookers-on, then empty rows up to the chair
// count plus 3. Without a table only the empty rows remain.
void UserListBar::RefreshRows() {
  UserListBlock* rows = GetRowsBlock();
  if (!rows) return;
  rows->ClearRows();
  UserListServices& services = GetUserListServices();
  const CTableStateModel* table = services.GetTable();
  int n = 0;
  auto add = [&](const PlayerRecord* p) {
    UserListRow row{};
    if (p) row.player = *p;
    // Alternates 1, 2, 1 by position in the list, so skipped chairs do not break the pattern and
    // filler rows continue it.
    row.stripe = n % 2 + 1;
    rows->AddRow(row);
    ++n;
  };
  if (table) {
    // A player in a random-table room sees no other seated player.
    const bool only_own = table->IsRandomTableRoom() && !table->IsLookOn();
    for (int chair = 0; chair < kMaxChairs; ++chair) {
      if (!table->IsChairTaken(chair)) continue;
      const PlayerRecord* p = table->GetChairPlayer(chair);
      // A chair can be taken without a player record; it is skipped. The own-player limit applies
      // to chairs only, and lookers-on are listed below in any room.
      if (!p || (only_own && p->user_id != table->GetMyUserId())) continue;
      add(p);
    }
    for (int slot = 0; slot < kMaxLookersOn; ++slot) {
      const PlayerRecord* p = table->GetLookerOn(slot);
      if (p && p->user_id != 0) add(p);
    }
  }
  while (n < services.GetChairCount() + 3) add(nullptr);

  // Here n includes the filler rows: 7 rows of 20 pixels make 140. The resize precedes
  // PlaceRowsBlock, which computes the centre from the size.
  rows->Resize(content_width_, UserListBlock::RowHeight(this) * n);
  PlaceRowsBlock();
  rows->Refresh();
  const int32_t hdr = HeaderHeight();
  ListScrollBar* horizontal = GetHorizontalBar();
  ListScrollBar* vertical = GetVerticalBar();
  if (horizontal && vertical) {
    // Keeps the current position while page and total change with the new row count.
    vertical->SetRange(vertical->GetPosition(), GetHeight() - hdr - horizontal->GetHeight(), rows->GetHeight(), -1);
    vertical->Notify();
    horizontal->SetRange(horizontal->GetPosition(), GetWidth() - vertical->GetWidth(), rows->GetWidth(), -1);
    horizontal->Notify();
  }
  rows->Redraw();
}

void UserListBar::OnScrolled(const double* values, int orientation) {
  UserListBlock* rows = GetRowsBlock();
  if (!rows || !values) return;
  const double position = values[0];
  if (orientation == ListScrollBar::kHorizontal) {
    // The centre is the left edge minus the scroll position plus half the width: left 100,
    // position 30 and width 600 give 370. The header gets the same shift so that titles stay above
    // their columns.
    rows->MoveTo(GetLeft() - position + rows->GetWidth() / 2, rows->GetY());
    if (Canvas* header = GetHeader()) {
      header->MoveTo(GetLeft() - position + header->GetWidth() / 2, header->GetY());
      header->Refresh();
    }
  } else {
    // Position 0 puts the first row directly under the header. Only y changes, and the header
    // stays where it is.
    rows->MoveTo(rows->GetX(), GetTop() + HeaderHeight() - position + rows->GetHeight() / 2);
  }
  rows->Refresh();
}

void UserListBar::ScrollLeft() {
  ListScrollBar* bar = GetHorizontalBar();
  UserListBlock* rows = GetRowsBlock();
  if (!bar || !rows) return;
  // Limited at 0, so from position 6 a step ends at 0. When nothing changes the method returns
  // without notifying.
  const int32_t p = std::max(bar->GetPosition() - 10, 0);
  if (p == bar->GetPosition()) return;
  bar->SetRange(p, GetWidth(), rows->GetWidth(), -1);
  bar->Notify();
}

void UserListBar::ScrollRight() {
  ListScrollBar* bar = GetHorizontalBar();
  UserListBlock* rows = GetRowsBlock();
  if (!bar || !rows) return;
  // Limited at the bar's maximum: 95 with a maximum of 100 goes to 100, and the next call does
  // nothing.
  const int32_t p = std::min(bar->GetPosition() + 10, bar->GetMaxPosition());
  if (p == bar->GetPosition()) return;
  bar->SetRange(p, GetWidth(), rows->GetWidth(), -1);
  bar->Notify();
}

void UserListBar::ScrollUp() {
  ListScrollBar* bar = GetVerticalBar();
  UserListBlock* rows = GetRowsBlock();
  if (!bar || !rows) return;
  // A step is one row height, so from 30 with rows of 20 it goes to 10 and then to 0.
  const int32_t p = std::max(bar->GetPosition() - UserListBlock::RowHeight(this), 0);
  if (p == bar->GetPosition()) return;
  bar->SetRange(p, bar->GetTotalLength(), rows->GetHeight(), -1);
  bar->Notify();
}

void UserListBar::ScrollDown() {
  ListScrollBar* bar = GetVerticalBar();
  UserListBlock* rows = GetRowsBlock();
  if (!bar || !rows) return;
  const int32_t p = std::min(bar->GetPosition() + UserListBlock::RowHeight(this), bar->GetMaxPosition());
  if (p == bar->GetPosition()) return;
  bar->SetRange(p, bar->GetTotalLength(), rows->GetHeight(), -1);
  bar->Notify();
}

int UserListBar::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case kRefreshRows: RefreshRows(); return 1;
    case kReload:
      // Forgets the watch permissions and still hands the event to the base class, unlike
      // kRefreshRows, which ends here.
      if (UserListBlock* rows = GetRowsBlock()) rows->ClearWatchAllowed();
      return GameObject::OnEvent(event);
    case EVENT_VALUE_CHANGED:
      // param1 carries the address of the values and param2 the orientation; the array has to stay
      // valid until OnScrolled returns.
      OnScrolled(reinterpret_cast<const double*>(event->param1), static_cast<int>(event->param2));
      return 1;
    case EVENT_SCROLL_BUTTON_D: ScrollRight(); return 1;
    case EVENT_SCROLL_BUTTON_C: ScrollLeft(); return 1;
    case EVENT_SCROLL_BUTTON_A: ScrollUp(); return 1;
    case EVENT_SCROLL_BUTTON_B: ScrollDown(); return 1;
    default: return GameObject::OnEvent(event);
  }
}
