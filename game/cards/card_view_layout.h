#pragma once
// Where a card stands on the table board and which pictures it uses: the
// size classes chosen from the board's size, the steps between neighbouring
// cards and the card centres for the undealt piles, the hands at the four
// seats, the played cards and a centred row, for the card-game layer and for
// the game. Pure functions of the card's fields and the board's rectangle.
#include <cstdint>

#include "engine/core/util/make_rect.h"

struct CardPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// What the formulas read of a card view.
struct CardLayoutInput {
  int32_t index = -1;
  int32_t count = 0;
  int32_t seat = -1;
  int32_t raised = 0;
  int32_t face_up = 0;
  int32_t size_class = 0;
  int32_t main_width = 0, main_height = 0;
  int32_t small_width = 0, small_height = 0;
  int32_t table_height = 0;
  // The game's: set aside by arranging, or grouped.
  int32_t arrange_order = 0;
  int32_t group_number = 0;
  // The face picture's current height.
  int32_t face_height = 0;
};

// The images of one size class: large (bottom hand), played cards, small.
struct CardSizeNames {
  const char* main;
  const char* table;
  const char* small;
};

// Card-game layer: classes 1 to 3 by width alone.
int CardGameSizeClass(int32_t width);
// The game: classes 1 to 4 by width and aspect ratio.
int GameSizeClass(int32_t width, int32_t height);
// The size suffixes ("71x96") of a class; class 0 counts as 1.
CardSizeNames CardGameSizeNames(int size_class);
CardSizeNames GameSizeNames(int size_class);

// Steps in pixels.
int32_t CardGameHandSpacing(int size_class);
int32_t CardGameSideSpacing(int size_class);
inline constexpr int32_t kCardGameFaceDownStep = 8;
int32_t GameHandSpacing(int size_class);
// The step of the own hand of `count` cards on a table `width` wide: the
// class's, unless the hand would then reach the button column at the right
// or the left seat's board; never below the least step that shows a card's corner.
inline constexpr int32_t kBottomHandMargin = 58;
inline constexpr int32_t kBottomHandLeastStep = 12;
int32_t GameBottomHandSpacing(int32_t width, int size_class, int32_t count, int32_t card_width);
int32_t GameTableSpacing(int size_class);
int32_t GameSideSpacing(int size_class);
inline constexpr int32_t kGameFaceDownStep = 6;

// Card centres in table coordinates (the rectangle's left and top added).
CardPoint CardGameDeckPos(const Rect& board, const CardLayoutInput& card);
CardPoint GameDeckPos(const Rect& board, const CardLayoutInput& card);
CardPoint CardGameHandPos(const Rect& board, const CardLayoutInput& card, int chairs);
CardPoint GameHandPos(const Rect& board, const CardLayoutInput& card);
CardPoint CardGameTablePos(const Rect& board, const CardLayoutInput& card, int chairs);
CardPoint GameTablePos(const Rect& board, const CardLayoutInput& card, int chairs, bool small_screen);
CardPoint RowPos(const Rect& board, const CardLayoutInput& card);
// The game's point-card place: above the played cards by 30 to 40 pixels.
CardPoint GamePointCardPos(const Rect& board, const CardLayoutInput& card, int chairs, bool small_screen);
