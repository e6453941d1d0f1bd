/*
 * Turns milliseconds into clock text, dropping fractions of a second: 3600000 gives "60:00",
 * 3661000 gives "01:01:01".
 */
#include "engine/core/util/format_duration.h"

#include "engine/core/util/format_text.h"

std::string FormatDuration(uint32_t ms) {
  unsigned seconds = ms / 1000 % 60;
  if (ms <= 3600000u) return FormatText("%02u:%02u", ms / 60000, seconds);
  return FormatText("%02u:%02u:%02u", ms / 3600000, ms / 60000 % 60, seconds);
}
