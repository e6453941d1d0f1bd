/*
 * Implements the standings rows and the view that holds them. A row paints itself on its own
 * canvas and has the canvas send mouse input to the view as events carrying the row's id. The view
 * turns that id back into an object on arrival, then moves the selection, opens or hides the menu,
 * or acts on the selected player. Selection, menu and menu items are likewise kept as ids and
 * looked up at each use, so the code has to cope with a lookup that finds nothing. Clear must run
 * before the rows are rebuilt, as it destroys the old ones and drops the selection.
 */
#include "frame/ui/match/match_list_view.h"

#include <cstring>
#include <vector>

#include "engine/core/util/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_cell.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/user_list/user_list_services.h"
#include "platform/input/clipboard.h"

namespace {

constexpr uint32_t kRowKey = 0xFF00FF;
constexpr uint32_t kHighlightColour = 0x407382, kRowTextColour = 0x415928;
constexpr int32_t kMenuWidth = 102, kMenuHeight = 92;
constexpr int32_t kItemWidth = 100, kItemHeight = 30;
constexpr uint32_t kMenuKey = 0xFFFFFF, kMenuBorder = 0xE7BFC8;

}  // namespace

// ---- Rows

void MatchListBlock::Init(uint32_t view_id, int32_t width, int32_t height, const MatchStandingRow& row, int style) {
  // The row has to be registered before this call, because its id is put into the routes below.
  // Sizes of zero or less become 1. If no canvas comes back, the data is still stored and Draw
  // returns without painting.
  auto* face = dynamic_cast<Canvas*>(NewCanvas(width > 0 ? width : 1, height > 0 ? height : 1, kRowKey));
  if (face) {
    face->SetTextColour(0, 1.0);
    SetFace(face, LINK_FACE_DEFAULT);
    face->SetInputEnabled(1);
    // The row goes by its id: the view looks it up, so a row gone meanwhile is no row.
    const uintptr_t self = GetID();
    face->RouteEvent(EVENT_LBUTTON_DOWN, view_id, MatchListView::kRowLeftPress, self, 0);
    face->RouteEvent(EVENT_RBUTTON_DOWN, view_id, MatchListView::kRowRightPress, self, 0);
    face->RouteEvent(EVENT_MOUSE_ENTER, view_id, MatchListView::kRowEnter, self, 0);
    face->RouteEvent(EVENT_MOUSE_LEAVE, view_id, MatchListView::kRowLeave, self, 0);
  }
  row_ = row;
  style_ = style;
  // Draws last, since it reads the row data and style just stored.
  Draw();
}

std::string MatchListBlock::GetPlayerName() const { return FieldText(row_.name); }

// Repaints the whole row from its stored data, so it can be called after any change of state or
// width.
void MatchListBlock::Draw() {
  Canvas* c = GetCanvas();
  if (!c) return;
  c->Clear();
  // Highlight wins over the style and uses frame 0. The own row, style 5, shares frame 1 with one
  // of the top group's stripes and is told apart by its bold text.
  const int frame = highlight_ ? 0 : style_ == kStyleOwn ? 1 : style_;
  ImageDesc back;
  GetImageDesc(&back, "MatchListBlock", frame);
  const int32_t W = c->GetWidth(), H = c->GetHeight();
  if (back.image) c->DrawImage(&back, 0, 0, W, H, 0, 1.0);
  c->SetTextColour(highlight_ ? kHighlightColour : kRowTextColour, 1.0);
  const int weight = style_ == kStyleOwn ? 700 : 400;
  c->SetFont(12, weight, "宋体");
  const int32_t y = H / 2;
  drawn_frame_ = frame;
  drawn_weight_ = weight;
  drawn_rank_ = FormatText("%d", row_.rank);
  // An eliminated player shows the word instead of a score, except in state -4, where the score
  // stays.
  drawn_score_ = row_.eliminated && row_.state != -4 ? std::string("出局") : FormatText("%d", row_.match_score);
  // The three columns are centred at an eighth, a half and seven eighths of the width: 30, 120 and
  // 210 on a row 240 wide.
  c->DrawTextCentred(W / 8, y, drawn_rank_.c_str());
  // The name is the one text here that comes from a player, so it takes the plain-text call while
  // the rank and score do not.
  c->DrawPlainTextCentred(W / 2, y, GetPlayerName().c_str());
  c->DrawTextCentred(7 * W / 8, y, drawn_score_.c_str());
  c->Refresh();
}

