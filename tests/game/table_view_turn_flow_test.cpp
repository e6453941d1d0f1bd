// The table view's command dispatch, game messages and turn flow: every
// command reaching its handler, malformed game messages refused, the deal on
// the test clock and the turns with the clock and its watchdog.
#include <functional>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/audio/music_module.h"
#include "engine/objects/button.h"
#include "engine/objects/widgets/image_number_object.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "engine/objects/widgets/menu_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "platform/files/secrets.h"
#include "game/view/view_commands.h"
#include "platform/audio/audio_device.h"
#include "table_view_test_env.h"
#include "tests/platform/midi_test_sink.h"

namespace {

// Every operation the dispatch reaches, recorded by name.
class DispatchProbe : public CMainGameView {
 public:
  // Handler names in call order. DispatchTest::Send empties it before each event, while tests that
  // call the view's methods directly either empty it themselves or go on adding to it.
  std::vector<std::string> calls;

  void Add(std::string name) { calls.push_back(std::move(name)); }
  // None of these overrides calls the base class, so a command changes nothing in the view: the
  // dispatch runs for real and its handlers only leave their names. A handler that would itself
  // call another one, or change a flag, does neither here.
  void ArrangeTable() override { Add("ArrangeTable"); }
  void RearrangeTable() override { Add("RearrangeTable"); }
  void OnStartGame() override { Add("OnStartGame"); }
  // Where a handler gets values out of the event or message, they are written after its name, so a
  // wrong value fails the comparison just as a wrong handler does.
  void AnswerSeeCardsRequest(int32_t user, int agree) override {
    Add("AnswerSeeCardsRequest " + std::to_string(user) + " " + std::to_string(agree));
  }
  void OnEnterTable() override { Add("OnEnterTable"); }
  void OnMatchRankingChanged() override { Add("OnMatchRankingChanged"); }
  void RedrawOwnBoard() override { Add("RedrawOwnBoard"); }
  void StopClockTick() override { Add("StopClockTick"); }
  void ApplySoundSettings() override { Add("ApplySoundSettings"); }
  void ChangeTable() override { Add("ChangeTable"); }
  void DealStep() override { Add("DealStep"); }
  void OnClockTick() override { Add("OnClockTick"); }
  void OnMatchContinue() override { Add("OnMatchContinue"); }
  void OnThrow() override { Add("OnThrow"); }
  void OnPass() override { Add("OnPass"); }
  void OnHint() override { Add("OnHint"); }
  void AskToSeeCards() override { Add("AskToSeeCards"); }
  void ToggleResultBox() override { Add("ToggleResultBox"); }
  void CloseResultBox() override { Add("CloseResultBox"); }
  void ClearTable() override { Add("ClearTable"); }
  void ContinueAfterResult() override { Add("ContinueAfterResult"); }
  // The argument is dropped here and in the other selection handlers, so these entries prove only
  // that the handler was reached, not what it was passed.
  void SelectSingles(uint32_t) override { Add("SelectSingles"); }
  void SelectPairs(uint32_t) override { Add("SelectPairs"); }
  void SelectTriples(uint32_t) override { Add("SelectTriples"); }
  void SelectBombs(uint32_t) override { Add("SelectBombs"); }
  void ToggleSizeSort() override { Add("ToggleSizeSort"); }
  void ToggleCountSort() override { Add("ToggleCountSort"); }
  void ToggleSuitSort() override { Add("ToggleSuitSort"); }
  void ToggleAutoPlay() override { Add("ToggleAutoPlay"); }
  void SendChoiceRequest(int a, int b) override { Add("SendChoiceRequest " + std::to_string(a) + " " + std::to_string(b)); }
  void UpdateArrangeButtons() override { Add("UpdateArrangeButtons"); }
  void SortMyHand(int mode) override { Add("SortMyHand " + std::to_string(mode)); }
  void FinishPressSelection() override { Add("FinishPressSelection"); }
  void ClearSelection() override { Add("ClearSelection"); }
  void OnBeginPlay() override { Add("OnBeginPlay"); }
  void OnDealDone() override { Add("OnDealDone"); }
  void OnClockWatchdog() override { Add("OnClockWatchdog"); }
  void ShowPointCards() override { Add("ShowPointCards"); }
  void HidePointCards() override { Add("HidePointCards"); }
  void ArrangeSelectedCards() override { Add("ArrangeSelectedCards"); }
  void OnSelect510K(uint32_t) override { Add("OnSelect510K"); }
  void OpenExchange() override { Add("OpenExchange"); }
  void OnSplitChoice(int choice) override { Add("OnSplitChoice " + std::to_string(choice)); }
  void HideSplitChoice() override { Add("HideSplitChoice"); }
  void OnAutoPlayStarted(int chair) override { Add("OnAutoPlayStarted " + std::to_string(chair)); }
  void OnAutoPlayEnded(int chair) override { Add("OnAutoPlayEnded " + std::to_string(chair)); }
  // The last id is recorded with the count to show that the id pointer starts at the right word:
  // chair 2 with ids 11, 12, 13 gives "2 3 13", and a pointer one word off would give another last
  // id. With a count of 0 the ids are not read and -1 is written.
  void RevealChairHand(int chair, const int32_t* ids, int count) override {
    Add("RevealChairHand " + std::to_string(chair) + " " + std::to_string(count) + " " +
        std::to_string(count ? ids[count - 1] : -1));
  }
  // Sets the member directly, since the overridden ToggleAutoPlay only records its name. The flag
  // therefore keeps its value over any number of events until a test changes it.
  void SetAutoPlayFlag(int on) { m_bAutoPlay = on; }
};

// Drives a probe view that stands outside any frame board. No test of this class opens a frame, so
// frame_ stays null and the fixture's own Send, which goes through frame_->view, must not be used
// here.
class DispatchTest : public TableViewTest {
 protected:
  // Hides the fixture's Send. It takes the view as an argument, passes both parameters on and
  // returns the result of OnEvent, which the fixture's version drops.
  int Send(DispatchProbe& view, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0) {
    view.calls.clear();
    EngineEvent e{view.GetID(), code, param1, param2};
    return view.OnEvent(&e);
  }
};

TEST_F(DispatchTest, EveryCommandReachesItsHandler) {
  app_->SeatPlayers(4, 0);
  struct Case {
    uint32_t code;
    int result;
    std::vector<std::string> calls;
  };
  // Each row holds the command's code, the value OnEvent must return and the exact handlers in
  // order. Both results occur among handled commands, so a 0 does not mean that nothing was
  // called. A new command needs a row with its own result.
  const Case cases[] = {
      {80000002, 1, {"ArrangeTable"}},
      {80000003, 1, {"RearrangeTable"}},
      {80000004, 1, {"OnStartGame"}},
      {80000011, 1, {"OnEnterTable"}},
      {80000022, 1, {"OnMatchRankingChanged"}},
      {80000052, 1, {"RedrawOwnBoard"}},
      {80000053, 1, {"StopClockTick"}},
      {80000085, 1, {"ApplySoundSettings"}},
      {80000101, 1, {"ChangeTable"}},
      {80000107, 1, {"DealStep"}},
      {80000108, 1, {"OnClockTick"}},
      {80000110, 1, {"OnMatchContinue"}},
      {80000117, 0, {}},  // no card view in param1
      {80000120, 1, {"ClearSelection", "HideSplitChoice"}},  // the throw check hides the choice
      {80000126, 1, {"OnThrow"}},
      {80000127, 1, {"OnPass"}},
      {80000128, 1, {"OnHint"}},
      {80000129, 1, {"AskToSeeCards"}},
      {80000130, 1, {"AskToSeeCards"}},
      {80000131, 1, {"ToggleResultBox"}},
      {80000132, 1, {"CloseResultBox", "ClearTable"}},
      {80000133, 1, {"ContinueAfterResult"}},
      {80000134, 1, {"SelectSingles", "UpdateArrangeButtons"}},
      {80000135, 1, {"SelectPairs", "UpdateArrangeButtons"}},
      {80000136, 1, {"SelectTriples", "UpdateArrangeButtons"}},
      {80000137, 1, {"ToggleSizeSort"}},
      {80000138, 1, {"SelectBombs", "UpdateArrangeButtons"}},
      {80000139, 1, {"ToggleCountSort"}},
      {80000140, 1, {"ToggleSuitSort"}},
      {80000141, 1, {"ToggleAutoPlay"}},
      {80000143, 1, {}},
      {80000144, 1, {}},  // the numbered choices are the card layer's alone
      {80000147, 1, {}},
      {80000150, 1, {"OnPass"}},
      {80000154, 0, {"OnBeginPlay"}},
      {80000155, 0, {"OnDealDone"}},
      {80000159, 0, {"HideSplitChoice"}},
      {80000160, 0, {"OnSplitChoice 4"}},
      {80000161, 0, {"OnClockWatchdog"}},
      {80000166, 0, {}},
      {80000167, 0, {"ShowPointCards"}},
      {80000168, 0, {"HidePointCards"}},
      {80000171, 0, {"ArrangeSelectedCards"}},
      {80000172, 0, {"SortMyHand 0", "UpdateArrangeButtons"}},
      {80000173, 0, {"OnSelect510K", "UpdateArrangeButtons"}},
      {80000175, 0, {"OpenExchange"}},
      {80000084, 0, {}},
  };
  // One view serves all rows. This works because the recorded handlers leave no state behind that
  // could change how a later command is dispatched.
  DispatchProbe view;
  for (const Case& c : cases) {
    // Only the split choice gets a value, so its row expects "OnSplitChoice 4". Every other
    // command runs with 0, which is why 80000117 finds no card view and returns 0 without a call.
    const uintptr_t param1 = c.code == 80000160 ? 4 : 0;
    EXPECT_EQ(Send(view, c.code, param1), c.result) << c.code;
    EXPECT_EQ(view.calls, c.calls) << c.code;
  }
  // Outside every range and the card layer's own codes: the frame's, and no handler.
  for (uint32_t code : {80000124u, 80000125u, 80000148u, 80000149u, 80000156u, 80000174u, 80000200u}) {
    // The result is left unchecked for these codes; the rule tested is only that none of the
    // recorded handlers runs.
    Send(view, code);
    EXPECT_TRUE(view.calls.empty()) << code;
  }
}

TEST_F(DispatchTest, AutoPlayEndsBeforeAPlayAndOnAPressOnTheBareTable) {
  app_->SeatPlayers(4, 0);
  DispatchProbe view;
  Rect r{0, 0, 800, 600};
  // The bare-table press is tested against the view's rectangle, so the view needs a size before
  // any press is sent.
  view.SetRect(&r);
  view.SetAutoPlayFlag(1);
  // Auto-play has to be switched off before the throw is handled, hence the fixed order of the two
  // names. The probe's flag stays 1 afterwards, so the next command meets the same condition
  // again.
  Send(view, CMD_THROW);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ToggleAutoPlay", "OnThrow"}));
  Send(view, CMD_CARD_RBUTTON_DOWN);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ToggleAutoPlay", "OnThrow"}));
  // The point lies well inside the view, so only the nonzero hover_id can keep this press from
  // ending auto-play: the pointer is over an object, not over the bare table.
  InputSnapshot on_button{};
  on_button.pointer_x = 10;
  on_button.pointer_y = 10;
  on_button.hover_id = 77;
  // The snapshot travels as an address in param2. That is sound because OnEvent runs to its end
  // inside this call, while the local is still alive.
  Send(view, CMD_TABLE_PRESS, 0, reinterpret_cast<uintptr_t>(&on_button));
  EXPECT_TRUE(view.calls.empty());
  InputSnapshot bare = on_button;
  bare.hover_id = 0;
  // The press is acted on and still returns 0.
  EXPECT_EQ(Send(view, CMD_TABLE_PRESS, 0, reinterpret_cast<uintptr_t>(&bare)), 0);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ToggleAutoPlay"}));
  // The rectangle is 800 wide from 0, so x = 799 is its last column and x = 800 is already out.
  // Only the x differs from the press that was accepted.
  InputSnapshot edge = bare;
  edge.pointer_x = 800;  // the right edge is outside
  Send(view, CMD_TABLE_PRESS, 0, reinterpret_cast<uintptr_t>(&edge));
  EXPECT_TRUE(view.calls.empty());
  view.SetAutoPlayFlag(0);
  // The same press that ended auto-play before does nothing once the flag is off; otherwise a
  // click on the table would switch auto-play on.
  Send(view, CMD_TABLE_PRESS, 0, reinterpret_cast<uintptr_t>(&bare));
  EXPECT_TRUE(view.calls.empty());
}

// ---- Game messages

std::vector<uint8_t> Message(int32_t sender, uint32_t id, std::vector<int32_t> payload, int32_t length = -1) {
  // Builds a header of five words, 20 bytes, followed by the payload's words. The body is always
  // as long as the real payload requires, whatever length the header claims.
  std::vector<uint8_t> body(20 + 4 * payload.size(), 0);
  // A length of -1 stands for the real payload size; any value from 0 up is written as given, so a
  // test can make the header disagree with the body. With payload {2} and length 8 the header
  // claims 8 bytes while 4 follow.
  const int32_t header[5] = {7, sender, static_cast<int32_t>(id), 0,
                             length >= 0 ? length : static_cast<int32_t>(4 * payload.size())};
  std::memcpy(body.data(), header, sizeof(header));
  // An empty vector may return a null data pointer, and memcpy must not get one even for 0 bytes.
  if (!payload.empty()) std::memcpy(body.data() + 20, payload.data(), 4 * payload.size());
  return body;
}

TEST_F(DispatchTest, GameMessagesAreCheckedBeforeTheyReachAHandler) {
  // User ids are 1001 + chair, so 1003 sits at chair 2 and 1004 at chair 3. The rows below rely on
  // this to tell the own user from the others.
  app_->SeatPlayers(4, 1);  // the user is 1002 at chair 1
  DispatchProbe view;
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    std::vector<std::string> calls;
  };
  // Word 1 is the chair and word 2 the count of ids that follow, here chair 2 with the three ids
  // 11, 12, 13.
  std::vector<int32_t> hand{0, 2, 3, 11, 12, 13};
  std::vector<int32_t> too_many{0, 2, 65};
  // The payload is filled up to 3 + 65 words so that all 65 announced ids are really there. Only
  // the limit of 64 can then refuse it, not the check against the payload's length.
  too_many.resize(3 + 65, 5);
  // 12 bytes do not hold the 20-byte header, so the length field at byte 16 would lie past the end
  // of the body.
  std::vector<uint8_t> short_header(12, 0);
  // The own chair's messages count only when the own user sent them: auto-play for chair 1 is
  // taken from 1002 and refused from 1004. For the other chairs the sender need not match, as the
  // row with sender 0 for chair 3 shows. Rows with an empty list must leave no trace at all.
  const Case cases[] = {
      {"auto-play of another chair", Message(1003, 19840329, {2}), {"OnAutoPlayStarted 2"}},
      {"auto-play off of another chair", Message(0, 19840330, {3}), {"OnAutoPlayEnded 3"}},
      {"own auto-play from the own user", Message(1002, 19840329, {1}), {"OnAutoPlayStarted 1"}},
      {"own auto-play from another user", Message(1004, 19840329, {1}), {}},
      {"chair 4", Message(1003, 19840329, {4}), {}},
      {"chair -1", Message(1003, 19840330, {-1}), {}},
      {"no chair in the payload", Message(1003, 19840329, {}), {}},
      {"payload longer than the body", Message(1003, 19840329, {2}, 8), {}},
      {"negative payload length", Message(1003, 19840329, {2}, 0x7fffffff), {}},
      {"short header", short_header, {}},
      {"hand shown", Message(1003, 19840337, hand), {"RevealChairHand 2 3 13"}},
      {"own hand shown by another user", Message(1003, 19840337, {0, 1, 1, 9}), {}},
      {"hand count beyond the payload", Message(1003, 19840337, {0, 2, 4, 11, 12}), {}},
      {"hand count above 64", Message(1003, 19840337, too_many), {}},
      {"hand count negative", Message(1003, 19840337, {0, 2, -1}), {}},
      {"ids without a handler", Message(1003, 19840333, {2}), {}},
      {"reveal ids without a handler", Message(1003, 19840336, {2}), {}},
      {"id after the range", Message(1003, 19840338, {2}), {}},
  };
  for (const Case& c : cases) {
    // OnGameMessage is called directly and not through Send, so the list has to be emptied by hand
    // for each row.
    view.calls.clear();
    view.OnGameMessage(c.body.data(), c.body.size());
    EXPECT_EQ(view.calls, c.calls) << c.what;
  }
  view.calls.clear();
  // The length of 40 would cover a whole header, so the null body alone has to stop the message
  // before anything is read.
  view.OnGameMessage(nullptr, 40);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(DispatchTest, VoiceLinesAndExtraInformationAreChecked) {
  app_->SeatPlayers(4, 0);
  // Adds the one operation that DispatchProbe does not record, as "chair:index", in a list of its
  // own.
  struct Voice : DispatchProbe {
    std::vector<std::string> shown;
    void ShowVoiceLine(int chair, int index) override {
      shown.push_back(std::to_string(chair) + ":" + std::to_string(index));
    }
  } view;
  // Each message is the chair followed by the line's index. The good one takes the last chair and
  // the last line, 3 and 10; the others each step just outside one bound: chair 4, index 11 and
  // index -1.
  const int32_t good[2] = {3, 10}, chair[2] = {4, 1}, index[2] = {1, 11}, negative[2] = {1, -1};
  view.OnVoiceLineNotify(good, sizeof(good));
  view.OnVoiceLineNotify(chair, sizeof(chair));
  view.OnVoiceLineNotify(index, sizeof(index));
  view.OnVoiceLineNotify(negative, sizeof(negative));
  // Four bytes hold the chair but no index, so the message is dropped although its data would be
  // valid at full length.
  view.OnVoiceLineNotify(good, 4);
  view.OnVoiceLineNotify(nullptr, 8);
  EXPECT_EQ(view.shown, std::vector<std::string>{"3:10"});

  // Word i holds i + 1, so no word is 0 and the last one, word 64, reads 65. A copy that is
  // shifted or cut short shows at either end.
  std::vector<int32_t> record(65);
  for (int i = 0; i < 65; ++i) record[size_t(i)] = i + 1;
  // One word less than the record's 65. It must be refused whole and not copied in part, so word 0
  // still has its initial 0.
  view.OnExtraInfoNotify(record.data(), 64 * 4);
  EXPECT_EQ(view.GetExtraInfo()[0], 0);
  view.OnExtraInfoNotify(record.data(), 65 * 4);
  EXPECT_EQ(view.GetExtraInfo()[64], 65);
}

TEST(ChineseNumeralTest, RoundsUpToTwentyAndNBeyond) {
  // The pairs stand at the places where the wording changes: 10 to 11, 19 to 20, and both ends of
  // the range, since -1 falls back to "N" just as 21 does.
  const std::pair<int, const char*> cases[] = {{0, "零"}, {1, "一"}, {10, "十"},   {11, "十一"},
                                               {19, "十九"}, {20, "二十"}, {21, "N"}, {-1, "N"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(ChineseNumeral(n), text) << n;
}

// ---- The deal and the turns, in the engine on the test clock

using ChatBar = ChatLines;

// Answers the start requests as told instead of sending them.
class StartRecorder : public CGameFrameConnect {
 public:
  using CGameFrameConnect::CGameFrameConnect;
  // Every request is noted before it is answered, so refused ones count too.
  std::vector<uint32_t> requests;
  // The answer to give: nonzero accepts, 0 refuses with an error text. It holds for all further
  // requests until a test changes it.
  int ok = 1;
  int Request201160(std::string* error) override { return Answer(201160, error); }
  int Request201165(std::string* error) override { return Answer(201165, error); }

 private:
  int Answer(uint32_t id, std::string* error) {
    requests.push_back(id);
    // The text is written only on a refusal and only when the caller passed a place for it; on
    // success the caller's string stays untouched.
    if (!ok && error) *error = "银子不足";
    return ok;
  }
};

// Makes the lines that the view sends to the chat readable, and lets a test decide whether there
// is a connection.
class ChatApp : public TestGameApp {
 public:
  ChatBar bar;
  // Built along with the application but handed out only while `connected` is set, so a test can
  // switch between no connection and a working one without making a new application.
  QrxConnection<StartRecorder> connect{plat::Secrets{}, nullptr, 0, 0, 0};
  bool connected = false;
  EngineObject* GetSystemBarLayer() override { return &bar; }
  CGameFrameConnect* GetConnect() override { return connected ? &connect : nullptr; }
};

class SendingView : public CMainGameView {
 public:
  std::vector<uint32_t> sent;
  // Notes the id alone, drops the payload and returns 0; nothing goes on to the base class or to a
  // connection.
  uint32_t SendGameMessage(uint32_t id, const void*, size_t, int) override {
    sent.push_back(id);
    return 0;
  }
  // Puts in a box of the test's choice, so that the portrait can be tested without playing a game
  // to its result. The view is given the pointer only.
  void SetResultBox(GameObject* box) { m_pResultBox = box; }
};

class TurnFlowTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    // Replaces the base fixture's application, so it has to come before players are seated: seats
    // and table state belong to the application and go with the old one. app_ owns the new object
    // and chat_ is a second pointer to it, valid until TearDown.
    chat_ = UseApp<ChatApp>();
  }
  SendingView* OpenSending(int32_t w, int32_t h) { return OpenProbeView<SendingView>(w, h); }
  // Only fills in the data of a game start; the test calls OnGameStart afterwards. Fields not
  // named here keep their values, which lets a test add its own between the two calls.
  void StartGame(int game_number) {
    CardTableState& s = app_->state;
    s.start.gameNumber = game_number;
    s.start.stakeA = 5;
    s.start.startChair = 2;
    s.start.currentChair = 2;
    s.start.turnSeconds = 30;
    s.start.ownHandCount = 27;
    // Positions count in deal order, four to a round, with rounds from 0. 4 * 5 + 2 = 22 is
    // therefore dealt in the sixth round, and the chat line about it may not come earlier.
    s.start.startCardPosition = 4 * 5 + 2;  // chair 2's card of round 5
    // Falling ids make each round recognisable: the own card of round r must be 100 - r.
    for (int i = 0; i < 27; ++i) s.start.ownHand[i] = 100 - i;
    app_->info.current_chair = 2;
    // Lines from opening the view or from an earlier game are dropped, so the counts in the tests
    // start with this game.
    chat_->bar.lines.clear();
  }
  ChatApp* chat_ = nullptr;
};

TEST_F(TurnFlowTest, TheDealGivesOneCardToEachChairARoundAndMarksTheFirstPlayer) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  ASSERT_NE(view, nullptr);
  StartGame(1);
  view->OnGameStart();
  ASSERT_EQ(chat_->bar.lines.size(), 1u);
  EXPECT_NE(chat_->bar.lines[0].find("【第1局】基础分：<c=255>5<>分"), std::string::npos);
  // Starting the game only begins the deal. No card has been given out until the engine has run.
  EXPECT_EQ(view->IsDealing(), 1);
  EXPECT_EQ(view->GetDealRound(), 0);

