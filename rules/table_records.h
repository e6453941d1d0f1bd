#pragma once
// The table's fixed records. They are copied whole into server notifications,
// the client's game data and the views, so sizes and offsets are a wire format:
// 32-bit little-endian words, -1 for an empty card id or chair. They live with
// the rules that fill them, not in net/protocol/: the game channel's own
// message records are there, and carry these as their bodies.
#include <cstddef>
#include <cstdint>

constexpr int kPlayUnitIds = 64;
constexpr int kCandidateMax = 5;
constexpr int kHandMax = 27;       // cards per chair
constexpr int kPointCardMax = 24;  // 5s, 10s and kings of two packs
constexpr int kHistoryGames = 30;
constexpr int kChairSlots = 8;     // per-chair arrays reserved for eight chairs
constexpr int kCardRecordCount = 108;

// One play.
struct PlayUnit {
  uint32_t type;   // one play-type bit; 0 = no play
  uint32_t mask;   // the type bits this play may beat
  uint32_t value;  // strength within the type, compared unsigned
  int32_t count;   // cards in the play
  int32_t ids[kPlayUnitIds];  // the play's cards, then -1
};
static_assert(sizeof(PlayUnit) == 272);
static_assert(offsetof(PlayUnit, count) == 12 && offsetof(PlayUnit, ids) == 16);

// Readings of one set of cards; finders append at index count, never past the fifth.
struct CandidateList {
  PlayUnit units[kCandidateMax];
  int32_t count;
};
static_assert(sizeof(CandidateList) == 1364);
static_assert(offsetof(CandidateList, count) == 1360);

enum CardState : int32_t {
  kCardInDeck = 0,
  kCardInHand = 1,
  kCardOnTable = 2,   // played in the current trick
  kCardPlayedOld = 3, // played in an earlier trick
};

// One physical card of the table.
struct CardRecord {
  int32_t id;          // -1 in a viewer's copy for a card the viewer may not see
  int32_t value;
  int32_t suit;
  int32_t faceValue;
  int32_t state;       // CardState
  int32_t owner;       // chair, -1 while in the deck
  int32_t orderIndex;  // deck position; 0 once dealt; position within its play once played
  int32_t groupCount;  // played: cards of its play; in a viewer's copy: cards its owner holds
};
static_assert(sizeof(CardRecord) == 32);

// One chair's clock and tallies.
struct ChairTimeBlock {
  int32_t clock;        // preset 30, not read by the rules
  int32_t allowance;    // seconds allowed for this chair's turns
  int32_t usedSeconds;
  int32_t handCount;    // filled when the state is written out
  int32_t autoPlays;    // plays made while on automatic play
  int32_t pointsWon;
  int32_t reserved[4];
};
static_assert(sizeof(ChairTimeBlock) == 40);
static_assert(offsetof(ChairTimeBlock, pointsWon) == 20);

struct PointCardPair {
  int32_t chair;
  int32_t id;
};

// The start part of the state, also sent alone when a game starts.
struct CardStartInfo {
  char gameId[32];             // 30 lowercase hex digits and a NUL; empty before the start
  int32_t gameNumber;          // 32
  int32_t stakeB;              // 36 silver per point
  int32_t stakeA;              // 40 score per point
  int32_t allHaveOption4;      // 44
  int32_t allHaveOption4000;   // 48
  int32_t startChair;          // 52
  int32_t currentChair;        // 56
  int32_t tableState;          // 60
  int32_t turnSeconds;         // 64
  int32_t reserved68;          // 68
  int32_t constant90;          // 72
  int32_t constant3;           // 76
  int32_t ownHandCount;        // 80
  int32_t ownHand[kHandMax];   // 84
  int32_t partnerHandCount;    // 192
  int32_t partnerHand[kHandMax];  // 196
  int32_t partnerShown;        // 304
  int32_t startCardPosition;   // 308
  PointCardPair wonPointCards[kPointCardMax];  // 312
  int32_t wonPointCount;       // 504
  int32_t turnElapsed;         // 508
  int32_t reserved512[3];      // 512
};
static_assert(sizeof(CardStartInfo) == 524);
static_assert(offsetof(CardStartInfo, gameNumber) == 32);
static_assert(offsetof(CardStartInfo, turnSeconds) == 64);
static_assert(offsetof(CardStartInfo, ownHandCount) == 80);
static_assert(offsetof(CardStartInfo, ownHand) == 84);
static_assert(offsetof(CardStartInfo, partnerHandCount) == 192);
static_assert(offsetof(CardStartInfo, partnerHand) == 196);
static_assert(offsetof(CardStartInfo, partnerShown) == 304);
static_assert(offsetof(CardStartInfo, wonPointCards) == 312);
static_assert(offsetof(CardStartInfo, wonPointCount) == 504);
static_assert(offsetof(CardStartInfo, turnElapsed) == 508);

