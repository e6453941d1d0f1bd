/*
 * Keeps a popup menu's rows as a singly linked chain and fits the menu's face canvas around them.
 * The menu stores just the id of the first row; each row leads to the next, and counting,
 * searching, enabling and layout walk that chain. Create must make the canvas before AddItem can
 * work. Each appended row goes to the end of the chain and triggers a new Layout.
 */
#include "engine/objects/widgets/menu_object.h"

#include <cstring>

#include "engine/core/input/input_module.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/objects/canvas.h"
#include "engine/objects/widgets/menu_item_object.h"

MenuObject::~MenuObject() {
  // An unregistered menu gets no input module and has nothing to release. Otherwise focus,
  // listener and modal object are checked separately, and each is cleared only when it lies within
  // this menu, so that other holders keep theirs.
  InputModule* input = IsRegistered() ? GetInputModule() : nullptr;
  if (!input) return;
  InputSnapshot s;
  input->GetInputState(&s);
  if (s.focus_id && Contains(s.focus_id)) input->SetFocus(0);
  if (input->GetListener() && Contains(input->GetListener())) input->SetListener(0);
  if (input->GetModalObject() && Contains(input->GetModalObject())) input->SetModalObject(0);
}

Canvas* MenuObject::GetCanvas() { return GetFaceAs<Canvas>(); }

MenuItemObject* MenuObject::GetFirstItem() {
  return FindObjectAs<MenuItemObject>(first_item_id_);
}

// Id 0 stands for an empty chain.
void MenuObject::SetFirstItem(MenuItemObject* item) { first_item_id_ = item ? item->GetID() : 0; }

int MenuObject::GetItemCount() {
  int n = 0;
  for (MenuItemObject* row = GetFirstItem(); row; row = row->GetNext()) ++n;
  return n;
}

void MenuObject::Create(int32_t item_width, int32_t item_height, int32_t font_size, uint32_t colour_key) {
  item_width_ = item_width;
  item_height_ = item_height;
  font_size_ = font_size;
  if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(item_width, item_height, colour_key))) {
    SetFace(canvas, LINK_FACE_DEFAULT);
    // Presses on the frame between the rows stay with the menu.
    canvas->SetInputEnabled(1);
  }
  SetFocusable(1);
  // Losing the focus comes back to the menu itself as a hide event.
  RouteEvent(EVENT_KILL_FOCUS, GetID(), EVENT_HIDE, 0, 0);
  SetTopLayer();
}

MenuItemObject* MenuObject::AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour) {
  // Checked before the row is allocated, so a refused call creates nothing.
  if (!GetCanvas() || !IsRegistered()) return nullptr;
  return AppendItem(new MenuItemObject, caption, click, text_colour);
}

MenuItemObject* MenuObject::AppendItem(MenuItemObject* row, const char* caption, const EngineEvent* click,
                                       uint32_t text_colour) {
  Register(row);
  row->Create(caption, item_width_, item_height_, font_size_, kRowColourKey, 0, click);
  row->SetZ(GetZ() + 0.01);
  row->SetTextColour(text_colour);
  AddChild(row, kRowLinks);
  // The tail is found anew each time, so rows stay in the order they were added.
  MenuItemObject* last = GetFirstItem();
  while (last && last->GetNext()) last = last->GetNext();
  if (last) {
    last->SetNext(row);
  } else {
    SetFirstItem(row);
  }
  Layout();
  return row;
}

void MenuObject::EnableItems(uint32_t target, uint32_t code, int enable) {
  for (MenuItemObject* row = GetFirstItem(); row; row = row->GetNext()) {
    const EngineEvent* route = row->FindEventRoute(EVENT_LBUTTON_CLICK);
    if (route && route->target == target && route->code == code) row->Enable(enable);
  }
}

void MenuObject::Layout() {
  const int n = GetItemCount();
  // An empty menu is hidden; adding a row later lays it out but does not show it here.
  if (n == 0) {
    Hide();
    Refresh();
    return;
  }
  Canvas* canvas = GetCanvas();
  if (!canvas) return;
  // Summed in 64 bits so that many or tall rows cannot overflow before the conversion. Three rows
  // of 100 by 20 with margin 2 give 104 by 64.
  const int64_t width = int64_t(item_width_) + 2 * int64_t(margin_);
  const int64_t height = int64_t(item_height_) * n + 2 * int64_t(margin_);
  const int32_t w = TruncToInt(double(width)), h = TruncToInt(double(height));
  canvas->Resize(w, h);
  canvas->SetSize(w, h);
  canvas->Clear();
  canvas->DrawBorder(0, 1);
  // Row centres, read from the canvas after its resize. With its top at 0, rows 20 high and margin
  // 2, the centres are at y 12, 32 and 52.
  const double x = TruncToInt(canvas->GetLeft() + (item_width_ + 1) / 2 + margin_);
  double y = TruncToInt(canvas->GetTop() + (item_height_ + 1) / 2 + margin_);
  for (MenuItemObject* row = GetFirstItem(); row; row = row->GetNext()) {
    row->MoveTo(x, y);
    row->Refresh();
    y += item_height_;
  }
  canvas->Refresh();
}

MenuItemObject* MenuObject::GetItem(int index) {
  if (index < 0) return nullptr;
  MenuItemObject* row = GetFirstItem();
  for (int i = 0; row && i < index; ++i) row = row->GetNext();
  return row;
}

MenuItemObject* MenuObject::FindItem(const char* text) {
  if (!text) return nullptr;
  for (MenuItemObject* row = GetFirstItem(); row; row = row->GetNext()) {
    if (row->GetCaption() == text) return row;
  }
  return nullptr;
}
