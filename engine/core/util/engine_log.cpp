/*
 * Builds time-stamped lines and writes them to one of two files, one with a fixed name and one
 * named after the day. The printf-style writers format their arguments first and hand the finished
 * text to the plain-text writers, which ask the clock, build path and line, and append. Nothing is
 * cached between calls. The last function reports errno in an error box instead of a log.
 */
#include "engine/core/util/engine_log.h"

#include <cerrno>
#include <cstring>

#include "engine/core/resources/engine_files.h"
#include "engine/core/util/error_box.h"
#include "engine/core/util/format_text.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "platform/files/user_folders.h"

namespace {
// The gap is all that differs between the two line formats. %02d pads but never cuts, so a
// four-digit year prints in full.
std::string FormatLine(const plat::LocalTime& t, const char* gap, std::string_view text) {
  std::string line = FormatText("%02d/%02d/%02d     %02d:%02d:%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                                t.second, gap);
  line.append(text);
  line.append("\r\n");
  return line;
}
}  // namespace

// Logs go where the program may write: its folder, or the user's.
static std::string WritablePath(std::string_view name) {
  std::string path = plat::WritableFolder();
  path.append(name);
  return path;
}

std::string RunLogPath() { return WritablePath("GameRun.log"); }

std::string GameLogPath(const plat::LocalTime& day) {
  // Month 3 and day 5 print as 0305, so the names sort by day.
  return WritablePath(FormatText("Game%d%02d%02d.log", day.year, day.month, day.day));
}

std::string FormatRunLogLine(const plat::LocalTime& t, std::string_view text) { return FormatLine(t, "     ", text); }

std::string FormatGameLogLine(const plat::LocalTime& t, std::string_view text) {
  return FormatLine(t, "      ", text);
}

void StartRunLog() {
  // A lost line is all that can go wrong; logging never fails its caller.
  (void)plat::WriteWholeFile(RunLogPath(), FormatRunLogLine(plat::GetClock().Now(), "GameCore Start"));
}

void WriteRunLogText(std::string_view text) {
  plat::AppendToFile(RunLogPath(), FormatRunLogLine(plat::GetClock().Now(), text));
}

void WriteGameLogText(std::string_view text) {
  // The time is taken once, so the line and the file name agree across midnight.
  plat::LocalTime now = plat::GetClock().Now();
  plat::AppendToFile(GameLogPath(now), FormatGameLogLine(now, text));
}

void WriteRunLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  // The finished text goes on as data, so a % that came from an argument is not expanded again.
  WriteRunLogText(text);
}

void WriteGameLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  WriteGameLogText(text);
}

void ShowLastErrorBox(std::string_view text) {
  // Saved first, because the calls that build the message may overwrite errno.
  int err = errno;
  std::string message = plat::Utf8ToGbk(std::strerror(err));
  ErrorBoxRequest box;
  box.caption = "错误";
  box.text = std::string(text) + " 由于以下错误而失败: " + message;
  box.stop_icon = true;
  ShowErrorBox(box);
}
