/*
 * Draws one card from the fields the table view sets. The view changes fields such as state, seat
 * and index, then calls UpdateView, which picks the picture, angle, size, place and drawing order
 * for that state. Places come from the layout formulas through virtual getters, so a derived card
 * can change them without replacing the drawing. Mouse input goes the other way, from the face
 * picture to the table view as commands. Changing a field alone shows nothing until the next
 * UpdateView.
 */
#include "game/cards/card_view_base.h"

#include <string>

#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/board/game_frame_board.h"

const uint32_t CCardViewBase::kInputRoutes[kInputRouteCount][2] = {
    {EVENT_LBUTTON_DOWN, CMD_CARD_LBUTTON_DOWN}, {EVENT_LBUTTON_UP, CMD_CARD_LBUTTON_UP},
    {EVENT_RBUTTON_DOWN, CMD_CARD_RBUTTON_DOWN}, {EVENT_LBUTTON_DRAG, CMD_CARD_DRAG},
    {EVENT_MOUSE_ENTER, CMD_CARD_MOUSE_ENTER},   {EVENT_MOUSE_LEAVE, CMD_CARD_MOUSE_LEAVE},
};

Rect CardTableRect() { return GetTableBoardRect(); }

namespace {

std::string CardImage(bool face, const char* size) { return std::string(face ? "牌正面" : "牌背面") + size; }

}  // namespace

void CCardViewBase::OnCreate() {
  ImageDesc small{}, large{};
  GetImageDesc(&small, "牌背面50x68", 0);
  GetImageDesc(&large, "牌背面71x96", 0);
  StoreSizes(large, small);
  face_ = NewPicture(&large);
  if (face_) SetFace(face_, LINK_FACE_DEFAULT);
  // The table view must exist before the card is created: it is looked up only here, and without
  // it the face is made but sends no input on.
  GameObject* view = FindObjectByName(kTableViewName);
  if (!face_ || !view) return;
  for (const auto& route : kInputRoutes)
    face_->RouteEvent(route[0], view->GetID(), route[1], reinterpret_cast<uintptr_t>(this), 0);
}

int CCardViewBase::OnEvent(const EngineEvent* event) {
  // The flight is over, so in_flight is cleared before the redraw. UpdateView then moves a played
  // card to its exact table place, which it refuses to do while the flag is set.
  if (event && event->code == CMD_CARD_LANDED) {
    in_flight = 0;
    UpdateView();
    return 1;
  }
  return GameObject::OnEvent(event);
}

int CCardViewBase::ChairCount() const {
  CGameFrameApp* app = GetApp();
  return app ? app->GetChairCount() : 0;
}

CardLayoutInput CCardViewBase::LayoutInput() const {
  CardLayoutInput in;
  in.index = index;
  in.count = count;
  in.seat = seat;
  in.raised = raised;
  in.face_up = face_up;
  in.size_class = size_class;
  in.main_width = main_width;
  in.main_height = main_height;
  in.small_width = small_width;
  in.small_height = small_height;
  in.face_height = face_ ? static_cast<int32_t>(face_->GetHeight()) : 0;
  return in;
}

void CCardViewBase::SetFaceImage(const char* name, int32_t frame, bool own_size) {
  if (!face_) return;
  ImageDesc d{};
  GetImageDesc(&d, name, frame);
  face_->SetImageDesc(&d, own_size ? 1 : 0);
}

// Keeps the target beside the move, so the fields tell where the card was last sent.
void CCardViewBase::MoveToPoint(const CardPoint& p) {
  target_x = p.x;
  target_y = p.y;
  MoveTo(p.x, p.y);
}

// Undoes the fading, turning and tinting of the previous drawing. Without it a card that was
// hovered or lay at a side seat would keep that look in its next state.
void CCardViewBase::BeginDraw() {
  SetAlpha(1.0);
  face_->SetAngle(0);
  face_->SetMatteColor(kNoColor);
}

void CCardViewBase::MarkPressOrHover() {
  // A press wins over a hover, so a card that is both gets the stronger fading of 0.7.
  if (press_mark) {
    SetAlpha(0.7);
    face_->SetMatteColor(0x50FF0000);
  } else if (hover) {
    SetAlpha(0.9);
    face_->SetMatteColor(0x50FF0000);
  }
}

void CCardViewBase::StoreSizes(const ImageDesc& large, const ImageDesc& small) {
  main_width = large.width;
  main_height = large.height;
  small_width = small.width;
  small_height = small.height;
}

