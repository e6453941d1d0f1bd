// Chat mark-up from outside bytes: texts of any bytes (tags, escapes, '#'
// forms, links, pictures, buttons, over-long values) read into a chat view
// and typed, pasted and edited in an edit box. The run attributes must be
// the same after every text, the chain and its counts consistent, link runs
// bound, and the edit never over its byte limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/richtext/rich_text_edit.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "platform/input/clipboard.h"
#include "fuzz/rich_text_fuzz_scene.h"
#include "fuzz/untraced.h"

namespace {
constexpr uint32_t kUnusedCode = 900001;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}


// Pictures named "a" to "e" exist; url_load is answered by the first byte
// of its first item.
class ChatView : public RichTextView {
 public:
  ImageDesc* GetImageDesc(ImageDesc* out, const char* name, int32_t frame) override {
    *out = ImageDesc{};
    Check(name && std::strlen(name) <= 250);
    if (name[0] >= 'a' && name[0] <= 'e' && name[1] == 0) {
      *out = RichTextFuzzScene::Get().desc;
      out->frame = frame;
    }
    return out;
  }
  int LoadUrl(const std::string& b, const std::string& a, int, const std::string*) override {
    return (a.size() + b.size()) & 1;
  }
  void OpenUrl(const char*) override {}
};

// An edit whose typed keys and the paste after them are drawn once, after
// the last of them: each one's own redraw would draw pixels nothing reads
// before the next, and the last one draws the cells they leave.
class TypedEdit : public RichTextEdit {
 public:
  void RequestRedraw() override {
    if (typing_) {
      wanted_ = true;
      return;
    }
    RichTextEdit::RequestRedraw();
  }
  void BeginTyping() { typing_ = true; }
  void EndTyping() {
    typing_ = false;
    if (wanted_) RequestRedraw();
    wanted_ = false;
  }

 private:
  bool typing_ = false;
  bool wanted_ = false;
};

// The checks walk every cell after every text; traced, each of their
// comparisons cost a call into the fuzzer and told it nothing about the input.
QP_UNTRACED void CheckChain(RichTextView* v) {
  int32_t n = 0;
  RichTextCell* last = nullptr;
  bool in_link = false;
  for (RichTextCell* c = v->FirstCell(); c; c = c->next) {
    ++n;
    last = c;
    Check(n <= 1000000);
    if (c->flags & CELL_LINK_START) {
      Check((c->flags & CELL_LINK) != 0);
      Check(v->BoundObjectId(c) != 0);
      in_link = true;
    }
    if (c->flags & CELL_LINK_END) in_link = false;
    if (c->IsObject()) Check((c->flags & (CELL_SINGLE_BYTE | CELL_DOUBLE_BYTE)) == 0);
  }
  (void)in_link;
  Check(n == v->GetCellCount());
  Check(last == v->LastCell());
  Check(v->GetScrollY() >= v->GetContentOrigin());
  Check(!v->GetSelectionStart() || v->HasSelection() || v->GetSelectionStart() == v->GetSelectionEnd());
}

QP_UNTRACED void CheckSameRun(const RichTextView::RunAttributes& a, const RichTextView::RunAttributes& b) {
  Check(a.colour == b.colour && a.flags == b.flags && a.font_size == b.font_size &&
        std::memcmp(a.face, b.face, sizeof a.face) == 0);
}

void Key(RichTextEdit* e, uint32_t vk) {
  InputSnapshot in;
  in.key_down = vk;
  EngineEvent ev{e->GetID(), EVENT_KEY_DOWN, 0, reinterpret_cast<uintptr_t>(&in)};
  e->OnEvent(&ev);
}

