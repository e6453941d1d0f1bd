/*
 * Paints a list of players as equal-height rows on one canvas and runs the popup menu for the row
 * that was pressed. Create comes first, since without its canvas nothing can be drawn or hit.
 * AddRow only stores a row, and Redraw makes it visible. Mouse events from the canvas and clicks
 * from the menu reach OnEvent as codes, and pointer positions become row numbers through the same
 * picture height that places the rows. A press stores the selected row before the menu is touched,
 * because the menu's captions and its later actions read that number.
 */
#include "frame/ui/user_list/user_list_block.h"

#include <cstdio>
#include <cstring>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/board.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/board/popup_menu.h"
#include "frame/ui/user_list/user_list_services.h"
#include "platform/input/clipboard.h"

namespace {

// The canvas is created with this key and DrawRow erases with it, so both uses must keep the same
// value.
constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kWatchLineColour = 2906200;
constexpr const char* kAllowWatch = "允许旁观看牌";
constexpr const char* kForbidWatch = "禁止旁观看牌";

// The event carries the snapshot's address as an integer. The press and move handlers read it;
// menu clicks are built with 0 there.
const InputSnapshot* SnapshotOf(const EngineEvent* event) {
  return reinterpret_cast<const InputSnapshot*>(event->param2);
}

// The buffer holds 32 bytes, so size must not exceed that. The callers pass 10 or 12.
std::string Bounded(const char* text, int size) {
  char out[32] = {};
  CopyStringBounded(text, out, size);
  return out;
}

// Fetched again for each use because another services object may be installed. The result can be
// null.
const CTableStateModel* Table() { return GetUserListServices().GetTable(); }

}  // namespace

// The height of frame 0 is the row pitch for both drawing and hit testing. It is 0 while the
// picture is missing, and RowAt then finds no row.
int32_t UserListBlock::RowHeight(EngineObject* any) {
  ImageDesc d;
  any->GetImageDesc(&d, "UserListBlock", 0);
  return d.image ? d.height : 0;
}

PopupMenu* UserListBlock::GetMenu() { return FindObjectAs<PopupMenu>(menu_id_); }

void UserListBlock::Create(int32_t width, int32_t height) {
  SetSize(width, height);
  auto* face = dynamic_cast<Canvas*>(NewCanvas(width, height, kKey));
  if (!face) return;
  face->SetTextColour(0, 1.0);
  SetFace(face, LINK_FACE_DEFAULT);
  // The canvas gets the raw mouse events and passes them on under the codes that OnEvent switches
  // on.
  face->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), kLeftPress, 0, 0);
  face->RouteEvent(EVENT_RBUTTON_DOWN, GetID(), kRightPress, 0, 0);
  face->RouteEvent(EVENT_MOUSE_MOVE, GetID(), kPointerMoved, 0, 0);
  face->RouteEvent(EVENT_MOUSE_LEAVE, GetID(), kPointerLeft, 0, 0);
  SetInputEnabled(1);
}

// Row backgrounds take their width from the canvas when drawn, and no row is drawn here, so a new
// width shows in them after the next Redraw.
void UserListBlock::Resize(int32_t width, int32_t height) {
  SetSize(width, height);
  if (Canvas* face = GetCanvas()) {
    face->Resize(width, height);
    face->SetSize(width, height);
    face->Refresh();
  }
  Refresh();
}

