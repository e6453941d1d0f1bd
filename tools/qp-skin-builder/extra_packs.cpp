/*
 * Fills the smaller skin packs: each pack function opens a SkinPack under its archive name, adds
 * pictures, text or sound clips under fixed names and returns it by value. The animated pictures
 * are built by pushing drawn bitmaps into a SkinImage along with one delay for each frame. The
 * face packs and the index text all walk kFaceNames from 0, so a face has the same number and name
 * in each of them. Nothing is kept between calls; the packs with captions borrow the caller's
 * SkinArt for its text and buttons.
 */
#include "tools/qp-skin-builder/extra_packs.h"

#include <cmath>

#include "tools/qp-skin-builder/card_art.h"
#include "tools/qp-skin-builder/face_art.h"
#include "tools/qp-skin-builder/skin_sound.h"

namespace skin {

// Gives 64 keys: the numbers 2 to 16, the same numbers behind "对_", then 34 fixed words and
// phrases. The keys become parts of file names in VoicePack, so changing a character here renames
// the clip.
std::vector<std::string> VoiceKeys() {
  std::vector<std::string> keys;
  for (int v = 2; v <= 16; ++v) keys.push_back(std::to_string(v));
  for (int v = 2; v <= 16; ++v) keys.push_back("对_" + std::to_string(v));
  for (const char* k : {"单龙",
                        "双龙",
                        "炸0",
                        "炸1",
                        "510k",
                        "王炸",
                        "正510k_1",
                        "正510k_2",
                        "正510k_3",
                        "正510k_4",
                        "正510k",
                        "过0",
                        "过1",
                        "过2",
                        "大皇",
                        "二皇",
                        "单",
                        "对",
                        "你管",
                        "我管",
                        "上分",
                        "霸道！",
                        "牌打的细碎，滋滋臭",
                        "这小牌儿，呱呱滴啊",
                        "快点，出个牌磨磨唧唧的",
                        "小样，这下就给你整趴下",
                        "跟你一伙儿，咱俩儿稳赢啊",
                        "你们蹦跶的还挺欢",
                        "你这牌打的也太烂了啊",
                        "这牌打的太熊了",
                        "完了，打错了！",
                        "等困了，睡着了",
                        "不要走，决战到天亮",
                        "真不好意思，我要离开一下"})
    keys.push_back(k);
  return keys;
}

std::string FaceIndexText() {
  std::string text;
  for (int i = 0; i < kFaceCount; ++i) {
    // The bar goes before each entry but the first, so the text neither starts nor ends with one.
    if (i) text += "|";
    text += std::string(kFaceNames[i]) + "=" + std::to_string(i);
  }
  return text;
}

// Adds two files for each key, a woman's and a man's, so 64 keys make 128 entries.
SkinPack VoicePack() {
  SkinPack p("pj_sound.qzr");
  for (const std::string& key : VoiceKeys()) {
    // The clip is not made here: the pack gets a function that makes it when called. The key is
    // captured by copy because the list of keys is a temporary that is gone once the loop ends,
    // and a captured reference would dangle.
    p.AddFile("woman_pj_" + key + ".wav", std::function<std::string()>([key] { return VoiceClip(key, true); }));
    p.AddFile("man_pj_" + key + ".wav", std::function<std::string()>([key] { return VoiceClip(key, false); }));
  }
  return p;
}

SkinPack ChatPack(SkinArt& art) {
  SkinPack p("聊天框资源包.qzr");
  // No heading: the chat's first line is drawn from the top of the strip.
  // No ruled lines either: the chat's rows are as high as what they hold (a
  // face is 48 pixels), so a fixed ruling cuts through text and faces and
  // makes a face look as if it stuck up into the row above.
  Bitmap top(260, 24);
  // The gradient ends in the same white that fills the tile below, so the two meet without an
  // edge.
  top.VerticalGradient(0, 0, 260, 24, Rgb(0xE8F1E8), Rgb(0xFFFFFF));
  p.AddImage("SystemChatBox1", SkinArt::Single(top));
  Bitmap tile(260, 32);
  tile.Fill(Rgb(0xFFFFFF));
  p.AddImage("SystemChatBox2", SkinArt::Single(tile));
  {
    SkinImage badge;
    for (int f = 0; f < 2; ++f) {
      Bitmap b(16, 16);
      b.FillRoundRect(0, 0, 16, 16, 3, f ? Rgb(0xE74C3C) : Rgb(0xC0392B));
      art.Text().DrawCentred(b, "系", 0, 0, 16, 16, TextStyle{12, true, Rgb(0xFFFFFF)});
      badge.frames.push_back(b);
    }
    badge.delays = {500, 500};
    p.AddImage("qp系统通知", std::move(badge));
  }
  {
    SkinImage gem;
    for (int f = 0; f < 4; ++f) {
      Bitmap b(16, 16);
      b.FillPolygon({{8, 1}, {15, 6}, {8, 15}, {1, 6}}, Rgb(0x117A65));
      b.FillPolygon({{8, 2.5}, {13.5, 6.2}, {8, 13.2}, {2.5, 6.2}}, Rgb(0x48C9B0));
      // The glint moves 2.5 pixels to the right each frame: its centre is at x = 4, 6.5, 9 and
      // 11.5.
      b.FillEllipse(4 + f * 2.5, 5.5, 1.6, 1.6, Argb(0xE0, 0xFFFFFF));
      gem.frames.push_back(b);
    }
    gem.delays = {200, 200, 200, 200};
    p.AddImage("qp青珀", std::move(gem));
  }
  p.AddFile("表情索引.txt", FaceIndexText());
  // The page buttons are disabled on the first and the last page (with the
  // 77 faces of one page, both): a disabled one is a faint ghost, so that a
  // press is not expected to turn the page.
  for (auto [name, direction] : {std::pair{"qzf向前翻页", 180}, std::pair{"qzf向后翻页", 0}}) {
    // The direction is an angle in degrees: 180 points left and 0 right.
    SkinImage button = art.ArrowButton(32, 32, direction, kGreen);
    // Frame 3 is the disabled state. The size test keeps the index in range should the button come
    // with another number of frames.
    if (button.frames.size() == 4) {
      Bitmap& off = button.frames[3];
      // Only the alpha is scaled, to 0x30 / 0xFF of what it was: an opaque pixel goes from 255 to
      // 48, a half clear one from 128 to 24, and a clear one stays clear, so the button's outline
      // survives.
      for (int y = 0; y < off.Height(); ++y)
        for (int x = 0; x < off.Width(); ++x) off.At(x, y) = Argb(((off.At(x, y) >> 24) * 0x30) / 0xFF, off.At(x, y));
    }
    p.AddImage(name, std::move(button));
  }
  return p;
}

SkinPack FacePack() {
  SkinPack p("qzface_default.qzr");
  for (int i = 0; i < kFaceCount; ++i) {
    SkinImage face;
    for (int f = 0; f < kFaceFrames; ++f) {
      face.frames.push_back(FaceFrame(i, f, 48));
      // Frame 2 is the one in which FaceFrame shuts the eyes; at half the time of the others it
      // reads as a blink and not as a nap. One round lasts 240 + 240 + 120 + 240 = 840.
      face.delays.push_back(f == 2 ? 120 : 240);
    }
    p.AddImage(std::string("qzf") + kFaceNames[i], std::move(face));
  }
  return p;
}

SkinPack SmallFacePack() {
  SkinPack p("qzfaces_default.qzr");
  // A still picture of frame 0, which is neither the blink nor one of the open-mouthed frames.
  for (int i = 0; i < kFaceCount; ++i)
    p.AddImage(std::string("qzfs") + kFaceNames[i], SkinArt::Single(FaceFrame(i, 0, 32)));
  return p;
}

SkinPack GuidePack(SkinArt& art) {
  TextPainter& text = art.Text();
  SkinPack p("guide.qzr");
  p.AddImage("bit_gameGuideboard",
             SkinArt::Single(art.Board(520, 320, "新手引导", Rgb(0x2D6A4F), Rgb(0xFBF6E6), Rgb(0xEFE4C4))));
  static const char* const kPages[6][3] = {{"四人两副牌，", "对家是同伴。", "先出完牌者为大皇。"},
                                           {"可出单张、对子、", "单龙、双龙、", "炸弹和五十K。"},
                                           {"五、十、K是分牌，", "一墩里的分", "归赢墩的一方。"},
                                           {"同花五十K大于杂花五十K，", "炸弹张数越多越大，", "四个王最大。"},
                                           {"点击牌选中，再点出牌；", "不想出就点不出，", "不会出可以点提示。"},
                                           {"托管后系统会替您出牌，", "对家先走可看分，", "祝您游戏愉快！"}};
  for (int page = 0; page < 6; ++page) {
    // The last three pages hold the longer sentences, so they get a wider picture and a larger
    // font. The lines start at y = 18, 50 and 82, which leaves room below the third in a height of
    // 130.
    const int w = page < 3 ? 170 : 330;
    Bitmap b(w, 130);
    for (int line = 0; line < 3; ++line)
      text.DrawCentred(b, kPages[page][line], 0, 18 + line * 32, w, 24,
                       TextStyle{page < 3 ? 14 : 16, true, Rgb(0x5A2E00)});
    p.AddImage("bit_word_" + std::to_string(page), SkinArt::Single(b));
  }
  // Page animations: cards fanned out, one card raised in turn, a play thrown.
  for (int movie = 0; movie < 3; ++movie) {
    SkinImage anim;
    for (int f = 0; f < 6; ++f) {
      Bitmap b(150, 130);
      b.FillRoundRect(0, 0, 150, 130, 8, Rgb(0x1E7A46));
      for (int c = 0; c < 5; ++c) {
        // Movie 0 steps through the aces, 12, 25, 38 and 51; its fifth value, 64, is brought back
        // into range by % kCardFaces and becomes 10. Movie 1 shows the four fives, 3, 16, 29 and
        // 42, then 3 again. Movie 2 does the same with the tens, from 8.
        const int face = movie == 0 ? c * 13 + 12 : movie == 1 ? 3 + c * 13 % 52 : 8 + (c % 4) * 13;
        Bitmap card = CardFace(face % kCardFaces, 50, 68, text);
        // Fanned out wider each frame; raised in turn; thrown upwards.
        const int x = movie == 0 ? 10 + c * (8 + f * 3) : 10 + c * 18;
        // In movie 1 card f % 5 is up, so frame 5 raises card 0 again. In movie 2 the last three
        // cards climb 6 pixels a frame, up to 30.
        const int lift = movie == 1 ? (c == f % 5 ? 14 : 0) : movie == 2 && c >= 2 ? f * 6 : 0;
        // The cap keeps a 50-pixel card inside the 150-pixel picture: the last card of the widest
        // fan would start at 10 + 4 * 23 = 102 and is held at 96.
        b.Draw(card, std::min(x, 96), 46 - lift);
      }
      anim.frames.push_back(b);
      anim.delays.push_back(300);
    }
    p.AddImage("bit_movie_" + std::to_string(movie), std::move(anim));
  }
  p.AddImage("btn_next", art.CaptionButton(80, 28, "下一页", kOrange));
  p.AddImage("btn_know", art.CaptionButton(80, 28, "知道了", kGreen));
  p.AddImage("btn_close", art.CloseButton(20));
  p.AddImage("btn_check", art.CheckBox(16));
  p.AddImage("bit_check", art.Label("不再提醒", 12, Rgb(0x5A2E00)));
  return p;
}

SkinPack ExchangePack(SkinArt& art) {
  SkinPack p("exchact.qzr");
  p.AddImage("btn_ExchAct", art.CaptionButton(64, 24, "兑奖", kGold, 12));
  for (int stage = 1; stage <= 3; ++stage) {
    SkinImage anim;
    for (int f = 0; f < 5; ++f) {
      Bitmap b(120, 60);
      // Stage 1 grows the ticket about the centre (60, 30) in fifths, from 20 x 8.8 to 100 x 44;
      // the other stages keep it at full size.
      const double grow = (stage == 1 ? (f + 1) / 5.0 : 1.0);
      const double w = 100 * grow, h = 44 * grow;
      b.FillRoundRect(60 - w / 2, 30 - h / 2, w, h, 6, Rgb(0xB9770E));
      b.FillRoundRect(62 - w / 2, 32 - h / 2, w - 4, h - 4, 5, stage == 3 ? Rgb(0xF5B041) : Rgb(0xF8C471));
      // The caption has a fixed size, so it waits until the ticket can hold it: in stage 1 only
      // the last two frames, at 0.8 and 1.0, carry it.
      if (grow > 0.6)
        art.Text().DrawCentred(b,
                               stage == 1   ? "奖券"
                               : stage == 2 ? "获得奖券"
                                            : "已存入",
                               0, 0, 120, 60, Caption(stage == 2 ? 16 : 18, Rgb(0x7B241C), Argb(0xC0, 0xFFFFFF)));
      // A glint runs over the ticket.
      if (stage > 1) b.FillEllipse(20 + f * 20, 12, 3, 3, Argb(0xE0, 0xFFFFFF));
      anim.frames.push_back(b);
      anim.delays.push_back(120);
    }
    p.AddImage("aniGetTickets0" + std::to_string(stage), std::move(anim));
  }
  p.AddImage("digit_ticket", art.Digits(14, 20, Rgb(0xFFE066), Argb(0xF0, 0x802000)));
  return p;
}

}  // namespace skin
