#pragma once
// The browser engine's table (page_engine_api.h) answered by a page host, a
// process of the program's own that runs the engine's module: the program
// maps none of GTK, WebKit or their libraries. Calls go over a socket; the
// host's events come back in the UI thread's wait (its socket is one of the
// descriptors watched); the pictures come through shared memory. Where the
// host waits for the program (a navigation's policy) and the program for the
// host (a script's answer, a box), each serves the other's requests meanwhile.
//
// A host that ends, hangs on an answer or sends a message that makes no sense
// is dropped with a line in the log: its views are told their page process
// ended, and from then on every call does nothing.
#include <functional>
#include <memory>
#include <string>

#include "platform/system/page_engine_api.h"

namespace plat::page_host {

class RemoteEngine {
 public:
  // Talks to a host over the connected socket `fd` (taken); `pid` is the
  // host's process, ended and reaped with this, 0 when it is not this one's.
  RemoteEngine(int fd, int pid);
  ~RemoteEngine();
  RemoteEngine(const RemoteEngine&) = delete;
  RemoteEngine& operator=(const RemoteEngine&) = delete;

  // Starts the host program `host` on the module `module`; null after a log line.
  static std::unique_ptr<RemoteEngine> Spawn(const std::string& host, const std::string& module);

  bool Alive() const;
  int Pid() const;
  // Runs once when the host is found gone, after its views were told.
  void OnGone(std::function<void()> gone);

  // The table's calls, on this engine.
  int Start(const char* display, const char** why);
  void Pump();
  QpPageView* ViewNew(const QpPageViewEvents* events);
  int LoopPrepare(QpPollFd* fds, int max, int* timeout_ms);
  int LoopDispatch(const QpPollFd* fds, int count);
  double TimeBareLoad(const char* uri, int width, int height, int timeout_ms, void (*loaded)(void*), void* data);
  int MessageBox(const char* title, const char* text, int icon, const char* const* buttons, int count,
                 unsigned long parent);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The table: its view calls go to the view's engine, the others to the
// engine bound, which must outlive their calls (none: they do nothing).
const QpPageEngineApi* RemoteApi();
void BindRemoteApi(RemoteEngine* engine);

}  // namespace plat::page_host