void CCardViewBase::ChooseCardSize() {
  const Rect r = CardTableRect();
  // The class follows the board's width, so this has to run again when the board is resized. The
  // sizes are measured on the back pictures and serve for the faces as well.
  size_class = CardGameSizeClass(r.right - r.left);
  const CardSizeNames names = CardGameSizeNames(size_class);
  ImageDesc large{}, small{};
  GetImageDesc(&large, CardImage(false, names.main).c_str(), 0);
  GetImageDesc(&small, CardImage(false, names.small).c_str(), 0);
  if (face_) face_->SetImageDesc(&large, 1);
  StoreSizes(large, small);
}

void CCardViewBase::UpdateView() {
  if (!face_) return;
  BeginDraw();
  const CardSizeNames names = CardGameSizeNames(size_class);
  // Ids 0 to 215 have a face. GetFaceIndex folds them into 54 pictures, so id 60 shows picture 6.
  // For other ids the back is drawn even when face_up is set.
  const bool shown_face = face_up && card_id >= 0 && card_id < 216;
  CardPoint p;
  switch (state) {
    case CARD_DECK:
      SetFaceImage("牌背面50x68", 0, true);
      MoveToPoint(*GetDeckPos(&p));
      SetZ(-index);
      Show();
      break;
    case CARD_HAND:
      if (seat == 0) {
        SetFaceImage(CardImage(shown_face, names.main).c_str(), shown_face ? GetFaceIndex(card_id) : 0, false);
        MarkPressOrHover();
        face_->SetSize(main_width, main_height);
        MoveToPoint(*GetHandPos(&p));
        // In the own hand Z grows with the index, in the other hands it falls: card 3 gets 1030
        // here and 970 there.
        SetZ((index + 100) * 10);
      } else {
        const int chairs = ChairCount();
        double angle = 0;
        // The right-hand player is seat 2 at a table of three but seat 3 at a table of four, where
        // seat 2 sits opposite and keeps its cards unturned.
        if (chairs == 3) angle = seat == 1 ? 270 : seat == 2 ? 90 : 0;
        if (chairs == 4) angle = seat == 1 ? 270 : seat == 3 ? 90 : 0;
        face_->SetAngle(angle);
        const char* size = size_class == 3 ? "71x96" : "50x68";
        SetFaceImage(CardImage(shown_face, size).c_str(), shown_face ? GetFaceIndex(card_id) : 0, false);
        face_->SetSize(small_width, small_height);
        MoveToPoint(*GetHandPos(&p));
        SetZ((100 - index) * 10);
      }
      Show();
      break;
    case CARD_TABLE:
      SetFaceImage(CardImage(true, names.main).c_str(), GetFaceIndex(card_id), true);
      // Each seat has its own band of 324 values: card 5 of seat 0 gets 5245 and card 5 of seat 1
      // gets 4921. An index of 324 or more would run into the neighbouring band.
      SetZ(index - 324 * seat + 5240);
      GetTablePos(&p);
      // While the card flies, its animation owns the position, and moving it here would make it
      // jump to the end. CMD_CARD_LANDED brings it into place later.
      if (!in_flight) MoveToPoint(p);
      Show();
      break;
    default:
      Hide();
      break;
  }
  Refresh();
}

// Clears the fields only. The picture stays on screen until UpdateView runs, and the sizes and
// size class are kept for the next use.
void CCardViewBase::Reset() {
  state = CARD_HIDDEN;
  owner_chair = seat = index = card_id = -1;
  count = in_flight = raised = press_mark = face_up = hover = 0;
  raise_time = 0;
}

CardPoint* CCardViewBase::GetDeckPos(CardPoint* out) {
  *out = CardGameDeckPos(CardTableRect(), LayoutInput());
  return out;
}

CardPoint* CCardViewBase::GetHandPos(CardPoint* out) {
  *out = CardGameHandPos(CardTableRect(), LayoutInput(), ChairCount());
  return out;
}

CardPoint* CCardViewBase::GetTablePos(CardPoint* out) {
  *out = CardGameTablePos(CardTableRect(), LayoutInput(), ChairCount());
  return out;
}

CardPoint* CCardViewBase::GetRowPos(CardPoint* out) {
  *out = RowPos(CardTableRect(), LayoutInput());
  return out;
}

void CCardViewBase::Raise() {
  raised = 1;
  press_mark = 0;
  UpdateView();
}

void CCardViewBase::RaiseStamped() {
  raised = 1;
  // The stamp is taken before the redraw, so raise_time is already current when UpdateView runs.
  raise_time = GetTime();
  press_mark = 0;
  UpdateView();
}

void CCardViewBase::Lower() {
  raised = 0;
  press_mark = 0;
  UpdateView();
}
