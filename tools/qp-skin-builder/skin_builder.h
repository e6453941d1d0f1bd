#pragma once
// Writes the default skin into a program folder: every pack under skins/,
// the skin ini and the exchange dialog's bitmaps, the game ini when there is
// none yet, and the portraits of the first characters under Share/. The same
// run gives the same bytes.
#include <string>
#include <string_view>
#include <vector>

#include "tools/qp-skin-builder/skin_pack.h"
#include "tools/qp-skin-builder/skin_text.h"

namespace skin {

// The rows of the 135 x 270 character figure that it draws in; below them
// it is clear.
inline constexpr int kFigureRows = 100;

// Every pack drawn, in the client's load order; pictures not yet coded.
std::vector<SkinPack> DrawSkin(TextPainter& text);

struct BuildResult {
  bool ok = false;
  std::string error;
  size_t entries = 0;
};
// `folder` is a GBK path. `threads` code pictures side by side.
BuildResult WriteProgramFolder(std::string_view folder, unsigned threads);

}  // namespace skin