void MatchListBlock::SetHighlight(int flag) {
  // Any non-zero flag is stored as 1.
  highlight_ = flag ? 1 : 0;
  Draw();
}

int MatchListBlock::OnEvent(const EngineEvent* event) {
  // The view's new width arrives in param1. The height is kept, and the redraw is needed because
  // the column centres depend on the width; a width of zero or less only causes the redraw.
  if (event && event->code == kEventViewSize) {
    if (Canvas* c = GetCanvas()) {
      const int32_t w = static_cast<int32_t>(event->param1);
      if (w > 0) {
        c->Resize(w, c->GetHeight());
        c->SetSize(w, c->GetHeight());
      }
    }
    Draw();
    return 1;
  }
  return RichTextItem::OnEvent(event);
}

// ---- The view

MatchListBlock* MatchListView::GetSelected() { return FindObjectAs<MatchListBlock>(selected_id_); }

Canvas* MatchListView::GetMenu() { return FindObjectAs<Canvas>(menu_id_); }

MenuItemObject* MatchListView::GetMenuItem(int index) {
  // An index outside 0 to 2 gives null instead of reading past the array.
  return index >= 0 && index < 3 ? FindObjectAs<MenuItemObject>(item_ids_[index]) : nullptr;
}

void MatchListView::Clear() {
  // The rows are this view's own objects: without this every refresh of the
  // standings would leave the old rows registered.
  std::vector<uint32_t> rows;
  // The ids are gathered first, because the cells that lead to them are gone after the base's
  // clear.
  for (RichTextCell* c = FirstCell(); c; c = c->next)
    if (c->IsObject()) rows.push_back(c->ObjectId());
  RichTextView::Clear();
  // Destroying comes after the base's clear, so no cell still refers to a row being destroyed. The
  // typed lookup passes over ids that are not standings rows.
  for (uint32_t id : rows)
    if (auto* row = FindObjectAs<MatchListBlock>(id)) DestroyObject(row, 1);
  selected_id_ = 0;
}

void MatchListView::ResetRunStyle() {
  SetTextColour(0);
  SetFontSize(12);
  SetFaceName("宋体");
}

// Builds the menu once and leaves it hidden; ShowPopupMenu later moves and shows it. If the canvas
// cannot be made, menu_id_ stays 0 and no items are created.
void MatchListView::CreatePopupMenu() {
  auto* menu = dynamic_cast<Canvas*>(NewCanvas(kMenuWidth, kMenuHeight, kMenuKey));
  if (!menu) return;
  menu_id_ = menu->GetID();
  menu->DrawBorder(kMenuBorder, 1);
  menu->SetZ(GetZ() + 100);
  menu->SetInputEnabled(1);
  menu->SetFocusable(1);
  // Losing the focus hides the menu, which works because ShowPopupMenu gives it the focus on
  // opening.
  menu->RouteEvent(EVENT_KILL_FOCUS, GetID(), kHideMenu, 0, 0);
  struct Entry {
    const char* caption;
    uint32_t code;
    const char* name;
  } entries[] = {{"查看详细", kDetails, nullptr}, {"呼叫玩家", kCallPlayer, kCallItemName}, {"复制玩家名", kCopyName, nullptr}};
  for (int i = 0; i < 3; ++i) {
    auto* item = new MenuItemObject;
    Register(item);
    if (!item->IsRegistered()) {
      delete item;
      // A failed item leaves its place empty and its id at 0; the others keep their positions.
      continue;
    }
    const EngineEvent click{GetID(), entries[i].code, 0, 0};
    item->Create(entries[i].caption, kItemWidth, kItemHeight, 12, kMenuKey, 0, &click);
    item->SetTextColour(0xFFFFFF);
    if (entries[i].name) item->SetName(entries[i].name);
    // Positions are centres: 16, 46 and 76 below the menu's top. At 30 pixels high the items cover
    // 1 to 91 of the 92 pixels, leaving the one-pixel border free.
    item->MoveTo(menu->GetX(), menu->GetTop() + 16 + 30 * i);
    item->SetZ(menu->GetZ() + 0.001);
    menu->AddChild(item, LINK_FACE_DEFAULT);
    item_ids_[i] = item->GetID();
  }
  menu->Hide();
  selected_id_ = 0;
}

