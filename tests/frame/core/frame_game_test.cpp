// The frame against the local server that plays: it connects, enters a
// table, robots join, and a whole game's notifications reach the frame's
// window, its dispatcher and the table-state model. The test plays the own
// chair as the game would: it leads its lowest card and passes on a follow.
#include <gtest/gtest.h>

#include <optional>
#include <algorithm>
#include <cstring>
#include <vector>

#include "process_scopes.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "local_server_app.h"
#include "local_server_process.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/files/user_folders.h"
#include "record_bytes.h"
#include "socket_pump.h"
#include "temp_dir.h"

namespace {

constexpr int kUser = 501;
constexpr int kRoom = 301;

int32_t WordOf(const void* body, size_t size, size_t offset) {
  int32_t v = 0;
  if (offset + 4 <= size) std::memcpy(&v, static_cast<const uint8_t*>(body) + offset, 4);
  return v;
}

// The game's part of the notifications, as far as playing needs it, in front
// of the frame's handlers.
class GameNotify : public CGameFrameNotify {
 public:
  using CGameFrameNotify::CGameFrameNotify;
  std::vector<uint32_t> ids;
  std::vector<int32_t> hand;
  int my_chair = -1;
  int current = -1;
  int last_chair = -1;  // -1: a trick is to be led
  size_t moves = 0;
  bool started = false, over = false;

  void DispatchNotification(NotificationId id, const void* body, size_t size) override {
    ids.push_back(id);
    if (id == 211040 && size >= 524) {
      started = true;
      over = false;
      current = WordOf(body, size, 56);
      int n = std::clamp(WordOf(body, size, 80), 0, 27);
      hand.clear();
      for (int i = 0; i < n; ++i) hand.push_back(WordOf(body, size, 84 + 4 * i));
      last_chair = -1;
    } else if (id == 221170) {
      int chair = WordOf(body, size, 12);
      int count = std::clamp(WordOf(body, size, 60), 0, 64);
      if (chair == my_chair)
        for (int i = 0; i < count; ++i) std::erase(hand, WordOf(body, size, 64 + 4 * i));
      last_chair = chair;
      current = WordOf(body, size, 20);
      ++moves;
    } else if (id == 223100) {
      current = WordOf(body, size, 16);
      if (WordOf(body, size, 20)) last_chair = -1;
      ++moves;
    } else if (id == 211080) {
      over = true;
      current = -1;
    }
    CGameFrameNotify::DispatchNotification(id, body, size);
  }
  int Count(uint32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
};

using GameApp = frame_test::LocalServerApp<GameNotify>;

// One move of the own chair; true when the table took it.
bool PlayOwnTurn(GameApp& app) {
  GameNotify& g = app.notify;
  const int chair = app.GetMyChairNo(), table = app.GetMyTableNo();
  auto ask = [&](uint32_t id, const std::string& body) {
    int32_t length = static_cast<int32_t>(body.size());
    uint32_t reply = 0;
    uint8_t* data = nullptr;
    std::string error;
    app.GetConnect()->SyncRequest(&error, id, &length, body.data(), &reply, &data, 1);
    delete[] data;
    return reply == kReplyDone;
  };
  auto words = [](std::initializer_list<int32_t> w, size_t size) {
    RecordBytes r(size);
    size_t i = 0;
    for (int32_t v : w) r.Word(4 * i++, v);
    return r.Str();
  };
  const int32_t card = *std::min_element(g.hand.begin(), g.hand.end());
  auto lead = [&] {
    return ask(221080, words({kUser, kRoom, table, chair, 0, (chair + 3) % 4}, 48) + words({1, 0, 0, 1, card}, 20));
  };
  auto pass = [&] { return ask(223000, words({kUser, kRoom, chair, table, g.last_chair}, 56)); };
  return g.last_chair == -1 ? lead() || pass() : pass() || lead();
}

TEST(FrameGame, AWholeRobotGameReachesTheModel) {
  TempDir dir;
  qp_test::ProgramFolderScope folder(dir.path());
  plat::SetSystemFolder(dir.path());
  {
    frame_test::LocalServerProcess server(
        frame_test::LocalServerProcess::Playing{"[robots]\nJoinMs=0\nMoveMs=0\nDealMs=0\n"});
    ASSERT_NE(server.port(), 0);
    GameApp app(server.secrets(), kUser, server.port());
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(app.CreateMainWindow(), 1);

    // The hall's data: room 301, table 0, the user alone at chair 0.
    RecordBytes room(444);
    room.Word(0, kRoom).Word(16, 0x4).Text(20, "新手房").Text(212, "本机");
    RecordBytes table(176);
    table.Word(0, 0).Word(8, 1);
    std::string data = room.Str() + table.Str() +
                       RecordBytes(320).Word(0, kUser).Text(20, "测试者").Word(80, 1000).Word(144, 0).Str();
    ASSERT_EQ(app.InitGameFromHallData(data.data(), data.size()), 1);
    ASSERT_EQ(app.EnterGame(), 1);
    app.notify.my_chair = app.GetMyChairNo();

    // Three robots sit down and are ready.
    ASSERT_TRUE(plat::test::PumpUntil(
        [&] { return app.GetPlayerCount() == 4 && app.notify.Count(201160) == 3; }, 30000));
    for (int c = 1; c < 4; ++c) {
      EXPECT_GT(app.GetChairUserId(c), 0) << c;
      EXPECT_FALSE(app.GetChairName(c).empty()) << c;
    }
    EXPECT_EQ(app.notify.Count(211011), 3);

    std::string error;
    ASSERT_EQ(app.GetConnect()->Request201160(&error), 1) << error;
    size_t acted = SIZE_MAX;
    bool played = plat::test::PumpUntil(
        [&] {
          GameNotify& g = app.notify;
          if (g.over) return true;
          if (g.started && g.current == g.my_chair && g.moves != acted && !g.hand.empty()) {
            acted = g.moves;
            EXPECT_TRUE(PlayOwnTurn(app));
          }
          return false;
        },
        120000);
    ASSERT_TRUE(played) << "the game ended";
    EXPECT_EQ(app.notify.Count(211040), 1);
    EXPECT_GT(app.notify.Count(221170), 0);
    EXPECT_EQ(app.notify.Count(211080), 1);
    EXPECT_EQ(app.notify.GetLastId(), app.notify.ids.back()) << "every message went on to OnNotifyDone";
    // Nobody left: the model still seats the four of the game.
    EXPECT_EQ(app.GetPlayerCount(), 4);
    EXPECT_EQ(app.GetChairUserId(0), kUser);
    app.ExitInstance();
  }
  plat::SetSystemFolder("");
}

}  // namespace
