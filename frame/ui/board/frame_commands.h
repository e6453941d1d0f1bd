#pragma once
// The frame's command codes: events whose meaning belongs to the frame board,
// the table board base and the frame's boxes.
#include <cstdint>

#include "net/protocol/message_ids.h"

// Frame board.
inline constexpr uint32_t CMD_MATCH_BEGIN_REQUEST = 80000006;
inline constexpr uint32_t CMD_FORCED_EXIT_REASON = 80000008;
inline constexpr uint32_t CMD_FORCED_EXIT_CANCEL = 80000009;
inline constexpr uint32_t CMD_EXIT_REQUEST_ANSWER = 80000010;
inline constexpr uint32_t CMD_GAME_START_CHECK = 80000024;
inline constexpr uint32_t CMD_MATCH_END = 80000027;
inline constexpr uint32_t CMD_MATCH_RESULT = 80000029;
inline constexpr uint32_t CMD_MATCH_SIGN_UP = 80000039;
inline constexpr uint32_t CMD_MATCH_GIVE_UP = 80000040;
inline constexpr uint32_t CMD_DETAIL_BUY_CLOTHES = 80000041;
inline constexpr uint32_t CMD_DETAIL_USER = 80000042;
inline constexpr uint32_t CMD_MATCH_COUNTDOWN_TICK = 80000045;
inline constexpr uint32_t CMD_DETAIL_SHOW = 80000047;
inline constexpr uint32_t CMD_DETAIL_HIDE = 80000048;
inline constexpr uint32_t CMD_DETAIL_POINTER_ENTERED = 80000049;
inline constexpr uint32_t CMD_DETAIL_POINTER_CHECK = 80000050;
inline constexpr uint32_t CMD_DETAIL_CLOSE = 80000051;
inline constexpr uint32_t CMD_FRAME_SETTINGS = 80000086;
inline constexpr uint32_t CMD_FRAME_HELP = 80000087;
inline constexpr uint32_t CMD_FRAME_SHOP = 80000088;
inline constexpr uint32_t CMD_FRAME_CLOSE = 80000089;
inline constexpr uint32_t CMD_FRAME_LEAVE = 80000090;
inline constexpr uint32_t CMD_FRAME_QUIT_OK = 80000091;
inline constexpr uint32_t CMD_FRAME_LINK_DROP = 80000108;
inline constexpr uint32_t CMD_FRAME_FIT = 80000094;
inline constexpr uint32_t CMD_FRAME_MINIMIZE = 80000095;
inline constexpr uint32_t CMD_FRAME_DRAG = 80000096;
inline constexpr uint32_t CMD_FRAME_DRAG_BEGIN = 80000097;
inline constexpr uint32_t CMD_FRAME_DRAG_END = 80000098;
inline constexpr uint32_t CMD_MATCH_AWARD_CLAIM = 80000099;
inline constexpr uint32_t CMD_MATCH_AWARD_EXCHANGE = 80000100;

// What the frame board passes to the table board and the side-panel layer.
inline constexpr uint32_t CMD_TABLE_REPLAY_DONE = 80000003;
inline constexpr uint32_t CMD_PLAYER_ENTERED = 80000014;
inline constexpr uint32_t CMD_LOOKER_ON_ENTERED = 80000015;
inline constexpr uint32_t CMD_PLAYER_LEFT = 80000016;
inline constexpr uint32_t CMD_LOOKER_ON_LEFT = 80000017;
inline constexpr uint32_t CMD_TABLE_ASSIGNED = 80000018;
inline constexpr uint32_t CMD_LIST_REFRESH = 80000019;
inline constexpr uint32_t CMD_TABLE_CHANGED = 80000020;
inline constexpr uint32_t CMD_SILVER_CHANGED = 80000021;
inline constexpr uint32_t CMD_CHAIR_RECORDS = 80000062;
inline constexpr uint32_t CMD_OPEN_SETTINGS = 80000084;
// The table and match entry replies; a game of the table begins; the match
// result dialog opened (52) or a later result came while it was open (53).
inline constexpr uint32_t CMD_TABLE_GAME_START = 80000002;
inline constexpr uint32_t CMD_ENTER_WAITING = 80000011;
inline constexpr uint32_t CMD_ENTER_PLAYING = 80000012;
inline constexpr uint32_t CMD_ENTER_WITH_STATE = 80000013;
inline constexpr uint32_t CMD_MATCH_RESULT_SHOWN = 80000052;
inline constexpr uint32_t CMD_MATCH_RESULT_STOP = 80000053;
inline constexpr uint32_t CMD_RECHARGE = 80000104;

// Table board base.
inline constexpr uint32_t CMD_IDLE_TIMEOUT = 80000103;

// The frame's message boxes, to themselves.
inline constexpr uint32_t CMD_BOX_TICK = 80000001;
inline constexpr uint32_t CMD_BOX_OK = 80000002;
inline constexpr uint32_t CMD_BOX_CANCEL = 80000003;

// The splitter bar, to itself.
inline constexpr uint32_t CMD_SPLITTER_ENTER = 80000002;
inline constexpr uint32_t CMD_SPLITTER_LEAVE = 80000003;
inline constexpr uint32_t CMD_SPLITTER_PRESS = 80000004;

// Engine parameters the frame sets and reads.
inline constexpr int32_t kParamBoxFontSize = 5;
inline constexpr int32_t kParamListFixed1 = 50007;
inline constexpr int32_t kParamListFixed2 = 50008;
inline constexpr int32_t kParamUserRowHeight = 50009;
inline constexpr int32_t kParamAdvertRowHeight = 50010;
inline constexpr int32_t kParamScrollBarHeight = 50011;
inline constexpr int32_t kParamBoxStack = 50012;
inline constexpr int32_t kParamChatColour1 = 50013;
inline constexpr int32_t kParamChatColour2 = 50014;
inline constexpr int32_t kParamHorzScrollBack = 27;
