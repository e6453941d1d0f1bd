/*
 * Builds packs with PackWriter, damages some of them byte by byte, and reads them back from a file
 * and from memory. Both readers share one interface: First and Next move a cursor, GetEntry
 * returns the entry under it, and ReadEntry and NewEntryBuffer fetch bytes by index. The range
 * checks belong to opening, so a pack that does not fit its own directory is refused whole and
 * behaves as if it had no entries.
 */
#include "engine/core/resources/resource_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/resources/pack_writer.h"
#include "temp_dir.h"

namespace {

// Writes four bytes in the machine's own order at any offset, aligned or not. The caller must keep
// at + 4 within the string. The tests use offset 100 for the entry count and 104 for the directory
// count.
void PutU32(std::string& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
// Entries follow the header back to back. Within an entry, field 12 is the data offset and field
// 16 the size.
size_t EntryField(size_t index, size_t field) { return kPackHeaderSize + index * kPackEntrySize + field; }

std::string ThreeEntryPack() {
  PackWriter w;
  w.AddFile("card.png", "PNGBYTES");
  w.AddFile("snd_deal.wav", "RIFF....");
  w.AddFile("empty.txt", "");
  return *w.Build();
}

struct Visit {
  NameHashKey key;
  uint32_t kind;
  std::string bytes;
};

// Collects all entries from the first on. The index i stays in step with the cursor only because
// Next(0) has no filter and moves by exactly one entry. A refused or empty pack has no current
// entry, so the loop ends at once with an empty result.
std::vector<Visit> Walk(ResourcePackFile& pack) {
  std::vector<Visit> out;
  pack.First();
  for (uint32_t i = 0;; ++i) {
    std::optional<ResourcePackEntry> e = pack.GetEntry();
    if (!e) break;
    std::optional<std::vector<uint8_t>> bytes = pack.NewEntryBuffer(i);
    EXPECT_TRUE(bytes.has_value());
    // If the bytes could not be read, the failure is already recorded above and the visit is kept
    // with an empty string.
    out.push_back({e->Key(), e->kind, bytes ? std::string(bytes->begin(), bytes->end()) : std::string()});
    if (!pack.Next(0)) break;
  }
  return out;
}

// Both readers over the same bytes, so each case runs against each.
struct Readers {
  explicit Readers(const std::string& bytes) : image_bytes(bytes) {
    path = dir.File("pack.qzr");
    EXPECT_TRUE(plat::WriteWholeFile(path, bytes));
    // The file is written before this reader is made, since opening and checking happen in its
    // constructor. The image reader is given the member copy and not the argument, which may be a
    // temporary that is gone after the constructor.
    file = std::make_unique<ResourcePackFile>(path);
    image = std::make_unique<ResourcePackImage>(image_bytes.data(), image_bytes.size());
  }
  // The pointers are borrowed and are valid only while this Readers object lives.
  std::vector<ResourcePackFile*> Both() { return {file.get(), image.get()}; }

  // Members are destroyed in reverse order, so both readers go before the bytes and the folder
  // they read from.
  TempDir dir;
  std::string path;
  std::string image_bytes;
  std::unique_ptr<ResourcePackFile> file;
  std::unique_ptr<ResourcePackImage> image;
};

TEST(ResourcePack, WalksEveryEntryInOrder) {
  Readers r(ThreeEntryPack());
  for (ResourcePackFile* pack : r.Both()) {
    ASSERT_TRUE(pack->IsOpen()) << pack->Error();
    std::vector<Visit> v = Walk(*pack);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].key, MakeNameHashKey("card.imge"));
    EXPECT_EQ(v[0].kind, ResourceKindCode(".png"));
    EXPECT_EQ(v[0].bytes, "PNGBYTES");
    EXPECT_EQ(v[1].key, MakeNameHashKey("snd_deal.sound"));
    EXPECT_EQ(v[1].bytes, "RIFF....");
    EXPECT_EQ(v[2].key, MakeNameHashKey("empty.text"));
    EXPECT_EQ(v[2].bytes, "");
    EXPECT_FALSE(pack->Next(0));  // stays on the last entry
    EXPECT_EQ(pack->GetEntry()->Key(), MakeNameHashKey("empty.text"));
  }
}

