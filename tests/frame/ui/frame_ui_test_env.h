/*
 * Builds a working GameCore by hand for each test and puts the boards on it, with everything
 * outside the engine replaced by recorders held in the fixture. A test calls StartEngine first,
 * because the module pointers are null until then, and StartBoard or its own objects come next.
 * Boards ask FrameServices for state and actions; RecordingServices answers from plain fields and
 * logs the requests as text for the test to compare. Two times run side by side: clock_, which
 * platform code reads, and step_, which is handed to RunModule. Pass moves both, while Draw and
 * Deliver move step_ alone.
 */
#pragma once
// The frame's boards on a whole engine over the default skin: resources,
// objects, the painter drawing into memory, a sound log and input, on a
// manual clock; and frame services that record what the boards ask for.
#include <gtest/gtest.h>

#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process_scopes.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/input/input_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/window_presenter.h"
#include "engine/objects/game_object_factory.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_info_base.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "platform/messages/clock.h"
#include "tests/engine/objects/widget_test_env.h"
#include "tests/frame/core/fake_game_info.h"
#include "tests/tools/skin_test_env.h"
#include "tools/qp-skin-builder/skin_viewer.h"

// The boards' world: each answer is a field, each request a line in `calls`.
class RecordingServices : public FrameServices {
 public:
  bool HasApp() override { return has_app; }
  std::string GetAppTitle() override { return title; }
  uint32_t GetTitleTextColor() override { return 0xFFFFFF; }
  // count() is asked before operator[], so looking up an unknown id adds no empty entry to the
  // map.
  std::string GetCharacterDir(int id) override { return character_dirs.count(id) ? character_dirs[id] : "/nowhere/"; }
  int IsOffline() override { return offline; }
  int IsReplayMode() override { return replay; }
  int IsRecordingEnabled() override { return recording; }
  int IsMatchRoom() override { return match_room; }
  int IsMatchBeforeStart() override { return 1; }
  int IsLookOn() override { return look_on; }
  int IsGamePlaying() override { return playing; }
  int IsSilverRoom() override { return silver; }
  uint32_t GetRoomOptions() override { return room_options; }
  uint32_t GetRoomTypeFlags() override { return room_type; }
  int CanRequestForcedExit() override {
    // Needs bit 0x2 of room_type clear and fewer than two requests so far. With room_type 0, a
    // count of 1 still gives 1 and a count of 2 gives 0.
    return !(room_type & 0x2) && info.forced_exit_requests < 2 ? 1 : 0;
  }
  CGameInfoBase* GetGameInfo() override { return &info; }
  // The pointer leads into the map itself, so it holds until that entry is erased; adding other
  // players does not move it.
  const PlayerRecord* FindPlayer(int user_id) override {
    auto it = players.find(user_id);
    return it == players.end() ? nullptr : &it->second;
  }
  bool GetTableInfoWord(size_t index, int32_t* out) override {
    // An index past the end returns false and leaves *out as it was. With the default empty
    // table_info every read ends here.
    if (index >= table_info.size()) return false;
    *out = table_info[index];
    return true;
  }
  std::string GetShopHost() override { return shop_host; }
  std::string GetMatchAwardUrl() override { return award_url; }
  GameFrameBoard* GetFrameBoard() override { return GameFrameBoard::Instance(); }
  int EnterTable() override { return Call("EnterTable"); }

  // Kept apart from `calls`, so a chat line does not upset a comparison of the requests.
  void ShowSystemMessage(const std::string& markup) override { chat.push_back(markup); }
  // Hiding logs the fixed line "Tip off" and drops the text.
  void ShowWaitTip(const std::string& text, int show) override { Call(show ? "Tip " + text : "Tip off"); }

