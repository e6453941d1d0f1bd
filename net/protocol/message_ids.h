#pragma once
// The numbers of the game channel, declared once for the client and the
// stand-in server: the requests the client sends, the replies it is answered
// with, the notifications the server pushes, the game messages the clients
// of a table pass one another, and the engine commands the dispatcher carries
// notification bodies to the boards and bars with. One name per number.
//
// Some numbers are two things at once (214102 and 214110 are requests and
// notifications, 60031 and 210530 replies and notifications, 229550 a request
// and its relay); each then has one name per role, and the role says which.
#include <cstdint>

using NotificationId = uint32_t;

// ---- Requests

constexpr uint32_t kRequestCheckVersion = 201001;
constexpr uint32_t kRequestEnterGame = 200110;
constexpr uint32_t kRequestEnterMatch = 201220;
constexpr uint32_t kRequestNetworkStats = 201020;
constexpr uint32_t kRequestLeave = 201120;
constexpr uint32_t kRequestLeaveChecked = 201125;
constexpr uint32_t kRequestRoomOptions = 201130;
constexpr uint32_t kRequestTableState = 201140;
constexpr uint32_t kRequestStart = 201160;
constexpr uint32_t kRequestStartCheck = 201161;
constexpr uint32_t kRequestReportNotifyError = 201162;
constexpr uint32_t kRequestStartChecked = 201165;  // the ready room's start, answered
constexpr uint32_t kRequestSeatValue = 201180;
constexpr uint32_t kRequestCallPlayer = 201200;
constexpr uint32_t kRequestChatLike = 201210;
constexpr uint32_t kRequestChat = 201211;
constexpr uint32_t kRequestForcedExit = 201212;
constexpr uint32_t kRequestAnswerExit = 201213;
constexpr uint32_t kRequestMatchTable = 201221;
constexpr uint32_t kRequestPlayerDetail = 201230;
constexpr uint32_t kRequestMatchSignUp = 201231;
constexpr uint32_t kRequestMatchGiveUp = 201232;
constexpr uint32_t kRequestChangeTable = 201300;
constexpr uint32_t kRequestRoomRequest = 201302;
constexpr uint32_t kRequestSilverReward = 201303;
constexpr uint32_t kRequestSafeBoxOpen = 200040;
constexpr uint32_t kRequestSafeBoxTakeOut = 200041;
constexpr uint32_t kRequestSafeBoxDeposit = 200042;
constexpr uint32_t kRequestSafeBoxPassword = 200043;
constexpr uint32_t kRequestAllowance = 214000;
constexpr uint32_t kRequestAllowance2 = 214001;
constexpr uint32_t kRequestAllowanceConfig = 214010;
constexpr uint32_t kRequestLottery = 214102;
constexpr uint32_t kRequestLotteryDraw = 214104;
constexpr uint32_t kRequestTaskAward = 214110;
constexpr uint32_t kRequestWatchCards = 229560;
constexpr uint32_t kRequestGameMessage = 229510;
constexpr uint32_t kRequestThrow = 221080;
constexpr uint32_t kRequestPass = 223000;
constexpr uint32_t kRequestChoice = 221070;
constexpr uint32_t kRequestAskToSeeCards = 229550;
constexpr uint32_t kRequestUserInfo = 400003;
// Ids above this one are the card game's: five seconds, and a no-wait send
// counts as done.
constexpr uint32_t kLastFrameRequestId = 220000;

// ---- Replies

