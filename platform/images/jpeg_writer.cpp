/*
 * Turns a picture in memory into JPEG bytes through libjpeg, one row at a time. The public
 * functions choose a row filler for their pixel layout and hand it to Encode, which checks the
 * size, owns the WriteJob and cleans up. Run makes the libjpeg calls in their required order and
 * has the filler load job.row before each scanline is written. A libjpeg error leaves Run by a
 * long jump, so everything that needs releasing sits in the WriteJob, outside Run.
 */
#include "platform/images/jpeg_writer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "platform/files/files.h"

namespace plat {

namespace {

constexpr int kMaxSide = 16384;

struct WriteTrap {
  // Must stay the first member: OnWriteError casts libjpeg's pointer to mgr back to the whole
  // WriteTrap.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void OnWriteError(j_common_ptr info) {
  auto* trap = reinterpret_cast<WriteTrap*>(info->err);
  trap->mgr.format_message(info, trap->text);
  // libjpeg does not expect error_exit to return, so control goes back to the setjmp in Run, with
  // the message already saved in text.
  std::longjmp(trap->jump, 1);
}

// What libjpeg may jump over lives outside the function that calls setjmp.
struct WriteJob {
  jpeg_compress_struct info{};
  WriteTrap trap;
  std::vector<uint8_t> row;
  // Null with size 0 makes jpeg_mem_dest allocate the memory itself; Encode releases it with
  // std::free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Fills job.row with picture row y (top-down).
using RowFiller = void (*)(WriteJob& job, const void* source, int width, int height, int y);

void FillFromWords(WriteJob& job, const void* source, int width, int /*height*/, int y) {
  const uint32_t* src = static_cast<const uint32_t*>(source) + size_t(y) * size_t(width);
  for (int x = 0; x < width; ++x) {
    job.row[size_t(x) * 3] = static_cast<uint8_t>(src[x] >> 16);
    job.row[size_t(x) * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
    job.row[size_t(x) * 3 + 2] = static_cast<uint8_t>(src[x]);
  }
}

void FillFromRgb(WriteJob& job, const void* source, int width, int /*height*/, int y) {
  const auto* src = static_cast<const uint8_t*>(source) + size_t(y) * size_t(width) * 3;
  std::copy(src, src + size_t(width) * 3, job.row.begin());
}

void FillFromRgbBottomUp(WriteJob& job, const void* source, int width, int height, int y) {
  // With height 3, picture row 0 is read from memory row 2.
  FillFromRgb(job, source, width, height, height - 1 - y);
}

bool Run(WriteJob& job, const void* pixels, RowFiller fill, int width, int height, int quality) {
  jpeg_compress_struct& info = job.info;
  // Reached a second time, with a nonzero value, when OnWriteError jumps. Keep objects with
  // destructors out of this function, as the jump would skip them.
  if (setjmp(job.trap.jump)) return false;
  // Made here, so that even its own failure comes back through the trap.
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &job.buffer, &job.size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    fill(job, pixels, width, height, static_cast<int>(info.next_scanline));
    JSAMPROW row = job.row.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

bool Encode(const void* pixels, RowFiller fill, int width, int height, int quality, std::string* out,
            std::string* error) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    if (error) *error = "no picture to encode";
    return false;
  }
  WriteJob job;
  job.row.resize(size_t(width) * 3);
  job.info.err = jpeg_std_error(&job.trap.mgr);
  job.trap.mgr.error_exit = OnWriteError;
  job.trap.text[0] = '\0';
  const bool ok = Run(job, pixels, fill, width, height, std::clamp(quality, 1, 100));
  // Needed after success and failure alike. It leaves the output buffer alone, so the bytes can
  // still be copied below.
  jpeg_destroy_compress(&job.info);
  if (ok && out) out->assign(reinterpret_cast<const char*>(job.buffer), job.size);
  if (!ok && error) *error = job.trap.text;
  std::free(job.buffer);
  return ok;
}

}  // namespace

bool EncodeJpeg(const uint32_t* pixels, int width, int height, int quality, std::string* out, std::string* error) {
  return Encode(pixels, FillFromWords, width, height, quality, out, error);
}

bool EncodeRgbJpeg(const uint8_t* rgb, int width, int height, bool bottom_up, int quality, std::string* out,
                   std::string* error) {
  return Encode(rgb, bottom_up ? FillFromRgbBottomUp : FillFromRgb, width, height, quality, out, error);
}

bool SaveJpeg(std::string_view path, const uint32_t* pixels, int width, int height, int quality) {
  std::string bytes;
  // A failed encode stops before the file is touched.
  return EncodeJpeg(pixels, width, height, quality, &bytes, nullptr) && WriteWholeFile(path, bytes);
}

}  // namespace plat
