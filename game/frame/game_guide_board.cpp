/*
 * Builds the new-player guide on one draggable picture and pages through it. The buttons and the
 * check area send commands to this object's id, and OnEvent turns them into ShowNextPage, Close or
 * ToggleNoRemind. page_ is the shared state: it holds the page to show next, so ShowNextPage both
 * opens the board and advances it, and Close rewinds it to 0. OnCreate must run first; parts it
 * could not make stay null, and the other methods test for that.
 */
#include "game/frame/game_guide_board.h"

#include <algorithm>
#include <string>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/check_box.h"
#include "engine/objects/picture.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/game_app.h"
#include "game/app/game_button.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
// For the children whose visibility depends on the page: without LINK_SHOW the link does not ask
// for them to be shown, and ShowNextPage decides.
constexpr uint32_t kHiddenWithBoard = LINK_FACE_DEFAULT & ~LINK_SHOW;

}  // namespace

// The click event carries this board's id, which is how a press comes back to OnEvent. Returns
// null if the button could not be made.
Button* CGameGuideBoard::MakeButton(const char* image, uint32_t code, bool enter_sound) {
  const EngineEvent click{GetID(), code, 0, 0};
  Button* b = MakeGameButton(this, image, &click, Button::kKeyboard);
  if (!b) return nullptr;
  if (!enter_sound) b->SetSound(1, nullptr);
  b->SetInputEnabled(1);
  return b;
}

void CGameGuideBoard::OnCreate() {
  // The name comes before the picture check because the frame board's help command finds the guide
  // by it.
  SetName(kName);
  ImageDesc d{};
  GetImageDesc(&d, "bit_gameGuideboard", 0);
  Picture* back = NewPicture(&d);
  if (!back) return;
  // The control and its face on one z.
  GameObject::SetZ(kFaceZ);
  back->SetZ(kFaceZ);
  back->SetTopLayer();
  back->SetInputEnabled(1);
  back->SetDraggable(1);
  SetFace(back, LINK_FACE_DEFAULT);
  // Children are placed from these values. MoveTo takes a centre, so X and Y are the middle of the
  // background.
  const double X = back->GetX(), Y = back->GetY(), z = back->GetZ();
  const double left = back->GetLeft(), right = back->GetRight(), top = back->GetTop(), bottom = back->GetBottom();

  area_ = dynamic_cast<Canvas*>(NewCanvas(330, 130, kColourKey));
  if (area_) {
    area_->MoveTo(X + 62, Y - 10);
    area_->SetZ(z + 0.001);
    back->AddChild(area_, LINK_FACE_DEFAULT);
    GetImageDesc(&d, "bit_movie_0", 0);
    movie_ = NewPicture(&d);
    if (movie_) {
      movie_->MoveTo(area_->GetX() - 70, area_->GetY());
      movie_->SetZ(z + 0.002);
      area_->AddChild(movie_, kHiddenWithBoard);
    }
    GetImageDesc(&d, "bit_word_0", 0);
    word_ = NewPicture(&d);
    if (word_) {
      word_->MoveTo(area_->GetX() + 80, area_->GetY() + 5);
      word_->SetZ(z + 0.002);
      area_->AddChild(word_, LINK_FACE_DEFAULT);
    }
  }

  if ((next_ = MakeButton("btn_next", CMD_GUIDE_NEXT, true))) {
    next_->MoveTo(right - 100, bottom - 50);
    next_->SetZ(z + 0.1);
    back->AddChild(next_, kHiddenWithBoard);
  }
  // Shares its place with next_; ShowNextPage swaps the two on the last page.
  if ((know_ = MakeButton("btn_know", CMD_GUIDE_CLOSE, false))) {
    know_->MoveTo(right - 100, bottom - 50);
    know_->SetZ(z + 0.1);
    back->AddChild(know_, kHiddenWithBoard);
  }

  CGameApp* app = GetGameApp();
  ImageDesc box{};
  GetImageDesc(&box, "btn_check", 0);
  if ((check_ = MakeGameCheckBox(this, &box, app && app->settings().guide_remind ? 1 : 0))) {
    check_->MoveTo(left + 170, bottom - 50);
    check_->SetZ(z + 0.01);
    // Presses on the box fall through to the check area below it, so that
    // the box and the setting never disagree.
    check_->SetInputEnabled(0);
    back->AddChild(check_, LINK_FACE_DEFAULT);
  }
  // At least one pixel high, even when the box picture reports no height.
  check_area_ = dynamic_cast<Canvas*>(NewCanvas(130, std::max(box.height, 1), kColourKey));
  if (check_area_) {
    const double box_left = check_ ? check_->GetLeft() : left + 170 - box.width / 2.0;
    // Half of the 130 width, so the area's left edge meets the box's: with box_left 200 the centre
    // is 265 and the area spans 200 to 330.
    check_area_->MoveTo(box_left + 65, bottom - 50);
    // Above the draggable background, which would take the presses at an
    // equal z, and below the box.
    check_area_->SetZ(z + 0.001);
    check_area_->SetInputEnabled(1);
    check_area_->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), CMD_GUIDE_TOGGLE_CHECK, 0, 0);
    back->AddChild(check_area_, LINK_FACE_DEFAULT);
    GetImageDesc(&d, "bit_check", 0);
    if (Picture* label = NewPicture(&d)) {
      const double box_right = check_ ? check_->GetRight() : box_left + box.width;
      // Half the label's width plus 10 leaves a gap of 10 between the box and the label's left
      // edge.
      label->MoveTo(box_right + label->GetWidth() / 2 + 10, bottom - 50);
      label->SetZ(z + 0.002);
      check_area_->AddChild(label, LINK_FACE_DEFAULT);
    }
  }

  if ((close_ = MakeButton("btn_close", CMD_GUIDE_CLOSE, true))) {
    close_->MoveTo(right - 16, top + 32);
    close_->SetZ(z + 0.1);
    back->AddChild(close_, LINK_FACE_DEFAULT);
  }

  back->Refresh();
}

