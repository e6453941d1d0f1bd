#pragma once
// Rich-text views over the widget fixture: a view of a given size and style
// at (200, 200) with 12-pixel text, and reading back its surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "tests/engine/objects/widget_test_env.h"

// Remembers the links it was asked to open instead of starting a browser.
class RecordingView : public RichTextView {
 public:
  using RichTextView::SetNumbersKeptWhole;
  void OpenUrl(const char* text) override { opened.push_back(text ? text : ""); }
  std::vector<std::string> opened;
};

class RichTextTest : public WidgetTest {
 protected:
  RecordingView* MakeView(int32_t width, int32_t height, uint32_t style, int32_t font_size = 12) {
    auto* v = new RecordingView;
    owner_->Register(v);
    v->MoveTo(200, 200);
    v->Create(width, height, style, 0x200);
    v->SetFontSize(font_size);
    v->SetTextColour(0);
    v->Show();
    v->Refresh();
    return v;
  }
  // Every pixel of the text surface, blue, green, red, alpha bytes per word.
  static std::vector<uint32_t> Pixels(RichTextView* v) {
    Canvas* s = v->GetSurface();
    const uint32_t* p = reinterpret_cast<const uint32_t*>(s->GetPixels());
    return std::vector<uint32_t>(p, p + size_t(s->GetWidth()) * s->GetHeight());
  }
  static int InkCount(RichTextView* v) {
    int n = 0;
    for (uint32_t p : Pixels(v)) n += (p >> 24) != 0;
    return n;
  }
  static std::vector<RichTextCell*> Cells(RichTextView* v) {
    std::vector<RichTextCell*> cells;
    for (RichTextCell* c = v->FirstCell(); c; c = c->next) cells.push_back(c);
    return cells;
  }
  // Enough object-module runs for posted events and timed actions.
  void Settle(int runs = 3) {
    for (int i = 0; i < runs; ++i) {
      clock_.Advance(20);
      Deliver();
    }
  }
};