  for (int r = 0; r < 27; ++r) {
    // Waits for exactly the next round. The 70 ms limit leaves little room beyond one round, so a
    // deal that stalls fails here with the round's number.
    ASSERT_TRUE(RunUntil([&] { return view->GetDealRound() == r + 1; }, 70)) << r;
    for (int c = 0; c < 4; ++c) {
      // Cards are dealt in index order, so round r gives chair c the card 4 * r + c: round 5 and
      // chair 2 make 22, the position set in StartGame.
      CCardViewBase* card = view->GetCardView(4 * r + c);
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->owner_chair, c);
      EXPECT_EQ(card->state, CARD_HAND);
      EXPECT_EQ(card->face_up, c == 0 ? 1 : 0) << r << " " << c;
      if (c == 0) {
        EXPECT_EQ(card->card_id, 100 - r);
      }
      // A card just dealt carries the size its hand has reached, so in round r all four say r + 1.
      EXPECT_EQ(card->count, r + 1);
    }
    // The first card of the next round must still be out of the hands, or two rounds were dealt at
    // once. After the last round the index would be 108, one past the last card, so there is
    // nothing to look at.
    CCardViewBase* undealt = r < 26 ? view->GetCardView(4 * r + 4) : nullptr;
    if (undealt) {
      EXPECT_NE(undealt->state, CARD_HAND);
    }
    // One round before the first player's card the chat has only the stake line.
    if (r == 4) {
      EXPECT_EQ(chat_->bar.lines.size(), 1u);
    }
    if (r == 5) {
      // Now the card at position 22 is out: the chat names its owner, and the single card view
      // shows it on the table for chair 2.
      ASSERT_EQ(chat_->bar.lines.size(), 2u);
      EXPECT_EQ(chat_->bar.lines[1], "<c=16711680>P2<>第一个摸到<z=牌角,27>先出\r\n");
      EXPECT_EQ(view->GetSingleCardView()->state, CARD_TABLE);
      EXPECT_EQ(view->GetSingleCardView()->card_id, 27);
      EXPECT_EQ(view->GetSingleCardView()->owner_chair, 2);
    }
  }
  EXPECT_EQ(view->IsDealing(), 0);
  // The pause after the deal, then the throwing phase.
  Run(900);
  // After 900 ms the card is still on the table and the state word untouched. It must be gone
  // within about the next 200 ms, which puts the end of the pause near one second.
  EXPECT_EQ(view->GetSingleCardView()->state, CARD_TABLE);
  EXPECT_EQ(app_->info.state_word, 0);
  ASSERT_TRUE(RunUntil([&] { return view->GetSingleCardView()->state == CARD_HIDDEN; }, 200));
  ASSERT_TRUE(RunUntil([&] { return app_->info.state_word == 0x101; }, 50));
  // The throwing phase starts two timers, the clock's tick and the watchdog that looks after it,
  // with the clock at the turnSeconds of the game start.
  EXPECT_NE(view->GetClockTickAction(), 0u);
  EXPECT_NE(view->GetWatchdogAction(), 0u);
  EXPECT_EQ(view->GetClock()->GetNumber(), 30);
  // Chair 2 and the chair opposite lead the first game.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(view->GetGameBoardAtSeat(view->GetSeat(c))->side_mark, c % 2 == 0 ? 1 : 0);
}

