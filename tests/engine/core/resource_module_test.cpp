/*
 * Runs the resource module inside a real GameCore against files in a temporary folder. Resources
 * reach it as loose files, folders, memory blocks and packs, and are looked up by a hash of the
 * name in which the extension is replaced by its class, so card.png and card.bmp share a key. The
 * tests fix who wins when keys collide: a later loose file replaces, a later pack entry does not.
 * They also fix when bytes are read and which file handles stay open.
 */
#include "engine/core/resources/resource_module.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/modules/game_core.h"
#include "engine/core/resources/pack_writer.h"
#include "tests/engine/core/engine_test_env.h"

namespace {

std::string BytesOf(ResourceModule& m, const char* name) {
  ResourceRecord* r = m.GetRecord(MakeNameHashKey(name));
  if (!r) return "<none>";
  return std::string(reinterpret_cast<const char*>(r->data.data()), r->size);
}

// Counts directory entries, so "." and "..", and the descriptor opendir itself uses, are included.
// They add the same amount to each call, so only the difference between two results means
// anything.
size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class ResourceModuleTest : public EngineTestEnv {
 protected:
  void SetUp() override {
    EngineTestEnv::SetUp();
    module_ = new ResourceModule;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a module that
    // did not load.
    ASSERT_EQ(core_.LoadModule(module_, 1, 1), QUILLMOSS_RETURN_OK);
  }
  // EXPECT is used because ASSERT returns without a value and so only compiles in functions
  // returning void.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_.File(name);
    EXPECT_TRUE(plat::WriteWholeFile(path, bytes));
    return path;
  }

  // As a member of the derived fixture, the core and the module it owns are destroyed before the
  // EngineTestEnv base.
  GameCore core_;
  ResourceModule* module_ = nullptr;  // owned by the core
};

TEST_F(ResourceModuleTest, LooseFilesReplaceByName) {
  std::string png = Write("card.png", "png bytes");
  std::string bmp = Write("card.bmp", "bmp");
  NameHashKey k1 = module_->LoadFile(png);
  // The second file maps to the same key, card.imge, so its bytes replace the first ones and the
  // count stays at one.
  NameHashKey k2 = module_->LoadFile(bmp);
  EXPECT_EQ(k1, MakeNameHashKey("card.imge"));
  EXPECT_EQ(k1, k2);
  EXPECT_EQ(module_->Count(), 1u);
  EXPECT_EQ(BytesOf(*module_, "card.imge"), "bmp");
  ResourceRecord* r = module_->GetRecord(k1);
  // The kind keeps the real extension of the file that won, while class_code holds the class
  // shared by the image formats.
  EXPECT_EQ(r->kind, ResourceKindCode(".bmp"));
  EXPECT_EQ(r->class_code, ResourceKindCode(".imge"));
  EXPECT_EQ(r->flags, 17u);
  // A file that cannot be found gives the default key and leaves the stored records alone.
  EXPECT_EQ(module_->LoadFile(dir_.File("missing.png")), NameHashKey{});
  EXPECT_EQ(module_->Count(), 1u);
  // An explicit name takes the place of the file's own, but the class still comes from the file's
  // extension.
  EXPECT_EQ(module_->LoadFile(png, "QRCode_Image"), MakeNameHashKey("QRCode_Image.imge"));
}

TEST_F(ResourceModuleTest, TextBytesEndWithNul) {
  std::string txt = Write("readme.txt", "hello");
  NameHashKey key = module_->LoadFile(txt);
  const uint8_t* bytes = module_->GetBytes(key);
  ASSERT_NE(bytes, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "hello");
  // The size covers the five letters only; the terminator that makes the bytes usable as a C
  // string is not counted.
  EXPECT_EQ(module_->GetRecord(key)->size, 5u);
  // Registered blocks are served as given.
  NameHashKey mem = module_->RegisterMemory("QRCode_Image.bmp", {'B', 'M', 1, 2});
  EXPECT_EQ(mem, MakeNameHashKey("QRCode_Image.imge"));
  ASSERT_NE(module_->GetBytes(mem), nullptr);
  // Four bytes went in and four are stored, so no terminator is added to a registered block.
  EXPECT_EQ(module_->GetRecord(mem)->data.size(), 4u);
  EXPECT_EQ(module_->GetBytes(MakeNameHashKey("nothing")), nullptr);
}

