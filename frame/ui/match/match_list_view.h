#pragma once
// The match standings list inside the match list bar: a rich-text view with
// one row item per standings entry (rank, name, match score or "出局" on a
// background chosen by the row's style), hover highlight, a left press that
// asks for the player's details and a right press that opens a small menu:
// details, calling the player, copying his name.
//
// UI thread only.
#include <cstdint>
#include <string>

#include "engine/objects/richtext/rich_text_item.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "frame/core/app/frame_records.h"

class Canvas;
class MenuItemObject;

class MatchListBlock : public RichTextItem {
 public:
  // Row styles: 1 and 2 the top group's stripes, 3 and 4 the others', 5 the own row.
  static constexpr int kStyleOwn = 5;

  MatchListBlock() = default;
  ~MatchListBlock() override = default;

  int OnEvent(const EngineEvent* event) override;

  // The row is copied; its events go to the view.
  virtual void Init(uint32_t view_id, int32_t width, int32_t height, const MatchStandingRow& row, int style);
  virtual void Draw();
  virtual void SetHighlight(int flag);
  // The name within its field, never past it.
  virtual std::string GetPlayerName() const;
  virtual int32_t GetUserId() const { return row_.user_id; }

  const MatchStandingRow& GetRow() const { return row_; }
  int GetStyle() const { return style_; }
  int IsHighlighted() const { return highlight_; }
  Canvas* GetCanvas() { return GetFaceAs<Canvas>(); }
  // What Draw wrote last, for the checks: the background frame, the weight
  // and the three texts.
  int GetDrawnFrame() const { return drawn_frame_; }
  int GetDrawnWeight() const { return drawn_weight_; }
  const std::string& GetDrawnScore() const { return drawn_score_; }
  const std::string& GetDrawnRank() const { return drawn_rank_; }

 private:
  MatchStandingRow row_{};
  int style_ = 0;
  int highlight_ = 0;
  int drawn_frame_ = -1;
  int drawn_weight_ = 0;
  std::string drawn_rank_, drawn_score_;
};

class MatchListView : public RichTextView {
 public:
  // The rows' and the menu's events to the view.
  static constexpr uint32_t kRowLeftPress = 1052, kRowRightPress = 1053, kCopyName = 1054, kHideMenu = 1055,
                            kDetails = 1056, kCallPlayer = 1057, kRowEnter = 1058, kRowLeave = 1059;
  static constexpr const char* kCallItemName = "BTN_MATCH_LIST_POPMENU_CALLPLAYER";

  MatchListView() = default;
  ~MatchListView() override = default;

  int OnEvent(const EngineEvent* event) override;
  // The base's clear; the selection goes with the rows.
  void Clear() override;

  virtual void CreatePopupMenu();
  // Colour 0 and the plain 12-pixel 宋体 run, as the chat's.
  virtual void ResetRunStyle();
  virtual void SelectBlock(MatchListBlock* row);
  virtual void ShowPopupMenu(int show);

  MatchListBlock* GetSelected();
  Canvas* GetMenu();
  MenuItemObject* GetMenuItem(int index);

 private:
  void CopySelectedName();
  void CallSelectedPlayer();
  void AskSelectedDetails();

  uint32_t selected_id_ = 0;
  uint32_t menu_id_ = 0;
  uint32_t item_ids_[3] = {};
};
