#pragma once
// Command codes the table view receives: the frame board's table hooks, its
// buttons' clicks and the click catcher's presses.
#include <cstdint>

// Table hooks of the frame board.
inline constexpr uint32_t CMD_ARRANGE_TABLE = 80000002;
inline constexpr uint32_t CMD_REARRANGE_TABLE = 80000003;
inline constexpr uint32_t CMD_ENTER_TABLE = 80000011;
inline constexpr uint32_t CMD_ENTER_GAME_IN_PROGRESS = 80000012;
inline constexpr uint32_t CMD_ENTER_GAME_WITH_STATE = 80000013;
inline constexpr uint32_t CMD_PLAYER_SEATED = 80000014;
inline constexpr uint32_t CMD_LOOKER_ON_JOINED = 80000015;
inline constexpr uint32_t CMD_PLAYER_LEFT_TABLE = 80000016;
inline constexpr uint32_t CMD_PLAYER_INFO_CHANGED = 80000017;
inline constexpr uint32_t CMD_CHAIRS_REARRANGED = 80000018;
inline constexpr uint32_t CMD_CHAIRS_CHANGED = 80000020;
inline constexpr uint32_t CMD_RESET_OWN_SEAT = 80000030;
inline constexpr uint32_t CMD_PLAYER_FIGURE_CHANGED = 80000064;

// Buttons.
inline constexpr uint32_t CMD_START_GAME = 80000004;
inline constexpr uint32_t CMD_THROW = 80000126;
inline constexpr uint32_t CMD_PASS = 80000127;
inline constexpr uint32_t CMD_HINT = 80000128;
inline constexpr uint32_t CMD_ASK_CARD_VIEW = 80000129;
inline constexpr uint32_t CMD_CHECK_RESULT = 80000131;
inline constexpr uint32_t CMD_SELECT_SINGLES = 80000134;
inline constexpr uint32_t CMD_SELECT_PAIRS = 80000135;
inline constexpr uint32_t CMD_SELECT_TRIPLES = 80000136;
inline constexpr uint32_t CMD_SORT_BIG = 80000137;
inline constexpr uint32_t CMD_SELECT_BOMBS = 80000138;
inline constexpr uint32_t CMD_SORT_TYPE = 80000139;
inline constexpr uint32_t CMD_AUTO_PLAY = 80000141;
inline constexpr uint32_t CMD_VOICE = 80000157;
inline constexpr uint32_t CMD_KAN_FEN = 80000167;
inline constexpr uint32_t CMD_ARRANGE = 80000171;
inline constexpr uint32_t CMD_RESTORE = 80000172;
inline constexpr uint32_t CMD_SELECT_510K = 80000173;
inline constexpr uint32_t CMD_EXCHANGE_ACT = 80000175;

// The click catcher.
inline constexpr uint32_t CMD_TABLE_PRESS = 80000111;
inline constexpr uint32_t CMD_TABLE_RIGHT_PRESS = 80000120;

// Engine parameters the view publishes.
inline constexpr int32_t kParamOwnChatColour = 50013;
inline constexpr int32_t kParamSpeakerColour = 50014;
inline constexpr int32_t kParamChatTextColour = 50015;
inline constexpr int32_t kOwnChatColour = 4227072;
inline constexpr int32_t kSpeakerColour = 16150832;
inline constexpr int32_t kChatTextColour = 4210752;

// The game message the own client sends when it is at the table again.
inline constexpr uint32_t kGameMessagePlayerOnline = 19840325;
