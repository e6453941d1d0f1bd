#include "tools/qp-skin-builder/table_pack.h"

#include <cmath>
#include <string>

#include "tools/qp-skin-builder/card_art.h"
#include "tools/qp-skin-builder/frame_pack.h"
#include "tools/qp-skin-builder/skin_sound.h"

namespace skin {
namespace {

constexpr uint32_t kBoard = Rgb(0x6B3E1E);
constexpr uint32_t kYellow = Rgb(0xFFD84A);
constexpr uint32_t kDarkOutline = Argb(0xE0, 0x3A1A00);
// Headings and labels on the dark result box.
constexpr uint32_t kResultInk = Rgb(0xE8C98A);

// A mark with a word in it (ready, pass, offline ...).
Bitmap Tag(SkinArt& art, int w, int h, std::string_view word, uint32_t colour) {
  Bitmap b(w, h);
  b.FillRoundRect(0, 0, w, h, h / 3.0, Shade(colour, -0.5));
  b.FillRoundRect(1.5, 1.5, w - 3, h - 3, h / 3.0 - 1, colour);
  art.Text().DrawCentred(b, word, 0, 0, w, h, Caption(std::min(h - 8, 16)));
  return b;
}

Bitmap Medal(SkinArt& art, int w, int h, std::string_view word, uint32_t colour) {
  Bitmap b(w, h);
  b.FillPolygon({{w * 0.3, 0}, {w * 0.45, h * 0.45}, {w * 0.2, h * 0.4}}, Rgb(0xC0392B));
  b.FillPolygon({{w * 0.7, 0}, {w * 0.55, h * 0.45}, {w * 0.8, h * 0.4}}, Rgb(0x2E86C1));
  const double r = std::min(w, h) * 0.36;
  b.FillEllipse(w / 2.0, h - r - 1, r, r, Shade(colour, -0.4));
  b.FillEllipse(w / 2.0, h - r - 1, r - 2, r - 2, colour);
  art.Text().DrawCentred(b, word, 0, int(h - 2 * r - 1), w, int(2 * r), Caption(int(r), Rgb(0xFFFFFF)));
  return b;
}

}  // namespace

Bitmap PlayerBoard(int frame) {
  const bool side = frame >= 2, hover = frame % 2 == 1;
  // Wide enough that a seven-character name centred on the board clears the
  // portrait, and the score right of the name still fits.
  Bitmap b(340, 40);
  const uint32_t base = side ? Rgb(0x7B3F8F) : Rgb(0x2C4F7C);
  b.Panel(0, 0, 340, 40, 8, Rgb(0x101820), Shade(base, hover ? 0.45 : 0.2), Shade(base, hover ? 0.0 : -0.3));
  // The portrait's well at (80, h - 33).
  b.FillRoundRect(79, 6, 34, 34, 3, Argb(0xA0, 0x000000));
  if (side) b.FillPolygon({{6, 6}, {20, 6}, {13, 14}}, Rgb(0xFFD84A));
  return b;
}

SkinPack TablePack(SkinArt& art) {
  TextPainter& text = art.Text();
  SkinPack p("common.qzr");

  // Table decoration ("TablePatten" and the corners live in frame.qzr).
  {
    // Drawn in the upper half of a taller picture: the picture is centred at
    // 3/7 of the table's height, and the decks, the trick points and the
    // auto-play banner stand around the middle, below the words.
    Bitmap logo(260, 200);
    TextStyle big{56, true, Rgb(0xFFE08A), Argb(0xFF, 0x5A2E00)};
    text.DrawCentred(logo, "九鸦翎", 0, 2, 260, 64, big);
    text.DrawCentred(logo, "琪坪栈 · 四人对战", 0, 66, 260, 20, TextStyle{14, false, Argb(0xD0, 0xFFF4C0)});
    for (int y = 0; y < logo.Height(); ++y)
      for (int x = 0; x < logo.Width(); ++x) {
        uint32_t c = logo.At(x, y);
        logo.At(x, y) = Argb(((c >> 24) * 0x90) / 0xFF, c);  // laid softly into the felt
      }
    p.AddImage("logo", SkinArt::Single(logo));
    Bitmap ornament(400, 260);
    ornament.FillShape(0, 0, 400, 260, Argb(0x38, 0xFFFFFF), [](double x, double y) {
      const double u = (x - 200) / 196, v = (y - 130) / 126, d = u * u + v * v;
      return d <= 1 && d >= 0.9;
    });
    ornament.FillShape(0, 0, 400, 260, Argb(0x18, 0x000000), [](double x, double y) {
      const double u = (x - 200) / 186, v = (y - 130) / 116;
      return u * u + v * v <= 1;
    });
    p.AddImage("bit_BkgPattern", SkinArt::Single(ornament));
  }

  // Cards in every size, and the small corner.
  for (CardSize size : kCardSizes) {
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    SkinImage faces;
    for (int f = 0; f < kCardFaces; ++f) faces.frames.push_back(CardFace(f, size.width, size.height, text));
    p.AddImage("牌正面" + tag, std::move(faces));
    p.AddImage("牌背面" + tag, SkinArt::Single(CardBack(size.width, size.height, text)));
  }
  {
    SkinImage corners;
    for (int f = 0; f < kCardFaces; ++f) corners.frames.push_back(CardCorner(f, 14, 18, text));
    p.AddImage("牌角", std::move(corners));
  }

  // Table view buttons.
  p.AddImage("btn_StartGame", art.CaptionButton(100, 40, "开始", kOrange, 20));
  p.AddImage("btnThrow", art.CaptionButton(72, 34, "出牌", kOrange, 16));
  p.AddImage("btnPass", art.CaptionButton(72, 34, "不出", kBlue, 16));
  p.AddImage("btnRemaind", art.CaptionButton(72, 34, "提示", kGreen, 16));
  p.AddImage("btn_Sort1", art.VerticalButton(26, 34, "单张", kWood));
  p.AddImage("btn_Sort2", art.VerticalButton(26, 34, "对子", kWood));
  p.AddImage("btn_Sort3", art.VerticalButton(26, 34, "三张", kWood));
  p.AddImage("btn_5TK", art.Button(
                            26, 34, kWood,
                            [&text](Bitmap& f, ButtonState) {
                              TextStyle s = Caption(10);
                              text.DrawCentred(f, "5", 0, 2, 26, 10, s);
                              text.DrawCentred(f, "10", 0, 12, 26, 10, s);
                              text.DrawCentred(f, "K", 0, 22, 26, 10, s);
                            },
                            4));
  p.AddImage("btn_SortBomb", art.VerticalButton(26, 34, "炸弹", kWood));
  p.AddImage("btn_SortBig", art.VerticalButton(26, 34, "大小", kWood));
  p.AddImage("btn_SortSmall", art.VerticalButton(26, 34, "小大", kWood));
  p.AddImage("btn_SortType", art.VerticalButton(26, 34, "张数", kWood));
  // In the right column with 语音, 看分 and 托管, 25 pixels apart: as low as they are.
  p.AddImage("理牌", art.CaptionButton(70, 23, "理牌", Rgb(0x5B7F2A), 12));
  p.AddImage("恢复", art.CaptionButton(70, 23, "恢复", Rgb(0x5B7F2A), 12));
  p.AddImage("btn_AutoPlay", art.CaptionButton(70, 23, "托管", kBlue, 12));
  p.AddImage("btn_CancelAutoPlay", art.CaptionButton(70, 23, "取消托管", kRedButton, 12));
  p.AddImage("btn_CheckResult", art.CaptionButton(70, 23, "查看结果", kBlue, 12));
  p.AddImage("btn_AskCardView", art.CaptionButton(70, 23, "申请看牌", kBlue, 12));
  p.AddImage("语音", art.CaptionButton(70, 23, "语音", kBlue, 12));
  p.AddImage("btn_KanFen", art.CaptionButton(70, 23, "看分", kBlue, 12));

  // Digit strips and glyphs.
  p.AddImage("digiti_Clock", art.Digits(14, 22, kYellow, kDarkOutline));
  p.AddImage("digit_Pen", art.Digits(12, 18, Rgb(0xFFFFFF), kDarkOutline, "+-"));
  p.AddImage("digit_Pen2", art.Digits(12, 18, Rgb(0xFFE8A0), kDarkOutline));
  p.AddImage("分数", art.Digits(14, 20, kYellow, kDarkOutline));
  p.AddImage("分", art.Glyphs("分", 20, 20, kYellow, kDarkOutline));
  p.AddImage("digitScore", art.Digits(16, 24, Rgb(0xFFE066), Argb(0xF0, 0x802000)));
  p.AddImage("digitPlus", art.Glyphs("+", 16, 24, Rgb(0xFFE066), Argb(0xF0, 0x802000)));
  p.AddImage("digit_basescore", art.Digits(10, 16, Rgb(0xFFF4C0), kDarkOutline));
  p.AddImage("str_分", art.Glyphs("分", 16, 16, Rgb(0xFFF4C0), kDarkOutline));
  p.AddImage("str_基础分", art.Label("基础分:", 14, Rgb(0xFFF4C0), kDarkOutline));
  p.AddImage("str_翻牌", art.Label("翻牌:", 14, Rgb(0xFFF4C0), kDarkOutline));
  p.AddImage("digit_restcard", art.Digits(10, 16, Rgb(0xFFFFFF), kDarkOutline));
  p.AddImage("word_zhang", art.Glyphs("张", 20, 16, Rgb(0xFFFFFF), kDarkOutline));
  p.AddImage("ScoreDigit", art.Digits(9, 14, kYellow, kDarkOutline));
  p.AddImage("ScoreUnite", art.Glyphs("分", 18, 14, kYellow, kDarkOutline));
  p.AddImage("ScoreDigitMatch", art.Digits(9, 14, Rgb(0x9FE8FF), kDarkOutline));
  p.AddImage("ScoreUniteMatch", art.Glyphs("分", 18, 14, Rgb(0x9FE8FF), kDarkOutline));

  // Table pictures and animations.
  p.AddImage("waitsolo", art.Banner("等待其他玩家加入…", 220, 40, Rgb(0x1F6F8B), 6, 200));
  p.AddImage("slogan", art.Label("文明游戏  快乐竞技", 16, Rgb(0xFFF4C0), kDarkOutline));
  p.AddImage("过牌提示", art.Banner("没有牌能大过上家", 220, 40, Rgb(0x8E2B2B), 6, 150));
  p.AddImage("中炸", art.Banner("炸弹！", 180, 70, Rgb(0xD35400), 6, 100));
  p.AddImage("大炸", art.Banner("大炸弹！", 240, 90, Rgb(0xC0392B), 6, 100));

  // Player boards and their marks.
  p.AddImage("PlayerBoardSmall", SkinArt::Stack({PlayerBoard(0), PlayerBoard(1), PlayerBoard(2), PlayerBoard(3)}));
  {
    SkinImage plate;
    for (int active = 0; active < 2; ++active) {
      Bitmap b(100, 18);
      b.FillRoundRect(0, 0, 100, 18, 6, active ? Rgb(0xE67E22) : Rgb(0x34495E));
      plate.frames.push_back(b);
    }
    p.AddImage("Player_MatchScore", std::move(plate));
  }
  {
    SkinImage robot;
    for (int f = 0; f < 2; ++f) robot.frames.push_back(Tag(art, 28, 24, "托", f ? Rgb(0x2E86C1) : Rgb(0x1B4F72)));
    robot.delays = {400, 400};
    p.AddImage("animation_AutoPlay", std::move(robot));
    SkinImage off;
    for (int f = 0; f < 2; ++f) off.frames.push_back(Tag(art, 28, 24, "断", f ? Rgb(0x7F8C8D) : Rgb(0x566573)));
    off.delays = {400, 400};
    p.AddImage("animation_Offline", std::move(off));
    SkinImage ready;
    // Narrow enough to stand 200 pixels in from a side edge clear of the figure there.
    for (int f = 0; f < 2; ++f) ready.frames.push_back(Tag(art, 46, 26, "准备", f ? Rgb(0x27AE60) : Rgb(0x1E8449)));
    ready.delays = {400, 400};
    p.AddImage("animation_Ready", std::move(ready));
  }
  p.AddImage("不出", SkinArt::Single(Tag(art, 56, 30, "不出", Rgb(0x7F8C8D))));
  p.AddImage("名次", SkinArt::Stack({Medal(art, 40, 40, "1", Rgb(0xD4AC0D)), Medal(art, 40, 40, "2", Rgb(0xA6ACAF)),
                                     Medal(art, 40, 40, "3", Rgb(0xCA6F1E)), Medal(art, 40, 40, "4", Rgb(0x5D6D7E))}));
  {
    // Bubble frames: the tail points down-left, -right, up-left, right, up.
    SkinImage bubble;
    const std::pair<double, double> tails[5][3] = {{{30, 118}, {55, 118}, {18, 138}},
                                                   {{132, 118}, {157, 118}, {170, 138}},
                                                   {{30, 22}, {55, 22}, {18, 2}},
                                                   {{165, 55}, {165, 85}, {186, 70}},
                                                   {{80, 22}, {107, 22}, {93, 1}}};
    for (const auto& tail : tails) {
      Bitmap b(187, 140);
      b.FillRoundRect(4, 20, 179, 100, 14, Rgb(0x1B2631));
      b.FillPolygon({tail[0], tail[1], tail[2]}, Rgb(0x1B2631));
      b.FillRoundRect(6, 22, 175, 96, 12, Argb(0xE8, 0x2E4053));
      bubble.frames.push_back(b);
    }
    p.AddImage("chat", std::move(bubble));
  }

  // Information and result boxes.
  p.AddImage("游戏信息框", SkinArt::Single(art.Board(143, 66, "", kBoard, Argb(0xD0, 0x3B2412), Argb(0xD0, 0x24160B))));
  p.AddImage("比赛信息框",
             SkinArt::Single(art.Board(250, 110, "", kBoard, Argb(0xD0, 0x3B2412), Argb(0xD0, 0x24160B))));
  {
    // Dark, as the names (light for other players) and the white pen digits
    // drawn on it need.
    // Tall enough that the buttons at its bottom stand under the outcome icon at y 238.
    Bitmap box = art.Board(540, 330, "本局结算", kBoard, Rgb(0x3B2412), Rgb(0x24160B));
    TextStyle head{12, true, kResultInk};
    text.Draw(box, "名次", 14, 62, head);
    text.Draw(box, "玩家", 74, 62, head);
    text.Draw(box, "得分", 464, 62, head);
    for (int r = 0; r < 4; ++r) box.FillRect(12, 81 + 40 * r, 516, 1, Argb(0x60, kResultInk));
    p.AddImage("结算框", SkinArt::Single(box));
  }
  p.AddImage("结果框关闭按钮", art.CloseButton(24));
  p.AddImage("结果框确定", art.CaptionButton(84, 30, "确定", kOrange));
  p.AddImage("分享按钮", art.CaptionButton(64, 26, "分享", kBlue, 12));
  p.AddImage("结果框名次",
             SkinArt::Stack({Medal(art, 20, 30, "1", Rgb(0xD4AC0D)), Medal(art, 20, 30, "2", Rgb(0xA6ACAF)),
                             Medal(art, 20, 30, "3", Rgb(0xCA6F1E)), Medal(art, 20, 30, "4", Rgb(0x5D6D7E))}));
  p.AddImage("下局基础银", art.Label("下局基础银:", 14, kResultInk));
  p.AddImage("下局基础分", art.Label("下局基础分:", 14, kResultInk));
  {
    Bitmap stamp(64, 64);
    stamp.Ring(32, 32, 30, 4, Argb(0xD0, 0xC0392B));
    text.DrawCentred(stamp, "通关", 0, 0, 64, 64, TextStyle{18, true, Argb(0xD0, 0xC0392B)});
    p.AddImage("result_tong", SkinArt::Single(stamp));
  }
  p.AddImage("图标_胜败",
             SkinArt::Stack({Tag(art, 64, 36, "胜利", Rgb(0xC0392B)), Tag(art, 64, 36, "失败", Rgb(0x566573))}));

  // Settings board.
  p.AddImage("bit_gamesetboard", SkinArt::Single(art.Board(260, 215, "游戏设置", kBoard, kPaperTop, kPaperBottom)));
  p.AddImage("复选框", art.CheckBox(16));

  // Split-choice board.
  {
    Bitmap top(200, 50);
    top.Panel(0, 0, 200, 58, 8, Rgb(0x3B2412), Shade(kBoard, 0.2), kBoard);
    text.DrawCentred(top, "请选择炸弹的读法", 0, 8, 200, 24, Caption(14, Rgb(0xFFF4C0)));
    p.AddImage("select_top", SkinArt::Single(top));
    Bitmap mid(200, 20);
    mid.FillRect(0, 0, 200, 20, Rgb(0x3B2412));
    mid.FillRect(1, 0, 198, 20, kBoard);
    p.AddImage("select_mid", SkinArt::Single(mid));
    Bitmap bottom(200, 30);
    bottom.Panel(0, -10, 200, 40, 8, Rgb(0x3B2412), kBoard, Shade(kBoard, -0.2));
    p.AddImage("select_bottom", SkinArt::Single(bottom));
  }
  p.AddImage("bt_35", art.CaptionButton(120, 36, "3 + 5", kOrange, 18));
  p.AddImage("bt_44", art.CaptionButton(120, 36, "4 + 4", kOrange, 18));
  p.AddImage("bt_x", art.CloseButton(20));

  // Voice-line menu.
  {
    // Light paper under the rows: their captions are dark and keyed.
    Bitmap top(200, 53);
    top.Panel(0, 0, 200, 61, 8, kBoard, Rgb(0x8A5A32), kPaperTop);
    text.DrawCentred(top, "语音", 0, 8, 200, 24, Caption(16, Rgb(0xFFF4C0)));
    p.AddImage("语音框_1", SkinArt::Single(top));
    Bitmap mid(200, 20);
    mid.FillRect(0, 0, 200, 20, kBoard);
    mid.FillRect(1, 0, 198, 20, kPaperTop);
    p.AddImage("语音框_2", SkinArt::Single(mid));
    Bitmap bottom(200, 19);
    bottom.Panel(0, -10, 200, 29, 8, kBoard, kPaperTop, kPaperBottom);
    p.AddImage("语音框_3", SkinArt::Single(bottom));
  }
  p.AddImage("X", art.CloseButton(20));

  // QR-code board.
  p.AddImage("手机二维码_按钮", art.Button(24, 24, kBlue, [](Bitmap& f, ButtonState) {
    f.FillRoundRect(7, 3, 10, 18, 2, Rgb(0xFFFFFF));
    f.FillRect(9, 6, 6, 10, Rgb(0x2F6DB5));
  }));
  {
    Bitmap panel = art.Board(190, 284, "手机版", Rgb(0x2F6DB5), Rgb(0xF4F8FC), Rgb(0xDCE6F0));
    panel.FillRect(92 - 56, 102 - 56, 112, 112, Rgb(0xFFFFFF));
    text.DrawCentred(panel, "扫码下载手机版", 0, 166, 190, 20, TextStyle{12, false, Rgb(0x2C3E50)});
    p.AddImage("手机二维码_右上角", SkinArt::Single(panel));
  }
  p.AddImage("手机二维码_关闭", art.CloseButton(18));
  p.AddImage("手机二维码_前去官网", art.CaptionButton(100, 26, "前去官网", kOrange, 12));

  // Effects and the music.
  for (auto& [name, wav] : SoundEffects()) p.AddFile(name + ".wav", std::move(wav));
  p.AddFile("default.mid", MusicFile());
  return p;
}

}  // namespace skin
