#pragma once
// The scene the rich-text fuzz targets build their views in: an object
// module with a root object on a clock of its own, and one 16 x 16 picture.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/modules/game_core.h"
#include "engine/core/modules/object_module.h"
#include "engine/objects/game_object_factory.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "fuzz/plain_schedule.h"

struct RichTextFuzzScene {
  RichTextFuzzScene() : pixels(16 * 16, 0xFF808080u) {
    objects = new ObjectModule;
    core.LoadModule(objects, 1, 0);
    objects->SetObjectFactory(std::make_unique<GameObjectFactory>());
    objects->SetViewCentre(400, 300);
    objects->SetViewSize(800, 600);
    root = new EngineObject;
    objects->AddObject(root, nullptr);
    image.width = image.height = 16;
    image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    image.byte_size = uint32_t(pixels.size() * 4);
    image.frame_count = 1;
    image.flags = IMAGE_ALPHA;
    image.frames_per_row = 1;
    desc.image = &image;
    desc.width = desc.height = 16;
  }
  void Run() {
    now += 20;
    core.RunModule(objects, now);
  }
  // What an input destroyed goes in the ticks after it: objects are removed
  // a tick after their destroy step posts the removal. Run until nothing is
  // due, so that the next input starts with what the last one made gone.
  void Settle() {
    for (int i = 0; i < 8; ++i) {
      Run();
      if (core.GetPendingCount() == 0 && objects->IdleFor(now) != 0) return;
    }
  }
  static void PlainSchedule(int* argc, char*** argv) { UsePlainSchedule(argc, argv); }
  // The first glyph loads the fonts, and the first of each size opens the
  // face that size is drawn from: done before any input, at every size and
  // weight the mark-up can ask for.
  void WarmUp() {
    auto* v = new RichTextView;
    root->Register(v);
    v->Create(100, 40, 0x200, 0);
    for (int size = 1; size <= 32; ++size) {
      v->SetFontSize(size);
      v->AppendText("a\xD6\xD0<e=b>a\xD6\xD0");
      v->Redraw(0);
      v->Clear();
    }
    objects->RemoveObject(v->GetID());
    Run();
  }
  // One view per kind, made on first use and kept: a view taken out of the
  // scene leaves canvases behind, and making one per input is most of the
  // cost. `make` builds the kind's view (registered under the root, created);
  // between inputs the caller resets what its input may have changed.
  template <typename View, typename Make>
  View* Keep(uint32_t kind, Make make) {
    for (const auto& [k, view] : kept)
      if (k == kind) return static_cast<View*>(view);
    View* view = make();
    kept.emplace_back(kind, view);
    return view;
  }
  static RichTextFuzzScene& Get() {
    static RichTextFuzzScene scene;
    return scene;
  }

  GameCore core;
  ObjectModule* objects = nullptr;
  EngineObject* root = nullptr;
  std::vector<uint32_t> pixels;
  ImageData image;
  ImageDesc desc;
  uint32_t now = 0;
  std::vector<std::pair<uint32_t, EngineObject*>> kept;
};