constexpr uint32_t kReplyDone = 10;
constexpr uint32_t kReplyNoObject = 1000;
constexpr uint32_t kReplyObjectExists = 1001;
constexpr uint32_t kReplyRequestFailed = 1010;
constexpr uint32_t kReplyBadPassword = 1011;
constexpr uint32_t kReplyBadArgument = 1020;
constexpr uint32_t kReplyTimedOut = 1030;      // made by the client: no answer in time
constexpr uint32_t kReplyNoConnection = 1031;  // made by the client: nothing to send on
constexpr uint32_t kReplyUnsupported = 10000;
constexpr uint32_t kReplyCardRequestFailed = 10100;
constexpr uint32_t kReplyNoProtectionPassword = 60000;
constexpr uint32_t kReplyNotEnoughSilver = 60005;
constexpr uint32_t kReplyTakeLocked = 60029;
constexpr uint32_t kReplyFailed = 60031;  // the body is the server's text
constexpr uint32_t kReplySilverNotAllowed = 60042;
constexpr uint32_t kReplyGiftGamesLeft = 60070;
constexpr uint32_t kReplyGiftMinutesLeft = 60071;
constexpr uint32_t kReplyDailyLimit = 60086;
constexpr uint32_t kReplyGiftKeep = 60092;  // a deposit's: the largest amount allowed, in its body
constexpr uint32_t kReplyMonthlyLimit = 60095;
constexpr uint32_t kReplyAuthFailed = 210008;
constexpr uint32_t kReplyTooEarlyToWatch = 210010;
constexpr uint32_t kReplyNoLookerPlace = 210020;
constexpr uint32_t kReplyGameRunning = 210030;
constexpr uint32_t kReplyEnterFailed60 = 210060;
constexpr uint32_t kReplyEnterFailed70 = 210070;
constexpr uint32_t kReplyEnterFailed78 = 210078;
constexpr uint32_t kReplyLeaveRefused = 210085;
constexpr uint32_t kReplyLeaveInMatch = 210086;
constexpr uint32_t kReplyResultPending = 210087;
constexpr uint32_t kReplyEnterWaiting = 210200;
constexpr uint32_t kReplyEnterRebuild = 210210;
constexpr uint32_t kReplyEnterRunning = 210220;
constexpr uint32_t kReplyMatchSignedUp = 210500;
constexpr uint32_t kReplyMatchNotSignedUp = 210521;
constexpr uint32_t kReplyCloseWithText = 210530;
constexpr uint32_t kReplyMatchWashout = 210531;
constexpr uint32_t kReplyMatchStarted = 210533;
constexpr uint32_t kReplyMatchEnded = 210534;
constexpr uint32_t kReplyEnterFailed535 = 210535;
constexpr uint32_t kReplyMatchSystemCancel = 210536;
constexpr uint32_t kReplyMatchSelfCancel = 210537;
constexpr uint32_t kReplyMatchWaitCheck = 210538;
constexpr uint32_t kReplyMatchRejected = 210539;
constexpr uint32_t kReplyMatchLate = 210540;
constexpr uint32_t kReplySilverBelowMinimum = 210541;
constexpr uint32_t kReplySilverAboveMaximum = 210542;
constexpr uint32_t kReplyNoOtherTable = 210550;
constexpr uint32_t kReplyReadyNoMove = 229600;
constexpr uint32_t kReplyPlayingNoMove = 229601;
constexpr uint32_t kReplyBelowRoomMinimum = 229603;
constexpr uint32_t kReplyAboveRoomMaximum = 229604;

// ---- Notifications

enum : NotificationId {
  // The frame's.
  NOTIFY_SERVER_TEXT = 60031,
  NOTIFY_PLAYER_CALLED = 201200,
  NOTIFY_CHAT_MESSAGE = 201210,
  NOTIFY_FORCED_EXIT_REQUEST = 201212,
  NOTIFY_EXIT_REQUEST_ANSWERED = 201213,
  NOTIFY_SERVER_MESSAGE_BOX = 210530,
  NOTIFY_GAME_ABORTED = 211000,
  NOTIFY_PLAYER_LEFT = 211010,
  NOTIFY_PLAYER_SAT = 211011,
  NOTIFY_LOOKER_ON_LEFT = 211020,
  NOTIFY_HALL_FORWARD = 211025,
  NOTIFY_TABLE_PLAYERS = 211028,
  NOTIFY_PLAYERS_UPDATE = 211030,
  NOTIFY_GAME_END_NO_SILVER = 211110,
  NOTIFY_GAME_END_UNSEATED = 211120,
  NOTIFY_GAME_END_SCORE_LOW = 211130,
  NOTIFY_GAME_END_SCORE_HIGH = 211132,
  NOTIFY_GAME_END_PLAYER_ROUNDS = 211134,
  NOTIFY_GAME_END_TABLE_ROUNDS = 211136,
  NOTIFY_GAME_END_CLOSED_HOURS = 211137,
  NOTIFY_GAME_END_TEXT = 211138,
  NOTIFY_TABLE_RESULT = 211150,
  NOTIFY_MATCH_STANDINGS = 211170,
  NOTIFY_MATCH_ENDED = 211190,
  NOTIFY_MATCH_RESULT = 211191,
  NOTIFY_MATCH_BEGIN = 211199,
  NOTIFY_CHAT_NOTICE = 211200,
  NOTIFY_MATCH_CANCELLED = 211201,
  NOTIFY_MATCH_RESERVED = 211202,
  NOTIFY_MATCH_SIGN_UP_OK = 211203,
  NOTIFY_MATCH_QUIT_OK = 211204,
  NOTIFY_MATCH_SIGN_UP_FAILED = 211205,
  NOTIFY_MATCH_QUIT_FAILED = 211206,
  NOTIFY_MATCH_ELIMINATION_FULL = 211210,
  NOTIFY_TABLES_LEFT = 211220,
  NOTIFY_GAME_TIMEOUT = 211230,
  NOTIFY_PLAYER_DETAIL = 211241,
  NOTIFY_MATCH_CLOCK = 211242,
  NOTIFY_MATCH_TEXT = 211243,
  NOTIFY_ADVERT_TEXT = 211400,
  NOTIFY_CLOSED_BY_SERVER = 211410,
  NOTIFY_PLAYER_STATE = 211430,
  NOTIFY_PLAYER_FLAG = 211440,
  NOTIFY_PLAYER_TOTALS = 211510,
  NOTIFY_PLAYER_SILVER = 211600,
  NOTIFY_PLAYER_SCORE = 211601,
  NOTIFY_TABLE_PLAYERS_BY_CHAIR = 211700,
  NOTIFY_IDLE_ROUNDS_WARNING = 211800,
  NOTIFY_MEMBER_NOTICE = 211900,
  NOTIFY_PLAYER_NAMES = 211910,
  NOTIFY_QR_CODE = 211920,
  NOTIFY_PLAYER_VALUE = 211930,
  NOTIFY_PLAYER_VALUE_EX = 211931,
  NOTIFY_LOTTERY_STATUS = 214100,
  NOTIFY_LOTTERY_PROGRESS = 214101,
  NOTIFY_LOTTERY_RESULT = 214102,
  NOTIFY_LOTTERY_BROADCAST = 214103,
  NOTIFY_TASK_AWARD_FAILED = 214110,
  // The card game's and the game's.
  NOTIFY_PLAYER_STARTED = 201160,
  NOTIFY_GAME_START = 211040,
  NOTIFY_GAME_OVER = 211080,
  NOTIFY_GAME_OVER_QUIET = 211090,  // handled by doing nothing
  NOTIFY_TABLE_STATE = 211160,
  NOTIFY_PLAYER_DROPPED = 211240,
  NOTIFY_TABLE_EMPTIED = 211300,
  NOTIFY_NEXT_TURN = 221165,
  NOTIFY_PLAY_PHASE_START = 221168,
  NOTIFY_PLAY = 221170,
  NOTIFY_PASS = 223100,
  NOTIFY_GAME_MESSAGE = 229500,
  NOTIFY_SEE_CARDS_REQUEST = 229550,
  NOTIFY_SEE_CARDS_ANSWER = 229570,
  NOTIFY_HAND_SHOWN = 229580,
  NOTIFY_EXCHANGE_ACTIVITY = 400001,
  NOTIFY_EXCHANGE_TICKET = 400002,
  NOTIFY_VOICE_LINE = 19840340,
  NOTIFY_EXTRA_INFO = 19840341,
};

