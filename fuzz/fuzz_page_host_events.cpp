// The program's handler of its page host's messages: the first byte picks
// the call the program is in (none, the start, a script's answer, a timed
// load, a box) and the rest is what the host writes on the socket before it
// closes its end. Two views listen. Whatever came, the program drops the
// host or takes its news, and no call waits past the socket's end.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/system/page_engine_api.h"
#include "platform/system/remote_page_engine.h"

namespace {

int Decide(void*, const char* uri, int, int) { return uri[0] == 'q' ? QP_PAGE_OPEN_HERE : QP_PAGE_GO; }
void Started(void*) {}
void Finished(void*, const char*, unsigned) {}
void Failed(void*, const char*) {}
void Gone(void*, const char*) {}
void Drawn(void*, const unsigned char* rows, int w, int h, int stride) {
  // The picture is read whole, as the view copies it.
  volatile unsigned sum = 0;
  for (int y = 0; rows && y < h; ++y) sum = sum + rows[size_t(y) * size_t(stride) + size_t(w) * 4 - 1];
}
void Loaded(void*) {}

const QpPageViewEvents kEvents = {nullptr, Decide, Started, Finished, Failed, Gone, Drawn};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  for (size_t at = 1; at < size;) {
    const ssize_t n = write(sv[1], data + at, size - at);
    if (n <= 0) break;
    at += size_t(n);
  }
  shutdown(sv[1], SHUT_WR);
  {
    plat::page_host::RemoteEngine engine(sv[0], 0);
    plat::page_host::BindRemoteApi(&engine);
    const QpPageEngineApi* api = plat::page_host::RemoteApi();
    QpPageView* views[2] = {engine.ViewNew(&kEvents), engine.ViewNew(&kEvents)};
    const char* why = nullptr;
    const char* buttons[] = {"a", "b"};
    switch (data[0] % 5) {
      case 1: engine.Start("", &why); break;
      case 2: api->run_script_and_wait(views[data[0] / 5 % 2], "1", 0); break;
      case 3: api->time_bare_load("http://a/", 8, 8, 0, Loaded, nullptr); break;
      case 4: api->message_box(nullptr, "t", "x", 0, buttons, 2, 0); break;
      default: break;
    }
    // The news kept during the call, then the rest up to the socket's end.
    api->loop_dispatch(nullptr, 0);
    for (int i = 0; i < 4 && engine.Alive(); ++i) engine.Pump();
    for (QpPageView* v : views) api->take_picture(v, 8, 8);
    for (QpPageView* v : views) api->view_free(v);
    plat::page_host::BindRemoteApi(nullptr);
  }
  close(sv[1]);
  return 0;
}
