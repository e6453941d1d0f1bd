#pragma once
// The strip between the table board and the side panel: its background and,
// in the middle, an arrow that folds the side panel away or opens it again.
#include <cstdint>

#include "engine/objects/control.h"

class Canvas;

class SplitterBar : public Control {
 public:
  SplitterBar() = default;
  ~SplitterBar() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  // After the frame board sized and placed the bar: the face takes its size.
  virtual void Arrange();
  virtual void Draw();
  // Only the flag; the arrow follows at the next Draw.
  virtual void SetFolded(int flag) { folded_ = flag ? 1 : 0; }
  virtual int IsFolded() const { return folded_; }
  virtual int IsOpen() const { return folded_ == 0; }

  Canvas* GetArrow();

 private:
  Canvas* FaceCanvas();
  void DrawArrow(int frame);
  const char* ArrowName() const { return folded_ ? "箭头左" : "箭头右"; }

  int folded_ = 0;
  uint32_t arrow_id_ = 0;
};
