// The local server's table logic fed request streams from three sessions:
// every record it reads comes from the client, so none may crash it.
//
// Input: a sequence of steps. Step byte 0: 0-5 a request, 6 a disconnect,
// 7 a tick (the clock moves a second). A request: byte 1 session (0..2),
// byte 2 the request (an index into the known ids, else a raw id follows as
// four bytes), byte 3 bit 0 waits, bit 1 puts the session's own seat in the
// first four words; two bytes of length (at most 512), then the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/plain_schedule.h"
#include "fuzz/scratch_program_folder.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "rules/rules_random.h"
#include "tools/qp-local-server/game_server.h"
#include "tools/qp-local-server/server_log.h"

namespace {

class FixedRandom : public RulesRandom {
 public:
  void Seed(uint32_t s) override { state_ = s; }
  int32_t Next() override {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int32_t>((state_ >> 1) & 0x7fffffff);
  }

 private:
  uint32_t state_ = 1;
};

constexpr uint32_t kIds[] = {201001, 200110, 201160, 201165, 221080, 223000, 201140, 201130, 201125,
                             201120, 201211, 201200, 201212, 201213, 229510, 229550, 229560, 200040,
                             200043, 200041, 200042, 201220, 201231, 201232, 201221, 201162, 990001};

}  // namespace

// Each input plays whole tables: see plain_schedule.h.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  UsePlainSchedule(argc, argv);
  // Every finished hand looks for the server's ini file beside the program.
  UseScratchProgramFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static plat::ManualClock clock;
  static FixedRandom random;
  static bool once = [] {
    SetServerLogQuiet(true);
    QrxLogInit("fuzz", kQrxLogLineEnd);
    plat::SetClock(&clock);
    SetRulesRandom(&random);
    return true;
  }();
  (void)once;
  ServerSettings settings;
  settings.tables = 2;
  settings.robot_join_ms = settings.robot_move_ms = settings.deal_ms = 0;
  settings.store_folder.clear();
  settings.safe_password = "12345678";
  settings.match = size > 0 && (data[0] & 0x80);
  settings.match_start_seconds = 0;
  settings.test_control = true;
  GameServer server(settings);
  bool connected[3] = {};
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    const uint8_t op = byte() & 7;
    if (op == 7) {
      clock.Advance(1000);
      server.Tick();
      continue;
    }
    const uint32_t session = byte() % 3 + 1;
    if (op == 6) {
      server.Disconnect(session);
      connected[session - 1] = false;
      continue;
    }
    if (!connected[session - 1]) {
      server.Connect(session);
      connected[session - 1] = true;
    }
    ServerRequest r;
    r.session = session;
    const uint8_t which = byte();
    if (which < sizeof kIds / sizeof kIds[0]) {
      r.id = kIds[which];
    } else {
      for (int i = 0; i < 4; ++i) r.id |= static_cast<uint32_t>(byte()) << (8 * i);
    }
    const uint8_t flags = byte();
    r.reply_wanted = flags & 1;
    size_t length = byte();
    length |= static_cast<size_t>(byte()) << 8;
    length = std::min<size_t>(length % 513, size - at);
    r.body.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (flags & 2) {
      const int32_t seat[4] = {static_cast<int32_t>(100 + session), 301, 0, static_cast<int32_t>(session - 1)};
      r.body.resize(std::max<size_t>(r.body.size(), 16), '\0');
      std::memcpy(r.body.data(), seat, sizeof seat);
    }
    server.HandleRequest(session, r, [](uint32_t, const std::string&) {});
  }
  return 0;
}
