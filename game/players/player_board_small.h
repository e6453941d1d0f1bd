#pragma once
// The game's player board: the side mark in the face's frame, the deal's
// score right of the name with its count-up, the finishing rank, the game's
// own figure and the chat bubble's canvases.
#include <cstdint>
#include <vector>

#include "game/players/card_player_board.h"

class PlayerBoardSmall : public CCardPlayerBoard {
 public:
  static constexpr int32_t kBubbleWidth = 187, kBubbleHeight = 140;
  static constexpr int32_t kBubbleTextWidth = 155, kBubbleTextHeight = 75;

  PlayerBoardSmall() = default;
  ~PlayerBoardSmall() override;

  int OnEvent(const EngineEvent* event) override;
  void Create(int seat) override;
  void SetPlayer(int chair) override;
  void ClearPlayer() override;
  void ResetForDeal() override;
  void RedrawFace() override;
  void Layout() override;
  void PlaceStatusPicture() override;
  SeatPoint* GetPlayAnchor(SeatPoint* out, int mode) override;
  void AddScore(int delta) override;
  void SetAutoPlayMark(int on) override;
  void SetOfflineMark(int on) override;
  void ShowFigure() override;
  void HideFigure() override;
  int IsFigureShown() override;
  Canvas* GetFigure() override { return game_figure_; }

  int GetRestCountWidth();
  void ShowRank(int rank);
  void HideRank();
  void PlaceRank();
  void PlaceScore();
  void SetScore(int score);
  // The chat bubble follows its seat; the bubble's text is another piece's.
  void PlaceChatBubble();

  // Written by the table view, followed by RedrawFace.
  int side_mark = 0;

  ImageNumberObject* GetScoreNumber() { return score_number_; }
  Picture* GetRankPicture() { return rank_picture_; }
  Canvas* GetBubble() { return bubble_; }
  Canvas* GetBubbleText() { return bubble_text_; }

 protected:
  int32_t MarkerBlinks() override { return 3; }
  void MoveScoreBesideName();

 private:
  ImageNumberObject* score_number_ = nullptr;
  Picture* rank_picture_ = nullptr;
  Canvas* game_figure_ = nullptr;
  Canvas* bubble_ = nullptr;
  Canvas* bubble_text_ = nullptr;
  uint64_t chat_timeout_ = 0;
  // Where a running count of the score ends; a new count starts from there.
  int32_t score_target_ = 0;
  bool score_counting_ = false;
  std::vector<Picture*> emoticons_;
};