void UserListBlock::CreateMenu() {
  if (GetMenu()) return;
  auto* menu = new PopupMenu;
  Register(menu);
  menu->Create(162, 30, 12, 0xF0F0F0);
  menu->SetInputEnabled(1);
  menu->SetZ(GetZ() + 100);
  menu_id_ = menu->GetID();
  struct Entry {
    const char* text;
    uint32_t code;
    int bold, separator;
  };
  // The order must match MenuEntry, because FillMenu finds entries by number: kEntryWatch is 5,
  // the sixth line here. The player, silver, score and level entries get their captions from
  // FillMenu, and a click on them just hides the menu.
  const Entry entries[] = {
      {"", kHideMenu, 0, 1},           {"查看详细", kDetails, 1, 1},   {"", kHideMenu, 0, 0},
      {"", kHideMenu, 0, 0},           {"", kHideMenu, 0, 1},          {kAllowWatch, kToggleWatch, 1, 0},
      {"呼叫玩家", kCallPlayer, 1, 0}, {"复制玩家名", kCopyName, 1, 0},
  };
  for (const Entry& e : entries) {
    EngineEvent click{GetID(), e.code, 0, 0};
    menu->AddItem(e.text, &click, 0, e.bold);
    if (e.separator) menu->AddSeparator();
  }
  menu->Hide();
  selected_row_ = -1;
}

// The index is stored unchecked; the press handlers pass player rows only, and later readers test
// the range again.
void UserListBlock::SelectRow(int index) {
  selected_row_ = index;
  PlaySound("SndSelectBlock", 1, nullptr);
}

// Both indexes point into rows_ and must go with it, or they would mark a different player in the
// next list. The watch permissions are keyed by user id and stay.
void UserListBlock::ClearRows() {
  selected_row_ = hover_row_ = -1;
  rows_.clear();
}

int UserListBlock::AddRow(const UserListRow& row) {
  rows_.push_back(row);
  return GetRowCount();
}

void UserListBlock::Redraw() {
  Canvas* face = GetCanvas();
  if (!face) return;
  face->Clear();
  for (int i = 0; i < GetRowCount(); ++i) DrawRow(i);
  face->Refresh();
}

void UserListBlock::DrawRow(int index) {
  Canvas* c = GetCanvas();
  if (!c || !IsRow(index)) return;
  const UserListRow& row = rows_[size_t(index)];
  const int32_t row_h = RowHeight(this), w = c->GetWidth(), y0 = row_h * index;
  // Wipes the row's own band first, so that a row repainted alone shows nothing of its former
  // state. With a height of 30, row 2 covers y 60 to 89.
  if (row_h > 0) {
    c->SetTextColour(kKey, 1.0);  // the key: transparent
    c->DrawRect(0, y0, w - 1, y0 + row_h - 1, 1);
  }
  c->SetTextColour(GetUserListServices().GetTextColour(), 1.0);
  ImageDesc back;
  // Frame 0 is the highlight. Otherwise stripe 1 gives frame 2 and stripe 2 gives frame 1.
  GetImageDesc(&back, "UserListBlock", row.hover == 1 ? 0 : row.stripe % 2 + 1);
  if (back.image) c->DrawImage(&back, 0, y0, w, row_h, 0, 1.0);
  const PlayerRecord& p = row.player;
  // Filler rows end here with just their background.
  if (p.user_id <= 0 || !columns_) {
    c->Refresh();
    return;
  }
  const CTableStateModel* table = Table();
  const bool own = table && p.user_id == table->GetMyUserId();
  c->SetFont(12, own ? 700 : 400, "宋体");
  int32_t x = 0;
  for (const UserListColumn& col : *columns_) {
    std::string text;
    switch (col.kind) {
      case 0: {
        if (p.look_on) {
          ImageDesc d;
          GetImageDesc(&d, "bit_LookOn", 0);
          // Centres the picture in a box 32 wide and 30 high: one 20 wide starts 6 pixels into the
          // box, at x + 7.
          if (d.image) c->DrawImage(&d, x + 1 + (32 - d.width) / 2, y0 + 3 + (30 - d.height) / 2, d.width,
                                    d.height, 0, 1.0);
        } else {
          // A copy: the shared record of the portrait keeps its own height.
          ImageDesc d;
          GetImageDesc(&d, GetPortraitImage(p.character_id, 1).c_str(), 0);
          d.height = 30;
          if (d.image) c->DrawImage(&d, x + 1, y0 + 1, 32, 30, 0, 1.0);
        }
        // Drawn directly, right of the picture, so text stays empty and the common drawing below
        // is skipped.
        c->DrawPlainText(x + 34, y0 + 12, FieldText(p.name).c_str());
        break;
      }
      case 1: text = std::to_string(p.score); break;
      case 2: text = std::to_string(p.silver); break;
      case 3: text = Bounded(FieldText(p.level_name).c_str(), 10); break;
      case 4: text = Bounded(GetWealthTitle(p.silver).c_str(), 10); break;
      case 5:
        // Only a watched chair 0..7 names a seated player.
        if (p.look_on && table && p.chair >= 0 && p.chair < kMaxChairs)
          if (const PlayerRecord* watched = table->GetChairPlayer(p.chair))
            text = Bounded(FieldText(watched->name).c_str(), 10);
        break;
      case 7: text = Bounded(FieldText(p.nickname).c_str(), 12); break;
      case 8: text = p.sex == 1 ? "美女" : p.sex == 0 ? "帅哥" : ""; break;
      default: break;
    }
    if (!text.empty()) c->DrawPlainText(x + 4, y0 + 12, text.c_str());
    // Advances even when the cell was blank or its kind has no case, which keeps later columns in
    // line. After widths 100 and 50 the third column starts at 150.
    x += col.width;
  }
  c->Refresh();
}

