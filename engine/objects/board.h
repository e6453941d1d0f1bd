#pragma once
// A container with a rectangle and layout hooks: the frame's main board, the
// table board and the side-panel layer place their children in OnLayout.
#include "engine/core/util/make_rect.h"
#include "engine/objects/engine_object.h"

class Board : public EngineObject {
 public:
  Board() = default;
  ~Board() override = default;

  // Places the children inside the rectangle; runs on every SetRect.
  void OnLayout() override {}
  virtual void OnBoardHook() {}
  void ExtraHook(uintptr_t /*value*/) override {}
  // Lays out again even when the rectangle did not change.
  virtual void SetRect(const Rect* rect);
  virtual Rect* GetRect(Rect* out) const;

 private:
  Rect rect_{};
};
