#pragma once
// What one render pass hands the painter: the dirty rectangles in window
// coordinates and, bottom first, one record for every object to draw there.
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/core/util/make_rect.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/paint/object_transform.h"

struct DrawRecord {
  ObjectTransform transform;  // x and y in window coordinates
  ImageFrame* image = nullptr;  // never null
  DrawRecord* next = nullptr;
};

// Heap-allocated; whoever receives it (the painter, through message 1033)
// frees it with FreeRenderList.
struct RenderList {
  int32_t view_centre_x = 0;
  int32_t view_centre_y = 0;
  MemoryPool* pool = nullptr;  // where the records came from
  Rect* rects = nullptr;       // heap array
  int32_t rect_count = 0;
  DrawRecord* first = nullptr;
};

// Returns the records to their pool, then deletes the rectangles and the list.
void FreeRenderList(RenderList* list);