// A game start with a ranking text asks the advert page to fetch the
// ranking; the page itself is not loaded again.
TEST_F(TurnFlowTest, AGameStartWithARankingTextAsksTheAdvertPageAndKeepsIt) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  ASSERT_NE(view, nullptr);
  StartGame(1);
  view->OnGameStart();
  EXPECT_TRUE(app_->advert_commands.empty());
  // Taken after the first start, so whatever that start added is part of the base and only the
  // second start is measured.
  const int refreshes = app_->advert_refreshes;
  app_->SetAdvertText("rank");
  StartGame(2);
  view->OnGameStart();
  EXPECT_EQ(app_->advert_commands, std::vector<std::string>{"刷新排名"});
  EXPECT_EQ(app_->advert_refreshes, refreshes);
}

// With the partner's hand shown, a player sees the own and the partner's
// cards come face up; a looker-on at the same chair sees every card dealt
// face down.
class PartnerShownDealTest : public TurnFlowTest {
 protected:
  void Check(int look_on) {
    app_->SeatPlayers(4, 0, look_on);
    SendingView* view = OpenSending(1024, 720);
    ASSERT_NE(view, nullptr);
    StartGame(1);
    // StartGame does not write the partner's fields, so they are set after it, and before
    // OnGameStart because the deal begins there.
    app_->state.start.partnerShown = 1;
    for (int i = 0; i < 27; ++i) app_->state.start.partnerHand[i] = 50 + i;
    view->OnGameStart();
    // Three rounds are enough: the rule is per chair and does not change with the round.
    ASSERT_TRUE(RunUntil([&] { return view->GetDealRound() == 3; }, 300));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        CCardViewBase* card = view->GetCardView(4 * r + c);
        ASSERT_NE(card, nullptr);
        // Chairs 0 and 2 are partners. The looker-on condition overrides both, so with look_on set
        // not even the card of the watched chair 0 is face up.
        const bool shown = !look_on && (c == 0 || c == 2);
        EXPECT_EQ(card->face_up, shown ? 1 : 0) << r << " " << c;
        if (!look_on && c == 2) {
          EXPECT_EQ(card->card_id, 50 + r);
        }
      }
  }
};

