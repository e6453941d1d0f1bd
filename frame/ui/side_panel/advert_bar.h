#pragma once
// The side panel's top bar: the platform's web page and, on a second tab
// ("btnDepositTab" in silver rooms, "btnScoreTab" in score rooms), the
// table's score history for the last 30 games with a horizontal scroll bar.
// It opens on the history and goes back to the page by itself a few times,
// later while the pointer rests on it. The page is the page control's
// picture, drawn by the engine in the page's place below the tabs (so engine
// objects may cover it), with the pointer, wheel and keys on it handed back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/objects/control.h"
#include "frame/ui/board/game_frame_board.h"

class Button;
class Canvas;
class CGameHtmlCtrl;
class ListScrollBar;

namespace plat {
class WebView;
}

class AdvertBar : public Control, public LayoutPageHost {
 public:
  static constexpr const char* kName = "AdvertBar";
  static constexpr uint32_t kShowAdvert = 19840402, kShowHistory = 19840403, kAutoReturn = 19840404,
                            kGridPressed = 19840405, kRefresh = 80000054;
  // Input on the page's picture, handed to the page.
  static constexpr uint32_t kPageInput = 19840410;
  static constexpr int kNameColumn = 110;

  using ViewFactory = std::function<std::unique_ptr<plat::WebView>()>;
  // The page views bars make (tests); empty: the platform's.
  static void SetDefaultViewFactory(ViewFactory make_view);

  AdvertBar();
  ~AdvertBar() override;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void NavigateAdvert();
  virtual void Layout();
  virtual void RunPageCommand(const std::string& text);
  virtual void RefreshPage();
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

  CGameHtmlCtrl* GetHtmlCtrl() const { return html_.get(); }
  // The page's picture in the engine.
  Canvas* GetPage();
  Button* GetAdvertTab();
  Button* GetScoreTab();
  Canvas* GetHistory();
  ListScrollBar* GetScrollBar();
  int IsHistoryShown() const { return history_shown_; }
  int IsPageWindowShown() const { return page_window_shown_; }
  int GetAutoReturnsLeft() const { return auto_returns_left_; }
  const std::string& GetPageUrl() const { return page_url_; }
  // What the page tab says in place of a page it has none of; empty while it has one.
  const std::string& GetPageNote() const { return page_note_; }
  // Columns of the grid: the total and one per game shown (at least one).
  int GetColumnCount();

 private:
  bool OnlyPage();
  int ChairRows();
  int32_t Param(int32_t id, int32_t fallback);
  void SetHistoryOffset(int32_t p);
  // The page's picture into its canvas, at the page control's size.
  void DrawPage();
  void OnPageInput(const EngineEvent* event);
  void ShowPageWindow(bool shown);

  uint32_t advert_tab_id_ = 0, score_tab_id_ = 0, history_id_ = 0, scroll_id_ = 0, page_id_ = 0;
  std::unique_ptr<CGameHtmlCtrl> html_;
  int auto_return_seconds_ = 10;
  int auto_returns_left_ = 3;
  int history_shown_ = 0;
  int page_window_shown_ = 0;
  std::string page_note_;
  std::string page_url_;
};
