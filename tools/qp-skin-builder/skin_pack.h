#pragma once
// What the builder puts into one .qzr pack: pictures still as drawn frames
// (coded to pps later, several at a time) and files already as bytes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qp-skin-builder/skin_bitmap.h"

namespace skin {

// One picture: frames of one size stacked top to bottom in the file.
struct SkinImage {
  std::vector<Bitmap> frames;
  std::vector<uint32_t> delays;  // ms per frame; empty: no delays
  std::optional<int16_t> slice;  // stretch offset, written into both halves

  int Width() const { return frames.empty() ? 0 : frames[0].Width(); }
  int Height() const { return frames.empty() ? 0 : frames[0].Height(); }
};

// 32-bit pps with alpha (and delays, slices when set); empty when the
// frames do not share one size or the coder fails.
std::string EncodePps(const SkinImage& image);

struct PackItem {
  std::string file;   // GBK file name: title + extension
  std::string bytes;  // filled for files, and for pictures once coded
  std::optional<SkinImage> image;
  std::function<std::string()> make;  // files made while the pictures are coded
};

class SkinPack {
 public:
  explicit SkinPack(std::string file) : file_(std::move(file)) {}
  // `name` is the title the client asks for; stored as name + ".pps".
  void AddImage(std::string_view name, SkinImage image);
  void AddFile(std::string_view file, std::string bytes);
  // A file whose bytes take a while to make (sounds): made by EncodeImages.
  void AddFile(std::string_view file, std::function<std::string()> make);

  const std::string& FileName() const { return file_; }
  std::vector<PackItem>& Items() { return items_; }
  const std::vector<PackItem>& Items() const { return items_; }
  // Every picture into bytes and every deferred file made, on up to `threads`
  // threads; false when one fails.
  bool EncodeImages(unsigned threads);
  // The pack's bytes, items in the order added.
  std::optional<std::string> Build() const;

 private:
  std::string file_;
  std::vector<PackItem> items_;
};

}  // namespace skin