// The whole state of one table.
struct CardTableState {
  CardStartInfo start;                       // 0
  int32_t lastPlayChair;                     // 524, -1 when a new trick is to be led
  PlayUnit lastPlay;                         // 528
  int32_t nextDeckIndex;                     // 800
  int32_t highValue;                         // 804, the level
  int32_t chairFlags[kChairSlots];           // 808
  CardRecord cards[kCardRecordCount];        // 840, in shuffled deck order
  int32_t playedOut[4];                      // 4296
  int32_t finishPlace[4];                    // 4312, 1 = first out
  int32_t history[kChairSlots][kHistoryGames]; // 4328, [chair][(game - 1) mod 30], four used
  int32_t historyTotal[kChairSlots];         // 5288, four used
  int32_t trickCards[4][kHandMax];           // 5320
  int32_t passCount[4];                      // 5752
  int32_t clearAllTricks;                    // 5768
  int32_t trickPoints;                       // 5772
  int32_t trickPointCards[kPointCardMax];    // 5776
  int32_t trickPointCount;                   // 5872
  int32_t reserved5876[4];                   // 5876
  ChairTimeBlock time[4];                    // 5892
  int32_t reserved6052[4];                   // 6052
};
static_assert(sizeof(CardTableState) == 6068);
static_assert(offsetof(CardTableState, lastPlayChair) == 524);
static_assert(offsetof(CardTableState, lastPlay) == 528);
static_assert(offsetof(CardTableState, nextDeckIndex) == 800);
static_assert(offsetof(CardTableState, highValue) == 804);
static_assert(offsetof(CardTableState, chairFlags) == 808);
static_assert(offsetof(CardTableState, cards) == 840);
static_assert(offsetof(CardTableState, playedOut) == 4296);
static_assert(offsetof(CardTableState, finishPlace) == 4312);
static_assert(offsetof(CardTableState, history) == 4328);
static_assert(offsetof(CardTableState, historyTotal) == 5288);
static_assert(offsetof(CardTableState, trickCards) == 5320);
static_assert(offsetof(CardTableState, passCount) == 5752);
static_assert(offsetof(CardTableState, clearAllTricks) == 5768);
static_assert(offsetof(CardTableState, trickPoints) == 5772);
static_assert(offsetof(CardTableState, trickPointCards) == 5776);
static_assert(offsetof(CardTableState, trickPointCount) == 5872);
static_assert(offsetof(CardTableState, time) == 5892);

// The table information. The base layer writes the first 88 bytes.
struct CardTableInfo {
  int32_t tableNumber;                 // 0
  int32_t tableWord2;                  // 4
  int32_t chairCount;                  // 8
  int32_t stakeA;                      // 12
  int32_t stakeB;                      // 16
  int32_t chairFlags[kChairSlots];     // 20
  int32_t gameNumber;                  // 52
  int32_t kickTime;                    // 56, idle limit in seconds
  int32_t reserved60[7];               // 60
  int32_t history[kChairSlots][kHistoryGames];  // 88, as in the state
  int32_t historyTotal[kChairSlots];   // 1048, four used
  int32_t reserved1080[4];             // 1080
};
constexpr int kTableInfoBaseSize = 88;
static_assert(sizeof(CardTableInfo) == 1096);
static_assert(offsetof(CardTableInfo, gameNumber) == 52 && offsetof(CardTableInfo, kickTime) == 56);
static_assert(offsetof(CardTableInfo, history) == kTableInfoBaseSize);
static_assert(offsetof(CardTableInfo, historyTotal) == 1048);

