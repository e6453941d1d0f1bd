/*
 * Keeps a small tip window alive on its owning thread, with a text and a bar that moves while a
 * request runs. Create makes a message-only window and posts the skin path to it, and the handler
 * then loads background and colours. ShowTip starts the timers, and bar ticks step the bar and
 * repaint. A repaint composes a fresh pixel buffer, sends it to the screen surface if the tip is
 * visible there, and keeps it for readers on other threads. Fields those readers see are touched
 * under lock_, while bitmap, surface state and deadline belong to the owning thread alone.
 */
#include "frame/core/wait/wait_tip_dlg.h"

#include <algorithm>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/hall/hall_connection.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/display/display_service.h"
#include "platform/files/files.h"
#include "platform/images/image_decoder.h"
#include "platform/files/ini_file.h"
#include "platform/messages/message_queue.h"
#include "platform/display/screen_surface.h"

namespace {

constexpr int kFontHeight = 12;  // "宋体" 9 points
constexpr int kLineHeight = 14;

// `at` must lie inside the text. A lead byte at the very end counts as one byte, so the caller's
// loop cannot step past the end; "A" followed by one Chinese character gives 1, then 2.
size_t GbkCharLength(std::string_view text, size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  return lead >= 0x81 && at + 1 < text.size() ? 2 : 1;
}

// The drive and folder of a path, with its separator.
std::string FolderOf(const std::string& path) {
  // A bare file name has no folder and gives an empty string, so the name joined to it stays
  // relative. "C:\skin\a.ini" is cut at 7 and gives "C:\skin\".
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

WaitTipDlg::WaitTipDlg() = default;

// Destroy runs here because the object is still a WaitTipDlg in this body: a WM_DESTROY sent now
// reaches this class's WindowProc, which the base destructor could no longer do.
WaitTipDlg::~WaitTipDlg() { Destroy(); }

bool WaitTipDlg::Create(std::string_view skin_ini_path) {
  // A second call on a live window returns false and leaves that window as it is.
  if (handle() != 0 || !CreateMessageOnly()) return false;
  font_ = plat::Font::Create(kFontHeight, 400, false, false, "宋体");
  // As the dialog does when it starts: the skin path goes to itself, so the
  // skin is loaded by the tip's own message handling.
  char* copy = new char[260]();
  // The buffer starts zeroed and at most 259 bytes are copied, so the last byte stays a
  // terminator; a longer path is cut.
  std::strncpy(copy, std::string(skin_ini_path).c_str(), 259);
  // The posted message owns the copy, and WindowProc frees it. If posting fails nobody will
  // receive it, so it is freed here.
  if (!plat::PostMessage(handle(), kSetSkinIni, reinterpret_cast<plat::WPARAM>(copy), 0)) delete[] copy;
  // The skin message has not been handled yet, so this paints the default background and gives
  // Picture() something to return at once.
  Repaint();
  return true;
}

// Starts from no bitmap and the default colours, so whatever the ini lacks falls back, and a
// reload keeps nothing of the earlier skin.
void WaitTipDlg::LoadSkin() {
  bitmap_.clear();
  bitmap_width_ = bitmap_height_ = 0;
  uint32_t fg = CWaitBarCtrl::kDefaultForeground;
  uint32_t bg = CWaitBarCtrl::kDefaultBackground;
  if (!skin_ini_.empty()) {
    char name[258] = {};
    plat::GetPrivateProfileString("BitmapResource", "CommDlgBK", "", name, sizeof(name), skin_ini_);
    if (name[0]) {
      std::string path = FolderOf(skin_ini_) + name;
      plat::DecodedImage image;
      std::string error;
      auto bytes = plat::ReadWholeFile(path);
      // A palette image is refused because the copy below takes four bytes per pixel. A file that
      // cannot be read is passed over silently; one that was read but is unusable is logged.
      if (bytes && plat::DecodeImage(bytes->data(), bytes->size(), plat::kImageBmp, image, error) &&
          !image.palette_image) {
        bitmap_width_ = image.width;
        bitmap_height_ = image.height;
        bitmap_.resize(size_t(image.width) * size_t(image.height));
        std::memcpy(bitmap_.data(), image.pixels.data(), bitmap_.size() * 4);
      } else if (bytes) {
        QrxLog("等待框背景%s无法读取: %s", path.c_str(), error.c_str());
      }
    }
    char colour[258] = {};
    plat::GetPrivateProfileString("CommColors", "WaitBarfg", "", colour, sizeof(colour), skin_ini_);
    fg = ParseRgbText(colour, fg);
    plat::GetPrivateProfileString("CommColors", "WaitBarbg", "", colour, sizeof(colour), skin_ini_);
    bg = ParseRgbText(colour, bg);
  }
  // File reading and decoding are finished by now, so readers on other threads wait only for these
  // two assignments.
  std::lock_guard<std::mutex> hold(lock_);
  bar_.SetColors(fg, bg);
  has_bitmap_ = !bitmap_.empty();
}

// Before a surface exists the owner is just remembered, and ShowTip passes it on when it creates
// one.
void WaitTipDlg::SetOwnerWindow(plat::HWND owner) {
  owner_ = owner;
  if (on_screen_) plat::SetScreenOwner(handle(), owner);
}

// The surface is made at the first show that finds a display service and is reused afterwards.
// Without one the tip still counts as shown, runs its timers and keeps its picture.
void WaitTipDlg::ShowTip(std::string_view text, uint32_t seconds) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    text_.assign(text);
  }
  if (!on_screen_ && plat::GetDisplayService()) {
    plat::SurfaceOptions options;
    options.box = true;
    options.owner = owner_;
    on_screen_ = plat::CreateScreenSurface(handle(), kWidth, kHeight, options);
    if (on_screen_) plat::SetScreenTitle(handle(), "");
  } else if (on_screen_) {
    plat::SetScreenShowState(handle(), plat::ShowState::kNormal);
  }
  // A tip that is to stay must not be hidden by the timer of an earlier one.
  // Its seconds count from before it reads as shown, so that one who sees it
  // shown never sees them start later.
  plat::KillTimer(handle(), kHideTimer);
  hide_after_ms_ = seconds * 1000;
  if (seconds != 0) {
    shown_tick_ = plat::GetTickCount();
    plat::SetTimer(handle(), kHideTimer, kHideCheckMs);
  }
  // The shown flag must be set before the repaint, since Repaint presents to the screen only while
  // IsShown() is true.
  OnShowWindow(true);
  Repaint();
}

