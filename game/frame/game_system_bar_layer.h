#pragma once
// The game's side-panel layer ("SubSystem" under the frame board): the
// frame's side panel; the game's quick chat comes with its own part.
#include "frame/ui/system_bar_layer.h"

class GameSystemBarLayer : public SystemBarLayer {
 public:
  GameSystemBarLayer() = default;
  ~GameSystemBarLayer() override = default;
};
