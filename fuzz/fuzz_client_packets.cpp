// The client's whole notification path from the socket's bytes: the bytes
// of an input are the stream a server sends (packets, CRCs, fragments, codec
// stages, message records), taken apart by the connection's own receiving
// code, handed to the frame window as the socket hands them (a message, or
// the error event of a bad packet) and dispatched into the game's handlers
// on a seated table. A wire message with the library's own event ids must
// not end the connection; nothing may read past what was received.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/core/connect/game_frame_wnd.h"
#include "game/app/game_app.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "net/qrx_packet_core.h"
#include "platform/display/message_box.h"

namespace {

constexpr uint32_t kConnection = 7;
long g_boxes = 0;
constexpr int kMe = 1001;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The frame window's handling of what the socket posts, without a screen;
// it counts the connection's ends.
class Wnd : public CGameFrameWnd {
 public:
  explicit Wnd(CGameFrameApp* app) : CGameFrameWnd(app) {}
  int disconnects = 0;
  void OnDisconnected() override {
    ++disconnects;
    CGameFrameWnd::OnDisconnected();
  }

 protected:
  uint32_t CurrentConnectionId() override { return kConnection; }
};

// The connection's receiving half: what it takes apart goes to the window
// the way the socket posts it.
class Link : public CQrxPacketCore {
 public:
  explicit Link(Wnd* wnd) : CQrxPacketCore(kKey, 128, 0x100, 0, 1, 4000), wnd_(wnd) {}
  size_t SendAll(QrxPeer&, const uint8_t*, size_t n) override { return n; }
  size_t SendAllGather(QrxPeer&, const plat::SocketSlice*, size_t) override { return 0; }
  void OnMessage(QrxPeerHead* head, QrxMessage* message) override {
    Check(!IsQrxEventId(message->Id()));
    Check(message->body_length >= 0 && (message->body_length == 0 || message->body));
    head->connection_id = kConnection;
    wnd_->OnServerPacket(reinterpret_cast<plat::WPARAM>(head), reinterpret_cast<plat::LPARAM>(message));
  }
  void Error() {
    auto* head = new QrxPeerHead{};
    head->connection_id = kConnection;
    auto* message = new QrxMessage{};
    message->header[1] = QRX_EVENT_ERROR;
    wnd_->OnConnectionEvent(reinterpret_cast<plat::WPARAM>(head), reinterpret_cast<plat::LPARAM>(message));
  }

 private:
  static constexpr uint8_t kKey[16] = {3, 44, 85, 126, 167, 208, 249, 34, 75, 116, 157, 198, 239, 24, 65, 106};
  Wnd* wnd_;
};

// Me at chair 0 of table 6 with two others, as the hall gives the table.
std::string HallData() {
  auto words = [](std::string& r, size_t at, int32_t v) { std::memcpy(&r[at], &v, 4); };
  std::string room(444, '\0'), table(176, '\0');
  words(room, 0, 31);
  words(table, 0, 6);
  words(table, 8, 3);
  std::string data = room + table;
  for (int chair = 0; chair < 3; ++chair) {
    std::string p(320, '\0');
    words(p, 0, chair == 0 ? kMe : 2000 + chair);
    std::memcpy(&p[20], "P", 1);
    words(p, 140, 6);
    words(p, 144, chair);
    data += p;
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    // A server's message box is answered at once: no process (zenity) is
    // started for it, and the run keeps its pace. The answers are counted.
    plat::SetMessageBoxPresenter([](const plat::MessageBoxRequest& request, std::function<void(int)> answer) {
      ++g_boxes;
      answer(plat::ButtonsFor(request.type).escape);
    });
    return true;
  }();
  (void)quiet;
  static CGameApp app;
  static Wnd wnd(&app);
  static const std::string hall = HallData();
  app.SetOwnPlayer(kMe, 0, 0);
  Check(app.InitGameFromHallData(hall.data(), hall.size()) == 1);
  wnd.disconnects = 0;

  Link link(&wnd);
  QrxPeer peer;
  // In the pieces a socket may read them in: the first byte says how big.
  const size_t chunk = size ? (data[0] % 64) * 64 + 1 : 1;
  size_t at = size ? 1 : 0;
  bool broken = false;
  while (at < size && !broken) {
    const size_t n = std::min(chunk, size - at);
    // Exactly what was read, so that a read past it is caught.
    std::vector<uint8_t> piece(data + at, data + at + n);
    piece.shrink_to_fit();
    if (link.ReceiveBytes(peer, piece.data(), piece.size()) == CQrxPacketCore::Take::kError) {
      link.Error();
      broken = true;
    }
    at += n;
  }
  // Only a broken stream ends the connection.
  Check(wnd.disconnects == (broken ? 1 : 0));
  return 0;
}
