#pragma once
// The game's main window: the frame's window class, hosting the engine
// surface with the game's frame board as its root.
#include "frame/core/connect/game_frame_wnd.h"

class CMainFrame : public CGameFrameWnd {
 public:
  explicit CMainFrame(CGameFrameApp* app);
  ~CMainFrame() override;
};
