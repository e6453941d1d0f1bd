#pragma once
// The game's side-panel layer ("SubSystem" under the frame board): the
// frame's side panel with the game's own quick-chat phrases, an input bar
// exactly as wide as the panel, and the table's cards redrawn after a face
// goes into the chat edit (the edit's redraw may cover them).
//
// UI thread only.
#include "frame/ui/side_panel/system_bar_layer.h"

class GameSystemBarLayer : public SystemBarLayer {
 public:
  GameSystemBarLayer() = default;
  ~GameSystemBarLayer() override = default;

  void OnLayout() override;
  void OnFacePicked(const char* code, uintptr_t second, int send) override;
  void FillQuickChat() override;

 private:
  void RedrawCards();
};
