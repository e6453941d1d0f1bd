#include "engine/core/paint/gdi_paint_module.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/blit/alpha_summary.h"
#include "engine/core/util/engine_log.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/screen_presenter.h"

namespace {

uint8_t* Bytes(std::vector<uint32_t>& pixels) { return reinterpret_cast<uint8_t*>(pixels.data()); }

// Widens a channel of `bits` to 8 bits the way a display of that depth shows it.
uint32_t Widen(uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

// IntersectRects where it runs for every piece and cover: inlined.
inline Rect Overlap(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return r.left < r.right && r.top < r.bottom ? r : Rect{};
}

// What `cover` leaves of `r`, as up to four rectangles appended to `out`.
void Subtract(const Rect& r, const Rect& cover, std::vector<Rect>* out) {
  const Rect cut = Overlap(r, cover);
  if (cut.right <= cut.left || cut.bottom <= cut.top) return out->push_back(r);
  if (r.top < cut.top) out->push_back(Rect{r.left, r.top, r.right, cut.top});
  if (cut.bottom < r.bottom) out->push_back(Rect{r.left, cut.bottom, r.right, r.bottom});
  if (r.left < cut.left) out->push_back(Rect{r.left, cut.top, cut.left, cut.bottom});
  if (cut.right < r.right) out->push_back(Rect{cut.right, cut.top, r.right, cut.bottom});
}

// What `cover` leaves of the pieces, in place: a piece it meets gives way to
// its parts, and the pieces it misses stay where they are. Which pieces
// come first does not matter: they never overlap.
inline void CutAway(std::vector<Rect>* pieces, const Rect& cover) {
  std::vector<Rect>& v = *pieces;
  size_t k = 0, end = v.size();  // past end: parts already cut, which the cover misses
  while (k < end) {
    const Rect r = v[k];
    if (cover.left >= r.right || cover.right <= r.left || cover.top >= r.bottom || cover.bottom <= r.top) {
      ++k;
      continue;
    }
    const int32_t top = std::max(r.top, cover.top), bottom = std::min(r.bottom, cover.bottom);
    Rect parts[4];
    int n = 0;
    if (r.top < top) parts[n++] = Rect{r.left, r.top, r.right, top};
    if (bottom < r.bottom) parts[n++] = Rect{r.left, bottom, r.right, r.bottom};
    if (r.left < cover.left) parts[n++] = Rect{r.left, top, cover.left, bottom};
    if (cover.right < r.right) parts[n++] = Rect{cover.right, top, r.right, bottom};
    if (n > 0) {
      v[k++] = parts[0];
      for (int j = 1; j < n; ++j) v.push_back(parts[j]);
      continue;
    }
    // Wholly covered: the last piece not yet looked at takes its place, and
    // the last part cut takes that one's.
    v[k] = v[--end];
    v[end] = v.back();
    v.pop_back();
  }
}

// The union of the rectangles as rectangles that do not overlap, so that a
// record drawn clipped to each of them touches every pixel once.
std::vector<Rect> DisjointRects(const Rect* rects, size_t count) {
  std::vector<Rect> pieces, rest, next;
  for (size_t i = 0; i < count; ++i) {
    if (rects[i].right <= rects[i].left || rects[i].bottom <= rects[i].top) continue;
    rest.assign(1, rects[i]);
    for (const Rect& done : pieces) {
      next.clear();
      for (const Rect& r : rest) Subtract(r, done, &next);
      rest.swap(next);
      if (rest.empty()) break;
    }
    pieces.insert(pieces.end(), rest.begin(), rest.end());
  }
  return pieces;
}

// What the covers leave of the disjoint pieces, appended to `out`. Swept in
// bands between the covers' top and bottom edges: cutting rectangle by
// rectangle splinters a screen under a hundred cards into thousands. Each
// band is walked over the covers that span it alone, left to right (a cover
// spans a run of bands, where it is listed once per band).
void Uncovered(const std::vector<Rect>& pieces, const std::vector<Rect>& covers, std::vector<Rect>* out) {
  struct {
    std::vector<Rect> hits;
    std::vector<int32_t> edges;
    std::vector<uint32_t> first, spanning, at, band_at;
  } w;
  for (const Rect& piece : pieces) {
    w.hits.clear();
    w.edges.assign({piece.top, piece.bottom});
    for (const Rect& c : covers) {
      const Rect cut = Overlap(piece, c);
      if (cut.right <= cut.left) continue;
      w.hits.push_back(cut);
      w.edges.push_back(cut.top);
      w.edges.push_back(cut.bottom);
    }
    if (w.hits.empty()) {
      out->push_back(piece);
      continue;
    }
    // The edges in order, and the band each starts by its row within the
    // piece (every cover's top and bottom is one): marked by row, then
    // numbered down the piece, which costs less than sorting them.
    w.band_at.assign(size_t(piece.bottom - piece.top) + 1, 0);
    for (int32_t y : w.edges) w.band_at[size_t(y - piece.top)] = 1;
    w.edges.clear();
    for (size_t row = 0; row < w.band_at.size(); ++row)
      if (w.band_at[row]) {
        w.band_at[row] = uint32_t(w.edges.size());
        w.edges.push_back(piece.top + int32_t(row));
      }
    std::sort(w.hits.begin(), w.hits.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    const size_t bands = w.edges.size() - 1;
    auto band_of = [&](int32_t y) { return w.band_at[size_t(y - piece.top)]; };
    // Per band, the covers spanning it in left order: counted, then placed.
    w.first.assign(bands + 1, 0);
    for (const Rect& h : w.hits)
      for (uint32_t e = band_of(h.top), end = band_of(h.bottom); e < end; ++e) ++w.first[e + 1];
    for (size_t e = 0; e < bands; ++e) w.first[e + 1] += w.first[e];
    w.spanning.resize(w.first[bands]);
    w.at.assign(w.first.begin(), w.first.end() - 1);
    for (size_t k = 0; k < w.hits.size(); ++k)
      for (uint32_t e = band_of(w.hits[k].top), end = band_of(w.hits[k].bottom); e < end; ++e)
        w.spanning[w.at[e]++] = uint32_t(k);
    for (size_t e = 0; e < bands; ++e) {
      const int32_t top = w.edges[e], bottom = w.edges[e + 1];
      int32_t x = piece.left;
      for (uint32_t k = w.first[e]; k < w.first[e + 1]; ++k) {
        const Rect& h = w.hits[w.spanning[k]];
        if (h.left > x) out->push_back(Rect{x, top, h.left, bottom});
        x = std::max(x, h.right);
      }
      if (x < piece.right) out->push_back(Rect{x, top, piece.right, bottom});
    }
  }
}

}  // namespace

GdiPaintModule::GdiPaintModule(std::unique_ptr<WindowPresenter> presenter)
    : presenter_(presenter ? std::move(presenter) : std::make_unique<ScreenPresenter>()) {}

GdiPaintModule::~GdiPaintModule() = default;

int GdiPaintModule::Initial() {
  const int result = PaintModule::Initial();
  if (result) WriteRunLog("GDI PaintModule Load!");
  if (GameCore* core = GetCore()) core->SetIntParam(kDrawModeParam, 1);
  return result;
}

void GdiPaintModule::Release() {
  FreeBuffers();
  width_ = 0;
  height_ = 0;
  PaintModule::Release();
}

int32_t GdiPaintModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  if (message == module_msg::kPresent) {
    Present(wparam);
    return 0;
  }
  return PaintModule::OnMessage(message, wparam, lparam);
}

void GdiPaintModule::FreeBuffers() {
  std::vector<uint32_t>().swap(background_);
  std::vector<uint32_t>().swap(frame_);
  std::vector<uint8_t>().swap(conversion_);
  std::vector<uint32_t>().swap(bitmap_);
  invalid_.clear();
}

void GdiPaintModule::SetScreenSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  if (width > kMaxSide || height > kMaxSide) {
    WriteGameLog("GdiPaintModule::SetScreenSize---->%d x %d refused", width, height);
    return;
  }
  width_ = width;
  height_ = height;
  FreeBuffers();
  background_filled_ = false;
  frame_filled_ = false;
  const size_t pixels = size_t(width) * size_t(height);
  background_.assign(pixels, 0);
  frame_.assign(pixels, 0);
  if (GetDisplayDepth() != 32) {
    if (GetDisplayDepth() == 24 || GetDisplayDepth() == 16) conversion_.assign(pixels * size_t(GetDisplayDepth() / 8), 0);
    bitmap_.assign(pixels, 0);
  }
}

