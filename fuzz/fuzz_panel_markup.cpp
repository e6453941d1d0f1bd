// Panel mark-up from outside bytes: whatever the tags say, layout and
// drawing stay inside the text and the target buffer, and always end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/markup_text_renderer.h"

// fontconfig's first load of its configuration, done under the first
// input's font, keeps a piece of its parsed files that nothing frees; the
// other text targets set the same.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  MarkupTextRenderer renderer;  // fresh for every input, so that a crash replays from it alone
  // The first bytes choose the target and the starting style.
  const int32_t width = data[0] % 64;
  const int32_t height = data[1] % 64;
  TextStyle style;
  style.size = data[2] % 40;
  style.weight = 400;
  style.wrap = data[3] & 1;
  style.alpha = (data[3] & 2) ? 255 : 100;
  style.pitch = (data[3] >> 2) % 4;
  renderer.SetStyle(&style);
  const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  std::vector<uint8_t> buffer(size_t(width) * height * 4, 0);
  renderer.Draw(buffer.data(), width, height, data[0] % 16 - 4, data[1] % 16 - 4, text);
  renderer.SetStyle(&style);
  renderer.MeasureHeight(width, text);
  // Tag bodies alone, as the canvas's line breaking hands them over.
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t end = MarkupTextRenderer::FindTagEnd(text, i);
    if (end != std::string_view::npos) renderer.ParseTag(text.data() + i + 1, end - i - 1);
  }
  TextStyle fit = style;
  std::string title(text.substr(0, 259));
  FitTextInBox(width, height, &title, &fit, data[0] % 5, data[1] % 5, data[2] % 3 ? 0 : data[2] % 30);
  return 0;
}
