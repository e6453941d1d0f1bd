#pragma once
// One card on the table: a control whose face picture shows the card's face
// or back at the size, angle, place and drawing order of its state. The
// table view ("MainGame") writes the fields and calls UpdateView; the card
// passes the input on its face to the table view as commands.
//
// UI thread only.
#include <cstdint>

#include "engine/objects/control.h"
#include "game/cards/card_view_layout.h"

class Picture;

// Commands the card's face sends to the table view; param1 is the card view.
inline constexpr uint32_t CMD_CARD_LBUTTON_DOWN = 80000116;
inline constexpr uint32_t CMD_CARD_LBUTTON_UP = 80000117;
inline constexpr uint32_t CMD_CARD_RBUTTON_DOWN = 80000118;
inline constexpr uint32_t CMD_CARD_DRAG = 80000119;
inline constexpr uint32_t CMD_CARD_MOUSE_ENTER = 80000121;
inline constexpr uint32_t CMD_CARD_MOUSE_LEAVE = 80000122;
// To the card itself: the animation that flew it to its place ended.
inline constexpr uint32_t CMD_CARD_LANDED = 80000123;

enum CardViewState : int32_t {
  CARD_DECK = 0,
  CARD_HAND = 1,
  CARD_TABLE = 2,
  CARD_HIDDEN = 3,
  CARD_POINT_DISPLAY = 6,
  CARD_OFF_TABLE = 7,
};

class CCardViewBase : public Control {
 public:
  static constexpr const char* kTableViewName = "MainGame";
  static constexpr int kInputRouteCount = 6;
  // Input on the face and the command it sends.
  static const uint32_t kInputRoutes[kInputRouteCount][2];

  CCardViewBase() = default;
  ~CCardViewBase() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual int GetFaceIndex(int32_t card_id) { return card_id % 54; }
  virtual void ChooseCardSize();
  virtual void UpdateView();
  virtual void Reset();
  virtual CardPoint* GetDeckPos(CardPoint* out);
  virtual CardPoint* GetHandPos(CardPoint* out);
  virtual CardPoint* GetTablePos(CardPoint* out);
  virtual int32_t GetHandSpacing() { return CardGameHandSpacing(size_class); }
  virtual int32_t GetSideSpacing() { return CardGameSideSpacing(size_class); }
  virtual int32_t GetCardHeight() { return main_height; }
  virtual CardPoint* GetRowPos(CardPoint* out);
  virtual void Raise();
  virtual void RaiseStamped();
  virtual void Lower();

  Picture* GetFacePicture() { return face_; }
  // What the layout formulas read, with the face's current height.
  CardLayoutInput LayoutInput() const;

  // Written by the table view.
  int32_t size_class = 0;
  int32_t main_width = 0, main_height = 0;
  int32_t small_width = 0, small_height = 0;
  int32_t index = -1;
  int32_t count = 0;
  int32_t target_x = -10000, target_y = -10000;
  int32_t card_id = -1;
  int32_t state = CARD_DECK;
  int32_t owner_chair = -1;
  int32_t seat = -1;
  int32_t in_flight = 0;
  int32_t raised = 1;
  int32_t press_mark = 0;
  int32_t face_up = 0;
  int32_t hover = 0;
  uint32_t raise_time = 0;

 protected:
  // Sets `name` + frame on the face; true when the picture exists.
  void SetFaceImage(const char* name, int32_t frame, bool own_size);
  void MoveToPoint(const CardPoint& p);
  // Full opacity, no turn, no blend: where every drawing starts.
  void BeginDraw();
  // A pressed or hovered bottom-hand card is drawn faded and tinted.
  void MarkPressOrHover();
  void StoreSizes(const ImageDesc& large, const ImageDesc& small);
  int ChairCount() const;

  Picture* face_ = nullptr;
};

// The table board rectangle the cards are laid out in.
Rect CardTableRect();