void Type(RichTextEdit* e, uint8_t lead, uint8_t trail) {
  InputSnapshot in;
  in.character = lead | (lead >= 129 ? uint32_t(trail) << 8 : 0u);
  EngineEvent ev{e->GetID(), EVENT_CHAR, 0, reinterpret_cast<uintptr_t>(&in)};
  e->OnEvent(&ev);
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  RichTextFuzzScene::PlainSchedule(argc, argv);
  RichTextFuzzScene::Get().WarmUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  RichTextFuzzScene& scene = RichTextFuzzScene::Get();
  const uint8_t config = data[0], limit = data[1];
  // The view and the edit of this configuration are made once and kept;
  // each input starts them empty, as new ones would be.
  auto* v = scene.Keep<ChatView>(config & 0x7F, [&] {
    auto* view = new ChatView;
    scene.root->Register(view);
    // Narrow and short: the wrapping and the layout are those of any width,
    // and every pixel is drawn under the sanitizers.
    view->Create(40 + (config & 0x3F), 32,
                 0x40F | RTV_URL_LOAD | ((config & 0x40) ? uint32_t(RTV_SINGLE_LINE) : 0u), 0x200);
    view->MoveTo(300, 300);
    return view;
  });
  v->SetFontSize(12);
  v->SetMaxFontSize(30);
  v->SetMaxLines(8);
  v->Show();
  auto* e = scene.Keep<TypedEdit>(0x100 | (config & 0x80), [&] {
    auto* edit = new TypedEdit;
    scene.root->Register(edit);
    edit->Create(48, 14, RTV_SINGLE_LINE | RTE_HISTORY | ((config & 0x80) ? uint32_t(RTV_MASKED) : 0u));
    edit->MoveTo(300, 500);
    edit->SetSubmitTarget(scene.root->GetID(), kUnusedCode, 0);
    return edit;
  });
  e->SetMaxLength(limit % 40);
  e->Show();
  e->ShowCaret(nullptr);

  // The rest: texts separated by zero bytes.
  const char* p = reinterpret_cast<const char*>(data + 2);
  const char* end = reinterpret_cast<const char*>(data + size);
  int texts = 0;
  while (p < end && texts++ < 24) {
    const char* stop = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
    if (!stop) stop = end;
    const std::string text(p, stop);
    const RichTextView::RunAttributes before = v->GetRunAttributes();
    v->AppendText(text.c_str());
    CheckSameRun(before, v->GetRunAttributes());
    CheckChain(v);

    // The same bytes typed, some as keys, and pasted.
    e->BeginTyping();
    for (size_t k = 0; k < text.size() && k < 24; ++k) {
      const auto b = static_cast<uint8_t>(text[k]);
      if (b < 16) {
        static const uint32_t keys[] = {8, 9, 13, 27, 37, 38, 39, 40, 46, 8, 37, 39, 13, 46, 38, 40};
        Key(e, keys[b]);
      } else {
        const uint8_t trail = k + 1 < text.size() ? static_cast<uint8_t>(text[k + 1]) : 0;
        Type(e, b, trail);
        if (b >= 129 && trail) ++k;
      }
      if (e->GetMaxLength() > 0) Check(e->GetLength() <= e->GetMaxLength());
    }
    plat::SetClipboardText(text);
    e->PastePlain(text);
    e->EndTyping();
    if (e->GetMaxLength() > 0) Check(e->GetLength() <= e->GetMaxLength());
    CheckChain(e);

    if (texts & 1) {
      v->SelectAll();
      v->Copy();
      CheckChain(v);
    }
    if (texts % 5 == 0) {
      v->ClearSelection();
      v->ScrollToEnd();
      scene.Run();
    }
    p = stop + 1;
  }
  v->Redraw(1);
  CheckChain(v);
  v->ClearSelection();
  // Hidden views leave the draw list only when refreshed, as on screen.
  // Emptied while hidden, they keep their bars for the next input, which
  // mostly needs them again.
  v->Hide();
  v->Refresh();
  v->Clear();
  e->HideCaret();
  e->Hide();
  e->Refresh();
  e->Clear();
  e->WipeHistory();
  scene.Settle();
  return 0;
}
