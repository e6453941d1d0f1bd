#pragma once
// The popup menu: a framed column of equal rows that hides itself as soon
// as the input focus goes elsewhere, so a press anywhere outside it closes
// it. Its owner places and shows it; the rows send their own click events.
// Create, AddItem and Layout are the core that derived menus replace.
#include <cstdint>

#include "engine/objects/control.h"

class Canvas;
class MenuItemObject;

class MenuObject : public Control {
 public:
  static constexpr int32_t kDefaultFontSize = 12;
  static constexpr int32_t kDefaultMargin = 2;
  static constexpr uint32_t kRowColourKey = 0xFFFFFF;
  // Rows follow the menu's refresh, z, moves, showing and hiding, and go
  // with it.
  static constexpr uint32_t kRowLinks = 0x198020 | LINK_DESTROY;

  MenuObject() = default;
  // A menu destroyed while it holds the input focus gives it back.
  ~MenuObject() override;

  virtual void Create(int32_t item_width, int32_t item_height, int32_t font_size, uint32_t colour_key);
  // Null when the menu was never created or is not registered.
  virtual MenuItemObject* AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour);
  // Rows whose first click route emits exactly {target, code}.
  virtual void EnableItems(uint32_t target, uint32_t code, int enable);
  virtual void Layout();
  // Null past the end.
  virtual MenuItemObject* GetItem(int index);
  // The first row with exactly that caption.
  virtual MenuItemObject* FindItem(const char* text);

  Canvas* GetCanvas();
  MenuItemObject* GetFirstItem();
  int GetItemCount();
  int32_t GetItemWidth() const { return item_width_; }
  int32_t GetItemHeight() const { return item_height_; }
  int32_t GetFontSize() const { return font_size_; }
  int32_t GetMargin() const { return margin_; }

 protected:
  // Registers, creates and appends a row of a derived menu's own class.
  MenuItemObject* AppendItem(MenuItemObject* row, const char* caption, const EngineEvent* click,
                             uint32_t text_colour);
  // For derived menus that keep their own row list.
  void SetFirstItem(MenuItemObject* item);
  void SetItemSize(int32_t width, int32_t height) {
    item_width_ = width;
    item_height_ = height;
  }
  void SetFontSize(int32_t size) { font_size_ = size; }
  void SetMargin(int32_t margin) { margin_ = margin; }

 private:
  int32_t item_width_ = 0;
  int32_t item_height_ = 0;
  int32_t font_size_ = kDefaultFontSize;
  int32_t margin_ = kDefaultMargin;
  uint32_t first_item_id_ = 0;
};
