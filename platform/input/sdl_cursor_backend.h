#pragma once
// The cursor through SDL, for the sdl display backend: every call runs on the
// display thread. Animated cursors step through their sequence on a timer of
// that thread. Where SDL has no cursor of its own (the offscreen driver) the
// calls succeed and the cursor simply stays as SDL draws it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/input/cursor.h"

struct SDL_Cursor;

namespace plat {

class SdlCursorBackend final : public CursorBackend {
 public:
  SdlCursorBackend();
  ~SdlCursorBackend() override;

  [[nodiscard]] bool CreateSystemCursor(HCURSOR id, SystemCursor kind) override;
  bool CreateImageCursor(HCURSOR id, const CursorImage& image) override;
  void ApplyCursor(HCURSOR id) override;
  void SetCursorVisible(bool visible) override;
  bool GetCursorPosition(POINT* out) override;
  // Answers the position, when it can, from what the display thread last
  // saw, so that asking costs that thread no wake-up.
  void SetKnownPosition(std::function<bool(POINT*)> known) { known_ = std::move(known); }

  // On the display thread, before SDL's video goes away.
  void FreeAll();

 private:
  struct Shape {
    std::vector<SDL_Cursor*> frames;  // null: SDL's default
    std::vector<std::uint32_t> sequence;
    std::vector<std::uint32_t> delays_ms;
  };
  void Show(const Shape& shape, size_t step);
  void Step();
  void UpdateVisibility();

  std::map<HCURSOR, Shape> shapes_;
  HCURSOR applied_ = 0;
  size_t step_ = 0;
  std::uintptr_t timer_ = 0;
  bool visible_ = true;
  std::function<bool(POINT*)> known_;
};

}  // namespace plat