  uint32_t QueryRoomOptions() override {
    Call("RoomOptions");
    // This is the asked-for reply, a separate field from room_options, which GetRoomOptions hands
    // out without logging.
    return room_options_reply;
  }
  int RequestLeaveChecked(std::string* error) override {
    Call("Leave");
    // Zero means the leave is granted, the opposite of the requests that return Call's 1. *error
    // is written only on a refusal.
    if (leave_refusal.empty()) return 0;
    *error = leave_refusal;
    return 1;
  }
  int RequestForcedExit(const std::string& reason) override { return Call("ForcedExit " + reason); }
  int AnswerExitRequest(int32_t user, int32_t answer) override {
    return Call("Answer " + std::to_string(user) + " " + std::to_string(answer));
  }
  int Request201221() override { return Call("201221"); }
  int Request201161() override { return Call("201161"); }
  int Request201230(int32_t user) override { return Call("201230 " + std::to_string(user)); }
  int Request201302(std::string*) override { return Call("201302"); }
  int GetAllowanceConfig(std::string* error, int32_t value, void*) override {
    Call("214010 " + std::to_string(value));
    *error = request_error;
    return request_ok;
  }
  // The amount and the error text are filled in whatever request_ok says. 500 here and 700 in
  // ClaimAllowance2 let a test tell which claim an amount came from.
  int ClaimAllowance(std::string* error, int32_t a, int32_t b, int32_t* amount) override {
    Call("214000 " + std::to_string(a) + " " + std::to_string(b));
    *error = request_error;
    *amount = 500;
    return request_ok;
  }
  int ClaimAllowance2(std::string* error, int32_t a, int32_t b, int32_t* amount) override {
    Call("214001 " + std::to_string(a) + " " + std::to_string(b));
    *error = request_error;
    *amount = 700;
    return request_ok;
  }
  int ClaimSilverReward(std::string* error, int32_t value) override {
    Call("201303 " + std::to_string(value));
    *error = request_error;
    return request_ok;
  }
  void OnAllowanceConfigReply(int ok, const std::string& error) override {
    // With an empty error the line still ends in a space: "ConfigReply 1 ".
    Call("ConfigReply " + std::to_string(ok) + " " + error);
  }
  void OnAllowanceClaimReply(int ok, const std::string& error, int amount) override {
    Call("ClaimReply " + std::to_string(ok) + " " + error + " " + std::to_string(amount));
  }
  void ReportLeaveToHall() override { Call("ReportToHall"); }
  void DropConnection() override { Call("Drop"); }
  void StopCommThread() override { Call("StopComm"); }
  void OpenUrlInBrowser(const std::string& url, int sign) override {
    Call("Browser " + url + " " + std::to_string(sign));
  }
  int SendUrlToHall(const std::string& text, int number) override {
    return Call("Hall " + text + " " + std::to_string(number));
  }
  void AskHallForPlayerDetail(int user) override { Call("HallDetail " + std::to_string(user)); }

  plat::RECT GetWorkArea() override { return work_area; }
  bool GetMainWindowRect(plat::RECT* out) override {
    *out = window;
    return true;
  }
  void PlaceMainWindow(int x, int y, int w, int h) override {
    // Turns a size into edges: Place 10,20 300x200 stores {10, 20, 310, 220}, which
    // GetMainWindowRect then reports.
    window = plat::RECT{x, y, x + w, y + h};
    Call("Place " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  void MinimizeMainWindow() override { Call("Minimize"); }
  void SetMainWindowIcon(const uint8_t* pixels, int w, int h) override {
    // Takes a copy of w * h * 4 bytes, 4096 for a 32x32 icon, so `pixels` must hold that many.
    icon.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    Call("Icon " + std::to_string(w) + "x" + std::to_string(h));
  }
  std::vector<uint8_t> icon;  // B, G, R, A
  bool GetCursorPos(plat::POINT* out) override {
    *out = cursor;
    return true;
  }
  void PostCloseToMainWindow() override { Call("Close"); }
  void CloseMainWindowAfterLeave() override { Call("Left"); }
  void FlashMainWindowIfInactive() override { Call("Flash"); }

  // The constant 1 lets a request log itself and report success in one return statement.
  int Call(const std::string& what) {
    calls.push_back(what);
    return 1;
  }
  int Count(const std::string& what) const {
    int n = 0;
    // Compares whole lines, so the arguments have to be spelled out: "Answer" does not count
    // "Answer 5 1".
    for (const std::string& c : calls) n += c == what;
    return n;
  }
  bool Has(const std::string& what) const { return Count(what) > 0; }

  bool has_app = true;
  std::string title = "九鸦翎";
  int offline = 0, replay = 0, recording = 0, match_room = 0, look_on = 0, playing = 0, silver = 0;
  uint32_t room_options = 0, room_type = 0;
  uint32_t room_options_reply = kReplyGameRunning;
  // Empty means leaving is allowed; any text refuses it and becomes the error.
  std::string leave_refusal;
  std::string request_error;
  int request_ok = 1;
  FakeGameInfo info;
  std::map<int, PlayerRecord> players;
  std::map<int, std::string> character_dirs;
  std::vector<int32_t> table_info;
  std::string shop_host = "http://shop.example.com";
  std::string award_url = "http://match.example.com/award?id=3";
  plat::RECT work_area{0, 0, 1280, 1024};
  plat::RECT window{0, 0, 1280, 1024};
  plat::POINT cursor{};
  std::vector<std::string> calls;
  std::vector<std::string> chat;
};

// The painter's window is memory only.
class NoPresenter : public WindowPresenter {
 public:
  int GetDepth() override { return 32; }
  void RequestPaint(plat::HWND) override {}
  // Reports success without touching the pixels; they stay in the painter's frame buffer, where
  // Pixel reads them.
  bool Present(plat::HWND, const uint32_t*, int, int, const Rect*, size_t) override { return true; }
};

class FrameUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder serves the whole suite. folder_ is built from its path, so TearDownTestSuite lets
    // folder_ go before the directory.
    logs_ = std::make_unique<TempDir>();
    folder_.emplace(logs_->path());
  }
  static void TearDownTestSuite() {
    folder_.reset();
    logs_.reset();
  }

