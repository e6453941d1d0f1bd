/*
 * Takes a render list apart, reading each record's successor before the record is destroyed.
 */
#include "engine/core/paint/render_list.h"

void FreeRenderList(RenderList* list) {
  if (!list) return;
  for (DrawRecord* r = list->first; r;) {
    DrawRecord* next = r->next;
    r->~DrawRecord();
    if (list->pool) list->pool->Free(r);
    r = next;
  }
  delete[] list->rects;
  delete list;
}
