/*
 * Composes the skin's pictures from Bitmap shapes and the text painter. Button owns the look of
 * the four states and calls a content callback for each, so the caption, vertical, close and arrow
 * buttons supply only what lies on the face. Digits is built on Glyphs, which makes one frame per
 * GBK character. The text painter is held by reference and shared by the text-drawing methods, so
 * it must outlive the SkinArt object.
 */
#include "tools/qp-skin-builder/skin_art.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/text_codec.h"

namespace skin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Every pixel of a frame to its disabled look.
void Grey(Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.At(x, y) = Greyed(b.At(x, y));
}

// Cuts GBK text into characters, each kept as its own string of bytes. The minimum of 1 makes the
// loop advance even if a length of 0 is reported.
std::vector<std::string> SplitGbk(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = std::max<size_t>(plat::GbkCharLength(text, i), 1);
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

TextStyle Caption(int height, uint32_t colour, uint32_t outline) {
  TextStyle s{height, true, colour, outline};
  // Only the alpha byte decides whether there is an outline: 0x00FFFFFF counts as none and gets
  // the shadow.
  if (!(outline >> 24)) s.shadow = Argb(0xB0, 0x101010);
  return s;
}

SkinImage SkinArt::Button(int w, int h, uint32_t colour, const ButtonContent& content, int radius) {
  SkinImage image;
  for (int s = 0; s < 4; ++s) {
    // The loop index is the state, so the frame order must stay in step with the values of
    // ButtonState.
    const ButtonState state = ButtonState(s);
    Bitmap f(w, h);
    // A channel of 100 ends at 80 at the bottom of the normal face; hover runs from 185 to 108,
    // and pressed from 70 to 100, which turns the light around.
    uint32_t top = Shade(colour, 0.3), bottom = Shade(colour, -0.2);
    if (state == kHover) top = Shade(colour, 0.55), bottom = Shade(colour, 0.05);
    if (state == kPressed) top = Shade(colour, -0.3), bottom = Shade(colour, 0.0);
    f.Panel(0, 0, w, h, radius, Shade(colour, -0.55), top, bottom);
    if (state == kHover) f.FillRoundRect(1, 1, w - 2, 2, 1, Argb(0x90, 0xFFFFFF));
    // The content gets its own clear bitmap so that it can be moved as a whole; when pressed, its
    // lowest row falls outside the face and is clipped.
    Bitmap inner(w, h);
    content(inner, state);
    f.Draw(inner, 0, state == kPressed ? 1 : 0);
    // Greying comes last so that it takes in the border and the content as well as the face.
    if (state == kDisabled) Grey(f);
    image.frames.push_back(std::move(f));
  }
  return image;
}

SkinImage SkinArt::CaptionButton(int w, int h, std::string_view caption, uint32_t colour, int text_height) {
  // A text height of 0 asks for one derived from the button: h = 24 gives 13, always kept within
  // 10 to 18.
  const int th = text_height ? text_height : std::clamp(h * 11 / 20, 10, 18);
  std::string text(caption);
  return Button(w, h, colour, [this, text, th](Bitmap& f, ButtonState state) {
    TextStyle s = Caption(th, state == kHover ? Rgb(0xFFFDE8) : Rgb(0xFFFFFF));
    text_.DrawCentred(f, text, 0, 0, f.Width(), f.Height(), s);
  });
}

SkinImage SkinArt::VerticalButton(int w, int h, std::string_view caption, uint32_t colour) {
  std::vector<std::string> chars = SplitGbk(caption);
  // Each character gets an equal share of the height, limited by the width: 24 x 80 with three
  // characters gives min(18, 25) = 18. An empty caption counts as one character to avoid dividing
  // by zero.
  const int th = std::min(w - 6, (h - 4) / int(std::max<size_t>(chars.size(), 1)));
  return Button(
      w, h, colour,
      [this, chars, th](Bitmap& f, ButtonState) {
        TextStyle s = Caption(th);
        // Centres the column: three characters of 18 in a height of 80 start at 13.
        int y = (f.Height() - th * int(chars.size())) / 2;
        for (const std::string& c : chars) {
          text_.DrawCentred(f, c, 0, y, f.Width(), th, s);
          y += th;
        }
      },
      4);
}

SkinImage SkinArt::CloseButton(int size, uint32_t colour) {
  return Button(
      size, size, colour,
      [](Bitmap& f, ButtonState) {
        // The cross spans 30% to 70% of the face, so a size of 20 draws from 6 to 14. The radius
        // of half the size makes the face round.
        const double m = f.Width() * 0.3, e = f.Width() - m;
        const double t = std::max(1.6, f.Width() / 9.0);
        f.Line(m, m, e, e, t, Rgb(0xFFFFFF));
        f.Line(e, m, m, e, t, Rgb(0xFFFFFF));
      },
      size / 2);
}

SkinImage SkinArt::ArrowButton(int w, int h, double direction, uint32_t colour) {
  return Button(
      w, h, colour,
      [direction](Bitmap& f, ButtonState) {
        const double cx = f.Width() / 2.0, cy = f.Height() / 2.0, r = std::min(f.Width(), f.Height()) * 0.3;
        const double a = direction * kPi / 180;
        std::vector<std::pair<double, double>> p;
        // The first corner lies in the given direction and the others 2.3 radians (about 132
        // degrees) to either side, which makes a slender arrowhead. As y grows downwards, 90
        // degrees points down.
        for (double k : {0.0, 2.3, -2.3}) p.emplace_back(cx + r * std::cos(a + k), cy + r * std::sin(a + k));
        f.FillPolygon(p, Rgb(0xFFFFFF));
      },
      3);
}

SkinImage SkinArt::CheckBox(int size) {
  SkinImage image;
  for (int checked = 0; checked < 2; ++checked) {
    Bitmap f(size, size);
    f.FillRoundRect(0, 0, size, size, 2, Rgb(0x4A5A6A));
    // The white square is inset by one pixel, which leaves the darker one showing as a border.
    f.FillRoundRect(1, 1, size - 2, size - 2, 1.5, Rgb(0xFFFFFF));
    if (checked) {
      const double s = size;
      // The two strokes of the tick share the point at 0.42, 0.75, so they must be moved together.
      f.Line(s * 0.2, s * 0.5, s * 0.42, s * 0.75, s / 7, Rgb(0x1E8E3E));
      f.Line(s * 0.42, s * 0.75, s * 0.82, s * 0.22, s / 7, Rgb(0x1E8E3E));
    }
    image.frames.push_back(std::move(f));
  }
  return image;
}

SkinImage SkinArt::Digits(int w, int h, uint32_t colour, uint32_t outline, std::string_view extra) {
  // Digits come first and in order, so the frame number of a digit is its value; `extra` starts at
  // frame 10.
  std::string chars = "0123456789" + std::string(extra);
  return Glyphs(chars, w, h, colour, outline);
}

SkinImage SkinArt::Glyphs(std::string_view chars, int w, int h, uint32_t colour, uint32_t outline) {
  SkinImage image;
  for (const std::string& c : SplitGbk(chars)) {
    Bitmap f(w, h);
    // A two-byte character is about as wide as it is high, so the cell's width limits it too: in a
    // 12 x 20 cell a digit gets height 18 and a two-byte character 10. The height never drops
    // below 6.
    TextStyle s{std::max(6, std::min(h - 2, c.size() == 1 ? h - 2 : w - 2)), true, colour, outline};
    // Digits may be narrower than their height: squeeze them into the cell.
    const int tw = text_.Width(c, s);
    if (tw > w) {
      Bitmap wide(tw + 2, h);
      text_.DrawCentred(wide, c, 0, 0, tw + 2, h, s);
      f.DrawScaled(wide, 0, 0, w, h);
    } else {
      text_.DrawCentred(f, c, 0, 0, w, h, s);
    }
    image.frames.push_back(std::move(f));
  }
  return image;
}

SkinImage SkinArt::Label(std::string_view text, int height, uint32_t colour, uint32_t outline) {
  TextStyle s{height, true, colour, outline};
  // Two pixels of margin on every side leave room for the outline.
  Bitmap f(text_.Width(text, s) + 4, height + 4);
  text_.Draw(f, text, 2, 2, s);
  return Single(std::move(f));
}

Bitmap SkinArt::Board(int w, int h, std::string_view title, uint32_t frame, uint32_t body_top, uint32_t body_bottom) {
  Bitmap b(w, h);
  b.Panel(0, 0, w, h, 8, Shade(frame, -0.5), Shade(frame, 0.2), frame);
  // With a title the body starts at 28 instead of 4; the height shrinks by the same 24, so the
  // bottom margin stays 4 either way.
  b.Panel(4, title.empty() ? 4 : 28, w - 8, h - (title.empty() ? 8 : 32), 5, Shade(frame, -0.3), body_top, body_bottom);
  if (!title.empty()) text_.DrawCentred(b, title, 0, 4, w, 22, Caption(14, Rgb(0xFFF4C0)));
  return b;
}

SkinImage SkinArt::Banner(std::string_view text, int w, int h, uint32_t colour, int frames, uint32_t delay) {
  SkinImage image;
  for (int i = 0; i < frames; ++i) {
    // Runs through one full sine period, so the last frame leads back to the first: four frames
    // give 0.5, 1, 0.5 and 0.
    const double glow = 0.5 + 0.5 * std::sin(2 * kPi * i / frames);
    Bitmap f(w, h);
    f.FillRoundRect(0, 0, w, h, h / 2.0, Argb(0xC8, Shade(colour, -0.6)));
    f.FillRoundRect(2, 2, w - 4, h - 4, h / 2.0 - 2, Argb(0xE0, Shade(colour, -0.2 + 0.25 * glow)));
    const int th = std::clamp(h / 2, 10, 28);
    text_.DrawCentred(f, text, 0, 0, w, h, Caption(th, Mix(Rgb(0xFFFFFF), Rgb(0xFFE066), glow)));
    // A light that runs along the ribbon and is gone in the last frame, the
    // one a banner played once keeps showing.
    const double x = (w - 8) * double(i) / std::max(frames - 1, 1) + 4;
    // With w = 108 and four frames the light stands at about 4, 37 and 71. A single frame is also
    // the last one, but still gets its light, at x = 4.
    if (i + 1 < frames || frames == 1) f.FillEllipse(x, h / 2.0, 3, h / 2.0 - 3, Argb(0x60, 0xFFFFFF));
    image.frames.push_back(std::move(f));
    image.delays.push_back(delay);
  }
  return image;
}

}  // namespace skin