void GdiPaintModule::ClipToScreen(Rect* r) const {
  if (r->left < 0) r->left = 0;
  if (r->right > width_) r->right = width_;
  if (r->top < 0) r->top = 0;
  if (r->bottom > height_) r->bottom = height_;
  if (r->left > r->right) r->left = r->right;
  if (r->top > r->bottom) r->top = r->bottom;
}

void GdiPaintModule::CopyRect(Rect* r, const uint32_t* from, uint32_t* to) const {
  ClipToScreen(r);
  const size_t n = size_t(r->right - r->left) * sizeof(uint32_t);
  if (n == 0 || !from || !to) return;
  for (int32_t y = r->top; y < r->bottom; ++y) {
    const size_t at = size_t(y) * size_t(width_) + size_t(r->left);
    std::memcpy(to + at, from + at, n);
  }
}

void GdiPaintModule::Render(RenderList* list) {
  if (!list) return;
  view_centre_x_ = list->view_centre_x;
  view_centre_y_ = list->view_centre_y;
  const size_t count = size_t(std::max(list->rect_count, 0));
  for (size_t i = 0; i < count; ++i) ClipToScreen(&list->rects[i]);
  // Each record only within the dirty rectangles: outside them the frame
  // already holds the scene, records above this one included.
  clip_pieces_ = DisjointRects(list->rects, count);
  clip_to_pieces_ = true;
  CullOverdraw(list->first);
  if (!frame_.empty())
    for (Rect& piece : background_pieces_) CopyRect(&piece, background_.data(), frame_.data());
  drawing_ = 0;
  for (::DrawRecord* r = list->first; r; r = r->next, ++drawing_) DrawRecord(r, r->image);
  clip_to_pieces_ = false;
  record_order_.clear();
  int64_t area = 0;
  for (const Rect& piece : clip_pieces_) area += int64_t(piece.right - piece.left) * (piece.bottom - piece.top);
  // Every pixel drawn is filled when the background is and nothing drawn
  // may clear one; the rest of the frame is as it was.
  frame_filled_ = keeps_filled_ && (frame_filled_ || area == int64_t(width_) * height_);
  (void)UploadRects(list->rects, count);
  for (size_t i = 0; i < count; ++i) Invalidate(list->rects[i]);
  FreeRenderList(list);
}

