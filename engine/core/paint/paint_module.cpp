/*
 * Answers requests for pictures from a cache and keeps the painter's running frame rate. A name
 * gains ".imge" and becomes a key, GetImageData looks that key up, and on a miss LoadImage, left
 * to the derived painter, has to put the image into the cache, because the lookup is simply
 * repeated after it. DecodeImage turns file bytes into an ImageData, and AddImage stamps it with a
 * serial and moves it into a pool block. Initial has to succeed before images are added, since it
 * sets up that pool.
 */
#include "engine/core/paint/paint_module.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/core/util/engine_log.h"
#include "engine/core/resources/pps_picture.h"
#include "engine/core/resources/resource_module.h"
#include "platform/images/image_decoder.h"

namespace {

constexpr uint32_t kDefaultFrameDelay = 40;  // ms, for a frame whose file says 0

// The kinds the platform decoder takes, by the decoder's format numbers.
int FormatOfKind(uint32_t kind) {
  struct Pair {
    const char* extension;
    int format;
  };
  static const Pair kPairs[] = {
      {".gif", plat::kImageGif},  {".bmp", plat::kImageBmp}, {".png", plat::kImagePng},
      {".jpg", plat::kImageJpg},  {".jpeg", plat::kImageJpg}, {".ico", plat::kImageIco},
      {".tif", plat::kImageTif},  {".tga", plat::kImageTga}, {".mng", plat::kImageMng},
      {".pcx", plat::kImagePcx},  {".wbmp", plat::kImageWbmp}, {".wmf", plat::kImageWmf},
  };
  for (const Pair& p : kPairs)
    if (kind == ResourceKindCode(p.extension)) return p.format;
  // 0 means that no decoder takes this kind, and DecodeImage then gives up without a log line.
  return 0;
}

// A 32-bit picture's alpha from its colour key: pixels of `colour` (R | G <<
// 8 | B << 16) clear when `transparent`, every other one opaque. How many
// were made clear.
size_t KeyPixels(uint8_t* pixels, size_t count, bool transparent, uint32_t colour) {
  // The key has red in its low byte, while a pixel read as a little-endian word has blue there, so
  // red and blue trade places: pure red 0x0000FF becomes 0xFF0000. The pixel's own alpha byte is
  // masked out of the comparison.
  const uint32_t bgr = (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
  size_t keyed = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels + i * 4;
    uint32_t v;
    std::memcpy(&v, p, 4);
    const bool key = transparent && (v & 0xFFFFFFu) == bgr;
    keyed += key;
    p[3] = key ? 0 : 255;
  }
  return keyed;
}

}  // namespace

// Fills the zeroed `out` from a decoded picture. Colour keys become alpha 0 in
// 32-bit images; a key that no pixel carries is dropped.
int ImageDataFromDecoded(const plat::DecodedImage& d, int format, ImageData* out) {
  const int frames = format == plat::kImageIco ? 1 : (d.frame_count > 1 ? d.frame_count : 1);
  const size_t frame_pixels = size_t(d.width) * size_t(d.height);
  // Sides and frame counts above 65535 are refused because the casts to uint16_t below would cut
  // them. The last test compares the decoder's bytes with what all frames need: two frames of 10 x
  // 10 at 4 bytes need 800.
  if (d.width <= 0 || d.height <= 0 || d.width > UINT16_MAX || d.height > UINT16_MAX || frames > UINT16_MAX ||
      d.pixels.size() < frame_pixels * size_t(frames) * size_t(d.BytesPerPixel())) {
    WriteGameLog("DecodeImage---->%s image of unusable size", plat::ImageFormatName(format));
    return 0;
  }
  uint32_t flags = 0;
  if (d.transparent) flags |= IMAGE_TRANSPARENT;
  if (d.alpha_valid) flags |= IMAGE_ALPHA;
  if (frames > 1) flags |= IMAGE_DELAYS;
  out->width = uint16_t(d.width);
  out->height = uint16_t(d.height);
  out->frame_count = uint16_t(frames);

  size_t keyed = 0;
  if (d.palette_image) {
    const int count = d.PaletteCount();
    if (count < 1 || count > 256) {
      WriteGameLog("DecodeImage---->%s image with %d palette entries", plat::ImageFormatName(format), count);
      return 0;
    }
    flags |= IMAGE_PALETTE;
    const size_t bytes = frame_pixels * size_t(frames) * size_t(d.BytesPerPixel());
    out->pixels = new uint8_t[bytes];
    std::memcpy(out->pixels, d.pixels.data(), bytes);
    out->byte_size = uint32_t(bytes);
    out->palette_count = uint16_t(count);
    out->palette = new uint8_t[size_t(count) * 3];
    std::memcpy(out->palette, d.palette.data(), size_t(count) * 3);
    const bool keyed_index = d.transparent && d.transparent_index >= 0;
    // In a palette image color_key is a palette index; in the 32-bit branch below it is a colour.
    out->color_key = keyed_index ? uint32_t(d.transparent_index) : kNoColorKeyIndex;
    // Whether any pixel carries the key is all that counts here.
    if (!d.alpha_valid && keyed_index && d.transparent_index <= UINT8_MAX)
      keyed = std::memchr(out->pixels, d.transparent_index, bytes) != nullptr;
  } else {
    const size_t count = frame_pixels * size_t(frames);
    out->pixels = new uint8_t[count * 4];
    out->byte_size = uint32_t(count * 4);
    std::memcpy(out->pixels, d.pixels.data(), count * 4);
    if (d.transparent) out->color_key = d.transparent_color & 0xFFFFFF;
    if (!d.alpha_valid) keyed = KeyPixels(out->pixels, count, d.transparent, d.transparent_color);
  }
  if (frames > 1) {
    out->delays = new uint32_t[size_t(frames)];
    for (int f = 0; f < frames; ++f) {
      uint32_t hundredths = size_t(f) < d.delays.size() ? d.delays[f] : 0;
      // The decoder counts in hundredths of a second and the record in milliseconds: 5 becomes 50,
      // and 0 becomes 40.
      out->delays[f] = hundredths ? hundredths * 10 : kDefaultFrameDelay;
    }
  }
  if (!d.alpha_valid && keyed == 0) flags &= ~uint32_t(IMAGE_TRANSPARENT);
  out->flags = flags;
  return 1;
}

