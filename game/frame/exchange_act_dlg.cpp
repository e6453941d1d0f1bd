/*
 * Composes the whole dialog in one pixel buffer and presents that buffer to a screen surface.
 * Create places the window and loads the frame, ShowAndRedraw makes the surface, and the navigate
 * message builds the page control, whose drawn callback repaints everything. WindowProc shares
 * pointer and key input between dragging, the close button and the page. Closing drops the page
 * control before the window is destroyed, and the destroy message resets the drag and screen
 * state.
 */
#include "game/frame/exchange_act_dlg.h"

#include <algorithm>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "net/qrx_log.h"
#include "platform/display/display_service.h"
#include "platform/files/files.h"
#include "platform/images/image_decoder.h"
#include "platform/input/cursor.h"
#include "platform/input/window_input.h"
#include "platform/display/screen_surface.h"
#include "platform/text/text_codec.h"

namespace {

constexpr uint32_t kPageColour = 0xFFFFFFFFu;
constexpr uint32_t kFaceColour = 0xFFF0F0F0u;
constexpr uint32_t kGlyphColour = 0xFF404040u;

// A function-local static is built on first use, so a factory can be set even while other globals
// are still being initialised.
CExchangeActDlg::ViewFactory& DefaultViewFactory() {
  static CExchangeActDlg::ViewFactory factory;
  return factory;
}

// The name is appended directly, so the folder has to end with a separator.
std::string SkinFile(const char* name) {
  CGameFrameApp* app = GetApp();
  return (app ? app->GetModuleDir() : plat::ProgramFolder()) + "skins\\skin1\\" + name;
}

}  // namespace

void CExchangeActDlg::SetDefaultViewFactory(ViewFactory make_view) { DefaultViewFactory() = std::move(make_view); }

// The default factory is copied here; setting another one later does not affect a dialog that
// already exists.
CExchangeActDlg::CExchangeActDlg(plat::HWND parent, ViewFactory make_view, WebPageHost* host)
    : parent_(parent), make_view_(make_view ? std::move(make_view) : DefaultViewFactory()), host_(host) {
  title_font_ = plat::Font::Create(kTitleFontHeight, 400, false, false, "宋体");
}

// The page control goes first because it is attached to this window and its drawn callback holds
// `this`. Destroy is called here, not left to the base destructor, because messages sent during it
// can still reach this class's WindowProc.
CExchangeActDlg::~CExchangeActDlg() {
  web_.reset();
  Destroy();
}

// An existing window handle is reused. The sizes must be stored before OnInitDialog, which
// computes the position from them.
bool CExchangeActDlg::Create(int main_width, int main_height) {
  main_width_ = main_width;
  main_height_ = main_height;
  if (!handle() && !CreateMessageOnly()) return false;
  return OnInitDialog() == 1;
}

int CExchangeActDlg::OnInitDialog() {
  // 290 is half the dialog's width, but 301 is more than half its height, so it stands 71 pixels
  // above centre. A main window of 1024 x 768 gives x = 222, y = 83.
  x_ = main_width_ / 2 - 290;
  y_ = main_height_ / 2 - 301;
  bottom_ = LoadBitmap(SkinFile("ExchAct_Bottom.bmp"));
  top_ = LoadBitmap(SkinFile("ExchAct_Top.bmp"));
  left_ = LoadBitmap(SkinFile("ExchAct_Left.bmp"));
  right_ = LoadBitmap(SkinFile("ExchAct_Right.bmp"));
  OnSize();
  return 1;
}

int CExchangeActDlg::FrameBitmapsLoaded() const {
  int n = 0;
  for (const FrameBitmap* b : {&top_, &bottom_, &left_, &right_}) n += b->pixels.empty() ? 0 : 1;
  return n;
}

