/*
 * Gives the bar its picture and spreads three places evenly across its width.
 */
#include "frame/ui/side_panel/operate_bar.h"

#include "engine/core/modules/game_core.h"
#include "engine/objects/picture.h"
#include "frame/ui/match/match_list_bar.h"

void OperateBar::OnCreate() {
  SetName(kObjectName);
  ImageDesc d;
  GetImageDesc(&d, "SystemOperateBar", 0);
  if (!d.image) {
    // Without the picture the error is reported and the bar is neither shown nor laid out.
    if (GameCore* core = GetCore())
      core->SendModuleMessage(MatchListBar::kErrorModule, MatchListBar::kErrorMissingFace, 0, 0);
    return;
  }
  if (Picture* face = NewPicture(&d)) SetFace(face, LINK_FACE_DEFAULT);
  Show();
  Layout();
}

void OperateBar::Layout() {
  if (!buttons_[0]) return;
  const int32_t W = static_cast<int32_t>(GetWidth());
  const int32_t b = static_cast<int32_t>(buttons_[0]->GetWidth());
  // Four equal gaps: width 400 with buttons of 80 gives 40, and centres at 80, 200 and 320.
  const int32_t gap = static_cast<int32_t>((W - 3 * b) * 0.25);
  for (int k = 0; k < 3; ++k) {
    if (!buttons_[k]) continue;
    buttons_[k]->MoveTo(GetLeft() + (k + 1) * gap + (k + 0.5) * b, GetY() - 2);
    buttons_[k]->Refresh();
  }
}
