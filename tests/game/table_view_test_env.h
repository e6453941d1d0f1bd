#pragma once
// The game's table view inside a real engine: the default skin's packs in the
// resource module, a painter drawing into memory, ObjectModule with the
// objects' factory, a frame board that holds only the table view and gives
// it the whole surface, and an application with four chairs, the game data
// and the table state the hooks read.
#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pump_until.h"
#include "process_scopes.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/input/input_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/window_presenter.h"
#include "engine/objects/game_object_factory.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/app/game_app.h"
#include "game/cards/game_card_view.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "rules/table_records.h"
#include "tests/tools/skin_test_env.h"

inline const std::string& GameSkinFolder() { return SkinFolder(); }

// A game message as its id followed by its payload's 32-bit words.
inline std::vector<int32_t> MessageWords(uint32_t id, const void* payload, size_t length) {
  std::vector<int32_t> words{static_cast<int32_t>(id)};
  for (size_t i = 0; i + 4 <= length; i += 4) {
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(payload) + i, 4);
    words.push_back(w);
  }
  return words;
}

// A chat notification's body: sender, kind, the line at byte 36 and its end.
inline std::vector<uint8_t> ChatBody(int32_t sender, int32_t kind, const std::string& line) {
  std::vector<uint8_t> body(36 + line.size() + 1, 0);
  std::memcpy(&body[0], &sender, 4);
  std::memcpy(&body[8], &kind, 4);
  std::memcpy(&body[36], line.data(), line.size());
  return body;
}

// A deal as the table state carries it: the own chair's `own` cards in hand
// order, every other chair's `others` face down, the rest in the deck.
inline void DealIntoState(CardTableState& s, int own_chair, int own = 27, int others = 20) {
  for (int i = 0; i < 108; ++i) {
    s.cards[i] = CardRecord{};
    s.cards[i].id = -1;
    s.cards[i].owner = -1;
    s.cards[i].orderIndex = i;
  }
  int next = 0;
  for (int i = 0; i < own; ++i, ++next) {
    CardRecord& r = s.cards[next];
    r.id = (i * 7) % 108;
    r.owner = own_chair;
    r.state = 1;
    r.orderIndex = i;
    r.groupCount = own;
  }
  for (int c = 0; c < 4; ++c) {
    if (c == own_chair) continue;
    for (int i = 0; i < others; ++i, ++next) {
      CardRecord& r = s.cards[next];
      r.owner = c;
      r.state = 1;
      r.orderIndex = i;
      r.groupCount = others;
    }
  }
}

// A player of a table's player list.
struct TableSeat {
  int32_t user_id;
  std::string name;
  int32_t character_id;
};

// The table's player list as the server sends it: the table and the count in
// the head, the user ids, then each chair's record in chair order.
inline std::vector<uint8_t> TablePlayersBody(int32_t table, const std::vector<TableSeat>& seats) {
  std::vector<uint8_t> body(64 + 136 * seats.size(), 0);
  auto word = [&](size_t i, int32_t v) { std::memcpy(&body[4 * i], &v, 4); };
  word(1, table);
  word(2, static_cast<int32_t>(seats.size()));
  for (size_t i = 0; i < seats.size(); ++i) {
    word(3 + i, seats[i].user_id);
    WirePlayerRecord w{};
    w.user_id = seats[i].user_id;
    w.chair = static_cast<int32_t>(i);
    w.table_no = table;
    w.character_id = seats[i].character_id;
    std::snprintf(w.name, sizeof(w.name), "%s", seats[i].name.c_str());
    std::memcpy(&body[64 + 136 * i], &w, sizeof(w));
  }
  return body;
}

// The list loaded with the user `me` at `own_chair` (the watched chair for a looker-on).
inline void LoadTablePlayers(CGameFrameApp& app, int32_t table, const std::vector<TableSeat>& seats, int32_t me,
                             int own_chair, int look_on) {
  const std::vector<uint8_t> body = TablePlayersBody(table, seats);
  app.SetOwnPlayer(me, own_chair, look_on);
  ASSERT_EQ(app.LoadTablePlayersById(body.data(), body.size()), 1);
  app.SetOwnPlayer(me, own_chair, look_on);
}

// Players at chairs 0 .. n-1 named "P<chair>", user ids 1001 + chair, at table 3.
inline void SeatTablePlayers(CGameFrameApp& app, int n, int own_chair, int look_on = 0) {
  std::vector<TableSeat> seats;
  for (int i = 0; i < n; ++i) seats.push_back({1001 + i, "P" + std::to_string(i), 2 + i});
  LoadTablePlayers(app, 3, seats, 1001 + own_chair, own_chair, look_on);
}

