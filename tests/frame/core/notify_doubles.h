/*
 * Gives a test a complete notification host whose parts write down what reaches them. The host's
 * getters hand out the model, the game info and three recording objects, and the lines those
 * objects and the host's own calls produce go into one shared trace, so a test can check the order
 * of calls across boards as well as the calls themselves. State the handlers ask about, such as
 * the tick or whether the boards exist, sits in public fields that the test sets before it
 * delivers a notification.
 */
#pragma once
// Recording doubles for the notification handlers: the table board, the bar
// layer and the frame board write what reaches them into one trace, and the
// host answers from a four-chair model.
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/engine_object.h"
#include "fake_game_info.h"
#include "frame/core/connect/frame_board_notify_hooks.h"
#include "frame/core/connect/frame_notify_host.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/app/table_state_model.h"

using Trace = std::vector<std::string>;


// A board that writes "<name> <code> <length>" for every command; the advert
// text and the match clock carry a value in place of a body.
class RecordingObject : public EngineObject {
 public:
  // The trace is borrowed, not owned, so it must outlive the object.
  RecordingObject(std::string name, Trace* trace) : name_(std::move(name)), trace_(trace) {}
  int OnEvent(const EngineEvent* e) override {
    std::string what;
    if (e->code == CMD_ADVERT_TEXT) {
      // For this code param1 is a heap string that the receiver owns. It is copied into the line
      // and then freed, so the sender must have allocated it with new[] and must not use it
      // afterwards.
      char* text = reinterpret_cast<char*>(e->param1);
      what = text;
      delete[] text;
    } else if (e->code == CMD_MATCH_SIGN_UP_COUNT) {
      // The cast to a signed 32-bit value lets a negative count print as such, -1 instead of
      // 4294967295.
      what = std::to_string(static_cast<int32_t>(e->param1));
    } else {
      // Only the stated length is written and the body is not read; code 5 with 12 bytes sent to
      // "bar" gives "bar 5 12".
      what = std::to_string(e->param2);
    }
    trace_->push_back(name_ + " " + std::to_string(e->code) + " " + what);
    return 1;
  }

 protected:
  std::string name_;
  Trace* trace_;
};

// Commands arrive through OnEvent and their lines start with "board"; direct hook calls go through
// Add and carry no name, so a trace shows which of the two ways a handler took.
class RecordingFrameBoard : public RecordingObject, public FrameBoardNotifyHooks {
 public:
  explicit RecordingFrameBoard(Trace* trace) : RecordingObject("board", trace) {}
  uint32_t PlaySound(const char* name, int32_t plays, const EngineEvent*) override {
    Add("sound " + std::string(name) + " " + std::to_string(plays));
    return 1;
  }
  void ForwardPlayerEntered(const PlayerRecord& p) override { Add("entered " + std::to_string(p.user_id)); }
  void ForwardPlayerLeft(const PlayerRecord& p) override { Add("left " + std::to_string(p.user_id)); }
  void ForwardLookerOnLeft(const PlayerRecord& p) override { Add("looker left " + std::to_string(p.user_id)); }
  void ForwardTableAssigned() override { Add("table assigned"); }
  void ForwardTableChanged() override { Add("table changed"); }
  // For hooks with a raw body only the size is traced, so a test may pass bytes without meaning.
  void ShowQuitReplyBox(const void*, size_t size) override { Add("quit reply " + std::to_string(size)); }
  void ShowSystemText(const std::string& text, uint32_t colour, int size) override {
    char c[16];
    // Lower-case hex without leading zeros: 0x0000ff00 is written as "ff00". Eight digits and the
    // terminator fit the buffer.
    std::snprintf(c, sizeof c, "%x", colour);
    Add("system text " + text + " " + c + " " + std::to_string(size));
  }
  void OnEliminationTurnStart() override { Add("turn start"); }
  void OnMatchBegin(const void*, size_t size) override { Add("match begin " + std::to_string(size)); }
  void OnMatchCancelled() override { Add("match cancelled"); }
  void OnSignUpConfirmed() override { Add("signed up"); }
  void OnMatchQuitConfirmed() override { Add("quit match"); }
  void QueueMatchEnd(const void*, size_t size) override { Add("match end " + std::to_string(size)); }
  void QueueMatchResult(const void*, size_t size) override { Add("match result " + std::to_string(size)); }
  void ShowTablesLeft(const void*, size_t size) override { Add("tables left " + std::to_string(size)); }
  void OnNotify211241(const void*, size_t size) override { Add("211241 " + std::to_string(size)); }
  void ShowQuitBoard() override { Add("quit board"); }
  void ShowForcedExitRequest() override { Add("forced exit request"); }

