#pragma once
// The game's application around the engine's table view: chat lines the
// view writes are kept, the notifications go through the game's handler, and
// the connection may be a real one to the local server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_notify.h"
#include "game/app/game_app.h"
#include "net/qrx_log.h"
#include "table_view_test_env.h"

namespace notices_test {

class ViewGameApp : public TableBoardGameApp {
 public:
  CGameFrameConnect* connect = nullptr;
  ChatLines chat;
  EngineObject* GetSystemBarLayer() override { return &chat; }
  CGameFrameConnect* GetConnect() override { return connect; }
};

struct Seat {
  int32_t user_id;
  const char* name;
};

class NoticesTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    QrxLogInit("Test", 0);
    game_ = UseGameApp<ViewGameApp>();
  }
  void TearDown() override {
    TableViewTest::TearDown();
    QrxLogTerm();
  }
  // The players at chairs 0 .. n-1 of table `table`; the user is `me` at
  // `my_chair` (the watched chair for a looker-on).
  void SeatPlayers(const std::vector<Seat>& seats, int32_t me, int my_chair, int look_on, int table = 3) {
    std::vector<TableSeat> list;
    for (const Seat& s : seats) list.push_back({s.user_id, s.name, 2});
    HallCommandLine line = game_->GetHallCommandLine();
    line.table_no = table;
    game_->SetHallCommandLine(line);
    LoadTablePlayers(*game_, table, list, me, my_chair, look_on);
  }
  void AddLooker(int32_t user_id, const char* name, int chair) {
    PlayerRecord p{};
    p.user_id = user_id;
    p.chair = chair;
    p.look_on = 1;
    std::snprintf(p.name, sizeof(p.name), "%s", name);
    game_->AddLookerOn(p);
  }
  CMainGameView* OpenView(int32_t w = 1024, int32_t h = 720) {
    CMainGameView* view = Open(w, h);
    game_->view = view;
    return view;
  }
  void Dispatch(uint32_t id, const void* body, size_t size) {
    CGameFrameNotify* notify = game_->GetNotify();
    ASSERT_NE(notify, nullptr);
    notify->DispatchNotification(static_cast<NotificationId>(id), body, size);
    notify->OnNotifyDone(static_cast<NotificationId>(id), body, size);
  }
  void Dispatch(uint32_t id, const std::vector<int32_t>& words) { Dispatch(id, words.data(), words.size() * 4); }
  std::vector<std::string>& Lines() { return game_->chat.lines; }

  ViewGameApp* game_ = nullptr;
};

}  // namespace notices_test
