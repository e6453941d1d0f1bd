// The view's own scroll bars: made from the engine's scroll-bar images,
// shown while the content overflows the text area, kept in step with it.
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "engine/objects/widgets/scroll_bar_object.h"

namespace {

// Engine string parameters naming the images of the two bars: track, thumb,
// grip, then the buttons at the start and the end.
constexpr int32_t kVerticalImages = 22;
constexpr int32_t kHorizontalImages = 27;
constexpr uint32_t kBarLink = 0x190A3;
// A skin without the track image still gets a bar that can be used.
constexpr int32_t kFallbackThickness = 16;

}  // namespace

ScrollBarObject* RichTextView::GetVerticalBar() const {
  return const_cast<RichTextView*>(this)->FindObjectAs<ScrollBarObject>(vbar_id_);
}

ScrollBarObject* RichTextView::GetHorizontalBar() const {
  return const_cast<RichTextView*>(this)->FindObjectAs<ScrollBarObject>(hbar_id_);
}

ScrollBarObject* RichTextView::MakeBar(bool vertical) {
  const int32_t first = vertical ? kVerticalImages : kHorizontalImages;
  auto image = [this](int32_t param) {
    ImageDesc d;
    const char* name = GetStringParam(param);
    GetImageDesc(&d, name ? name : "", 0);
    return d;
  };
  const ImageDesc track = image(first);
  auto* bar = new ScrollBarObject;
  Register(bar);
  if (!bar->IsRegistered()) {
    delete bar;
    return nullptr;
  }
  if (vertical) {
    bar->Create(GetID(), track.width > 0 ? track.width : kFallbackThickness, 100, ScrollBarObject::kVertical, 0);
  } else {
    bar->Create(GetID(), 100, track.height > 0 ? track.height : kFallbackThickness, ScrollBarObject::kHorizontal, 0);
  }
  bar->Hide();
  bar->Refresh();
  if (Canvas* face = Face()) face->AddChild(bar, kBarLink);
  if (track.image) bar->SetTrackImage(track);
  if (const ImageDesc d = image(first + 1); d.image) bar->SetThumbImage(d);
  if (const ImageDesc d = image(first + 2); d.image) bar->SetGripImage(d);
  if (vertical) {
    bar->AddUpButton(image(first + 3));
    bar->AddDownButton(image(first + 4));
  } else {
    bar->AddLeftButton(image(first + 3));
    bar->AddRightButton(image(first + 4));
  }
  return bar;
}

void RichTextView::CreateScrollBars() {
  if (style_ & RTV_SINGLE_LINE) {
    if (!hbar_id_) {
      if (ScrollBarObject* bar = MakeBar(false)) hbar_id_ = bar->GetID();
    }
  } else if (!vbar_id_) {
    if (ScrollBarObject* bar = MakeBar(true)) vbar_id_ = bar->GetID();
  }
}

bool RichTextView::BarsDue() const {
  if (!(style_ & RTV_SCROLL_BARS) || bar_sync_depth_ >= kMaxBarSyncDepth) return false;
  if (vbar_id_ && GetVerticalBar() && (content_height_ > text_height_) != vbar_shown_) return true;
  return hbar_id_ && GetHorizontalBar() && (content_width_ > text_width_) != hbar_shown_;
}

void RichTextView::Show() {
  Control::Show();
  if (BarsDue()) RequestRedraw();
}

void RichTextView::UpdateScrollBars() {
  if (!(style_ & RTV_SCROLL_BARS)) return;
  // Showing or hiding a bar resizes the view, which syncs the bars again: a
  // few levels settle both bars, but content that overflows only while a bar
  // is hidden would make them come and go without end.
  if (bar_sync_depth_ >= kMaxBarSyncDepth) return;
  ++bar_sync_depth_;
  if (ScrollBarObject* bar = GetVerticalBar()) SyncBar(bar, true);
  if (ScrollBarObject* bar = GetHorizontalBar()) SyncBar(bar, false);
  --bar_sync_depth_;
}

// Shown while the content overflows the text area, taking its room from it;
// hidden, it gives the room back. Wrapping is not monotonic (an object
// wider than the narrow area takes a line of its own), so the wider text may
// overflow where the narrower did not: then the bar stays. The resizes made
// here redraw and come back here; those calls only set the numbers.
void RichTextView::SyncBar(ScrollBarObject* bar, bool vertical) {
  bool& shown = vertical ? vbar_shown_ : hbar_shown_;
  auto content = [&] { return vertical ? content_height_ : content_width_; };
  auto room = [&] { return vertical ? text_height_ : text_width_; };
  // A hidden view keeps its bars: emptied and filled again before it is
  // shown, it would resize and lay its text out twice for nothing. Shown, it
  // redraws, and the bars follow then.
  if (!in_bar_resize_ && IsShown()) {
    in_bar_resize_ = true;
    auto show = [&] {
      bar->SetZ((Face() ? Face()->GetZ() : GetZ()) + 0.2);
      shown = true;
      bar->Show();
      bar->Refresh();
      ResizeView(text_width_, text_height_);
    };
    if (content() > room()) {
      if (!shown) show();
    } else if (shown) {
      shown = false;
      bar->Hide();
      bar->Refresh();
      const int32_t thickness = static_cast<int32_t>(vertical ? bar->GetWidth() : bar->GetHeight());
      ResizeView(text_width_ + (vertical ? thickness : 0), text_height_ + (vertical ? 0 : thickness));
      if (content() > room()) show();
    }
    in_bar_resize_ = false;
  }
  // The resize may have moved the text: the numbers are taken after it.
  const double total = content();
  const double page = content() > room() ? room() : total;
  bar->SetScroll(vertical ? scroll_y_ - origin_ : scroll_x_, page, total, LineStep());
}