PaintModule::~PaintModule() {
  // FreeImage is the derived painter's and already gone here.
  for (auto& [key, image] : cache_) FreeImageData(image);
  cache_.clear();
}

// Without ResourceModule it answers 0 before the pool is set up, though the display depth has been
// read by then.
int PaintModule::Initial() {
  display_depth_ = ReadDisplayDepth();
  resources_ = dynamic_cast<ResourceModule*>(FindModule(kResourceModuleId));
  if (!resources_) return 0;
  pool_.Init(sizeof(ImageData), kPoolBlocks);
  return 1;
}

// The pool holds only the ImageData records, so each image's buffers are freed through the derived
// painter before the pool goes. The cache is left empty, which gives the destructor nothing to
// free a second time.
void PaintModule::Release() {
  for (auto& [key, image] : cache_) FreeImage(image);
  cache_.clear();
  pool_.Reset();
  pool_.Destroy();
}

int PaintModule::Run() {
  DrainMessages();
  const uint32_t now = GetLastTick();
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps past its 32
  // bits.
  const uint32_t dt = now - previous_tick_;
  ++run_count_;
  const double rate = dt == 0 ? kIdleRate : 1000.0 / dt;
  // From run 100 on, a hundredth of the sum leaves before the new rate enters, so the sum keeps
  // the weight of about 100 runs without a history. At a steady 50 runs per second the sum is 4950
  // after 99 runs, then 4950 - 49.5 + 50 = 4950.5, which GetFPS divides by 100 to get 49.505.
  if (run_count_ >= 100) rate_sum_ -= rate_sum_ / 100;
  rate_sum_ += rate;
  previous_tick_ = now;
  return 1;
}

double PaintModule::GetFPS() {
  if (run_count_ == 0) return 0;
  return run_count_ < 100 ? rate_sum_ / run_count_ : rate_sum_ / 100;
}

int32_t PaintModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t /*lparam*/) {
  if (message == module_msg::kRender) {
    Render(reinterpret_cast<RenderList*>(wparam));
  } else if (message == module_msg::kFreeImage) {
    if (auto* record = reinterpret_cast<ImageData*>(wparam)) {
      FreeImage(record);
      delete record;
    }
  }
  return 0;
}

ImageData* PaintModule::FindCached(const NameHashKey& key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : it->second;
}

// The descriptor is cleared first, so a failed lookup leaves no old values in it. The frame wraps
// by signed remainder: with 5 frames, 7 gives 2 and -1 stays -1. The key stored is that of the
// full name with ".imge", the one the cache uses.
ImageDesc* PaintModule::GetImage(ImageDesc* out, std::string_view name, int32_t frame) {
  std::string text(name);
  text += ".imge";
  *out = ImageDesc{};
  ImageData* image = GetImageData(text);
  if (!image) return out;
  out->serial = image->serial;
  out->image = image;
  out->width = image->width;
  out->height = image->height;
  out->frame = image->frame_count ? frame % int32_t(image->frame_count) : 0;
  out->matte_color = kNoColor;
  out->key = MakeNameHashKey(text);
  return out;
}

