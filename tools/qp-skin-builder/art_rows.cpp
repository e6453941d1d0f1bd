/*
 * Turns rows of data into pictures by handing each row's fields to the drawing routine of its
 * kind. AddRows gives a group row the pack itself, to fill as it likes; other rows go through
 * DrawRow, and the one image that comes back is stored under the row's name.
 */
#include "tools/qp-skin-builder/art_rows.h"

namespace skin {

Bitmap Strip(int w, int h, uint32_t top, uint32_t bottom) {
  Bitmap b(w, h);
  b.VerticalGradient(0, 0, w, h, top, bottom);
  return b;
}

Bitmap SideBlock(int w, int h, uint32_t top, uint32_t bottom) {
  Bitmap b = Strip(w, h, top, bottom);
  // Painted after the gradient, since it covers the gradient's last line.
  b.FillRect(0, h - 1, w, 1, Shade(bottom, -0.25));
  return b;
}

SkinImage DrawRow(SkinArt& art, const ArtRow& r) {
  switch (r.kind) {
    case ArtKind::kCaption: return art.CaptionButton(r.w, r.h, r.text, r.colour, r.number);
    case ArtKind::kVertical: return art.VerticalButton(r.w, r.h, r.text, r.colour);
    case ArtKind::kPlain: return art.Button(r.w, r.h, r.colour, [](Bitmap&, ButtonState) {});
    case ArtKind::kClose: return art.CloseButton(r.w, r.colour);
    case ArtKind::kArrow: return art.ArrowButton(r.w, r.h, r.number, r.colour);
    case ArtKind::kCheckBox: return art.CheckBox(r.w);
    case ArtKind::kDigits: return art.Digits(r.w, r.h, r.colour, r.second, r.text);
    case ArtKind::kGlyphs: return art.Glyphs(r.text, r.w, r.h, r.colour, r.second);
    case ArtKind::kLabel: return art.Label(r.text, r.h, r.colour, r.second);
    case ArtKind::kBanner: return art.Banner(r.text, r.w, r.h, r.colour, r.number, r.delay);
    case ArtKind::kBoard: return SkinArt::Single(art.Board(r.w, r.h, r.text, r.colour, r.second, r.third));
    case ArtKind::kSideBlock: return SkinArt::Single(SideBlock(r.w, r.h, r.second, r.third));
    case ArtKind::kStrip: return SkinArt::Single(Strip(r.w, r.h, r.second, r.third));
    case ArtKind::kDrawn: return r.draw ? r.draw(art, r.number) : SkinImage{};
    // A group has no single picture, so it ends at the empty image. With no default label, a
    // compiler can warn of a new kind that has no case.
    case ArtKind::kGroup: break;
  }
  return {};
}

void AddRows(SkinArt& art, SkinPack& pack, std::span<const ArtRow> rows) {
  for (const ArtRow& r : rows) {
    if (r.kind == ArtKind::kGroup) {
      if (r.group) r.group(art, pack);
      continue;
    }
    // A drawn row without a function still reaches the pack, as an empty image.
    pack.AddImage(r.name, DrawRow(art, r));
  }
}

}  // namespace skin
