#pragma once
// The game's frame board, the engine's root object: the frame's main board
// with the game's resource packs, the table decoration drawn into the
// background, the side-panel layer and the table view, and the help button
// that opens and closes the guide. It is also what the notification
// handlers reach of the frame board.
//
// UI thread only.
#include "frame/ui/board/game_frame_board.h"

// The help title button's command.
constexpr uint32_t CMD_TOGGLE_GUIDE = 80000087;

class CGameFrame : public GameFrameBoard {
 public:
  // The game's packs, in the order they are loaded.
  static constexpr const char* kResourcePacks[] = {
      "skins\\frame.qzr",          "skins\\common.qzr",         "skins\\pj_sound.qzr",
      "skins\\聊天框资源包.qzr",   "skins\\qzface_default.qzr", "skins\\qzfaces_default.qzr",
      "skins\\guide.qzr",          "skins\\exchact.qzr",
  };

  CGameFrame();
  ~CGameFrame() override;

  int OnEvent(const EngineEvent* event) override;
  void LoadResourcePacks() override;
  void CreateDecoration() override;
  void CreateChildBoards() override;
  virtual void ShowEliminationRound();

  void OnEliminationTurnStart() override { ShowEliminationRound(); }

 protected:
  // The two children; tests put their own in.
  virtual Board* NewSystemBarLayer();
  virtual Board* NewTableView();
  // What is wrong with a pack (GBK, " 缺失" or " 损坏"), empty when it reads.
  virtual std::string CheckResourcePack(const std::string& path);

 private:
  void TellDamagedPacks();

  std::string damaged_packs_;  // one line a pack
  bool table_unusable_ = false;
};