bool GdiPaintModule::MayClearAlpha(const ::DrawRecord& record) {
  ImageFrame* frame = record.image;
  if (!frame) return false;
  // A frame refreshed at its draw may take any picture.
  if (!frame->IsCurrent()) return true;
  const ImageData* image = frame->GetImage();
  if (!image || (image->flags & (IMAGE_TRANSPARENT | IMAGE_ALPHA | IMAGE_PALETTE | IMAGE_PPS_BLOCK))) return false;
  // A plain copy brings the picture's own alpha along.
  const AlphaSummary& s = SummariseAlpha(*image);
  return !(s.state == AlphaSummary::kKnown && s.no_clear);
}

void GdiPaintModule::CoverOf(const ::DrawRecord& record, const BlitPlacement& p, bool onto_filled, Rect out[2]) const {
  out[0] = out[1] = Rect{};
  ImageFrame* frame = record.image;
  if (!frame || !frame->IsCurrent() || frame->SkipDraw()) return;
  const ImageData* image = frame->GetImage();
  if (!image || !image->pixels || image->width == 0 || image->height == 0) return;
  if (image->flags & (IMAGE_PALETTE | IMAGE_PPS_BLOCK)) return;
  if ((image->flags & IMAGE_ALPHA) && !onto_filled) return;
  ImageDesc desc;
  frame->GetDesc(&desc);
  if (desc.matte_color != kNoColor || !(record.transform.alpha >= 1.0)) return;
  if (p.angle != 0 || (p.flags & (BLIT_INVERT | BLIT_ONTO_OPAQUE))) return;
  if (desc.width <= 0 || desc.height <= 0 || p.width != desc.width || p.height != desc.height) return;
  const AlphaSummary& s = SummariseAlpha(*image);
  if (s.state != AlphaSummary::kKnown) return;
  // The whole source rectangle must be there: one cut short is drawn
  // differently or not at all.
  const int64_t sx = desc.left, sy = int64_t(desc.top) + int64_t(desc.frame) * image->height;
  const int64_t rows = std::min<int64_t>(int64_t(image->height) * std::max<int64_t>(image->frame_count, 1),
                                         int64_t(image->byte_size) / (int64_t(image->width) * 4));
  if (sx < 0 || sy < 0 || sx + desc.width > image->width || sy + desc.height > rows) return;
  const int64_t x0 = int64_t(p.centre_x) - (p.width + 1) / 2 - sx, y0 = int64_t(p.centre_y) - (p.height + 1) / 2 - sy;
  const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  auto fit = [&](int64_t v) { return int32_t(std::clamp(v, lo, hi)); };
  const BlitTarget screen{nullptr, width_, height_, 4, kNoColor};
  const Rect limit = (p.flags & BLIT_CLIP) ? BlitObjectClip(screen, p) : Rect{0, 0, width_, height_};
  for (int k = 0; k < 2; ++k) {
    const AlphaSummary::Box& box = s.opaque[k];
    const int64_t l = std::max<int64_t>(sx, box.left), t = std::max<int64_t>(sy, box.top);
    const int64_t r = std::min<int64_t>(sx + desc.width, box.right), b = std::min<int64_t>(sy + desc.height, box.bottom);
    if (r <= l || b <= t) continue;
    out[k] = IntersectRects(Rect{fit(l + x0), fit(t + y0), fit(r + x0), fit(b + y0)}, limit);
  }
}