void WaitTipDlg::HideTip() {
  if (!IsShown()) return;
  plat::KillTimer(handle(), kHideTimer);
  hide_after_ms_ = 0;
  // The surface is hidden, not destroyed, so the next ShowTip can bring it back.
  if (on_screen_) plat::SetScreenShowState(handle(), plat::ShowState::kHidden);
  OnShowWindow(false);
}

void WaitTipDlg::OnShowWindow(bool shown) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    shown_ = shown;
  }
  if (shown)
    plat::SetTimer(handle(), kBarTimer, CWaitBarCtrl::kStepMs);
  else
    plat::KillTimer(handle(), kBarTimer);
}

void WaitTipDlg::OnTimer(uintptr_t id) {
  if (id == kBarTimer) {
    {
      // The lock ends before Repaint, which takes the same non-recursive mutex and would otherwise
      // block itself.
      std::lock_guard<std::mutex> hold(lock_);
      bar_.Step();
    }
    Repaint();
  } else if (id == kHideTimer) {
    // The zero check ignores a timer message still queued after HideTip. With 32-bit ticks the
    // unsigned difference survives a wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
    if (hide_after_ms_ != 0 && plat::GetTickCount() - shown_tick_ >= hide_after_ms_) HideTip();
  }
}

void WaitTipDlg::DrawBackground(std::vector<uint32_t>& pixels) const {
  if (bitmap_.empty()) {
    std::fill(pixels.begin(), pixels.end(), ColourToPixel(kButtonFace));
    return;
  }
  for (int y = 0; y < kHeight; ++y) {
    // Nearest-pixel scaling to the box: with a bitmap 136 high, row 34 reads source row 34 * 136 /
    // 68 = 68. The quotient stays below the bitmap's size, and the alpha byte is forced to opaque.
    const uint32_t* src = bitmap_.data() + size_t(y * bitmap_height_ / kHeight) * size_t(bitmap_width_);
    for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = src[x * bitmap_width_ / kWidth] | 0xFF000000u;
  }
}

