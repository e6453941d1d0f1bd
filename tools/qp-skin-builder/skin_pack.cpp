/*
 * Collects pictures and files as pack items and turns them into one pack's bytes. Items keep the
 * order they were added in, and a picture or deferred file has no bytes until EncodeImages has
 * run, so Build comes after it. EncodePps codes one picture, and its empty result is what
 * EncodeImages counts as a failure.
 */
#include "tools/qp-skin-builder/skin_pack.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "engine/core/resources/image_data.h"
#include "engine/core/resources/pack_writer.h"
#include "engine/core/resources/pps_picture.h"

namespace skin {

std::string EncodePps(const SkinImage& image) {
  const int w = image.Width(), h = image.Height();
  // Both sizes and the frame count go into 16-bit fields below, so 65536 is refused instead of
  // wrapping to 0.
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || image.frames.size() > 0xFFFF) return {};
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(w) * h * image.frames.size());
  for (const Bitmap& f : image.frames) {
    if (f.Width() != w || f.Height() != h) return {};
    Bitmap copy = f;
    copy.AvoidColourKey();
    pixels.insert(pixels.end(), copy.Pixels().begin(), copy.Pixels().end());
  }
  std::vector<uint32_t> delays = image.delays;
  ImageData data;
  data.width = uint16_t(w);
  data.height = uint16_t(h);
  // `data` only points into the local pixel and delay vectors, so both must stay alive and
  // unresized until Encode returns.
  data.pixels = reinterpret_cast<uint8_t*>(pixels.data());
  data.byte_size = uint32_t(pixels.size() * 4);
  data.color_key = kNoColor;
  data.frame_count = uint16_t(image.frames.size());
  data.flags = IMAGE_TRANSPARENT | IMAGE_ALPHA;
  data.frames_per_row = 1;
  if (!delays.empty()) {
    if (delays.size() != image.frames.size()) return {};
    data.flags |= IMAGE_DELAYS;
    data.delays = delays.data();
  }
  if (image.slice) {
    data.flags |= IMAGE_SLICES;
    data.slice_x = data.slice_y = *image.slice;
  }
  std::vector<uint8_t> bytes = PpsPicture::Encode(data, nullptr, PPS_MODE_SMALLER);
  return std::string(bytes.begin(), bytes.end());
}

void SkinPack::AddImage(std::string_view name, SkinImage image) {
  items_.push_back({std::string(name) + ".pps", {}, std::move(image), {}});
}

void SkinPack::AddFile(std::string_view file, std::string bytes) {
  items_.push_back({std::string(file), std::move(bytes), std::nullopt, {}});
}

void SkinPack::AddFile(std::string_view file, std::function<std::string()> make) {
  items_.push_back({std::string(file), {}, std::nullopt, std::move(make)});
}

// Threads claim items through the shared counter, so no two work on the same one; `items_` must
// not grow meanwhile, and `make` functions may run at the same time.
bool SkinPack::EncodeImages(unsigned threads) {
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    for (size_t i = next++; i < items_.size(); i = next++) {
      PackItem& item = items_[i];
      if (item.make) {
        item.bytes = item.make();
        item.make = nullptr;
      } else if (item.image) {
        item.bytes = EncodePps(*item.image);
        item.image.reset();
      } else {
        // Plain files are passed over, so an empty one is no failure.
        continue;
      }
      if (item.bytes.empty()) ok = false;
    }
  };
  std::vector<std::thread> pool;
  // The caller works too: 4 starts three threads, 0 or 1 none.
  for (unsigned t = 1; t < std::max(threads, 1u); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return ok;
}

std::optional<std::string> SkinPack::Build() const {
  PackWriter writer;
  for (const PackItem& item : items_) writer.AddFile(item.file, item.bytes);
  return writer.Build();
}

}  // namespace skin
