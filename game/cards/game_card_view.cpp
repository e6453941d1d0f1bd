/*
 * Turns a card's stored state into picture, frame, position, stacking depth and input routes.
 * ChooseCardSize derives the size class and the table card height from the table rectangle;
 * UpdateView and the table position getters read them, so it has to run first. The position
 * getters pass the card's layout input to the layout functions, which do the arithmetic.
 */
#include "game/cards/game_card_view.h"

#include <string>

#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"

namespace {

std::string CardImage(bool face, const char* size) { return std::string(face ? "牌正面" : "牌背面") + size; }

// Without an application object this answers false, so the table layouts get the ordinary-screen
// case.
bool SmallScreen() {
  CGameFrameApp* app = GetApp();
  return app && app->IsSmallScreen();
}

}  // namespace

void CGameCardView::OnCreate() { CCardViewBase::OnCreate(); }

void CGameCardView::ChooseCardSize() {
  const Rect r = CardTableRect();
  size_class = GameSizeClass(r.right - r.left, r.bottom - r.top);
  const CardSizeNames names = GameSizeNames(size_class);
  ImageDesc large{}, table{}, small{};
  GetImageDesc(&large, CardImage(false, names.main).c_str(), 0);
  GetImageDesc(&table, CardImage(false, names.table).c_str(), 0);
  GetImageDesc(&small, CardImage(false, names.small).c_str(), 0);
  StoreSizes(large, small);
  table_height = table.height;
}

void CGameCardView::UpdateView() {
  if (!face_) return;
  BeginDraw();
  const CardSizeNames names = GameSizeNames(size_class);
  // Ids 0 to 107 can show a face. With another id, or face down, the back is drawn with frame 0.
  const bool shown_face = face_up && card_id >= 0 && card_id < 108;
  const int32_t frame = shown_face ? GetFaceIndex(card_id) : 0;
  CardPoint p;
  switch (state) {
    case CARD_DECK:
      SetFaceImage(CardImage(shown_face, "50x68").c_str(), frame, true);
      MoveToPoint(*GetDeckPos(&p));
      SetZ(-index);
      Show();
      break;
    case CARD_HAND:
      if (seat == 0) {
        SetFaceImage(CardImage(shown_face, names.main).c_str(), frame, false);
        MarkPressOrHover();
        face_->SetSize(main_width, main_height);
        MoveToPoint(*GetHandPos(&p));
        // At seat 0 the depth value rises with the index: 0 gives 1000, 26 gives 1260. The other
        // seats count down from 1000, so their overlap runs the other way.
        SetZ((index + 100) * 10);
      } else {
        face_->SetAngle(seat == 1 ? 270 : seat == 3 ? 90 : 0);
        const char* size = shown_face && size_class >= 2 ? "71x96" : "50x68";
        SetFaceImage(CardImage(shown_face, size).c_str(), frame, true);
        MoveToPoint(*GetHandPos(&p));
        SetZ((100 - index) * 10);
      }
      Show();
      break;
    case CARD_TABLE:
      SetFaceImage(CardImage(shown_face, names.table).c_str(), frame, true);
      face_->SetAlpha(1.0);
      // Seats lie 324 apart, so indexes from 0 to 323 never mix with another seat's: seat 0 starts
      // at 5240, seat 1 at 4916.
      SetZ(index - 324 * seat + 5240);
      GetTablePos(&p);
      // A card in flight keeps its present position; placing it here would make it jump to the
      // target.
      if (!in_flight) MoveToPoint(p);
      Show();
      break;
    case CARD_POINT_DISPLAY: {
      if (!point_display_shown) {
        Hide();
        break;
      }
      SetFaceImage(CardImage(true, names.table).c_str(), GetFaceIndex(card_id), true);
      face_->SetMatteColor(0x005AB95A);
      SetAlpha(0.7);
      // A chair count of zero counts as 4. With 4 chairs, seat 1 and index 2 the depth is 27 * 3 +
      // 2 + 1500 = 1583.
      const int chairs = ChairCount() > 0 ? ChairCount() : 4;
      SetZ(27 * (chairs - seat) + index + 1500);
      GetPointCardPos(&p);
      if (!in_flight) MoveToPoint(p);
      Show();
      break;
    }
    default:
      Hide();
      break;
  }
  Refresh();
}

void CGameCardView::Reset() {
  CCardViewBase::Reset();
  state = CARD_DECK;
  arrange_order = group_number = point_display_shown = 0;
  EnableInput(false);
}

CardPoint* CGameCardView::GetDeckPos(CardPoint* out) {
  *out = GameDeckPos(CardTableRect(), LayoutInput());
  return out;
}

CardPoint* CGameCardView::GetHandPos(CardPoint* out) {
  CardLayoutInput in = LayoutInput();
  in.arrange_order = arrange_order;
  in.group_number = group_number;
  *out = GameHandPos(CardTableRect(), in);
  return out;
}

CardPoint* CGameCardView::GetTablePos(CardPoint* out) {
  CardLayoutInput in = LayoutInput();
  in.table_height = table_height;
  *out = GameTablePos(CardTableRect(), in, ChairCount(), SmallScreen());
  return out;
}

CardPoint* CGameCardView::GetPointCardPos(CardPoint* out) {
  CardLayoutInput in = LayoutInput();
  in.table_height = table_height;
  *out = GamePointCardPos(CardTableRect(), in, ChairCount(), SmallScreen());
  return out;
}

void CGameCardView::EnableInput(bool on) {
  if (!face_) return;
  // Only routing needs the view; a reset table turns off every card's input.
  GameObject* view = on ? FindObjectByName(kTableViewName) : nullptr;
  for (const auto& route : kInputRoutes) {
    if (!on) {
      face_->RemoveEventRoutes(route[0]);
    } else if (view) {
      // The view's address travels with the route as an integer, so a reader must cast it back to
      // this same class.
      face_->RouteEvent(route[0], view->GetID(), route[1], reinterpret_cast<uintptr_t>(this), 0);
    }
  }
}