void WaitTipDlg::DrawText(std::vector<uint32_t>& pixels, const std::string& text) const {
  if (!font_) return;
  std::vector<uint8_t> cell(size_t(kFontHeight) * kFontHeight * 2);
  int x = 0;
  int line = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = GbkCharLength(text, i);
    std::string_view ch(text.data() + i, n);
    i += n;
    if (ch == "\r") continue;
    int advance = ch == "\n" ? 0 : font_->MeasureText(ch).width;
    // A character that would cross the right edge starts a new line and is still drawn there,
    // while a newline only moves the position.
    if (ch == "\n" || x + advance > kTextWidth) {
      x = 0;
      ++line;
      if (ch == "\n") continue;
    }
    int top = kTextY + line * kLineHeight;
    if (top + kFontHeight > kTextY + kTextHeight) break;
    std::fill(cell.begin(), cell.end(), 0);
    const int cell_width = kFontHeight * 2;
    font_->DrawChar(ch, cell.data(), cell_width, kFontHeight, cell_width);
    for (int cy = 0; cy < kFontHeight; ++cy) {
      for (int cx = 0; cx < cell_width && kTextX + x + cx < kWidth; ++cx) {
        uint32_t a = cell[size_t(cy) * cell_width + cx];
        if (!a) continue;
        uint32_t& p = pixels[size_t(top + cy) * kWidth + kTextX + x + cx];
        // Black text over the background.
        uint32_t b = (p & 0xFF) * (255 - a) / 255, g = (p >> 8 & 0xFF) * (255 - a) / 255,
                 r = (p >> 16 & 0xFF) * (255 - a) / 255;
        // Coverage a darkens the background: a = 128 over 240 leaves 240 * 127 / 255 = 119, and
        // 255 leaves black.
        p = 0xFF000000u | r << 16 | g << 8 | b;
      }
    }
    x += advance;
  }
}

// Text and bar are copied under the lock and drawn without it. The lock must also be free when
// IsShown() is called, and presenting comes before the buffer is moved into picture_.
void WaitTipDlg::Repaint() {
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  DrawBackground(pixels);
  std::string text;
  CWaitBarCtrl bar;
  {
    std::lock_guard<std::mutex> hold(lock_);
    text = text_;
    bar = bar_;
  }
  DrawText(pixels, text);
  bar.Paint(pixels.data(), kWidth, kBarX, kBarY, kBarWidth, kBarHeight);
  if (on_screen_ && IsShown()) {
    plat::PixelRect all{0, 0, kWidth, kHeight};
    plat::PresentToScreen(handle(), pixels.data(), kWidth, kHeight, &all, 1);
  }
  std::lock_guard<std::mutex> hold(lock_);
  picture_ = std::move(pixels);
}

plat::LRESULT WaitTipDlg::OnCopyData(plat::WPARAM /*from*/, plat::LPARAM data) {
  CHallConnection* hall = CHallConnection::Current();
  const auto* record = reinterpret_cast<const plat::COPYDATASTRUCT*>(data);
  return hall && record ? hall->OnWaitTipCopyData(*record) : 0;
}

plat::LRESULT WaitTipDlg::WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (message) {
    case kSetSkinIni: {
      // Takes ownership of the posted buffer. A null pointer means an empty path, with which
      // LoadSkin keeps its defaults.
      char* copy = reinterpret_cast<char*>(wParam);
      skin_ini_ = copy ? copy : "";
      delete[] copy;
      LoadSkin();
      Repaint();
      return 0;
    }
    case plat::WM_TIMER:
      OnTimer(wParam);
      return 0;
    case plat::WM_PAINT:
      Repaint();
      return 0;
    case plat::WM_CLOSE:
      return 0;  // the tip takes no input, and the user cannot close it
    case plat::WM_COPYDATA:
      return OnCopyData(wParam, lParam);
    case plat::WM_DESTROY:
      // Timers and surface are released while handle() still names the window they belong to.
      plat::KillTimer(handle(), kHideTimer);
      plat::KillTimer(handle(), kBarTimer);
      if (on_screen_) plat::DestroyScreenSurface(handle());
      on_screen_ = false;
      return 0;
    default:
      return plat::Window::WindowProc(message, wParam, lParam);
  }
}

bool WaitTipDlg::IsShown() const {
  std::lock_guard<std::mutex> hold(lock_);
  return shown_;
}

std::string WaitTipDlg::Text() const {
  std::lock_guard<std::mutex> hold(lock_);
  return text_;
}

bool WaitTipDlg::HasBackgroundBitmap() const {
  std::lock_guard<std::mutex> hold(lock_);
  return has_bitmap_;
}

std::vector<uint32_t> WaitTipDlg::Picture() const {
  std::lock_guard<std::mutex> hold(lock_);
  return picture_;
}

CWaitBarCtrl WaitTipDlg::BarSnapshot() const {
  std::lock_guard<std::mutex> hold(lock_);
  return bar_;
}
