/*
 * Decodes a four-component jpg into opaque B, G, R, A pixels. DecodeCmykJpeg checks the header,
 * sets up libjpeg inside a CmykJob and calls Run, which holds the setjmp point. A libjpeg error
 * during Run comes back there through OnError and turns into a false result, with its message left
 * in the trap.
 */
#include "platform/images/cmyk_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "platform/images/image_header.h"

namespace plat {

namespace {

// `mgr` must stay the first member: OnError casts libjpeg's pointer to it back to the whole trap.
struct ErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit never returns, and its default ends the process; this one
// stores the message and jumps.
void OnError(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  trap->mgr.format_message(info, trap->text);
  std::longjmp(trap->jump, 1);
}

// Drops warnings and trace messages, so a file that only causes warnings still decodes.
void Quiet(j_common_ptr, int) {}

// Everything libjpeg may jump over lives outside the function that calls
// setjmp, so no destructor is skipped.
struct CmykJob {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  std::vector<uint8_t> row;
  bool inverted = false;
};

bool Run(CmykJob& job, const uint8_t* data, size_t size, DecodedImage& out) {
  jpeg_decompress_struct& info = job.info;
  if (setjmp(job.trap.jump)) return false;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.num_components != 4) {
    std::snprintf(job.trap.text, sizeof job.trap.text, "%d components where 4 were expected", info.num_components);
    return false;
  }
  info.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&info);
  job.inverted = info.saw_Adobe_marker;
  const size_t w = info.output_width;
  job.row.resize(w * 4);
  out.pixels.resize(w * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which advances output_scanline.
    const size_t y = info.output_scanline;
    JSAMPROW rows[1] = {job.row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* dst = out.pixels.data() + y * w * 4;
    for (size_t x = 0; x < w; ++x) {
      unsigned c = job.row[x * 4], m = job.row[x * 4 + 1], yl = job.row[x * 4 + 2], k = job.row[x * 4 + 3];
      // From here on 255 means no ink. Without a marker, m = 55 and k = 55 become 200 each, and
      // (200 * 200 + 127) / 255 gives 157; the 127 rounds to nearest.
      if (!job.inverted) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
      // Inverted inks: the colour is what each ink and the black let through.
      dst[x * 4] = uint8_t((yl * k + 127) / 255);
      dst[x * 4 + 1] = uint8_t((m * k + 127) / 255);
      dst[x * 4 + 2] = uint8_t((c * k + 127) / 255);
      dst[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  return true;
}

}  // namespace

bool DecodeCmykJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  out = DecodedImage{};
  ImageHeader header;
  if (!ReadImageHeader(data, size, kImageJpg, header, error)) return false;
  CmykJob job;
  job.info.err = jpeg_std_error(&job.trap.mgr);
  job.trap.mgr.error_exit = OnError;
  job.trap.mgr.emit_message = Quiet;
  job.trap.text[0] = 0;
  jpeg_create_decompress(&job.info);
  const bool ok = Run(job, data, size, out);
  jpeg_destroy_decompress(&job.info);
  if (!ok) {
    // Run may have sized and partly filled the pixels before it failed.
    out = DecodedImage{};
    error = std::string("jpg decoding failed: ") + (job.trap.text[0] ? job.trap.text : "bad data");
    return false;
  }
  out.frame_count = 1;
  out.delays = {0};
  return true;
}

}  // namespace plat
