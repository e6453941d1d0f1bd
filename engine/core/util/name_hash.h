#pragma once
// Resource names: the three-word key every resource is stored and looked up
// under, and the kind and class codes kept beside it. Packs store these values,
// so they must come out bit for bit as the packs were written.
#include <cstdint>
#include <string>
#include <string_view>

struct NameHashKey {
  uint32_t h1 = 0;
  uint32_t h2 = 0;
  uint32_t h3 = 0;

  friend bool operator==(const NameHashKey&, const NameHashKey&) = default;
};
static_assert(sizeof(NameHashKey) == 12);

// The hashes run over the bytes up to the first NUL (or the end of the view).
// Bytes count signed in the first two, unsigned in the third; no case folding.
uint32_t NameHash1(std::string_view text);
uint32_t NameHash2(std::string_view text);
uint32_t NameHash3(std::string_view text);

NameHashKey MakeNameHashKey(std::string_view text);
NameHashKey* MakeNameHashKey(NameHashKey* out, std::string_view text);

// h1, then h2, then h3, as unsigned numbers.
bool NameHashKeyLess(const NameHashKey& a, const NameHashKey& b);
struct NameHashKeyOrder {
  bool operator()(const NameHashKey& a, const NameHashKey& b) const { return NameHashKeyLess(a, b); }
};

// A kind code is NameHash1 of a lower-case extension with its dot (".png").
uint32_t ResourceKindCode(std::string_view text);

// Fills the extension -> class table; runs once before main, and is safe to
// call again.
void InitResourceKindTable();
// The class code of an extension's kind code, or the code itself when the
// table has no pair for it.
uint32_t MapResourceKind(uint32_t kind);

// Appends the class suffix that `extension` (lower case, dot included) selects
// to `name`, which holds the title; without a class the extension itself is
// appended and false returned.
bool ClassifyResourceName(std::string& name, std::string_view extension);

// The resource name of a path or file name ("C:\res\Card.PNG" -> "Card.imge")
// with its kind code (of ".png"): the lower-cased extension picks the class
// suffix, the title (or `alias`, when not empty) comes first.
struct ResourceName {
  std::string name;
  uint32_t kind = 0;
  NameHashKey key;
};
ResourceName MakeResourceName(std::string_view path, std::string_view alias = {});

