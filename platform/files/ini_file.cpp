#include "platform/files/ini_file.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/ini_snapshot.h"

namespace plat {

namespace {

using ini::EqualNoCase;
using ini::KeyValue;
using ini::SectionName;

std::mutex g_ini_mutex;  // one writer at a time across the process

struct Line {
  std::string_view text;  // without its line end
  size_t begin = 0;       // offset of the line in the file
  size_t end = 0;         // offset after its line end
};

// The lines of a file one after another, with their places in it.
class LineCursor {
 public:
  explicit LineCursor(std::string_view data) : data_(data) {}
  bool Next(Line& line) {
    if (pos_ >= data_.size()) return false;
    size_t nl = data_.find('\n', pos_);
    size_t stop = nl == std::string_view::npos ? data_.size() : nl;
    size_t next = nl == std::string_view::npos ? data_.size() : nl + 1;
    std::string_view t = data_.substr(pos_, stop - pos_);
    if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
    line = {t, pos_, next};
    pos_ = next;
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  LineCursor cursor(data);
  for (Line l; cursor.Next(l);) lines.push_back(l);
  return lines;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

size_t CopyOut(std::string_view v, char* out, size_t size) {
  if (!out || size == 0) return 0;
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(out, v.data(), n);
  out[n] = '\0';
  return n;
}

size_t CopyList(const std::vector<std::string_view>& items, char* out, size_t size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  for (auto item : items) {
    if (pos + item.size() + 1 > size - 1) {
      // Truncated: cut the item, end with two NULs. The items before may
      // already fill the buffer up to its last byte.
      if (pos < size - 2) std::memcpy(out + pos, item.data(), size - 2 - pos);
      out[size - 2] = '\0';
      out[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(out + pos, item.data(), item.size());
    pos += item.size();
    out[pos++] = '\0';
  }
  out[pos] = '\0';
  return pos;
}

std::string LineEnd(std::string_view data) {
  size_t nl = data.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return (nl > 0 && data[nl - 1] == '\r') ? "\r\n" : "\n";
}

}  // namespace

size_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* out,
                               size_t size, std::string_view file) {
  std::shared_ptr<const IniSnapshot> ini;
  {
    std::lock_guard<std::mutex> lk(g_ini_mutex);
    ini = ReadIniSnapshot(file);
  }
  if (!section) return CopyList(ini->SectionNames(), out, size);
  if (!key) return CopyList(ini->Keys(section), out, size);
  if (auto v = ini->Value(section, key)) return CopyOut(Unquote(*v), out, size);
  std::string_view d = def ? std::string_view(def) : std::string_view();
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
  return CopyOut(d, out, size);
}

std::string GetProfileText(std::string_view section, std::string_view key, std::string_view def,
                           std::string_view file) {
  std::shared_ptr<const IniSnapshot> ini;
  {
    std::lock_guard<std::mutex> lk(g_ini_mutex);
    ini = ReadIniSnapshot(file);
  }
  if (auto v = ini->Value(section, key)) return std::string(Unquote(*v));
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
  return std::string(def);
}

int GetPrivateProfileInt(const char* section, const char* key, int def, std::string_view file) {
  if (!section || !key) return def;
  std::string v = GetProfileText(section, key, "", file);
  if (v.empty()) return def;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               std::string_view file) {
  if (!section) return false;
  // A line break inside a name or value would add lines of its own to the file.
  auto has_break = [](const char* t) { return t && std::strpbrk(t, "\r\n") != nullptr; };
  if (has_break(section) || has_break(key) || has_break(value)) return false;
  std::lock_guard<std::mutex> lk(g_ini_mutex);
  const std::shared_ptr<const IniSnapshot> ini = ReadIniSnapshot(file);
  const std::string& data = ini->text();
  std::vector<Line> lines = SplitLines(data);
  const std::string eol = LineEnd(data);

  // Locate the first matching section: its header line and where its body ends.
  long header = -1;
  size_t body_end_line = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto n = SectionName(lines[i].text)) {
      if (header >= 0) {
        body_end_line = i;
        break;
      }
      if (EqualNoCase(*n, section)) header = static_cast<long>(i);
    }
  }

  std::string result;
  if (!key) {  // remove the section
    if (header < 0) return true;
    size_t cut_from = lines[header].begin;
    size_t cut_to = body_end_line < lines.size() ? lines[body_end_line].begin : data.size();
    result = data.substr(0, cut_from) + data.substr(cut_to);
    return WriteWholeFile(file, result);
  }

  if (header < 0) {
    if (!value) return true;
    result = data;
    if (!result.empty() && result.back() != '\n') result += eol;
    result += "[" + std::string(section) + "]" + eol + key + "=" + value + eol;
    return WriteWholeFile(file, result);
  }

  // Find the key inside the section.
  long found = -1;
  size_t last_entry = static_cast<size_t>(header);
  for (size_t i = header + 1; i < body_end_line; ++i) {
    std::string_view k, v;
    if (KeyValue(lines[i].text, k, v)) {
      last_entry = i;
      if (found < 0 && EqualNoCase(k, key)) found = static_cast<long>(i);
    }
  }
  if (found >= 0) {
    const Line& l = lines[found];
    std::string_view ending =
        std::string_view(data).substr(l.begin + l.text.size(), l.end - l.begin - l.text.size());
    std::string_view old_key, old_value;
    KeyValue(l.text, old_key, old_value);
    // The key keeps the spelling it had in the file.
    std::string replacement;
    if (value) replacement = std::string(old_key) + "=" + value + std::string(ending.empty() ? eol : ending);
    result = data.substr(0, l.begin) + replacement + data.substr(l.end);
    return WriteWholeFile(file, result);
  }
  if (!value) return true;
  // Append after the section's last entry, so blank lines before the next
  // section stay where they were.
  const Line& after = lines[last_entry];
  std::string insert = std::string(key) + "=" + value + eol;
  std::string head = data.substr(0, after.end);
  if (!head.empty() && head.back() != '\n') head += eol;
  result = head + insert + data.substr(after.end);
  return WriteWholeFile(file, result);
}

}  // namespace plat
