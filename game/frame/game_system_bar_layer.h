#pragma once
// The game's side-panel layer ("SubSystem" under the frame board). Here it
// is constructed; its bars and quick chat come with their own parts.
#include "engine/objects/board.h"

class GameSystemBarLayer : public Board {
 public:
  GameSystemBarLayer() = default;
  ~GameSystemBarLayer() override = default;
};
