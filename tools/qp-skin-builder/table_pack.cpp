#include "tools/qp-skin-builder/table_pack.h"

#include <cmath>
#include <string>

#include "tools/qp-skin-builder/art_rows.h"
#include "tools/qp-skin-builder/card_art.h"
#include "tools/qp-skin-builder/frame_pack.h"
#include "tools/qp-skin-builder/skin_sound.h"

namespace skin {
namespace {

constexpr uint32_t kBoard = Rgb(0x6B3E1E);
constexpr uint32_t kYellow = Rgb(0xFFD84A);
constexpr uint32_t kDarkOutline = Argb(0xE0, 0x3A1A00);
// The ready mark: narrow enough to stand 200 pixels in from a side edge clear
// of the figure there and of the decks on a table 542 pixels wide.
constexpr int kReadyWidth = 32, kReadyTagHeight = 24, kReadyPictureHeight = 60;
// The right column's buttons (centred 37 pixels in from the table's right
// edge): narrow enough that a whole hand of 27 cards of 71 pixels, 22 apart,
// ends left of them on a table 754 pixels wide.
constexpr int kColumnButtonWidth = 36;
// Headings and labels on the dark result box.
constexpr uint32_t kResultInk = Rgb(0xE8C98A);

// The result box's column headings: over the places and the names at their
// left edges, over the figures centred (the pen draws the side points at
// x 280, the side bonus at 374 and a player's silver or score at 476).
struct ResultColumn {
  const char* heading;
  int left, centre_x;
};
constexpr int kResultHeadingY = 62;
constexpr ResultColumn kResultColumns[] = {
    {"名次", 14, -1}, {"玩家", 74, -1}, {"牌分", 0, 289}, {"奖罚分", 0, 383}, {"输赢", 0, 485}};
// The side cells span the points and bonus figures.
constexpr int kResultSideLeft = 236, kResultSideRight = 424;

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


// The picture is centred at 3/7 of the table's height; its words stand in
// its rows 16 to 68: below the top seat's half-length figure and above the
// decks (whose top is a small card's height above the middle), on tables
// from 525 pixels high up.
SkinImage Logo(SkinArt& art, int) {
  Bitmap logo(260, 200);
  TextStyle big{34, true, Rgb(0xFFE08A), Argb(0xFF, 0x5A2E00)};
  art.Text().DrawCentred(logo, "琪坪栈 · 四人对战", 0, 16, 260, 14, TextStyle{12, false, Argb(0xD0, 0xFFF4C0)});
  art.Text().DrawCentred(logo, "九鸦翎", 0, 31, 260, 36, big);
  for (int y = 0; y < logo.Height(); ++y)
    for (int x = 0; x < logo.Width(); ++x) {
      uint32_t c = logo.At(x, y);
      logo.At(x, y) = Argb(((c >> 24) * 0x90) / 0xFF, c);  // laid softly into the felt
    }
  return SkinArt::Single(logo);
}

SkinImage Ornament(SkinArt&, int) {
  Bitmap ornament(400, 260);
  ornament.FillShape(0, 0, 400, 260, Argb(0x38, 0xFFFFFF), [](double x, double y) {
    const double u = (x - 200) / 196, v = (y - 130) / 126, d = u * u + v * v;
    return d <= 1 && d >= 0.9;
  });
  ornament.FillShape(0, 0, 400, 260, Argb(0x18, 0x000000), [](double x, double y) {
    const double u = (x - 200) / 186, v = (y - 130) / 116;
    return u * u + v * v <= 1;
  });
  return SkinArt::Single(ornament);
}

// Cards in every size, named by it.
void Cards(SkinArt& art, SkinPack& p) {
  for (CardSize size : kCardSizes) {
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    SkinImage faces;
    for (int f = 0; f < kCardFaces; ++f) faces.frames.push_back(CardFace(f, size.width, size.height, art.Text()));
    p.AddImage("牌正面" + tag, std::move(faces));
    p.AddImage("牌背面" + tag, SkinArt::Single(CardBack(size.width, size.height, art.Text())));
  }
}

SkinImage CardCorners(SkinArt& art, int) {
  SkinImage corners;
  for (int f = 0; f < kCardFaces; ++f) corners.frames.push_back(CardCorner(f, 14, 18, art.Text()));
  return corners;
}

SkinImage FiveTenKing(SkinArt& art, int) {
  return art.Button(
      26, 34, kWood,
      [&text = art.Text()](Bitmap& f, ButtonState) {
        TextStyle s = Caption(10);
        text.DrawCentred(f, "5", 0, 2, 26, 10, s);
        text.DrawCentred(f, "10", 0, 12, 26, 10, s);
        text.DrawCentred(f, "K", 0, 22, 26, 10, s);
      },
      4);
}

SkinImage PlayerBoards(SkinArt&, int) {
  return SkinArt::Stack({PlayerBoard(0), PlayerBoard(1), PlayerBoard(2), PlayerBoard(3)});
}

SkinImage MatchScorePlate(SkinArt&, int) {
  SkinImage plate;
  for (int active = 0; active < 2; ++active) {
    Bitmap b(100, 18);
    b.FillRoundRect(0, 0, 100, 18, 6, active ? Rgb(0xE67E22) : Rgb(0x34495E));
    plate.frames.push_back(b);
  }
  return plate;
}

// The player's blinking marks: auto-play (0), offline (1), ready (2).
SkinImage BlinkingTag(SkinArt& art, int mark) {
  struct Look {
    int w, h;
    const char* word;
    uint32_t dim, bright;
  };
  static constexpr Look kLooks[3] = {{28, 24, "托", Rgb(0x1B4F72), Rgb(0x2E86C1)},
                                     {28, 24, "断", Rgb(0x566573), Rgb(0x7F8C8D)},
                                     {kReadyWidth, kReadyTagHeight, "准备", Rgb(0x1E8449), Rgb(0x27AE60)}};
  const Look& l = kLooks[mark];
  SkinImage tag;
  for (int f = 0; f < 2; ++f) {
    if (mark != 2) {
      tag.frames.push_back(Tag(art, l.w, l.h, l.word, f ? l.bright : l.dim));
      continue;
    }
    // The ready mark is centred 200 pixels in from its seat's edge (222 with
    // the large cards): on a table as low as 525 pixels the top seat's ends
    // above the decks and the own seat's starts below them when its tag
    // stands from 30 to 6 pixels above the picture's centre.
    Bitmap b(l.w, kReadyPictureHeight);
    Bitmap t(l.w, l.h);
    t.FillRoundRect(0, 0, l.w, l.h, l.h / 3.0, Shade(f ? l.bright : l.dim, -0.5));
    t.FillRoundRect(1.5, 1.5, l.w - 3, l.h - 3, l.h / 3.0 - 1, f ? l.bright : l.dim);
    art.Text().DrawCentred(t, l.word, 0, 0, l.w, l.h, Caption(13));
    for (int y = 0; y < l.h; ++y)
      for (int x = 0; x < l.w; ++x) b.At(x, y) = t.At(x, y);
    tag.frames.push_back(std::move(b));
  }
  tag.delays = {400, 400};
  return tag;
}

// "取消托管" in two rows: four characters do not fit the column's width in one.
SkinImage CancelAutoPlay(SkinArt& art, int) {
  return art.Button(kColumnButtonWidth, 23, kRedButton, [&text = art.Text()](Bitmap& f, ButtonState) {
    const TextStyle s = Caption(10);
    text.DrawCentred(f, "取消", 0, 1, f.Width(), 11, s);
    text.DrawCentred(f, "托管", 0, 11, f.Width(), 11, s);
  });
}

// "Nothing beats the last play": centred 11 pixels below the turn buttons'
// centre, its ribbon stands in the gap under them, above the hand's cards
// (raised ones too).
SkinImage PassHint(SkinArt& art, int) {
  constexpr int kW = 220, kH = 40, kTop = 11, kRibbon = 14, kFrames = 6;
  SkinImage image;
  for (int i = 0; i < kFrames; ++i) {
    const double glow = 0.5 + 0.5 * std::sin(2 * 3.14159265358979 * i / kFrames);
    Bitmap f(kW, kH);
    f.FillRoundRect(0, kTop, kW, kRibbon, kRibbon / 2.0, Argb(0xD8, Shade(Rgb(0x8E2B2B), -0.5)));
    f.FillRoundRect(1, kTop + 1, kW - 2, kRibbon - 2, kRibbon / 2.0 - 1, Argb(0xE8, Shade(Rgb(0x8E2B2B), -0.1 + 0.2 * glow)));
    art.Text().DrawCentred(f, "没有牌能大过上家", 0, kTop, kW, kRibbon, Caption(12, Mix(Rgb(0xFFFFFF), Rgb(0xFFE066), glow)));
    image.frames.push_back(std::move(f));
    image.delays.push_back(150);
  }
  return image;
}

SkinImage PassTag(SkinArt& art, int) { return SkinArt::Single(Tag(art, 56, 30, "不出", Rgb(0x7F8C8D))); }

// The four places' medals: on the table (0) and in the result box (1).
SkinImage Medals(SkinArt& art, int result_box) {
  // The result box's medals, at x 18, end before its row portraits centred at x 55.
  const int w = result_box ? 20 : 40, h = result_box ? 30 : 40;
  return SkinArt::Stack({Medal(art, w, h, "1", Rgb(0xD4AC0D)), Medal(art, w, h, "2", Rgb(0xA6ACAF)),
                         Medal(art, w, h, "3", Rgb(0xCA6F1E)), Medal(art, w, h, "4", Rgb(0x5D6D7E))});
}

SkinImage ChatBubble(SkinArt&, int) {
  // Bubble frames: the tail points down-right, down-right, up-left, right,
  // up. Frame 0 is the own seat's, standing left of the own board's middle
  // and above it, and the right seat's, standing left of that board: its
  // tail points at the speaker's board, not at the left seat's.
  SkinImage bubble;
  const std::pair<double, double> tails[5][3] = {{{132, 118}, {157, 118}, {170, 138}},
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
  return bubble;
}

SkinImage ResultBox(SkinArt& art, int) {
  // Dark, as the names (light for other players) and the white pen digits
  // drawn on it need.
  // Tall enough that the buttons at its bottom stand under the outcome icon at y 238.
  Bitmap box = art.Board(540, 330, "本局结算", kBoard, Rgb(0x3B2412), Rgb(0x24160B));
  TextStyle head{12, true, kResultInk};
  // The pen starts a figure a quarter of its width left of its x: the
  // headings stand centred over the figures of two or three digits.
  for (const ResultColumn& c : kResultColumns) {
    if (c.centre_x < 0) {
      art.Text().Draw(box, c.heading, c.left, kResultHeadingY, head);
    } else {
      art.Text().DrawCentred(box, c.heading, c.centre_x - 30, kResultHeadingY - 2, 60, 16, head);
    }
  }
  // A side's points and bonus are one figure for its two rows (the own side
  // on rows 0 and 1, the other on rows 2 and 3): one cell each, no row line
  // through them.
  const uint32_t line = Argb(0x60, kResultInk);
  for (int r = 0; r < 4; ++r) {
    const int y = 81 + 40 * r;
    if (r % 2 == 0) {
      box.FillRect(12, y, 516, 1, line);
    } else {
      box.FillRect(12, y, kResultSideLeft - 12, 1, line);
      box.FillRect(kResultSideRight, y, 528 - kResultSideRight, 1, line);
    }
  }
  for (int side = 0; side < 2; ++side) {
    const int top = 84 + 80 * side;
    box.FillRoundRect(kResultSideLeft, top, kResultSideRight - kResultSideLeft, 74, 6, Argb(0x28, kResultInk));
    art.Text().Draw(box, side == 0 ? "本方" : "对方", kResultSideLeft + 4, 108 + 80 * side, TextStyle{11, false, kResultInk});
  }
  return SkinArt::Single(box);
}

SkinImage PassedStamp(SkinArt& art, int) {
  Bitmap stamp(64, 64);
  stamp.Ring(32, 32, 30, 4, Argb(0xD0, 0xC0392B));
  art.Text().DrawCentred(stamp, "通关", 0, 0, 64, 64, TextStyle{18, true, Argb(0xD0, 0xC0392B)});
  return SkinArt::Single(stamp);
}

SkinImage WinLoss(SkinArt& art, int) {
  return SkinArt::Stack({Tag(art, 64, 36, "胜利", Rgb(0xC0392B)), Tag(art, 64, 36, "失败", Rgb(0x566573))});
}

// The two menus built of a top, rows of middles and a bottom: the split
// choice (0) and the voice lines (1, light paper under the rows: their
// captions are dark and keyed).
struct MenuLook {
  const char* title;
  int title_height, top_height;
  uint32_t edge, top_light, top_dark, body;
  int bottom_height;
  uint32_t bottom_light, bottom_dark;
};

const MenuLook& MenuOf(int menu) {
  static const MenuLook kMenus[2] = {
      {"请选择炸弹的读法", 14, 50, Rgb(0x3B2412), Shade(kBoard, 0.2), kBoard, kBoard, 30, kBoard, Shade(kBoard, -0.2)},
      {"语音", 16, 53, kBoard, Rgb(0x8A5A32), kPaperTop, kPaperTop, 19, kPaperTop, kPaperBottom}};
  return kMenus[menu];
}

SkinImage MenuTop(SkinArt& art, int menu) {
  const MenuLook& m = MenuOf(menu);
  Bitmap top(200, m.top_height);
  top.Panel(0, 0, 200, m.top_height + 8, 8, m.edge, m.top_light, m.top_dark);
  art.Text().DrawCentred(top, m.title, 0, 8, 200, 24, Caption(m.title_height, Rgb(0xFFF4C0)));
  return SkinArt::Single(top);
}

SkinImage MenuMiddle(SkinArt&, int menu) {
  const MenuLook& m = MenuOf(menu);
  Bitmap mid(200, 20);
  mid.FillRect(0, 0, 200, 20, m.edge);
  mid.FillRect(1, 0, 198, 20, m.body);
  return SkinArt::Single(mid);
}

SkinImage MenuBottom(SkinArt&, int menu) {
  const MenuLook& m = MenuOf(menu);
  Bitmap bottom(200, m.bottom_height);
  bottom.Panel(0, -10, 200, m.bottom_height + 10, 8, m.edge, m.bottom_light, m.bottom_dark);
  return SkinArt::Single(bottom);
}

SkinImage QrButton(SkinArt& art, int) {
  return art.Button(24, 24, kBlue, [](Bitmap& f, ButtonState) {
    f.FillRoundRect(7, 3, 10, 18, 2, Rgb(0xFFFFFF));
    f.FillRect(9, 6, 6, 10, Rgb(0x2F6DB5));
  });
}

SkinImage QrPanel(SkinArt& art, int) {
  Bitmap panel = art.Board(190, 284, "手机版", Rgb(0x2F6DB5), Rgb(0xF4F8FC), Rgb(0xDCE6F0));
  panel.FillRect(92 - 56, 102 - 56, 112, 112, Rgb(0xFFFFFF));
  art.Text().DrawCentred(panel, "扫码下载手机版", 0, 166, 190, 20, TextStyle{12, false, Rgb(0x2C3E50)});
  return SkinArt::Single(panel);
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
  using namespace row;
  constexpr uint32_t kArrangeGreen = Rgb(0x5B7F2A);
  constexpr uint32_t kScoreInk = Rgb(0xFFE066);
  constexpr uint32_t kScoreOutline = Argb(0xF0, 0x802000);
  constexpr uint32_t kPaleInk = Rgb(0xFFF4C0);
  constexpr uint32_t kWhite = Rgb(0xFFFFFF);
  constexpr uint32_t kMatchInk = Rgb(0x9FE8FF);
  constexpr uint32_t kBoxBodyTop = Argb(0xD0, 0x3B2412);
  constexpr uint32_t kBoxBodyBottom = Argb(0xD0, 0x24160B);
  const ArtRow rows[] = {
      // Table decoration ("TablePatten" and the corners live in frame.qzr).
      Drawn("logo", Logo),
      Drawn("bit_BkgPattern", Ornament),

      // Cards in every size, and the small corner.
      Group(Cards),
      Drawn("牌角", CardCorners),

      // Table view buttons.
      Caption("btn_StartGame", 100, 40, "开始", kOrange, 20),
      Caption("btnThrow", 72, 34, "出牌", kOrange, 16),
      Caption("btnPass", 72, 34, "不出", kBlue, 16),
      Caption("btnRemaind", 72, 34, "提示", kGreen, 16),
      Vertical("btn_Sort1", 26, 34, "单张", kWood),
      Vertical("btn_Sort2", 26, 34, "对子", kWood),
      Vertical("btn_Sort3", 26, 34, "三张", kWood),
      Drawn("btn_5TK", FiveTenKing),
      Vertical("btn_SortBomb", 26, 34, "炸弹", kWood),
      Vertical("btn_SortBig", 26, 34, "大小", kWood),
      Vertical("btn_SortSmall", 26, 34, "小大", kWood),
      Vertical("btn_SortType", 26, 34, "张数", kWood),
      // In the right column with 语音, 看分 and 托管, 25 pixels apart: as low as they are.
      Caption("理牌", kColumnButtonWidth, 23, "理牌", kArrangeGreen, 12),
      Caption("恢复", kColumnButtonWidth, 23, "恢复", kArrangeGreen, 12),
      Caption("btn_AutoPlay", kColumnButtonWidth, 23, "托管", kBlue, 12),
      Drawn("btn_CancelAutoPlay", CancelAutoPlay),
      Caption("btn_CheckResult", 70, 23, "查看结果", kBlue, 12),
      Caption("btn_AskCardView", 70, 23, "申请看牌", kBlue, 12),
      Caption("语音", kColumnButtonWidth, 23, "语音", kBlue, 12),
      Caption("btn_KanFen", kColumnButtonWidth, 23, "看分", kBlue, 12),

      // Digit strips and glyphs.
      Digits("digiti_Clock", 14, 22, kYellow, kDarkOutline),
      Digits("digit_Pen", 12, 18, kWhite, kDarkOutline, "+-"),
      Digits("digit_Pen2", 12, 18, Rgb(0xFFE8A0), kDarkOutline),
      Digits("分数", 14, 20, kYellow, kDarkOutline),
      Glyphs("分", "分", 20, 20, kYellow, kDarkOutline),
      Digits("digitScore", 16, 24, kScoreInk, kScoreOutline),
      Glyphs("digitPlus", "+", 16, 24, kScoreInk, kScoreOutline),
      Digits("digit_basescore", 10, 16, kPaleInk, kDarkOutline),
      Glyphs("str_分", "分", 16, 16, kPaleInk, kDarkOutline),
      Label("str_基础分", "基础分:", 14, kPaleInk, kDarkOutline),
      Label("str_翻牌", "翻牌:", 14, kPaleInk, kDarkOutline),
      Digits("digit_restcard", 10, 16, kWhite, kDarkOutline),
      Glyphs("word_zhang", "张", 20, 16, kWhite, kDarkOutline),
      Digits("ScoreDigit", 9, 14, kYellow, kDarkOutline),
      Glyphs("ScoreUnite", "分", 18, 14, kYellow, kDarkOutline),
      Digits("ScoreDigitMatch", 9, 14, kMatchInk, kDarkOutline),
      Glyphs("ScoreUniteMatch", "分", 18, 14, kMatchInk, kDarkOutline),

      // Table pictures and animations.
      Banner("waitsolo", "等待其他玩家加入…", 220, 40, Rgb(0x1F6F8B), 6, 200),
      Label("slogan", "文明游戏  快乐竞技", 16, kPaleInk, kDarkOutline),
      Drawn("过牌提示", PassHint),
      Banner("中炸", "炸弹！", 180, 70, Rgb(0xD35400), 6, 100),
      Banner("大炸", "大炸弹！", 240, 90, Rgb(0xC0392B), 6, 100),

      // Player boards and their marks.
      Drawn("PlayerBoardSmall", PlayerBoards),
      Drawn("Player_MatchScore", MatchScorePlate),
      Drawn("animation_AutoPlay", BlinkingTag, 0),
      Drawn("animation_Offline", BlinkingTag, 1),
      Drawn("animation_Ready", BlinkingTag, 2),
      Drawn("不出", PassTag),
      Drawn("名次", Medals, 0),
      Drawn("chat", ChatBubble),

      // Information and result boxes.
      Board("游戏信息框", 143, 66, "", kBoard, kBoxBodyTop, kBoxBodyBottom),
      Board("比赛信息框", 250, 110, "", kBoard, kBoxBodyTop, kBoxBodyBottom),
      Drawn("结算框", ResultBox),
      Close("结果框关闭按钮", 24),
      Caption("结果框确定", 84, 30, "确定", kOrange),
      Caption("分享按钮", 64, 26, "分享", kBlue, 12),
      Drawn("结果框名次", Medals, 1),
      Label("下局基础银", "下局基础银:", 14, kResultInk),
      Label("下局基础分", "下局基础分:", 14, kResultInk),
      Drawn("result_tong", PassedStamp),
      Drawn("图标_胜败", WinLoss),

      // Settings board.
      Board("bit_gamesetboard", 260, 215, "游戏设置", kBoard, kPaperTop, kPaperBottom),
      CheckBox("复选框", 16),

      // Split-choice board.
      Drawn("select_top", MenuTop, 0),
      Drawn("select_mid", MenuMiddle, 0),
      Drawn("select_bottom", MenuBottom, 0),
      Caption("bt_35", 120, 36, "3 + 5", kOrange, 18),
      Caption("bt_44", 120, 36, "4 + 4", kOrange, 18),
      Close("bt_x", 20),

      // Voice-line menu.
      Drawn("语音框_1", MenuTop, 1),
      Drawn("语音框_2", MenuMiddle, 1),
      Drawn("语音框_3", MenuBottom, 1),
      Close("X", 20),

      // QR-code board.
      Drawn("手机二维码_按钮", QrButton),
      Drawn("手机二维码_右上角", QrPanel),
      Close("手机二维码_关闭", 18),
      Caption("手机二维码_前去官网", 100, 26, "前去官网", kOrange, 12),
  };
  SkinPack p("common.qzr");
  AddRows(art, p, rows);

  // Effects and the music.
  for (auto& [name, wav] : SoundEffects()) p.AddFile(name + ".wav", std::move(wav));
  p.AddFile("default.mid", MusicFile());
  return p;
}

}  // namespace skin