void MatchListView::SelectBlock(MatchListBlock* row) {
  // Pressing the row already selected changes nothing and plays no sound.
  if (!row || row->GetID() == selected_id_) return;
  // The old row is looked up through selected_id_, so this has to happen before the id is
  // overwritten.
  if (MatchListBlock* before = GetSelected()) before->SetHighlight(0);
  selected_id_ = row->GetID();
  row->SetHighlight(1);
  PlaySound("SndSelectBlock", 1, nullptr);
}

void MatchListView::ShowPopupMenu(int show) {
  Canvas* menu = GetMenu();
  if (!menu) return;
  if (!show) {
    menu->Hide();
    menu->Refresh();
    return;
  }
  MatchListBlock* row = GetSelected();
  // Places the menu's right edge 20 pixels inside the view's: with a width of 102 the centre lies
  // 51 + 20 = 71 pixels left of it. The height follows the selected row, or the view's own centre
  // when there is none.
  menu->MoveTo(GetRight() - menu->GameObject::GetWidth() / 2 - 20, row ? row->GetY() : GetY());
  menu->Show();
  menu->Refresh();
  SetFocus(menu->GetID());
  const CTableStateModel* table = GetUserListServices().GetTable();
  // The call entry is enabled only for a player who has a chair at the table, judged anew at each
  // opening.
  const bool seated = row && table && table->GetChairOfUser(row->GetUserId()) != -1;
  if (auto* call = dynamic_cast<MenuItemObject*>(FindObjectByName(kCallItemName))) call->Enable(seated ? 1 : 0);
}

void MatchListView::CopySelectedName() {
  if (MatchListBlock* row = GetSelected()) plat::SetClipboardText(row->GetPlayerName());
  // The menu is hidden even when the selected row no longer exists.
  ShowPopupMenu(0);
}

void MatchListView::AskSelectedDetails() {
  if (MatchListBlock* row = GetSelected()) GetFrameServices().Request201230(row->GetUserId());
}

// Repeats the seat check made when the menu opened, since the player may have left his chair by
// the time of the click. The call is also dropped in a random-table room.
void MatchListView::CallSelectedPlayer() {
  MatchListBlock* row = GetSelected();
  const CTableStateModel* table = GetUserListServices().GetTable();
  if (!row || !table) return;
  const int u = row->GetUserId();
  const int chair = table->GetChairOfUser(u);
  if (chair == -1 || table->IsRandomTableRoom()) return;
  UserListServices& services = GetUserListServices();
  (void)services.CallPlayer(u);
  // The record holds the own user, room, table and chair, then the called user and his chair, then
  // four zeros. As it is a true array, sizeof gives the bytes of all ten numbers.
  const int32_t record[10] = {table->GetMyUserId(), table->GetRoomId(), table->GetMyTableNo(), table->GetMyChairNo(),
                              u, chair, 0, 0, 0, 0};
  services.ShowOwnCall(record, sizeof record);
  ShowPopupMenu(0);
}

int MatchListView::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  // Resolves the sender only in the cases that need it, and gives null for a row destroyed since
  // the event was sent.
  auto row = [&] { return FindObjectAs<MatchListBlock>(static_cast<uint32_t>(event->param1)); };
  switch (event->code) {
    case kRowLeftPress:
      // The selection comes first, because the details request and the menu both work on the
      // selected row, not on the event.
      SelectBlock(row());
      ShowPopupMenu(0);
      AskSelectedDetails();
      return 1;
    case kRowRightPress:
      SelectBlock(row());
      ShowPopupMenu(1);
      return 1;
    case kCopyName: CopySelectedName(); return 1;
    case kHideMenu: ShowPopupMenu(0); return 1;
    case kDetails:
      // Hiding the menu keeps the selection, so the request after it still finds its player.
      ShowPopupMenu(0);
      AskSelectedDetails();
      return 1;
    case kCallPlayer: CallSelectedPlayer(); return 1;
    case kRowEnter:
      if (MatchListBlock* r = row()) r->SetHighlight(1);
      return 1;
    case kRowLeave:
      if (MatchListBlock* r = row()) r->SetHighlight(0);
      return 1;
    default: return RichTextView::OnEvent(event);
  }
}
