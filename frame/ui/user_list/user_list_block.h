#pragma once
// The rows of the user list: every row drawn on one face canvas, cell by
// cell from the bar's columns; the row under the pointer is highlighted, a
// right press opens the player menu. It also keeps the lookers-on the user
// allowed to see his cards.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/control.h"
#include "frame/core/app/frame_records.h"

class Canvas;
class PopupMenu;

struct UserListColumn {
  int32_t kind;
  int32_t width;
  const char* title;  // not owned
  int32_t extra1, extra2, extra3;
};

struct UserListRow {
  PlayerRecord player;  // user id 0: a filler row
  int32_t stripe;       // 1 or 2
  int32_t hover;
};

class UserListBlock : public Control {
 public:
  // What the face and the menu send to the block.
  static constexpr uint32_t kLeftPress = 1052, kRightPress = 1053, kCopyName = 1054, kDetails = 1056,
                            kCallPlayer = 1057, kPointerLeft = 1059, kHideMenu = 1060, kPointerMoved = 1061,
                            kToggleWatch = 1062;
  enum MenuEntry { kEntryPlayer, kEntryDetails, kEntrySilver, kEntryScore, kEntryLevel, kEntryWatch, kEntryCall,
                   kEntryCopy };

  UserListBlock() = default;
  ~UserListBlock() override = default;

  int OnEvent(const EngineEvent* event) override;

  virtual void Create(int32_t width, int32_t height);
  virtual void CreateMenu();
  virtual void SelectRow(int index);
  // A negative x or y puts the menu at the block's top-right.
  virtual void ShowMenu(int show, int32_t x, int32_t y);
  virtual void ClearRows();
  void SetColumns(const std::vector<UserListColumn>* columns) { columns_ = columns; }
  virtual int AddRow(const UserListRow& row);
  virtual void Redraw();
  virtual void DrawRow(int index);
  virtual void Resize(int32_t width, int32_t height);
  // Screen pixels; -1 outside the visible part or the rows.
  virtual int RowAt(int32_t x, int32_t y);
  std::string GetRowName(int index) const;
  int GetRowUserId(int index) const;
  int GetRowPortrait(int index) const;
  int GetRowSilver(int index) const;
  int GetRowScore(int index) const;
  std::string GetRowLevelName(int index) const;

  int IsWatchAllowed(int user_id) const { return watch_allowed_.count(user_id) ? 1 : 0; }
  void RemoveWatchAllowed(int user_id) { watch_allowed_.erase(user_id); }
  void ClearWatchAllowed() { watch_allowed_.clear(); }

  PopupMenu* GetMenu();
  Canvas* GetCanvas() { return GetFaceAs<Canvas>(); }
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  const UserListRow* GetRow(int index) const { return IsRow(index) ? &rows_[size_t(index)] : nullptr; }
  int GetHoverRow() const { return hover_row_; }
  int GetSelectedRow() const { return selected_row_; }

  static int32_t RowHeight(EngineObject* any);

 private:
  bool IsRow(int index) const { return index >= 0 && index < GetRowCount(); }
  bool IsPlayerRow(int index) const { return IsRow(index) && rows_[size_t(index)].player.user_id > 0; }
  int RowAtPointer(const EngineEvent* event);
  void OnPointerMoved(const EngineEvent* event);
  void OnPointerLeft();
  void CopySelectedName();
  void ShowSelectedDetails();
  void CallSelectedPlayer();
  void ToggleSelectedWatch();
  void FillMenu();

  uint32_t menu_id_ = 0;
  const std::vector<UserListColumn>* columns_ = nullptr;
  std::vector<UserListRow> rows_;
  int hover_row_ = -1;
  int selected_row_ = -1;
  std::set<int32_t> watch_allowed_;
};
