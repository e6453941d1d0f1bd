#pragma once
// Engine module 1003, the painter's abstract half. It owns the cache of
// decoded images: a picture is asked for by its resource name, found under
// the key of the name followed by ".imge", decoded on first use from the
// bytes ResourceModule holds (the platform decoder, or the engine's own pps
// decoder) and handed out as ImageDesc references. Serials tell a reference
// made before its image was freed from one of the image cached now. The
// drawing itself belongs to the concrete painter.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "engine/core/modules/engine_module.h"
#include "engine/core/resources/image_data.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/util/name_hash.h"
#include "engine/core/paint/render_list.h"
#include "engine/core/blit/soft_blitter.h"

namespace plat {
struct DecodedImage;
}

// Fills the zeroed `out` from a decoded picture of the decoder's `format`:
// 1, or 0 (a log line) when its sizes or palette do not hold together.
int ImageDataFromDecoded(const plat::DecodedImage& d, int format, ImageData* out);

class ResourceModule;

class PaintModule : public EngineModule {
 public:
  static constexpr uint32_t kMaxQueue = 999999;
  static constexpr uint32_t kPoolBlocks = 64;
  // Serials 0 and 1 name no cached image (1 is a canvas's own surface).
  static constexpr uint32_t kCanvasSerial = 1;
  static constexpr uint32_t kRefreshInterval = 1000;  // ms between two refreshes of a stale frame
  static constexpr double kIdleRate = 999.99;         // frame rate of a run in the same millisecond

  PaintModule() = default;
  ~PaintModule() override;

  // Fails without ResourceModule.
  int Initial() override;
  void Release() override;
  int Run() override;
  // Frames come by message; between them the painter waits for nothing.
  uint32_t IdleFor(uint32_t /*now*/) const override { return HasMessages() ? 0 : kNoDeadline; }
  uint32_t GetID() const override { return kPaintModuleId; }
  const char* GetName() const override { return "PaintModule"; }
  // 1033: w is a RenderList, which the painter then owns. 1035: w is an
  // ImageData made with new, outside the cache; its buffers and the record
  // are freed. Answers 0 for every message.
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetMaxQueue() const override { return kMaxQueue; }

  // Runs per second, averaged over about the last 100 runs; 0 before the first.
  virtual double GetFPS();
  virtual void SetScreenSize(int32_t width, int32_t height) = 0;
  virtual void Render(RenderList* list) = 0;
  virtual void DrawRecord(::DrawRecord* record, ImageFrame* frame) = 0;
  // The descriptor of `name` (without ".imge"), frame as the signed remainder
  // by the frame count; all zeros when the image cannot be found or decoded.
  virtual ImageDesc* GetImage(ImageDesc* out, std::string_view name, int32_t frame);
  // `name` is the full resource name ("card.imge"); loaded on a miss.
  virtual ImageData* GetImageData(std::string_view name);
  // Decodes the resource of `key` and caches it.
  [[nodiscard]] virtual bool LoadImage(const NameHashKey& key) = 0;
  virtual bool LoadImageByText(std::string_view name);
  // Caches a deep copy of the descriptor's image under name + ".imge".
  virtual void AddImageCopy(std::string_view name, const ImageDesc& desc);
  virtual void DrawToBackground(const ImageDesc& desc, int32_t x, int32_t y, int32_t width, int32_t height,
                                double angle) = 0;
  // `colour` is 0x00BBGGRR.
  virtual PaintModule* FillBackground(uint32_t colour) = 0;
  virtual void GetTarget(BlitTarget* out) = 0;
  virtual int32_t GetScreenWidth() { return width_; }
  virtual int32_t GetScreenHeight() { return height_; }
  // 1 when decoded into the zeroed `out` (whose buffers then belong to the
  // caller); 0 for a kind without decoder or bytes the decoder refuses.
  [[nodiscard]] virtual int DecodeImage(const uint8_t* bytes, size_t size, uint32_t kind, ImageData* out);
  // The decoder's result; 0 for null bytes or a file that carries the
  // 32-byte block instead of a palette (nothing is left in `out` then).
  virtual uint32_t DecodePps(const uint8_t* bytes, size_t size, ImageData* out);
  virtual void CopyImage(ImageData* destination, const ImageData* source) = 0;
  virtual uint32_t GetLastSerial() { return serial_; }
  // Gives the record the next serial and caches it under `key`; the cache
  // then owns its buffers. When `key` is already cached the cached image
  // stays and the record's buffers are freed. True when the record entered.
  virtual bool AddImage(const NameHashKey& key, ImageData* record);
  // `name` without ".imge".
  virtual void FreeImageByName(std::string_view name);
  // For a frame that is not current: true only when its image had to be
  // decoded again and the frame now points at it.
  virtual bool RefreshFrame(ImageFrame* frame);
  virtual void FreeImage(ImageData* record) = 0;

  int GetDisplayDepth() const { return display_depth_; }
  size_t CachedCount() const { return cache_.size(); }
  // The cached image of `key`, or null; never loads.
  ImageData* FindCached(const NameHashKey& key) const;

 protected:
  // Bits per pixel of the main window, read once at Initial.
  virtual int ReadDisplayDepth() { return 32; }
  ResourceModule* Resources() const { return resources_; }

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t view_centre_x_ = 0;
  int32_t view_centre_y_ = 0;

 private:
  int display_depth_ = 32;
  ResourceModule* resources_ = nullptr;
  uint32_t previous_tick_ = 0;
  double rate_sum_ = 0;
  uint32_t run_count_ = 0;
  uint32_t serial_ = 1;
  std::map<NameHashKey, ImageData*, NameHashKeyOrder> cache_;
  MemoryPool pool_;
};

