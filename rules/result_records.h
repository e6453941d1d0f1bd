#pragma once
// Records of a game's start and settlement that the table base fills for the
// server side: the start parameters, result rows and header, the 136-byte
// player record robots are made in, and the level-name map. The rules' own
// records, kept apart from net/protocol/'s messages that the server builds
// from them.
#include <cstddef>
#include <cstdint>

// What the server hands StartGame, in its order.
struct GameStartParams {
  int32_t stake = 0;           // multiplier of the silver stake
  int32_t minSilver = 0;
  int32_t feeUnit = 0;
  int32_t lossCap = 0;         // 0: none
  int32_t feePercent = 0;
  int32_t scoreLimit = 0;      // 0: none
  int32_t settleMode = 0;      // 0, 1, 6, 7, 8 or 9
  int32_t fixedFee = 0;
  int32_t stakeCap = 0;        // 0: none
  int32_t gameTimeLimitMs = 0; // below 1: 60000
  int32_t baseScore = 0;       // below 1: from the players' levels
  int32_t minScore = 0;
  int32_t maxScore = 0;        // 0: none
  int32_t maxGamesPerPlayer = 0;  // 0: none
  int32_t maxGameNumber = 0;   // 0: none
  int32_t minReadyPlayers = 0;
  int32_t feeRate = 0;         // in units of 1/10000
  int32_t feeThreshold = 0;
};
static_assert(sizeof(GameStartParams) == 18 * 4);

// StartGame's answers other than 1.
enum StartGameCode : int {
  kStartNotEnoughPlayers = -10010,
  kStartSilverTooLow = -10001,
  kStartScoreTooLow = -10100,
  kStartScoreTooHigh = -10200,
  kStartTooManyGames = -10300,
  kStartGameNumberTooHigh = -10400,
};

// One seated player's line of a result.
struct ResultRow {
  int32_t userId;        // 0
  int32_t tableNumber;   // 1
  int32_t tableWord2;    // 2
  int32_t chair;         // 3
  int32_t headerValue;   // 4
  int32_t stakeA;        // 5
  int32_t stakeB;        // 6
  int32_t scoreBefore;   // 7
  int32_t silverBefore;  // 8
  int32_t elapsedSeconds;  // 9
  int32_t elapsedMinutes;  // 10
  int32_t won;           // 11
  int32_t lost;          // 12
  int32_t drawn;         // 13
  int32_t one;           // 14
  int32_t zero;          // 15
  int32_t scoreChange;   // 16
  int32_t silverChange;  // 17
  int32_t levelAfter;    // 18
  char levelName[16];    // 19..22
  int32_t fee;           // 23
  int32_t reserved[5];
};
static_assert(sizeof(ResultRow) == 116);
static_assert(offsetof(ResultRow, levelName) == 76 && offsetof(ResultRow, fee) == 92);

struct ResultHeader {
  int32_t rowCount;     // 0
  int32_t tableNumber;  // 4
  int32_t value;        // 8
  int32_t reserved12;
  uint8_t flags[2];     // 16
  uint8_t reserved18[6];
  uint32_t activityTick;  // 24
};
static_assert(sizeof(ResultHeader) == 28 && offsetof(ResultHeader, activityTick) == 24);

// One player of a table in the frame's 136-byte wire layout (named apart from
// the frame's own records); the robot maker fills the words named here.
struct TablePlayerRecord {
  int32_t word0;
  int32_t word4;        // 1 for one robot in ten
  int32_t word8;
  int32_t word12;
  int32_t chair;        // 16
  int32_t word20;
  int32_t word24;
  int32_t word28;
  int32_t word32;
  char name[32];        // 36
  int32_t word68[4];
  int32_t word84;
  int32_t level;        // 88
  int32_t word92;
  int32_t word96[6];
  int32_t word120[4];
};
static_assert(sizeof(TablePlayerRecord) == 136);
static_assert(offsetof(TablePlayerRecord, name) == 36 && offsetof(TablePlayerRecord, level) == 88);

constexpr int kPlayerListMax = 8;

// A list of a table's player records as the frame keeps it.
struct TablePlayerList {
  int32_t word0;
  int32_t word1;
  int32_t count;                   // 8
  int32_t used[13];                // 12
  TablePlayerRecord records[kPlayerListMax];  // 64
};
static_assert(offsetof(TablePlayerList, records) == 64);

// Level names: entry i names level i.
struct LevelNameEntry {
  int32_t key;
  char text[32];
};
static_assert(sizeof(LevelNameEntry) == 36);
