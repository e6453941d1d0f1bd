/*
 * Keeps a link run's text, its receiver and the id of its hover picture. Set fills them, Notify
 * posts the text, and ShowPicture and HidePicture switch the picture. The picture is looked up
 * again for each use and destroyed with the link.
 */
#include "engine/objects/richtext/rich_text_link.h"

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/richtext/posted_text_event.h"
#include "engine/objects/richtext/rich_text_view.h"

RichTextLink::~RichTextLink() {
  if (Picture* p = GetHoverPicture()) DestroyObject(p, 1);
}

Picture* RichTextLink::GetHoverPicture() {
  return FindObjectAs<Picture>(picture_id_);
}

void RichTextLink::Set(const char* link_text, const char* picture_name, uint32_t receiver_id) {
  link_text_ = link_text ? link_text : "";
  receiver_id_ = receiver_id;
  // The picture is made once: later calls change the text and receiver but keep it.
  if (!picture_name || !*picture_name || picture_id_) return;
  ImageDesc desc;
  GetImageDesc(&desc, picture_name, 0);
  if (Picture* p = NewPicture(&desc)) {
    p->Hide();
    picture_id_ = p->GetID();
  }
}

void RichTextLink::Notify() {
  if (link_text_.empty()) return;
  // The run and this link may be freed before the event arrives: it carries
  // its own copy of the text.
  PostTextEvent(this, receiver_id_, kCmdOpenLink, link_text_, 0);
}

void RichTextLink::ShowPicture(int32_t, int32_t) {
  Picture* p = GetHoverPicture();
  GameObject* receiver = FindObject(receiver_id_);
  if (!p || !receiver) return;
  GameObject* centre = receiver;
  if (auto* view = dynamic_cast<RichTextView*>(receiver)) {
    // The text surface is the centre to use, since a shown scroll bar moves it away from the
    // view's own.
    if (Canvas* surface = view->GetSurface()) centre = surface;
  }
  p->SetZ(GetZ() + 1);
  p->SetAlpha(0);
  p->Show();
  p->MoveTo(centre->GetX(), centre->GetY());
  p->Refresh();
  // Ends a fade still running from an earlier hover before the new one starts.
  CancelObjectActions(p->GetID());
  StartFade(p, 0.1, 1.0, GetMinActionInterval(), nullptr);
}

void RichTextLink::HidePicture() {
  if (Picture* p = GetHoverPicture()) {
    p->Hide();
    p->Refresh();
  }
}

void RichTextLink::OnHover() { ShowHoverCursorFor(this, true); }