TEST(ResourcePack, KindFilter) {
  PackWriter w;
  w.AddFile("a.png", "1");
  w.AddFile("b.wav", "2");
  w.AddFile("c.png", "3");
  w.AddFile("d.wav", "4");
  Readers r(*w.Build());
  for (ResourcePackFile* pack : r.Both()) {
    pack->First();
    // Starting on a.png, the search begins after the current entry, so it passes b.wav and stops
    // at c.png.
    ASSERT_TRUE(pack->Next(ResourceKindCode(".png")));
    EXPECT_EQ(pack->GetEntry()->Key(), MakeNameHashKey("c.imge"));
    EXPECT_FALSE(pack->Next(ResourceKindCode(".png")));
    EXPECT_EQ(pack->GetEntry()->Key(), MakeNameHashKey("d.sound"));  // left on the last entry
    pack->First();
    EXPECT_FALSE(pack->Next(ResourceKindCode(".ogg")));
  }
}

TEST(ResourcePack, ReadEntryNeedsRoom) {
  Readers r(ThreeEntryPack());
  for (ResourcePackFile* pack : r.Both()) {
    char buffer[16] = {};
    // Entry 0 holds eight bytes. Room for seven is refused outright, and exactly eight is enough.
    EXPECT_FALSE(pack->ReadEntry(0, buffer, 7));
    EXPECT_TRUE(pack->ReadEntry(0, buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "PNGBYTES");
    // Valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(pack->ReadEntry(3, buffer, sizeof buffer));
    EXPECT_FALSE(pack->NewEntryBuffer(3).has_value());
  }
}

TEST(ResourcePack, DuplicatesAreBothVisited) {
  PackWriter w;
  w.AddFile("card.png", "first");
  w.AddFile("card.bmp", "second");
  // The writer knows of the clash but keeps both entries. The reader must return them in the order
  // written, since users that keep the first registration depend on it.
  EXPECT_TRUE(w.Contains(MakeNameHashKey("card.imge")));
  Readers r(*w.Build());
  for (ResourcePackFile* pack : r.Both()) {
    std::vector<Visit> v = Walk(*pack);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].key, v[1].key);
    EXPECT_EQ(v[0].bytes, "first");
  }
}

// A pack without entries is valid and opens, unlike a refused one, but it has no current entry, so
// GetEntry and Next must cope with that.
TEST(ResourcePack, NoEntries) {
  Readers r(*PackWriter().Build());
  for (ResourcePackFile* pack : r.Both()) {
    ASSERT_TRUE(pack->IsOpen());
    EXPECT_TRUE(Walk(*pack).empty());
    pack->First();
    EXPECT_FALSE(pack->Next(0));
    EXPECT_FALSE(pack->Next(ResourceKindCode(".png")));
    EXPECT_FALSE(pack->GetEntry().has_value());
  }
}

TEST(ResourcePack, SpareDirectoryEntriesAreNotVisited) {
  std::string bytes = ThreeEntryPack();
  // Lowers the entry count to 1 while the directory still has room for 3, which makes the last two
  // entries spare.
  PutU32(bytes, 100, 1);
  // Spare entries may hold anything, even offsets past the end.
  PutU32(bytes, EntryField(2, 12), 0xFFFFFF00u);
  // The pack must still open with these bytes overwritten. They avoid the two counts, which fill
  // bytes 100 to 107; 99 and 108 lie right beside them.
  for (size_t i : {0, 50, 99, 108, 140, 175}) bytes[i] = char(0xA5);
  Readers r(bytes);
  for (ResourcePackFile* pack : r.Both()) {
    ASSERT_TRUE(pack->IsOpen()) << pack->Error();
    std::vector<Visit> v = Walk(*pack);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].bytes, "PNGBYTES");
  }
}