// Tests the visible area first, then converts to canvas coordinates and divides by the row height.
// With the canvas top at 100 and rows 30 high, y 165 becomes 65 and gives row 2.
int UserListBlock::RowAt(int32_t x, int32_t y) {
  Canvas* face = GetCanvas();
  if (!face) return -1;
  Rect clip;
  GetClipRect(&clip);
  // A clip rectangle without width sets no limit. The right and bottom edges lie outside.
  if (clip.right > clip.left && (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)) return -1;
  const int32_t lx = TruncToInt(x - face->GetLeft()), ly = TruncToInt(y - face->GetTop());
  if (lx < 0 || lx >= face->GetWidth() || ly < 0 || ly >= face->GetHeight()) return -1;
  const int32_t row_h = RowHeight(this);
  if (row_h <= 0) return -1;
  const int i = ly / row_h;
  return IsRow(i) ? i : -1;
}

int UserListBlock::RowAtPointer(const EngineEvent* event) {
  const InputSnapshot* s = SnapshotOf(event);
  return s ? RowAt(s->pointer_x, s->pointer_y) : -1;
}

std::string UserListBlock::GetRowName(int index) const {
  return IsRow(index) ? FieldText(rows_[size_t(index)].player.name) : std::string();
}
// Returns 0 for a missing row, so the menu actions reject both that and a filler row with one
// test, u <= 0.
int UserListBlock::GetRowUserId(int index) const { return IsRow(index) ? rows_[size_t(index)].player.user_id : 0; }
int UserListBlock::GetRowPortrait(int index) const {
  return IsRow(index) ? rows_[size_t(index)].player.character_id : 0;
}
int UserListBlock::GetRowSilver(int index) const { return IsRow(index) ? rows_[size_t(index)].player.silver : 0; }
int UserListBlock::GetRowScore(int index) const { return IsRow(index) ? rows_[size_t(index)].player.score : 0; }
std::string UserListBlock::GetRowLevelName(int index) const {
  return IsRow(index) ? FieldText(rows_[size_t(index)].player.level_name) : std::string();
}

// Repaints just the two rows that change. Over a filler row or outside the rows the old highlight
// stays until the pointer leaves the canvas.
void UserListBlock::OnPointerMoved(const EngineEvent* event) {
  const int i = RowAtPointer(event);
  if (!IsPlayerRow(i) || i == hover_row_) return;
  if (IsRow(hover_row_)) {
    rows_[size_t(hover_row_)].hover = 0;
    DrawRow(hover_row_);
  }
  hover_row_ = i;
  rows_[size_t(i)].hover = 1;
  DrawRow(i);
}

void UserListBlock::OnPointerLeft() {
  if (!IsRow(hover_row_)) return;
  rows_[size_t(hover_row_)].hover = 0;
  DrawRow(hover_row_);
  hover_row_ = -1;
}