// The numbers overlap with the settings board's: 80000106 is the next page here and the effects
// row there. A command therefore has meaning only for the board whose id it was sent to.
int CGameGuideBoard::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case CMD_GUIDE_NEXT: ShowNextPage(); return 1;
    case CMD_GUIDE_CLOSE: Close(); return 1;
    case CMD_GUIDE_TOGGLE_CHECK: ToggleNoRemind(); return 1;
    default: return GameObject::OnEvent(event);
  }
}

void CGameGuideBoard::CentreOnTable() {
  GameObject* face = GetFace();
  const Rect r = GetTableBoardRect();
  // A face equal to the board itself means no background was set, and an empty table rectangle has
  // no centre to use.
  if (face == this || r.right <= r.left || r.bottom <= r.top) return;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  face->MoveTo(r.left + w / 2, r.top + h / 2);
  face->Refresh();
  Refresh();
}

// Shows page_, then advances it. From 0 the calls show pages 0 to 5; pages 0 to 2 have the
// animation. After page 5 page_ is 6, and further calls do nothing until Close resets it.
void CGameGuideBoard::ShowNextPage() {
  if (page_ < 0 || page_ >= kPageCount) return;
  const bool movie_page = page_ < kMoviePages;
  ImageDesc d{};
  if (word_ && area_) {
    if (movie_page)
      word_->MoveTo(area_->GetX() + 80, area_->GetY() + 5);
    else
      word_->MoveTo(area_->GetX(), area_->GetY());
    GetImageDesc(&d, ("bit_word_" + std::to_string(page_)).c_str(), 0);
    word_->SetImageDesc(&d, 1);
    word_->Show();
    word_->Refresh();
  }
  if (movie_) {
    // Ends the previous page's animation before the picture changes; it loops and would otherwise
    // keep running on the new page.
    CancelObjectActions(movie_->GetID());
    bool playing = false;
    if (movie_page) {
      GetImageDesc(&d, ("bit_movie_" + std::to_string(page_)).c_str(), 0);
      movie_->SetImageDesc(&d, 1);
      // Without an image there is nothing to animate, so movie_ is hidden as on a caption-only
      // page.
      if (d.image) {
        StartFrameAnimation(movie_, 0, -1, 0, 0, nullptr);
        playing = true;
      }
    }
    if (playing)
      movie_->Show();
    else
      movie_->Hide();
    movie_->Refresh();
  }
  ++page_;
  // page_ has already advanced, so this is true while the last page is being shown.
  if (page_ == kPageCount) {
    if (next_) next_->Hide();
    if (know_) know_->Show();
  } else if (next_) {
    next_->Show();
  }
  for (Button* b : {next_, know_})
    if (b) b->Refresh();
  Show();
  Refresh();
}

void CGameGuideBoard::Close() {
  page_ = 0;
  if (movie_) {
    // Hiding alone does not cancel the looping animation, so it is stopped explicitly.
    CancelObjectActions(movie_->GetID());
    movie_->Hide();
    movie_->Refresh();
  }
  Hide();
  Refresh();
}

// The setting is read back from the box, so the two agree. Without an application the box still
// flips but nothing is stored.
void CGameGuideBoard::ToggleNoRemind() {
  if (!check_) return;
  check_->SetChecked(check_->GetChecked() ? 0 : 1);
  if (CGameApp* app = GetGameApp()) app->settings().guide_remind = check_->GetChecked();
}