// The game data as the table view reads it.
class TestGameInfo : public CGameInfoBase {
 public:
  int IsPlaying() override { return playing; }
  int GetDataWord() override { return 0; }
  int IsChairReady(int chair) override { return chair >= 0 && chair < 8 ? ready[chair] : 0; }
  int GetStateWord() override { return state_word; }
  void SetStateWord(int value) override { state_word = value; }
  int GetTableStateWord8() override { return 0; }
  int GetStakeFactor2() override { return 0; }
  int GetStakeFactor1() override { return 0; }
  int GetCurrentChair() override { return current_chair; }
  int GetFirstChair() override { return -1; }
  void ResetState() override { ++resets; }
  void SetCurrentChair(int chair) override { current_chair = chair; }
  void SetChairReady(int chair, int on) override {
    if (chair >= 0 && chair < 8) ready[chair] = on;
  }

  int playing = 0;
  int state_word = 0;
  int current_chair = 0;
  int ready[8] = {};
  int resets = 0;
};

class TestGameApp : public CGameFrameApp {
 public:
  TestGameApp() : CGameFrameApp("wvbn", 0, 4, 0) { std::memset(&state, 0, sizeof(state)); }
  int GetChairCount() override { return 4; }
  CGameInfoBase* GetGameInfo() override { return &info; }
  void* GetStateBuffer() override { return &state; }
  size_t GetStateBufferSize() override { return sizeof(state); }
  void PostAdvertRefresh() override { ++advert_refreshes; }
  void RunAdvertPageCommand(const char* text) override { advert_commands.emplace_back(text); }
  int IsRecordingEnabled() override { return recording_enabled; }

  void SeatPlayers(int n, int own_chair, int look_on = 0) { SeatTablePlayers(*this, n, own_chair, look_on); }

  TestGameInfo info;
  CardTableState state;
  int advert_refreshes = 0;
  std::vector<std::string> advert_commands;
  int recording_enabled = 0;
};

// The game's own application whose table board is the view the test opened.
class TableBoardGameApp : public CGameApp {
 public:
  EngineObject* view = nullptr;
  EngineObject* GetTableBoard() override { return view; }
};

// A frame board with nothing but a table view of the class given, which gets the whole surface.
template <class View>
class TableViewFrameBoard : public GameFrameBoard {
 public:
  void InitMetrics() override {}
  void CreateFrameParts() override {}
  void CreateDecoration() override {}
  void CreateChildBoards() override { SetMainGameBoard(view = new View); }
  void OnLayout() override {
    Rect r{0, 0, width, height};
    if (view) view->SetRect(&r);
  }
  View* view = nullptr;
  int32_t width = 0, height = 0;
};

// The game's table view alone.
class TableOnlyFrameBoard : public TableViewFrameBoard<CMainGameView> {};

// The same frame board with a table view of the test's own class (a probe).
template <class Probe>
class ProbeFrameBoard : public TableOnlyFrameBoard {
 public:
  void CreateChildBoards() override { SetMainGameBoard(view = probe = new Probe); }
  Probe* probe = nullptr;
};

// The chat box's lines as the table view appends them.
class ChatLines : public EngineObject {
 public:
  // The side panel's command that empties the chat box.
  static constexpr uint32_t kChatClear = 80000083;
  std::vector<std::string> lines;
  int OnEvent(const EngineEvent* event) override {
    if (event->code == CMD_CHAT_APPEND_LINE && event->param1) lines.emplace_back(reinterpret_cast<const char*>(event->param1));
    if (event->code == kChatClear) lines.clear();
    return 1;
  }
};

