// Hall data and notification bodies fed to the table-state model: the first
// byte picks the operation, the rest is the body. Nothing may be read past
// the body, and no chair, slot or count may index outside its array.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/core/table_state_model.h"
#include "net/qrx_log.h"

namespace {

class FuzzModel : public CTableStateModel {
 protected:
  int GetChairCount() override { return 4; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  static FuzzModel m;
  m.SetOwnPlayer(1, 0, 0);
  const uint8_t* body = data + 1;
  size_t n = size - 1;
  switch (data[0] % 17) {
    case 0: m.InitGameFromHallData(body, n); break;
    case 1: m.InitMatchFromHallData(body, n); break;
    case 2: m.LoadTablePlayersById(body, n); break;
    case 3: m.LoadTablePlayersByChair(body, n); break;
    case 4: m.UpdateOtherPlayers(body, n); break;
    case 5: m.ApplyTableResult(body, n); break;
    case 6: m.ApplyRoomSummary(body, n); break;
    case 7: m.ApplyPlayerTotals(body, n); break;
    case 8: m.SetPlayerSilver(body, n); break;
    case 9: m.SetPlayerScore(body, n); break;
    case 10: m.SetPlayerValue(body, n); break;
    case 11: m.SetPlayerValueEx(body, n); break;
    case 12: m.SetPlayerNames(body, n); break;
    case 13: m.SetPlayerState(body, n); break;
    case 14: m.SetPlayerFlagBit(body, n); break;
    case 15:
      if (m.LoadMatchStandings(body, n)) m.SortMatchStandings();
      break;
    case 16:
      if (n >= sizeof(GameResultRecord)) {
        GameResultRecord g;
        std::memcpy(&g, body, sizeof(g));
        m.ApplyGameResult(g);
      }
      break;
  }
  return 0;
}
