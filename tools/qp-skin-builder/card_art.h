#pragma once
// Card faces, backs and the small card corner. Face f: f < 52 is suit f / 13
// (0 diamonds, 1 clubs, 2 hearts, 3 spades) and rank f % 13 (0 = "2" ... 8 =
// "10", 9 J, 10 Q, 11 K, 12 A); 52 is the small joker, 53 the big one.
#include <string>

#include "tools/qp-skin-builder/skin_bitmap.h"
#include "tools/qp-skin-builder/skin_text.h"

namespace skin {

constexpr int kCardFaces = 54;

// The rank's text ("2" ... "10", "J", "Q", "K", "A"); empty for the jokers.
std::string RankText(int face);
// Red for diamonds and hearts and the big joker.
bool IsRedFace(int face);

// The suit pip filling a size x size box centred on (cx, cy).
void DrawSuit(Bitmap& target, int suit, double cx, double cy, double size, uint32_t colour);
Bitmap CardFace(int face, int width, int height, TextPainter& text);
Bitmap CardBack(int width, int height, TextPainter& text);
Bitmap CardCorner(int face, int width, int height, TextPainter& text);

}  // namespace skin
