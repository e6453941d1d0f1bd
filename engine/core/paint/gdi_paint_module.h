#pragma once
// The painter the host window creates. The scene is drawn in software into
// two 32-bit back buffers: the background, and the frame, where each frame
// is assembled over the background. Only the dirty rectangles of a render
// list are drawn again: the background is copied into them where no record
// hides it, and records are drawn only within them. The frame is then
// converted to the window's depth into the window bitmap, and the window is
// asked for a paint; message 1034 (sent from the window's WM_PAINT) hands
// the bitmap to the presenter.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/paint/paint_module.h"
#include "engine/core/paint/window_presenter.h"

class GdiPaintModule : public PaintModule {
 public:
  static constexpr int32_t kMaxSide = 16384;
  // More invalid rectangles than this waiting for a paint become their union.
  static constexpr size_t kMaxInvalidRects = 32;
  static constexpr int32_t kDrawModeParam = 18;

  // Without a presenter the screen's own (ScreenPresenter) is used.
  explicit GdiPaintModule(std::unique_ptr<WindowPresenter> presenter = nullptr);
  ~GdiPaintModule() override;

  // Writes "GDI PaintModule Load!" to the run log on success; sets the
  // engine's integer parameter 18 to 1 either way.
  int Initial() override;
  void Release() override;
  // 1034: Present(w); w is the window to show the bitmap in, 0 for the
  // engine's host window.
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;

  // Sizes of 0 leave no buffers; sides above kMaxSide are refused.
  void SetScreenSize(int32_t width, int32_t height) override;
  // Takes the list over and frees it.
  void Render(RenderList* list) override;
  void DrawRecord(::DrawRecord* record, ImageFrame* frame) override;
  [[nodiscard]] bool LoadImage(const NameHashKey& key) override;
  void DrawToBackground(const ImageDesc& desc, int32_t x, int32_t y, int32_t width, int32_t height,
                        double angle) override;
  PaintModule* FillBackground(uint32_t colour) override;
  void GetTarget(BlitTarget* out) override;
  void CopyImage(ImageData* destination, const ImageData* source) override;
  void FreeImage(ImageData* record) override;

  virtual void Blit(::DrawRecord* record, ImageFrame* frame);
  // Copies the bitmap to `window` (0: the host window). For the host window
  // only what was invalidated since the last paint travels, or everything
  // when nothing was (a paint the window asked for by itself).
  virtual void Present(uintptr_t window);
  // The finished frame into the window bitmap at the display depth; a depth
  // other than 32, 24 or 16 reports error 1006 and leaves the bitmap as it was.
  // At 32 bits the frame buffer itself is the bitmap.
  [[nodiscard]] virtual bool Upload();
  // The same for the rectangles (inside the screen) that changed since the
  // last upload; the rest of the bitmap already matches the frame.
  [[nodiscard]] bool UploadRects(const Rect* rects, size_t count);

  void MakeBlitParams(BlitPlacement* out, const ::DrawRecord& record) const;
  void ClipToScreen(Rect* rect) const;
  // Clips `rect` to the screen in place and copies it from `from` to `to`.
  void CopyRect(Rect* rect, const uint32_t* from, uint32_t* to) const;

  // The buffers, width x height pixels of B, G, R, A each.
  const uint32_t* Background() const { return background_.data(); }
  const uint32_t* FrameBuffer() const { return frame_.data(); }
  // The last upload's bytes at depth 24 or 16, rows back to back.
  const std::vector<uint8_t>& ConversionBuffer() const { return conversion_; }
  // What the window's pixels hold after the last upload, as B, G, R, A words.
  const uint32_t* WindowBitmap() const;
  const std::vector<Rect>& InvalidRects() const { return invalid_; }
  WindowPresenter& Presenter() { return *presenter_; }

 protected:
  int ReadDisplayDepth() override { return presenter_->GetDepth(); }

 private:
  void FreeBuffers();
  void Invalidate(const Rect& rect);
  // Where on the screen the record is sure to replace what lies below it
  // with pixels of its own that do not depend on what was there (only on
  // whether it was empty when `onto_filled`: the alpha rule copies onto
  // empty pixels), as up to two rectangles (empty ones where there is less).
  void CoverOf(const ::DrawRecord& record, const BlitPlacement& placement, bool onto_filled, Rect out[2]) const;
  // Whether drawing the record may leave a pixel with alpha 0 over one that
  // had more.
  static bool MayClearAlpha(const ::DrawRecord& record);
  // For each record of the list, the pieces it is drawn in: the dirty
  // pieces less what records above cover there; and the pieces the
  // background is copied into.
  void CullOverdraw(::DrawRecord* first);
  // `count` pixels of the bitmap from `first` on, from `bytes` at `depth` bits
  // (24 or 16).
  void SetBitmapBits(const uint8_t* bytes, int depth, size_t first, size_t count);

  std::unique_ptr<WindowPresenter> presenter_;
  std::vector<uint32_t> background_;
  std::vector<uint32_t> frame_;
  std::vector<uint8_t> conversion_;  // at 24 and 16 bits only
  std::vector<uint32_t> bitmap_;      // at depths other than 32
  std::vector<Rect> invalid_;
  // During a render: the dirty rectangles, made disjoint, that records are
  // clipped to.
  std::vector<Rect> clip_pieces_;
  bool clip_to_pieces_ = false;
  // Per record of the list being drawn, in order: its own pieces where
  // culled_ says so, else all of clip_pieces_.
  std::vector<std::vector<Rect>> record_pieces_;
  std::vector<const ::DrawRecord*> record_order_;
  std::vector<BlitPlacement> placements_;
  std::vector<uint8_t> culled_;
  // Per record: every pixel it may land on is filled (see frame_filled_).
  std::vector<uint8_t> onto_filled_;
  std::vector<Rect> background_pieces_;
  // The covers there are, in the records' order, with the record each is of.
  std::vector<Rect> covers_, hides_background_;
  std::vector<uint32_t> cover_owner_;
  std::vector<uint8_t> cover_dependent_;
  // The covers' edges apart, and room for the covers a record meets.
  std::vector<int32_t> edge_left_, edge_top_, edge_right_, edge_bottom_;
  std::vector<uint8_t> meets_;
  std::vector<uint32_t> hit_;
  size_t drawing_ = 0;
  // Every pixel of the background has alpha above 0, as after FillBackground.
  bool background_filled_ = false;
  // The same of the frame; and whether the render being drawn keeps drawn
  // pixels filled (the background is, and no record may clear one).
  bool frame_filled_ = false;
  bool keeps_filled_ = false;
};
