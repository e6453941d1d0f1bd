#pragma once
// The side panel's head in a match room ("MatchListBar"): the match title,
// the own portrait, the own rank and the players still in the match as
// picture digits, a status line with the match clock (or the number signed
// up before the start) and the standings list.
//
// UI thread only.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class Canvas;
class ImageNumberObject;
class MatchListView;

class MatchListBar : public Control {
 public:
  static constexpr const char* kObjectName = "MatchListBar";
  // Its own clock tick.
  static constexpr uint32_t kClockTick = 80000001;
  // The error-report target of a skin without the bar's picture.
  static constexpr uint32_t kErrorModule = 1010, kErrorMissingFace = 1002;

  MatchListBar() = default;
  ~MatchListBar() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void Layout();
  virtual void RefreshStandings();
  virtual void PlaceRankDigits();
  virtual void DrawTitle();
  virtual void DrawPortrait();
  virtual void StartClock();
  virtual void StopClock();
  virtual void ResumeClock();
  virtual void TickClock();
  virtual void ShowSignUpCount(int count);

  // The title's font size for a title of `bytes` on a canvas `width` wide:
  // 32, or smaller so that the title fits; never a division by zero.
  static int TitleFontSize(int32_t width, size_t bytes);
  // The clock's line after `seconds` of match time, with the round when `round` > 0.
  static std::string ClockText(int32_t seconds, int round);

  MatchListView* GetListView() { return list_view_; }
  ImageNumberObject* GetRankDigits() { return rank_digits_; }
  ImageNumberObject* GetRestDigits() { return rest_digits_; }
  GameObject* GetDivider() { return divider_; }
  Canvas* GetPortraitCanvas() { return portrait_canvas_; }
  Canvas* GetTitleCanvas() { return title_canvas_; }
  Canvas* GetStatusCanvas() { return status_canvas_; }
  uint32_t GetClockAction() const { return clock_action_; }
  int32_t GetClockSeconds() const { return clock_seconds_; }
  const std::string& GetStatusShown() const { return status_shown_; }
  int GetTitleSizeShown() const { return title_size_shown_; }

 private:
  void StartClockAction();
  // The rank, the players left and the divider between them.
  void HideRankDigits();
  void DrawStatus(const std::string& markup);

  MatchListView* list_view_ = nullptr;
  ImageNumberObject* rank_digits_ = nullptr;
  ImageNumberObject* rest_digits_ = nullptr;
  GameObject* divider_ = nullptr;
  Canvas* portrait_canvas_ = nullptr;
  Canvas* title_canvas_ = nullptr;
  Canvas* status_canvas_ = nullptr;
  uint32_t clock_action_ = 0;
  int32_t clock_seconds_ = 0;
  std::string status_shown_;
  int title_size_shown_ = 0;
};