// With one descriptor kept for each file, the count would rise by 300 after the scan. It is
// checked again after a read, because loading the bytes must close the file as well.
TEST_F(ResourceModuleTest, LooseFilesHoldNoDescriptors) {
  std::string folder = dir_.File("many");
  ASSERT_TRUE(plat::CreateDirectoryTree(folder));
  for (int i = 0; i < 300; ++i) (void)plat::WriteWholeFile(folder + "/f" + std::to_string(i) + ".txt", "x");
  size_t before = OpenDescriptors();
  EXPECT_EQ(module_->ScanFolder(folder), 300u);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(BytesOf(*module_, "f123.text"), "x");
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(ResourceModuleTest, ScanFolderSkipsSubfolders) {
  std::string folder = dir_.File("skin");
  ASSERT_TRUE(plat::CreateDirectoryTree(folder + "/sub"));
  (void)plat::WriteWholeFile(folder + "/a.png", "a");
  (void)plat::WriteWholeFile(folder + "/b.wav", "b");
  (void)plat::WriteWholeFile(folder + "/noext", "c");
  (void)plat::WriteWholeFile(folder + "/sub/deep.png", "d");
  // Folder names may arrive with Windows separators, with or without one at the end, and both
  // forms must reach the same folder.
  std::string backslashed = folder;
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(module_->ScanFolder(backslashed), 3u);
  // The result counts the files handled and not the new records, so a second scan returns 3 again
  // while Count stays at 3.
  EXPECT_EQ(module_->ScanFolder(backslashed + "\\"), 3u);
  EXPECT_EQ(module_->Count(), 3u);
  EXPECT_TRUE(module_->HasResource(MakeNameHashKey("noext")));
  EXPECT_FALSE(module_->HasResource(MakeNameHashKey("deep.imge")));
}

TEST_F(ResourceModuleTest, PacksKeepTheFirstRegistration) {
  std::string loose = Write("card.png", "loose");
  module_->LoadFile(loose);
  PackWriter w;
  w.AddFile("card.png", "from pack");
  w.AddFile("back.png", "back 1");
  w.AddFile("back.bmp", "back 2");
  w.AddFile("empty.txt", "");
  ASSERT_TRUE(w.WriteFile(dir_.File("a.qzr")));
  // All four entries are counted, although card.png loses to the loose file and back.bmp to
  // back.png, which share their keys.
  EXPECT_EQ(module_->LoadResourcePackFile(dir_.File("a.qzr")), 4u);
  EXPECT_EQ(module_->OpenFileCount(), 1u);
  EXPECT_EQ(BytesOf(*module_, "card.imge"), "loose");
  EXPECT_EQ(BytesOf(*module_, "back.imge"), "back 1");
  EXPECT_EQ(module_->GetRecord(MakeNameHashKey("back.imge"))->flags, 33u);
  // An empty text entry still gives a valid pointer to a terminating NUL; null is kept for
  // resources that cannot be served.
  const uint8_t* empty = module_->GetBytes(MakeNameHashKey("empty.text"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  // Freeing one entry leaves the pack's handle for the others.
  module_->FreeByName("back.png");
  EXPECT_FALSE(module_->HasResource(MakeNameHashKey("back.imge")));
  EXPECT_EQ(module_->OpenFileCount(), 1u);
  EXPECT_EQ(BytesOf(*module_, "empty.text"), "");
}

TEST_F(ResourceModuleTest, PackImages) {
  PackWriter w;
  w.AddFile("a.png", "AAA");
  w.AddFile("z.txt", "");
  std::string image = *w.Build();
  EXPECT_EQ(module_->LoadResourcePackImage(image.data(), image.size()), 2u);
  image.assign(image.size(), '\0');  // the caller may free the image afterwards
  EXPECT_EQ(BytesOf(*module_, "a.imge"), "AAA");
  ResourceRecord* z = module_->GetRecord(MakeNameHashKey("z.text"));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->data.size(), 1u);
  EXPECT_EQ(z->data[0], 0);
}

TEST_F(ResourceModuleTest, RefusedPacksRegisterNothing) {
  std::string empty = *PackWriter().Build();
  ASSERT_TRUE(plat::WriteWholeFile(dir_.File("empty.qzr"), empty));
  EXPECT_EQ(module_->LoadResourcePackFile(dir_.File("empty.qzr")), 0u);
  EXPECT_EQ(module_->LoadResourcePackImage(empty.data(), empty.size()), 0u);

  PackWriter w;
  w.AddFile("a.png", "AAAA");
  // Keeps the header and the single directory entry whole but at most two bytes after them, fewer
  // than the four of "AAAA". The directory can be read, and only checking the entry's range
  // against the pack's length reveals the cut.
  std::string cut = w.Build()->substr(0, kPackHeaderSize + kPackEntrySize + 2);
  ASSERT_TRUE(plat::WriteWholeFile(dir_.File("cut.qzr"), cut));
  EXPECT_EQ(module_->LoadResourcePackFile(dir_.File("cut.qzr")), 0u);
  EXPECT_EQ(module_->LoadResourcePackImage(cut.data(), cut.size()), 0u);
  EXPECT_EQ(module_->LoadResourcePackFile(dir_.File("none.qzr")), 0u);
  EXPECT_EQ(module_->LoadResourcePackImage(nullptr, 0), 0u);
  EXPECT_EQ(module_->Count(), 0u);
  EXPECT_EQ(module_->OpenFileCount(), 1u);  // only the empty pack, which is not refused

  std::vector<std::string> log = GameLog();
  std::string all;
  // The lines are joined so that the searches do not depend on which line holds a message, and a
  // failure prints the whole log.
  for (const std::string& line : log) all += line + "\n";
  EXPECT_NE(all.find("资源包" + dir_.File("cut.qzr") + "加载失败!"), std::string::npos) << all;
  EXPECT_NE(all.find("资源包" + dir_.File("none.qzr") + "加载失败!"), std::string::npos) << all;
  EXPECT_NE(all.find("runs past the end"), std::string::npos) << all;
}

// LoadFile only registers the path; the bytes are read on the first GetRecord. A failed read
// returns null but keeps the registration. The size is taken at that read too: ten bytes were
// there at registration, and the four of "back" are served later.
TEST_F(ResourceModuleTest, FileGoneBeforeItsBytesAreRead) {
  std::string path = Write("gone.txt", "0123456789");
  NameHashKey key = module_->LoadFile(path);
  plat::RemoveFile(path);
  EXPECT_EQ(module_->GetRecord(key), nullptr);
  EXPECT_TRUE(module_->HasResource(key));  // a later read may still succeed
  Write("gone.txt", "back");
  EXPECT_EQ(BytesOf(*module_, "gone.text"), "back");
}

// Paths and images travel as pointers cast to integers, and 1041 takes the image length as its
// last argument. The results do not share one meaning: 1038 returns 0 even though the file was
// loaded, while 1039 to 1041 return counts.
TEST_F(ResourceModuleTest, Messages) {
  std::string png = Write("m.png", "m");
  EXPECT_EQ(module_->OnMessage(1038, reinterpret_cast<uintptr_t>(png.c_str()), 0), 0);
  EXPECT_TRUE(module_->HasResource(MakeNameHashKey("m.imge")));
  EXPECT_EQ(module_->OnMessage(1099, 0, 0), QUILLMOSS_RETURN_OK);
  PackWriter w;
  w.AddFile("n.png", "n");
  w.AddFile("o.png", "o");
  std::string image = *w.Build();
  EXPECT_EQ(module_->OnMessage(1041, reinterpret_cast<uintptr_t>(image.data()), image.size()), 2);
  ASSERT_TRUE(w.WriteFile(dir_.File("q.qzr")));
  std::string pack = dir_.File("q.qzr");
  // Both names are already registered from the image, yet the answer is still the number of
  // entries in the pack.
  EXPECT_EQ(module_->OnMessage(1040, reinterpret_cast<uintptr_t>(pack.c_str()), 0), 2);
  std::string folder = dir_.path();
  // A lower bound, because the folder holds at least m.png and q.qzr and may hold other files of
  // the test environment.
  EXPECT_GE(module_->OnMessage(1039, reinterpret_cast<uintptr_t>(folder.c_str()), 0), 2);
  // The engine objects send through the core, which reports success only for 10000.
  EXPECT_FALSE(core_.SendModuleMessage(kResourceModuleId, 1040, reinterpret_cast<uintptr_t>(pack.c_str()), 0));
  EXPECT_TRUE(core_.SendModuleMessage(kResourceModuleId, 1099, 0, 0));
}

}  // namespace