void UserListBlock::ShowMenu(int show, int32_t x, int32_t y) {
  PopupMenu* menu = GetMenu();
  if (!menu) return;
  if (!show) {
    menu->Hide();
    menu->Refresh();
    return;
  }
  SetFocus(menu->GetID());
  const double mw = menu->GetWidth(), mh = menu->GetHeight();
  double cx, cy;
  // Works out the menu's centre, so that its corner lands one pixel right of and below the
  // pointer: x 200 and width 162 give 200 + 1 + 81 = 282.
  if (x >= 0 && y >= 0) {
    cx = TruncToInt(x + 1 + (TruncToInt(mw) + 1) / 2);
    cy = TruncToInt(y + 1 + (TruncToInt(mh) + 1) / 2);
    if (auto* layer = dynamic_cast<Board*>(FindObjectByName("SubSystem"))) {
      Rect r;
      layer->GetRect(&r);
      // Pulls the centre back so the menu ends at the layer's edge. With the edge at 250 and width
      // 162, 282 becomes 169.
      if (r.right > 0 && r.right - mw / 2 < cx) cx = r.right - mw / 2;
      if (r.bottom > 0 && r.bottom - mh / 2 < cy) cy = r.bottom - mh / 2;
    }
  } else {
    cx = GetRight() - 10;
    cy = GetTop() + mh / 2;
  }
  menu->MoveTo(cx, cy);
  menu->Show();
  menu->Refresh();
  // Refilled at each showing, since what may be offered depends on the table's present state.
  FillMenu();
}

void UserListBlock::FillMenu() {
  PopupMenu* menu = GetMenu();
  if (!menu || !IsRow(selected_row_)) return;
  const PlayerRecord& p = rows_[size_t(selected_row_)].player;
  const CTableStateModel* table = Table();
  auto entry = [&](int i) { return menu->GetPopupItem(i); };
  if (PopupMenuItem* item = entry(kEntryPlayer)) {
    ImageDesc d;
    GetImageDesc(&d, GetPortraitImage(p.character_id, 1).c_str(), 0);
    d.top += 1;
    d.height = 30;
    item->SetIcon(d);
    item->SetCaption(FieldText(p.name).c_str());
  }
  char line[64];
  // Both formatted lines share one buffer. Each is copied into its string before the next entry is
  // evaluated, as a braced list runs left to right.
  const std::pair<int, std::string> lines[] = {
      {kEntrySilver, (std::snprintf(line, sizeof line, "银子：%d两", p.silver), line)},
      {kEntryScore, (std::snprintf(line, sizeof line, "积分：%d分", p.score), line)},
      {kEntryLevel, "级别：" + FieldText(p.level_name)},
  };
  for (const auto& [i, text] : lines)
    if (PopupMenuItem* item = entry(i)) item->SetCaption(text.c_str());

  // Without a table these defaults disable both the call and the watch entry.
  const int look_on = table ? table->IsLookOn() : 1;
  const int chair = table ? table->GetChairOfUser(p.user_id) : -1;
  const bool looker = table && table->IsLookerOnUser(p.user_id);
  // The chair test precedes the read of table, which is null only when chair is -1.
  if (PopupMenuItem* item = entry(kEntryCall))
    item->Enable(!look_on && chair != -1 && (chair != table->GetMyChairNo() || looker));
  if (PopupMenuItem* item = entry(kEntryWatch)) {
    const bool offer = table && table->IsGamePlaying() && looker && !look_on && p.chair == table->GetMyChairNo();
    // The caption names what a click would do, so a looker-on already allowed gets the forbidding
    // text.
    item->SetCaption(offer && IsWatchAllowed(p.user_id) ? kForbidWatch : kAllowWatch);
    item->Enable(offer ? 1 : 0);
  }
  if (PopupMenuItem* item = entry(kEntryCopy)) item->DrawState(PopupMenuItem::kStateNormal);
}

