/*
 * Shows finished frames through the display service. RequestPaint only posts a message; the pixels
 * travel when Present is called.
 */
#include "engine/core/paint/screen_presenter.h"

#include <vector>

#include "platform/display/screen_surface.h"
#include "platform/messages/window.h"
#include "platform/system/page_engine.h"

void ScreenPresenter::RequestPaint(plat::HWND window) {
  if (window != 0) plat::PostMessage(window, plat::WM_PAINT, 0, 0);
}

bool ScreenPresenter::Present(plat::HWND window, const uint32_t* pixels, int width, int height, const Rect* rects,
                              size_t count) {
  if (window == 0 || !pixels || count == 0) return false;
  std::vector<plat::PixelRect> parts(count);
  for (size_t i = 0; i < count; ++i) parts[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
  if (!plat::PresentToScreen(window, pixels, width, height, parts.data(), parts.size())) return false;
  // Reached only after a successful present, so a failed first attempt leaves the page engine's
  // start to a later one, and it happens once per presenter.
  if (!shown_) {
    shown_ = true;
    plat::TraceStartupMoment("table_frame");
    // The table is on screen: now the page engine may take its time.
    plat::StartDeferredPageEngine();
  }
  return true;
}