TEST(ResourcePack, RefusesPacksThatDoNotFit) {
  const std::string good = ThreeEntryPack();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  // The cuts run from nothing at all, through the header and the directory, to a pack that lacks
  // only its last byte. Even that one must be refused.
  for (size_t cut : {size_t(0), size_t(10), kPackHeaderSize - 1, kPackHeaderSize + 40, good.size() - 9, good.size() - 1}) {
    cases.push_back({"cut short", good.substr(0, cut)});
  }
  std::string b = good;
  PutU32(b, 100, 4);
  cases.push_back({"entry count above directory count", b});
  b = good;
  // Both counts are equal, so comparing them finds nothing. The directory length, 4294967295 times
  // kPackEntrySize, does not fit in 32 bits and must be computed wider before it is compared with
  // the pack's length.
  PutU32(b, 100, 0xFFFFFFFFu);
  PutU32(b, 104, 0xFFFFFFFFu);
  cases.push_back({"huge directory", b});
  b = good;
  // The entry count of 3 stays valid, so only the length of the directory gives this pack away.
  PutU32(b, 104, 200);
  cases.push_back({"directory past the end", b});
  b = good;
  // 0xFFFFFFF8 + 0x10 is 0x100000008. Cut to 32 bits it would be 8, which looks like a range
  // inside the pack.
  PutU32(b, EntryField(1, 12), 0xFFFFFFF8u);
  PutU32(b, EntryField(1, 16), 0x10);  // wraps in 32 bits, not in 64
  cases.push_back({"offset + size wraps", b});
  b = good;
  // The size alone equals the pack's length, but the data starts after the header, so offset plus
  // size runs past the end.
  PutU32(b, EntryField(0, 16), static_cast<uint32_t>(good.size()));
  cases.push_back({"size past the end", b});
  b = std::string(300, '\xFF');
  cases.push_back({"garbage", b});

  for (const Case& c : cases) {
    Readers r(c.bytes);
    for (ResourcePackFile* pack : r.Both()) {
      EXPECT_FALSE(pack->IsOpen()) << c.what;
      EXPECT_FALSE(pack->Error().empty()) << c.what;
      EXPECT_EQ(pack->EntryCount(), 0u) << c.what;
      EXPECT_TRUE(Walk(*pack).empty()) << c.what;
    }
  }
}

TEST(ResourcePack, OpeningByPath) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("a.qzr"), ThreeEntryPack()));
  std::string back = dir.File("a.qzr");
  for (char& c : back) {
    if (c == '/') c = '\\';
  }
  ResourcePackFile slashed(dir.File("a.qzr"));
  ResourcePackFile backslashed(back);
  EXPECT_TRUE(slashed.IsOpen());
  EXPECT_TRUE(backslashed.IsOpen());
  // Path returns the backslash form even when the pack was opened with forward slashes, so both
  // spellings compare equal.
  EXPECT_EQ(slashed.Path(), back);
  EXPECT_EQ(Walk(backslashed).size(), 3u);

  ResourcePackFile missing(dir.File("none.qzr"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.NewEntryBuffer(0).has_value());
  // A null image is refused whatever length is claimed for it.
  ResourcePackImage null_image(nullptr, 100);
  EXPECT_FALSE(null_image.IsOpen());
}

TEST(PackWriter, WritesFile) {
  TempDir dir;
  PackWriter w;
  // The name is hashed as raw bytes outside ASCII; only its extension is changed, from .txt to
  // .text.
  NameHashKey key = w.AddFile("\xB1\xED\xC7\xE9\xCB\xF7\xD2\xFD.txt", "abc");  // 表情索引.txt
  EXPECT_EQ(key, MakeNameHashKey("\xB1\xED\xC7\xE9\xCB\xF7\xD2\xFD.text"));
  // AddEntry takes a finished key and kind, and both must come back unchanged, even a kind that
  // was not made from an extension.
  w.AddEntry({1, 2, 3}, 77, "xyz");
  EXPECT_EQ(w.Count(), 2u);
  ASSERT_TRUE(w.WriteFile(dir.File("p.qzr")));
  ResourcePackFile pack(dir.File("p.qzr"));
  std::vector<Visit> v = Walk(pack);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].kind, ResourceKindCode(".txt"));
  EXPECT_EQ(v[1].key, (NameHashKey{1, 2, 3}));
  EXPECT_EQ(v[1].kind, 77u);
  EXPECT_EQ(v[1].bytes, "xyz");
  // The writer leaves no spare entries: two were added, so the directory has room for two.
  EXPECT_EQ(pack.Header().directory_count, 2u);
}

}  // namespace
