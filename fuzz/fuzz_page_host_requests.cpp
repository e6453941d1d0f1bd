// The page host's handler of the program's messages: the input is what the
// program writes on the socket (frames of a length, a kind and a body), then
// it closes its end. The host serves it on an engine of stubs that calls back
// as a real one does (a load asks its policy and loads, a timed load says it
// loaded), and must end with the socket, whatever came.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/page_engine/page_host_server.h"
#include "platform/system/page_engine_api.h"

namespace {

// A view is its events.
const QpPageViewEvents* Of(QpPageView* view) { return reinterpret_cast<const QpPageViewEvents*>(view); }

int Start(const char*, const char**) { return 1; }
void Pump(int) {}
QpPageView* ViewNew(const QpPageViewEvents* events) {
  return reinterpret_cast<QpPageView*>(const_cast<QpPageViewEvents*>(events));
}
void ViewFree(QpPageView*) {}
void Load(QpPageView* view, const char* uri, const char*) {
  const QpPageViewEvents* e = Of(view);
  if (e->decide(e->owner, uri, 1, 0) == QP_PAGE_REFUSE) return;
  e->load_started(e->owner);
  e->load_finished(e->owner, uri, 200);
}
void LoadHtml(QpPageView* view, const char*, const char* base) {
  const QpPageViewEvents* e = Of(view);
  e->load_failed(e->owner, base);
}
int HasPage(QpPageView*) { return 1; }
void Reload(QpPageView* view, int) {
  const QpPageViewEvents* e = Of(view);
  e->process_gone(e->owner, "");
}
int RunScriptAndWait(QpPageView*, const char*, unsigned) { return 1; }
void RunScript(QpPageView*, const char*) {}
void SetSize(QpPageView*, int, int) {}
void TakePicture(QpPageView*, int, int) {}
void PointerMove(QpPageView*, int, int) {}
void PointerButton(QpPageView*, int, int, int, int) {}
void Wheel(QpPageView*, int, int, int) {}
void Key(QpPageView*, uint32_t, int) {}
void Text(QpPageView*, const char*) {}
double TimeBareLoad(const char*, int, int, int, void (*loaded)(void*), void* data) {
  if (loaded) loaded(data);
  return 1.5;
}
int LoopPrepare(QpPollFd*, int, int* timeout_ms) {
  *timeout_ms = -1;
  return 0;
}
int LoopDispatch(const QpPollFd*, int) { return 0; }
int MessageBox(const char*, const char*, const char*, int, const char* const*, int count, unsigned long) {
  return count - 1;
}

const QpPageEngineApi kStubs = {
    QP_PAGE_ENGINE_VERSION, sizeof(QpPageEngineApi), Start, Pump, ViewNew, ViewFree, Load, LoadHtml, HasPage, Reload,
    RunScriptAndWait, RunScript, SetSize, TakePicture, PointerMove, PointerButton, Wheel, Key, Text, TimeBareLoad,
    LoopPrepare, LoopDispatch, MessageBox,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  // The socket holds a whole input: the inputs are far smaller than its buffer.
  for (size_t at = 0; at < size;) {
    const ssize_t n = write(sv[1], data + at, size - at);
    if (n <= 0) break;
    at += size_t(n);
  }
  shutdown(sv[1], SHUT_WR);
  {
    plat::page_host::Channel channel(sv[0], plat::page_host::Channel::Writes::kQueue);
    plat::page_host::ForgetProgram();
    plat::page_host::ServeOn(&channel, &kStubs);
    plat::page_host::ServeProgram();
    plat::page_host::ForgetProgram();
  }
  close(sv[1]);
  return 0;
}
