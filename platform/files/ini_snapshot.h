#pragma once
// An ini file's text read once with its sections and keys found in it, so
// that a reader asking for many keys walks the file once, and the readers'
// cache of the last files read.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

namespace ini {
// The name of a "[section]" line, if it is one.
std::optional<std::string_view> SectionName(std::string_view line);
// Splits "key = value"; lines without '=' or starting with ';' hold no key.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value);
bool EqualNoCase(std::string_view a, std::string_view b);
}  // namespace ini

class IniSnapshot {
 public:
  explicit IniSnapshot(std::string text);
  IniSnapshot(const IniSnapshot&) = delete;
  IniSnapshot& operator=(const IniSnapshot&) = delete;

  const std::string& text() const { return text_; }
  // Every section line's name, in the file's order, the same name as often
  // as it stands there.
  std::vector<std::string_view> SectionNames() const;
  // The keys of every section of that name, in the file's order.
  std::vector<std::string_view> Keys(std::string_view section) const;
  // The trimmed value of the first such key in the first section of that name.
  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string_view key, value;
  };
  struct Section {
    std::string_view name;
    size_t first = 0, end = 0;  // its entries in entries_
  };
  std::string text_;  // the views below point into it
  std::vector<Section> sections_;
  std::vector<Entry> entries_;
};

// The file's text as it is now; a missing or unreadable file reads as empty.
// The last few files read stay open with their snapshot: one whose path
// still names the same file and whose text is unchanged is not parsed again.
std::shared_ptr<const IniSnapshot> ReadIniSnapshot(std::string_view file);

}  // namespace plat
