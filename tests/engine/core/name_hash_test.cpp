/*
 * Pins down the three hashes that make up a resource key and the rules that turn a path into a
 * resource name. The expected numbers are written out, so a change to a hash shows up here even if
 * the code still agrees with itself. The tests go from plain text to keys, then from extensions to
 * kinds, and end with whole paths, where the key is taken from the finished name.
 */
#include "engine/core/util/name_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NameHash, KnownValues) {
  struct Case {
    const char* text;
    uint32_t h1, h2, h3;
  };
  // The third hash can be checked by hand, as it multiplies by 31 and adds the next byte: "abc"
  // gives (97 * 31 + 98) * 31 + 99 = 96354. The bytes C5 C6 count as 197 and 198 there: 197 * 31 +
  // 198 = 6305.
  const Case cases[] = {
      {"abc", 822160044u, 446371745u, 96354u},
      {".imge", 1397249876u, 1032105973u, 45718064u},
      {"\xC5\xC6", 1319114865u, 615013833u, 6305u},  // GBK 牌: signed bytes in h1 and h2
      {"", 0u, 1315423911u, 0u},
  };
  for (const Case& c : cases) {
    NameHashKey key = MakeNameHashKey(c.text);
    EXPECT_EQ(key.h1, c.h1) << c.text;
    EXPECT_EQ(key.h2, c.h2) << c.text;
    EXPECT_EQ(key.h3, c.h3) << c.text;
  }
  EXPECT_EQ(ResourceKindCode(".imge"), 1397249876u);
  EXPECT_EQ(NameHash1(std::string_view("abc\0def", 7)), 822160044u);  // stops at the NUL
  // The hashes do not fold case, so the two spellings are different resources.
  const NameHashKey upper = MakeNameHashKey("Card.imge"), lower = MakeNameHashKey("card.imge");
  EXPECT_EQ(upper.h1, 499981800u);
  EXPECT_EQ(lower.h1, 1950300680u);
  EXPECT_EQ(lower.h2, 1391805328u);
  EXPECT_EQ(lower.h3, 4004350240u);
}

TEST(NameHash, TopBits) {
  // h1 and h2 are masked to 31 bits; h3 keeps all 32.
  bool h3_top = false;
  // The masks must hold for each name, while for h3 a single name with the top bit set is enough.
  for (int i = 0; i < 2000; ++i) {
    std::string s = "res_" + std::to_string(i * 7919);
    NameHashKey k = MakeNameHashKey(s);
    EXPECT_EQ(k.h1 & 0x80000000u, 0u);
    EXPECT_EQ(k.h2 & 0x80000000u, 0u);
    h3_top |= (k.h3 & 0x80000000u) != 0;
  }
  EXPECT_TRUE(h3_top);
}

TEST(NameHash, Order) {
  // h1 decides first, then h2, then h3: a comes before b by 5 < 6 although its h3 is larger, and a
  // before d only by 9 < 10.
  NameHashKey a{1, 5, 9}, b{1, 6, 0}, c{2, 0, 0}, d{1, 5, 10};
  EXPECT_TRUE(NameHashKeyLess(a, b));
  EXPECT_TRUE(NameHashKeyLess(b, c));
  EXPECT_TRUE(NameHashKeyLess(a, d));
  // A key is not less than itself, as sorting and searching with this comparison require.
  EXPECT_FALSE(NameHashKeyLess(a, a));
  EXPECT_FALSE(NameHashKeyLess(c, a));
  // Read as signed, 0x80000000 would be negative and come first.
  EXPECT_TRUE(NameHashKeyLess({0x7FFFFFFF, 0, 0}, {0x80000000u, 0, 0}));  // unsigned
}

TEST(ResourceKind, TableAndMapping) {
  const uint32_t image = ResourceKindCode(".imge");
  EXPECT_EQ(MapResourceKind(ResourceKindCode(".jpeg")), image);
  EXPECT_EQ(MapResourceKind(ResourceKindCode(".pps")), image);
  EXPECT_EQ(MapResourceKind(ResourceKindCode(".mid")), ResourceKindCode(".sound"));
  EXPECT_EQ(MapResourceKind(ResourceKindCode(".rmvb")), ResourceKindCode(".vedio"));
  EXPECT_EQ(MapResourceKind(ResourceKindCode(".cgi")), ResourceKindCode(".http"));
  // Named but not in the kind table: the class is the kind itself.
  for (const char* ext : {".txt", ".doc", ".ini", ".qzi", ".sound", ".md"}) {
    EXPECT_EQ(MapResourceKind(ResourceKindCode(ext)), ResourceKindCode(ext)) << ext;
  }
}

