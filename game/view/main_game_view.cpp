#include "game/view/main_game_view.h"

#include "game/app/game_rules.h"

CMainGameView::CMainGameView() {
  // The "2" orders above the ace in every search of the view.
  GetGameRules().SetHighValue(1);
}

CMainGameView::~CMainGameView() = default;
