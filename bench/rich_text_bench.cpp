// What a chat box costs: 1,000 chat lines (a coloured name, a Chinese and
// English text, now and then a link run and a larger line) appended to a
// 280 x 180 view with follow-end, its scroll bar and a line limit, the view
// redrawn after each through its own posted redraw; against drawing the same
// text once with the panel mark-up renderer. Then a chat box that has
// scrolled 10,000 lines: its cells and pool memory stay where the line limit
// holds them. The ratio and the memory are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/modules/object_module.h"
#include "engine/objects/game_object_factory.h"
#include "engine/objects/markup_text_renderer.h"
#include "engine/objects/richtext/rich_text_view.h"

namespace {

constexpr int kLines = 1000;
constexpr int kWidth = 280, kHeight = 180;
constexpr uint32_t kChatStyle = 0x40F;

struct ChatLine {
  std::string name, text;
  uint32_t colour;
  int32_t size;
  bool link;
};

ChatLine LineAt(int i) {
  static const char* const kTexts[] = {
      "大家好，这一局打得不错！", "ok, next round then", "我先出对子，你跟上", "who has the big joker?",
      "510K 来了", "稍等一下，我去倒杯水", "nice play, partner", "再来一局吧"};
  ChatLine l;
  l.name = "玩家" + std::to_string(i % 37) + ": ";
  l.text = kTexts[i % 8] + std::string(" #") + std::to_string(i);
  l.colour = 0x804000 + uint32_t(i % 5) * 0x10;
  l.size = i % 10 == 0 ? 14 : 12;
  l.link = i % 7 == 0;
  return l;
}

// The same line in the panel mark-up.
std::string PanelMarkup(const ChatLine& l) {
  std::string s = "<size=" + std::to_string(l.size) + "><rgb=" + std::to_string(l.colour & 0xFF) + "," +
                  std::to_string((l.colour >> 8) & 0xFF) + "," + std::to_string((l.colour >> 16) & 0xFF) + ">" + l.name +
                  "<rgb=0,0,0>" + l.text;
  if (l.link) s += "<rgb=0,0,255> 点击查看";
  return s + "\n";
}

class Scene {
 public:
  Scene() {
    objects_ = new ObjectModule;
    core_.LoadModule(objects_, 1, 0);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    objects_->SetViewCentre(400, 300);
    objects_->SetViewSize(800, 600);
    root_ = new EngineObject;
    objects_->AddObject(root_, nullptr);
  }
  RichTextView* NewChatView() {
    auto* v = new RichTextView;
    root_->Register(v);
    v->MoveTo(300, 300);
    v->Create(kWidth, kHeight, kChatStyle, 0x200);
    v->SetBackgroundColour(0xFF00FF);
    v->SetMaxFontSize(30);
    v->SetFontSize(12);
    v->SetLineSpacingPixels(5);
    v->Show();
    return v;
  }
  void Append(RichTextView* v, const ChatLine& l) {
    v->SetFontSize(l.size);
    v->SetTextColour(l.colour);
    v->AppendText(l.name.c_str());
    v->SetTextColour(0);
    v->AppendText(l.text.c_str());
    if (l.link) {
      v->AppendLinkRun("http://example.com/notice", " 点击查看", "");
      v->CommitPendingCells();
    }
    v->AppendText("\n");
    v->ScrollToEnd();
  }
  // One object-module run: the posted redraw lands.
  void Tick() {
    now_ += 20;
    core_.RunModule(objects_, now_);
  }
  void Remove(RichTextView* v) {
    v->Clear();
    objects_->RemoveObject(v->GetID());
    for (int i = 0; i < 3; ++i) Tick();
  }

 private:
  GameCore core_;
  ObjectModule* objects_ = nullptr;
  EngineObject* root_ = nullptr;
  uint32_t now_ = 0;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_ChatAppendAndRedraw(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<ChatLine> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(LineAt(i));
  {
    // Every line appended is held, its cells laid out.
    RichTextView* v = scene.NewChatView();
    for (const ChatLine& l : lines) {
      scene.Append(v, l);
      scene.Tick();
    }
    const long held = v->GetLineBreakCount(), cells = v->GetCellCount();
    scene.Remove(v);
    if (held < kLines || cells < kLines) return state.SkipWithError("the chat box did not hold the lines appended");
  }
  for (auto _ : state) {
    state.PauseTiming();
    RichTextView* v = scene.NewChatView();
    scene.Tick();
    state.ResumeTiming();
    for (const ChatLine& l : lines) {
      scene.Append(v, l);
      scene.Tick();
    }
    state.PauseTiming();
    scene.Remove(v);
    state.ResumeTiming();
  }
}

void BM_PanelMarkupOnce(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < kLines; ++i) text += PanelMarkup(LineAt(i));
  MarkupTextRenderer renderer;
  TextStyle style;
  style.size = 12;
  style.weight = 400;
  style.wrap = 1;
  style.alpha = 255;
  style.row_space = 5;
  const int32_t height = kLines * 40;
  std::vector<uint32_t> buffer(size_t(kWidth) * height);
  renderer.SetStyle(&style);
  renderer.Draw(reinterpret_cast<uint8_t*>(buffer.data()), kWidth, height, 0, 0, text);
  long inked = 0;
  for (uint32_t p : buffer) inked += p != 0;
  // Two-line and wrapped texts of 1,000 lines leave ink on many thousands of pixels.
  if (inked < 100L * kLines) return state.SkipWithError("the renderer drew almost nothing");
  for (auto _ : state) {
    renderer.SetStyle(&style);
    renderer.Draw(reinterpret_cast<uint8_t*>(buffer.data()), kWidth, height, 0, 0, text);
    benchmark::ClobberMemory();
  }
}

std::map<std::string, double> g_memory;

// Cells and pool bytes after 1,000 and after 10,000 lines.
void BM_ChatScrolledTenThousandLines(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    RichTextView* v = scene.NewChatView();
    const int64_t before = MemoryPool::TotalReserved();
    for (int i = 0; i < 10000; ++i) {
      scene.Append(v, LineAt(i));
      if (i % 10 == 0) scene.Tick();
      if (i == 999) {
        g_memory["cells at 1,000 lines"] = v->GetCellCount();
        g_memory["pool bytes at 1,000 lines"] = double(MemoryPool::TotalReserved() - before);
      }
    }
    g_memory["cells at 10,000 lines"] = v->GetCellCount();
    g_memory["pool bytes at 10,000 lines"] = double(MemoryPool::TotalReserved() - before);
    g_memory["lines held"] = v->GetLineBreakCount();
    scene.Remove(v);
  }
}

BENCHMARK(BM_ChatAppendAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanelMarkupOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatScrolledTenThousandLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Chat box, 1,000 lines appended and redrawn, as a multiple of the panel renderer drawing them once\n");
  verdicts.AtMost("chat append + redraw / panel renderer",
                  times.RatioStat("BM_ChatAppendAndRedraw", "BM_PanelMarkupOnce"), 3);
  std::printf("\nChat box that scrolled 10,000 lines (line limit 1,000)\n");
  for (const auto& [name, value] : g_memory) std::printf("  %-28s %12.0f\n", name.c_str(), value);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
