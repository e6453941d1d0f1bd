#pragma once
// What the frame board's help button asks of the new-player guide board
// ("GameGuideBoard"); the guide board implements it.
class GuideBoardHooks {
 public:
  virtual ~GuideBoardHooks() = default;
  virtual void Close() = 0;
  virtual void ShowNextPage() = 0;
};
