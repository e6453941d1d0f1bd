#pragma once
// Reading cursor files: .cur (an icon directory whose entries carry a hot
// spot) and .ani (a RIFF "ACON" list of such cursors with rates and a
// sequence). Only device-independent bitmaps are read (1, 4, 8, 24 and 32
// bits a pixel, with the AND mask); entries in other forms are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct CursorFrame {
  int width = 0;
  int height = 0;
  int hotspot_x = 0;
  int hotspot_y = 0;
  std::vector<std::uint32_t> pixels;  // BGRA, straight alpha, rows top-down
};

struct CursorImage {
  std::vector<CursorFrame> frames;
  // Which frame to show at each step and for how long (one entry for a still
  // cursor).
  std::vector<std::uint32_t> sequence;
  std::vector<std::uint32_t> delays_ms;
};

// nullopt, with the reason in *error, for anything that is not a readable cursor.
[[nodiscard]] std::optional<CursorImage> ParseCursorFile(std::string_view bytes, std::string* error = nullptr);

}  // namespace plat
