#include "tools/qp-local-server/server_log.h"

#include <atomic>
#include <cstdio>

#include "net/qrx_log.h"

namespace {

std::atomic<bool> g_quiet{false};
std::atomic<bool> g_verbose{false};

void Emit(bool detail, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (!g_quiet && (!detail || g_verbose)) std::fprintf(stderr, "qp-local-server: %s\n", text);
  // The text is made even when nobody reads it, so that a fuzzed server
  // still reads every argument; the program log's copy only when written.
  if (QrxLogWritten()) QrxLog("local server: %s", text);
}

}  // namespace

void SetServerLogQuiet(bool quiet) { g_quiet = quiet; }
void SetServerLogVerbose(bool verbose) { g_verbose = verbose; }

void ServerLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(false, format, args);
  va_end(args);
}

void ServerDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(true, format, args);
  va_end(args);
}
