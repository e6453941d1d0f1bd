// Notification bodies fed to the frame's dispatcher over a seated table, one
// after another: each step is an id byte (one of the frame's ids), a 16-bit
// body length and the body. No handler may read past its body, and the model
// keeps its counts within its arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/core/connect/frame_notify_host.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/app/table_state_model.h"
#include "net/qrx_log.h"
#include "tests/frame/core/fake_game_info.h"

namespace {

const NotificationId kIds[] = {
    60031,  201200, 201210, 201212, 201213, 210530, 211000, 211010, 211011, 211020, 211025, 211028,
    211030, 211110, 211120, 211130, 211132, 211134, 211136, 211137, 211138, 211150, 211170, 211190,
    211191, 211199, 211200, 211201, 211202, 211203, 211204, 211205, 211206, 211210, 211220, 211230,
    211241, 211242, 211243, 211400, 211410, 211430, 211440, 211510, 211600, 211601, 211700, 211800,
    211900, 211910, 211920, 211930, 211931, 214100, 214101, 214102, 214103, 214110};

class Model : public CTableStateModel {
 protected:
  int GetChairCount() override { return 4; }
};


// Texts are touched whole, so that a bad one is seen where it is made.
size_t g_sink = 0;
void Touch(const std::string& s) {
  for (char c : s) g_sink += static_cast<unsigned char>(c);
}

class Host : public FrameNotifyHost {
 public:
  Model model;
  FakeGameInfo info;
  int playing = 0;
  CTableStateModel* GetNotifyModel() override { return &model; }
  CGameInfoBase* GetNotifyGameInfo() override { return &info; }
  EngineObject* GetNotifyFrameBoard() override { return nullptr; }
  FrameBoardNotifyHooks* GetNotifyBoardHooks() override { return nullptr; }
  EngineObject* GetNotifyTableBoard() override { return nullptr; }
  EngineObject* GetNotifyBarLayer() override { return nullptr; }
  bool HasMainWindow() override { return true; }
  int IsNotifyGamePlaying() override { return playing; }
  void SetNotifyGamePlaying() override { playing = 1; }
  void NotifySystemMessage(const std::string& markup) override { Touch(markup); }
  void NotifyNoticeBox(const std::string& text, int, int, const char*) override { Touch(text); }
  void NotifyTextBox(const std::string& text, const std::string& url, int, int, int, const char*, const char*,
                     const char*) override {
    Touch(text);
    Touch(url);
  }
  void NotifyPlainMessageBox(const std::string& text) override { Touch(text); }
  void NotifyCloseConnection() override {}
  void NotifyHideWaitTip() override {}
  void NotifySetCloseOnLeave(int) override {}
  void NotifyOwnLeaveAgreed() override {}
  void NotifyHallForward(int32_t) override {}
  uint32_t NotifyTickCount() override { return 0; }
};

void Seat(CTableStateModel& m) {
  std::vector<uint8_t> data(444 + 176 + 2 * 320, 0);
  auto word = [&](size_t at, int32_t v) { std::memcpy(&data[at], &v, 4); };
  word(444 + 8, 2);
  word(620 + 0, 1);  // me at chair 0
  word(620 + 320, 2);
  word(620 + 320 + 144, 1);
  (void)m.InitGameFromHallData(data.data(), data.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    return true;
  }();
  (void)quiet;
  Host host;
  host.model.SetOwnPlayer(1, 0, 0);
  Seat(host.model);
  CGameFrameNotify notify(&host);
  size_t pos = 0;
  while (size - pos >= 3) {
    const NotificationId id = kIds[data[pos] % (sizeof(kIds) / sizeof(kIds[0]))];
    size_t n = size_t(data[pos + 1]) | size_t(data[pos + 2]) << 8;
    pos += 3;
    if (n > size - pos) n = size - pos;
    // Each body in a buffer of its own size, so that a read past it is seen.
    std::vector<uint8_t> body(data + pos, data + pos + n);
    pos += n;
    notify.DispatchNotification(id, body.data(), body.size());
    notify.OnNotifyDone(id, body.data(), body.size());
    const CTableStateModel& m = host.model;
    if (m.GetPlayerCount() < 0 || m.GetPlayerCount() > kMaxChairs) __builtin_trap();
    if (m.GetAdvertText().size() > 255) __builtin_trap();
    if (m.GetStandings().size() > static_cast<size_t>(kMaxStandings)) __builtin_trap();
  }
  return 0;
}