void UserListBlock::ShowSelectedDetails() {
  ShowMenu(0, 0, 0);
  if (!IsPlayerRow(selected_row_)) return;
  if (GameFrameBoard* board = GetFrameServices().GetFrameBoard()) board->ShowUserDetails(GetRowUserId(selected_row_), 1);
}

void UserListBlock::CallSelectedPlayer() {
  ShowMenu(0, 0, 0);
  const int u = GetRowUserId(selected_row_);
  const CTableStateModel* table = Table();
  // Tested again because the player may have left the chair while the menu was open.
  if (u <= 0 || !table || table->GetChairOfUser(u) == -1 || table->IsRandomTableRoom()) return;
  PlaySound("SndFa", 1, nullptr);
  UserListServices& services = GetUserListServices();
  (void)services.CallPlayer(u);
  // Ten 32-bit values: own user id, room, table and chair, then the called player's id and chair,
  // then four zeros. The reader of the record depends on this order.
  const int32_t record[10] = {table->GetMyUserId(), table->GetRoomId(), table->GetMyTableNo(),
                              table->GetMyChairNo(), u, table->GetChairOfUser(u), 0, 0, 0, 0};
  services.ShowOwnCall(record, sizeof record);
}

void UserListBlock::ToggleSelectedWatch() {
  ShowMenu(0, 0, 0);
  const int u = GetRowUserId(selected_row_);
  const CTableStateModel* table = Table();
  if (u <= 0 || !table || !table->IsLookerOnUser(u)) return;
  const int allow = IsWatchAllowed(u) ? 0 : 1;
  UserListServices& services = GetUserListServices();
  // The set changes only after the request reports success, so the next caption matches what was
  // requested.
  if (!services.SetWatchCardsAllowed(u, allow)) return;
  if (allow) {
    watch_allowed_.insert(u);
  } else {
    watch_allowed_.erase(u);
  }
  char line[256];
  // The line is mark-up, so both names are neutralised to keep their characters from being read as
  // tags. Text beyond 255 bytes is cut.
  std::snprintf(line, sizeof line, " <c=%d>%s%s%s看牌 \r\n", static_cast<int>(kWatchLineColour),
                NeutraliseChatText(table->GetUserName(table->GetMyUserId())).c_str(), allow ? "允许" : "禁止",
                NeutraliseChatText(table->GetUserName(u)).c_str());
  services.ShowSystemMessage(line);
}

void UserListBlock::CopySelectedName() {
  if (IsPlayerRow(selected_row_)) plat::SetClipboardText(GetRowName(selected_row_));
  ShowMenu(0, 0, 0);
}

int UserListBlock::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case kLeftPress: {
      const int i = RowAtPointer(event);
      if (IsPlayerRow(i)) {
        SelectRow(i);
        ShowMenu(0, 0, 0);
        // Addresses the player in the chat line.
        if (auto* bar = dynamic_cast<InputBar*>(FindObjectByName(InputBar::kName)))
          bar->AppendInput((GetRowName(i) + "，").c_str());
      }
      return 1;
    }
    case kRightPress: {
      const int i = RowAtPointer(event);
      if (IsPlayerRow(i)) {
        SelectRow(i);
        // Not null here: RowAtPointer gives -1 without a snapshot, and that is no player row.
        const InputSnapshot* s = SnapshotOf(event);
        ShowMenu(1, s->pointer_x, s->pointer_y);
      }
      return 1;
    }
    case kCopyName: CopySelectedName(); return 1;
    case kDetails: ShowSelectedDetails(); return 1;
    case kCallPlayer: CallSelectedPlayer(); return 1;
    case kToggleWatch: ToggleSelectedWatch(); return 1;
    case kPointerLeft: OnPointerLeft(); return 1;
    case kPointerMoved: OnPointerMoved(event); return 1;
    case kHideMenu:
      if (PopupMenu* menu = GetMenu(); menu && menu->IsShown()) ShowMenu(0, 0, 0);
      return 1;
    default:
      return GameObject::OnEvent(event);
  }
}
