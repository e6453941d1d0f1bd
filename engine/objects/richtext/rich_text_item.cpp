/*
 * Gives an object in rich text its look and its clicks. Each of the three Create calls makes a
 * Picture the item's face and sets the placeholder. For a button the picture also routes its mouse
 * events to the item, and OnEvent answers them by changing the face's frame and posting the click
 * text.
 */
#include "engine/objects/richtext/rich_text_item.h"

#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "engine/objects/richtext/posted_text_event.h"

RichTextItem::RichTextItem() : placeholder_("[未知物体]") {}

Picture* RichTextItem::FacePicture() {
  GameObject* face = GetFace();
  // GetFace can return the item itself; that counts as having no picture, and SetFaceFrame then
  // does nothing.
  return face == this ? nullptr : dynamic_cast<Picture*>(face);
}

Picture* RichTextItem::MakeFace(const ImageDesc& desc, int32_t width, int32_t height) {
  Picture* p = NewPicture(&desc);
  if (!p) return nullptr;
  p->SetSize(width > 0 ? width : desc.width, height > 0 ? height : desc.height);
  p->Refresh();
  SetFace(p, LINK_FACE_DEFAULT);
  return p;
}

void RichTextItem::CreatePicture(ImageDesc desc, int32_t width, int32_t height) {
  MakeFace(desc, width, height);
  // Set even when no picture could be made, so copied text still shows that an item stood here.
  placeholder_ = "[图片]";
}

void RichTextItem::CreateAnimation(const char* name, int32_t width, int32_t height) {
  ImageDesc desc;
  GetImageDesc(&desc, name, 0);
  if (Picture* p = MakeFace(desc, width, height)) StartFrameAnimation(p, 0, -1, 0, 0, nullptr);
  placeholder_ = "[动画]";
}

void RichTextItem::CreateButton(const char* name, uint32_t receiver_id, int32_t width, int32_t height) {
  // With 0 here clicks post nothing, as PostTextEvent drops an event without a target.
  receiver_id_ = receiver_id;
  ImageDesc desc;
  GetImageDesc(&desc, name, 0);
  Picture* p = NewPicture(&desc);
  if (p) {
    p->SetSize(width > 0 ? width : desc.width, height > 0 ? height : desc.height);
    p->Refresh();
    // The picture sends each of these to the item's id; the frame changes and the click post in
    // OnEvent depend on them.
    for (uint32_t code : {EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE, EVENT_LBUTTON_DOWN, EVENT_LBUTTON_CLICK}) {
      EngineEvent route{GetID(), code, 0, 0};
      p->AddEventRoute(code, &route);
    }
    SetFace(p, LINK_FACE_DEFAULT);
  }
  placeholder_ = "[按钮]";
}

int RichTextItem::OnEvent(const EngineEvent* event) {
  switch (event->code) {
    case EVENT_MOUSE_ENTER:
      ShowHoverCursorFor(this, true);
      SetFaceFrame(kFrameHover);
      return 0;
    case EVENT_MOUSE_LEAVE:
      ShowHoverCursorFor(this, false);
      SetFaceFrame(kFrameNormal);
      return 0;
    case EVENT_LBUTTON_DOWN:
      SetFaceFrame(kFramePressed);
      return 0;
    case EVENT_LBUTTON_CLICK:
      // The pointer is still on the button after a click, so the hover frame follows the pressed
      // one.
      SetFaceFrame(kFrameHover);
      // A copy travels with the event: the item may go before it arrives.
      PostTextEvent(this, receiver_id_, kCmdClick, click_text_, 0);
      return 0;
    case EVENT_ENABLED:
      SetFaceFrame(kFrameHover);
      SetInputEnabled(1);
      return 0;
    case EVENT_DISABLED:
      SetFaceFrame(kFrameDisabled);
      SetInputEnabled(0);
      return 0;
    case kEventViewSize:
      // RichTextView::RefreshItemSizes reads the item's size back right after this, so a new size
      // must be set before returning.
      OnViewSize(static_cast<int32_t>(event->param1), static_cast<int32_t>(event->param2));
      return 0;
    default:
      return GameObject::OnEvent(event);
  }
}

void RichTextItem::SetFaceFrame(int32_t n) {
  if (Picture* p = FacePicture()) {
    p->SetFrame(n);
    p->Refresh();
  }
}

void RichTextItem::ShowItem() {
  Show();
  Refresh();
}

void RichTextItem::HideItem() {
  Hide();
  Refresh();
}

void RichTextItem::SetClip(const Rect& rect) {
  SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
  Refresh();
}

uint32_t RichTextItem::GetFaceId() { return GetFace()->GetID(); }

int32_t RichTextItem::GetItemWidth() const { return static_cast<int32_t>(GetWidth()); }

int32_t RichTextItem::GetItemHeight() const { return static_cast<int32_t>(GetHeight()); }
