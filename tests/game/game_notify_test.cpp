/*
 * Feeds hand-built byte bodies to the game's notification handler and checks what comes out. The
 * fixture runs a real CGameApp subclass whose table view, system bar, notice boxes and chat lines
 * are replaced by recorders. A body goes through the dispatch step and then the done step, and
 * each call that reaches a recorder becomes a string the tests compare. Game state such as ready
 * chairs and the playing flag is read back from the app itself. Within a test the app and the
 * recorders keep their contents between notifications, so later checks can depend on earlier ones,
 * and logs are cleared where a fresh start is needed.
 */
#include "process_scopes.h"
#include "game/app/game_notify.h"

#include <gtest/gtest.h>

#include <optional>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/engine_object.h"
#include "game/app/game_app.h"
#include "game/app/game_view_hooks.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/files/user_folders.h"
#include "temp_dir.h"

namespace {

// A table view that writes down what reached it.
class RecordingView : public EngineObject, public GameViewHooks {
 public:
  std::vector<std::string> log;
  std::vector<int32_t> play;

  void OnPlayerStarted(int chair) override { Add("started " + std::to_string(chair)); }
  void OnGameMessage(const void*, size_t size) override { Add("game message " + std::to_string(size)); }
  void OnPlayerDropped(int32_t user) override { Add("dropped " + std::to_string(user)); }
  void OnSeeCardsRequest(const void*, size_t) override { Add("see cards request"); }
  void OnSeeCardsAnswer(const void*, size_t) override { Add("see cards answer"); }
  void OnHandShown(const void*, size_t) override { Add("hand shown"); }
  void OnPassNotify(const void*, size_t) override { Add("pass"); }
  // Keeps the record as 80 words (320 bytes) besides logging its size. The buffer is zeroed first
  // and the copy is capped at 320, so a shorter record leaves zeros behind and a longer one can't
  // overrun. A -1 found in play therefore came from the handler, not from this recorder.
  void OnPlay(const void* record, size_t size) override {
    Add("play " + std::to_string(size));
    play.assign(80, 0);
    std::memcpy(play.data(), record, std::min<size_t>(size, 320));
  }
  void OnNextTurn(const void*, size_t) override { Add("next turn"); }
  void OnPlayPhaseStart(const void*, size_t) override { Add("play phase"); }
  void OnTableEmptied() override { Add("table emptied"); }
  void RecordNotification(uint32_t id, const void*, size_t) override { Add("recorded " + std::to_string(id)); }
  void OnGameStart() override { Add("game start"); }
  void ResetGameView() override { Add("reset"); }
  void OnEnterGameInProgress() override { Add("in progress"); }
  void OnGameOver() override { Add("game over"); }
  void OnVoiceLineNotify(const void*, size_t) override { Add("voice line"); }
  void OnExtraInfoNotify(const void*, size_t) override { Add("extra info"); }
  void OnQuickChatNotify(const void*, size_t) override { Add("quick chat"); }
  void OnExchangeActivity(const void*, size_t) override { Add("exchange activity"); }
  void ShowTicketAward(const void*, size_t) override { Add("ticket award"); }
  bool ShowQRCode(const void*, size_t) override {
    Add("qr code");
    return true;
  }
  void ArrangeTable() override { Add("arrange"); }
  void SettleTable() override { Add("settle"); }
  void ClearTable() override { Add("clear"); }
  void RestoreTable() override { Add("restore"); }

  // Borrowed list that the bar can share, so the order between the two recorders becomes visible.
  // Null means only the view's own log is written. Lines get the prefix "view " here, but not in
  // log.
  std::vector<std::string>* shared = nullptr;

 private:
  void Add(const std::string& line) {
    log.push_back(line);
    if (shared) shared->push_back("view " + line);
  }
};

class RecordingBar : public EngineObject {
 public:
  std::vector<std::string>* shared = nullptr;
  // Writes the event code in decimal, which is the form the expected strings use, as in "bar
  // 80000059".
  int OnEvent(const EngineEvent* event) override {
    if (shared) shared->push_back("bar " + std::to_string(event->code));
    return 1;
  }
};

class NotifyApp : public CGameApp {
 public:
  // Both pointers are borrowed from the fixture and handed out by the getters below. Setting view
  // to null is how a test plays an app that has no table view.
  RecordingView* view = nullptr;
  RecordingBar* bar = nullptr;
  std::vector<std::string> boxes;
  std::vector<std::string> lines;
  EngineObject* GetTableBoard() override { return view; }
  EngineObject* GetSystemBarLayer() override { return bar; }
  // Joins text, seconds, style and face with single blanks, so an expected box ends in, say, "10
  // 48 qzf抱歉" for 10 seconds, style 48 and that face. A null face is written as nothing, since a
  // std::string can't be built from null.
  void NotifyNoticeBox(const std::string& text, int seconds, int style, const char* face) override {
    boxes.push_back(text + " " + std::to_string(seconds) + " " + std::to_string(style) + " " + (face ? face : ""));
  }
  void NotifySystemMessage(const std::string& markup) override { lines.push_back(markup); }
  int IsRecordingEnabled() override { return recording; }
  int recording = 0;
};

// Builds a body of exactly size bytes, with word i at byte 4 * i in the host's byte order and the
// rest zero. Words({7, 0, 8}, 48) puts 7 at byte 0 and 8 at byte 8. A word that would not fit
// whole is left out, so size alone decides the length.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words, size_t size) {
  std::vector<uint8_t> body(size, 0);
  size_t i = 0;
  for (int32_t w : words) {
    if (4 * i + 4 <= size) std::memcpy(body.data() + 4 * i, &w, 4);
    ++i;
  }
  return body;
}

