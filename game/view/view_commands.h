/*
 * Names the numbers by which the table view's events are told apart; StartDeal, for one, puts
 * CMD_DEAL_STEP into the event it repeats. The codes are grouped by sender, not by value, so a
 * free number has to be looked for through all the groups. Some codes have a second name defined
 * through the first, and both names are one and the same event. A few constants are no commands:
 * parameter ids with the colours for them, and the figures for shared pictures and game messages.
 */
#pragma once
// Command codes the table view receives: the frame board's table hooks, its
// buttons' clicks and the click catcher's presses.
#include <cstdint>

#include "net/protocol/message_ids.h"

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

// Buttons.
inline constexpr uint32_t CMD_START_GAME = 80000004;
inline constexpr uint32_t CMD_THROW = 80000126;
inline constexpr uint32_t CMD_PASS = 80000127;
inline constexpr uint32_t CMD_HINT = 80000128;
inline constexpr uint32_t CMD_ASK_CARD_VIEW = 80000129;
inline constexpr uint32_t CMD_CHECK_RESULT = 80000131;
// Codes 80000134 to 80000139 mix selecting with sorting, and CMD_SORT_SUIT stands apart at
// 80000140, so no range of values covers just one of the two.
inline constexpr uint32_t CMD_SELECT_SINGLES = 80000134;
inline constexpr uint32_t CMD_SELECT_PAIRS = 80000135;
inline constexpr uint32_t CMD_SELECT_TRIPLES = 80000136;
inline constexpr uint32_t CMD_SORT_BIG = 80000137;
inline constexpr uint32_t CMD_SELECT_BOMBS = 80000138;
inline constexpr uint32_t CMD_SORT_TYPE = 80000139;
inline constexpr uint32_t CMD_AUTO_PLAY = 80000141;
inline constexpr uint32_t CMD_VOICE = 80000157;
// The same code as CMD_SHOW_POINT_CARDS below, so a change here moves both.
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
// 4210752 is 0x404040: with three equal bytes it is the same grey whichever end red is at. The two
// colours above have unequal bytes and do depend on that order.
inline constexpr int32_t kChatTextColour = 4210752;

// The game message the own client sends when it is at the table again.

// The card layer's own commands.
inline constexpr uint32_t CMD_REDRAW_OWN_BOARD = 80000052;
inline constexpr uint32_t CMD_STOP_CLOCK_TICK = 80000053;
// Low numbers are not kept for the frame board's hooks: this one and CMD_START_GAME lie among
// them.
inline constexpr uint32_t CMD_SEE_CARDS_ANSWER = 80000007;
inline constexpr uint32_t CMD_TOGGLE_SETTINGS = 80000084;
inline constexpr uint32_t CMD_SOUND_SETTINGS_CHANGED = 80000085;
inline constexpr uint32_t CMD_CHANGE_TABLE = 80000101;
inline constexpr uint32_t CMD_SEND_ROOM_REQUEST = 80000102;
// Carried by StartDeal's repeating action, 60 ms apart. FinishDeal calls DealStep itself, so a
// deal can end without one of these for each round.
inline constexpr uint32_t CMD_DEAL_STEP = 80000107;
inline constexpr uint32_t CMD_CLOCK_TICK = 80000108;
inline constexpr uint32_t CMD_DRAG_RESULT_BOX = 80000109;
inline constexpr uint32_t CMD_MATCH_CONTINUE = 80000110;
inline constexpr uint32_t CMD_SHOW_PORTRAIT = 80000112;
inline constexpr uint32_t CMD_HIDE_PORTRAIT = 80000113;
inline constexpr uint32_t CMD_ASK_CARD_VIEW_2 = 80000130;
inline constexpr uint32_t CMD_CLOSE_RESULT = 80000132;
inline constexpr uint32_t CMD_CONTINUE_AFTER_RESULT = 80000133;
inline constexpr uint32_t CMD_SORT_SUIT = 80000140;
inline constexpr uint32_t CMD_CLOSE_MAIN_WINDOW = 80000142;
// 80000145, between first and last, has no name here; a new command given that number would fall
// inside the range the two names mark out.
inline constexpr uint32_t CMD_CHOICE_FIRST = 80000144;
inline constexpr uint32_t CMD_CHOICE_LAST = 80000146;
inline constexpr uint32_t CMD_CHOICE_OTHER = 80000147;
inline constexpr uint32_t CMD_AUTO_PASS = 80000150;