class MemoryWindow : public WindowPresenter {
 public:
  int GetDepth() override { return 32; }
  void RequestPaint(plat::HWND) override {}
  bool Present(plat::HWND, const uint32_t*, int, int, const Rect*, size_t) override { return true; }
};

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.SetTick(100000);
    clock_scope_.emplace(&clock_);
    folder_.emplace(logs_.path());
    app_ = std::make_unique<TestGameApp>();
    core_ = std::make_unique<GameCore>();
    resources_ = new ResourceModule;
    ASSERT_EQ(core_->LoadModule(resources_, 1, 1), QUILLMOSS_RETURN_OK);
    for (const std::string& pack : skin::PackLoadOrder())
      resources_->LoadResourcePackFile(plat::JoinPath(plat::JoinPath(GameSkinFolder(), "skins"), pack));
    painter_ = new GdiPaintModule(std::make_unique<MemoryWindow>());
    ASSERT_EQ(core_->LoadModule(painter_, 1, 1), QUILLMOSS_RETURN_OK);
    objects_ = new ObjectModule;
    ASSERT_EQ(core_->LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    input_ = new InputModule;
    ASSERT_EQ(core_->LoadModule(input_, 1, 1), QUILLMOSS_RETURN_OK);
  }
  void TearDown() override {
    core_.reset();
    app_.reset();
    game_app_.reset();
    folder_.reset();
    clock_scope_.reset();
  }

  // The fixture's application swapped for one of the test's own (one
  // application at a time), kept by the fixture.
  template <class App, class... Args>
  App* UseApp(Args&&... args) {
    app_.reset();
    auto app = std::make_unique<App>(std::forward<Args>(args)...);
    App* kept = app.get();
    app_ = std::move(app);
    return kept;
  }
  // The game's own application in place of the fixture's (the view reaches
  // the process's application), kept until the engine is gone.
  template <class App>
  App* UseGameApp() {
    app_.reset();
    auto app = std::make_unique<App>();
    App* kept = app.get();
    game_app_ = std::move(app);
    return kept;
  }
  // The frame board and its table view on a surface of w x h.
  CMainGameView* Open(int32_t w, int32_t h) { return OpenFrame<TableOnlyFrameBoard>(w, h)->view; }
  // The same at a game in play: four seated, 27 cards in the own hand and
  // `others` in each of the others'.
  CMainGameView* OpenDealtGame(int32_t w, int32_t h, int others = 27) {
    app_->SeatPlayers(4, 0);
    DealIntoState(app_->state, 0, 27, others);
    app_->info.state_word = 0x100;
    app_->info.playing = 1;
    CMainGameView* view = Open(w, h);
    Send(CMD_ENTER_GAME_WITH_STATE);
    return view;
  }
  // The same with a frame board of the test's own (one that makes a probe view).
  template <class Frame>
  Frame* OpenFrame(int32_t w, int32_t h) {
    auto* frame = new Frame;
    frame_ = frame;
    frame->width = w;
    frame->height = h;
    objects_->AddObject(frame_, nullptr);
    Resize(w, h);
    return frame;
  }
  void Resize(int32_t w, int32_t h) {
    painter_->SetScreenSize(w, h);
    objects_->SetViewCentre(w / 2, h / 2);
    objects_->SetViewSize(w, h);
    frame_->width = w;
    frame_->height = h;
    frame_->OnLayout();
  }
  // The fixture's frame board with a probe table view of the test's own class.
  template <class Probe>
  Probe* OpenProbeView(int32_t w, int32_t h) {
    return OpenFrame<ProbeFrameBoard<Probe>>(w, h)->probe;
  }
  // A card-layer table view of the test's own class on a surface of w x h; the
  // fixture's frame stays the game's (none).
  template <class View>
  View* OpenCardLayer(int32_t w, int32_t h) {
    auto* frame = new TableViewFrameBoard<View>;
    frame->width = w;
    frame->height = h;
    objects_->AddObject(frame, nullptr);
    painter_->SetScreenSize(w, h);
    objects_->SetViewCentre(w / 2, h / 2);
    objects_->SetViewSize(w, h);
    frame->OnLayout();
    return frame->view;
  }
  void Render() { objects_->RedrawAll(); }
  // Runs the engine every 10 ms for `ms`.
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      core_->RunModule(objects_, clock_.TickCount());
    }
  }
  // Runs the engine until `done` holds; false when it did not within `limit` ms.
  template <class F>
  bool RunUntil(F done, uint32_t limit) {
    return qp_test::PumpVirtualUntil(done, [&] {
      clock_.Advance(10);
      core_->RunModule(objects_, clock_.TickCount());
    }, limit / 10 * 10 + 10);
  }
  uint32_t Pixel(int x, int y) {
    return painter_->FrameBuffer()[size_t(y) * size_t(painter_->GetScreenWidth()) + size_t(x)];
  }
  void Send(uint32_t code, uintptr_t param1 = 0) {
    EngineEvent e{frame_->view->GetID(), code, param1, 0};
    frame_->view->OnEvent(&e);
  }

  plat::ManualClock clock_;

  std::optional<qp_test::ClockScope> clock_scope_;
  TempDir logs_;
  std::optional<qp_test::ProgramFolderScope> folder_;
  std::unique_ptr<TestGameApp> app_;
  std::unique_ptr<CGameApp> game_app_;
  std::unique_ptr<GameCore> core_;
  ResourceModule* resources_ = nullptr;
  GdiPaintModule* painter_ = nullptr;
  ObjectModule* objects_ = nullptr;
  InputModule* input_ = nullptr;
  TableOnlyFrameBoard* frame_ = nullptr;
};
