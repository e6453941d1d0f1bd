#include "tools/qp-skin-builder/frame_pack.h"

#include <cmath>
#include <string>

namespace skin {
namespace {

constexpr uint32_t kTitle = Rgb(0x1F5A3A);
constexpr uint32_t kPanel = Rgb(0x2D6A4F);

Bitmap Strip(int w, int h, uint32_t top, uint32_t bottom) {
  Bitmap b(w, h);
  b.VerticalGradient(0, 0, w, h, top, bottom);
  return b;
}

// An icon drawn on a small button: a white glyph of the caption.
SkinImage IconButton(SkinArt& art, int w, int h, std::string_view glyph, uint32_t colour) {
  return art.CaptionButton(w, h, glyph, colour, std::min(h - 6, 14));
}

// Title-bar buttons: small squares with a drawn sign.
SkinImage TitleButton(SkinArt& art, int kind) {
  const uint32_t colour = kind == 0 ? kRedButton : Rgb(0x3C7A5A);
  return art.Button(
      22, 19, colour,
      [kind](Bitmap& f, ButtonState) {
        const uint32_t w = Rgb(0xFFFFFF);
        switch (kind) {
          case 0:  // close
            f.Line(7, 5, 15, 13, 2, w);
            f.Line(15, 5, 7, 13, 2, w);
            break;
          case 1:  // fit: two overlapping windows
            f.FrameRect(8, 4, 8, 7, w);
            f.FrameRect(5, 7, 8, 7, w);
            break;
          case 2:  // maximise
            f.FrameRect(6, 4, 10, 10, w);
            f.FillRect(6, 5, 10, 1, w);
            break;
          default:  // minimise
            f.FillRect(6, 12, 10, 2, w);
            break;
        }
      },
      3);
}

// A nine-slice template: frame 0 an opaque border around a clear hole (with
// a title band when `title`), frame 1 the body.
SkinImage BoxTemplate(bool title, uint32_t colour) {
  const int w = 96, h = 96, border = 6, top = title ? 28 : border;
  Bitmap frame(w, h);
  frame.Panel(0, 0, w, h, 7, Shade(colour, -0.55), Shade(colour, 0.25), Shade(colour, -0.1));
  frame.ClearRect(border, top, w - 2 * border, h - top - border);
  frame.FrameRect(border - 1, top - 1, w - 2 * border + 2, h - top - border + 2, Shade(colour, -0.5));
  frame.ClearRect(border, top, w - 2 * border, h - top - border);
  return SkinArt::Stack({frame, Strip(w, h, kPaperTop, kPaperBottom)});
}

Bitmap SideBlock(int w, int h, uint32_t top, uint32_t bottom) {
  Bitmap b = Strip(w, h, top, bottom);
  b.FillRect(0, h - 1, w, 1, Shade(bottom, -0.25));
  return b;
}

}  // namespace

Bitmap FeltTile(int size) {
  Bitmap b(size, size);
  // Per-pixel noise only, so the tile repeats without seams.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
      h = (h ^ (h >> 13)) * 0x5bd1e995u;
      const int n = int((h >> 24) % 13) - 6;
      const int weave = ((x + y) % 4 == 0) ? 5 : 0;
      b.At(x, y) = Rgb(uint32_t(std::clamp(28 + n, 0, 255)) << 16 | uint32_t(std::clamp(110 + n + weave, 0, 255)) << 8 |
                       uint32_t(std::clamp(62 + n, 0, 255)));
    }
  return b;
}

Bitmap TableCorner(int size, bool right, bool bottom) {
  Bitmap b(size, size);
  const uint32_t gold = Rgb(0xD9B45A);
  // Drawn for the top-left corner, then mirrored.
  for (int k = 0; k < 3; ++k) {
    const double r = size * (0.95 - 0.22 * k);
    b.FillShape(0, 0, size, size, Argb(0xE0 - 0x30 * k, gold), [=](double x, double y) {
      const double d = std::hypot(size - x, size - y);
      return d >= r - 2 && d <= r;
    });
  }
  b.FillRect(2, 2, size - 4, 2, Argb(0xD0, gold));
  b.FillRect(2, 2, 2, size - 4, Argb(0xD0, gold));
  b.FillEllipse(9, 9, 4, 4, Rgb(0xF2D37A));
  Bitmap out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out.At(right ? size - 1 - x : x, bottom ? size - 1 - y : y) = b.At(x, y);
  return out;
}

