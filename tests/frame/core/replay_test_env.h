/*
 * Runs a replay board inside a real ObjectModule while the test decides what time it is. The
 * fixture installs its clock, loads the module into a GameCore and adds boards built on one shared
 * host. AdvanceTo moves the clock and runs the module once; steps the board dispatches land in the
 * host, where a test reads them afterwards or reacts through on_step.
 */
#pragma once
// A replay board registered with an ObjectModule on a manual clock, over a
// table-state model, with a host that records every step it is handed and
// the time of the clock when it came.
#include <gtest/gtest.h>

#include <optional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process_scopes.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/object_module.h"
#include "engine/objects/game_object_factory.h"
#include "frame/core/replay/replay_board_a.h"
#include "frame/core/replay/replay_board_b.h"
#include "frame/core/replay/replay_host.h"
#include "frame/core/app/table_state_model.h"
#include "platform/messages/clock.h"

struct PlayedStep {
  uint32_t id;
  std::string body;
  uint32_t at;
};

class FakeReplayHost : public ReplayHost {
 public:
  CTableStateModel* GetReplayModel() override { return &model; }
  CGameInfoBase* GetReplayGameInfo() override { return nullptr; }
  std::string GetReplayShortName() override { return "wvbn"; }
  int GetReplayVersionMajor() override { return major; }
  int GetReplayVersionMinor() override { return minor; }
  int GetReplayChairCount() override { return 4; }
  std::string GetReplayHallPath() override { return hall; }
  void ShowReplayMessage(const std::string& text, int) override { messages.push_back(text); }
  void EnterReplayMode() override { replay_mode = true; }
  // The body is copied by length, so zero bytes inside it survive and the entry outlives the
  // caller's buffer. It is stored before on_step runs, so a callback finds its own step at the end
  // of played.
  void DispatchReplayStep(uint32_t id, const void* data, size_t length) override {
    played.push_back({id, std::string(static_cast<const char*>(data), length), plat::GetTickCount()});
    if (on_step) on_step(id, data, length);
  }
  void OnReplayLoaded(ReplayVariant) override { ++loaded; }
  std::optional<std::string> ChooseReplayFile(const std::string& folder, const std::string& file_name) override {
    asked_in.push_back(folder);
    asked_name = file_name;
    return chosen;
  }

  CTableStateModel model;
  int major = 4, minor = 0;
  std::string hall;
  std::string asked_name;
  // The desktop's dialog answers this: nullopt when there is none.
  std::optional<std::string> chosen;
  std::vector<std::string> asked_in;
  std::vector<std::string> messages;
  std::vector<PlayedStep> played;
  std::function<void(uint32_t, const void*, size_t)> on_step;
  bool replay_mode = false;
  int loaded = 0;
};

class ReplayBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock takes over before the module and boards are built.
    clock_scope_.emplace(&clock_);
    clock_.SetTick(100000);
    objects_ = new ObjectModule;
    ASSERT_EQ(core_.LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    objects_->SetViewCentre(400, 300);
    objects_->SetViewSize(800, 600);
  }
  void TearDown() override { clock_scope_.reset(); }

  template <class Board>
  Board* MakeBoard() {
    auto* board = new Board(&host_);
    board->MoveTo(400, 500);
    objects_->AddObject(board, nullptr);
    return board;
  }

  // Moves the clock on and gives ObjectModule a run.
  void AdvanceTo(uint32_t tick) {
    clock_.SetTick(tick);
    // Run time is a second counter, separate from the tick: two calls run the module at 20 and 40,
    // however far the clock jumped.
    run_ += 20;
    core_.RunModule(objects_, run_);
  }

  plat::ManualClock clock_;

  std::optional<qp_test::ClockScope> clock_scope_;
  // Declared ahead of core_, so it is destroyed after it; boards are built with its address.
  FakeReplayHost host_;
  GameCore core_;
  ObjectModule* objects_ = nullptr;
  uint32_t run_ = 0;
};
