#pragma once
// common.qzr: the card table, cards, player boards, result and information
// boxes, settings, split and voice menus, the QR board; the effects and music.
#include "tools/qp-skin-builder/skin_art.h"
#include "tools/qp-skin-builder/skin_pack.h"

namespace skin {

// The card sizes the game asks for, "牌正面" / "牌背面" + "WxH".
struct CardSize {
  int width, height;
};
inline constexpr CardSize kCardSizes[5] = {{50, 68}, {71, 96}, {82, 110}, {98, 132}, {118, 160}};

SkinPack TablePack(SkinArt& art);
// The player board frame of the game: (side mark ? 2 : 0) + (hover ? 1 : 0).
Bitmap PlayerBoard(int frame);

}  // namespace skin
