#pragma once
// The new-player guide ("GameGuideBoard"): six pages of a caption picture,
// the first three with a looping animation beside it, paged with a next
// button; a know button on the last page and a close button in the corner
// close it, and a check box asks not to open it again. The box is the
// application's GuideRemind setting. The whole guide follows drags of its
// background.
//
// UI thread only.
#include <cstdint>

#include "engine/objects/control.h"
#include "game/frame/guide_board_hooks.h"

class Button;
class Canvas;
class CheckBox;
class Picture;

inline constexpr uint32_t CMD_GUIDE_NEXT = 80000106;
inline constexpr uint32_t CMD_GUIDE_CLOSE = 80000107;
inline constexpr uint32_t CMD_GUIDE_TOGGLE_CHECK = 80000108;

class CGameGuideBoard : public Control, public GuideBoardHooks {
 public:
  static constexpr const char* kName = "GameGuideBoard";
  static constexpr int kPageCount = 6;
  static constexpr int kMoviePages = 3;
  static constexpr double kFaceZ = 80000;

  CGameGuideBoard() = default;
  ~CGameGuideBoard() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  // The background to the table board's centre.
  virtual void CentreOnTable();
  // Shows the next page and the board; nothing after the last page.
  void ShowNextPage() override;
  // Hides the board; the next opening starts at the first page.
  void Close() override;
  // Flips the box and copies it into the GuideRemind setting.
  void ToggleNoRemind();

  // The page the next ShowNextPage shows; kPageCount after the last.
  int GetPage() const { return page_; }
  Canvas* GetPageArea() const { return area_; }
  Picture* GetMovie() const { return movie_; }
  Picture* GetWord() const { return word_; }
  Button* GetNextButton() const { return next_; }
  Button* GetKnowButton() const { return know_; }
  Button* GetCloseButton() const { return close_; }
  CheckBox* GetCheckBox() const { return check_; }
  Canvas* GetCheckArea() const { return check_area_; }

 private:
  Button* MakeButton(const char* image, uint32_t code, bool enter_sound);

  Canvas* area_ = nullptr;
  Picture* movie_ = nullptr;
  Picture* word_ = nullptr;
  int32_t page_ = 0;
  Button* next_ = nullptr;
  Button* know_ = nullptr;
  Button* close_ = nullptr;
  CheckBox* check_ = nullptr;
  Canvas* check_area_ = nullptr;
};
