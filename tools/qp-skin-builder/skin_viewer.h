#pragma once
// The skin as the client sees it: its packs loaded in the client's order into
// the engine's resource module, pictures decoded and drawn by the engine's
// painter into a memory back buffer. Used for the table preview and by tests.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/resources/image_data.h"
#include "engine/core/resources/resource_module.h"

namespace skin {

// The packs in the order the client loads them (GBK file names).
const std::vector<std::string>& PackLoadOrder();

class SkinViewer {
 public:
  SkinViewer();
  ~SkinViewer();
  SkinViewer(const SkinViewer&) = delete;
  SkinViewer& operator=(const SkinViewer&) = delete;

  // Loads "<folder>/skins/<pack>" for every pack; the number that loaded.
  int LoadPacks(std::string_view program_folder);
  ResourceModule& Resources() { return *resources_; }
  GdiPaintModule& Painter() { return *painter_; }

  // The descriptor of `name`, frame as the engine wraps it; image null when
  // the name is missing or its picture cannot be decoded.
  ImageDesc Image(std::string_view name, int frame = 0);
  void SetScreen(int width, int height, uint32_t colour);
  // Frame `frame` of `name` with its top-left at (x, y) in its own size,
  // turned by `angle` degrees about its centre.
  bool Draw(std::string_view name, int frame, int x, int y, double angle = 0);
  bool DrawStretched(std::string_view name, int frame, int x, int y, int w, int h);
  // The picture tiled over the whole screen.
  bool Tile(std::string_view name);
  // `digits` with the digit strip `name`, one frame per digit; answers the
  // x after the last.
  int DrawDigits(std::string_view name, std::string_view digits, int x, int y);
  uint32_t Pixel(int x, int y) const;
  std::vector<uint32_t> Screen() const;
  int Width() const { return width_; }
  // How many draws found no picture.
  int Misses() const { return misses_; }
  int Height() const { return height_; }

 private:
  std::unique_ptr<GameCore> core_;
  ResourceModule* resources_ = nullptr;  // owned by the core
  GdiPaintModule* painter_ = nullptr;
  bool Miss() {
    ++misses_;
    return false;
  }

  int width_ = 0;
  int height_ = 0;
  int misses_ = 0;
};

// A table as the game lays it out: felt, logo and corners, the four player
// boards, the own hand fanned out with some cards raised, the other seats'
// backs, the last play in the middle, the action and sort buttons (one in
// its hover frame), the clock, the base score and a chat bubble with a face.
// False when a picture it needs is missing.
bool DrawTablePreview(SkinViewer& viewer, int width, int height);

}  // namespace skin
