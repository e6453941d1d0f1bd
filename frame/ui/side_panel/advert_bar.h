#pragma once
// The side panel's top bar: the platform's web page and, on a second tab
// ("btnDepositTab" in silver rooms, "btnScoreTab" in score rooms), the
// table's score history for the last 30 games with a horizontal scroll bar.
// It opens on the history and goes back to the page by itself a few times,
// later while the pointer rests on it. Until the web view lands the page is
// a window state only: shown or hidden.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"
#include "frame/ui/board/game_frame_board.h"

class Button;
class Canvas;
class ListScrollBar;

class AdvertBar : public Control, public LayoutPageHost {
 public:
  static constexpr const char* kName = "AdvertBar";
  static constexpr uint32_t kShowAdvert = 19840402, kShowHistory = 19840403, kAutoReturn = 19840404,
                            kGridPressed = 19840405, kRefresh = 80000054;
  static constexpr int kNameColumn = 110;

  AdvertBar() = default;
  ~AdvertBar() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void NavigateAdvert();
  virtual void Layout();
  virtual void NavigateTo(const std::string& url);
  virtual void DrawScoreHistory();
  virtual void RefreshScoreHistory();
  virtual void OnHistoryScrolled(const double* values);
  virtual void ScrollHistoryLeft();
  virtual void ScrollHistoryRight();
  virtual void ShowAdvertTab();
  virtual void ShowHistoryTab();
  virtual void AutoReturn();
  virtual int IsAdvertPageShown();
  virtual void HideWebPage();
  virtual void RestoreWebPage();

  // The frame board's layout.
  int IsPageShown() override { return IsAdvertPageShown(); }
  void HidePage() override { HideWebPage(); }
  void ShowPage() override { RestoreWebPage(); }

  Button* GetAdvertTab();
  Button* GetScoreTab();
  Canvas* GetHistory();
  ListScrollBar* GetScrollBar();
  int IsHistoryShown() const { return history_shown_; }
  int IsPageWindowShown() const { return page_window_shown_; }
  int GetAutoReturnsLeft() const { return auto_returns_left_; }
  const std::string& GetPageUrl() const { return page_url_; }
  // Columns of the grid: the total and one per game shown (at least one).
  int GetColumnCount();

 private:
  bool OnlyPage();
  int ChairRows();
  int32_t Param(int32_t id, int32_t fallback);
  void SetHistoryOffset(int32_t p);

  uint32_t advert_tab_id_ = 0, score_tab_id_ = 0, history_id_ = 0, scroll_id_ = 0;
  int auto_return_seconds_ = 10;
  int auto_returns_left_ = 3;
  int history_shown_ = 0;
  int page_window_shown_ = 0;
  std::string page_url_;
};
