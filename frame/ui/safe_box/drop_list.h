#pragma once
// The drop-down list of an amount field: the engine's menu, with rows that
// can be taken out by their text.
#include "engine/objects/widgets/menu_object.h"

class DropList : public MenuObject {
 public:
  // Removes the first row with exactly that caption; the list is laid out
  // again either way.
  virtual void RemoveItemByText(const char* text);
};