SkinPack FramePack(SkinArt& art) {
  TextPainter& text = art.Text();
  SkinPack p("frame.qzr");

  // Window frame and title bar.
  p.AddImage("Frame_Top", SkinArt::Single(SideBlock(16, 25, Shade(kTitle, 0.25), Shade(kTitle, -0.25))));
  p.AddImage("Frame_Bottom", SkinArt::Single(Strip(16, 4, Shade(kTitle, -0.1), Shade(kTitle, -0.4))));
  p.AddImage("Frame_Left", SkinArt::Single(Strip(4, 16, Shade(kTitle, -0.2), Shade(kTitle, -0.2))));
  p.AddImage("Frame_Right", SkinArt::Single(Strip(4, 16, Shade(kTitle, -0.2), Shade(kTitle, -0.2))));
  // The left pattern keeps its diamonds right of the title canvas (200 wide).
  for (int part = 0; part < 3; ++part) {
    const int w = part == 1 ? 160 : part == 0 ? 290 : 120;
    Bitmap b(w, 25);
    for (int i = 0; i < 5; ++i) {
      const double x = part == 0 ? 216 + i * 16 : part == 2 ? w - 40 - i * 16 : w / 2.0 + (i - 2) * 22;
      b.FillPolygon({{x, 6}, {x + 5, 12.5}, {x, 19}, {x - 5, 12.5}}, Argb(0xB0 - i * 0x10, 0xE8C66A));
    }
    if (part == 1) b.FillRect(10, 12, w - 20, 1, Argb(0x60, 0xE8C66A));
    static const char* const kNames[3] = {"FramePatternLeft", "FramePatternMiddle", "FramePatternRight"};
    p.AddImage(kNames[part], SkinArt::Single(b));
  }
  {
    Bitmap icon(20, 20);
    icon.FillRoundRect(3, 1, 14, 18, 2, Rgb(0x555555));
    icon.FillRoundRect(4, 2, 12, 16, 1.5, Rgb(0xFFFFFF));
    text.DrawCentred(icon, "九", 4, 3, 12, 14, TextStyle{12, true, Rgb(0xC8102E)});
    p.AddImage("GameIcon", SkinArt::Single(icon));
  }
  p.AddImage("btnFrameClose", TitleButton(art, 0));
  p.AddImage("btnFrameFit", TitleButton(art, 1));
  p.AddImage("btnFrameMax", TitleButton(art, 2));
  p.AddImage("btnFrameMin", TitleButton(art, 3));
  p.AddImage("btnSet2", IconButton(art, 22, 19, "设", Rgb(0x3C7A5A)));
  p.AddImage("btnHelp2", IconButton(art, 22, 19, "?", Rgb(0x3C7A5A)));
  p.AddImage("btnShop2", IconButton(art, 22, 19, "商", Rgb(0x3C7A5A)));

  // Table background of the frame body.
  p.AddImage("TablePatten", SkinArt::Single(FeltTile(128)));
  {
    Bitmap halo(256, 256);
    halo.FillShape(0, 0, 256, 256, Argb(0xFF, 0xFFFFE0),
                   [](double x, double y) { return std::hypot(x - 128, y - 128) < 127; });
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const double d = std::hypot(x - 128 + 0.5, y - 128 + 0.5) / 128;
        const uint32_t a = d >= 1 ? 0 : uint32_t(70 * (1 - d) * (1 - d));
        halo.At(x, y) = Argb(a, 0xFFFFE0);
      }
    p.AddImage("TableHalo", SkinArt::Single(halo));
  }
  p.AddImage("TableCornerLT", SkinArt::Single(TableCorner(48, false, false)));
  p.AddImage("TableCornerRT", SkinArt::Single(TableCorner(48, true, false)));
  p.AddImage("TableCornerLB", SkinArt::Single(TableCorner(48, false, true)));
  p.AddImage("TableCornerRB", SkinArt::Single(TableCorner(48, true, true)));

  // Splitter.
  {
    Bitmap bar(8, 1200);
    bar.HorizontalGradient(0, 0, 8, 1200, Shade(kTitle, -0.2), Shade(kTitle, 0.15));
    bar.FillRect(7, 0, 1, 1200, Shade(kTitle, -0.5));
    p.AddImage("左右分隔条_bg", SkinArt::Single(bar));
    for (int right = 1; right >= 0; --right) {
      SkinImage arrow;
      for (int hover = 0; hover < 2; ++hover) {
        Bitmap a(6, 85);
        a.FillRoundRect(0, 0, 6, 85, 2, hover ? Rgb(0x4FA36E) : Rgb(0x2F6B4A));
        const double x0 = right ? 1.2 : 4.8, x1 = right ? 4.8 : 1.2;
        a.FillPolygon({{x0, 36}, {x1, 42.5}, {x0, 49}}, Rgb(0xFFFFFF));
        arrow.frames.push_back(a);
      }
      p.AddImage(right ? "箭头右" : "箭头左", std::move(arrow));
    }
  }

  // Side-panel layer and its bars.
  {
    SkinImage bar;
    bar.frames.push_back(SideBlock(260, 24, Shade(kPanel, 0.3), kPanel));
    bar.frames.push_back(Strip(260, 24, kPanel, kPanel));
    bar.frames.push_back(SideBlock(260, 24, kPanel, Shade(kPanel, -0.3)));
    p.AddImage("bit_SystemBar", std::move(bar));
  }
  p.AddImage("SystemOperateBar", SkinArt::Single(SideBlock(260, 30, Shade(kPanel, 0.2), Shade(kPanel, -0.1))));
  p.AddImage("SystemMatchListBar", SkinArt::Single(art.Board(284, 340, "比赛排名", kPanel, kPaperTop, kPaperBottom)));
  p.AddImage("digitUserRank", art.Digits(9, 14, Rgb(0xC8102E), 0));
  p.AddImage("digitUserRest", art.Digits(9, 14, Rgb(0x1F5A3A), 0));
  p.AddImage("bitDivision", art.Glyphs("/", 9, 14, Rgb(0x333333), 0));
  {
    static const uint32_t kRows[5] = {Rgb(0xFFE8A3), Rgb(0xFFF6DA), Rgb(0xF3EBD2), Rgb(0xE8F3E8), Rgb(0xDCEBDC)};
    SkinImage block;
    for (uint32_t c : kRows) block.frames.push_back(SideBlock(260, 20, Shade(c, 0.2), c));
    p.AddImage("MatchListBlock", std::move(block));
  }
  p.AddImage("SystemUserListBar", SkinArt::Single(SideBlock(260, 20, Rgb(0xE6EFE6), Rgb(0xC4D8C4))));
  {
    Bitmap d(2, 16);
    d.FillRect(0, 0, 1, 16, Rgb(0x8FA88F));
    d.FillRect(1, 0, 1, 16, Rgb(0xFFFFFF));
    p.AddImage("SystemDivide", SkinArt::Single(d));
  }
  {
    SkinImage block;
    block.frames.push_back(SideBlock(260, 32, Rgb(0xFFF3C4), Rgb(0xFFE28A)));
    block.frames.push_back(Strip(260, 32, Rgb(0xFFFFFF), Rgb(0xFFFFFF)));
    block.frames.push_back(Strip(260, 32, Rgb(0xEEF5EE), Rgb(0xEEF5EE)));
    p.AddImage("UserListBlock", std::move(block));
  }
  {
    Bitmap eye(22, 16);
    eye.FillEllipse(11, 8, 10, 6, Rgb(0x3B5B7A));
    eye.FillEllipse(11, 8, 8.5, 4.8, Rgb(0xFFFFFF));
    eye.FillEllipse(11, 8, 3.5, 3.5, Rgb(0x3B5B7A));
    p.AddImage("bit_LookOn", SkinArt::Single(eye));
  }
  p.AddImage("滚动角", SkinArt::Single(Strip(14, 14, Rgb(0xD8E4D8), Rgb(0xC0D2C0))));
  p.AddImage("btnAdvertTab", art.CaptionButton(80, 26, "活动公告", kGreen, 12));
  p.AddImage("btnScoreTab", art.CaptionButton(80, 26, "积分记录", kGreen, 12));
  p.AddImage("btnDepositTab", art.CaptionButton(80, 26, "银两记录", kGreen, 12));
  p.AddImage("bitHistoryTitle", SkinArt::Single(SideBlock(200, 22, Rgb(0xDDEBD6), Rgb(0xBFD6B4))));
  {
    Bitmap line(2, 22);
    line.FillRect(0, 3, 1, 16, Rgb(0x8FA88F));
    line.FillRect(1, 3, 1, 16, Rgb(0xFFFFFF));
    p.AddImage("jf_line", SkinArt::Single(line));
  }
  p.AddImage("SystemInputBar", SkinArt::Single(SideBlock(280, 62, Shade(kPanel, 0.25), Shade(kPanel, -0.15))));
  {
    Bitmap box(200, 24);
    box.FillRoundRect(0, 0, 200, 24, 3, Rgb(0x7F9F8F));
    box.FillRoundRect(1, 1, 198, 22, 2, Rgb(0xFFFFFF));
    p.AddImage("InputBoxBkg", SkinArt::Single(box));
  }
  p.AddImage("btnQuickChat", art.ArrowButton(22, 22, 90, kGreen));
  p.AddImage("btnSendChat", art.CaptionButton(48, 22, "发送", kOrange, 12));
  p.AddImage("btnFace", IconButton(art, 24, 24, "笑", kGold));
  p.AddImage("qp清屏按钮", IconButton(art, 24, 24, "清", kGreen));
  p.AddImage("qp截屏按钮", IconButton(art, 24, 24, "截", kGreen));
  p.AddImage("qp投诉按钮", IconButton(art, 24, 24, "诉", kGreen));
  p.AddImage("qp保险箱按钮", IconButton(art, 24, 24, "箱", kGold));
  for (auto [name, glyph] : {std::pair{"快速设银图标", "银"}, std::pair{"保险箱图标", "箱"}}) {
    Bitmap coin(24, 24);
    coin.FillEllipse(12, 12, 11, 11, Rgb(0xB8860B));
    coin.FillEllipse(12, 12, 9.5, 9.5, Rgb(0xF2C94C));
    text.DrawCentred(coin, glyph, 0, 0, 24, 24, TextStyle{13, true, Rgb(0x7A4A00)});
    p.AddImage(name, SkinArt::Single(coin));
  }

  // Message boxes, notice boxes, safe-box panels.
  p.AddImage("系统信息框模板", BoxTemplate(true, Rgb(0x2F6B8F)));
  p.AddImage("系统通知框模板", BoxTemplate(false, Rgb(0x8F6B2F)));
  p.AddImage("系统信息框_确定", art.CaptionButton(72, 26, "确定", kBlue));
  p.AddImage("系统信息框_取消", art.CaptionButton(72, 26, "取消", kGrey));
  p.AddImage("系统信息框_关闭", art.CloseButton(20));
  {
    Bitmap frame(36, 36);
    frame.FillRoundRect(0, 0, 36, 36, 4, Rgb(0x8F6B2F));
    frame.ClearRect(2, 2, 32, 32);
    p.AddImage("系统通知框_头像背景", SkinArt::Single(frame));
  }
  p.AddImage("同意", art.CaptionButton(72, 26, "同意", kGreen));
  p.AddImage("拒绝", art.CaptionButton(72, 26, "拒绝", kRedButton));
  p.AddImage("查看成绩", art.CaptionButton(84, 26, "查看成绩", kBlue));
  p.AddImage("退出", art.CaptionButton(72, 26, "退出", kGrey));
  p.AddImage("系统通知框_按钮", art.Button(72, 26, kBlue, [](Bitmap&, ButtonState) {}));
  p.AddImage("保险箱按钮", art.Button(100, 28, kGold, [](Bitmap&, ButtonState) {}));
  {
    Bitmap ad(330, 60);
    ad.Panel(0, 0, 330, 60, 6, Rgb(0x8A5A00), Rgb(0xFFE28A), Rgb(0xF2B441));
    text.DrawCentred(ad, "保险箱  安全存取银两", 0, 0, 330, 60, Caption(20, Rgb(0x7A2E00), Argb(0xA0, 0xFFFFFF)));
    p.AddImage("保险箱广告", SkinArt::Single(ad));
    Bitmap line(320, 50);
    line.FillRoundRect(0, 0, 320, 50, 5, Rgb(0xB89A5A));
    line.FillRoundRect(1, 1, 318, 48, 4, Argb(0x40, 0xFFF8E0));
    line.ClearRect(3, 3, 314, 44, Argb(0x30, 0xFFF8E0));
    p.AddImage("保险箱框线", SkinArt::Single(line));
  }

  // System board, quit board, player detail.
  p.AddImage("bit_systemboard", SkinArt::Single(art.Board(280, 190, "系统消息", kPanel, kPaperTop, kPaperBottom)));
  p.AddImage("bit_SureQuit", art.Label("确定要退出比赛吗？", 16, Rgb(0x7A2E00)));
  p.AddImage("btn_gameset_ok", art.CaptionButton(64, 26, "确定", kBlue));
  p.AddImage("btn_gameset_cancel", art.CaptionButton(64, 26, "取消", kGrey));
  p.AddImage("bit_playerdetail", SkinArt::Single(art.Board(330, 320, "玩家信息", kPanel, kPaperTop, kPaperBottom)));
  p.AddImage("btn_redcrossEx", art.CloseButton(20));
  p.AddImage("btn_buycharacter", art.CaptionButton(100, 28, "购买形象", kOrange));
  {
    SkinImage duan;
    for (int grade = 0; grade < 16; ++grade) {
      Bitmap b(20, 20);
      const uint32_t c = Mix(Rgb(0x8C6B3F), Rgb(0xE0B000), grade / 15.0);
      b.FillPolygon({{10, 0.5}, {19, 4}, {17, 14}, {10, 19.5}, {3, 14}, {1, 4}}, Shade(c, -0.4));
      b.FillPolygon({{10, 2}, {17.5, 5}, {15.8, 13.3}, {10, 18}, {4.2, 13.3}, {2.5, 5}}, c);
      text.DrawCentred(b, std::to_string(grade + 1), 0, 1, 20, 18, TextStyle{11, true, Rgb(0xFFFFFF)});
      duan.frames.push_back(b);
    }
    p.AddImage("bit_Duan", std::move(duan));
  }

  // Match display.
  const uint32_t kMatch = Rgb(0x8E2B2B);
  p.AddImage("animation_WaitArrangeTable", art.Banner("正在配桌，请稍候…", 260, 48, kMatch));
  p.AddImage("animation_WaitCaclRank", art.Banner("正在计算排名…", 260, 48, kMatch));
  p.AddImage("animation_WaitFinal", art.Banner("等待决赛开始…", 260, 48, kMatch));
  p.AddImage("animation_NoSignUp", art.Banner("您还没有报名", 260, 48, kMatch));
  p.AddImage("bit_Washout", art.Banner("您已被淘汰", 260, 48, Rgb(0x555555)));
  p.AddImage("bit_MatchEnd", art.Banner("比赛已结束", 260, 48, kMatch));
  p.AddImage("bit_MatchLate", art.Banner("报名已截止", 260, 48, Rgb(0x555555)));
  p.AddImage("bit_SystemCancel", art.Banner("比赛已被系统取消", 260, 48, Rgb(0x555555)));
  p.AddImage("bit_SelfCancel", art.Banner("您已退出报名", 260, 48, Rgb(0x555555)));
  p.AddImage("bit_WaitSignUpCheck", art.Banner("报名审核中…", 260, 48, kMatch));
  p.AddImage("bit_SystemRejected", art.Banner("报名未通过", 260, 48, Rgb(0x555555)));
  p.AddImage("bit_MatchStarted", art.Banner("比赛已经开始", 260, 48, kMatch));
  p.AddImage("animation_MatchBegin", art.Banner("比赛开始", 300, 70, Rgb(0xC0392B), 8, 120));
  p.AddImage("animation_MatchEnd", art.Banner("比赛结束", 300, 70, Rgb(0x2C3E50), 8, 120));
  p.AddImage("animation_autoplaying", art.Banner("托管中…", 160, 40, Rgb(0x1F6F8B), 4, 250));
  p.AddImage("btn_signup", art.CaptionButton(96, 32, "报名", kOrange));
  p.AddImage("btn_giveup", art.CaptionButton(84, 28, "放弃比赛", kGrey));
  p.AddImage("word_waitmatchstart",
             art.Glyphs("比赛倒计时:天时分秒小报名费银两通宝", 24, 28, Rgb(0xFFE066), Argb(0xE0, 0x402000)));
  p.AddImage("digit_waitmatchstart", art.Digits(14, 28, Rgb(0xFFE066), Argb(0xE0, 0x402000)));
  p.AddImage("word_washturn", art.Glyphs("定局淘汰第轮", 24, 28, Rgb(0xFFE066), Argb(0xE0, 0x402000)));
  p.AddImage("word_resttable", art.Glyphs("还有桌游戏中前名晋级，", 24, 28, Rgb(0xFFE066), Argb(0xE0, 0x402000)));
  p.AddImage("MatchResultDlg", SkinArt::Single(art.Board(300, 260, "比赛结果", kMatch, kPaperTop, kPaperBottom)));
  p.AddImage("digit_MatchRank", art.Digits(16, 24, Rgb(0xC8102E), Argb(0xC0, 0xFFFFFF)));
  p.AddImage("char_第", art.Glyphs("第", 32, 24, Rgb(0xC8102E), Argb(0xC0, 0xFFFFFF)));
  p.AddImage("char_名", art.Glyphs("名", 32, 24, Rgb(0xC8102E), Argb(0xC0, 0xFFFFFF)));
  p.AddImage("btn_Award", art.CaptionButton(96, 30, "领取奖励", kOrange));
  p.AddImage("btn_ExChange", art.CaptionButton(96, 30, "兑换奖品", kBlue));

  // Replay board.
  p.AddImage("Rep_bitBoard", SkinArt::Single(art.Board(520, 40, "", Rgb(0x34495E), Rgb(0x4A6278), Rgb(0x2C3E50))));
  auto replay = [&](auto draw) {
    return art.Button(32, 28, Rgb(0x4A6278), [draw](Bitmap& f, ButtonState) { draw(f); });
  };
  const uint32_t w = Rgb(0xFFFFFF);
  p.AddImage("Rep_btnPlay", replay([w](Bitmap& f) { f.FillPolygon({{12, 7}, {22, 14}, {12, 21}}, w); }));
  p.AddImage("Rep_btnStop", replay([w](Bitmap& f) {
               f.FillRect(11, 7, 4, 14, w);
               f.FillRect(18, 7, 4, 14, w);
             }));
  p.AddImage("Rep_btnReset", replay([w](Bitmap& f) { f.FillRect(10, 8, 12, 12, w); }));
  p.AddImage("Rep_btnPreStep", replay([w](Bitmap& f) {
               f.FillRect(9, 8, 3, 12, w);
               f.FillPolygon({{22, 8}, {13, 14}, {22, 20}}, w);
             }));
  p.AddImage("Rep_btnNextStep", replay([w](Bitmap& f) {
               f.FillPolygon({{10, 8}, {19, 14}, {10, 20}}, w);
               f.FillRect(20, 8, 3, 12, w);
             }));
  p.AddImage("Rep_btnOpenFile", replay([w](Bitmap& f) {
               f.FillRect(8, 10, 16, 11, w);
               f.FillRect(8, 8, 7, 3, w);
             }));
  {
    SkinImage bar;
    Bitmap back(200, 8);
    back.FillRoundRect(0, 0, 200, 8, 4, Rgb(0x1C2833));
    Bitmap fill(200, 8);
    fill.FillRoundRect(0, 0, 200, 8, 4, Rgb(0x3FBF7F));
    fill.FillRect(4, 1, 192, 2, Argb(0x80, 0xFFFFFF));
    bar.frames = {back, fill};
    p.AddImage("Rep_Rrogressbar", std::move(bar));
    // The knob at the end of the fill, taller than the bar so it is easy to take.
    Bitmap knob(12, 18);
    knob.FillRoundRect(0, 0, 12, 18, 4, Rgb(0xD0D8E0));
    knob.FillRoundRect(1, 1, 10, 16, 3, Rgb(0xFFFFFF));
    knob.FillRect(5, 4, 2, 10, Rgb(0x3FBF7F));
    p.AddImage("Rep_ProgressKnob", SkinArt::Single(knob));
  }

  // Scroll bars: tracks and thumbs stretch around a cap of 4 / 5 pixels.
  const int thick = 14;
  auto track = [&](bool vertical) {
    const int len = 40;
    Bitmap b(vertical ? thick : len, vertical ? len : thick);
    b.FillRoundRect(0, 0, b.Width(), b.Height(), 4, Rgb(0xB8C8B8));
    b.FillRoundRect(1, 1, b.Width() - 2, b.Height() - 2, 3, Rgb(0xE4ECE4));
    SkinImage image = SkinArt::Single(b);
    image.slice = int16_t(4 - (len + 1) / 2);
    return image;
  };
  auto thumb = [&](bool vertical) {
    const int len = 30;
    SkinImage image;
    for (int s = 0; s < 3; ++s) {
      Bitmap b(vertical ? thick : len, vertical ? len : thick);
      const uint32_t c = s == 0 ? Rgb(0x6FA07F) : s == 1 ? Rgb(0x8CC09C) : Rgb(0x4F805F);
      b.FillRoundRect(1, 1, b.Width() - 2, b.Height() - 2, 4, Shade(c, -0.35));
      b.FillRoundRect(2, 2, b.Width() - 4, b.Height() - 4, 3, c);
      image.frames.push_back(b);
    }
    image.slice = int16_t(5 - (len + 1) / 2);
    return image;
  };
  auto grip = [&](bool vertical) {
    Bitmap b(vertical ? 8 : 8, 8);
    for (int i = 0; i < 3; ++i) {
      if (vertical)
        b.FillRect(0, 1 + i * 3, 8, 1, Rgb(0xE8F4EC));
      else
        b.FillRect(1 + i * 3, 0, 1, 8, Rgb(0xE8F4EC));
    }
    return SkinArt::Single(b);
  };
  p.AddImage("ScrollBar_VertBack", track(true));
  p.AddImage("ScrollBar_VertBtn", thumb(true));
  p.AddImage("ScrollBar_VertPattern", grip(true));
  p.AddImage("ScrollBar_VertUpBtn", art.ArrowButton(thick, thick, 270, Rgb(0x6FA07F)));
  p.AddImage("ScrollBar_VertDownBtn", art.ArrowButton(thick, thick, 90, Rgb(0x6FA07F)));
  p.AddImage("ScrollBar_HorzBack", track(false));
  p.AddImage("ScrollBar_HorzBtn", thumb(false));
  p.AddImage("ScrollBar_HorzPattern", grip(false));
  p.AddImage("ScrollBar_HorzLeftBtn", art.ArrowButton(thick, thick, 180, Rgb(0x6FA07F)));
  p.AddImage("ScrollBar_HorzRightBtn", art.ArrowButton(thick, thick, 0, Rgb(0x6FA07F)));
  return p;
}

}  // namespace skin