TEST_F(PartnerShownDealTest, APlayerSeesTheOwnAndThePartnersCards) { Check(0); }
TEST_F(PartnerShownDealTest, ALookerOnSeesEveryCardFaceDown) { Check(1); }

// The server may hand the user the turn while the cards are still being
// dealt (a robot before the user throws at once). The turn opens when the deal
// is done, with the table's play buttons beside it, so that what the user
// raises stays raised and the throw button takes the click.
TEST_F(TurnFlowTest, ATurnHandedOverDuringTheDealOpensWithThePlayButtonsWhenTheDealIsDone) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  ASSERT_NE(view, nullptr);
  StartGame(1);
  view->OnGameStart();
  // What a user sees at the table: the turn's buttons and the play buttons beside the hand.
  auto shown = [](Button* b) { return b && b->IsShown() && b->GetFace()->IsShown(); };
  // Gives false for a missing button as well as for a hidden one, so an unmade button is not taken
  // for a shown one.
  auto play_buttons_shown = [&] {
    for (Button* b : {view->GetVoiceButton(), view->GetKanFenButton(), view->GetAutoPlayButton(),
                      view->GetArrangeButton(), view->GetSortButton(1), view->GetSortButton(2),
                      view->GetSortButton(4), view->GetSortButton(5), view->GetSortButton(6)})
      if (!shown(b)) return false;
    return true;
  };
  // Returns the lowest-numbered card in the own hand, or null when there is none yet, so callers
  // have to test the result.
  auto hand_card = [&] {
    for (int i = 0; i < 108; ++i)
      if (CCardViewBase* card = view->GetCardView(i); card && card->owner_chair == 0 && card->state == CARD_HAND)
        return card;
    // The cast gives both return statements the same type, which a lambda without a declared
    // return type needs.
    return static_cast<CCardViewBase*>(nullptr);
  };
  // Mid-deal and in the pause after its last round, the turn comes to the user.
  struct Moment {
    const char* name;
    std::function<bool()> reached;
  };
  // Both moments belong to the same deal and have to stay in this order. In the second one all 27
  // rounds are out and dealing has ended, but the throwing phase has not begun.
  const Moment moments[] = {
      {"mid-deal", [&] { return view->GetDealRound() >= 10; }},
      {"pause after the deal", [&] { return view->GetDealRound() == 27 && !view->IsDealing(); }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    // At about 60 ms a round the 27 rounds take 1620 ms, and 60 * 28 = 1680 ms leaves one round to
    // spare.
    ASSERT_TRUE(RunUntil(m.reached, 60 * 28));
    ASSERT_EQ(app_->info.state_word, 0);
    // The game data names the user as the current chair before the phase start is announced, here
    // with an empty message.
    app_->info.current_chair = 0;
    view->OnPlayPhaseStart(nullptr, 0);
    EXPECT_FALSE(shown(view->GetThrowButton()));
    // Whatever is pressed meanwhile is not thrown.
    if (CCardViewBase* card = hand_card()) card->Raise();
    view->UpdateThrowButton();
    // The button may be hidden or shut off, but never both shown and accepting input, because then
    // the raised card could be thrown during the deal.
    EXPECT_FALSE(shown(view->GetThrowButton()) && view->GetThrowButton()->IsInputEnabled());
  }
  ASSERT_TRUE(RunUntil([&] { return app_->info.state_word == 0x101; }, 1200));
  EXPECT_TRUE(shown(view->GetThrowButton()));
  EXPECT_TRUE(play_buttons_shown());
  // A card raised now enables the throw button, and it stays so.
  CCardViewBase* card = hand_card();
  ASSERT_NE(card, nullptr);
  card->Raise();
  view->UpdateThrowButton();
  // Half a second of engine time gives any step left over from the deal the chance to lower the
  // card or shut the button off again.
  Run(500);
  EXPECT_TRUE(card->raised);
  EXPECT_TRUE(view->GetThrowButton()->IsInputEnabled());
  EXPECT_TRUE(play_buttons_shown());
}

