#include "tools/qp-skin-builder/skin_builder.h"

#include <algorithm>

#include "platform/files/files.h"
#include "tools/qp-skin-builder/extra_packs.h"
#include "tools/qp-skin-builder/face_art.h"
#include "tools/qp-skin-builder/frame_pack.h"
#include "tools/qp-skin-builder/image_files.h"
#include "tools/qp-skin-builder/skin_art.h"
#include "tools/qp-skin-builder/table_pack.h"

namespace skin {
namespace {

constexpr const char* kSkinIni =
    "; Colours of the frame's texts and the wait tip (R G B), and its background picture.\r\n"
    "[CommColors]\r\n"
    "AdvHeader=8 88 53\r\n"
    "AdvText=0 0 0\r\n"
    "AdvBk=225 241 229\r\n"
    "AdvGrid=216 230 217\r\n"
    "PlayerViewHeader=0 0 0\r\n"
    "PlayerViewText=0 0 0\r\n"
    "TitleText=255 255 255\r\n"
    "WaitBarfg=46 70 26\r\n"
    "WaitBarbg=115 148 66\r\n"
    "[BitmapResource]\r\n"
    "CommDlgBK=CommDlgBK.bmp\r\n";

constexpr const char* kGameIni =
    "[GAMESET]\r\n"
    "SoundEffect=0\r\n"
    "Music=0\r\n"
    "RejectKanPaiAsk=0\r\n"
    "RejectPassSound=0\r\n"
    "SortType=1\r\n"
    "FangYan=1\r\n"
    "GuideRemind=0\r\n"
    "AdvertACSencond=10\r\n"
    "AdvertACMaxCount=3\r\n"
    "[Test]\r\n"
    "IsMatch=0\r\n";

// A portrait: a round head and shoulders in the character's colour.
Bitmap Portrait(int character, int w, int h) {
  static const uint32_t kColours[4] = {Rgb(0x5D6D7E), Rgb(0x2E86C1), Rgb(0xC0392B), Rgb(0x28B463)};
  const uint32_t c = kColours[character % 4];
  if (h > w) {
    // The table's figure: a half-length figure in the picture's top rows,
    // the rest clear. Hung from the top seat's board it ends above the
    // logo's words and the decks on a table 525 pixels high.
    Bitmap b(w, h, 0u);
    const double cx = w / 2.0, head = 18, cy = 4 + head;
    b.FillRoundRect(cx - w * 0.4, cy + head * 1.2, w * 0.8, kFigureRows - (cy + head * 1.2), w * 0.12, c);
    b.FillEllipse(cx, cy + head * 1.6, w * 0.4, head * 0.9, c);
    b.FillEllipse(cx, cy, head, head * 1.1, Rgb(0xF5CBA7));
    return b;
  }
  // The small portraits fill their square.
  Bitmap b(w, h, Shade(c, 0.7));
  const double s = std::min(double(w), h * 0.5);
  const double head = s * 0.22, cx = w / 2.0, cy = h * 0.38;
  b.FillEllipse(cx, cy + head * 2.6, s * 0.42, head * 1.8, c);
  b.FillEllipse(cx, cy, head, head * 1.1, Rgb(0xF5CBA7));
  return b;
}

// The replay file type's icon: two cards, the front one with a red mark.
Bitmap ReplayIcon() {
  Bitmap b(48, 48, 0);
  b.FillRoundRect(6, 4, 26, 36, 4, Rgb(0x2E86C1));
  b.FillRoundRect(16, 8, 26, 36, 4, Rgb(0x1B4F72));
  b.FillRoundRect(17, 9, 24, 34, 3, Rgb(0xFDFEFE));
  b.FillEllipse(29, 26, 7, 7, Rgb(0xC0392B));
  return b;
}

bool Write(const std::string& path, const std::string& bytes, std::string* error) {
  if (plat::WriteWholeFile(path, bytes)) return true;
  *error = "cannot write " + path;
  return false;
}

}  // namespace

std::vector<SkinPack> DrawSkin(TextPainter& text) {
  SkinArt art(text);
  std::vector<SkinPack> packs;
  packs.push_back(FramePack(art));
  packs.push_back(TablePack(art));
  packs.push_back(VoicePack());
  packs.push_back(ChatPack(art));
  packs.push_back(FacePack());
  packs.push_back(SmallFacePack());
  packs.push_back(GuidePack(art));
  packs.push_back(ExchangePack(art));
  return packs;
}

BuildResult WriteProgramFolder(std::string_view folder, unsigned threads) {
  BuildResult result;
  TextPainter text;
  if (!text.Ready()) {
    result.error = "no font can be opened (install fonts-wqy-zenhei and fonts-wqy-microhei)";
    return result;
  }
  const std::string root(folder), skins = plat::JoinPath(root, "skins"), skin1 = plat::JoinPath(skins, "skin1");
  if (!plat::CreateDirectoryTree(skin1)) {
    result.error = "cannot create " + skin1;
    return result;
  }
  std::vector<SkinPack> packs = DrawSkin(text);
  for (SkinPack& pack : packs) {
    if (!pack.EncodeImages(threads)) {
      result.error = "a picture of " + pack.FileName() + " cannot be coded";
      return result;
    }
    auto bytes = pack.Build();
    if (!bytes) {
      result.error = pack.FileName() + " is too large";
      return result;
    }
    if (!Write(plat::JoinPath(skins, pack.FileName()), *bytes, &result.error)) return result;
    result.entries += pack.Items().size();
  }

  // The skin ini with the wait tip's bitmap, and the exchange dialog's frame.
  Bitmap wait(310, 70);
  wait.VerticalGradient(0, 0, 310, 70, Rgb(0xF4F8EC), Rgb(0xD8E6C4));
  wait.FrameRect(0, 0, 310, 70, Rgb(0x73944A));
  const std::pair<const char*, Bitmap> bitmaps[] = {{"ExchAct_Top.bmp",
                                                     [] {
                                                       Bitmap b(580, 30);
                                                       b.VerticalGradient(0, 0, 580, 30, Rgb(0xD68910), Rgb(0x9C640C));
                                                       return b;
                                                     }()},
                                                    {"ExchAct_Bottom.bmp", Bitmap(580, 4, Rgb(0x9C640C))},
                                                    {"ExchAct_Left.bmp", Bitmap(5, 480, Rgb(0x9C640C))},
                                                    {"ExchAct_Right.bmp", Bitmap(5, 480, Rgb(0x9C640C))}};
  if (!Write(plat::JoinPath(skins, "skin.ini"), kSkinIni, &result.error) ||
      !Write(plat::JoinPath(skins, "CommDlgBK.bmp"), BmpFile(wait), &result.error) ||
      !Write(plat::JoinPath(skin1, "skin.ini"), "; The exchange dialog's skin: nothing to set.\r\n", &result.error))
    return result;
  for (const auto& [name, bitmap] : bitmaps)
    if (!Write(plat::JoinPath(skin1, name), BmpFile(bitmap), &result.error)) return result;
  // The replay file type's icon is the hall's ("hall/" for the stand-in hall).
  const std::string common = plat::JoinPath(root, "hall/share/Image/common");
  if (!plat::CreateDirectoryTree(common)) {
    result.error = "cannot create " + common;
    return result;
  }
  if (!Write(plat::JoinPath(common, "replayico.ico"), IcoFile(ReplayIcon()), &result.error)) return result;

  // The game's ini keeps what the user set: written only when missing.
  const std::string game_ini = plat::JoinPath(root, "wvbn.ini");
  if (!plat::FileExists(game_ini) && !Write(game_ini, kGameIni, &result.error)) return result;

  // Portraits of the first characters (character 0 is every missing one's).
  // They are the hall's: the program reads them from the hall's folder, which
  // for the stand-in hall is "hall/" in the program folder.
  for (int c = 0; c < 4; ++c) {
    const std::string dir = plat::JoinPath(root, "hall/Share/Image/Character/" + std::to_string(c));
    if (!plat::CreateDirectoryTree(dir)) {
      result.error = "cannot create " + dir;
      return result;
    }
    const std::pair<const char*, std::pair<int, int>> sizes[] = {
        {"32x32.png", {32, 32}}, {"48x48.png", {48, 48}}, {"135x270.png", {135, 270}}};
    for (const auto& [file, size] : sizes)
      if (!Write(plat::JoinPath(dir, file), PngFile(Portrait(c, size.first, size.second)), &result.error))
        return result;
  }
  result.ok = true;
  return result;
}

}  // namespace skin
