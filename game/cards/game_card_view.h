#pragma once
// The game's card view: four size classes, cards set apart by arranging or
// grouping, the point-card display (state 6) and input that can be switched
// off.
#include "game/cards/card_view_base.h"

class CGameCardView : public CCardViewBase {
 public:
  CGameCardView() = default;
  ~CGameCardView() override = default;

  void OnCreate() override;
  void ChooseCardSize() override;
  void UpdateView() override;
  void Reset() override;
  CardPoint* GetDeckPos(CardPoint* out) override;
  CardPoint* GetHandPos(CardPoint* out) override;
  CardPoint* GetTablePos(CardPoint* out) override;
  int32_t GetHandSpacing() override { return GameHandSpacing(size_class); }
  int32_t GetSideSpacing() override { return GameSideSpacing(size_class); }
  // Adds the face's six input routes (an existing one stays single) or
  // removes them.
  virtual void EnableInput(bool on);

  int32_t GetTableSpacing() const { return GameTableSpacing(size_class); }
  int32_t GetFaceDownSideSpacing() const { return kGameFaceDownStep; }
  CardPoint* GetPointCardPos(CardPoint* out);

  int32_t arrange_order = 0;
  int32_t group_number = 0;
  int32_t point_display_shown = 0;
  int32_t table_height = 0;
};
