/*
 * Serves pixels, alpha, delays and frame changes to the objects that draw a picture, and copies,
 * extracts and frees the pictures themselves. ImageFrame reads pixels through PixelOffset, which
 * turns frame coordinates into a byte offset or -1, so a caller picks the pixel size first and
 * tests the result before reading. A pixel takes 4 bytes in a grid or a picture without a palette,
 * 2 for index and alpha, and 1 for a bare index. The chosen frame is kept in the reference, while
 * the change flag lies in the shared ImageData and is seen by other references to it.
 */
#include "engine/core/resources/image_data.h"

#include <cstring>

namespace {

bool HasPalette(const ImageData& image) { return (image.flags & IMAGE_PALETTE) != 0; }

// The block flag is tested first because it changes what the palette field holds, whatever
// palette_count says. A plain palette of 256 entries gives 768 bytes.
uint32_t PaletteBytes(const ImageData& image) {
  if (image.flags & IMAGE_PPS_BLOCK) return kPpsBlockSize;
  if (image.flags & IMAGE_PALETTE) return image.palette_count * 3u;
  return 0;
}

// Copies raw bytes, so T must be trivially copyable. An empty or null source gives null, which
// FreeImageData can pass to delete[] without harm.
template <class T>
T* CopyBuffer(const T* source, size_t count) {
  if (!source || count == 0) return nullptr;
  T* copy = new T[count];
  std::memcpy(copy, source, count * sizeof(T));
  return copy;
}

}  // namespace

// Dereferences the image at once, so callers must have ruled out a null one.
int64_t ImageFrame::PixelOffset(int32_t x, int32_t y, uint32_t bytes_per_pixel) const {
  const ImageData& image = *desc_.image;
  if (!image.pixels || image.frame_count == 0) return -1;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return -1;
  // A negative or too large frame number picks a frame by its remainder; the
  // stored number itself is left as it was set.
  uint32_t f = WrapFrameIndex(desc_.frame, image.frame_count);
  int64_t w = image.width, h = image.height, index;
  if (image.frames_per_row > 1) {
    int64_t n = image.frames_per_row;
    // In a grid, one pixel row spans all n columns. With 10x10 frames, 4 per row, pixel (2, 3) of
    // frame 6 lies in grid row 1, column 2: (1 * 10 + 3) * 40 + 2 * 10 + 2 = 542.
    index = ((f / n) * h + y) * (w * n) + (f % n) * w + x;
  } else {
    // Frames stacked one below the other: the same pixel of frame 6 has index (6 * 10 + 3) * 10 +
    // 2 = 632.
    index = (int64_t(f) * h + y) * w + x;
  }
  int64_t offset = index * bytes_per_pixel;
  // The pixel's last byte must fit too, as the buffer may be shorter than the sizes and frame
  // count suggest.
  if (offset + bytes_per_pixel > image.byte_size) return -1;
  return offset;
}

bool ImageFrame::HitTest(int32_t x, int32_t y) {
  ImageData* image = desc_.image;
  if (!image || x < 0 || y < 0 || x >= desc_.width || y >= desc_.height) return false;
  // From here on the coordinates are relative to the whole frame. PixelOffset checks them again,
  // so a sub-rectangle reaching past the picture misses there.
  int32_t X = desc_.left + x, Y = desc_.top + y;
  if (IsGrid() || !HasPalette(*image)) {
    int64_t p = PixelOffset(X, Y, 4);
    return p >= 0 && image->pixels[p + 3] != 0;
  }
  if (image->flags & IMAGE_ALPHA) {
    int64_t p = PixelOffset(X, Y, 2);
    // An indexed pixel with alpha must pass both tests: its index is not the colour key and its
    // alpha is not 0.
    return p >= 0 && image->pixels[p] != image->color_key && image->pixels[p + 1] != 0;
  }
  int64_t p = PixelOffset(X, Y, 1);
  // With kNoColorKeyIndex (256) as the key no byte can match it, so each pixel inside counts as a
  // hit.
  return p >= 0 && image->pixels[p] != image->color_key;
}

// FreeImageData sets the record's serial back to 0, so a reference holding another serial stops
// being current even though its pointer is unchanged.
bool ImageFrame::IsCurrent() { return desc_.image && desc_.serial == desc_.image->serial; }

void ImageFrame::MarkChanged() {
  if (desc_.image) desc_.image->flags |= IMAGE_CHANGED;
}

