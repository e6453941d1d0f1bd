#pragma once
// The voice-line menu above the table view's "语音" button: rows of the
// voice-line captions on a background of three pictures ("语音框_1" top,
// "语音框_2" stretched, "语音框_3" bottom), and its rows' own look. The table
// view builds, places, shows and drags it and takes the rows' clicks.
//
// UI thread only.
#include <cstdint>

#include "engine/objects/widgets/menu_item_object.h"
#include "engine/objects/widgets/menu_object.h"

class CVoiceLineMenuItem : public MenuItemObject {
 public:
  CVoiceLineMenuItem() = default;
  ~CVoiceLineMenuItem() override = default;

  void DrawState(int state) override;
};

class CVoiceLineMenu : public MenuObject {
 public:
  static constexpr int32_t kWidth = 200;
  static constexpr int32_t kTopHeight = 53;
  static constexpr int32_t kBottomHeight = 19;
  // Top and bottom pieces together, less the rows' overlap with them.
  static constexpr int32_t kExtraHeight = 62;
  static constexpr int32_t kRowLeft = 14;
  static constexpr int32_t kRowTop = kTopHeight - 6;
  // Rows follow the menu's moves, z, opacity, showing and hiding.
  static constexpr uint32_t kVoiceRowLinks = 0x198028;
  static constexpr double kFaceZ = 59900;

  CVoiceLineMenu() = default;
  ~CVoiceLineMenu() override = default;

  void Create(int32_t item_width, int32_t item_height, int32_t font_size, uint32_t colour_key) override;
  MenuItemObject* AddItem(const char* caption, const EngineEvent* click, uint32_t text_colour) override;
  // The background redrawn for the rows and the rows stacked on it.
  void Layout() override;
};
