#pragma once
// The side panel's list of everybody at the table: seated players by chair,
// then the lookers-on, then filler rows, in the columns the side-panel layer
// adds. A header with the column titles, the rows block and two scroll bars
// behind a clip rectangle; arrows step 10 pixels sideways or a row up and
// down, the wheel over the list steps a row.
#include <cstdint>
#include <vector>

#include "engine/objects/control.h"
#include "frame/ui/user_list/user_list_block.h"

class Canvas;
class ListScrollBar;

class UserListBar : public Control {
 public:
  static constexpr const char* kName = "UserListBar";
  // The application's refresh and reload of the list.
  static constexpr uint32_t kRefreshRows = 80000055, kReload = 80000056;

  UserListBar() = default;
  ~UserListBar() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  // After the columns were added; nothing is built without the header image.
  virtual void Build();
  virtual void Arrange();
  virtual int AddColumnRecord(const UserListColumn& column);
  virtual int AddColumn(int32_t kind, int32_t width, const char* title, int32_t extra1 = 0, int32_t extra2 = 0,
                        int32_t extra3 = 0);
  virtual void RefreshRows();
  virtual void DrawHeader();
  UserListBlock* GetRowsBlock();
  // At least the chair count plus 3.
  virtual int GetRowCount();
  virtual void ScrollLeft();
  virtual void ScrollRight();
  virtual void ScrollUp();
  virtual void ScrollDown();
  virtual void OnScrolled(const double* values, int orientation);

  Canvas* GetHeader();
  Canvas* GetStrip();
  Canvas* GetCorner();
  ListScrollBar* GetHorizontalBar();
  ListScrollBar* GetVerticalBar();
  const std::vector<UserListColumn>& GetColumns() const { return columns_; }
  int32_t GetContentWidth() const { return content_width_; }

 private:
  ListScrollBar* MakeBar(int orientation, int first_param);
  void PlaceRowsBlock();
  int32_t HeaderHeight();

  uint32_t header_id_ = 0, strip_id_ = 0, corner_id_ = 0;
  uint32_t horizontal_id_ = 0, vertical_id_ = 0, rows_id_ = 0;
  std::vector<UserListColumn> columns_;
  int32_t content_width_ = 0;
};
