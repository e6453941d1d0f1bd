// A browser engine's module of the tests' own, for the page host to serve
// without a display: a load asks its policy inside the call, as WebKit's
// signal would, and a freed view that is still inside it ends the process
// (the fault a real engine would meet). The address a page reports is its
// own twice over, so that the host has a long message to send back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/page_engine_api.h"

struct QpPageView {
  const QpPageViewEvents* events;
  bool in_signal = false;
  int width = 1, height = 1;
  bool redrawn = false;
};

namespace {

int g_views = 0;

int Start(const char*, const char**) { return 1; }
void Pump(int) {}
QpPageView* ViewNew(const QpPageViewEvents* events) {
  ++g_views;
  return new QpPageView{events};
}
void ViewFree(QpPageView* view) {
  if (view->in_signal) {
    std::fprintf(stderr, "fake page engine: a view was freed under its own signal\n");
    std::abort();
  }
  --g_views;
  delete view;
}
void Load(QpPageView* view, const char* uri, const char*) {
  const std::string reported = std::string(uri) + uri;
  view->in_signal = true;
  const int answer = view->events->decide(view->events->owner, reported.c_str(), 1, 0);
  view->in_signal = false;
  if (answer == QP_PAGE_REFUSE)
    view->events->load_failed(view->events->owner, reported.c_str());
  else
    view->events->load_finished(view->events->owner, reported.c_str(), 200);
}
void LoadHtml(QpPageView* view, const char* html, const char*) {
  view->events->load_finished(view->events->owner, (std::string(html) + html).c_str(), 200);
}
// The views alive, so that a test can see a free was done.
int HasPage(QpPageView*) { return g_views; }
void Reload(QpPageView*, int) {}
int RunScriptAndWait(QpPageView*, const char*, unsigned) { return 0; }
void RunScript(QpPageView*, const char*) {}
void SetSize(QpPageView* view, int w, int h) {
  view->width = w;
  view->height = h;
  view->redrawn = true;
}
// A picture of one colour, its width and height in the low bytes.
void TakePicture(QpPageView* view, int, int) {
  if (!view->redrawn) return;
  view->redrawn = false;
  const std::vector<uint32_t> rows(size_t(view->width) * size_t(view->height),
                                   0xFF000000u | uint32_t(view->width & 0xFF) << 8 | uint32_t(view->height & 0xFF));
  view->events->drawn(view->events->owner, reinterpret_cast<const unsigned char*>(rows.data()), view->width,
                      view->height, view->width * 4);
}
void PointerMove(QpPageView*, int, int) {}
void PointerButton(QpPageView*, int, int, int, int) {}
void Wheel(QpPageView*, int, int, int) {}
void Key(QpPageView*, uint32_t, int) {}
void Text(QpPageView*, const char*) {}
double TimeBareLoad(const char*, int, int, int, void (*)(void*), void*) { return -1; }
int LoopPrepare(QpPollFd*, int, int* timeout_ms) {
  *timeout_ms = -1;
  return 0;
}
int LoopDispatch(const QpPollFd*, int) { return 0; }
int MessageBox(const char*, const char*, const char*, int, const char* const*, int, unsigned long) { return -2; }

const QpPageEngineApi kApi = {
    QP_PAGE_ENGINE_VERSION, sizeof(QpPageEngineApi), Start, Pump, ViewNew, ViewFree, Load, LoadHtml, HasPage, Reload,
    RunScriptAndWait, RunScript, SetSize, TakePicture, PointerMove, PointerButton, Wheel, Key, Text, TimeBareLoad,
    LoopPrepare, LoopDispatch, MessageBox,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QpPageEngineApi* qp_page_engine_entry(uint32_t version) {
  return version == QP_PAGE_ENGINE_VERSION ? &kApi : nullptr;
}
