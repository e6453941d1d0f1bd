#pragma once
// The prize-exchange dialog: a modeless window of its own, apart from the
// engine's surface, with a frame of four skin bitmaps, the title and a close
// button around the page control that shows the platform's exchange page
// (after the allow-list check), drawn into the dialog's picture with the
// pointer and keys handed to it. The page may close it with the platform's
// member-close command.
//
// UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/pages/game_html_ctrl.h"
#include "platform/input/cursor_clip.h"
#include "platform/text/font.h"
#include "platform/messages/window.h"

// The dialog goes to the page SetPendingUrl gave it.
constexpr plat::UINT WM_EXCHANGE_NAVIGATE = 0x85B1;

class CExchangeActDlg : public plat::Window {
 public:
  static constexpr int kWidth = 580, kHeight = 460;
  static constexpr int kPageX = 5, kPageY = 30, kPageWidth = 570, kPageHeight = 426;
  static constexpr int kCloseX = 540, kCloseY = 0, kCloseWidth = 34, kCloseHeight = 23;
  static constexpr int kTitleX = 8, kTitleY = 7;
  static constexpr int kTitleFontHeight = 13;
  // The static control the page control takes the place of.
  static constexpr int kPageControlId = 2010;

  using ViewFactory = std::function<std::unique_ptr<plat::WebView>()>;

  // An empty factory takes the process's (SetDefaultViewFactory), else the
  // page shows in the user's browser; a null host is the application.
  static void SetDefaultViewFactory(ViewFactory make_view);
  explicit CExchangeActDlg(plat::HWND parent = 0, ViewFactory make_view = {}, WebPageHost* host = nullptr);
  ~CExchangeActDlg() override;

  // Makes the window (hidden) and initialises it for a main window of that size.
  [[nodiscard]] bool Create(int main_width, int main_height);
  virtual int OnInitDialog();
  void ShowAndRedraw();
  // The page to show on WM_EXCHANGE_NAVIGATE. It stays with the dialog, so a
  // dialog that goes first loses nothing on the way.
  void SetPendingUrl(std::string url) { pending_url_ = std::move(url); }
  bool IsWindowVisible() const { return visible_; }

  // Where a press on the dialog lands: its own face (frame, title) moves it,
  // the close button and the shown page take the press themselves.
  enum class Hit { kOutside, kCaption, kChild };
  Hit OnNcHitTest(int x, int y) const;

  // Where the dialog stands on the screen; it starts with the main window's
  // own position not added.
  int GetX() const { return x_; }
  int GetY() const { return y_; }
  // The picture as last painted, B, G, R, A words, kWidth x kHeight.
  const std::vector<uint32_t>& Picture() const { return picture_; }
  CGameHtmlCtrl* GetWebControl() const { return web_.get(); }
  plat::HWND GetParentWindow() const { return parent_; }
  int FrameBitmapsLoaded() const;

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnSize();
  void OnPaint();
  void OnClose();
  void OnNavigate();
  void OnHtmlCommand(CGameUrl* url);
  void OnChar(uint32_t code);
  bool BeginDrag(int x, int y);
  void DragTo();

 private:
  struct FrameBitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // B, G, R, A
  };
  static FrameBitmap LoadBitmap(const std::string& path);
  void DrawBitmap(const FrameBitmap& bitmap, int left, int top, int right, int bottom);
  void DrawTitle();
  void DrawCloseButton();
  void DrawPage();

  plat::HWND parent_;
  ViewFactory make_view_;
  WebPageHost* host_;
  FrameBitmap top_, bottom_, left_, right_;
  std::unique_ptr<CGameHtmlCtrl> web_;
  std::unique_ptr<plat::Font> title_font_;
  std::vector<uint32_t> picture_;
  std::string pending_url_;
  int main_width_ = 0, main_height_ = 0;
  int x_ = 0, y_ = 0;
  bool visible_ = false;
  bool on_screen_ = false;
  int last_x_ = 0, last_y_ = 0;
  // The cursor's screen position when a drag last moved the dialog.
  bool dragging_ = false;
  plat::POINT drag_from_{};
  uint8_t pending_lead_ = 0;
};
