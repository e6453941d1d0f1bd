// The page host: the program's browser engine in a process of its own, so
// that GTK, WebKit and the libraries they bring (Mesa, speech) are not mapped
// in the program. It opens the engine's module and serves its table over the
// socket the program left it as descriptor 3; it ends with the program (the
// socket's end, or the parent's death).
//
//   qp_page_host <module> <parent pid>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/page_engine/page_host_server.h"
#include "platform/system/page_engine_files.h"
#include "platform/system/page_host_channel.h"

#if defined(__SANITIZE_ADDRESS__)
// As in the program before: the leak checker's record of the engine's
// thread-local blocks is wrong on this glibc and crashes its tracer.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

using namespace plat::page_host;

constexpr int kChannelFd = 3;

[[noreturn]] void End(const char* why) {
  if (why) std::fprintf(stderr, "plat: the page host ends: %s\n", why);
  // The engine's exit handlers are not run: nothing of the host outlives it.
  std::fflush(stderr);
  _exit(why ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qp_page_host <module> <parent pid>\n");
    return 2;
  }
  // Ends with the program, however the program ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != std::atoi(argv[2])) End("the program is gone");
  // What the program had open without close-on-exec (its server's socket,
  // its files) is not the host's to keep open.
  close_range(kChannelFd + 1, ~0u, 0);
  signal(SIGPIPE, SIG_IGN);
  // Its writes never wait for the program, which may be writing to it meanwhile.
  Channel channel(kChannelFd, Channel::Writes::kQueue);
  // Without the module the host still answers the start, with why not.
  ServeOn(&channel, plat::page_engine::OpenModule(argv[1]));
  ServeProgram();
  // The program closing its end is the one ordinary way to end.
  End(channel.Why() == "the other end closed the socket" ? nullptr : channel.Why().c_str());
}
