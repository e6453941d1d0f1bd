#pragma once
// Ini files with the behaviour of the Windows profile functions, which the
// game's, the skin's and the hall's settings files were written for.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Copies the value of [section] key into `out` (at most `size` - 1 bytes and a
// NUL) and returns the number of bytes copied. A missing file, section or key
// gives `def` (its trailing blanks removed). Section and key names compare
// case-insensitively; the first matching section and key win. A value is
// trimmed and loses one pair of surrounding quotes. `section` null lists the
// section names, `key` null the keys of the section, each NUL-terminated with a
// final extra NUL; a list that does not fit returns size - 2.
size_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* out,
                               size_t size, std::string_view file);
// The same as a string; `def` null reads as empty.
std::string GetProfileText(std::string_view section, std::string_view key, std::string_view def,
                           std::string_view file);
// A missing or empty value gives `def`; otherwise the leading decimal number
// (with its sign), 0 when there is none.
int GetPrivateProfileInt(const char* section, const char* key, int def, std::string_view file);
// Sets [section] key = value, creating the file and section as needed and
// keeping every other line as it was. `value` null removes the key, `key` null
// removes the whole section. False when the file cannot be written, or when a
// name or the value holds a line break.
[[nodiscard]] bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               std::string_view file);

}  // namespace plat
