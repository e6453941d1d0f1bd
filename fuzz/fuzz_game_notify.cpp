// Server notifications as the game's handlers take them: the first word
// picks one of the ids the game, the card game or the frame knows, the rest
// is the body, allocated at its exact size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "frame/core/connect/game_frame_notify.h"
#include "game/app/card_game_notify.h"
#include "game/app/game_app.h"
#include "net/qrx_log.h"

namespace {

constexpr NotificationId kIds[] = {
    201160, 211000, 211010, 211011, 211020, 211028, 211030, 211040, 211080, 211090, 211150,
    211160, 211170, 211200, 211240, 211300, 211400, 211430, 211700, 211920, 221165, 221168,
    221170, 223100, 229500, 229550, 229570, 229580, 400001, 400002, 19840340, 19840341,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    return true;
  }();
  (void)quiet;
  static CGameApp app;
  if (size < 4) return 0;
  uint32_t pick;
  std::memcpy(&pick, data, 4);
  NotificationId id = kIds[pick % (sizeof(kIds) / sizeof(kIds[0]))];
  size_t n = size - 4;
  std::unique_ptr<uint8_t[]> body(n ? new uint8_t[n] : nullptr);
  if (n) std::memcpy(body.get(), data + 4, n);
  CGameFrameNotify* notify = app.GetNotify();
  notify->DispatchNotification(id, body.get(), n);
  notify->OnNotifyDone(id, body.get(), n);
  return 0;
}