// The chat header of a game: a match round under way gives its round line in
// both layers, in place of the table line and the stake line.
TEST_F(TurnFlowTest, AMatchRoundUnderWayHeadsTheGameWithItsRound) {
  // A round line needs both a match room and a round above 0: round 0 in a match room and round 3
  // outside one both fall back to the stake line. The card layer's fallback has the table line
  // before it.
  struct Case {
    bool card_layer;
    bool match;
    int32_t round;
    std::vector<std::string> lines;
  };
  const std::string stake = "\r\n<size=12>【第1局】基础分：<c=255>5<>分\r\n";
  const Case cases[] = {
      {false, true, 3, {" <c=255><size=16>淘汰赛第三轮\r\n"}},
      {false, true, 21, {" <c=255><size=16>淘汰赛第N轮\r\n"}},
      {false, true, 0, {stake}},
      {false, false, 3, {stake}},
      {true, true, 12, {" <c=255><size=16>淘汰赛第十二轮\r\n"}},
      {true, true, 0, {"\r\n<c=16711680><size=16><第3桌,第1局>\r\n", stake}},
  };
  app_->SeatPlayers(4, 0);
  // Every case opens a new view in the same engine. StartGame empties the chat first, so each case
  // sees only the lines of its own start.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.card_layer) + " " + std::to_string(c.match) + " " + std::to_string(c.round));
    app_->SetMatchRoom(c.match);
    MatchStateBlock block{};
    block.turn_number = c.round;
    // Room kind and round have to be in the application before OnGameStart, which writes the
    // header lines at once.
    app_->SetMatchStateBlock(block);
    CCardGameView* view = c.card_layer ? static_cast<CCardGameView*>(OpenCardLayer<CCardGameView>(1024, 720))
                                       : OpenSending(1024, 720);
    ASSERT_NE(view, nullptr);
    StartGame(1);
    view->OnGameStart();
    // The whole list is compared, so an extra stake or table line beside the round line fails as
    // well.
    EXPECT_EQ(chat_->bar.lines, c.lines);
  }
}

