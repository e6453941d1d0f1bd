#pragma once
// A display without a screen: each window's surface is a block of memory that
// tests can read.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/display_backend.h"

namespace plat {

struct MemorySurface {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // BGRA, rows top-down
};

class NullDisplayBackend final : public DisplayBackend {
 public:
  const char* name() const override { return "null"; }
  bool Open() override { return true; }
  void Close() override { surfaces_.clear(); }
  bool CreateSurface(HWND hwnd, int width, int height) override;
  void DestroySurface(HWND hwnd) override { surfaces_.erase(hwnd); }

  const MemorySurface* FindSurface(HWND hwnd) const;

 private:
  std::map<HWND, MemorySurface> surfaces_;
};

}  // namespace plat
