// A robot game on the local server, kept as a replay file and played back by
// the game's own application and table view: wherever the user seeks, back
// from the end or on from the start, the table shows what playing straight
// to that step shows, and a second file starts from a clean table.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/replay/replay_board_a.h"
#include "frame/core/replay/replay_records.h"
#include "game/cards/card_view_base.h"
#include "game/players/player_board_small.h"
#include "table_view_notices_env.h"
#include "tests/tools/game_client.h"

namespace notices_test {
namespace {

using server_test::Player;
using server_test::Word;

constexpr int kWait = 30000;
constexpr int32_t kUser = 611;
// Time enough after a step for the deal and its pause to end, and after a
// seek for every card's flight.
constexpr uint32_t kSettleMs = 3000;
constexpr uint32_t kFlightMs = 500;

// A game room's replay of what `p` heard from the game's start to its end,
// 50 ms a step, the user at chair 0, the players named `prefix` and their chair.
std::string ReplayFileOf(const Player& p, const std::string& prefix) {
  ReplayHeaderFields f;
  f.short_name = "wvbn";
  f.version_major = 4;
  f.user_id = kUser;
  f.chair = 0;
  std::vector<uint8_t> stream = MakeReplayHeader(ReplayVariant::kA, f);
  ReplayTableWordsA table;
  table.room_id = server_test::kRoom;
  table.chair_count = 4;
  const std::vector<uint8_t> t = MakeReplayTableRecordA(table);
  stream.insert(stream.end(), t.begin(), t.end());
  for (int chair = 0; chair < 4; ++chair) {
    PlayerRecord rec{};
    rec.chair = chair;
    for (const conn_test::Received& r : p.heard)
      if (r.id == 211011 && Word(r.body, 4) == chair) rec.user_id = Word(r.body, 0);
    if (chair == 0) rec.user_id = kUser;
    std::snprintf(rec.name, sizeof(rec.name), "%s%d", prefix.c_str(), chair);
    const std::vector<uint8_t> pr = MakeReplayPlayerRecordA(rec);
    stream.insert(stream.end(), pr.begin(), pr.end());
  }
  const ReplayLayout& l = ReplayLayoutOf(ReplayVariant::kA);
  uint32_t steps = 0, at = 0;
  bool started = false;
  for (const conn_test::Received& r : p.heard) {
    if (r.id == 211040) started = true;
    if (!started) continue;
    if (r.id != 211040 && r.id != 221170 && r.id != 223100 && r.id != 229500 && r.id != 211080) continue;
    at += 50;
    const uint32_t head[3] = {at, r.id, static_cast<uint32_t>(r.body.size())};
    const auto* hb = reinterpret_cast<const uint8_t*>(head);
    stream.insert(stream.end(), hb, hb + sizeof(head));
    stream.insert(stream.end(), r.body.begin(), r.body.end());
    ++steps;
    if (r.id == 211080) break;
  }
  SetReplayWord(&stream, l.step_count_offset, steps);
  SetReplayWord(&stream, l.total_offset, at);
  std::optional<std::string> file = EncodeReplayFile(&stream, ReplayVariant::kA);
  return file.value_or("");
}

class ReplaySeekTest : public NoticesTest {
 protected:
  void SetUp() override {
    NoticesTest::SetUp();
    game_->SetReplayMode(1);
    view_ = OpenView(1024, 720);
    board_ = dynamic_cast<ReplayBoardA*>(view_->GetReplayBoard());
  }

  // One recorded robot game as files of the test's folder, one for each
  // prefix of the players' names.
  std::vector<std::string> RecordGame(const std::vector<std::string>& prefixes) {
    server_test::ServerProcess server;
    conn_test::Inbox inbox;
    Player p(server, inbox, kUser);
    EXPECT_TRUE(p.connected());
    EXPECT_EQ(p.Version().reply_id, 10u);
    EXPECT_EQ(p.Enter(0, 0).reply_id, 210200u);
    EXPECT_TRUE(p.Until([&] { return p.Count(201160) == 3; }, kWait));
    p.Ready();
    EXPECT_TRUE(p.Until([&] { return p.start.has_value(); }, kWait));
    EXPECT_TRUE(server_test::PlayToResult(inbox, {&p}));
    p.Take();
    std::vector<std::string> paths;
    for (const std::string& prefix : prefixes) {
      paths.push_back(files_.File(prefix + ".qprep"));
      EXPECT_TRUE(plat::WriteWholeFile(paths.back(), ReplayFileOf(p, prefix)));
    }
    return paths;
  }

