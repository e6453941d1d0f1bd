#pragma once
// The frame's notification dispatcher: each notification the server sends
// becomes changes of the table-state model and commands and texts for the
// boards and bars. The card-game layer and the game derive from it, handle
// the ids they know and pass the others down; every handler can be replaced.
//
// Every body reaches its handler with its length (an empty body is a valid
// pointer to nothing), and a handler reads only what its body holds: a body
// too short for what it must read is dropped with a log line.
#include <cstddef>
#include <cstdint>
#include <string>

class FrameNotifyHost;
class EngineObject;

using NotificationId = uint32_t;

// The frame's notification ids.
enum : NotificationId {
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
  NOTIFY_211200 = 211200,
  NOTIFY_MATCH_CANCELLED = 211201,
  NOTIFY_RESERVED_211202 = 211202,
  NOTIFY_MATCH_SIGN_UP_OK = 211203,
  NOTIFY_MATCH_QUIT_OK = 211204,
  NOTIFY_MATCH_SIGN_UP_FAILED = 211205,
  NOTIFY_MATCH_QUIT_FAILED = 211206,
  NOTIFY_MATCH_ELIMINATION_FULL = 211210,
  NOTIFY_TABLES_LEFT = 211220,
  NOTIFY_GAME_TIMEOUT = 211230,
  NOTIFY_211241 = 211241,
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
  NOTIFY_LOTTERY_214100 = 214100,
  NOTIFY_LOTTERY_214101 = 214101,
  NOTIFY_LOTTERY_214102 = 214102,
  NOTIFY_LOTTERY_214103 = 214103,
  NOTIFY_TASK_AWARD_FAILED = 214110,
};

// Commands the handlers send to the table board and the side-panel layer:
// {0, code, body, body length}, the body valid only during the dispatch.
constexpr uint32_t CMD_MATCH_ENDED_BAR = 80000026;  // parameter 0
constexpr uint32_t CMD_MATCH_CLOCK = 80000028;      // parameter 1: the clock value
constexpr uint32_t CMD_CHAT_MESSAGE = 80000058;
constexpr uint32_t CMD_BAR_NOTIFY_211200 = 80000059;
constexpr uint32_t CMD_ADVERT_TEXT = 80000060;  // parameter 1: a new[] text the receiver deletes
constexpr uint32_t CMD_MEMBER_NOTICE = 80000061;
// CMD_TABLE_NOTIFY: the table board's notification hooks and the bar layer's notice slots.
constexpr uint32_t CMD_TABLE_NOTIFY_QR_CODE = 80000063;
constexpr uint32_t CMD_TABLE_NOTIFY_PLAYER_STATE = 80000064;
constexpr uint32_t CMD_TABLE_NOTIFY_PLAYER_FLAG = 80000065;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_214100 = 80000066;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_214101 = 80000067;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_214102 = 80000068;
constexpr uint32_t CMD_TABLE_NOTIFY_LOTTERY_214103 = 80000069;
constexpr uint32_t CMD_TABLE_NOTIFY_SERVER_TEXT = 80000070;
constexpr uint32_t CMD_TABLE_NOTIFY_TASK_AWARD_FAILED = 80000071;

class CGameFrameNotify {
 public:
  explicit CGameFrameNotify(FrameNotifyHost* host);
  virtual ~CGameFrameNotify() = default;
  CGameFrameNotify(const CGameFrameNotify&) = delete;
  CGameFrameNotify& operator=(const CGameFrameNotify&) = delete;

  // Calls the handler of `id`; an id without one is ignored. A null body is
  // taken as an empty one.
  virtual void DispatchNotification(NotificationId id, const void* body, size_t size);

