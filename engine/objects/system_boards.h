#pragma once
// What the engine's own boards share with their tests: the names they are
// found by, the message box's line reader and sizing, and the overlay's
// refresh step.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/modules/scene_object.h"

class GameCore;

inline constexpr const char* kSystemNoteName = "object_systemnote";
inline constexpr const char* kSystemBoardObjectName = "object-systemboard";

// The engine parameters holding the boards' text, background and border colours.
inline constexpr int32_t kSystemTextColourParam = 8;
inline constexpr int32_t kSystemBackgroundParam = 9;
inline constexpr int32_t kSystemBorderParam = 10;

// The lines of a message, split at line feeds; an empty line stays empty.
std::vector<std::string> SplitMessageLines(std::string_view text);

struct MessageBoxSize {
  int32_t width = 0;
  int32_t height = 0;
};

// 200 wide, 70 plus the lines' heights high, widened by 50 at a time until
// the box is no longer tall (width / height of 0.8) or 500 wide.
MessageBoxSize FitMessageBox(const std::vector<std::string>& lines,
                             const std::function<int32_t(const std::string& line, int32_t width)>& measure);

// The overlay's timed step: redraws the counters; never finishes.
int SystemNoteTick(SceneObject* note, uint8_t* params, GameCore* core, uint32_t elapsed);
