#pragma once
// Small text helpers of the file and mark-up code. Texts are GBK: a byte of
// 0x80 or more starts a two-byte character, which these never split or change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 'A'-'Z' become 'a'-'z'; two-byte characters stay as they are.
void LowerCaseGbk(std::string& text);
// The parts of a path as a path splitter gives them: the file name without
// its folder and extension, and the extension with its dot ("" when none).
std::string GetFileTitle(std::string_view path);
std::string GetExtensionLower(std::string_view path);
// The file name without its folder, with its extension lower-cased.
std::string GetFileNameLowerExt(std::string_view path);
// atoi: leading spaces, a sign and digits; 0 when no number starts the text.
// Out-of-range values are clamped.
int32_t ParseInt(std::string_view text);
// The characters strictly between the first and the last double quote, or
// the text itself when it holds fewer than two.
std::string ExtractQuoted(std::string_view text);
// Appends the pieces between commas (empty ones too, but not an empty last
// piece) and returns the list's size. An empty text adds nothing.
size_t SplitString(std::string_view text, std::vector<std::string>& list);
void DeleteCString(std::string* text);
