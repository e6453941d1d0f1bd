#pragma once
// The wait tip: a small box with a text and the animated bar, owned by the
// communication thread so that it keeps painting while the UI thread is
// blocked in a request. It is shown and hidden only through that thread's
// messages; it can hide itself after a number of seconds.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "frame/core/wait/wait_bar_ctrl.h"
#include "platform/text/font.h"
#include "platform/messages/window.h"

class WaitTipDlg : public plat::Window {
 public:
  static constexpr plat::UINT kSetSkinIni = 0x85B4;  // wParam: a new char[] copy of the path
  static constexpr uintptr_t kBarTimer = 1;
  static constexpr uintptr_t kHideTimer = 100;
  // The self-hiding deadline is checked this often against the program clock.
  static constexpr uint32_t kHideCheckMs = 100;

  // The box of 207 x 45 dialog units at 1.5 pixels a unit, with the bar and
  // the text where the box template puts them.
  static constexpr int kWidth = 311;
  static constexpr int kHeight = 68;
  static constexpr int kBarX = 8, kBarY = 48, kBarWidth = 296, kBarHeight = 14;
  static constexpr int kTextX = 26, kTextY = 18, kTextWidth = 261, kTextHeight = 27;
  static constexpr uint32_t kButtonFace = 0xF0F0F0;

  WaitTipDlg();
  ~WaitTipDlg() override;

  // On the thread that is to own the tip; it starts hidden.
  [[nodiscard]] bool Create(std::string_view skin_ini_path);

  // Owning thread. `seconds` 0 keeps the tip until it is hidden.
  void ShowTip(std::string_view text, uint32_t seconds);
  void HideTip();
  // The main window, once there is one: the tip stays above it.
  void SetOwnerWindow(plat::HWND owner);

  // Any thread.
  bool IsShown() const;
  std::string Text() const;
  bool HasBackgroundBitmap() const;
  // The picture as last painted, B, G, R, A words, kWidth x kHeight.
  std::vector<uint32_t> Picture() const;
  CWaitBarCtrl BarSnapshot() const;

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  // The hall's answer to a sign request reaches the tip; nothing else is taken here.
  virtual plat::LRESULT OnCopyData(plat::WPARAM from, plat::LPARAM data);

 private:
  void LoadSkin();
  void OnShowWindow(bool shown);
  void OnTimer(uintptr_t id);
  void Repaint();
  void DrawBackground(std::vector<uint32_t>& pixels) const;
  void DrawText(std::vector<uint32_t>& pixels, const std::string& text) const;

  mutable std::mutex lock_;  // guards what other threads read
  std::string text_;
  bool shown_ = false;
  bool has_bitmap_ = false;
  std::vector<uint32_t> picture_;
  CWaitBarCtrl bar_;

  // Owning thread only.
  std::string skin_ini_;
  std::vector<uint32_t> bitmap_;  // the background, B, G, R, A
  int bitmap_width_ = 0;
  int bitmap_height_ = 0;
  bool on_screen_ = false;
  plat::HWND owner_ = 0;
  uint32_t hide_after_ms_ = 0;  // 0: no self-hiding
  uint32_t shown_tick_ = 0;
  std::unique_ptr<plat::Font> font_;
};