TEST(ResourceKind, Classify) {
  struct Case {
    const char* ext;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {".pps", "t.imge", true},     {".wmf", "t.imge", true},     {".jpeg", "t.imge", true},
      {".wav", "t.sound", true},    {".sound", "t.sound", true},  {".txt", "t.text", true},
      {".doc", "t.text", true},     {".qzi", "t.ini", true},      {".mpeg", "t.vedio", true},
      {".rm", "t.vedio", true},     {".lua", "t.script", true},   {".flv", "t.flash", true},
      {".aspx", "t.http", true},    {".md", "t.md", false},       {"", "t", false},
      {".PNG", "t.PNG", false},  // the caller lower-cases first
  };
  for (const Case& c : cases) {
    std::string name = "t";
    // Appends the suffix of the class to the name in place. An unknown extension is appended as it
    // is and the result is false. This does not follow MapResourceKind throughout: ".txt" becomes
    // ".text" here but stays its own kind there.
    EXPECT_EQ(ClassifyResourceName(name, c.ext), c.found) << c.ext;
    EXPECT_EQ(name, c.name) << c.ext;
  }
}

// The keys and kind codes worked out from the hashes' definition (signed
// bytes in the first two, unsigned in the third), not by the code under test.
TEST(ResourceKind, NamesOfPaths) {
  struct Case {
    const char* path;
    const char* name;
    // Taken from the path's own extension and not from the suffix the name ends up with.
    uint32_t kind;  // of the lower-case extension
    NameHashKey key;
  };
  const Case cases[] = {
      {"C:\\res\\Card.PNG", "Card.imge", 1882163431u, {499981800u, 464145390u, 1713350912u}},
      {"skins/sub.dir/readme.md", "readme.md", 584769835u, {1556281979u, 386545077u, 3193952727u}},
      {"noext", "noext", 0u, {1414014110u, 1655160702u, 104995008u}},
      {"a.b.Wav", "a.b.sound", 867709460u, {27041560u, 1565823910u, 1838056438u}},
      // folder 表 (a real separator after it)
      {"\xB1\xED\\x.txt", "x.text", 795911878u, {1866488777u, 443072828u, 3481536739u}},
      // trail byte 0x5C is not a separator
      {"\xB1\x5C.txt", "\xB1\x5C.text", 795911878u, {620777036u, 456295474u, 854282096u}},
      {"\xB1\xED\xC7\xE9.TXT", "\xB1\xED\xC7\xE9.text", 795911878u, {1930394239u, 1723971044u, 1578565821u}},
  };
  for (const Case& c : cases) {
    // Only the last dot after the last separator splits off the extension: "a.b.Wav" keeps "a.b",
    // and the dot in "sub.dir" plays no part. Separators are looked for by whole GBK characters,
    // or a trail byte 0x5C would cut a name in two.
    ResourceName r = MakeResourceName(c.path);
    EXPECT_EQ(r.name, c.name) << c.path;
    EXPECT_EQ(r.kind, c.kind) << c.path;
    EXPECT_EQ(r.key.h1, c.key.h1) << c.path;
    EXPECT_EQ(r.key.h2, c.key.h2) << c.path;
    EXPECT_EQ(r.key.h3, c.key.h3) << c.path;
  }
  // The second argument replaces the title from the path. The extension still comes from the path,
  // and the key is that of the new name.
  const ResourceName qr = MakeResourceName("x/QR.bmp", "QRCode_Image");
  EXPECT_EQ(qr.name, "QRCode_Image.imge");
  EXPECT_EQ(qr.key.h1, 1005119874u);
  EXPECT_EQ(qr.key.h2, 1197533769u);
  EXPECT_EQ(qr.key.h3, 3444446982u);
}

}  // namespace
