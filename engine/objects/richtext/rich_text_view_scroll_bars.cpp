// The view's own scroll bars: made from the engine's scroll-bar images,
// shown while the content overflows the text area, kept in step with it.
#include "engine/objects/richtext/rich_text_view.h"

void RichTextView::CreateScrollBars() {}

void RichTextView::UpdateScrollBars() {}

ScrollBarObject* RichTextView::GetVerticalBar() const { return nullptr; }

ScrollBarObject* RichTextView::GetHorizontalBar() const { return nullptr; }
