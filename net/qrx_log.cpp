#include "net/qrx_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "net/system_helpers.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/messages/sync.h"
#include "platform/files/user_folders.h"

namespace {

constexpr const char* kDefaultName = "QRXLog";

// The lock exists for the whole process so that a line written before the
// log is set up, or after it is torn down, is still whole.
plat::CriticalSection& LogLock() {
  static auto* cs = new plat::CriticalSection();
  return *cs;
}

char g_name[260] = "QRXLog";
uint32_t g_flags = kQrxLogDefaultFlags;
char g_format_buffer[kQrxLogMaxText + 1];
char g_line_buffer[4096];

std::string DailyPath(const plat::LocalTime& t) {
  // The program folder, or the user's when the program's cannot be written.
  std::string dir = plat::WritableFolder();
  char date[16];
  std::snprintf(date, sizeof(date), "%04d%02d%02d", t.year, t.month, t.day);
  return dir + g_name + date + ".log";
}

}  // namespace

void QrxLogInit(const char* name, uint32_t flags) {
  plat::ScopedLock lock(LogLock());
  if (name) {
    std::strncpy(g_name, name, sizeof(g_name) - 1);
    g_name[sizeof(g_name) - 1] = '\0';
  }
  if (flags) g_flags = flags;
}

void QrxLogTerm() {
  plat::ScopedLock lock(LogLock());
  std::strcpy(g_name, kDefaultName);
  g_flags = kQrxLogDefaultFlags;
}

void QrxLog(const char* format, ...) {
  if (!format) return;
  plat::ScopedLock lock(LogLock());
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(g_format_buffer, sizeof(g_format_buffer), format, args);
  va_end(args);
  if (n < 0) g_format_buffer[0] = '\0';
  QrxLogWrite(g_format_buffer);
}

void QrxLogWrite(const char* text) {
  plat::ScopedLock lock(LogLock());
  // The text is whole already: a line that goes nowhere needs no stamp.
  if (!(g_flags & kQrxLogToFile)) return;
  plat::LocalTime t = plat::GetClock().Now();
  int n = std::snprintf(g_line_buffer, sizeof(g_line_buffer), "%04d/%02d/%02d  %02d:%02d:%02d  %s%s",
                        t.year, t.month, t.day, t.hour, t.minute, t.second, text ? text : "",
                        (g_flags & kQrxLogLineEnd) ? "\r\n" : "");
  if (n < 0) return;
  size_t len = static_cast<size_t>(n) < sizeof(g_line_buffer) ? static_cast<size_t>(n)
                                                               : sizeof(g_line_buffer) - 1;
  // Binary mode: the line end is written as it stands, and the file is
  // opened per line so that other writers can append between lines.
  std::FILE* f = std::fopen(plat::ToNativePath(DailyPath(t)).c_str(), "ab");
  if (!f) return;
  std::fwrite(g_line_buffer, 1, len, f);
  std::fclose(f);
}

bool QrxLogWritten() {
  plat::ScopedLock lock(LogLock());
  return (g_flags & kQrxLogToFile) != 0;
}

std::string QrxLogFilePath() {
  plat::ScopedLock lock(LogLock());
  return DailyPath(plat::GetClock().Now());
}