void GdiPaintModule::CullOverdraw(::DrawRecord* first) {
  record_order_.clear();
  for (::DrawRecord* r = first; r; r = r->next) record_order_.push_back(r);
  const size_t n = record_order_.size();
  // The pieces' vectors are kept from render to render with their room.
  if (record_pieces_.size() < n) record_pieces_.resize(n);
  for (size_t i = 0; i < n; ++i) record_pieces_[i].clear();
  culled_.assign(n, 0);
  covers_.clear();
  cover_owner_.clear();
  // The background is left out where the topmost record covering a pixel
  // replaces it with a pixel of its own that does not depend on what was
  // below. The alpha rule's do depend on whether that was filled: they hide
  // the background where the frame held is filled, that is when all of it is.
  cover_dependent_.clear();
  onto_filled_.assign(n, 0);
  // Each record's placement, made once: the covers, the cull and the draw
  // all start from it.
  placements_.resize(n);
  bool cleared_below = false, any_dependent = false;
  for (size_t i = 0; i < n; ++i) {
    MakeBlitParams(&placements_[i], *record_order_[i]);
    // What the record lands on: the frame as it was, the background where it
    // is put back, and the records below.
    onto_filled_[i] = frame_filled_ && background_filled_ && !cleared_below;
    Rect c[2];
    CoverOf(*record_order_[i], placements_[i], background_filled_ && !cleared_below, c);
    const ImageData* image = record_order_[i]->image ? record_order_[i]->image->GetImage() : nullptr;
    const bool dependent = !frame_filled_ && (!image || (image->flags & IMAGE_ALPHA));
    for (const Rect& k : c)
      if (k.right > k.left && k.bottom > k.top) {
        covers_.push_back(k);
        cover_owner_.push_back(uint32_t(i));
        cover_dependent_.push_back(dependent);
        any_dependent |= dependent;
      }
    cleared_below |= MayClearAlpha(*record_order_[i]);
  }
  keeps_filled_ = background_filled_ && !cleared_below;
  hides_background_.clear();
  std::vector<Rect> rest, next;
  for (size_t j = 0; j < covers_.size(); ++j) {
    if (cover_dependent_[j]) continue;
    if (!any_dependent) {
      hides_background_.push_back(covers_[j]);
      continue;
    }
    // Less what alpha-rule covers above it take over.
    rest.assign(1, covers_[j]);
    for (size_t k = j + 1; k < covers_.size() && !rest.empty(); ++k) {
      if (!cover_dependent_[k] || cover_owner_[k] == cover_owner_[j]) continue;
      next.clear();
      for (const Rect& piece : rest) Subtract(piece, covers_[k], &next);
      rest.swap(next);
    }
    hides_background_.insert(hides_background_.end(), rest.begin(), rest.end());
  }
  background_pieces_.clear();
  if (hides_background_.empty()) {
    background_pieces_ = clip_pieces_;
  } else {
    Uncovered(clip_pieces_, hides_background_, &background_pieces_);
  }
  hit_.resize(covers_.size());
  meets_.resize(covers_.size());
  edge_left_.resize(covers_.size());
  edge_top_.resize(covers_.size());
  edge_right_.resize(covers_.size());
  edge_bottom_.resize(covers_.size());
  for (size_t j = 0; j < covers_.size(); ++j) {
    edge_left_[j] = covers_[j].left;
    edge_top_[j] = covers_[j].top;
    edge_right_[j] = covers_[j].right;
    edge_bottom_[j] = covers_[j].bottom;
  }
  size_t above = 0;  // the first cover of a record above the one culled
  for (size_t i = 0; i + 1 < n; ++i) {
    while (above < covers_.size() && cover_owner_[above] <= i) ++above;
    if (above == covers_.size()) break;
    const ::DrawRecord& record = *record_order_[i];
    // Turned and inverting records draw within their rotation square: they
    // are drawn as they come.
    if (record.transform.angle != 0 || (record.transform.flags & BLIT_INVERT)) continue;
    BlitPlacement p = placements_[i];
    const Rect bounds = BlitDestRect(&p);
    // Most covers miss: tested side by side over the edges, a byte each, and
    // the few that meet the record (neighbours in the list) picked from the
    // bytes eight at a time.
    const Rect* c = covers_.data();
    const size_t end = covers_.size();
    const int32_t *l = edge_left_.data(), *t = edge_top_.data(), *r = edge_right_.data(), *b = edge_bottom_.data();
    uint8_t* meets = meets_.data();
    for (size_t j = above; j < end; ++j)
      meets[j] = uint8_t((l[j] < bounds.right) & (r[j] > bounds.left) & (t[j] < bounds.bottom) & (b[j] > bounds.top));
    size_t hits = 0;
    for (size_t j = above; j < end;) {
      uint64_t eight = 0;
      if (j + 8 <= end) std::memcpy(&eight, meets + j, 8);
      if (j + 8 <= end && eight == 0) {
        j += 8;
        continue;
      }
      const size_t stop = std::min(j + 8, end);
      for (; j < stop; ++j) {
        hit_[hits] = uint32_t(j);
        hits += meets[j];
      }
    }
    if (hits == 0) continue;
    culled_[i] = 1;
    std::vector<Rect>& pieces = record_pieces_[i];
    for (const Rect& piece : clip_pieces_) {
      const Rect cut = Overlap(piece, bounds);
      if (cut.right > cut.left) pieces.push_back(cut);
    }
    for (size_t h = 0; h < hits && !pieces.empty(); ++h) CutAway(&pieces, c[hit_[h]]);
  }
}

