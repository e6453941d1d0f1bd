/*
 * Text helpers for GBK. Path splitting and lower-casing step by whole characters, since the second
 * byte of a two-byte character can equal a backslash or a capital letter. The number, quote and
 * comma helpers go byte by byte: what they look for lies below 0x40, where GBK has no second
 * bytes.
 */
#include "engine/core/util/engine_strings.h"

#include <cctype>
#include <climits>

namespace {
// A lead byte at the very end counts as 1, so a caller's index never steps past the text.
size_t CharLength(std::string_view s, size_t i) {
  return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
}

// Both views point into the path given to SplitPath and are valid only as long as its bytes are.
struct PathParts {
  std::string_view title;
  std::string_view ext;
};

PathParts SplitPath(std::string_view path) {
  size_t name_start = 0;
  size_t last_dot = std::string_view::npos;
  for (size_t i = 0; i < path.size();) {
    size_t len = CharLength(path, i);
    if (len == 1) {
      char c = path[i];
      if (c == '\\' || c == '/' || (c == ':' && name_start == 0)) {
        name_start = i + 1;
        // Forgetting the dot keeps folder names out of it: "a.b\card" gives the title "card" and
        // no extension.
        last_dot = std::string_view::npos;
      } else if (c == '.') {
        last_dot = i;
      }
    }
    i += len;
  }
  std::string_view name = path.substr(name_start);
  if (last_dot == std::string_view::npos) return {name, {}};
  size_t dot = last_dot - name_start;
  // Only the last dot splits: "a.b.png" gives "a.b" and ".png".
  return {name.substr(0, dot), name.substr(dot)};
}
}  // namespace

void LowerCaseGbk(std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLength(text, i);
    if (len == 1 && text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    i += len;
  }
}

std::string GetFileTitle(std::string_view path) { return std::string(SplitPath(path).title); }

std::string GetExtensionLower(std::string_view path) {
  std::string ext(SplitPath(path).ext);
  LowerCaseGbk(ext);
  return ext;
}

std::string GetFileNameLowerExt(std::string_view path) {
  PathParts parts = SplitPath(path);
  std::string ext(parts.ext);
  LowerCaseGbk(ext);
  return std::string(parts.title) + ext;
}

int32_t ParseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // INT_MAX + 1 is the magnitude of INT_MIN, so it must still pass. Stopping above it keeps the
    // 64-bit value from overflowing on long digit runs; the clamps below then give the limit.
    if (value > int64_t(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

std::string ExtractQuoted(std::string_view text) {
  size_t first = text.find('"');
  size_t last = text.rfind('"');
  if (first == std::string_view::npos || first == last) return std::string(text);
  return std::string(text.substr(first + 1, last - first - 1));
}

size_t SplitString(std::string_view text, std::vector<std::string>& list) {
  if (text.empty()) return 0;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      // "a,,b," adds "a", "" and "b".
      if (start < text.size()) list.emplace_back(text.substr(start));
      break;
    }
    list.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return list.size();
}

void DeleteCString(std::string* text) { delete text; }
