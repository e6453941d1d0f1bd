/*
 * Loads the skin's packs into an engine core without a real window and draws pictures by name into
 * the painter's back buffer, which can be read back as pixels. The drawing calls fetch a
 * descriptor first, and a null image adds to a miss counter. SetScreen has to come before drawing,
 * since tiling and the pixel reads take their bounds from the size it stores. The table preview is
 * built on these calls and uses the counter to tell whether its pictures were found.
 */
#include "tools/qp-skin-builder/skin_viewer.h"

#include <algorithm>

#include "engine/core/paint/window_presenter.h"
#include "platform/files/files.h"

namespace skin {
namespace {

// The painter's window is only memory here.
class MemoryPresenter : public WindowPresenter {
 public:
  int GetDepth() override { return 32; }
  void RequestPaint(plat::HWND) override {}
  // Reports success and drops the pixels: the picture is read from the painter's back buffer
  // instead.
  bool Present(plat::HWND, const uint32_t*, int, int, const Rect*, size_t) override { return true; }
};

}  // namespace

const std::vector<std::string>& PackLoadOrder() {
  static const std::vector<std::string> kPacks = {"frame.qzr",        "common.qzr",         "pj_sound.qzr",
                                                  "聊天框资源包.qzr", "qzface_default.qzr", "qzfaces_default.qzr",
                                                  "guide.qzr",        "exchact.qzr"};
  return kPacks;
}

SkinViewer::SkinViewer() : core_(std::make_unique<GameCore>()) {
  resources_ = new ResourceModule;
  core_->LoadModule(resources_, 1, 1);
  painter_ = new GdiPaintModule(std::make_unique<MemoryPresenter>());
  core_->LoadModule(painter_, 1, 1);
}

SkinViewer::~SkinViewer() = default;

int SkinViewer::LoadPacks(std::string_view program_folder) {
  int loaded = 0;
  // Adds 1 for each pack whose load gives a positive result; after one that does not, the next is
  // still tried.
  for (const std::string& pack : PackLoadOrder())
    loaded += resources_->LoadResourcePackFile(plat::JoinPath(plat::JoinPath(program_folder, "skins"), pack)) > 0;
  return loaded;
}

ImageDesc SkinViewer::Image(std::string_view name, int frame) {
  ImageDesc desc;
  painter_->GetImage(&desc, name, frame);
  return desc;
}

void SkinViewer::SetScreen(int width, int height, uint32_t colour) {
  width_ = width;
  height_ = height;
  painter_->SetScreenSize(width, height);
  painter_->FillBackground(colour);
}

bool SkinViewer::Draw(std::string_view name, int frame, int x, int y, double angle) {
  ImageDesc d = Image(name, frame);
  if (!d.image) return Miss();
  painter_->DrawToBackground(d, x, y, d.width, d.height, angle);
  return true;
}

bool SkinViewer::DrawStretched(std::string_view name, int frame, int x, int y, int w, int h) {
  ImageDesc d = Image(name, frame);
  if (!d.image) return Miss();
  painter_->DrawToBackground(d, x, y, w, h, 0);
  return true;
}

bool SkinViewer::Tile(std::string_view name) {
  ImageDesc d = Image(name, 0);
  // A zero width or height would keep the loops below from advancing, so it counts as a miss.
  if (!d.image || d.width <= 0 || d.height <= 0) return Miss();
  for (int x = 0; x < width_; x += d.width)
    for (int y = 0; y < height_; y += d.height) painter_->DrawToBackground(d, x, y, d.width, d.height, 0);
  return true;
}

int SkinViewer::DrawDigits(std::string_view name, std::string_view digits, int x, int y) {
  for (char c : digits) {
    ImageDesc d = Image(name, c - '0');
    // The comma counts the miss and then returns the x reached so far; the remaining digits are
    // not drawn.
    if (!d.image) return Miss(), x;
    painter_->DrawToBackground(d, x, y, d.width, d.height, 0);
    x += d.width;
  }
  return x;
}

uint32_t SkinViewer::Pixel(int x, int y) const {
  // Outside the screen the answer is 0, which a caller cannot tell from a pixel that holds 0.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return painter_->Background()[size_t(y) * width_ + x];
}

// A copy of width times height pixels, so later draws do not change it; empty while no screen size
// is set.
std::vector<uint32_t> SkinViewer::Screen() const {
  const uint32_t* p = painter_->Background();
  return std::vector<uint32_t>(p, p + size_t(width_) * height_);
}

bool DrawTablePreview(SkinViewer& v, int w, int h) {
  v.SetScreen(w, h, 0x00204020);
  // Misses from earlier draws on this viewer must not fail the preview, so only the change from
  // here on counts.
  const int misses = v.Misses();
  v.Tile("TablePatten");
  ImageDesc logo = v.Image("logo");
  // Image() itself counts no miss, so a missing logo is caught by the logo.image test in the
  // return.
  if (logo.image) v.Draw("logo", 0, (w - logo.width) / 2, h * 3 / 7 - logo.height / 2);
  v.Draw("TableCornerLT", 0, 0, 0);
  v.Draw("TableCornerRT", 0, w - 48, 0);
  v.Draw("TableCornerLB", 0, 0, h - 48);
  v.Draw("TableCornerRB", 0, w - 48, h - 48);

  // The other seats: boards and backs.
  v.Draw("PlayerBoardSmall", 0, (w - 340) / 2, 8);
  v.Draw("PlayerBoardSmall", 2, 8, h / 2 - 150);
  v.Draw("PlayerBoardSmall", 2, w - 348, h / 2 - 150);
  // The top seat's backs step 14 pixels across; the side seats' are turned by 90 degrees and step
  // 12 pixels down.
  for (int i = 0; i < 8; ++i) {
    v.Draw("牌背面50x68", 0, w / 2 - 110 + i * 14, 54);
    v.Draw("牌背面50x68", 0, 20, h / 2 - 100 + i * 12, 90);
    v.Draw("牌背面50x68", 0, w - 70, h / 2 - 100 + i * 12, 90);
  }
  v.DrawDigits("digit_restcard", "27", w / 2 + 12, 126);
  v.Draw("word_zhang", 0, w / 2 + 32, 126);
  v.Draw("animation_Ready", 0, w - 92, h / 2 - 190);
  v.Draw("不出", 0, 36, h / 2 - 190);

  // The last play in the middle: a same-suit 5-10-K and a pair of jokers.
  const int played[] = {3, 8, 11, 52, 53};
  for (int i = 0; i < 5; ++i) v.Draw("牌正面71x96", played[i], w / 2 - 120 + i * 30, h / 2 - 70);
  v.DrawDigits("分数", "25", w / 2 - 20, h / 2 - 100);
  v.Draw("分", 0, w / 2 + 8, h / 2 - 100);

  // The own hand fanned out: every suit, both jokers, two cards raised.
  const int hand[] = {0, 12, 9, 14, 22, 25, 26, 31, 36, 39, 41, 47, 51, 52, 53};
  const int n = int(std::size(hand)), step = 26, cw = 98;
  // The cards overlap: 15 of them span 26 * 14 + 98 = 462 pixels, so on a table 1000 wide the
  // first stands at x 269.
  const int left = (w - (step * (n - 1) + cw)) / 2;
  for (int i = 0; i < n; ++i) {
    const bool raised = i == 4 || i == 5;
    v.Draw("牌正面98x132", hand[i], left + i * step, h - 190 - (raised ? 18 : 0));
  }
  v.Draw("PlayerBoardSmall", 1, (w - 340) / 2, h - 48);

  // Buttons: throw in its hover frame, the others normal; the sort row.
  v.Draw("btnThrow", 1, w / 2 - 120, h - 250);
  v.Draw("btnPass", 0, w / 2 - 36, h - 250);
  v.Draw("btnRemaind", 0, w / 2 + 48, h - 250);
  v.DrawDigits("digiti_Clock", "15", w / 2 - 14, h - 290);
  const char* const sorts[] = {"btn_Sort1",   "btn_Sort2",    "btn_5TK", "btn_SortBomb",
                               "btn_SortBig", "btn_SortType", "理牌"};
  // Fills columns of four downwards, the second 30 pixels further left: i = 5 lands at x = left -
  // 70, y = h - 174.
  for (int i = 0; i < 7; ++i) v.Draw(sorts[i], 0, left - 40 - (i / 4) * 30, h - 190 + (i % 4) * 36 - 20);
  const char* const column[] = {"btn_AutoPlay", "btn_KanFen", "语音", "btn_AskCardView"};
  for (int i = 0; i < 4; ++i) v.Draw(column[i], i == 3 ? 3 : 0, w - 80, h - 170 + i * 25);

  // The information box with the base score, and a bubble with a face.
  v.Draw("游戏信息框", 0, 8, 8);
  v.Draw("str_基础分", 0, 18, 18);
  v.DrawDigits("digit_basescore", "100", 88, 21);
  v.Draw("str_分", 0, 120, 21);
  v.Draw("chat", 3, w - 420, h / 2 - 200);
  v.Draw("qzf胜利", 1, w - 360, h / 2 - 150);
  v.Draw("qzf大哭", 0, w - 300, h / 2 - 150);
  v.Draw("slogan", 0, w / 2 - 80, h / 2 + 50);
  return v.Misses() == misses && logo.image;
}

}  // namespace skin