void GdiPaintModule::Invalidate(const Rect& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const bool first = invalid_.empty();
  invalid_.push_back(rect);
  if (invalid_.size() > kMaxInvalidRects) {
    Rect all = invalid_.front();
    for (const Rect& r : invalid_) all = UnionRect(all, r);
    invalid_.assign(1, all);
  }
  if (first) presenter_->RequestPaint(GetCore() ? GetCore()->GetWindow() : 0);
}

void GdiPaintModule::DrawRecord(::DrawRecord* record, ImageFrame* frame) {
  if (!record || !frame) return;
  if (!frame->IsCurrent() && !RefreshFrame(frame)) return;
  if (frame->SkipDraw()) return;
  Blit(record, frame);
}

void GdiPaintModule::Blit(::DrawRecord* record, ImageFrame* frame) {
  if (frame_.empty()) return;
  // Outside a render the record lands in the frame as it is.
  if (!clip_to_pieces_ && MayClearAlpha(*record)) frame_filled_ = false;
  BlitTarget target{Bytes(frame_), width_, height_, GetDisplayDepth() / 8, kNoColor};
  ImageDesc desc;
  frame->GetDesc(&desc);
  ImageData* image = frame->GetImage();
  if (!image) return;
  const bool in_order = clip_to_pieces_ && drawing_ < record_order_.size() && record_order_[drawing_] == record;
  target.filled = in_order && onto_filled_[drawing_];
  BlitPlacement placement;
  if (in_order)
    placement = placements_[drawing_];
  else
    MakeBlitParams(&placement, *record);
  const int64_t source_y = int64_t(desc.top) + int64_t(desc.frame) * image->height;
  if (source_y < std::numeric_limits<int32_t>::min() || source_y > std::numeric_limits<int32_t>::max()) return;
  if (clip_to_pieces_) {
    const std::vector<Rect>* pieces = &clip_pieces_;
    if (in_order && culled_[drawing_]) pieces = &record_pieces_[drawing_];
    if (pieces->empty()) return;
    SoftBlitter::Blit(target, &placement, *image, desc.left, int32_t(source_y), desc.width, desc.height,
                      record->transform.alpha, desc.matte_color, pieces->data(), pieces->size());
    return;
  }
  SoftBlitter::Blit(target, &placement, *image, desc.left, int32_t(source_y), desc.width, desc.height,
                    record->transform.alpha, desc.matte_color);
}

