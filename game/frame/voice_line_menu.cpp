/*
 * Shows a list of caption rows on a background canvas that grows with the number of rows, and
 * paints each row's look for its state. Create comes first, because AddItem needs the face canvas
 * and the item and font sizes set there. Each row added goes to the end of a linked list, after
 * which Layout resizes and repaints the background and stacks the rows again.
 */
#include "game/frame/voice_line_menu.h"

#include <algorithm>
#include <string>

#include "engine/objects/canvas.h"

void CVoiceLineMenuItem::DrawState(int state) {
  Canvas* c = GetCaptionCanvas();
  if (!c || state < kStateNormal || state > kStateDisabled) return;
  const std::string caption = GetCaption();
  const int32_t size = GetFontSize();
  switch (state) {
    case kStateNormal:
      c->Clear();
      c->SetAlpha(0.6);
      c->SetFont(size, 400, "宋体");
      c->DrawText(0, 3, caption.c_str());
      break;
    case kStateHover:
      c->SetFont(size, 700, "宋体");
      c->Clear();
      c->SetAlpha(1.0);
      c->DrawText(0, 3, caption.c_str());
      c->Tint(kHoverTint, 0.2);
      c->DrawBorder(kHoverFrame, 1);
      break;
    case kStatePressed:
      // The hover look turned to its negative, not drawn again.
      c->SetAlpha(1.0);
      // Works on the pixels already there, so the hover look must have been drawn just before;
      // inverting twice in a row would bring that look back.
      c->InvertRect(0, 0, c->GetWidth(), c->GetHeight());
      break;
    case kStateDisabled:
      c->Clear();
      c->SetFont(size, 400, "宋体");
      c->SetAlpha(0.3);
      c->DrawText(0, 3, caption.c_str());
      break;
  }
  c->Refresh();
}

void CVoiceLineMenu::Create(int32_t item_width, int32_t item_height, int32_t font_size, uint32_t colour_key) {
  SetItemSize(item_width, item_height);
  SetFontSize(font_size);
  if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(item_width, item_height, colour_key))) {
    // The control and its face on one z, so that the owner's z moves both alike.
    GameObject::SetZ(kFaceZ);
    canvas->SetZ(kFaceZ);
    SetFace(canvas, LINK_FACE_DEFAULT);
    // Presses and drags on the background stay with the menu.
    canvas->SetInputEnabled(1);
  }
  SetTopLayer();
}

MenuItemObject* CVoiceLineMenu::AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour) {
  // Without a face there is nothing to stack rows on, and without registration the menu cannot
  // register a row, so nothing is allocated yet.
  if (!GetCanvas() || !IsRegistered()) return nullptr;
  auto* row = new CVoiceLineMenuItem;
  Register(row);
  // A row that failed to register has no other owner and is deleted here.
  if (!row->IsRegistered()) {
    delete row;
    return nullptr;
  }
  row->Create(caption, GetItemWidth(), GetItemHeight(), GetFontSize(), kRowColourKey, 0, click);
  // The row's white is see-through: its looks tint and invert only what
  // they draw, over the menu's background.
  if (Canvas* c = row->GetCaptionCanvas()) c->SetColourKey(kRowColourKey);
  // Just above the menu's z, so that the row is drawn over the background.
  row->SetZ(GetZ() + 0.01);
  row->SetTextColour(text_colour);
  AddChild(row, kVoiceRowLinks);
  // Walks to the tail so that rows appear in the order they were added.
  MenuItemObject* last = GetFirstItem();
  while (last && last->GetNext()) last = last->GetNext();
  if (last)
    last->SetNext(row);
  else
    SetFirstItem(row);
  Layout();
  return row;
}

void CVoiceLineMenu::Layout() {
  const int n = GetItemCount();
  if (n == 0) {
    Hide();
    Refresh();
    return;
  }
  Canvas* face = GetCanvas();
  if (!face) return;
  const int32_t row_height = GetItemHeight();
  // Computed in 64 bits so that a large row height or count cannot overflow before the clamp. Ten
  // rows of 20 give 262, which leaves 262 - 53 - 19 = 190 for the middle piece.
  const int64_t tall = int64_t(row_height) * n + kExtraHeight;
  const int32_t h = static_cast<int32_t>(std::clamp<int64_t>(tall, 1, Canvas::kMaxSide));
  face->Resize(kWidth, h);
  face->SetSize(kWidth, h);
  face->Clear();
  ImageDesc top{}, middle{}, bottom{};
  GetImageDesc(&top, "语音框_1", 0);
  GetImageDesc(&middle, "语音框_2", 0);
  GetImageDesc(&bottom, "语音框_3", 0);
  if (top.image) face->DrawImage(&top, 0, 0, top.width, top.height, 0, 1.0);
  // The middle piece ends where the bottom one starts.
  const int32_t middle_height = h - kTopHeight - kBottomHeight;
  if (middle.image && middle_height > 0) face->DrawImage(&middle, 0, kTopHeight, kWidth, middle_height, 0, 1.0);
  if (bottom.image) face->DrawImage(&bottom, 0, h - kBottomHeight, bottom.width, bottom.height, 0, 1.0);
  // Rows are positioned by their centre, hence half the item size, rounded up, added to the edge;
  // the casts keep them on whole pixels.
  const double x = static_cast<int32_t>(face->GetLeft() + (GetItemWidth() + 1) / 2 + kRowLeft);
  double y = static_cast<int32_t>(face->GetTop() + (row_height + 1) / 2 + kRowTop);
  for (MenuItemObject* row = GetFirstItem(); row; row = row->GetNext()) {
    row->MoveTo(x, y);
    row->Refresh();
    y += row_height;
  }
  face->Refresh();
}
