#include "tools/qp-local-server/server_log.h"

#include <atomic>
#include <cstdio>

#include "net/qrx_log.h"

namespace {
std::atomic<bool> g_quiet{false};
}

void SetServerLogQuiet(bool quiet) { g_quiet = quiet; }

void ServerLog(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!g_quiet) std::fprintf(stderr, "qp-local-server: %s\n", text);
  QrxLog("local server: %s", text);
}
