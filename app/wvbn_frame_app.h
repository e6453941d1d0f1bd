#pragma once
// The program's application until the game's own takes its place: the frame
// application with the server connection, four chairs and the main window.
#include <memory>

#include "frame/core/game_frame_app.h"
#include "frame/core/game_frame_connect.h"

class CWvbnFrameApp : public CGameFrameApp {
 public:
  static constexpr int kDefaultPort = 21264;

  CWvbnFrameApp();
  ~CWvbnFrameApp() override;

  bool InitInstance() override;
  int ExitInstance() override;
  int GetChairCount() override { return 4; }
  CGameFrameConnect* GetConnect() override { return connect_.get(); }
  SceneObject* CreateFrameBoard() override;

 protected:
  std::unique_ptr<CGameFrameWnd> NewMainWindow() override;

 private:
  std::unique_ptr<CGameFrameConnect> connect_;
};
