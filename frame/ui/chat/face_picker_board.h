#pragma once
// The grid of chat faces over the input bar: one page of small faces with
// the two page buttons in its last two cells, a larger animated preview of
// the face under the pointer, and the chosen face handed to the side-panel
// layer (a left click to send or type it, a right click to type it).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/control.h"

class Button;
class Canvas;
class Picture;

class FacePickerBoard : public Control {
 public:
  static constexpr uint32_t CMD_PREVIOUS_PAGE = 19840384;
  static constexpr uint32_t CMD_NEXT_PAGE = 19840385;

  struct Face {
    std::string name;
    std::string code;
    int number = 0;
  };

  FacePickerBoard() = default;
  ~FacePickerBoard() override = default;

  void Hide() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void Create(int columns, int rows, int cell, int border);
  virtual void AddFace(const std::string& name, const std::string& code, int number);
  virtual void BuildPages();
  virtual void SetGrid(int columns, int rows);
  // Positions relative to the picker's top left.
  virtual void HoverAt(int x, int y);
  virtual void PickAt(int x, int y);
  virtual void PickIntoEdit(int x, int y);

  int GetPitch() const { return cell_ + 2 * border_; }
  int GetFacesPerPage() const { return columns_ * rows_ - 2; }
  int GetPage() const { return page_; }
  int GetPageCount() const { return page_count_; }
  int GetHovered() const { return hovered_; }
  const std::vector<Face>& GetFaces() const { return faces_; }
  Canvas* GetGrid() const;
  Canvas* GetMarker() const;
  Canvas* GetPreview() const;
  Picture* GetPreviewPicture() const;
  Button* GetPreviousButton() const;
  Button* GetNextButton() const;
  // The cell index under a point, held to the grid.
  int CellAt(int x, int y) const;

 private:
  void Pick(int x, int y, uint32_t code);
  void HidePreview();
  void SetButtonEnabled(Button* button, bool on);
  Button* MakePageButton(const char* picture, uint32_t code, Canvas* grid);

  uint32_t grid_id_ = 0;
  uint32_t marker_id_ = 0;
  uint32_t preview_picture_id_ = 0;
  uint32_t preview_id_ = 0;
  uint32_t previous_id_ = 0;
  uint32_t next_id_ = 0;
  int page_ = 0;
  int page_count_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  int hovered_ = -1;
  int cell_ = 32;
  int border_ = 0;
  std::vector<Face> faces_;
};