  // What the user sees of the table, as text, so that a difference reads plainly.
  std::string TableState() {
    std::ostringstream s;
    for (int i = 0; i < CMainGameView::kCardCount; ++i) {
      CCardViewBase* c = view_->GetCardView(i);
      if (!c) continue;
      s << "card " << i << ": id " << c->card_id << " state " << c->state << " owner " << c->owner_chair
        << " shown " << c->IsShown() << " at " << static_cast<int>(c->GetX()) << "," << static_cast<int>(c->GetY())
        << "\n";
    }
    for (int chair = 0; chair < 4; ++chair) {
      const ChairTimeBlock* b = view_->GetChairTimeBlock(chair);
      if (b) s << "chair " << chair << ": hand " << b->handCount << " points " << b->pointsWon << "\n";
    }
    if (ImageNumberObject* score = view_->GetScoreNumber(); score && score->IsShown())
      s << "score shown: " << score->GetNumber() << "\n";
    s << "start button " << (view_->GetStartButton() && view_->GetStartButton()->IsShown()) << "\n";
    s << "result box " << (view_->GetResultBox() && view_->GetResultBox()->IsShown()) << "\n";
    s << "games in the score history " << game_->GetRoundCount() << "\n";
    for (int chair = 0; chair < 4; ++chair)
      for (int round = 0; round < game_->GetRoundCount(); ++round)
        s << "chair " << chair << " game " << round << ": " << game_->GetScoreHistory(chair, round) << "\n";
    s << "current chair " << (view_->GetGameInfo() ? view_->GetGameInfo()->GetCurrentChair() : -9) << "\n";
    for (int chair = 0; chair < 8; ++chair)
      if (const PlayerRecord* player = game_->GetChairPlayer(chair); player && player->user_id)
        s << "player at " << chair << ": " << player->user_id << " " << player->name << "\n";
    for (int slot = 0; slot < 8; ++slot)
      if (const PlayerRecord* looker = game_->GetLookerOn(slot); looker && looker->user_id)
        s << "looker-on: " << looker->user_id << "\n";
    for (const std::string& line : Lines()) s << "chat: " << line << "\n";
    return s.str();
  }

  TempDir files_;
  CMainGameView* view_ = nullptr;
  ReplayBoardA* board_ = nullptr;
};

TEST_F(ReplaySeekTest, EverySeekShowsWhatPlayingStraightThereShows) {
  const std::string path = RecordGame({"S"})[0];
  ASSERT_NE(board_, nullptr);
  ASSERT_EQ(board_->LoadReplayFile(path), 1);
  const int steps = static_cast<int>(board_->GetStepCount());
  ASSERT_GT(steps, 20);

  // Straight: one step at a time, the table left to settle after each.
  std::vector<std::string> straight(static_cast<size_t>(steps) + 1);
  Run(kSettleMs);
  straight[1] = TableState();
  for (int k = 2; k <= steps; ++k) {
    board_->StepForward();
    ASSERT_EQ(board_->GetStepIndex(), k);
    Run(kSettleMs);
    straight[static_cast<size_t>(k)] = TableState();
  }

  // A seek by the step buttons or by the knob (to a time: step k was recorded at 50 k ms).
  auto seek = [&](int k, bool by_time) {
    if (by_time)
      board_->SeekToTime(static_cast<uint32_t>(50 * k + 1));
    else
      board_->SeekToStep(k);
  };
  for (int k = 1; k <= steps; ++k) {
    // Back from the end.
    board_->SeekToStep(steps);
    seek(k, k % 2 == 1);
    Run(kFlightMs);
    ASSERT_EQ(board_->GetStepIndex(), k);
    ASSERT_EQ(TableState(), straight[static_cast<size_t>(k)]) << "seeking back from the end to step " << k;
    // On from the start.
    board_->ResetPlayback();
    seek(k, k % 2 == 0);
    // Stop stands at the first step, dealt as a straight play deals it.
    Run(k == 1 ? kSettleMs : kFlightMs);
    ASSERT_EQ(board_->GetStepIndex(), k);
    ASSERT_EQ(TableState(), straight[static_cast<size_t>(k)]) << "seeking on from the start to step " << k;
  }
}

TEST_F(ReplaySeekTest, ASecondFileStartsOnATableWithNothingOfTheFirst) {
  const std::vector<std::string> paths = RecordGame({"S", "T"});
  ASSERT_NE(board_, nullptr);
  // The second file as it shows when it is the first one opened.
  ASSERT_EQ(board_->LoadReplayFile(paths[1]), 1);
  Run(kSettleMs);
  const std::string fresh = TableState();
  board_->SeekToStep(static_cast<int32_t>(board_->GetStepCount()));
  Run(kSettleMs);
  const std::string fresh_end = TableState();

  // Reopened after the first file played to its end, with a looker-on of its own.
  ASSERT_EQ(board_->LoadReplayFile(paths[0]), 1);
  board_->TogglePlay();
  ASSERT_TRUE(RunUntil([&] { return board_->GetStepIndex() == static_cast<int32_t>(board_->GetStepCount()); }, 600000));
  Run(kSettleMs);
  view_->CloseResultBox();
  AddLooker(4242, "W", 0);
  ASSERT_NE(TableState().find("S1"), std::string::npos);
  ASSERT_EQ(board_->LoadReplayFile(paths[1]), 1);
  Run(kSettleMs);
  EXPECT_EQ(TableState(), fresh);
  board_->SeekToStep(static_cast<int32_t>(board_->GetStepCount()));
  Run(kSettleMs);
  EXPECT_EQ(TableState(), fresh_end);
}

}  // namespace
}  // namespace notices_test
