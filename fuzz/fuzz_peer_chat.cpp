// A peer's chat text from outside bytes, neutralised and read into the chat
// view where every picture exists and links are live: it may show faces but
// never a link, a button, another picture or a changed run; the same bytes
// read raw keep the chain and its link bindings sound. The same bytes, as a
// record of each side-panel notice, are read only within their length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/objects/richtext/rich_text_item.h"
#include "frame/ui/chat/chat_box.h"
#include "frame/ui/chat/chat_rich_text.h"
#include "frame/ui/chat/chat_text_guard.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/side_panel/system_bar_layer.h"
#include "fuzz/rich_text_fuzz_scene.h"
#include "fuzz/scratch_program_folder.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every picture name exists, blended as the paint module hands its pictures
// out (no matte); links open nothing.
class AnyPictureView : public ChatRichText {
 public:
  ImageDesc* GetImageDesc(ImageDesc* out, const char* name, int32_t frame) override {
    *out = RichTextFuzzScene::Get().desc;
    out->frame = frame;
    out->matte_color = kNoColor;
    Check(name != nullptr);
    return out;
  }
  void OpenUrl(const char*) override {}
};

void CheckChain(RichTextView* v, bool peer) {
  int32_t n = 0;
  for (RichTextCell* c = v->FirstCell(); c; c = c->next) {
    ++n;
    Check(n <= 1000000);
    if (c->flags & CELL_LINK_START) Check(!peer && v->BoundObjectId(c) != 0);
    if (peer) Check((c->flags & (CELL_LINK | CELL_BUTTON)) == 0);
    if (peer && c->IsObject()) {
      auto* item = v->FindObjectAs<RichTextItem>(c->ObjectId());
      Check(item && !item->GetPlaceholder().empty() && item->GetPlaceholder()[0] == '#');
    }
  }
  Check(n == v->GetCellCount());
}

bool SameRun(const RichTextView::RunAttributes& a, const RichTextView::RunAttributes& b) {
  return a.colour == b.colour && a.flags == b.flags && a.font_size == b.font_size &&
         std::memcmp(a.face, b.face, sizeof a.face) == 0;
}

// An application is there, so every notice reads its record.
class WithApp : public FrameServices {
 public:
  bool HasApp() override { return true; }
  void ShowSystemMessage(const std::string& markup) override { Check(markup.size() < (1u << 20)); }
};

SystemBarLayer* Layer() {
  static SystemBarLayer* layer = [] {
    static WithApp services;
    SetFrameServices(&services);
    auto* l = new SystemBarLayer;
    RichTextFuzzScene::Get().root->Register(l);
    return l;
  }();
  return layer;
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  RichTextFuzzScene::PlainSchedule(argc, argv);
  // Most inputs are no record of a notice, and each one read is a line in the
  // game log.
  UseScratchProgramFolder();
  RichTextFuzzScene::Get().WarmUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  RichTextFuzzScene& scene = RichTextFuzzScene::Get();
  const std::string raw(reinterpret_cast<const char*>(data), size);
  // The bytes as each record, exactly as long as they are: a reader that
  // passed the end would be caught by the sanitizer.
  static const uint32_t kRecords[] = {80000021, 80000104, 80000058, 80000059, 80000061, 80000066,
                                      80000067, 80000068, 80000069, 80000070, 80000071};
  {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    for (uint32_t code : kRecords) {
      const EngineEvent e{0, code, reinterpret_cast<uintptr_t>(copy.get()), size ? size : 0};
      if (size) Layer()->OnEvent(&e);
    }
    if (ChatBox* box = Layer()->GetChatBox()) box->Clear();
  }
  const std::string peer = NeutraliseChatText(raw);
  // Nothing of the peer's text can close the tag in front of it.
  Check(NeutraliseChatText(peer).size() >= peer.size());
  for (bool neutralised : {true, false}) {
    // One view, kept; each reading starts it empty. Narrow and short: the
    // wrapping, the bars and the faces are those of any size, and every
    // glyph shown is drawn under the sanitizers.
    auto* v = scene.Keep<AnyPictureView>(0, [&] {
      auto* view = new AnyPictureView;
      scene.root->Register(view);
      view->Create(80, 32, 0x40F, 0x200);
      view->MoveTo(300, 300);
      return view;
    });
    v->Show();
    v->SetMaxFontSize(30);
    v->SetMaxLines(8);
    v->ResetRunStyle();
    const RichTextView::RunAttributes before = v->GetRunAttributes();
    // A prefix the way the layer writes its lines: the peer's text must not
    // undo it or change its run.
    const std::string line = std::string("<c=255>") + (neutralised ? peer : raw) + "\n";
    v->AppendText(line.c_str());
    Check(SameRun(before, v->GetRunAttributes()));
    CheckChain(v, neutralised);
    if (neutralised) {
      for (RichTextCell* c = v->FirstCell(); c; c = c->next)
        if (!c->IsObject()) Check(c->colour == 255);
    }
    v->Redraw(1);
    v->ClearSelection();
    // Emptied while hidden: the bar stays for the next reading.
    v->Hide();
    v->Refresh();
    v->Clear();
    scene.Settle();
  }
  return 0;
}
