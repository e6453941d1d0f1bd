#pragma once
// The program's frame board until the game's own takes its place: the
// frame's board over the skin's packs, with the frame's side panel.
#include "frame/ui/game_frame_board.h"

class CWvbnFrameBoard : public GameFrameBoard {
 public:
  void LoadResourcePacks() override;
  void CreateChildBoards() override;
};