void GdiPaintModule::MakeBlitParams(BlitPlacement* out, const ::DrawRecord& record) const {
  const ObjectTransform& t = record.transform;
  *out = BlitPlacement{};
  out->angle = t.angle;
  out->centre_x = TruncToInt(t.x - view_centre_x_ + width_ / 2);
  out->centre_y = TruncToInt(t.y - view_centre_y_ + height_ / 2);
  out->object_x = TruncToInt(t.x);
  out->object_y = TruncToInt(t.y);
  out->width = TruncToInt(t.width);
  out->height = TruncToInt(t.height);
  out->radius = BlitRadius(t.width, t.height);
  out->flags = t.flags;
  out->clip = t.clip;
}

bool GdiPaintModule::Upload() {
  Rect whole{0, 0, width_, height_};
  return UploadRects(&whole, 1);
}

bool GdiPaintModule::UploadRects(const Rect* rects, size_t count) {
  const int depth = GetDisplayDepth();
  // At 32 bits the finished frame is what the window shows: nothing to convert.
  if (depth == 32) return true;
  if (depth != 24 && depth != 16) {
    SendToModule(kErrorSinkId, module_msg::kBadColourDepth, 0, 0);
    return false;
  }
  const size_t bytes = size_t(depth / 8);
  conversion_.resize(frame_.size() * bytes);
  bitmap_.resize(frame_.size());
  // Outside the rectangles the frame is unchanged since the last upload, and
  // so are the conversion and the bitmap.
  for (size_t k = 0; k < count; ++k) {
    const Rect& r = rects[k];
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const size_t at = size_t(y) * size_t(width_) + size_t(r.left);
      const size_t n = size_t(r.right - r.left);
      const uint8_t* src = reinterpret_cast<const uint8_t*>(frame_.data() + at);
      uint8_t* dst = conversion_.data() + at * bytes;
      if (depth == 24) {
        for (size_t i = 0; i < n; ++i, src += 4, dst += 3) std::memcpy(dst, src, 3);
      } else {
        for (size_t i = 0; i < n; ++i, src += 4, dst += 2) {
          const uint16_t v = uint16_t((src[0] >> 3) | ((src[1] >> 2) << 5) | ((src[2] >> 3) << 11));
          dst[0] = uint8_t(v);
          dst[1] = uint8_t(v >> 8);
        }
      }
      SetBitmapBits(conversion_.data() + at * bytes, depth, at, n);
    }
  }
  return true;
}

