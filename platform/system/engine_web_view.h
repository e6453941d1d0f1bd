#pragma once
// A view on the browser engine: one WebKitWebView in an off-screen GTK window
// of the page's size. Every navigation, the page's own included, goes through
// the engine's navigation policy to the sink first; only http and https pages
// (and about:blank) load. Its picture is taken whenever the engine redraws.
//
// Made by CreatePageView on the engine's thread only; one made while the
// engine is deferred waits for it, keeping what it was last asked to show.
#include <memory>

#include "platform/system/web_view.h"

namespace plat {

class EngineWebView final : public WebView {
 public:
  // The status of a page that could not be reached.
  static constexpr int kStatusNotFound = static_cast<int>(0x800C0005u);

  enum WaitForEngine { kWaitForEngine };

  EngineWebView();
  explicit EngineWebView(WaitForEngine);
  ~EngineWebView() override;
  EngineWebView(const EngineWebView&) = delete;
  EngineWebView& operator=(const EngineWebView&) = delete;

  void Navigate(const std::string& url, const std::string& headers, const std::string& post_data) override;
  void Refresh(int level) override;
  // Waits (pumping the engine, at most a few seconds) for the page's answer.
  int ClickLinksByText(std::string_view text) override;
  void SetSize(int width, int height) override;
  bool ShowsPages() const override { return true; }
  void PointerMove(int x, int y) override;
  void PointerButton(int x, int y, int button, bool down) override;
  void Wheel(int x, int y, int steps) override;
  void Key(uint32_t vk, bool down) override;
  void Char(std::string_view gbk) override;
  void RunFunction(std::string_view name) override;

  struct Impl;

 private:
  friend struct Impl;
  // Makes the engine's view once the engine runs, and loads what waited.
  void Attach();
  void Load(const std::string& url, const std::string& headers, const std::string& post_data);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