ImageData* PaintModule::GetImageData(std::string_view name) {
  const NameHashKey key = MakeNameHashKey(name);
  if (ImageData* image = FindCached(key)) return image;
  if (!LoadImage(key)) return nullptr;
  // LoadImage reports only success, so the pointer comes from a second lookup, which may still be
  // null.
  return FindCached(key);
}

bool PaintModule::LoadImageByText(std::string_view name) { return LoadImage(MakeNameHashKey(name)); }

void PaintModule::AddImageCopy(std::string_view name, const ImageDesc& desc) {
  if (!desc.image) return;
  std::string text(name);
  text += ".imge";
  ImageData copy;
  CopyImageData(desc.image, &copy, true);
  // AddImage either caches the copy's buffers or frees them, so nothing is freed here whatever it
  // answers.
  AddImage(MakeNameHashKey(text), &copy);
}

int PaintModule::DecodeImage(const uint8_t* bytes, size_t size, uint32_t kind, ImageData* out) {
  // Files of this kind go to the engine's own decoder, and any nonzero result of it becomes 1.
  if (kind == ResourceKindCode(".pps")) return DecodePps(bytes, size, out) != 0;
  const int format = FormatOfKind(kind);
  if (format == 0) return 0;
  plat::DecodedImage decoded;
  std::string error;
  if (!plat::DecodeImage(bytes, size, format, decoded, error)) {
    WriteGameLogText("DecodeImage---->" + error);
    return 0;
  }
  *out = ImageData{};
  if (ImageDataFromDecoded(decoded, format, out)) return 1;
  FreeImageData(out);
  return 0;
}

uint32_t PaintModule::DecodePps(const uint8_t* bytes, size_t size, ImageData* out) {
  if (!bytes) return 0;
  const uint32_t result = PpsPicture::Decode(bytes, size, out);
  if (result != 0 && (out->flags & IMAGE_PPS_BLOCK)) {
    // Nothing can draw the block form; what the decoder made is not the caller's to free.
    FreeImageData(out);
    return 0;
  }
  return result;
}

// The serial is raised before use and starts at 1, so the first image gets 2 and stays clear of
// the reserved 0 and 1. A refused record uses up a serial too. Whatever the answer, the caller
// must no longer use the record's buffers as its own.
bool PaintModule::AddImage(const NameHashKey& key, ImageData* record) {
  record->serial = ++serial_;
  record->cache_time = GetLastTick();
  void* block = cache_.count(key) ? nullptr : pool_.Alloc(sizeof(ImageData));
  if (!block) {
    // The cached image stays (or nothing can hold this one): the new buffers would be lost.
    FreeImage(record);
    return false;
  }
  cache_[key] = new (block) ImageData(*record);
  // Nothing draws into a cached picture: its alpha can be summarised once.
  cache_[key]->alpha_summary = AlphaSummary{};
  cache_[key]->alpha_summary.state = AlphaSummary::kPending;
  return true;
}

void PaintModule::FreeImageByName(std::string_view name) {
  std::string text(name);
  text += ".imge";
  auto it = cache_.find(MakeNameHashKey(text));
  if (it == cache_.end()) return;
  ImageData* image = it->second;
  // The entry leaves the map first, so the cache does not point at a dying image. FreeImage then
  // releases the buffers, and the block itself goes back to the pool last.
  cache_.erase(it);
  FreeImage(image);
  pool_.Free(image);
}

bool PaintModule::RefreshFrame(ImageFrame* frame) {
  if (!frame) return false;
  const uint32_t serial = static_cast<uint32_t>(frame->GetSerial());
  if (serial == 0 || serial == kCanvasSerial) return false;
  const uint32_t now = GetLastTick();
  if (now - frame->refresh_time < kRefreshInterval) return false;
  // The time is noted before loading, so an image that fails to load is also tried again only
  // after the interval: a frame stamped at 5000 is turned away at 5999 and looked up again at
  // 6000.
  frame->refresh_time = now;
  const NameHashKey key = frame->GetKey();
  if (ImageData* cached = FindCached(key)) {
    // The frame now points at the cached image, yet the answer is false because nothing was
    // decoded.
    frame->SetImage(cached);
    return false;
  }
  if (!LoadImage(key)) return false;
  ImageData* loaded = FindCached(key);
  if (!loaded) return false;
  frame->SetImage(loaded);
  return true;
}