// The game layer's.
inline constexpr uint32_t CMD_BEGIN_PLAY = 80000154;
inline constexpr uint32_t CMD_DEAL_DONE = 80000155;
// A second name for CMD_VOICE; a switch with both as case labels does not compile.
inline constexpr uint32_t CMD_VOICE_MENU = CMD_VOICE;
inline constexpr uint32_t CMD_VOICE_LINE = 80000158;
inline constexpr uint32_t CMD_SPLIT_CLOSE = 80000159;
inline constexpr uint32_t CMD_SPLIT_CHOICE = 80000160;
// Sent every 1000 ms once StartClockWatchdog has run, until StopClockWatchdog; the second beat in
// a row without a clock tick restarts the tick's action.
inline constexpr uint32_t CMD_CLOCK_WATCHDOG = 80000161;
inline constexpr uint32_t CMD_HIDE_SCORE_GAIN = 80000162;
inline constexpr uint32_t CMD_SCORE_POPUP_DONE = CMD_HIDE_SCORE_GAIN;
inline constexpr uint32_t CMD_DRAG_VOICE_MENU = 80000163;
inline constexpr uint32_t CMD_CLOSE_VOICE_MENU = 80000164;
inline constexpr uint32_t CMD_SHARE_PICTURE = 80000165;
inline constexpr uint32_t CMD_VOICE_COOLDOWN_END = 80000166;
inline constexpr uint32_t CMD_SHOW_POINT_CARDS = CMD_KAN_FEN;
inline constexpr uint32_t CMD_HIDE_POINT_CARDS = 80000168;
inline constexpr uint32_t CMD_HIDE_MID_BOMB = 80000169;
inline constexpr uint32_t CMD_HIDE_BIG_BOMB = 80000170;
inline constexpr uint32_t CMD_RESTORE_ARRANGE = CMD_RESTORE;
inline constexpr uint32_t CMD_EXCHANGE = CMD_EXCHANGE_ACT;
// The automatic game's.
inline constexpr uint32_t CMD_AUTO_GAME_START = 80000190;
inline constexpr uint32_t CMD_AUTO_GAME_FINISH = 80000191;
inline constexpr uint32_t CMD_AUTO_GAME_LEAVE_REASON = 80000192;
inline constexpr uint32_t CMD_AUTO_GAME_ASK_CARDS = 80000193;
inline constexpr uint32_t CMD_AUTO_GAME_SIGN_UP = 80000194;
inline constexpr uint32_t CMD_AUTO_GAME_SAFE_BOX = 80000195;  // param1: the step
inline constexpr uint32_t CMD_AUTO_GAME_CHAT_SEND = 80000196;
// Separate from CMD_THROW, as CMD_AUTO_GAME_HINT is from CMD_HINT, so the receiver can tell the
// automatic game's steps from the button clicks.
inline constexpr uint32_t CMD_AUTO_GAME_THROW = 80000197;
inline constexpr uint32_t CMD_AUTO_GAME_SORT_SEEN = 80000198;
inline constexpr uint32_t CMD_AUTO_GAME_HINT = 80000199;
inline constexpr uint32_t CMD_AUTO_GAME_SORT = 80000200;
inline constexpr uint32_t CMD_AUTO_GAME_AFTER_SEEK = 80000201;
inline constexpr uint32_t CMD_AUTO_GAME_PLAY_ON = 80000202;
inline constexpr uint32_t CMD_AUTO_GAME_SAY_FACES = 80000203;  // param1: the line
// The replay board played its last step (param1 0), or that was a while ago (1).
inline constexpr uint32_t CMD_AUTO_GAME_REPLAY_END = 80000204;

// Game messages inside request 229510 and notification 229500.
// The image service's game id and picture type of a shared picture.
inline constexpr int kShareGameId = 470;
inline constexpr int kShareUploadType = 1;
inline constexpr size_t kGameMessageHeaderSize = 20;
