/*
 * Builds the popup menu's rows and paints their looks. AddItem appends a row, and the menu-wide
 * setters then walk the rows present at that moment, store the new values in each and repaint it
 * in its normal state; rows added later keep their defaults. All painting goes through DrawState,
 * which reads the row's stored colours, text position, separator and icon, so a row setter that
 * only stores shows nothing until the next DrawState.
 */
#include "frame/ui/board/popup_menu.h"

#include <cstring>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/canvas.h"

// The colour is kept here as well because DrawState sets it again on the canvas with each repaint.
void PopupMenuItem::SetTextColour(uint32_t colour) {
  text_colour_ = colour;
  TextButton::SetTextColour(colour);
}

// Repaints at once in the normal state, whatever state the row was in.
void PopupMenuItem::SetSeparator(int flag) {
  separator_ = flag ? 1 : 0;
  DrawState(kStateNormal);
}

int32_t PopupMenuItem::SetTextX(int32_t x) {
  if (x > 0) text_x_ = x;
  return text_x_;
}

void PopupMenuItem::SetBackColours(uint32_t normal, uint32_t hover, uint32_t pressed) {
  normal_back_ = normal;
  hover_back_ = hover;
  pressed_back_ = pressed;
}

void PopupMenuItem::SetSeparatorColours(uint32_t upper, uint32_t lower) {
  line_colour1_ = upper;
  line_colour2_ = lower;
}

int32_t PopupMenuItem::GetIconSize() const {
  return icon_.height >= 1 && icon_.height < kMaxIconSize ? icon_.height : kMaxIconSize;
}

void PopupMenuItem::DrawState(int state) {
  Canvas* c = GetCaptionCanvas();
  if (!c) return;
  const int32_t w = c->GetWidth(), h = c->GetHeight();
  const std::string caption = GetCaption();
  // Centres the caption vertically: a row 24 high with font size 12 starts its text at 12 - 6 = 6.
  const int32_t top = TruncToInt(h * 0.5 - GetFontSize() / 2);
  const auto text = [&] { c->DrawText(text_x_, top, caption.c_str()); };
  switch (state) {
    case kStateNormal:
      c->SetBackgroundColour(normal_back_);
      c->Clear();
      c->SetAlpha(1.0);
      c->SetTextColour(text_colour_, 1.0);
      c->SetSpacing(bold_ ? 1 : 0, 0);
      c->SetFont(GetFontSize(), bold_ ? 600 : 400, "宋体");
      text();
      break;
    // Sets neither font nor spacing, so the caption keeps those left by the state drawn before.
    case kStateHover:
      c->SetBackgroundColour(hover_back_);
      c->Clear();
      c->SetAlpha(1.0);
      c->SetTextColour(text_colour_, 1.0);
      text();
      break;
    case kStatePressed:
      c->SetAlpha(1.0);
      if (pressed_back_ == 0) {
        // Inverts what the canvas already holds, without clearing or writing the caption again, so
        // the result depends on the state drawn before.
        c->InvertRect(0, 0, w, h);
      } else {
        c->SetBackgroundColour(pressed_back_);
        c->Clear();
        c->SetTextColour(0xFFFFFF, 1.0);
        text();
      }
      break;
    case kStateDisabled:
      c->Clear();
      c->SetFont(GetFontSize(), 400, "宋体");
      c->SetAlpha(0.3);
      c->SetTextColour(text_colour_, 1.0);
      text();
      break;
    default:
      break;
  }
  // Drawn after the state's background, which would otherwise wipe it. The two lines take the last
  // two pixel rows, 22 and 23 in a row 24 high, and the text colour is put back afterwards.
  if (separator_) {
    const uint32_t previous = c->GetTextColour();
    c->SetTextColour(line_colour1_, 1.0);
    c->DrawLine(inset_, h - 2, w - inset_, h - 2);
    c->SetTextColour(line_colour2_, 1.0);
    c->DrawLine(inset_, h - 1, w - inset_, h - 1);
    c->SetTextColour(previous, 1.0);
  }
  if (icon_.height > 0) {
    const int32_t s = GetIconSize();
    c->SetAlpha(1.0);
    // Centres the icon in the space left of the text: with text at 40 and an icon of 24, it starts
    // at x = 8.
    c->DrawImage(&icon_, (text_x_ - s) / 2, TruncToInt((h - s) * 0.5), s, s, 0, 1.0);
  }
  c->Refresh();
}

MenuItemObject* PopupMenu::AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour) {
  return AddItem(caption, click, text_colour, 0);
}

PopupMenuItem* PopupMenu::AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour, int bold) {
  // Checked before the row is allocated, so a menu that is not ready returns null and leaves
  // nothing to free.
  if (!GetCanvas() || !IsRegistered()) return nullptr;
  auto* row = new PopupMenuItem;
  row->SetBold(bold);
  AppendItem(row, caption, click, text_colour);
  return row;
}

// Rows that are not PopupMenuItem are passed over.
template <class F>
void PopupMenu::ForEachItem(F f) {
  for (MenuItemObject* row = GetFirstItem(); row; row = row->GetNext())
    if (auto* item = dynamic_cast<PopupMenuItem*>(row)) f(item);
}

int PopupMenu::AddSeparator() {
  // Ends up as the last row of this menu's own kind, which is the one that gets the line.
  PopupMenuItem* last = nullptr;
  ForEachItem([&](PopupMenuItem* item) { last = item; });
  if (!last) return 0;
  last->SetSeparator(1);
  return 1;
}

PopupMenuItem* PopupMenu::GetPopupItem(int index) { return dynamic_cast<PopupMenuItem*>(GetItem(index)); }

PopupMenuItem* PopupMenu::FindItemByText(const char* text) { return dynamic_cast<PopupMenuItem*>(FindItem(text)); }

void PopupMenu::SetItemBackColours(uint32_t normal, uint32_t hover, uint32_t pressed) {
  ForEachItem([&](PopupMenuItem* item) {
    item->SetBackColours(normal, hover, pressed);
    item->DrawState(PopupMenuItem::kStateNormal);
    item->Refresh();
  });
}

void PopupMenu::DrawBorder(uint32_t colour) {
  if (Canvas* canvas = GetCanvas()) {
    canvas->DrawBorder(colour, 1);
    canvas->Refresh();
  }
}

void PopupMenu::SetSeparatorColours(uint32_t upper, uint32_t lower) {
  ForEachItem([&](PopupMenuItem* item) {
    item->SetSeparatorColours(upper, lower);
    item->DrawState(PopupMenuItem::kStateNormal);
    item->Refresh();
  });
}

void PopupMenu::SetItemInset(int32_t inset) {
  ForEachItem([&](PopupMenuItem* item) {
    item->SetInset(inset);
    item->DrawState(PopupMenuItem::kStateNormal);
    item->Refresh();
  });
}

void PopupMenu::CentreCaptions() {
  ForEachItem([&](PopupMenuItem* item) {
    const double n = static_cast<double>(item->GetCaption().size());
    // With rows 120 wide, font size 12 and a caption of 8 bytes, the text is taken as 48 wide and
    // starts at 36. A caption as wide as the row or wider gives no positive x, so SetTextX keeps
    // the old one.
    item->SetTextX(TruncToInt((GetItemWidth() - GetFontSize() * n * 0.5) * 0.5));
    item->DrawState(PopupMenuItem::kStateNormal);
    item->Refresh();
  });
}
