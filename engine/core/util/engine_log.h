#pragma once
// The engine's two logs in the program folder: the run log "GameRun.log",
// started afresh with each engine start, and the daily game log
// "Game<yyyymmdd>.log" that collects failures. Each call writes one whole line
// and closes the file, so a crash right after a call leaves the line on disk.
// Local time comes from plat::GetClock().
#include <string>
#include <string_view>

#include "platform/messages/clock.h"

// Full paths (GBK) of the run log and of the game log of a day.
std::string RunLogPath();
std::string GameLogPath(const plat::LocalTime& day);

// The lines as written: date, time and text. The game log has one more space
// before its text than the run log.
std::string FormatRunLogLine(const plat::LocalTime& t, std::string_view text);
std::string FormatGameLogLine(const plat::LocalTime& t, std::string_view text);

// Truncates the run log and writes "GameCore Start".
void StartRunLog();
void WriteRunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteGameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// For texts already formatted (never pass those as a format).
void WriteRunLogText(std::string_view text);
void WriteGameLogText(std::string_view text);

// Shows "<text> 由于以下错误而失败: <system message>" for the last system
// error (errno) in a stop box captioned "错误".
void ShowLastErrorBox(std::string_view text);
