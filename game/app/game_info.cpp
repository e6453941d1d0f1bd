/*
 * Keeps the table information, the table state and the last play record, and answers questions
 * about a game from the state's start part. OnStartInfo and OnPlayInfo bracket a game: the first
 * clears the ready marks and the old play record and takes the new start part, the second clears
 * the state word and stores the result.
 */
#include "game/app/game_info.h"

#include <algorithm>
#include <cstring>

#include "net/protocol/protocol_records.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr int32_t kPlayingBit = 1;

// Guards the index into chairFlags, since a chair may come straight from a notification body: 7
// passes, 8 and -1 do not.
bool ValidChair(int chair) { return chair >= 0 && chair < CGameInfo::kChairWords; }

}  // namespace

CGameInfo::CGameInfo() { InitCardTableState(&state_); }

CGameInfo::~CGameInfo() = default;

const CardStartInfo& CGameInfo::Start() { return GetState()->start; }

// These three read the copy itself, not through GetState.
int CGameInfo::GetStateWord() { return state_.start.tableState; }

void CGameInfo::SetStateWord(int value) { state_.start.tableState = value; }

int CGameInfo::GetHeadWord12() { return state_.start.allHaveOption4000; }

// Only the lowest bit counts: 0x101, set at the play phase, gives 1, and the 0 set by OnPlayInfo
// gives 0.
int CGameInfo::IsPlaying() { return (GetStateWord() & kPlayingBit) ? 1 : 0; }
int CGameInfo::GetHeadWord8() { return Start().gameNumber; }
int CGameInfo::GetStakeFactor2() { return Start().stakeB; }
int CGameInfo::GetStakeFactor1() { return Start().stakeA; }
int CGameInfo::GetFirstChair() { return Start().startChair; }
int CGameInfo::GetCurrentChair() { return Start().currentChair; }
void CGameInfo::SetCurrentChair(int chair) { GetState()->start.currentChair = chair; }
int CGameInfo::GetThrowTime() { return Start().turnSeconds; }
int CGameInfo::GetHeadWord17() { return Start().reserved68; }
int CGameInfo::GetHeadWord18() { return Start().constant90; }
int CGameInfo::GetHeadWord19() { return Start().constant3; }

// Puts the state back as the constructor left it; the table information with its ready marks and
// the play record stay.
void CGameInfo::ResetState() {
  std::memset(&state_, 0, sizeof(state_));
  InitCardTableState(&state_);
}

int CGameInfo::IsChairReady(int chair) {
  if (!ValidChair(chair)) return 0;
  return (table_info_.chairFlags[chair] & kReadyMark) ? 1 : 0;
}

// Changes the ready bit alone: a word of 5 becomes 7 when set and 5 again when cleared.
void CGameInfo::SetChairReady(int chair, int ready) {
  if (!ValidChair(chair)) return;
  if (ready)
    table_info_.chairFlags[chair] |= kReadyMark;
  else
    table_info_.chairFlags[chair] &= ~kReadyMark;
}

void CGameInfo::SetChairReady(const void* body, size_t size) {
  proto::SeatWords seat;
  if (!proto::ReadRecord(body, size, &seat)) return;
  SetChairReady(seat.chair, 1);
}

void CGameInfo::ClearChairReady(int chair) { SetChairReady(chair, 0); }

void CGameInfo::ClearAllReady() {
  for (int chair = 0; chair < kChairWords; ++chair) ClearChairReady(chair);
}

void CGameInfo::OnStartInfo(const void* body, size_t size) {
  ClearAllReady();
  // Copies to the front of `state_`, so `start` has to stay the first member of CardTableState.
  if (body) std::memcpy(&state_, body, std::min(size, sizeof(CardStartInfo)));
  std::memset(&play_info_, 0, sizeof(play_info_));
}

void CGameInfo::OnPlayInfo(const void* body, size_t size) {
  // Done before the body is looked at, so the game counts as over even when the body is null.
  SetStateWord(0);
  if (body) std::memcpy(&play_info_, body, std::min(size, sizeof(CardPlayInfo)));
}
