#include "engine/core/util/name_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NameHash, KnownValues) {
  struct Case {
    const char* text;
    uint32_t h1, h2, h3;
  };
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
  EXPECT_NE(MakeNameHashKey("Card.imge"), MakeNameHashKey("card.imge"));
}

TEST(NameHash, TopBits) {
  // h1 and h2 are masked to 31 bits; h3 keeps all 32.
  bool h3_top = false;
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
  NameHashKey a{1, 5, 9}, b{1, 6, 0}, c{2, 0, 0}, d{1, 5, 10};
  EXPECT_TRUE(NameHashKeyLess(a, b));
  EXPECT_TRUE(NameHashKeyLess(b, c));
  EXPECT_TRUE(NameHashKeyLess(a, d));
  EXPECT_FALSE(NameHashKeyLess(a, a));
  EXPECT_FALSE(NameHashKeyLess(c, a));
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
    EXPECT_EQ(ClassifyResourceName(name, c.ext), c.found) << c.ext;
    EXPECT_EQ(name, c.name) << c.ext;
  }
}

TEST(ResourceKind, NamesOfPaths) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\res\\Card.PNG", "Card.imge", ".png"},
      {"skins/sub.dir/readme.md", "readme.md", ".md"},
      {"noext", "noext", ""},
      {"a.b.Wav", "a.b.sound", ".wav"},
      {"\xB1\xED\\x.txt", "x.text", ".txt"},   // folder 表 (a real separator after it)
      {"\xB1\x5C.txt", "\xB1\x5C.text", ".txt"},  // trail byte 0x5C is not a separator
      {"\xB1\xED\xC7\xE9.TXT", "\xB1\xED\xC7\xE9.text", ".txt"},
  };
  for (const Case& c : cases) {
    ResourceName r = MakeResourceName(c.path);
    EXPECT_EQ(r.name, c.name) << c.path;
    EXPECT_EQ(r.kind, ResourceKindCode(c.ext)) << c.path;
    EXPECT_EQ(r.key, MakeNameHashKey(c.name)) << c.path;
  }
  EXPECT_EQ(MakeResourceName("x/QR.bmp", "QRCode_Image").name, "QRCode_Image.imge");
}

}  // namespace