class NotifyTest : public ::testing::Test {
 protected:
  // The folder scopes and the log are set up before the app is constructed, so its whole life
  // falls inside them.
  void SetUp() override {
    folder_.emplace(dir_.path());
    writable_.emplace(1);
    QrxLogInit("Test", 0);
    app_ = std::make_unique<NotifyApp>();
    app_->view = &view_;
    app_->bar = &bar_;
    HallCommandLine line;
    // The ticket checks depend on this id: a body whose first word is 1001 counts as the user's
    // own, one with 77 does not.
    line.user_id = 1001;
    line.chair = 2;
    app_->SetHallCommandLine(line);
  }
  // Undoes SetUp in reverse. The app goes first, while the log, the folders and the recorders it
  // points to still exist. The folder scope ends here too, before dir_ is destroyed.
  void TearDown() override {
    app_.reset();
    QrxLogTerm();
    writable_.reset();
    folder_.reset();
  }
  // Runs both halves of a notification on the same bytes, the handling and then the done step. An
  // empty body is passed as null with size 0. Tests that want the handling alone call
  // DispatchNotification themselves.
  void Dispatch(NotificationId id, const std::vector<uint8_t>& body) {
    CGameFrameNotify* notify = app_->GetNotify();
    notify->DispatchNotification(id, body.empty() ? nullptr : body.data(), body.size());
    notify->OnNotifyDone(id, body.empty() ? nullptr : body.data(), body.size());
  }

  TempDir dir_;

  std::optional<qp_test::ProgramFolderScope> folder_;

  std::optional<qp_test::ProgramFolderWritableScope> writable_;
  RecordingView view_;
  RecordingBar bar_;
  std::unique_ptr<NotifyApp> app_;
};

TEST_F(NotifyTest, BodiesShorterThanTheirIdNeedsAreDropped) {
  // Each body is allocated at its exact size, so a read past it is caught.
  struct Case {
    NotificationId id;
    size_t need;
    // Chooses the witness for a body of full length. It is false only for 211000, whose effect is
    // looked for in the notice boxes instead of the view's log.
    bool reaches_view;
  };
  const std::vector<Case> cases = {
      {201160, 16, true},   {211000, 28, false},  {211040, 524, true},  {211080, 972, true},
      {211160, 6068, true}, {211240, 4, true},    {221165, 8, true},    {221170, 64, true},
      {223100, 36, true},   {229500, 20, true},   {229550, 4, true},    {229570, 24, true},
      {229580, 12, true},   {211920, 264, true},  {400001, 20, true},   {19840340, 8, true},
      {19840341, 260, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CCardGameNotify::MinimumBodySize(c.id), c.need);
    // Both records are emptied for each id, so the single box expected below can't be left over
    // from an earlier case.
    view_.log.clear();
    app_->boxes.clear();
    // One byte short must have no effect at all; for 211240, which needs 4 bytes, this sends 3.
    // The same id at exactly its minimum must then get through, which pins the limit from both
    // sides.
    Dispatch(c.id, std::vector<uint8_t>(c.need - 1, 0));
    EXPECT_TRUE(view_.log.empty());
    EXPECT_TRUE(app_->boxes.empty());
    Dispatch(c.id, std::vector<uint8_t>(c.need, 0));
    if (c.reaches_view)
      EXPECT_FALSE(view_.log.empty());
    else
      EXPECT_EQ(app_->boxes.size(), 1u);
  }
  // Ids the game leaves to the frame have no minimum here.
  EXPECT_EQ(CCardGameNotify::MinimumBodySize(211030), 0u);
  // The table snapshot's start info must be whole, too.
  view_.log.clear();
  // 523 is one byte less than the 524 that 211040 needs for the same start info.
  app_->game_notify()->OnTablePlayersTail(std::vector<uint8_t>(523, 0).data(), 523);
  EXPECT_TRUE(view_.log.empty());
}

