#include "platform/images/mng_decoder.h"

#include <cstdio>  // libmng's headers need FILE

#include <libmng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {
namespace {

struct MngPlayback {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t read = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> canvas;  // B, G, R, A
  std::vector<uint8_t> frames;
  std::vector<uint32_t> delays_ms;
  uint32_t tick = 0;
  uint32_t wait_ms = 0;
  bool drawn = false;  // the canvas changed since the last frame was taken
  int ends = 0;  // how often the stream's end was read
  size_t frames_at_end = 0;
  bool full = false;  // as many frames as an image may have
  std::string error;
};

constexpr int kMaxStreamEnds = 64;

MngPlayback& Of(mng_handle h) { return *static_cast<MngPlayback*>(mng_get_userdata(h)); }

// libmng expects zeroed blocks.
mng_ptr MNG_DECL Alloc(mng_size_t n) { return std::calloc(1, n); }
void MNG_DECL Free(mng_ptr p, mng_size_t) { std::free(p); }
mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL ReadData(mng_handle h, mng_ptr buf, mng_uint32 len, mng_uint32p got) {
  MngPlayback& p = Of(h);
  const size_t n = std::min<size_t>(len, p.size - p.read);
  std::memcpy(buf, p.data + p.read, n);
  p.read += n;
  *got = static_cast<mng_uint32>(n);
  return MNG_TRUE;
}

mng_bool MNG_DECL ProcessHeader(mng_handle h, mng_uint32 width, mng_uint32 height) {
  MngPlayback& p = Of(h);
  if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide) ||
      uint64_t(width) * height > kMaxImagePixels) {
    p.error = "mng size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
    return MNG_FALSE;
  }
  p.width = int(width);
  p.height = int(height);
  p.canvas.assign(size_t(width) * height * 4, 0);
  return mng_set_canvasstyle(h, MNG_CANVAS_BGRA8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

mng_ptr MNG_DECL CanvasLine(mng_handle h, mng_uint32 line) {
  MngPlayback& p = Of(h);
  if (line >= uint32_t(p.height)) return nullptr;
  return p.canvas.data() + size_t(line) * size_t(p.width) * 4;
}

mng_bool MNG_DECL Refresh(mng_handle h, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
  Of(h).drawn = true;
  return MNG_TRUE;
}

// The clock moves only by the waits asked for: the animation runs as fast as
// it can be read, with each frame's own time.
mng_uint32 MNG_DECL TickCount(mng_handle h) { return Of(h).tick; }

mng_bool MNG_DECL SetTimer(mng_handle h, mng_uint32 ms) {
  Of(h).wait_ms = ms;
  return MNG_TRUE;
}

// The stream is read ahead of what is shown: its last pictures still come
// after this, then a looping animation starts again.
mng_bool MNG_DECL StreamEnd(mng_handle h, mng_uint32, mng_uint32) {
  MngPlayback& p = Of(h);
  // The playback stops at the first picture after the end: a stream that
  // comes to its end again and again draws none, and libmng would repeat it
  // as often as the stream says (billions of times) within one call.
  if (++p.ends > kMaxStreamEnds) {
    p.error = "mng data repeats without a picture";
    return MNG_FALSE;
  }
  if (p.ends == 1) p.frames_at_end = p.delays_ms.size();
  return MNG_TRUE;
}

mng_bool MNG_DECL ErrorProc(mng_handle h, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32,
                            mng_pchar text) {
  MngPlayback& p = Of(h);
  if (p.error.empty()) p.error = "mng error " + std::to_string(code) + (text ? std::string(": ") + text : "");
  return MNG_FALSE;
}

// The picture on the canvas becomes a frame, or a wait without a new
// picture lengthens the last one.
void TakeFrame(MngPlayback& p, uint32_t ms) {
  if (!p.drawn && !p.delays_ms.empty()) {
    p.delays_ms.back() += ms;
    return;
  }
  if (p.delays_ms.size() >= size_t(kMaxImageFrames) ||
      uint64_t(p.delays_ms.size() + 1) * uint64_t(p.width) * uint64_t(p.height) > kMaxImagePixels) {
    p.full = true;
    return;
  }
  p.frames.insert(p.frames.end(), p.canvas.begin(), p.canvas.end());
  p.delays_ms.push_back(ms);
  p.drawn = false;
}

}  // namespace

bool DecodeMng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  MngPlayback p;
  p.data = data;
  p.size = size;
  mng_handle h = mng_initialize(&p, Alloc, Free, MNG_NULL);
  if (!h) {
    error = "mng decoder cannot start";
    return false;
  }
  mng_setcb_openstream(h, OpenStream);
  mng_setcb_closestream(h, CloseStream);
  mng_setcb_readdata(h, ReadData);
  mng_setcb_processheader(h, ProcessHeader);
  mng_setcb_getcanvasline(h, CanvasLine);
  mng_setcb_refresh(h, Refresh);
  mng_setcb_gettickcount(h, TickCount);
  mng_setcb_settimer(h, SetTimer);
  mng_setcb_processmend(h, StreamEnd);
  mng_setcb_errorproc(h, ErrorProc);

  mng_retcode rc = mng_readdisplay(h);
  while (rc == MNG_NEEDTIMERWAIT && !p.full) {
    // A new picture after the last ones of the stream: the animation is
    // playing again from its start.
    if (p.ends > 0 && p.drawn && p.delays_ms.size() > p.frames_at_end) break;
    TakeFrame(p, p.wait_ms);
    p.tick += p.wait_ms;
    rc = mng_display_resume(h);
  }
  bool ok = true;
  if (rc != MNG_NEEDTIMERWAIT && rc != MNG_NOERROR) {
    ok = false;
    if (p.error.empty()) p.error = "mng data is damaged (code " + std::to_string(rc) + ")";
  } else if (p.width == 0) {
    ok = false;
    p.error = "mng data has no picture";
  } else if (rc == MNG_NOERROR && (p.drawn || p.delays_ms.empty())) {
    TakeFrame(p, 0);
  }
  mng_cleanup(&h);
  if (!ok) {
    error = p.error.empty() ? "mng data is damaged" : p.error;
    return false;
  }
  out.width = p.width;
  out.height = p.height;
  out.frame_count = int(p.delays_ms.size());
  out.alpha_valid = true;
  out.pixels = std::move(p.frames);
  for (uint32_t ms : p.delays_ms) out.delays.push_back(uint16_t(std::min<uint32_t>((ms + 5) / 10, 65535)));
  return true;
}

}  // namespace plat
