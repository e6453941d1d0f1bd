#pragma once
// The frame's popup menu (player menu, safe-box menu): the engine menu with
// rows of the frame's own look: coloured backgrounds per state, an optional
// icon column, bold captions and separator lines under a row.
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "engine/objects/widgets/menu_object.h"

class PopupMenuItem : public MenuItemObject {
 public:
  static constexpr int32_t kDefaultTextX = 40;
  static constexpr int32_t kMaxIconSize = 24;

  PopupMenuItem() = default;
  ~PopupMenuItem() override = default;

  void DrawState(int state) override;
  void SetTextColour(uint32_t colour) override;

  virtual void SetIcon(ImageDesc icon) { icon_ = icon; }
  virtual void SetSeparator(int flag);
  // Only a positive x is taken; the answer is the x in force.
  virtual int32_t SetTextX(int32_t x);
  virtual void SetBold(int flag) { bold_ = flag ? 1 : 0; }
  // A pressed colour of 0 shows the pressed row as the negative of its hover look.
  virtual void SetBackColours(uint32_t normal, uint32_t hover, uint32_t pressed);
  virtual void SetSeparatorColours(uint32_t upper, uint32_t lower);
  virtual void SetInset(int32_t inset) { inset_ = inset; }
  // The icon's own height up to 23, else 24.
  virtual int32_t GetIconSize() const;

  int32_t GetTextX() const { return text_x_; }
  int IsBold() const { return bold_; }
  int HasSeparator() const { return separator_; }
  uint32_t GetItemTextColour() const { return text_colour_; }
  const ImageDesc& GetIcon() const { return icon_; }

 private:
  int32_t inset_ = 4;
  uint32_t text_colour_ = 0;
  uint32_t normal_back_ = 0xF0F0F0;
  uint32_t hover_back_ = 0xCBDADC;
  uint32_t pressed_back_ = 0;
  uint32_t line_colour1_ = 0xA0A0A0;
  uint32_t line_colour2_ = 0xFFFFFF;
  int separator_ = 0;
  ImageDesc icon_{};
  int32_t text_x_ = kDefaultTextX;
  int bold_ = 0;
};

class PopupMenu : public MenuObject {
 public:
  PopupMenu() = default;
  ~PopupMenu() override = default;

  MenuItemObject* AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour) override;
  virtual PopupMenuItem* AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour, int bold);
  // 0 when there is no row to put the line under.
  virtual int AddSeparator();
  void EnableByCommand(uint32_t target, uint32_t code, int enable) { EnableItems(target, code, enable); }
  PopupMenuItem* GetPopupItem(int index);
  PopupMenuItem* FindItemByText(const char* text);
  virtual void SetItemBackColours(uint32_t normal, uint32_t hover, uint32_t pressed);
  // Until the next Layout, which draws the border in black again.
  virtual void DrawBorder(uint32_t colour);
  virtual void SetSeparatorColours(uint32_t upper, uint32_t lower);
  virtual void SetItemInset(int32_t inset);
  // Each byte of a caption counts as half a character cell.
  virtual void CentreCaptions();

 private:
  template <class F>
  void ForEachItem(F f);
};
