/*
 * Turns resource names and extensions into 32-bit codes. The lower-cased extension of a path picks
 * a class suffix for the title, and three hashes of the finished name form its key; the first hash
 * also serves as kind code. Naming and code mapping use separate tables that do not cover the same
 * extensions: ".txt" gets the suffix ".text" but has no pair in the code table.
 */
#include "engine/core/util/name_hash.h"

#include <array>
#include <mutex>

#include "engine/core/util/engine_strings.h"

namespace {

std::string_view UpToNul(std::string_view text) {
  size_t n = text.find('\0');
  return n == std::string_view::npos ? text : text.substr(0, n);
}

// Sign-extends whether or not plain char is signed on the platform: byte 0xC4 becomes 0xFFFFFFC4.
uint32_t Signed(char c) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))); }

struct KindPair {
  const char* extension;
  const char* class_suffix;
};

// FillKindTable walks this and g_kind_table with one index, so the sizes must match, and a missing
// row would leave it null texts to hash.
constexpr KindPair kKindTexts[32] = {
    {".pps", ".imge"},   {".png", ".imge"},   {".jpg", ".imge"},    {".jpeg", ".imge"},  {".gif", ".imge"},
    {".bmp", ".imge"},   {".mng", ".imge"},   {".ico", ".imge"},    {".tga", ".imge"},   {".tif", ".imge"},
    {".pcx", ".imge"},   {".wbmp", ".imge"},  {".wmf", ".imge"},    {".mp3", ".sound"},  {".wav", ".sound"},
    {".ogg", ".sound"},  {".mid", ".sound"},  {".lua", ".script"},  {".qzs", ".script"}, {".swf", ".flash"},
    {".flv", ".flash"},  {".avi", ".vedio"},  {".rm", ".vedio"},    {".rmvb", ".vedio"}, {".mpeg", ".vedio"},
    {".htm", ".http"},   {".asp", ".http"},   {".html", ".http"},   {".aspx", ".http"},  {".jsp", ".http"},
    {".php", ".http"},   {".cgi", ".http"},
};

struct KindCodes {
  uint32_t extension = 0;
  uint32_t class_code = 0;
};
std::array<KindCodes, 32> g_kind_table;
std::once_flag g_kind_once;

void FillKindTable() {
  for (size_t i = 0; i < g_kind_table.size(); ++i) {
    g_kind_table[i] = {ResourceKindCode(kKindTexts[i].extension), ResourceKindCode(kKindTexts[i].class_suffix)};
  }
}

const struct KindTableStarter {
  KindTableStarter() { InitResourceKindTable(); }
} g_kind_table_starter;

struct ClassList {
  const char* suffix;
  // Sized for the longest list, the 13 of ".imge"; shorter lists end in null pointers, which
  // ClassifyResourceName skips.
  std::array<const char*, 13> extensions;
};

const ClassList kClassLists[] = {
    {".imge",
     {".pps", ".bmp", ".png", ".gif", ".jpg", ".jpeg", ".ico", ".tga", ".tif", ".mng", ".pcx", ".wbmp", ".wmf"}},
    {".sound", {".mp3", ".wav", ".mid", ".ogg", ".sound"}},
    {".text", {".txt", ".doc"}},
    {".ini", {".ini", ".qzi"}},
    {".vedio", {".avi", ".rm", ".rmvb", ".mpeg"}},
    {".script", {".qzs", ".lua"}},
    {".flash", {".swf", ".flv"}},
    {".http", {".htm", ".html", ".asp", ".aspx", ".jsp", ".php", ".cgi"}},
};

}  // namespace

uint32_t NameHash1(std::string_view text) {
  uint32_t a = 63689, hash = 0;
  for (char c : UpToNul(text)) {
    hash = hash * a + Signed(c);
    // The multiplier changes only after a character is added, and both products wrap at 32 bits.
    // "a" gives 97, as the hash starts at 0.
    a *= 378551;
  }
  return hash & 0x7FFFFFFF;
}

uint32_t NameHash2(std::string_view text) {
  uint32_t hash = 1315423911;
  // All three terms use the old hash. The top bit may be masked off only after the loop, because
  // hash >> 2 carries it into lower bits.
  for (char c : UpToNul(text)) hash ^= (hash << 5) + Signed(c) + (hash >> 2);
  return hash & 0x7FFFFFFF;
}

uint32_t NameHash3(std::string_view text) {
  uint32_t hash = 0;
  // "ab" gives 97 * 31 + 98 = 3105. All 32 bits are kept, unlike in the other two hashes.
  for (char c : UpToNul(text)) hash = hash * 31 + static_cast<unsigned char>(c);
  return hash;
}

NameHashKey MakeNameHashKey(std::string_view text) { return {NameHash1(text), NameHash2(text), NameHash3(text)}; }

NameHashKey* MakeNameHashKey(NameHashKey* out, std::string_view text) {
  *out = MakeNameHashKey(text);
  return out;
}

bool NameHashKeyLess(const NameHashKey& a, const NameHashKey& b) {
  if (a.h1 != b.h1) return a.h1 < b.h1;
  if (a.h2 != b.h2) return a.h2 < b.h2;
  return a.h3 < b.h3;
}

uint32_t ResourceKindCode(std::string_view text) { return NameHash1(text); }

void InitResourceKindTable() { std::call_once(g_kind_once, FillKindTable); }

uint32_t MapResourceKind(uint32_t kind) {
  // Covers a call from another file's static initialiser before g_kind_table_starter has run;
  // later calls find the table filled.
  InitResourceKindTable();
  for (const KindCodes& pair : g_kind_table) {
    if (pair.extension == kind) return pair.class_code;
  }
  return kind;
}

bool ClassifyResourceName(std::string& name, std::string_view extension) {
  for (const ClassList& list : kClassLists) {
    for (const char* ext : list.extensions) {
      if (ext && extension == ext) {
        name += list.suffix;
        return true;
      }
    }
  }
  name += extension;
  return false;
}

ResourceName MakeResourceName(std::string_view path, std::string_view alias) {
  ResourceName out;
  std::string ext = GetExtensionLower(path);
  // An alias replaces the title only: "x.PNG" with alias "Hero" still becomes "Hero.imge".
  out.name = alias.empty() ? GetFileTitle(path) : std::string(alias);
  ClassifyResourceName(out.name, ext);
  out.kind = ResourceKindCode(ext);
  // Hashed after the suffix is added, so "a.png" and "a.jpg" share the key of "a.imge" and differ
  // only in kind.
  out.key = MakeNameHashKey(out.name);
  return out;
}
