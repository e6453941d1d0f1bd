#pragma once
// A row of a popup menu: a text button with the menu's own look for its four
// states, linked to the next row of its menu.
#include <cstdint>

#include "engine/objects/text_button.h"

class MenuItemObject : public TextButton {
 public:
  static constexpr uint32_t kHoverTint = 0xFF0000;  // a colour value: blue
  static constexpr uint32_t kHoverFrame = 0xBB5B6C;

  MenuItemObject() = default;
  ~MenuItemObject() override = default;

  void DrawState(int state) override;

  // Null at the end of the list, or when the next row has gone.
  MenuItemObject* GetNext();
  void SetNext(MenuItemObject* next) { next_id_ = next ? next->GetID() : 0; }

 private:
  // Kept by id: a row destroyed by someone else ends the list there.
  uint32_t next_id_ = 0;
};
