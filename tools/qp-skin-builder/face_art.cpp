#include "tools/qp-skin-builder/face_art.h"

#include <cmath>

namespace skin {

const std::array<const char*, kFaceCount> kFaceNames = {
    "嗯哈", "白眼", "坏笑", "抽烟", "呲牙", "大哭", "调皮", "发怒", "飞吻", "流汗", "惊吓", "囧囧", "耍酷",
    "犯困", "鼻血", "拍砖", "爱钱", "好色", "好衰", "呕吐", "微笑", "委屈", "疑问", "头晕", "再见", "安静",
    "鄙视", "害羞", "魂魄", "加油", "抠鼻", "佩服", "睡觉", "捂耳", "邪恶", "不行", "好的", "爱心", "安慰",
    "抱歉", "闭嘴", "便便", "财神", "打牌", "大兵", "呆住", "电话", "凋谢", "恭喜", "鼓掌", "胡牌", "饥饿",
    "惊愕", "礼物", "没钱", "玫瑰", "敲打", "庆祝", "弱小", "生病", "生气", "胜利", "时间", "太阳", "偷笑",
    "投降", "握手", "无聊", "无奈", "羡慕", "心碎", "摇头", "有钱", "月亮", "炸弹", "咒骂", "猪头"};

Bitmap FaceFrame(int index, int frame, int size) {
  static const uint32_t kSkins[5] = {Rgb(0xFFD43B), Rgb(0xFFA94D), Rgb(0xFF8FAB), Rgb(0x8CE99A), Rgb(0x74C0FC)};
  const int eyes = (index / 5) % 4, mouth = (index / 20) % 4;
  const uint32_t skin_colour = kSkins[index % 5];
  const uint32_t ink = Rgb(0x3B2A14);
  Bitmap b(size, size);
  const double s = size / 48.0;
  const double bob = (frame % 2 == 1 ? -1.5 : 0.5) * s;
  const double cx = size / 2.0, cy = size / 2.0 + bob, r = size * 0.42;
  b.FillEllipse(cx, cy + 1.2 * s, r, r, Argb(0x50, 0x000000));
  b.FillEllipse(cx, cy, r, r, Shade(skin_colour, -0.35));
  b.FillEllipse(cx, cy, r - 1.5 * s, r - 1.5 * s, skin_colour);
  b.FillEllipse(cx - r * 0.35, cy - r * 0.45, r * 0.3, r * 0.18, Argb(0x80, 0xFFFFFF));
  const double ex = r * 0.38, ey = cy - r * 0.15;
  const bool blink = frame == 2;
  for (int side = -1; side <= 1; side += 2) {
    const double x = cx + side * ex;
    if (blink || eyes == 2) {
      b.Line(x - 4 * s, ey, x + 4 * s, ey, 2 * s, ink);
    } else if (eyes == 0) {
      b.FillEllipse(x, ey, 3 * s, 3.5 * s, ink);
    } else if (eyes == 1) {
      b.Line(x - 4 * s, ey + 2 * s, x, ey - 2 * s, 2 * s, ink);
      b.Line(x, ey - 2 * s, x + 4 * s, ey + 2 * s, 2 * s, ink);
    } else {
      b.FillEllipse(x, ey, 5 * s, 5 * s, Rgb(0xFFFFFF));
      b.FillEllipse(x + side * 1.2 * s, ey + s, 2.5 * s, 2.5 * s, ink);
    }
  }
  const double my = cy + r * 0.42;
  const bool open = frame == 1 || frame == 3;
  switch (mouth) {
    case 0:  // smile
      b.FillShape(cx - 9 * s, my - 3 * s, cx + 9 * s, my + 8 * s, ink, [=](double x, double y) {
        double u = (x - cx) / (9 * s), v = (y - (my - 3 * s)) / ((open ? 10 : 7) * s);
        return v >= 0 && u * u + v * v <= 1 && u * u + (v * 1.6) * (v * 1.6) >= 0.35;
      });
      break;
    case 1:  // open round
      b.FillEllipse(cx, my, (open ? 5 : 4) * s, (open ? 6 : 4) * s, Rgb(0x8A1C1C));
      break;
    case 2:  // frown
      b.FillShape(cx - 8 * s, my - 2 * s, cx + 8 * s, my + 6 * s, ink, [=](double x, double y) {
        double u = (x - cx) / (8 * s), v = ((my + 6 * s) - y) / (7 * s);
        return v >= 0 && u * u + v * v <= 1 && u * u + (v * 1.5) * (v * 1.5) >= 0.4;
      });
      break;
    default:  // flat, with a tongue when open
      b.Line(cx - 7 * s, my, cx + 7 * s, my, 2 * s, ink);
      if (open) b.FillEllipse(cx + 2 * s, my + 3 * s, 3 * s, 3 * s, Rgb(0xE8505B));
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
