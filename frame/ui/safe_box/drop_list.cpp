/*
 * Takes a row out of the menu's singly linked items by its caption, unlinking it before the object
 * is destroyed; a null text only causes a new layout.
 */
#include "frame/ui/safe_box/drop_list.h"

#include <cstring>

#include "engine/objects/widgets/menu_item_object.h"

void DropList::RemoveItemByText(const char* text) {
  if (text) {
    MenuItemObject* previous = nullptr;
    for (MenuItemObject* item = GetFirstItem(); item; previous = item, item = item->GetNext()) {
      if (item->GetCaption() != text) continue;
      MenuItemObject* next = item->GetNext();
      // Without a previous item the match is the head, so the list's start moves on instead.
      if (previous)
        previous->SetNext(next);
      else
        SetFirstItem(next);
      RemoveChild(item->GetID());
      DestroyObject(item, 1);
      break;
    }
  }
  Layout();
}
