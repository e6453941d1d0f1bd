// Hall data and notification bodies fed to a fresh table-state model, one
// after another: each step is an operation byte, a 16-bit body length and the
// body. Nothing may be read past a body, no chair, slot or count may index
// outside its array, and updates of the players at the chairs leave the
// lookers-on as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/core/app/table_state_model.h"
#include "net/qrx_log.h"

namespace {

class FuzzModel : public CTableStateModel {
 protected:
  int GetChairCount() override { return 4; }
};

// The lookers-on as they are now, in a buffer kept between steps: a copy
// made anew for every step cost more than the step.
const std::vector<PlayerRecord>& Lookers(const CTableStateModel& m) {
  static std::vector<PlayerRecord> out(kMaxLookersOn);
  for (int i = 0; i < kMaxLookersOn; ++i) std::memcpy(&out[i], m.GetLookerOn(i), sizeof(PlayerRecord));
  return out;
}

bool Same(const std::vector<PlayerRecord>& before, const CTableStateModel& m) {
  for (int i = 0; i < kMaxLookersOn; ++i)
    if (std::memcmp(&before[i], m.GetLookerOn(i), sizeof(PlayerRecord)) != 0) return false;
  return true;
}

void CheckBounds(const CTableStateModel& m) {
  if (m.GetPlayerCount() < 0 || m.GetPlayerCount() > kMaxChairs) __builtin_trap();
  if (m.GetMyChairNo() < -1 || m.GetMyChairNo() >= kMaxChairs) __builtin_trap();
  if (m.GetAdvertText().size() > 255) __builtin_trap();
}

// Whether an operation only changes the players at the chairs.
bool PlayersOnly(int op) {
  switch (op % 17) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 16: return true;
    default: return false;
  }
}

// One operation; true when it only changes the players at the chairs.
bool Apply(FuzzModel& m, int op, const uint8_t* body, size_t n) {
  switch (op % 17) {
    case 0: (void)m.InitGameFromHallData(body, n); return false;
    case 1: m.InitMatchFromHallData(body, n); return false;
    case 2: (void)m.LoadTablePlayersById(body, n); return true;
    case 3: m.LoadTablePlayersByChair(body, n); return true;
    case 4: m.UpdateOtherPlayers(body, n); return true;
    case 5: m.ApplyTableResult(body, n); return true;
    case 6: m.ApplyRoomSummary(body, n); return false;
    case 7: m.ApplyPlayerTotals(body, n); return false;
    case 8: m.SetPlayerSilver(body, n); return false;
    case 9: m.SetPlayerScore(body, n); return false;
    case 10: m.SetPlayerValue(body, n); return false;
    case 11: m.SetPlayerValueEx(body, n); return false;
    case 12: m.SetPlayerNames(body, n); return false;
    case 13: m.SetPlayerState(body, n); return false;
    case 14: m.SetPlayerFlagBit(body, n); return false;
    case 15:
      if (m.LoadMatchStandings(body, n)) m.SortMatchStandings();
      return false;
    default:
      if (n >= sizeof(GameResultRecord)) {
        GameResultRecord g;
        std::memcpy(&g, body, sizeof(g));
        m.ApplyGameResult(g);
      }
      return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    return true;
  }();
  (void)quiet;
  FuzzModel m;  // fresh for every input, so that a crash replays from it alone
  m.SetOwnPlayer(1, 0, 0);
  size_t pos = 0;
  while (size - pos >= 3) {
    const int op = data[pos];
    size_t n = size_t(data[pos + 1]) | size_t(data[pos + 2]) << 8;
    pos += 3;
    if (n > size - pos) n = size - pos;
    // Each body in a buffer of its own size, so that a read past it is seen.
    std::vector<uint8_t> body(data + pos, data + pos + n);
    pos += n;
    if (PlayersOnly(op)) {
      const std::vector<PlayerRecord>& before = Lookers(m);
      if (!Apply(m, op, body.data(), body.size()) || !Same(before, m)) __builtin_trap();
    } else if (Apply(m, op, body.data(), body.size())) {
      __builtin_trap();  // PlayersOnly disagrees with Apply
    }
    CheckBounds(m);
  }
  return 0;
}
