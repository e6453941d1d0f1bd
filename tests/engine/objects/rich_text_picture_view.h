#pragma once
// A rich-text view that knows a few picture names without a resource pack,
// counts its image lookups and records the url_load hook; and views of any
// such class made over the rich-text fixture.
#include <set>
#include <string>
#include <vector>

#include "tests/engine/objects/rich_text_test_env.h"

// Knows the pictures "face" and "f".
class PictureView : public RecordingView {
 public:
  explicit PictureView(const ImageDesc& desc) : desc_(desc) {}
  ImageDesc* GetImageDesc(ImageDesc* out, const char* name, int32_t frame) override {
    ++lookups;
    *out = ImageDesc{};
    if (name && known_.count(name)) {
      *out = desc_;
      out->frame = frame;
    }
    return out;
  }
  int LoadUrl(const std::string& b, const std::string& a, int flag, const std::string* extra) override {
    loads.push_back(b + "|" + a + "|" + std::to_string(flag) + "|" + (extra ? *extra : "-"));
    return load_answer;
  }
  int lookups = 0;
  int load_answer = 1;
  std::vector<std::string> loads;

 private:
  ImageDesc desc_;
  std::set<std::string> known_{"face", "f"};
};

class PictureViewTest : public RichTextTest {
 protected:
  // Registered, created, centred on (200, 200), 12-pixel text in colour 0.
  template <class View, class... Args>
  View* MakeViewOf(int32_t width, int32_t height, uint32_t style, Args&&... args) {
    auto* v = new View(std::forward<Args>(args)...);
    owner_->Register(v);
    v->Create(width, height, style, 0x200);
    v->MoveTo(200, 200);
    v->SetFontSize(12);
    v->SetTextColour(0);
    v->Show();
    v->Refresh();
    return v;
  }
};
