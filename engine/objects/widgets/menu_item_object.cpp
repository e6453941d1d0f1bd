/*
 * Gives a text button the looks of a menu row and finds the row after it by id; input handling and
 * the caption stay with TextButton, whose DrawState is replaced here.
 */
#include "engine/objects/widgets/menu_item_object.h"

#include "engine/objects/canvas.h"

MenuItemObject* MenuItemObject::GetNext() {
  return FindObjectAs<MenuItemObject>(next_id_);
}

void MenuItemObject::DrawState(int state) {
  Canvas* c = GetCaptionCanvas();
  if (!c || state < kStateNormal || state > kStateDisabled) return;
  const int32_t w = c->GetWidth(), h = c->GetHeight();
  const std::string caption = GetCaption();
  const auto text = [&] { c->DrawTextCentred(w / 2, h / 2, caption.c_str()); };
  // Font and alpha stay on the canvas between calls, so the states that write the caption set
  // both: normal has to undo hover's weight of 700 and disabled's alpha of 0.3.
  switch (state) {
    case kStateNormal:
      c->Clear();
      c->SetAlpha(1.0);
      c->SetFont(GetFontSize(), 400, "宋体");
      text();
      break;
    case kStateHover:
      c->SetFont(GetFontSize(), 700, "宋体");
      c->Clear();
      c->SetAlpha(1.0);
      text();
      c->Tint(kHoverTint, 0.2);
      c->DrawBorder(kHoverFrame, 1);
      break;
    case kStatePressed:
      // Whatever is shown, normally the hover look, turned to its negative.
      c->SetAlpha(1.0);
      c->InvertRect(0, 0, w, h);
      break;
    case kStateDisabled:
      c->Clear();
      c->SetFont(GetFontSize(), 400, "宋体");
      c->SetAlpha(0.3);
      text();
      break;
  }
  c->Refresh();
}