TEST_F(NotifyTest, TheGameComesFirstThenTheCardGameThenTheFrame) {
  std::vector<std::string> order;
  // Both recorders write into one list, so its order is the order of the calls across view and
  // bar.
  view_.shared = &order;
  bar_.shared = &order;
  // A chat line: the game's bubble first, then the frame's chat box.
  std::vector<uint8_t> chat = Words({7, 0, 8}, 48);
  Dispatch(211200, chat);
  EXPECT_EQ(order, (std::vector<std::string>{"view quick chat", "bar 80000059"}));

  // A game start is the game's: the state, then the view.
  order.clear();
  std::vector<uint8_t> start(sizeof(CardStartInfo), 0);
  // A marker at byte 60 of an otherwise zero body. Finding 99 at the same offset of the game's
  // state shows that the body was copied there.
  start[60] = 99;
  // Chair 1 is made ready beforehand, so that the start clearing it can be seen.
  app_->game_info().SetChairReady(1, 1);
  Dispatch(211040, start);
  EXPECT_EQ(order, (std::vector<std::string>{"view game start"}));
  EXPECT_TRUE(app_->IsGamePlaying());
  EXPECT_FALSE(app_->game_info().IsChairReady(1));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(app_->game_info().GetState())[60], 99);

  // The card game's own: a start mark of chair 3, then the throwing phase.
  order.clear();
  // The chair is the fourth word, bytes 12 to 15.
  Dispatch(201160, Words({5, 0, 0, 3}, 32));
  Dispatch(221168, {});
  EXPECT_EQ(order, (std::vector<std::string>{"view started 3", "view play phase"}));
  EXPECT_TRUE(app_->game_info().IsChairReady(3));
  EXPECT_EQ(app_->game_info().GetStateWord(), 0x101);

  // A whole table state: reset, copy, then the running game rebuilt.
  order.clear();
  std::vector<uint8_t> state(sizeof(CardTableState), 0);
  // Byte 56 is the low byte of word 14, so that word reads 2 and the current chair below must be
  // 2.
  state[4 * 14] = 2;
  Dispatch(211160, state);
  EXPECT_EQ(order, (std::vector<std::string>{"view reset", "view in progress"}));
  EXPECT_EQ(app_->game_info().GetCurrentChair(), 2);

  // A game over: not playing any more; the frame's results taken.
  order.clear();
  // The playing flag was seen set after the 211040 above, so the two false checks show a change
  // and not just the initial value.
  Dispatch(211080, std::vector<uint8_t>(sizeof(CardPlayInfo), 0));
  EXPECT_EQ(order, (std::vector<std::string>{"view game over"}));
  EXPECT_FALSE(app_->IsGamePlaying());
  EXPECT_FALSE(app_->game_info().IsPlaying());
}

TEST_F(NotifyTest, WhatEachNotificationDoes) {
  // A forced exit: the frame's part, then the game's notice with the losses.
  app_->game_notify()->DispatchNotification(211000, Words({0, 1, 1, 0, 0, -20, -500}, 28).data(), 28);
  ASSERT_EQ(app_->boxes.size(), 1u);
  EXPECT_EQ(app_->boxes[0], " 已经强行退出，游戏结束。(扣除500两,20分) 10 48 qzf抱歉");
  // The third word picks the wording: 1 gives the forced exit with its losses, 0 a plain leave
  // without them. In the first case word 6 (-500) is the 两 amount and word 5 (-20) the 分 amount,
  // both shown without their sign.
  app_->game_notify()->DispatchNotification(211000, Words({0, 1, 0}, 28).data(), 28);
  EXPECT_EQ(app_->boxes[1], " 已经离开，游戏结束。 10 48 qzf抱歉");
  // The magnitude of INT32_MIN is 2147483648, one more than an int32_t can hold, so it can't be
  // made by negating in 32 bits.
  app_->game_notify()->DispatchNotification(211000, Words({0, 1, 1, 0, 0, INT32_MIN, INT32_MIN}, 28).data(), 28);
  EXPECT_EQ(app_->boxes[2], " 已经强行退出，游戏结束。(扣除2147483648两,2147483648分) 10 48 qzf抱歉");

  // Three card ids of a play: the rest of the record reads -1.
  std::vector<uint8_t> play = Words({}, 76);
  for (int i = 0; i < 3; ++i) std::memcpy(play.data() + 64 + 4 * i, &i, 4);
  Dispatch(221170, play);
  ASSERT_EQ(view_.play.size(), 80u);
  EXPECT_EQ(view_.log.back(), "play 320");
  EXPECT_EQ((std::vector<int32_t>(view_.play.begin() + 16, view_.play.begin() + 20)),
            (std::vector<int32_t>{0, 1, 2, -1}));
  EXPECT_EQ(view_.play[79], -1);

  // See-cards requests refused by the setting never reach the view.
  view_.log.clear();
  app_->settings().reject_card_view = 1;
  Dispatch(229550, Words({7}, 32));
  EXPECT_TRUE(view_.log.empty());
  app_->settings().reject_card_view = 0;
  Dispatch(229550, Words({7}, 32));
  EXPECT_EQ(view_.log, (std::vector<std::string>{"see cards request"}));

  // Tickets of another user show nothing; the own ones a chat line.
  view_.log.clear();
  // Word 0 is the user and word 4 the count, the 3 that appears in the chat line.
  Dispatch(400002, Words({77, 0, 0, 0, 3}, 20));
  EXPECT_TRUE(app_->lines.empty());
  EXPECT_TRUE(view_.log.empty());
  Dispatch(400002, Words({1001, 0, 0, 0, 3}, 20));
  EXPECT_EQ(app_->lines, (std::vector<std::string>{" <z=qp系统通知> 恭喜您获得<c=255> 3 <>张兑换券 \r\n"}));
  EXPECT_EQ(view_.log, (std::vector<std::string>{"ticket award"}));

  // The table emptied during a game changes nothing; 211090 changes nothing.
  view_.log.clear();
  // The same 211300 is sent with the flag set and again after it is cleared, so the flag alone
  // accounts for the difference.
  app_->SetGamePlaying();
  Dispatch(211300, {});
  Dispatch(211090, {});
  EXPECT_TRUE(view_.log.empty());
  app_->ClearGamePlaying();
  Dispatch(211300, {});
  EXPECT_EQ(view_.log, (std::vector<std::string>{"table emptied"}));
}