// The deal's sound through the engine's own music module on an output that
// plays nowhere, each sound lasting longer than a deal round; on a clock that
// the music's stream thread may read.
class DealSoundTest : public TurnFlowTest {
 protected:
  static constexpr uint32_t kSoundMs = 150;
  void SetUp() override {
    TurnFlowTest::SetUp();
    // The new clock is moved up to the fixture's tick, so time goes on from there and does not
    // jump back for the modules already loaded.
    shared_clock_.Advance(clock_.TickCount() - shared_clock_.TickCount());
    // From here on the engine's time is shared_clock_. Tests of this class must use Play: the
    // fixture's Run and RunUntil move clock_, which would pass an older tick to the modules.
    clock_scope_.emplace(&shared_clock_);
    plat::SetAudioDevice(&audio_);
    music_ = new MusicModule;
    ASSERT_EQ(core_->LoadModule(music_, 1, 0), QUILLMOSS_RETURN_OK);
    app_->SeatPlayers(4, 0);
    view_ = OpenSending(1024, 720);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    // The base TearDown destroys the engine, and the music module with it, before the device is
    // taken away, so the module does not lose its output while it still exists.
    TurnFlowTest::TearDown();
    plat::SetAudioDevice(nullptr);
  }
  // The engine's objects and its music every 10 ms, `check` after each step.
  void Play(uint32_t ms, const std::function<void()>& check = [] {}) {
    // Objects run before the music on the same tick, so a sound asked for by a deal step is seen
    // by the music module in that same step, before `check` looks at the result.
    for (uint32_t t = 0; t < ms; t += 10) {
      shared_clock_.Advance(10);
      core_->RunModule(objects_, shared_clock_.TickCount());
      core_->RunModule(music_, shared_clock_.TickCount());
      check();
    }
  }
  // This clock and the audio device are destroyed before the base fixture's members. TearDown
  // therefore has to end the clock scope and withdraw the device first, or both would refer to
  // dead objects.
  midi_test::SharedClock shared_clock_;
  plat::NullAudioDevice audio_{kSoundMs};
  MusicModule* music_ = nullptr;
  SendingView* view_ = nullptr;
};

TEST_F(DealSoundTest, EachRoundSoundsOnceAndNothingPlaysOnAfterTheDeal) {
  StartGame(1);
  view_->OnGameStart();
  // 0 means not found yet; the assertion after the deal makes sure that a real channel was seen.
  uint32_t channel = 0;
  Play(60 * 28, [&] {
    if (!channel && music_->FirstPlayRecord()) channel = music_->FirstPlayRecord()->channel;
    // Sounds of 150 ms begun every 60 ms would overlap three deep if they were left to pile up. At
    // no step may more than two records be kept.
    EXPECT_LE(music_->PlayRecordCount(), 2u);
  });
  ASSERT_EQ(view_->IsDealing(), 0);
  ASSERT_NE(channel, 0u);
  EXPECT_EQ(audio_.Starts(channel), 27u);
  // Once its last round's sound is over, the deal sound is silent for good.
  Play(2 * kSoundMs);
  // Two sound lengths have passed since the deal, so the last round's sound must have ended and
  // left neither a record nor an active channel.
  EXPECT_EQ(music_->PlayRecordCount(), 0u);
  EXPECT_EQ(music_->IsChannelActive(channel), 0u);
  Play(20 * kSoundMs);
  EXPECT_EQ(audio_.Starts(channel), 27u);
  // The next game's deal keeps to the same rule.
  StartGame(2);
  view_->OnGameStart();
  // The starts are counted over both games: 27 rounds each, 54 together, on the same channel as
  // before.
  Play(60 * 28 + 2 * kSoundMs);
  EXPECT_EQ(audio_.Starts(channel), 54u);
  EXPECT_EQ(music_->PlayRecordCount(), 0u);
}

