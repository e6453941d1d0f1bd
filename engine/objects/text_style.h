#pragma once
// How drawn text looks: copied whole between a canvas and the shared mark-up
// renderer.
#include <cstdint>

struct TextStyle {
  char face[32] = {};  // NUL-terminated GBK; empty is the platform's default face
  uint32_t colour = 0;  // COLORREF; the top byte is carried, not drawn
  int32_t size = 0;     // character height in pixels
  int32_t advance = 0;  // width of a double-byte character (= size once current)
  int32_t weight = 0;
  int32_t pitch = 0;  // after each single-byte character; twice after a double-byte one
  int32_t row_space = 0;
  int32_t left_margin = 0;  // where every line after the first begins
  int32_t right_margin = 0;
  int32_t wrap = 0;
  int32_t underline = 0;
  int32_t italic = 0;
  int32_t alpha = 0;  // 0..255
};
