#include "platform/images/wmf_decoder.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <string>

namespace plat {
namespace {

// The metafile's inches become pixels as on a Windows screen.
constexpr double kDotsPerInch = 96;

class WmfPlayer {
 public:
  ~WmfPlayer() {
    if (api_) {
      if (open_) wmf_mem_close(api_);
      wmf_api_destroy(api_);
    }
  }
  bool Start(std::string& error) {
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    // Errors come back as results; the library prints nothing.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api_, flags, &options) != wmf_E_None) {
      error = "wmf decoder cannot start";
      return false;
    }
    return true;
  }
  bool Open(const uint8_t* data, size_t size, std::string& error) {
    // The library only reads the buffer it is given.
    if (wmf_mem_open(api_, const_cast<unsigned char*>(data), long(size)) != wmf_E_None) {
      error = "wmf data cannot be read";
      return false;
    }
    open_ = true;
    return true;
  }
  wmfAPI* api() { return api_; }

 private:
  wmfAPI* api_ = nullptr;
  bool open_ = false;
};

// The size the metafile gives itself: its frame in its units per inch, as
// pixels at the screen's 96 per inch; 0 when it has no placeable header.
bool PlaceableSize(const uint8_t* data, size_t size, unsigned* w, unsigned* h) {
  if (size < 22) return false;
  auto u16 = [&](size_t at) { return unsigned(data[at]) | unsigned(data[at + 1]) << 8; };
  auto s16 = [&](size_t at) { return int(int16_t(u16(at))); };
  if (u16(0) != 0xCDD7 || u16(2) != 0x9AC6) return false;
  const int width = s16(10) - s16(6), height = s16(12) - s16(8);
  const unsigned inch = u16(14);
  if (width <= 0 || height <= 0 || inch == 0) return false;
  *w = unsigned((width * kDotsPerInch + inch / 2) / inch);
  *h = unsigned((height * kDotsPerInch + inch / 2) / inch);
  return true;
}

// The library trusts the header's sizes (it sets aside room for the largest
// record the header names before it reads one), so a metafile whose header or
// records claim more bytes than it has is refused before the library sees it.
bool RecordsFit(const uint8_t* data, size_t size, std::string& error) {
  auto u16 = [&](size_t at) { return unsigned(data[at]) | unsigned(data[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  size_t at = size >= 4 && u16(0) == 0xCDD7 && u16(2) == 0x9AC6 ? 22 : 0;
  constexpr size_t kHeaderBytes = 18, kLeastRecordWords = 3;
  if (size < at + kHeaderBytes) {
    error = "wmf header is cut short";
    return false;
  }
  const unsigned type = u16(at), header_words = u16(at + 2), version = u16(at + 4);
  const uint64_t max_record_bytes = uint64_t(u32(at + 12)) * 2;
  if ((type != 1 && type != 2) || header_words != kHeaderBytes / 2 || (version != 0x0100 && version != 0x0300)) {
    error = "wmf header is damaged";
    return false;
  }
  at += kHeaderBytes;
  if (max_record_bytes < kLeastRecordWords * 2 || max_record_bytes > size - at) {
    error = "wmf header names a record of " + std::to_string(max_record_bytes) + " bytes in " +
            std::to_string(size - at) + " bytes of records";
    return false;
  }
  while (size - at >= kLeastRecordWords * 2) {
    const uint64_t record_bytes = uint64_t(u32(at)) * 2;
    if (record_bytes < kLeastRecordWords * 2 || record_bytes > size - at || record_bytes > max_record_bytes) {
      error = "wmf record at byte " + std::to_string(at) + " claims " + std::to_string(record_bytes) + " bytes";
      return false;
    }
    if (u16(at + 4) == 0) return true;  // the end-of-file record
    at += size_t(record_bytes);
  }
  error = "wmf records end without their last record";
  return false;
}

int CollectPng(void* context, char* bytes, int length) {
  if (length > 0) static_cast<std::string*>(context)->append(bytes, size_t(length));
  return length;
}

}  // namespace

bool DecodeWmf(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  if (size > size_t(1) << 30) {
    error = "wmf data is too large";
    return false;
  }
  if (!RecordsFit(data, size, error)) return false;
  std::string png;
  {
    WmfPlayer player;
    if (!player.Start(error) || !player.Open(data, size, error)) return false;
    wmfAPI* api = player.api();
    wmfD_Rect bbox{};
    if (wmf_scan(api, 0, &bbox) != wmf_E_None) {
      error = "wmf data is damaged";
      return false;
    }
    unsigned w = 0, h = 0;
    if (!PlaceableSize(data, size, &w, &h) &&
        wmf_display_size(api, &w, &h, kDotsPerInch, kDotsPerInch) != wmf_E_None)
      w = h = 0;
    if (w == 0 || h == 0 || w > unsigned(kMaxImageSide) || h > unsigned(kMaxImageSide) ||
        uint64_t(w) * h > kMaxImagePixels) {
      error = "wmf size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
      return false;
    }
    // Played into a png the library hands over and frees its own picture of.
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = CollectPng;
    device->width = w;
    device->height = h;
    device->bbox = bbox;
    if (wmf_play(api, 0, &bbox) != wmf_E_None || png.empty()) {
      error = "wmf drawing cannot be played";
      return false;
    }
  }
  if (!DecodeImage(png.data(), png.size(), kImagePng, out, error)) {
    error = "wmf drawing gave no picture: " + error;
    return false;
  }
  return true;
}

}  // namespace plat