TEST_F(DealSoundTest, WithEffectsOffTheDealLeavesTheMusicPlaying) {
  // Plays on channel 0, which the checks below follow as the music's channel, with so many repeats
  // that it cannot run out during the deal.
  music_->PlaySoundByName("default", 10000, nullptr);
  ASSERT_EQ(music_->IsChannelActive(0), 1u);
  music_->SetMute(1);
  StartGame(1);
  view_->OnGameStart();
  // -1 stands for never stopped. Otherwise it keeps the deal round in which the music was first
  // found changed, for the failure text.
  int rounds_heard = 0, first_stop = -1;
  Play(60 * 28, [&] {
    rounds_heard = view_->GetDealRound();
    const SoundPlayRecord* music = music_->FirstPlayRecord();
    // All parts must hold together: channel 0 is active, there is exactly one record, and that
    // record is the music's with its full repeat count. This catches a stopped channel, a record
    // added for a silent deal sound and a lost one alike.
    const bool untouched = music_->IsChannelActive(0) == 1u && music_->PlayRecordCount() == 1u && music &&
                           music->channel == 0u && music->plays_left == 10000;
    if (!untouched && first_stop < 0) first_stop = rounds_heard;
  });
  EXPECT_EQ(first_stop, -1) << "the music stopped or lost its record at round " << first_stop;
  EXPECT_EQ(rounds_heard, 27);
  EXPECT_EQ(view_->IsDealing(), 0);
}

TEST_F(TurnFlowTest, LaterGamesHaveNoFirstCardAndATableStateStopsTheDeal) {
  app_->SeatPlayers(4, 1);
  SendingView* view = OpenSending(1024, 720);
  StartGame(2);
  view->OnGameStart();
  ASSERT_TRUE(RunUntil([&] { return view->GetDealRound() == 10; }, 700));
  // StartGame sets a first card position here too, and round 5 has passed, yet there is still only
  // the stake line: the game number decides, not the position.
  EXPECT_EQ(chat_->bar.lines.size(), 1u);
  EXPECT_NE(view->GetSingleCardView()->state, CARD_TABLE);
  // A whole table state arrives in the middle of the deal.
  view->ResetGameView();
  // 3200 ms is more than the 17 remaining rounds, about 1020 ms, plus the pause of about a second.
  // A deal that had survived the reset would have reached the throwing phase by now.
  Run(60 * 20 + 2000);
  EXPECT_EQ(view->GetDealRound(), 0);
  // Card 48 belongs to round 12, which had not been dealt at the reset. In a deal that ran on it
  // would be in a hand.
  EXPECT_EQ(view->GetCardView(4 * 12)->state, CARD_DECK);
  EXPECT_EQ(app_->info.state_word, 0);
}

TEST_F(TurnFlowTest, TurnsPassWithTheClockAndTheWatchdogRestartsALostTick) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  StartGame(3);
  view->OnGameStart();
  // Room for 27 rounds at 60 ms and for the pause after them.
  ASSERT_TRUE(RunUntil([&] { return app_->info.state_word == 0x101; }, 60 * 27 + 1200));
  ImageNumberObject* clock = view->GetClock();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->GetNumber(), 30);
  const double leader_y = clock->GetY();
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 27; }, 3100));
  // The server moves the turn on from chair 1 to the chair before it in turn order: the user's.
  const int32_t next[2] = {0, 1};
  // The second word, 1, is the chair whose turn has ended. The clock starts again from 30 and
  // moves to the new player's place, which the changed y shows.
  view->OnNextTurn(next, sizeof(next));
  EXPECT_EQ(clock->GetNumber(), 30);
  EXPECT_NE(clock->GetY(), leader_y);
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 29; }, 1100));
  // Turn notifications with a bad chair or no chair are dropped.
  const int32_t bad[2] = {0, 9};
  // Chair 9 is out of range, and the next call's 4 bytes end before the chair. Either one, if
  // accepted, would set the clock back to 30.
  view->OnNextTurn(bad, sizeof(bad));
  view->OnNextTurn(next, 4);
  EXPECT_EQ(clock->GetNumber(), 29);
  // The tick is lost: the watchdog's second beat without one starts it again.
  const uint64_t lost = view->GetClockTickAction();
  // The action id is kept in 64 bits but cancelled by its low 32, hence the cast.
  view->CancelAction(static_cast<uint32_t>(lost));
  Run(900);
  // No tick came in 900 ms, so the cancelling worked and the watchdog has not stepped in early.
  // The next number can then only come from a restarted tick, which the new action id confirms.
  EXPECT_EQ(clock->GetNumber(), 29);
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 28; }, 3100));
  EXPECT_NE(view->GetClockTickAction(), lost);
  // The clock never goes below 0.
  Run(40000);
  // 40 seconds are more than the 28 left on the clock, so it had time to pass 0 if nothing held it
  // there.
  EXPECT_EQ(clock->GetNumber(), 0);
  view->StopClockWatchdog();
  EXPECT_EQ(view->GetWatchdogAction(), 0u);
}

TEST_F(TurnFlowTest, VoiceLinesWaitOutTheirCooldownAndPointCardsTheirDisplay) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  Send(CMD_VOICE_LINE, 3);
  Run(1000);
  Send(CMD_VOICE_LINE, 4);
  // The second press came 1000 ms after the first and was dropped, not put off; the one at 2000 ms
  // is sent. Messages are counted by the view's own SendGameMessage.
  EXPECT_EQ(view->sent, std::vector<uint32_t>{GAME_MSG_VOICE_LINE});
  Run(1000);
  Send(CMD_VOICE_LINE, 5);
  EXPECT_EQ(view->sent.size(), 2u);
  Button* kan_fen = view->GetKanFenButton();
  ASSERT_NE(kan_fen, nullptr);
  Send(CMD_SHOW_POINT_CARDS);
  EXPECT_FALSE(kan_fen->IsInputEnabled());
  // Checked just before and just after 3000 ms: the button is still off at 2990 and on again at
  // 3020.
  Run(2990);
  EXPECT_FALSE(kan_fen->IsInputEnabled());
  Run(30);
  EXPECT_TRUE(kan_fen->IsInputEnabled());
}

