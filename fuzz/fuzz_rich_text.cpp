// Rich text from outside bytes: appended texts (any bytes, lone lead bytes,
// line feeds) mixed with size changes, resizes, scrolling, hiding, removing,
// line limits, items and links. The chain, the counts and the scroll bounds
// must stay consistent and every redraw must stay inside the surface.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "fuzz/rich_text_fuzz_scene.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckView(RichTextView* v) {
  int32_t n = 0;
  RichTextCell* last = nullptr;
  for (RichTextCell* c = v->FirstCell(); c; c = c->next) {
    ++n;
    last = c;
    Check(n <= 1000000);
  }
  Check(n == v->GetCellCount());
  Check(last == v->LastCell());
  Check(v->GetScrollY() >= v->GetContentOrigin());
  Check(v->GetLineBreakCount() >= 0);
}

constexpr uint32_t kStyles[] = {0x200, 0x203, 0x40F, 0x2203, 0x4207, 0x10200, 0x20203, 0x8200};

}  // namespace

// fontconfig leaks a little of the configuration it parses on the first
// glyph; that is its own, not the view's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  RichTextFuzzScene::PlainSchedule(argc, argv);
  RichTextFuzzScene::Get().WarmUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RichTextFuzzScene& scene = RichTextFuzzScene::Get();
  if (size < 3) return 0;
  // The view of this style and size, kept from input to input (a resize
  // redraws every pixel, and most of an input's time would go to it).
  const int32_t width = data[0] % 8 * 28 + 4, height = data[1] % 4 * 38 + 4;
  const uint32_t kind = data[2] % 8 | (data[0] % 8) << 3 | (data[1] % 4) << 6;
  auto* v = scene.Keep<RichTextView>(kind, [&] {
    auto* view = new RichTextView;
    scene.root->Register(view);
    view->MoveTo(300, 300);
    view->Create(width, height, kStyles[data[2] % 8] | RTV_LIVE_LINKS, 0x200);
    return view;
  });
  bool resized = false;
  v->SetFontSize(12);
  v->SetMaxLines(1000);
  v->ResetLineSpacing();
  v->ScrollTo(0);
  v->Show();
  size_t i = 3;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  int ops = 0;
  while (i < size && ops++ < 200) {
    const uint8_t op = next();
    switch (op % 12) {
      case 0:
      case 1: {
        const size_t n = next() % 64;
        std::string text;
        for (size_t k = 0; k < n && i < size; ++k) text.push_back(static_cast<char>(next()));
        v->AppendText(text.c_str());
        break;
      }
      case 2:
        v->SetFontSize(next() % 48);
        break;
      case 3:
        v->ResizeView(next() % 200 + 1, next() % 120 + 1);
        resized = true;
        break;
      case 4:
        v->ScrollTo(int32_t(next()) * 4 - 100);
        break;
      case 5:
        if (op & 0x80) {
          v->HideCellAt(next());
        } else {
          v->ShowCellAt(next());
        }
        break;
      case 6:
        v->SetMaxLines(next() % 12);
        break;
      case 7:
        v->Redraw(op & 0x10 ? 1 : 0);
        break;
      case 8: {
        EngineEvent wheel{v->GetID(), (op & 0x10) ? EVENT_WHEEL_UP : EVENT_WHEEL_DOWN, 0, 0};
        v->OnEvent(&wheel);
        if (op & 0x20) v->ScrollToEnd();
        break;
      }
      case 9:
        v->RemoveCellAt(next());
        break;
      case 10: {
        auto* item = new RichTextItem;
        v->Register(item);
        item->CreatePicture(scene.desc, next() % 300, next() % 100);
        v->AppendObject(item);
        break;
      }
      case 11: {
        const size_t n = next() % 16;
        std::string shown;
        for (size_t k = 0; k < n && i < size; ++k) shown.push_back(static_cast<char>(next()));
        v->AppendLinkRun("http://example.com/", shown.c_str(), "");
        v->CommitPendingCells();
        if (op & 0x40) v->SetLineSpacingPixels(next() % 9);
        break;
      }
    }
    CheckView(v);
    if (op & 0x08) scene.Run();
  }
  v->Redraw(1);
  CheckView(v);
  // A hidden view leaves the draw list only when refreshed, as on screen;
  // emptied while hidden, it keeps its bars for the next input.
  v->Hide();
  v->Refresh();
  v->Clear();
  if (resized) v->ResizeView(width, height);
  scene.Settle();
  return 0;
}
