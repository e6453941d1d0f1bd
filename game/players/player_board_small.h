#pragma once
// The game's player board: the side mark in the face's frame, the deal's
// score right of the name with its count-up, the finishing rank, the game's
// own figure and the chat bubble's canvases.
#include <cstdint>
#include <string>
#include <string_view>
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
  void SetActive(int flag) override;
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
  // Chat bubble (player_board_chat.cpp): the text for five seconds beside
  // the board, emoticon codes as animated pictures between the runs.
  static constexpr uint32_t kChatShowMs = 5000;
  static constexpr int32_t kMinTableHeight = 600;
  void ShowChat(std::string text);
  void PlaceChatBubble();
  void ClearChatBubble();
  static int HasEmoticonCode(std::string_view text);
  void LayoutRichChat(std::string_view text);
  void PlaceChatText(std::string_view run, int32_t* x, int32_t* y, int32_t wd, int32_t ws, bool tall);
  int PlaceEmoticon(const std::string& name, int32_t* x, int32_t* y);
  const std::vector<Picture*>& GetEmoticons() const { return emoticons_; }
  uint64_t GetChatTimeout() const { return chat_timeout_; }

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