void ImageFrame::ClearChanged() {
  if (desc_.image) desc_.image->flags &= ~uint32_t(IMAGE_CHANGED);
}

uint32_t ImageFrame::GetColorKey() { return desc_.image ? desc_.image->color_key : kNoColor; }

uint32_t ImageFrame::GetFrameDelay(int32_t frame) {
  ImageData* image = desc_.image;
  if (!image || !image->delays || !(image->flags & IMAGE_DELAYS) || image->frame_count == 0) return 0;
  // The frame number wraps in both directions: -1 in a picture of 4 frames reads delay 3.
  return image->delays[WrapFrameIndex(frame, image->frame_count)];
}

uint32_t ImageFrame::GetTotalDelay() {
  ImageData* image = desc_.image;
  if (!image || !image->delays || !(image->flags & IMAGE_DELAYS)) return 0;
  uint32_t total = 0;
  for (uint32_t i = 0; i < image->frame_count; ++i) total += image->delays[i];
  return total;
}

int32_t ImageFrame::GetSliceX() { return desc_.image ? desc_.image->slice_x : 0; }
int32_t ImageFrame::GetSliceY() { return desc_.image ? desc_.image->slice_y : 0; }

// The result has red in the lowest byte for both pixel kinds. 0 stands for black as well as for no
// answer, so callers cannot tell the two apart.
uint32_t ImageFrame::GetColorAt(int32_t x, int32_t y) {
  ImageData* image = desc_.image;
  if (!image) return 0;
  if (IsGrid() || !HasPalette(*image)) {
    int64_t p = PixelOffset(x, y, 4);
    if (p < 0) return 0;
    const uint8_t* px = image->pixels + p;
    // Direct pixels hold blue first, the reverse of a palette entry: bytes 0x30, 0x20, 0x10 give
    // 0x302010.
    return px[2] | px[1] << 8 | uint32_t(px[0]) << 16;
  }
  int64_t p = PixelOffset(x, y, (image->flags & IMAGE_ALPHA) ? 2 : 1);
  if (p < 0) return 0;
  uint32_t index = image->pixels[p];
  // The 32-byte block of a pps file is no palette.
  if (!image->palette || (image->flags & IMAGE_PPS_BLOCK) || index >= image->palette_count) return 0;
  const uint8_t* rgb = image->palette + index * 3;
  return rgb[0] | rgb[1] << 8 | uint32_t(rgb[2]) << 16;
}

// A stored alpha is returned as it is; the colour key decides only for indexed pixels without
// alpha, which are either 0 or 255.
uint8_t ImageFrame::GetAlphaAt(int32_t x, int32_t y) {
  ImageData* image = desc_.image;
  if (!image) return 0;
  if (IsGrid() || !HasPalette(*image)) {
    int64_t p = PixelOffset(x, y, 4);
    return p < 0 ? 0 : image->pixels[p + 3];
  }
  if (image->flags & IMAGE_ALPHA) {
    int64_t p = PixelOffset(x, y, 2);
    return p < 0 ? 0 : image->pixels[p + 1];
  }
  int64_t p = PixelOffset(x, y, 1);
  if (p < 0) return 0;
  return image->pixels[p] == image->color_key ? 0 : 255;
}

uint32_t ImageFrame::GetFrameCount() { return desc_.image ? desc_.image->frame_count : 0; }

uint32_t ImageFrame::SetFrame(int32_t frame) {
  ImageData* image = desc_.image;
  if (!image || image->frame_count < 2) return 0;
  // The % operator keeps the sign: of 4 frames, 5 is stored as 1 but -1 stays -1, which the
  // readers wrap to 3.
  int32_t index = frame % static_cast<int32_t>(image->frame_count);
  if (index != desc_.frame) image->flags |= IMAGE_CHANGED;
  desc_.frame = index;
  return GetFrameDelay(index);
}

// Unlike SetFrame this leaves IMAGE_CHANGED alone, so a caller that depends on the flag has to
// call MarkChanged.
uint32_t ImageFrame::NextFrame() {
  ImageData* image = desc_.image;
  if (!image || image->frame_count < 2) return 0;
  desc_.frame = (desc_.frame + 1) % static_cast<int32_t>(image->frame_count);
  return GetFrameDelay(desc_.frame);
}