void GdiPaintModule::SetBitmapBits(const uint8_t* bytes, int depth, size_t first, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t b, g, r;
    if (depth == 24) {
      const uint8_t* p = bytes + i * 3;
      b = p[0], g = p[1], r = p[2];
    } else {
      const uint32_t v = uint32_t(bytes[i * 2]) | uint32_t(bytes[i * 2 + 1]) << 8;
      b = Widen(v & 31, 5), g = Widen((v >> 5) & 63, 6), r = Widen(v >> 11, 5);
    }
    bitmap_[first + i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

const uint32_t* GdiPaintModule::WindowBitmap() const {
  return GetDisplayDepth() == 32 ? frame_.data() : bitmap_.data();
}

void GdiPaintModule::Present(uintptr_t window) {
  const uint32_t* bitmap = WindowBitmap();
  if (frame_.empty() || !bitmap) return;
  const plat::HWND host = GetCore() ? GetCore()->GetWindow() : 0;
  const plat::HWND target = window ? static_cast<plat::HWND>(window) : host;
  const bool to_host = target == host;
  const Rect whole{0, 0, width_, height_};
  if (to_host && !invalid_.empty()) {
    presenter_->Present(target, bitmap, width_, height_, invalid_.data(), invalid_.size());
  } else {
    presenter_->Present(target, bitmap, width_, height_, &whole, 1);
  }
  // The paint validates the window.
  if (to_host) invalid_.clear();
}

PaintModule* GdiPaintModule::FillBackground(uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  std::fill(background_.begin(), background_.end(), 0xFF000000u | r << 16 | g << 8 | b);
  background_filled_ = true;
  return this;
}

void GdiPaintModule::DrawToBackground(const ImageDesc& desc, int32_t x, int32_t y, int32_t width, int32_t height,
                                      double angle) {
  if (!desc.image || background_.empty()) return;
  // Only a plain copy of a picture with clear pixels can leave them clear.
  const ImageData& image = *desc.image;
  if (!(image.flags & (IMAGE_TRANSPARENT | IMAGE_ALPHA | IMAGE_PALETTE | IMAGE_PPS_BLOCK))) {
    const AlphaSummary& s = SummariseAlpha(image);
    if (!(s.state == AlphaSummary::kKnown && s.no_clear && width == desc.width && height == desc.height))
      background_filled_ = false;
  }
  BlitTarget target{Bytes(background_), width_, height_, GetDisplayDepth() / 8, kNoColor};
  BlitPlacement placement;
  placement.centre_x = x + width / 2;
  placement.centre_y = y + height / 2;
  placement.width = width;
  placement.height = height;
  placement.angle = angle;
  const int64_t source_y = int64_t(desc.top) + int64_t(desc.frame) * desc.image->height;
  if (source_y < std::numeric_limits<int32_t>::min() || source_y > std::numeric_limits<int32_t>::max()) return;
  SoftBlitter::Blit(target, &placement, *desc.image, desc.left, int32_t(source_y), desc.width, desc.height, 1.0,
                    desc.matte_color);
}

void GdiPaintModule::GetTarget(BlitTarget* out) {
  // Whoever asks may draw anything into the background.
  background_filled_ = false;
  *out = BlitTarget{Bytes(background_), width_, height_, GetDisplayDepth(), kNoColor};
}

void GdiPaintModule::CopyImage(ImageData* destination, const ImageData* source) {
  CopyImageData(source, destination, true);
}

void GdiPaintModule::FreeImage(ImageData* record) { FreeImageData(record); }

bool GdiPaintModule::LoadImage(const NameHashKey& key) {
  ResourceModule* resources = Resources();
  if (!resources || !resources->HasResource(key)) return false;
  ResourceRecord* record = resources->GetRecord(key);
  if (!record) return false;
  ImageData image;
  const size_t size = std::min<size_t>(record->size, record->data.size());
  const int decoded = DecodeImage(record->data.data(), size, record->kind, &image);
  // The bytes go; a record that can read them again from its file or pack
  // does so when they are next asked for. One that cannot (a memory block, a
  // pack held in memory) keeps its own, so the image can be decoded again
  // after it was freed from the cache.
  if (!record->path.empty() || record->file) {
    std::vector<uint8_t>().swap(record->data);
    record->loaded = false;
  }
  if (!decoded) return false;
  image.serial = 0;
  image.frames_per_row = 1;
  image.cache_time = 0;
  AddImage(key, &image);
  return true;
}
