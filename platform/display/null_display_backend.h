#pragma once
// A display without a screen: each window's surface is a block of memory that
// tests can read.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/display/display_backend.h"

namespace plat {

class NullDisplayBackend final : public DisplayBackend {
 public:
  const char* name() const override { return "null"; }
  [[nodiscard]] bool Open() override { return true; }
  void Close() override { surfaces_.clear(); }
  [[nodiscard]] bool CreateSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) override;
  void DestroySurface(HWND hwnd) override { surfaces_.erase(hwnd); }
  bool SetTitle(HWND hwnd, std::string_view title) override;
  bool ResizeSurface(HWND hwnd, int width, int height) override;
  bool MoveSurface(HWND hwnd, int x, int y) override;
  bool SetIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) override;
  bool SetOwner(HWND hwnd, HWND owner) override;
  bool Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
               size_t count) override;
  bool SetShowState(HWND hwnd, ShowState state) override;
  [[nodiscard]] std::optional<ShowState> GetShowState(HWND hwnd) const override;
  bool ReadSurface(HWND hwnd, MemorySurface& out) const override;
  [[nodiscard]] std::optional<PixelRect> UsableArea(HWND /*hwnd*/) const override { return area_; }

  const MemorySurface* FindSurface(HWND hwnd) const;
  const SurfaceOptions* FindOptions(HWND hwnd) const;
  // The icon last given (empty when none).
  const MemorySurface* FindIcon(HWND hwnd) const;
  // Where windows are placed and kept visible; the whole work area by default.
  void SetScreenArea(const PixelRect& area) { area_ = area; }

 private:
  struct Entry {
    MemorySurface surface;
    ShowState state = ShowState::kNormal;
    std::string title;
    SurfaceOptions options;
    MemorySurface icon;
  };
  std::map<HWND, Entry> surfaces_;
  PixelRect area_{0, 0, 1280, 1024};
};

}  // namespace plat
