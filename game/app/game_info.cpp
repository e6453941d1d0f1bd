#include "game/app/game_info.h"

#include <algorithm>
#include <cstring>

#include "platform/text/wire_reader.h"

namespace {

constexpr size_t kWordCurrentChair = 14;
constexpr size_t kWordState = 15;
constexpr int32_t kPlayingBit = 1;

bool ValidChair(int chair) { return chair >= 0 && chair < CGameInfo::kChairWords; }

}  // namespace

CGameInfo::CGameInfo() { InitCardTableState(&state_); }

CGameInfo::~CGameInfo() = default;

int32_t CGameInfo::Word(size_t index) {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(GetState()) + 4 * index, 4);
  return value;
}

void CGameInfo::SetWord(size_t index, int32_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(GetState()) + 4 * index, &value, 4);
}

// These three read the copy itself, not through GetState.
int CGameInfo::GetStateWord() {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&state_) + 4 * kWordState, 4);
  return value;
}

void CGameInfo::SetStateWord(int value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&state_) + 4 * kWordState, &value, 4);
}

int CGameInfo::GetHeadWord12() {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&state_) + 4 * 12, 4);
  return value;
}

int CGameInfo::IsPlaying() { return (GetStateWord() & kPlayingBit) ? 1 : 0; }
int CGameInfo::GetHeadWord8() { return Word(8); }
int CGameInfo::GetStakeFactor2() { return Word(9); }
int CGameInfo::GetStakeFactor1() { return Word(10); }
int CGameInfo::GetFirstChair() { return Word(13); }
int CGameInfo::GetCurrentChair() { return Word(kWordCurrentChair); }
void CGameInfo::SetCurrentChair(int chair) { SetWord(kWordCurrentChair, chair); }
int CGameInfo::GetThrowTime() { return Word(16); }
int CGameInfo::GetHeadWord17() { return Word(17); }
int CGameInfo::GetHeadWord18() { return Word(18); }
int CGameInfo::GetHeadWord19() { return Word(19); }

void CGameInfo::ResetState() {
  std::memset(&state_, 0, sizeof(state_));
  InitCardTableState(&state_);
}

int CGameInfo::IsChairReady(int chair) {
  if (!ValidChair(chair)) return 0;
  return (table_info_.chairFlags[chair] & kReadyMark) ? 1 : 0;
}

void CGameInfo::SetChairReady(int chair, int ready) {
  if (!ValidChair(chair)) return;
  if (ready)
    table_info_.chairFlags[chair] |= kReadyMark;
  else
    table_info_.chairFlags[chair] &= ~kReadyMark;
}

void CGameInfo::SetChairReady(const void* body, size_t size) {
  plat::WireReader in(body, body ? size : 0);
  in.Skip(12);
  int32_t chair = in.I32();
  if (in.Short()) return;
  SetChairReady(chair, 1);
}

void CGameInfo::ClearChairReady(int chair) { SetChairReady(chair, 0); }

void CGameInfo::ClearAllReady() {
  for (int chair = 0; chair < kChairWords; ++chair) ClearChairReady(chair);
}

void CGameInfo::OnStartInfo(const void* body, size_t size) {
  ClearAllReady();
  if (body) std::memcpy(&state_, body, std::min(size, sizeof(CardStartInfo)));
  std::memset(&play_info_, 0, sizeof(play_info_));
}

void CGameInfo::OnPlayInfo(const void* body, size_t size) {
  SetStateWord(0);
  if (body) std::memcpy(&play_info_, body, std::min(size, sizeof(CardPlayInfo)));
}
