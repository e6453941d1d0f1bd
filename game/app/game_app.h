#pragma once
// The game's application: the one object of the process. It owns the game's
// connection, notification handler and game data, keeps the [GAMESET]
// settings, runs the game's start-up and shut-down steps and answers the
// frame's and the views' questions for this game.
//
// UI thread only, like everything of the application.
#include <memory>

#include "game/app/card_game_app.h"
#include "game/app/game_info.h"
#include "game/app/game_settings.h"

class CGameConnect;
class CGameNotify;
template <class T>
class QrxConnection;

class CGameApp : public CCardGameApp {
 public:
  // The title of a replay run (no hall names one).
  static constexpr const char* kReplayTitle = "九鸦翎录像";
  static constexpr int kMaxHandCards = 27;

  CGameApp();
  ~CGameApp() override;

  [[nodiscard]] bool InitInstance() override;
  int ExitInstance() override;
  SceneObject* CreateFrameBoard() override;
  int GetChairCount() override { return 4; }
  CGameFrameNotify* GetNotify() override;
  CGameFrameConnect* GetConnect() override;
  void* GetTableInfoBuffer() override { return info_.GetTableInfo(); }
  void* GetStateBuffer() override { return info_.GetState(); }
  size_t GetTableInfoBufferSize() override { return sizeof(CardTableInfo); }
  size_t GetStateBufferSize() override { return sizeof(CardTableState); }
  CGameInfoBase* GetGameInfo() override { return &info_; }

  int IsSoundEffectOn() override { return settings_.sound_effect; }
  int IsRejectCardViewAsk() override { return settings_.reject_card_view; }
  int GetThrowTime() override { return info_.GetThrowTime(); }
  int GetHighValue() override { return info_.GetHighValue(); }
  int GetMaxHandCards() override { return kMaxHandCards; }
  virtual void ArrangeTable();
  virtual int IsRejectPassSound() { return settings_.reject_pass_sound; }
  int IsDialectOn() const { return settings_.dialect; }
  // Goes to the debugger's output only: stderr while QP_DEBUG_TRACE is set.
  void DebugTrace(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The first 432 bytes of a game's play record into the frame's results.
  void StoreGameResult(const void* body, size_t size);
  // The side panel's match list, after a table state in a match room.
  virtual void RefreshMatchList();
  virtual void BringMainWindowToFront();

  void ReadGameSettings();
  void WriteGameSettings();
  // What the last run could not write of its settings, told now; and room
  // taken for this run's own word, should its write fail at exit.
  void TellUnsavedSettings();
  GameSettings& settings() { return settings_; }
  CGameInfo& game_info() { return info_; }
  CGameConnect* game_connect() const;
  CGameNotify* game_notify() const { return notify_.get(); }

 protected:
  std::unique_ptr<CGameFrameWnd> NewMainWindow() override;
  // The keys for the server connection; false (and the frame's box) without them.
  virtual bool MakeConnection();
  // The start message of a replay run, which has no hall to wait for.
  virtual void PostStartMessage();
  // Replay mode has no hall: the fields its command line would fill.
  void PresetOfflineHallFields();

 private:
  GameSettings settings_;
  std::unique_ptr<QrxConnection<CGameConnect>> connect_;
  std::unique_ptr<CGameNotify> notify_;
  CGameInfo info_;
};

// The process's application as the game's, or null.
CGameApp* GetGameApp();
