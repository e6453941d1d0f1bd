#pragma once
// The side panel's command codes: the layer's own buttons and the commands
// its bars, the face picker and the frame send it.
#include <cstdint>

#include "net/protocol/message_ids.h"

// The layer's buttons, to the layer.
inline constexpr uint32_t CMD_SIDE_CLEAR_CHAT = 19840395;
inline constexpr uint32_t CMD_SIDE_FACE = 19840396;
inline constexpr uint32_t CMD_SIDE_SCREENSHOT = 19840397;
inline constexpr uint32_t CMD_SIDE_COMPLAINT = 19840398;
inline constexpr uint32_t CMD_SIDE_SAFE_BOX = 19840399;
inline constexpr uint32_t CMD_SIDE_NOTHING = 19840400;
inline constexpr uint32_t CMD_SIDE_PORTRAIT = 19840401;

// From the frame and the bars.
inline constexpr uint32_t CMD_MATCH_CLOCK_START = 80000025;
inline constexpr uint32_t CMD_MATCH_RESERVED = 80000030;
inline constexpr uint32_t CMD_CHAT_APPEND_LONG = 80000072;
inline constexpr uint32_t CMD_FACE_PICKED = 80000073;
inline constexpr uint32_t CMD_FACE_INTO_EDIT = 80000074;
inline constexpr uint32_t CMD_INPUT_SEND_BUTTON = 80000075;
inline constexpr uint32_t CMD_INPUT_SUBMIT = 80000076;
inline constexpr uint32_t CMD_QUICK_CHAT_TOGGLE = 80000077;
inline constexpr uint32_t CMD_QUICK_CHAT_PICKED = 80000078;
inline constexpr uint32_t CMD_CHAT_CLEAR = 80000083;

// The chat box, to itself: the face picker lost the input focus.
inline constexpr uint32_t CMD_FACE_PICKER_FOCUS_LOST = 80001000;

// Engine parameter of the text colour of other players' chat (set by the game).
inline constexpr int32_t kParamChatTextColour = 50015;
