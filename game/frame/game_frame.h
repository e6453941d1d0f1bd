#pragma once
// The game's frame board, the engine's root object: the frame's main board
// with the game's resource packs, the table decoration drawn into the
// background, the side-panel layer and the table view, and the help button
// that opens and closes the guide. It is also what the notification
// handlers reach of the frame board.
//
// UI thread only.
#include "frame/core/frame_board_notify_hooks.h"
#include "frame/ui/game_frame_board.h"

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

  // FrameBoardNotifyHooks: the records are copies the board may change.
  using GameFrameBoard::ForwardLookerOnLeft;
  using GameFrameBoard::ForwardPlayerEntered;
  using GameFrameBoard::ForwardPlayerLeft;
  void ForwardPlayerEntered(const PlayerRecord& player) override;
  void ForwardPlayerLeft(const PlayerRecord& player) override;
  void ForwardLookerOnLeft(const PlayerRecord& player) override;
  void ForwardTableAssigned() override { GameFrameBoard::ForwardTableAssigned(); }
  void ForwardTableChanged() override { GameFrameBoard::ForwardTableChanged(); }
  void ShowQuitReplyBox(const void* body, size_t size) override { ShowQuitReply(body, size); }
  void ShowSystemText(const std::string& text, uint32_t colour, int size) override {
    ShowSystemBoard(text, colour, size);
  }
  void OnEliminationTurnStart() override { ShowEliminationRound(); }
  void OnMatchBegin(const void* body, size_t size) override { GameFrameBoard::OnMatchBegin(body, size); }
  void OnMatchCancelled() override { GameFrameBoard::OnMatchCancelled(); }
  void OnSignUpConfirmed() override { GameFrameBoard::OnSignUpConfirmed(); }
  void OnMatchQuitConfirmed() override { GameFrameBoard::OnMatchQuitConfirmed(); }
  void QueueMatchEnd(const void* body, size_t size) override { GameFrameBoard::QueueMatchEnd(body, size); }
  void QueueMatchResult(const void* body, size_t size) override { GameFrameBoard::QueueMatchResult(body, size); }
  void ShowTablesLeft(const void* body, size_t size) override { GameFrameBoard::ShowTablesLeft(body, size); }
  void OnNotify211241(const void* body, size_t size) override { GameFrameBoard::OnNotify211241(body, size); }
  void ShowQuitBoard() override { GameFrameBoard::ShowQuitBoard(); }
  void ShowForcedExitRequest() override { GameFrameBoard::ShowForcedExitRequest(); }

 protected:
  // The two children; tests put their own in.
  virtual Board* NewSystemBarLayer();
  virtual Board* NewTableView();
};