CExchangeActDlg::FrameBitmap CExchangeActDlg::LoadBitmap(const std::string& path) {
  FrameBitmap bitmap;
  auto bytes = plat::ReadWholeFile(path);
  if (!bytes) return bitmap;  // a missing part is left undrawn
  plat::DecodedImage image;
  std::string error;
  // A palette image is refused even when it decodes, so its part of the frame is left undrawn like
  // a missing one.
  if (!plat::DecodeImage(bytes->data(), bytes->size(), plat::kImageBmp, image, error) || image.palette_image) {
    QrxLog("兑奖框图片%s无法读取: %s", path.c_str(), error.c_str());
    return bitmap;
  }
  bitmap.width = image.width;
  bitmap.height = image.height;
  bitmap.pixels.resize(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
    const uint8_t* p = image.pixels.data() + i * 4;
    // The decoder's first byte becomes the low byte of the word, and alpha is forced to opaque:
    // bytes 10, 20, 30 (hex) become 0xFF302010.
    bitmap.pixels[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  return bitmap;
}

void CExchangeActDlg::ShowAndRedraw() {
  if (!handle()) return;
  // The surface is made on the first show. Without a display service `on_screen_` stays false, and
  // the dialog still paints its picture but presents nothing.
  if (!on_screen_ && plat::GetDisplayService()) {
    // A box of the main window's: above it, not in the task bar.
    plat::SurfaceOptions options;
    options.box = true;
    options.placed = true;
    options.x = x_;
    options.y = y_;
    if (CGameFrameApp* app = GetApp()) options.owner = app->GetMainWindowHandle();
    on_screen_ = plat::CreateScreenSurface(handle(), kWidth, kHeight, options);
  }
  if (on_screen_) {
    plat::SetScreenTitle(handle(), "奖品兑换");
    plat::SetScreenShowState(handle(), plat::ShowState::kNormal);
  }
  // Set before painting, because OnPaint presents the picture only for a visible dialog.
  visible_ = true;
  OnPaint();
}

// The close button is tested before the page. While no page is shown, the page area counts as
// caption, so the dialog can be dragged by it.
CExchangeActDlg::Hit CExchangeActDlg::OnNcHitTest(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return Hit::kOutside;
  if (x >= kCloseX && x < kCloseX + kCloseWidth && y >= kCloseY && y < kCloseY + kCloseHeight) return Hit::kChild;
  const bool on_page = x >= kPageX && x < kPageX + kPageWidth && y >= kPageY && y < kPageY + kPageHeight;
  if (on_page && web_ && web_->IsWindowVisible()) return Hit::kChild;
  return Hit::kCaption;
}

bool CExchangeActDlg::BeginDrag(int x, int y) {
  if (OnNcHitTest(x, y) != Hit::kCaption || !plat::GetCursorPos(&drag_from_)) return false;
  dragging_ = true;
  // Capture keeps the moves and the final release coming when the pointer leaves the dialog.
  plat::SetCapture(handle());
  return true;
}

void CExchangeActDlg::DragTo() {
  plat::POINT now{};
  if (!dragging_ || !plat::GetCursorPos(&now)) return;
  x_ += now.x - drag_from_.x;
  y_ += now.y - drag_from_.y;
  // Each move adds just the distance since the last one; without this update earlier distances
  // would be added again. Screen coordinates are used because window coordinates shift as the
  // dialog moves.
  drag_from_ = now;
  if (on_screen_) plat::MoveScreenSurface(handle(), x_, y_);
}

void CExchangeActDlg::OnSize() {
  // The page control and the close button keep their places at every size.
  OnPaint();
}

// Stretches the bitmap over the rectangle by nearest pixel and clips to the picture. The scale
// uses the unclipped size: a bitmap 10 wide over 580 columns reads column 579 * 10 / 580 = 9, so
// the source index stays below its width.
void CExchangeActDlg::DrawBitmap(const FrameBitmap& bitmap, int left, int top, int right, int bottom) {
  if (bitmap.pixels.empty()) return;
  const int w = right - left, h = bottom - top;
  for (int y = std::max(top, 0); y < std::min(bottom, kHeight); ++y) {
    const uint32_t* src = bitmap.pixels.data() + size_t((y - top) * bitmap.height / h) * size_t(bitmap.width);
    for (int x = std::max(left, 0); x < std::min(right, kWidth); ++x)
      picture_[size_t(y) * kWidth + size_t(x)] = src[(x - left) * bitmap.width / w];
  }
}

void CExchangeActDlg::DrawTitle() {
  if (!title_font_) return;
  const std::string title = "奖品兑换";
  const int h = title_font_->Height();
  // One font height of extra width leaves room for glyphs that reach beyond the measured text.
  const int cell_width = title_font_->MeasureText(title).width + h;
  std::vector<uint8_t> cell(size_t(cell_width) * size_t(h), 0);
  int x = 0;
  for (size_t i = 0; i < title.size();) {
    const size_t n = plat::GbkCharLength(title, i);
    // Each character is drawn at the running x with the width that remains, while the row stride
    // stays the full cell width. The loop steps by whole characters, so a two-byte one is not
    // split.
    x += title_font_->DrawChar(std::string_view(title).substr(i, n), cell.data() + x, cell_width - x, h, cell_width);
    i += n;
  }
  for (int cy = 0; cy < h && kTitleY + cy < kHeight; ++cy)
    for (int cx = 0; cx < cell_width && kTitleX + cx < kWidth; ++cx) {
      const uint32_t a = cell[size_t(cy) * size_t(cell_width) + size_t(cx)];
      if (!a) continue;
      // Black text over whatever the frame shows.
      uint32_t& p = picture_[size_t(kTitleY + cy) * kWidth + size_t(kTitleX + cx)];
      const uint32_t keep = 255 - a;
      // Black adds nothing, so blending just dims the background: coverage 128 turns a channel of
      // 240 into 240 * 127 / 255 = 119.
      p = 0xFF000000u | ((p >> 16 & 0xFF) * keep / 255) << 16 | ((p >> 8 & 0xFF) * keep / 255) << 8 |
          (p & 0xFF) * keep / 255;
    }
}

void CExchangeActDlg::DrawCloseButton() {
  for (int y = kCloseY; y < kCloseY + kCloseHeight; ++y)
    for (int x = kCloseX; x < kCloseX + kCloseWidth; ++x) picture_[size_t(y) * kWidth + size_t(x)] = kFaceColour;
  // A cross in the middle of the button.
  const int cx = kCloseX + kCloseWidth / 2, cy = kCloseY + kCloseHeight / 2;
  // The cross spans x 552 to 562 and y 6 to 16. Nothing is clipped here, so changed button
  // constants must keep it inside the picture.
  for (int d = -5; d <= 5; ++d) {
    picture_[size_t(cy + d) * kWidth + size_t(cx + d)] = kGlyphColour;
    picture_[size_t(cy + d) * kWidth + size_t(cx - d)] = kGlyphColour;
  }
}

void CExchangeActDlg::DrawPage() {
  if (!web_ || !web_->IsWindowVisible()) return;
  const plat::WebView* view = web_->view();
  const int w = view->Width(), h = view->Height();
  // A pixel buffer that does not match the reported size is skipped, since the row copies below
  // would read past its end.
  if (view->Pixels().size() != size_t(w) * size_t(h)) return;
  const CHtmlCtrl::Place& at = web_->GetPlace();
  for (int y = 0; y < h && at.top + y < kHeight; ++y) {
    if (at.top + y < 0) continue;
    const int x0 = std::max(at.left, 0), x1 = std::min(at.left + w, kWidth);
    if (x1 <= x0) continue;
    std::copy(view->Pixels().begin() + ptrdiff_t(size_t(y) * size_t(w) + size_t(x0 - at.left)),
              view->Pixels().begin() + ptrdiff_t(size_t(y) * size_t(w) + size_t(x1 - at.left)),
              picture_.begin() + ptrdiff_t(size_t(at.top + y) * kWidth + size_t(x0)));
  }
}

void CExchangeActDlg::OnPaint() {
  // Painting starts from a full clear, and the order matters: the frame covers the page's edges,
  // the title lies over the frame, and the close button comes last. The side strips are scaled to
  // 480 rows, of which the picture keeps 460.
  picture_.assign(size_t(kWidth) * kHeight, kPageColour);
  DrawPage();
  DrawBitmap(top_, 0, 0, 580, 30);
  DrawBitmap(left_, 0, 0, 5, 480);
  DrawBitmap(right_, 575, 0, 580, 480);
  DrawBitmap(bottom_, 0, 456, 580, 460);
  DrawTitle();
  DrawCloseButton();
  if (on_screen_ && visible_) {
    plat::PixelRect all{0, 0, kWidth, kHeight};
    plat::PresentToScreen(handle(), picture_.data(), kWidth, kHeight, &all, 1);
  }
}

void CExchangeActDlg::OnClose() {
  visible_ = false;
  if (on_screen_) plat::SetScreenShowState(handle(), plat::ShowState::kHidden);
  web_.reset();
  Destroy();
}

void CExchangeActDlg::OnNavigate() {
  if (pending_url_.empty()) return;
  const std::string url = std::move(pending_url_);
  // A moved-from string has no guaranteed content. Clearing it makes a second navigate message
  // without a new address do nothing.
  pending_url_.clear();
  web_ = std::make_unique<CGameHtmlCtrl>(make_view_ ? make_view_() : nullptr, host_);
  const CHtmlCtrl::Place place{kPageX, kPageY, kPageWidth, kPageHeight};
  if (!web_->AttachToStatic(kPageControlId, handle(), place)) QrxLog("兑奖网页的窗口无法建立");
  // The address check, allow list, commands and drawn callback are set before Navigate2, so they
  // already hold for the first page.
  web_->EnableUrlCheck(1);
  web_->SetAllowListFile(GetAdvertDomainFile());
  web_->EnableCommandUrls(1);
  web_->SetOnDrawn([this] { OnPaint(); });
  web_->Navigate2(url);
  web_->MoveWindow(place);
  web_->ShowWindow(true);
  OnPaint();
}

// The caller must have checked that a page is shown. The pending lead is tested first because a
// trail byte can also fall in the lead range: B0 then A1 (hex) go to the page as one character,
// not as two leads.
void CExchangeActDlg::OnChar(uint32_t code) {
  // A GBK character comes as its lead byte, then its trail byte.
  const uint8_t byte = static_cast<uint8_t>(code & 0xFF);
  if (pending_lead_) {
    const char both[2] = {static_cast<char>(pending_lead_), static_cast<char>(byte)};
    pending_lead_ = 0;
    web_->view()->Char(std::string_view(both, 2));
    return;
  }
  if (byte >= 0x81 && byte <= 0xFE) {
    pending_lead_ = byte;
    return;
  }
  const char one = static_cast<char>(byte);
  web_->view()->Char(std::string_view(&one, 1));
}

// Takes ownership of the command, which is deleted on return whether or not it closes the dialog.
// The sender must have allocated it with new and must not use it afterwards.
void CExchangeActDlg::OnHtmlCommand(CGameUrl* url) {
  std::unique_ptr<CGameUrl> owned(url);
  if (owned && owned->IsMemberCloseUrl()) OnClose();
}

plat::LRESULT CExchangeActDlg::WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (message) {
    case plat::WM_SIZE: OnSize(); return 0;
    case plat::WM_PAINT: OnPaint(); return 0;
    case plat::WM_CLOSE: OnClose(); return 0;
    case plat::WM_LBUTTONUP: {
      // The 16-bit casts keep the sign: with capture the pointer can be left of the dialog, and
      // 0xFFFB must read as -5.
      const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      // A release that ends a drag stops here, so letting go over the close button does not close
      // the dialog.
      if (dragging_) {
        DragTo();
        dragging_ = false;
        plat::ReleaseCapture();
        return 0;
      }
      if (x >= kCloseX && x < kCloseX + kCloseWidth && y >= kCloseY && y < kCloseY + kCloseHeight)
        OnClose();
      else if (web_)
        web_->OnParentPointer(message, x, y);
      return 0;
    }
    case plat::WM_LBUTTONDOWN:
      if (BeginDrag(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)))
        return 0;
      // A press that starts no drag goes on to the shared code below, which records the point and
      // passes it to the page.
      [[fallthrough]];
    case plat::WM_MOUSEMOVE:
      if (dragging_) {
        DragTo();
        return 0;
      }
      [[fallthrough]];
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONUP:
      last_x_ = static_cast<int16_t>(lParam & 0xFFFF);
      last_y_ = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      if (web_)
        web_->OnParentPointer(message, static_cast<int16_t>(lParam & 0xFFFF),
                              static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      return 0;
    case plat::WM_MOUSEWHEEL:
      // The wheel's point is on the screen; the page takes it where the pointer last was.
      if (web_ && web_->IsWindowVisible())
        web_->view()->Wheel(last_x_ - kPageX, last_y_ - kPageY, static_cast<int16_t>(wParam >> 16 & 0xFFFF) / 120);
      return 0;
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
      if (web_ && web_->IsWindowVisible()) web_->view()->Key(static_cast<uint32_t>(wParam), message == plat::WM_KEYDOWN);
      return 0;
    case plat::WM_CHAR:
      if (web_ && web_->IsWindowVisible()) OnChar(static_cast<uint32_t>(wParam));
      return 0;
    case WM_EXCHANGE_NAVIGATE: OnNavigate(); return 0;
    case WM_GAME_URL: OnHtmlCommand(reinterpret_cast<CGameUrl*>(wParam)); return 0;
    case plat::WM_DESTROY:
      // Capture is released only while this window still holds it, so another window's capture is
      // left alone.
      if (dragging_ && plat::GetCapture() == handle()) plat::ReleaseCapture();
      dragging_ = false;
      if (on_screen_) plat::DestroyScreenSurface(handle());
      // Clearing the flag lets a later show make a new surface.
      on_screen_ = false;
      visible_ = false;
      return 0;
    default: return plat::Window::WindowProc(message, wParam, lParam);
  }
}