TEST_F(TurnFlowTest, TheWaitingPictureAndTheStartButton) {
  app_->SeatPlayers(2, 0);
  SendingView* view = OpenSending(1024, 720);
  app_->SetGamePlaying();
  view->ShowWaitPicture();
  // While a game is being played the picture is not even made, so null is expected here and not a
  // hidden object.
  EXPECT_EQ(view->GetWaitPicture(), nullptr);
  app_->ClearGamePlaying();
  view->OnTableEmptied();
  ASSERT_NE(view->GetWaitPicture(), nullptr);
  EXPECT_TRUE(view->GetWaitPicture()->IsShown());
  // Half of the 1024 wide surface.
  EXPECT_EQ(view->GetWaitPicture()->GetX(), 512);
  view->OnGameStart();
  // The start only hides the picture and keeps the object, so it can still be asked for its state.
  EXPECT_FALSE(view->GetWaitPicture()->IsShown());
  view->ShowStartButton();
  ASSERT_NE(view->GetStartButton(), nullptr);
  EXPECT_TRUE(view->GetStartButton()->IsShown());
  // Without a connection the press only hides it.
  Send(CMD_START_GAME);
  // With `connected` unset GetConnect returns null, so there is nothing to send to and no refusal
  // that would bring the button back.
  EXPECT_FALSE(view->GetStartButton()->IsShown());
}

TEST_F(TurnFlowTest, AStartPressSendsTheRoomsRequestAndARefusalGivesTheButtonBack) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  chat_->connected = true;
  view->ShowStartButton();
  Send(CMD_START_GAME);
  // The room set up here uses request 201160; the recorder also answers 201165, so a wrong choice
  // would show in the list.
  EXPECT_EQ(chat_->connect.requests, std::vector<uint32_t>{201160});
  EXPECT_FALSE(view->GetStartButton()->IsShown());
  EXPECT_TRUE(chat_->bar.lines.empty());

  chat_->connect.ok = 0;
  view->ShowStartButton();
  Send(CMD_START_GAME);
  // A refusal shows the button again, so the user can try once more, and puts the server's reason
  // into one chat line.
  EXPECT_TRUE(view->GetStartButton()->IsShown());
  ASSERT_EQ(chat_->bar.lines.size(), 1u);
  EXPECT_NE(chat_->bar.lines[0].find("银子不足"), std::string::npos);

  // A game in play: the press only hides the button.
  app_->info.playing = 1;
  Send(CMD_START_GAME);
  EXPECT_FALSE(view->GetStartButton()->IsShown());
  // One accepted and one refused request. The press during play added none, although the
  // connection would have taken it.
  EXPECT_EQ(chat_->connect.requests.size(), 2u);
}

TEST_F(TurnFlowTest, ThePortraitStandsAgainstTheResultBoxAndGoesWithIt) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  Send(CMD_SHOW_PORTRAIT, 3);
  // The portrait is placed by the result box, so without one the command makes no canvas at all.
  EXPECT_EQ(view->GetPortraitCanvas(), nullptr);  // no result box, nothing made
  GameObject* box = view->NewCanvas(400, 300, 0xFF00FF);
  ASSERT_NE(box, nullptr);
  box->MoveTo(600, 360);
  view->SetResultBox(box);
  Send(CMD_SHOW_PORTRAIT, 3);
  GameObject* portrait = view->GetPortraitCanvas();
  ASSERT_NE(portrait, nullptr);
  EXPECT_TRUE(portrait->IsShown());
  // Positions are centres: a box 400 wide at x = 600 has its left edge at 400. Half of the
  // portrait's width of 135, rounded down to 67, puts its centre at 333 and its right edge against
  // the box.
  EXPECT_EQ(portrait->GetX(), 400 - 67);
  EXPECT_EQ(portrait->GetY(), 360);
  EXPECT_EQ(portrait->GetWidth(), 135);
  // The portrait must be a child of the box with exactly these link flags, which tie it to the
  // box; a portrait merely placed beside it would fail here.
  EXPECT_EQ(box->GetChildLinkFlags(portrait->GetID()), 0x13C0EBu);
  Send(CMD_HIDE_PORTRAIT);
  EXPECT_FALSE(portrait->IsShown());
  Send(CMD_SHOW_PORTRAIT, 4);
  // The canvas is made once and reused for every chair, so repeated showing does not add objects
  // to the box.
  EXPECT_EQ(view->GetPortraitCanvas(), portrait);
  EXPECT_TRUE(portrait->IsShown());
}

TEST_F(TurnFlowTest, TheVoiceMenuOpensAboveItsButtonWithTheElevenLines) {
  app_->SeatPlayers(4, 0);
  SendingView* view = OpenSending(1024, 720);
  // The menu is made by the first command, not when the view opens.
  EXPECT_EQ(view->GetVoiceMenu(), nullptr);
  Send(CMD_VOICE_MENU);
  // The cast also gives null for an object of another class, so the next line checks the type
  // along with the existence.
  auto* menu = dynamic_cast<MenuObject*>(view->GetVoiceMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->IsShown());
  Button* voice = view->GetVoiceButton();
  ASSERT_NE(voice, nullptr);
  EXPECT_NEAR(menu->GetRight(), voice->GetRight(), 0.5);
  // The menu's lower edge stands 8 above the button's upper edge, and the right edges are in line.
  // Half a unit of tolerance allows for rounding.
  EXPECT_NEAR(menu->GetBottom(), voice->GetTop() - 8, 0.5);
  // Items 0 to 10 match the range of indexes that OnVoiceLineNotify accepts, so the menu and that
  // check have to change together.
  ASSERT_EQ(menu->GetItemCount(), 11);
  EXPECT_EQ(menu->GetItem(0)->GetCaption(), "  单");
  EXPECT_EQ(menu->GetItem(10)->GetCaption(), "  快点，出个牌磨磨唧唧的");
  // The same command opens and closes the menu in turn, while CMD_CLOSE_VOICE_MENU closes it.
  // Closing only hides it, and the same object is still there at the end.
  Send(CMD_VOICE_MENU);
  EXPECT_FALSE(menu->IsShown());
  Send(CMD_VOICE_MENU);
  EXPECT_TRUE(menu->IsShown());
  Send(CMD_CLOSE_VOICE_MENU);
  EXPECT_FALSE(menu->IsShown());
  EXPECT_EQ(view->GetVoiceMenu(), menu);
}

}  // namespace
