#pragma once
// frame.qzr: the game frame's window, side panel, boxes, boards, match
// display, replay board and the engine's scroll bars.
#include "tools/qp-skin-builder/skin_art.h"
#include "tools/qp-skin-builder/skin_pack.h"

namespace skin {

SkinPack FramePack(SkinArt& art);
// The felt tile and the table corners, shared by the frame and the table.
Bitmap FeltTile(int size);
Bitmap TableCorner(int size, bool right, bool bottom);

}  // namespace skin