// ---- Game messages (inside request 229510 and notification 229500)

enum GameMessageId : uint32_t {
  GAME_MSG_PLAYER_BACK = 19840324,
  GAME_MSG_CLIENT_AT_TABLE = 19840325,
  GAME_MSG_CLOCK_RAN_OUT = 19840327,
  GAME_MSG_AUTO_PLAY_ON = 19840329,
  GAME_MSG_AUTO_PLAY_OFF = 19840330,
  GAME_MSG_CARD_LAST = 19840332,
  GAME_MSG_REVEAL_FIRST = 19840335,
  GAME_MSG_HAND_SHOWN = 19840337,
  GAME_MSG_VOICE_LINE = 19840340,
  GAME_MSG_EXTRA_INFO = 19840341,
  GAME_MSG_SHARED_PICTURE = 19840342,
  GAME_MSG_GAME_LAST = 19840343,  // the game's last id: the rules accept it, the client sends none
};

// ---- Engine commands that carry a notification to the boards and bars:
// {0, code, body, body length}, the body valid only during the dispatch.

constexpr uint32_t CMD_STANDINGS_CHANGED = 80000022;
constexpr uint32_t CMD_MATCH_CLOCK_STOP = 80000026;     // parameter 0
constexpr uint32_t CMD_MATCH_SIGN_UP_COUNT = 80000028;  // parameter 1: the sign-up count
constexpr uint32_t CMD_CHAT_MESSAGE = 80000058;
constexpr uint32_t CMD_CHAT_NOTICE = 80000059;
constexpr uint32_t CMD_ADVERT_TEXT = 80000060;  // parameter 1: a new[] text the receiver deletes
constexpr uint32_t CMD_MEMBER_NOTICE = 80000061;
// The table board's notification hooks and the bar layer's notice slots.
constexpr uint32_t CMD_TABLE_NOTIFY_QR_CODE = 80000063;
constexpr uint32_t CMD_TABLE_NOTIFY_PLAYER_STATE = 80000064;
constexpr uint32_t CMD_TABLE_NOTIFY_PLAYER_FLAG = 80000065;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_STATUS = 80000066;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_PROGRESS = 80000067;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_RESULT = 80000068;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_BROADCAST = 80000069;
constexpr uint32_t CMD_TABLE_NOTIFY_SERVER_TEXT = 80000070;
constexpr uint32_t CMD_TABLE_NOTIFY_TASK_AWARD_FAILED = 80000071;
