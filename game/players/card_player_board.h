#pragma once
// A seat's player board: the name, small portrait and frame of the player at
// the seat on a face canvas, and its satellites (auto-play, offline and grade
// marker, ready and pass picture, remaining-card count, full-length figure).
// The table view creates one per seat, registers it and calls Create; the
// board never talks to the server.
//
// UI thread only.
#include <cstdint>

#include "engine/objects/control.h"
#include "game/players/player_board_layout.h"

class Canvas;
class CGameFrameApp;
class ImageNumberObject;
class Picture;

inline constexpr uint32_t CMD_BOARD_HOVER_ON = 80000001;
inline constexpr uint32_t CMD_BOARD_HOVER_OFF = 80000002;
inline constexpr uint32_t CMD_BOARD_SCORE_COUNTED = 80000004;
inline constexpr uint32_t CMD_BOARD_CHAT_TIMEOUT = 80000156;
// Engine parameters the table view publishes.
inline constexpr int32_t kParamBoardHeight = 50016;
inline constexpr int32_t kParamCardHeight = 50019;

class CCardPlayerBoard : public Control {
 public:
  static constexpr const char* kBoardImage = "PlayerBoardSmall";
  static constexpr int32_t kFigureWidth = 135, kFigureHeight = 270;
  // Satellites that follow the face's position, turn and z but show and hide by themselves.
  static constexpr uint32_t kLinkFollow = 0x180A2;
  static constexpr uint32_t kColourKey = 0xFF00FF;

  CCardPlayerBoard() = default;
  ~CCardPlayerBoard() override;

  void OnCreate() override {}
  int OnEvent(const EngineEvent* event) override;

  virtual CGameFrameApp* GetApp();
  virtual void Create(int seat);
  virtual void SetPlayer(int chair);
  virtual void ClearPlayer();
  virtual void ResetForDeal();
  virtual void RedrawFace();
  virtual void Layout();
  virtual void PlaceStatusPicture();
  virtual void SetActive(int flag);
  virtual void ShowReady();
  virtual void HideReady();
  virtual void ShowStatusPicture(const char* image);
  virtual void HideStatusPicture();
  virtual SeatPoint* GetPlayAnchor(SeatPoint* out, int mode);
  virtual void AddScore(int /*delta*/) {}
  // Names of ten bytes or more become their first 8 and "..".
  virtual void TruncateName(const char* source, char* destination);
  virtual void SetMatchScore(int score, int match_word);
  virtual void SetAutoPlayMark(int on);
  virtual void SetOfflineMark(int on);
  virtual int IsOfflineMarked() { return offline_; }
  virtual void HideStatePicture();
  virtual void SetRestCount(int count);
  virtual void ShowRestCountAt(int x, int y);
  virtual void SetSeat(int seat) { seat_ = seat; }
  virtual void ShowFigure();
  virtual void HideFigure();
  virtual int IsFigureShown();
  virtual void UpdateBoard(int redraw_face, int show_figure);
  virtual void DrawFigure();
  virtual void PlaceFigure();

  int GetRestCountHeight();
  int GetChair() const { return chair_; }
  int GetSeat() const { return seat_; }
  int GetActive() const { return active_; }
  int GetHover() const { return hover_; }
  int GetNameAnchor() const { return name_anchor_; }
  Canvas* GetFaceCanvas() { return face_; }
  Picture* GetStatePicture() { return state_picture_; }
  Picture* GetStatusPicture() { return status_picture_; }
  ImageNumberObject* GetRestCount() { return rest_count_; }
  virtual Canvas* GetFigure() { return figure_; }

 protected:
  // Shared steps of Create: the face canvas, the state picture, the rest count
  // with its alignment, the face made the board's.
  void MakeFace();
  void MakeStatePicture();
  void MakeRestCount(uint32_t align);
  void FinishFace();
  int32_t BoardHeight();
  ImageDesc ImageOf(const char* name, int32_t frame);
  int32_t ChairCount();
  // The player's record at the board's chair, or null.
  const struct PlayerRecord* Player();
  // The blinking marker of auto-play or offline; `blinks` -1 never ends.
  void StartMarker(const char* image, int32_t blinks);
  void StopMarker();
  void RouteFaceInput();
  // A top-layer picture made on first use from the image's frame, else given
  // the frame; null when it cannot be made.
  Picture* ShowOnTopLayer(Picture** member, const char* image, int32_t frame);
  static void HideAndRefresh(GameObject* object);
  // The portrait (size type 1) in the face's bottom-left corner area.
  void DrawPortrait();
  void DrawFigureImage(bool mirror);
  virtual int32_t MarkerBlinks() { return -1; }

  int active_ = 0;
  int chair_ = -1;
  int seat_ = -1;
  int name_anchor_ = 0;
  Canvas* face_ = nullptr;
  Picture* state_picture_ = nullptr;
  Picture* status_picture_ = nullptr;
  ImageNumberObject* rest_count_ = nullptr;
  int offline_ = 0;
  int hover_ = 0;
  Canvas* figure_ = nullptr;
};
