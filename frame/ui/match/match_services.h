#pragma once
// What the match display, the player detail board and the match list ask
// of the application beyond the frame services: the room's model with the
// match data, results and standings, the sign-up requests and the window.
// One object serves the process: the application's unless another is
// installed, as tests do.
//
// UI thread only.

class CTableStateModel;

class MatchServices {
 public:
  virtual ~MatchServices() = default;

  // Null without an application.
  virtual CTableStateModel* GetModel();
  // The elimination turn shown at a game's start (the model's match state
  // block; 0 without a model).
  virtual int GetTurnNumber();
  // Requests 201231 and 201232 (no reply), and the match entry (201220).
  virtual int SignUp();
  virtual int GiveUp();
  virtual int EnterMatch();
  // The match begins: the player should see the window.
  virtual void BringMainWindowToFront();
};

MatchServices& GetMatchServices();
// Not owned; nullptr goes back to the application's.
void SetMatchServices(MatchServices* services);
