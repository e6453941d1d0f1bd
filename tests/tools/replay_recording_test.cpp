// A game against three robots on the local server, recorded as the frame's
// hook records it, written as a replay file, read back by a replay board and
// played on a manual clock: the game heard in the replay is the game heard live.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "tests/frame/core/replay_test_env.h"
#include "tests/tools/game_client.h"

namespace {
using namespace server_test;

constexpr int kWait = 30000;
constexpr int32_t kUser = 601;

// A game room's recording as the table view keeps it: from the start of a game
// to its end, the plays, passes and game messages between.
bool Record(ReplayRecorder* recorder, const conn_test::Received& r) {
  if (r.id == 211040) {
    recorder->StartRecording();
    recorder->RecordTableInfo();
    recorder->RecordStep(r.id, r.body.data(), r.body.size());
    return true;
  }
  if (!recorder->IsRecording()) return false;
  if (r.id != 221170 && r.id != 223100 && r.id != 229500 && r.id != 211080) return false;
  recorder->RecordStep(r.id, r.body.data(), r.body.size());
  return true;
}

TEST_F(ReplayBoardTest, ARobotGameRecordedAndPlayedBackEndsAtTheSameTable) {
  ServerProcess server;
  conn_test::Inbox inbox;
  Player p(server, inbox, kUser);
  ASSERT_TRUE(p.connected());
  ASSERT_EQ(p.Version().reply_id, 10u);
  ASSERT_EQ(p.Enter(0, 0).reply_id, 210200u);
  ASSERT_TRUE(p.Until([&] { return p.Count(201160) == 3; }, kWait));
  p.Ready();
  ASSERT_TRUE(p.Until([&] { return p.start.has_value(); }, kWait));
  ASSERT_TRUE(PlayToResult(inbox, {&p}));
  p.Take();

  // The recording side: the table as the client holds it, and every notification
  // handed to the hook 10 ms apart.
  TempDir hall;
  host_.hall = hall.path() + "/";
  HallCommandLine line;
  line.user_id = kUser;
  line.chair = 0;
  line.title = "九鸦翎";
  host_.model.SetHallCommandLine(line);
  host_.model.MutableChairPlayer(0)->user_id = kUser;
  for (const conn_test::Received& r : p.heard) {
    if (r.id != 211011) continue;
    int chair = Word(r.body, 4);
    ASSERT_NE(host_.model.MutableChairPlayer(chair), nullptr);
    host_.model.MutableChairPlayer(chair)->user_id = Word(r.body, 0);
    host_.model.MutableChairPlayer(chair)->chair = chair;
  }
  auto* recorder = MakeBoard<ReplayBoardA>();
  uint32_t kept = 0;
  std::string path;
  for (const conn_test::Received& r : p.heard) {
    clock_.Advance(10);
    if (!Record(recorder, r)) continue;
    ++kept;
    if (r.id == 211080) {
      path = recorder->SaveReplay(1);
      break;
    }
  }
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(plat::FileExists(path));

  // The playing side: a fresh model, the file, and the board's own pace.
  FakeReplayHost viewer;
  HeardGame replayed;
  viewer.on_step = [&](uint32_t id, const void* data, size_t size) {
    replayed.Apply(id, std::string(static_cast<const char*>(data), size), 0);
  };
  auto* board = new ReplayBoardA(&viewer);
  objects_->AddObject(board, nullptr);
  board->SetStepGapCap(5000);
  ASSERT_EQ(board->LoadReplayFile(path), 1);
  EXPECT_TRUE(viewer.replay_mode);
  EXPECT_EQ(board->GetStepCount(), kept);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(viewer.model.GetChairUserId(c), host_.model.GetChairUserId(c)) << c;
  EXPECT_EQ(viewer.model.GetMyUserId(), kUser);
  board->TogglePlay();
  uint32_t tick = clock_.TickCount();
  for (int i = 0; i < 200000 && static_cast<uint32_t>(board->GetStepIndex()) < board->GetStepCount(); ++i)
    AdvanceTo(++tick);
  ASSERT_EQ(static_cast<uint32_t>(board->GetStepIndex()), board->GetStepCount());

  ASSERT_TRUE(replayed.start && replayed.result);
  EXPECT_EQ(std::memcmp(&*replayed.start, &*p.start, sizeof(CardStartInfo)), 0);
  EXPECT_EQ(std::memcmp(&*replayed.result, &*p.result, sizeof(CardPlayInfo)), 0);
  EXPECT_EQ(replayed.hand, p.hand);
  ASSERT_EQ(replayed.moves.size(), p.moves.size());
  for (size_t i = 0; i < p.moves.size(); ++i) {
    EXPECT_EQ(replayed.moves[i].chair, p.moves[i].chair) << i;
    EXPECT_EQ(replayed.moves[i].pass, p.moves[i].pass) << i;
    EXPECT_EQ(std::memcmp(replayed.moves[i].play.play.ids, p.moves[i].play.play.ids,
                          sizeof(p.moves[i].play.play.ids)),
              0)
        << i;
  }
}

}  // namespace
