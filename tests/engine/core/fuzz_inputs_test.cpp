// Every file kept for the fuzz targets (seeds and inputs that once broke a
// reader) must go through the readers cleanly under the sanitizers.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/resources/pps_picture.h"
#include "engine/core/resources/resource_pack.h"
#include "platform/files/files.h"

namespace {

// Gives full paths, leaving out subfolders, so the results can be passed straight to the readers.
std::vector<std::string> Inputs(const std::string& target) {
  std::string folder = std::string(QP_TEST_DATA) + "/fuzz/" + target + "/";
  std::vector<std::string> out;
  for (const plat::FoundFile& f : plat::FindFiles(folder + "*")) {
    if (!f.is_directory) out.push_back(folder + f.name);
  }
  return out;
}

TEST(FuzzInputs, PpsPictures) {
  std::vector<std::string> files = Inputs("pps_picture");
  // Without this check a wrong data folder would let the loop pass having tested nothing.
  EXPECT_FALSE(files.empty());
  for (const std::string& path : files) {
    std::string bytes = plat::ReadWholeFile(path).value_or("");
    ImageData image;
    uint32_t total = PpsPicture::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image);
    if (path.ends_with(".pps")) {
      EXPECT_NE(total, 0u) << path;  // seeds are good files
    }
    // A total of 0 means the decode failed, and then there are no pixels to read. Otherwise the
    // bottom right pixel is fetched, because a size larger than the decoded data would show up
    // there first.
    if (total) {
      ImageFrame frame;
      ImageDesc desc;
      desc.image = &image;
      frame.SetDesc(desc);
      frame.GetColorAt(image.width - 1, image.height - 1);
    }
    // Runs after failed decodes too, so Decode must leave the image in a state that can be freed.
    FreeImageData(&image);
  }
}

TEST(FuzzInputs, ResourcePacks) {
  std::vector<std::string> files = Inputs("resource_pack");
  EXPECT_FALSE(files.empty());
  for (const std::string& path : files) {
    std::string bytes = plat::ReadWholeFile(path).value_or("");
    ResourcePackImage image(bytes.data(), bytes.size());
    ResourcePackFile file(path);
    // The memory and file readers must agree on whether damaged input opens, and below on each
    // entry's contents.
    EXPECT_EQ(image.IsOpen(), file.IsOpen()) << path;
    if (path.ends_with(".qzr")) {
      EXPECT_TRUE(file.IsOpen()) << path;
    }
    image.First();
    // The index i keeps pace with the cursor moved by Next, so entry i is the one the cursor
    // stands on. A pack without entries ends the loop at once.
    for (uint32_t i = 0; image.GetEntry(); ++i) {
      EXPECT_TRUE(image.NewEntryBuffer(i).has_value()) << path;
      EXPECT_EQ(image.NewEntryBuffer(i), file.NewEntryBuffer(i)) << path;
      if (!image.Next(0)) break;
    }
  }
}

}  // namespace