// The game-end result. The base layer writes the first 432 bytes, the card layer 456.
struct CardPlayInfo {
  int32_t gameKind;                     // 0
  int32_t resultFlags;                  // 4
  int32_t chairCount;                   // 8
  int32_t gameNumber;                   // 12
  int32_t startChair;                   // 16
  int32_t groups[kChairSlots];          // 20
  int32_t startGroupWon;                // 52
  int32_t resultScores[kChairSlots];    // 56
  int32_t stakeA;                       // 88
  int32_t stakeB;                       // 92
  int32_t scoreBefore[kChairSlots];     // 96
  int32_t silverBefore[kChairSlots];    // 128
  int32_t scoreChange[kChairSlots];     // 160
  int32_t silverChange[kChairSlots];    // 192
  int32_t fees[kChairSlots];            // 224
  int32_t levelAfter[kChairSlots];      // 256
  char levelNames[kChairSlots][16];     // 288
  int32_t stakeAmount;                  // 416
  int32_t absentMask;                   // 420
  int32_t reserved424[2];               // 424
  int32_t finishPlace[4];               // 432
  int32_t handLeft[4][kHandMax];        // 448
  int32_t handLeftCount[4];             // 880
  int32_t constant5;                    // 896
  int32_t baseScore;                    // 900
  int32_t pointsWon[4];                 // 904
  int32_t teamPoints[2];                // 920
  int32_t teamAdjust[2];                // 928
  int32_t doubled;                      // 936
  int32_t reserved940[8];               // 940
};
constexpr int kPlayInfoBaseSize = 432;
constexpr int kPlayInfoCardLayerSize = 456;
static_assert(sizeof(CardPlayInfo) == 972);
static_assert(offsetof(CardPlayInfo, resultScores) == 56);
static_assert(offsetof(CardPlayInfo, scoreChange) == 160);
static_assert(offsetof(CardPlayInfo, silverChange) == 192);
static_assert(offsetof(CardPlayInfo, levelNames) == 288);
static_assert(offsetof(CardPlayInfo, stakeAmount) == 416);
static_assert(offsetof(CardPlayInfo, finishPlace) == kPlayInfoBaseSize);
static_assert(offsetof(CardPlayInfo, handLeft) == 448);
static_assert(offsetof(CardPlayInfo, handLeftCount) == 880);
static_assert(offsetof(CardPlayInfo, pointsWon) == 904);
static_assert(offsetof(CardPlayInfo, teamPoints) == 920);
static_assert(offsetof(CardPlayInfo, doubled) == 936);

// A chair plays cards; the turn logic answers in the same record.
struct ThrowRecord {
  int32_t userId;        // 0
  int32_t roomId;        // 4
  int32_t tableNumber;   // 8
  int32_t chair;         // 12
  int32_t reserved16;    // 16
  int32_t nextChair;     // 20 (answer)
  int32_t finishPlace;   // 24 (answer) when the play emptied the hand
  int32_t nextSeconds;   // 28 (answer)
  int32_t reserved32[4]; // 32
  PlayUnit play;         // 48
};
static_assert(sizeof(ThrowRecord) == 320);
static_assert(offsetof(ThrowRecord, chair) == 12 && offsetof(ThrowRecord, play) == 48);

// A chair passes; the turn logic answers in the same record.
struct PassRecord {
  int32_t userId;        // 0
  int32_t roomId;        // 4
  int32_t chair;         // 8
  int32_t tableNumber;   // 12
  int32_t nextChair;     // 16 (in: the chair of the last play; answer: next chair)
  int32_t trickEnded;    // 20 (answer)
  int32_t trickWinner;   // 24 (answer)
  int32_t pointsWon;     // 28 (answer)
  int32_t nextSeconds;   // 32 (answer)
  int32_t reserved36[5]; // 36
};
static_assert(sizeof(PassRecord) == 56);
static_assert(offsetof(PassRecord, chair) == 8 && offsetof(PassRecord, nextSeconds) == 32);

// Clears the state and presets it; nothing for a null pointer.
void InitCardTableState(CardTableState* state);

// A chair bids (card-layer bidding).
struct BidRecord {
  int32_t userId;       // 0
  int32_t roomId;       // 4
  int32_t tableNumber;  // 8
  int32_t chair;        // 12
  int32_t pass;         // 16, not 0 for a pass
  int32_t amount;       // 20
};
static_assert(offsetof(BidRecord, chair) == 12 && offsetof(BidRecord, amount) == 20);