  FrameUiTest() {
    // The tick is set before the scope is made, so code that reads the clock while the engine
    // starts already sees 100000.
    clock_.SetTick(100000);
    clock_scope_.emplace(&clock_);
    plat::SetCursorBackend(nullptr);
    SetFrameServices(&services_);
  }
  ~FrameUiTest() override {
    // The engine goes first, while the services and the clock its objects may still call are in
    // place.
    core_.reset();
    SetFrameServices(nullptr);
    clock_scope_.reset();
  }

  // The engine over a w x h surface, the skin's packs loaded unless `skin` is false.
  void StartEngine(int w, int h, bool skin = true) {
    // The fixture keeps plain pointers to the modules and never deletes them; they are not to be
    // used once core_ is reset. A failed ASSERT_EQ leaves StartEngine only, and the calling test
    // runs on.
    core_ = std::make_unique<GameCore>();
    resources_ = new ResourceModule;
    ASSERT_EQ(core_->LoadModule(resources_, 1, 1), QUILLMOSS_RETURN_OK);
    objects_ = new ObjectModule;
    ASSERT_EQ(core_->LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    painter_ = new GdiPaintModule(std::make_unique<NoPresenter>());
    ASSERT_EQ(core_->LoadModule(painter_, 1, 1), QUILLMOSS_RETURN_OK);
    sounds_ = new SoundLog;
    ASSERT_EQ(core_->LoadModule(sounds_, 1, 1), QUILLMOSS_RETURN_OK);
    input_ = new InputModule;
    ASSERT_EQ(core_->LoadModule(input_, 1, 1), QUILLMOSS_RETURN_OK);
    core_->SetDefaultParameters();
    Resize(w, h);
    // The packs go in one by one in the order PackLoadOrder gives, once all modules are loaded and
    // the size is set.
    if (skin)
      for (const std::string& pack : skin::PackLoadOrder())
        resources_->LoadResourcePackFile(plat::JoinPath(plat::JoinPath(SkinFolder(), "skins"), pack));
  }
  void Resize(int w, int h) {
    // Painter and object module each hold the size, so both are told. 1024 x 768 puts the view
    // centre at 512, 384.
    painter_->SetScreenSize(w, h);
    objects_->SetViewCentre(w / 2, h / 2);
    objects_->SetViewSize(w, h);
  }
  // A frame board as the engine's root, laid out as the host window does.
  template <class T = GameFrameBoard>
  T* StartBoard() {
    auto* board = new T;
    // The null parent makes the board a root. OnLayout is called by hand because no host window is
    // there to do it.
    objects_->AddObject(board, nullptr);
    board->OnLayout();
    return board;
  }
  // One ObjectModule run after `ms` milliseconds of both clocks.
  void Pass(uint32_t ms) {
    // Goes in steps of 10 so that timed work meets each step in turn instead of one jump. The time
    // is rounded up: Pass(25) makes three runs, 30 ms, and Pass(0) makes none.
    for (uint32_t done = 0; done < ms; done += 10) {
      clock_.Advance(10);
      step_ += 10;
      core_->RunModule(objects_, step_);
    }
  }
  void Draw() {
    objects_->RedrawAll();
    step_ += 10;
    core_->RunModule(objects_, step_);
  }
  uint32_t Pixel(int x, int y) {
    // Rows lie one after another: x 5, y 2 on a 1024 wide screen is element 2053. The mask drops
    // the top byte, and the point must lie on the screen.
    return painter_->FrameBuffer()[size_t(y) * painter_->GetScreenWidth() + x] & 0xFFFFFF;
  }
  void Deliver() {
    // clock_ stands still here, so code that reads it sees a whole click at one moment.
    step_ += 11;
    core_->RunModule(objects_, step_);
  }
  void Click(int x, int y) {
    // Move, press and release each get their own run, so the objects meet them one at a time. The
    // second added at the end sets the next Click apart from this one.
    input_->OnMouseMove(x, y);
    Deliver();
    input_->OnLButtonDown(x, y);
    Deliver();
    input_->OnLButtonUp(x, y);
    Deliver();
    clock_.Advance(1000);
    step_ += 1000;
  }
  int Played(const std::string& sound) const {
    int n = 0;
    // The log holds the name followed by "x" and a number, and only entries ending in "x1" are
    // counted.
    for (const std::string& s : sounds_->played) n += s == sound + "x1";
    return n;
  }
  // Registered objects of class T.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    // Walks the ids 1 to 3999, so the result is in id order and a higher id is not found. Unused
    // ids give null, which dynamic_cast passes on as null.
    for (uint32_t id = 1; id < 4000; ++id)
      if (auto* o = dynamic_cast<T*>(objects_->FindObjectById(id))) found.push_back(o);
    return found;
  }

  static inline std::unique_ptr<TempDir> logs_;
  static inline std::optional<qp_test::ProgramFolderScope> folder_;
  // Members are destroyed in reverse order, so the clock must stay declared before its scope, and
  // the services before core_.
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  RecordingServices services_;
  std::unique_ptr<GameCore> core_;
  ResourceModule* resources_ = nullptr;
  ObjectModule* objects_ = nullptr;
  GdiPaintModule* painter_ = nullptr;
  SoundLog* sounds_ = nullptr;
  InputModule* input_ = nullptr;
  uint32_t step_ = 0;
};
