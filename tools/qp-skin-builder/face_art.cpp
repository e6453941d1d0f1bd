/*
 * Draws the chat faces from plain ellipses, lines and two masked shapes. An index picks a name
 * from kFaceNames, the name picks eyes and a mouth from kMoods through FaceLookOf, and the mouth
 * together with the index picks the colour. FaceFrame then paints one frame from back to front,
 * and the frame number decides the bob, the blink and the open mouth. No state is kept, so frames
 * can be drawn in any order and at any size.
 */
#include "tools/qp-skin-builder/face_art.h"

#include <cmath>
#include <iterator>

namespace skin {

// The position in this list is the face's number: the index text publishes it, and the shade and
// the cheeks are derived from it, so inserting or moving a name changes other faces too. Too few
// names would still compile but leave null pointers at the end, from which the packs could not
// build a std::string.
const std::array<const char*, kFaceCount> kFaceNames = {
    "嗯哈", "白眼", "坏笑", "抽烟", "呲牙", "大哭", "调皮", "发怒", "飞吻", "流汗", "惊吓", "囧囧", "耍酷",
    "犯困", "鼻血", "拍砖", "爱钱", "好色", "好衰", "呕吐", "微笑", "委屈", "疑问", "头晕", "再见", "安静",
    "鄙视", "害羞", "魂魄", "加油", "抠鼻", "佩服", "睡觉", "捂耳", "邪恶", "不行", "好的", "爱心", "安慰",
    "抱歉", "闭嘴", "便便", "财神", "打牌", "大兵", "呆住", "电话", "凋谢", "恭喜", "鼓掌", "胡牌", "饥饿",
    "惊愕", "礼物", "没钱", "玫瑰", "敲打", "庆祝", "弱小", "生病", "生气", "胜利", "时间", "太阳", "偷笑",
    "投降", "握手", "无聊", "无奈", "羡慕", "心碎", "摇头", "有钱", "月亮", "炸弹", "咒骂", "猪头"};

namespace {

// What a face's name says, read by the program's messages as much as by the
// players: a crying face for a lost connection, a glad one for silver moved.
struct Mood {
  // Must match the spelling in kFaceNames byte for byte, as it is the key of the lookup.
  const char* name;
  FaceEyes eyes;
  FaceMouth mouth;
};

// Rows are found by name, so their order is free; with a name listed twice the first row wins.
constexpr Mood kMoods[] = {
    {"嗯哈", FaceEyes::kGlad, FaceMouth::kSmile},   {"白眼", FaceEyes::kWide, FaceMouth::kFlat},
    {"坏笑", FaceEyes::kGlad, FaceMouth::kSmile},   {"抽烟", FaceEyes::kClosed, FaceMouth::kFlat},
    {"呲牙", FaceEyes::kDots, FaceMouth::kSmile},   {"大哭", FaceEyes::kClosed, FaceMouth::kFrown},
    {"调皮", FaceEyes::kGlad, FaceMouth::kTongue},  {"发怒", FaceEyes::kWide, FaceMouth::kFrown},
    {"飞吻", FaceEyes::kClosed, FaceMouth::kRound}, {"流汗", FaceEyes::kDots, FaceMouth::kFrown},
    {"惊吓", FaceEyes::kWide, FaceMouth::kRound},   {"囧囧", FaceEyes::kDots, FaceMouth::kFrown},
    {"耍酷", FaceEyes::kClosed, FaceMouth::kSmile}, {"犯困", FaceEyes::kClosed, FaceMouth::kRound},
    {"鼻血", FaceEyes::kWide, FaceMouth::kFlat},    {"拍砖", FaceEyes::kWide, FaceMouth::kFrown},
    {"爱钱", FaceEyes::kWide, FaceMouth::kSmile},   {"好色", FaceEyes::kWide, FaceMouth::kTongue},
    {"好衰", FaceEyes::kClosed, FaceMouth::kFrown}, {"呕吐", FaceEyes::kClosed, FaceMouth::kRound},
    {"微笑", FaceEyes::kDots, FaceMouth::kSmile},   {"委屈", FaceEyes::kDots, FaceMouth::kFrown},
    {"疑问", FaceEyes::kDots, FaceMouth::kFlat},    {"头晕", FaceEyes::kWide, FaceMouth::kRound},
    {"再见", FaceEyes::kGlad, FaceMouth::kSmile},   {"安静", FaceEyes::kClosed, FaceMouth::kFlat},
    {"鄙视", FaceEyes::kClosed, FaceMouth::kFrown}, {"害羞", FaceEyes::kGlad, FaceMouth::kFlat},
    {"魂魄", FaceEyes::kWide, FaceMouth::kRound},   {"加油", FaceEyes::kGlad, FaceMouth::kSmile},
    {"抠鼻", FaceEyes::kDots, FaceMouth::kFlat},    {"佩服", FaceEyes::kWide, FaceMouth::kSmile},
    {"睡觉", FaceEyes::kClosed, FaceMouth::kFlat},  {"捂耳", FaceEyes::kClosed, FaceMouth::kFrown},
    {"邪恶", FaceEyes::kDots, FaceMouth::kTongue},  {"不行", FaceEyes::kDots, FaceMouth::kFrown},
    {"好的", FaceEyes::kGlad, FaceMouth::kSmile},   {"爱心", FaceEyes::kGlad, FaceMouth::kRound},
    {"安慰", FaceEyes::kDots, FaceMouth::kSmile},   {"抱歉", FaceEyes::kClosed, FaceMouth::kFrown},
    {"闭嘴", FaceEyes::kDots, FaceMouth::kFlat},    {"便便", FaceEyes::kWide, FaceMouth::kTongue},
    {"财神", FaceEyes::kGlad, FaceMouth::kSmile},   {"打牌", FaceEyes::kGlad, FaceMouth::kSmile},
    {"大兵", FaceEyes::kDots, FaceMouth::kFlat},    {"呆住", FaceEyes::kWide, FaceMouth::kFlat},
    {"电话", FaceEyes::kDots, FaceMouth::kRound},   {"凋谢", FaceEyes::kClosed, FaceMouth::kFrown},
    {"恭喜", FaceEyes::kGlad, FaceMouth::kSmile},   {"鼓掌", FaceEyes::kGlad, FaceMouth::kSmile},
    {"胡牌", FaceEyes::kWide, FaceMouth::kSmile},   {"饥饿", FaceEyes::kWide, FaceMouth::kTongue},
    {"惊愕", FaceEyes::kWide, FaceMouth::kRound},   {"礼物", FaceEyes::kGlad, FaceMouth::kSmile},
    {"没钱", FaceEyes::kDots, FaceMouth::kFrown},   {"玫瑰", FaceEyes::kGlad, FaceMouth::kSmile},
    {"敲打", FaceEyes::kWide, FaceMouth::kFrown},   {"庆祝", FaceEyes::kGlad, FaceMouth::kSmile},
    {"弱小", FaceEyes::kDots, FaceMouth::kFrown},   {"生病", FaceEyes::kClosed, FaceMouth::kFrown},
    {"生气", FaceEyes::kWide, FaceMouth::kFrown},   {"胜利", FaceEyes::kGlad, FaceMouth::kSmile},
    {"时间", FaceEyes::kDots, FaceMouth::kFlat},    {"太阳", FaceEyes::kGlad, FaceMouth::kSmile},
    {"偷笑", FaceEyes::kGlad, FaceMouth::kSmile},   {"投降", FaceEyes::kClosed, FaceMouth::kFrown},
    {"握手", FaceEyes::kDots, FaceMouth::kSmile},   {"无聊", FaceEyes::kClosed, FaceMouth::kFlat},
    {"无奈", FaceEyes::kDots, FaceMouth::kFrown},   {"羡慕", FaceEyes::kWide, FaceMouth::kSmile},
    {"心碎", FaceEyes::kClosed, FaceMouth::kFrown}, {"摇头", FaceEyes::kDots, FaceMouth::kFrown},
    {"有钱", FaceEyes::kGlad, FaceMouth::kSmile},   {"月亮", FaceEyes::kClosed, FaceMouth::kSmile},
    {"炸弹", FaceEyes::kWide, FaceMouth::kRound},   {"咒骂", FaceEyes::kWide, FaceMouth::kFrown},
    {"猪头", FaceEyes::kDots, FaceMouth::kTongue},
};
// Checks the number of rows only. A misspelt name still compiles, and its face silently gets the
// dots and flat mouth that FaceLookOf falls back to.
static_assert(std::size(kMoods) == kFaceCount);

// Warm for glad faces, cool for sad ones, the rest in between; neighbours of
// one mood still differ by shade.
uint32_t FaceColour(FaceMouth mouth, int index) {
  static const uint32_t kGlad[3] = {Rgb(0xFFD43B), Rgb(0xFFA94D), Rgb(0xFF8FAB)};
  static const uint32_t kSad[3] = {Rgb(0x74C0FC), Rgb(0x91A7FF), Rgb(0xA5D8FF)};
  static const uint32_t kOther[3] = {Rgb(0x8CE99A), Rgb(0xFFE066), Rgb(0xE599F7)};
  // The mouth alone decides the set: round, flat and tongue share the third one. Face 5 has a
  // frown, so it takes kSad[5 % 3], the pale blue 0xA5D8FF.
  const uint32_t* set = mouth == FaceMouth::kSmile ? kGlad : mouth == FaceMouth::kFrown ? kSad : kOther;
  // The index must not be negative, since the remainder would then be negative too and point
  // before the array.
  return set[index % 3];
}

}  // namespace

FaceLook FaceLookOf(std::string_view name) {
  for (const Mood& m : kMoods)
    if (name == m.name) return {m.eyes, m.mouth};
  return {FaceEyes::kDots, FaceMouth::kFlat};
}

Bitmap FaceFrame(int index, int frame, int size) {
  // The wrap keeps the table read in range: index 77 reads name 0.
  const FaceLook look = FaceLookOf(kFaceNames[static_cast<size_t>(index) % kFaceCount]);
  const FaceEyes eyes = look.eyes;
  const FaceMouth mouth = look.mouth;
  const uint32_t skin_colour = FaceColour(mouth, index);
  const uint32_t ink = Rgb(0x3B2A14);
  Bitmap b(size, size);
  // The measures below are written for a 48-pixel face and scaled by s; at 32 pixels a stroke of 2
  // becomes about 1.33.
  const double s = size / 48.0;
  // Odd frames sit 1.5 units higher and even ones 0.5 lower. At size 48 the radius is 20.16, so
  // the face spans from about 2.3 at its highest to 45.9 at its lowest, shadow included, and is
  // not cut off.
  const double bob = (frame % 2 == 1 ? -1.5 : 0.5) * s;
  const double cx = size / 2.0, cy = size / 2.0 + bob, r = size * 0.42;
  // Painted from back to front: shadow, dark rim, skin, highlight. The rim is only what the
  // smaller skin ellipse leaves uncovered.
  b.FillEllipse(cx, cy + 1.2 * s, r, r, Argb(0x50, 0x000000));
  b.FillEllipse(cx, cy, r, r, Shade(skin_colour, -0.35));
  b.FillEllipse(cx, cy, r - 1.5 * s, r - 1.5 * s, skin_colour);
  b.FillEllipse(cx - r * 0.35, cy - r * 0.45, r * 0.3, r * 0.18, Argb(0x80, 0xFFFFFF));
  // The features hang on cy and not on the picture's centre, so they bob with the head.
  const double ex = r * 0.38, ey = cy - r * 0.15;
  // In frame 2 any eyes are drawn as the closed line; a face whose eyes are closed anyway shows no
  // blink.
  const bool blink = frame == 2;
  for (int side = -1; side <= 1; side += 2) {
    const double x = cx + side * ex;
    if (blink || eyes == FaceEyes::kClosed) {
      b.Line(x - 4 * s, ey, x + 4 * s, ey, 2 * s, ink);
    } else if (eyes == FaceEyes::kDots) {
      b.FillEllipse(x, ey, 3 * s, 3.5 * s, ink);
    } else if (eyes == FaceEyes::kGlad) {
      // Two strokes meeting at the top make an arched, laughing eye, as y grows downwards.
      b.Line(x - 4 * s, ey + 2 * s, x, ey - 2 * s, 2 * s, ink);
      b.Line(x, ey - 2 * s, x + 4 * s, ey + 2 * s, 2 * s, ink);
    } else {
      b.FillEllipse(x, ey, 5 * s, 5 * s, Rgb(0xFFFFFF));
      // The pupils sit a little outwards, by side, and down, which gives the stare.
      b.FillEllipse(x + side * 1.2 * s, ey + s, 2.5 * s, 2.5 * s, ink);
    }
  }
  const double my = cy + r * 0.42;
  // The open frames are the raised ones, so mouth and bob move together. The frown and the flat
  // mouth ignore this.
  const bool open = frame == 1 || frame == 3;
  // There is no default: a new FaceMouth value without a case here would leave the face without a
  // mouth.
  switch (mouth) {
    case FaceMouth::kSmile:
      b.FillShape(cx - 9 * s, my - 3 * s, cx + 9 * s, my + 8 * s, ink, [=](double x, double y) {
        // The mask works in units of the mouth: u runs from -1 to 1 across, v from 0 at the top to
        // 1 at the bottom. The lower half of the unit circle minus a flatter inner ellipse leaves
        // a crescent. In the middle, u = 0, ink starts at v = 0.37, so a closed smile is inked
        // from about 2.6 to 7 units down and an open one from 3.7 to 10, still within the 11-unit
        // box.
        double u = (x - cx) / (9 * s), v = (y - (my - 3 * s)) / ((open ? 10 : 7) * s);
        return v >= 0 && u * u + v * v <= 1 && u * u + (v * 1.6) * (v * 1.6) >= 0.35;
      });
      break;
    case FaceMouth::kRound:
      b.FillEllipse(cx, my, (open ? 5 : 4) * s, (open ? 6 : 4) * s, Rgb(0x8A1C1C));
      break;
    case FaceMouth::kFrown:
      b.FillShape(cx - 8 * s, my - 2 * s, cx + 8 * s, my + 6 * s, ink, [=](double x, double y) {
        // The smile's mask turned over: v is measured upwards from the bottom of the box, so the
        // crescent arches.
        double u = (x - cx) / (8 * s), v = ((my + 6 * s) - y) / (7 * s);
        return v >= 0 && u * u + v * v <= 1 && u * u + (v * 1.5) * (v * 1.5) >= 0.4;
      });
      break;
    case FaceMouth::kFlat:
      b.Line(cx - 7 * s, my, cx + 7 * s, my, 2 * s, ink);
      break;
    case FaceMouth::kTongue:
      b.Line(cx - 7 * s, my, cx + 7 * s, my, 2 * s, ink);
      // The tongue is painted after the line, off centre, and hangs lower when the mouth is open.
      b.FillEllipse(cx + 2 * s, my + (open ? 4 : 3) * s, 3 * s, (open ? 4 : 3) * s, Rgb(0xE8505B));
      break;
  }
  // Cheeks for some, so neighbours differ at a glance.
  if (index % 3 == 0) {
    b.FillEllipse(cx - r * 0.62, cy + r * 0.2, 3.5 * s, 2.2 * s, Argb(0x90, 0xFF6B6B));
    b.FillEllipse(cx + r * 0.62, cy + r * 0.2, 3.5 * s, 2.2 * s, Argb(0x90, 0xFF6B6B));
  }
  return b;
}

}  // namespace skin