 private:
  void Add(const std::string& s) { trace_->push_back(s); }
};

// The real table model with two overrides, so handlers change genuine table state. Standings
// messages are counted, not traced, and leave the expected trace unchanged.
class NotifyModel : public CTableStateModel {
 public:
  int chair_count = 4;
  int standings_sent = 0;

 protected:
  int GetChairCount() override { return chair_count; }
  void SendStandingsChanged() override { ++standings_sent; }
};

class RecordingNotifyHost : public FrameNotifyHost {
 public:
  // Declared before the boards because they keep its address; members are destroyed in reverse
  // order, so the trace also outlives them.
  Trace trace;
  NotifyModel model;
  FakeGameInfo info;
  RecordingFrameBoard board{&trace};
  RecordingObject table{"table", &trace};
  RecordingObject bar{"bar", &trace};
  // When false, the four board getters return null together, while the model and the game info
  // stay available.
  bool boards = true;
  bool window = true;
  int playing = 0;
  uint32_t tick = 0;

  CTableStateModel* GetNotifyModel() override { return &model; }
  CGameInfoBase* GetNotifyGameInfo() override { return &info; }
  EngineObject* GetNotifyFrameBoard() override { return boards ? &board : nullptr; }
  // The same object as the frame board, seen through its second base, so hooks and commands meet
  // in one place.
  FrameBoardNotifyHooks* GetNotifyBoardHooks() override { return boards ? &board : nullptr; }
  EngineObject* GetNotifyTableBoard() override { return boards ? &table : nullptr; }
  EngineObject* GetNotifyBarLayer() override { return boards ? &bar : nullptr; }
  bool HasMainWindow() override { return window; }
  int IsNotifyGamePlaying() override { return playing; }
  // Later playing queries answer 1; nothing here sets the field back, so a test that needs 0 again
  // must do it.
  void SetNotifyGamePlaying() override {
    playing = 1;
    trace.push_back("playing");
  }
  void NotifySystemMessage(const std::string& markup) override { trace.push_back("line " + markup); }
  void NotifyNoticeBox(const std::string& text, int seconds, int style, const char* face) override {
    // A null face is written as "-", because a null pointer must not be appended to a std::string.
    trace.push_back("notice " + text + " " + std::to_string(seconds) + " " + std::to_string(style) + " " +
                    (face ? face : "-"));
  }
  void NotifyTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                     const char* face, const char* ok_image, const char* cancel_image) override {
    // The brackets keep an empty text or address visible as "[]". Unlike the face, both image
    // names are appended directly and must not be null.
    trace.push_back("text box [" + text + "] [" + url + "] " + std::to_string(sign) + " " + std::to_string(seconds) +
                    " " + std::to_string(style) + " " + (face ? face : "-") + " " + ok_image + " " + cancel_image);
  }
  void NotifyPlainMessageBox(const std::string& text) override { trace.push_back("message box " + text); }
  void NotifyCloseConnection() override { trace.push_back("close connection"); }
  void NotifyHideWaitTip() override { trace.push_back("hide tip"); }
  void NotifySetCloseOnLeave(int flag) override { trace.push_back("close on leave " + std::to_string(flag)); }
  void NotifyOwnLeaveAgreed() override { trace.push_back("own leave agreed"); }
  void NotifyHallForward(int32_t user) override { trace.push_back("hall 0x9107 " + std::to_string(user)); }
  uint32_t NotifyTickCount() override { return tick; }
};