// Finds the frame due at `time`, counting from frame `start`. With delays 100, 50, 100, start 1
// and time 320, the time wraps to 70; frame 1 ends at 50 and frame 2 at 150, so frame 2 is set and
// its delay 100 returned. When the frame does not change, the return value is `start` instead of a
// delay.
uint32_t ImageFrame::AdvanceByTime(uint32_t time, int32_t start) {
  ImageData* image = desc_.image;
  if (!image || image->frame_count <= 1) return static_cast<uint32_t>(start);
  uint32_t total = GetTotalDelay();
  // Guards the remainder against division by zero. With a total of 0 no frame satisfies the test
  // below and `start` comes back.
  if (total != 0) time %= total;
  uint32_t acc = 0;
  for (uint32_t k = 0; k < image->frame_count; ++k) {
    uint32_t f = WrapFrameIndex(int64_t(k) + start, image->frame_count);
    acc += GetFrameDelay(static_cast<int32_t>(f));
    if (time < acc) {
      if (static_cast<int32_t>(f) == desc_.frame) return static_cast<uint32_t>(start);
      return SetFrame(static_cast<int32_t>(f));
    }
  }
  return static_cast<uint32_t>(start);
}

// The old contents of `out` are overwritten without being freed; the new pixels belong to the
// caller, who releases them with FreeImageData.
ImageData* ExtractImageFrame(ImageData* out, const ImageData* source, int32_t frame) {
  if (!out || !source) return out;
  ImageData result;
  result.width = source->width;
  result.height = source->height;
  result.color_key = source->color_key;
  result.slice_x = source->slice_x;
  result.slice_y = source->slice_y;
  // The delays are not carried over, so their flag must go as well.
  result.flags = source->flags & ~uint32_t(IMAGE_DELAYS);
  result.frame_count = 1;
  result.frames_per_row = 1;
  size_t w = source->width, h = source->height;
  size_t row_bytes = w * 4;
  result.byte_size = static_cast<uint32_t>(row_bytes * h);
  // The trailing () zeroes the buffer, which is what makes rows that are not copied black.
  result.pixels = result.byte_size ? new uint8_t[result.byte_size]() : nullptr;
  if (source->pixels && source->frame_count > 0 && result.pixels) {
    uint32_t f = WrapFrameIndex(frame, source->frame_count);
    size_t n = source->frames_per_row > 1 ? static_cast<size_t>(source->frames_per_row) : 1;
    size_t column = f % n, row = f / n;
    size_t stride = row_bytes * n;
    for (size_t y = 0; y < h; ++y) {
      // With 10x10 frames, 4 per row, frame 6 starts at 10 * 160 + 2 * 40 = 1680.
      size_t from = (row * h + y) * stride + column * row_bytes;
      // A record shorter than its sizes say gives black rows, not a read past it.
      if (from + row_bytes > source->byte_size) break;
      std::memcpy(result.pixels + y * row_bytes, source->pixels + from, row_bytes);
    }
  }
  *out = result;
  return out;
}

// Frees the buffers but not the record itself. Resetting the record makes a second call harmless,
// since the pointers are then null.
void FreeImageData(ImageData* image) {
  if (!image) return;
  delete[] image->delays;
  delete[] image->palette;
  delete[] image->pixels;
  *image = ImageData{};
}

// The destination must be an initialised record, as its buffers are freed first. For the same
// reason it must not share buffers with the source.
void CopyImageData(const ImageData* source, ImageData* destination, bool copy_pixels) {
  if (!source || !destination || source == destination) return;
  FreeImageData(destination);
  // This also copies the source's pointers; each of the three is replaced below, so that the
  // records do not end up owning the same memory.
  ImageData copy = *source;
  copy.delays = (source->flags & IMAGE_DELAYS) ? CopyBuffer(source->delays, source->frame_count) : nullptr;
  copy.palette = CopyBuffer(source->palette, PaletteBytes(*source));
  if (copy_pixels) {
    copy.pixels = CopyBuffer(source->pixels, source->byte_size);
  } else {
    copy.pixels = nullptr;
    // byte_size has to follow the pixels to zero, because readers check offsets against it.
    copy.byte_size = 0;
  }
  copy.frames_per_row = 1;
  copy.cache_time = 0;
  copy.reserved3 = 0;
  // The copy's pixels are its holder's to change.
  copy.alpha_summary = AlphaSummary{};
  *destination = copy;
}