// What reaches the view's recording: the game's and the card game's own
// notifications, and in a match room the table's results that start a game's
// recording, though the frame handles them.
TEST_F(NotifyTest, TheViewRecordsTheNotificationsOfAGameAndInAMatchRoomTheTableResults) {
  app_->recording = 1;
  // Returns the ids of the "recorded" lines in order and empties the whole log, so each call
  // covers only what was dispatched since the last one. The prefix "recorded " is 9 characters
  // long.
  auto recorded = [&] {
    std::vector<std::string> ids;
    for (const std::string& line : view_.log)
      if (line.rfind("recorded ", 0) == 0) ids.push_back(line.substr(9));
    view_.log.clear();
    return ids;
  };
  const std::vector<uint8_t> results(244 + 4 * 288, 0);
  app_->SetMatchRoom(true);
  Dispatch(211150, results);
  Dispatch(211040, std::vector<uint8_t>(sizeof(CardStartInfo), 0));
  Dispatch(223100, Words({}, 36));
  Dispatch(211080, std::vector<uint8_t>(sizeof(CardPlayInfo), 0));
  EXPECT_EQ(recorded(), (std::vector<std::string>{"211150", "211040", "223100", "211080"}));
  // Nothing while the application does not record.
  app_->recording = 0;
  // The match room setting is still on here, so only the recording switch can silence these two.
  Dispatch(211150, results);
  Dispatch(211040, std::vector<uint8_t>(sizeof(CardStartInfo), 0));
  EXPECT_TRUE(recorded().empty());
}

TEST_F(NotifyTest, TheLastNotificationIsKeptForFailureReports) {
  auto* notify = app_->game_notify();
  // The third word is the one expected back in the field called zero.
  Dispatch(229500, Words({1, 2, 19840329, 0, 0}, 20));
  NotifyHandlerState last = notify->GetLastNotifyState();
  EXPECT_EQ(last.last_id, 229500u);
  EXPECT_EQ(last.zero, 19840329u);
  EXPECT_EQ(last.last_length, 20);
  // This body has a single word and so no third one. The field must read 0, not the 19840329 kept
  // from the notification before.
  Dispatch(211240, Words({5}, 4));
  last = notify->GetLastNotifyState();
  EXPECT_EQ(last.last_id, 211240u);
  EXPECT_EQ(last.zero, 0u);
  EXPECT_EQ(last.last_length, 4);
}

TEST_F(NotifyTest, WithoutATableViewNothingIsCalled) {
  app_->view = nullptr;
  for (NotificationId id : {201160u, 211040u, 211080u, 211160u, 211240u, 221165u, 221168u, 221170u, 223100u,
                            229500u, 229550u, 229570u, 229580u, 211920u, 400001u, 400002u, 19840340u, 19840341u}) {
    // Eight bytes more than the minimum, so no id is dropped for its length and the handlers run
    // with a null view. Getting through the loop without a crash is the main check; the log
    // belongs to a view that is no longer attached.
    Dispatch(id, std::vector<uint8_t>(CCardGameNotify::MinimumBodySize(id) + 8, 0));
  }
  EXPECT_TRUE(view_.log.empty());
}

}  // namespace