  virtual void OnPlayerCalled(const void* body, size_t size);
  // After the dispatch, outside the engine core lock.
  virtual void OnNotifyDone(NotificationId id, const void* body, size_t size);
  virtual void OnAdvertText(const void* body, size_t size);
  virtual void OnChatMessage(const void* body, size_t size);
  virtual void OnPlayersUpdate(const void* body, size_t size);
  virtual void OnGameAborted(const void* body, size_t size);
  virtual void OnForcedExitRequest(const void* body, size_t size);
  virtual void OnExitRequestAnswered(const void* body, size_t size);
  virtual void OnHallForward(const void* body, size_t size);
  virtual void OnLookerOnLeft(const void* body, size_t size);
  virtual void OnGameEndUnseated(const void* body, size_t size);
  virtual void OnGameEndNoSilver(const void* body, size_t size);
  virtual void OnGameEndScoreLow(const void* body, size_t size);
  virtual void OnGameEndScoreHigh(const void* body, size_t size);
  virtual void OnGameEndPlayerRounds(const void* body, size_t size);
  virtual void OnGameEndTableRounds(const void* body, size_t size);
  virtual void OnGameEndClosedHours(const void* body, size_t size);
  virtual void OnGameEndText(const void* body, size_t size);
  virtual void OnNotify211200(const void* body, size_t size);
  virtual void OnClosedByServer(const void* body, size_t size);
  virtual void OnIdleRoundsWarning(const void* body, size_t size);
  virtual void OnMemberNotice(const void* body, size_t size);
  virtual void OnPlayerNamesNotice(const void* body, size_t size);
  virtual void OnQrCodeNotice(const void* body, size_t size);
  virtual void OnPlayerSat(const void* body, size_t size);
  virtual void OnPlayerLeft(const void* body, size_t size);
  virtual void OnTablePlayers(const void* body, size_t size);
  // The bytes after 211028's players (the card-game layer starts a game with them).
  virtual void OnTablePlayersTail(const void* body, size_t size);
  virtual void OnTableResult(const void* body, size_t size);
  virtual void OnMatchStandings(const void* body, size_t size);
  virtual void OnServerMessageBox(const void* body, size_t size);
  virtual void OnMatchBegin(const void* body, size_t size);
  virtual void OnTablesLeft(const void* body, size_t size);
  virtual void OnNotify211241(const void* body, size_t size);
  virtual void OnMatchEnded(const void* body, size_t size);
  virtual void OnMatchResultNotice(const void* body, size_t size);
  virtual void OnMatchEliminationFull(const void* body, size_t size);
  virtual void OnGameTimeout(const void* body, size_t size);
  virtual void OnMatchCancelled(const void* body, size_t size);
  virtual void OnReservedHook(const void* body, size_t size);
  virtual void OnMatchSignUpOk(const void* body, size_t size);
  virtual void OnMatchQuitOk(const void* body, size_t size);
  virtual void OnMatchSignUpFailed(const void* body, size_t size);
  virtual void OnMatchQuitFailed(const void* body, size_t size);
  virtual void OnMatchClock(const void* body, size_t size);
  virtual void OnMatchText(const void* body, size_t size);
  virtual void OnPlayerTotalsNotice(const void* body, size_t size);
  virtual void OnPlayerSilverNotice(const void* body, size_t size);
  virtual void OnPlayerScoreNotice(const void* body, size_t size);
  virtual void OnPlayerValueNotice(const void* body, size_t size);
  virtual void OnPlayerValueExNotice(const void* body, size_t size);
  virtual void OnTablePlayersByChair(const void* body, size_t size);
  virtual void OnPlayerStateNotice(const void* body, size_t size);
  virtual void OnPlayerFlagNotice(const void* body, size_t size);
  virtual void OnLottery214100(const void* body, size_t size);
  virtual void OnLottery214101(const void* body, size_t size);
  virtual void OnLottery214102(const void* body, size_t size);
  virtual void OnLottery214103(const void* body, size_t size);
  virtual void OnServerText(const void* body, size_t size);
  virtual void OnTaskAwardFailed(const void* body, size_t size);

  NotificationId GetLastId() const { return last_id_; }
  size_t GetLastLength() const { return last_length_; }
  uint32_t GetLastTick() const { return last_tick_; }

 protected:
  FrameNotifyHost* host() const { return host_; }
  // {0, code, body, size} to the object; nothing when it does not exist.
  static void SendCommand(EngineObject* target, uint32_t code, const void* body, size_t size);
  // The same command to the table board and then to the bar layer.
  void SendToTableAndBar(uint32_t code, const void* body, size_t size);
  void SendToBarAndTable(uint32_t code, const void* body, size_t size);
  // While a game runs in a room where players may not sit down or leave.
  bool SeatingFrozen();
  // True in a match room; otherwise false, with a log line naming the notification.
  bool InMatchRoom(NotificationId id);
  // A notice box of the frame board, only while the main window exists.
  void NoticeBox(const std::string& text, int seconds, int style, const char* face);

 private:
  void NoticeOfUser(const void* body, size_t size, NotificationId id, const char* format);
  void MatchSystemText(const std::string& text);

  FrameNotifyHost* host_;
  NotificationId last_id_ = 0;
  uint32_t last_word_ = 0;
  size_t last_length_ = 0;
  uint32_t last_tick_ = 0;
};
