/*
 * Formats into a stack buffer first, and a second time into a string of the right size only when
 * the text did not fit.
 */
#include "engine/core/util/format_text.h"

#include <cstdio>

std::string FormatTextV(const char* format, va_list args) {
  if (!format) return {};
  // vsnprintf uses up the list it is given, so the first pass takes a copy and leaves args fresh
  // for the second.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatTextV(format, args);
  va_end(args);
  return s;
}
