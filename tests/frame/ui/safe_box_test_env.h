/*
 * Lets the safe-box panels run without a server. The fixture installs both fakes before a test
 * starts its engine; the panels then call them, and a test reads the logged calls and boxes or
 * sets fields beforehand to force a refusal. Successful moves change silver and balance together,
 * so later reads agree with earlier moves.
 */
#pragma once
// The safe-box panels on the frame's test engine, with safe-box services
// that answer from fields and record each request, and a message-box log.
#include <cstring>
#include <string>
#include <vector>

#include "frame/ui/safe_box/safe_box_services.h"
#include "frame_ui_test_env.h"

class BoxServices : public RecordingServices {
 public:
  void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent*, int seconds, int style,
                      const char* face) override {
    boxes.push_back(text);
    // A box without an OK event clears the field, so a test cannot replay the event of an earlier
    // box.
    box_ok = ok ? *ok : EngineEvent{};
    last_style = style;
    EXPECT_EQ(seconds, 10);
    EXPECT_STREQ(face, "qzf打牌");
  }
  std::vector<std::string> boxes;
  EngineEvent box_ok{};
  int last_style = 0;
};

class FakeSafeBox : public SafeBoxServices {
 public:
  int GetMyUserId() override { return 1001; }
  int32_t GetMySilver() override { return silver; }
  std::string GetUserDataPath() override { return user_file; }
  std::string GetGameIniPath() override { return game_ini; }
  int SafeBoxOpen(std::string* error, void* record) override {
    calls.push_back("open");
    if (!open_ok) return Fail(error, 0);
    std::memset(record, 0, 32);
    // The balance sits at byte 4 of the 32-byte record; memcpy is used since the caller passes raw
    // memory.
    std::memcpy(static_cast<char*>(record) + 4, &balance, 4);
    return 1;
  }
  int SafeBoxDeposit(std::string* error, int32_t* amount, uint32_t* reply) override {
    calls.push_back("deposit " + std::to_string(*amount));
    if (!move_ok) return Fail(error, reply);
    balance += *amount;
    silver -= *amount;
    return 1;
  }
  // The record works both ways: the user's id comes in at byte 0 and n goes out at byte 4. Any
  // query_reply other than 10 makes the question fail with that code.
  int SafeBoxQueryPassword(std::string* error, void* record, uint32_t* reply) override {
    int32_t who = 0;
    std::memcpy(&who, record, 4);
    calls.push_back("question " + std::to_string(who));
    if (query_reply != 10) {
      *reply = query_reply;
      *error = "question failed";
      return 0;
    }
    std::memcpy(static_cast<char*>(record) + 4, &n, 4);
    return 1;
  }
  // The check value is only logged, not judged, so a test must compare the call's text.
  int SafeBoxTakeOut(std::string* error, int32_t amount, int32_t check) override {
    calls.push_back("take " + std::to_string(amount) + " " + std::to_string(check));
    if (!move_ok) return Fail(error, nullptr);
    balance -= amount;
    silver += amount;
    return 1;
  }
  int Fail(std::string* error, uint32_t* reply) {
    *error = "refused";
    // Opening and taking out have no reply to fill and pass null.
    if (reply) *reply = fail_reply;
    return 0;
  }

  int32_t silver = 1000, balance = 5000, n = 123456789;
  uint32_t query_reply = 10, fail_reply = 60031;
  bool open_ok = true, move_ok = true;
  std::string user_file, game_ini;
  std::vector<std::string> calls;
};

class SafeBoxUiTest : public FrameUiTest {
 protected:
  SafeBoxUiTest() {
    SetFrameServices(&boxes_);
    SetSafeBoxServices(&safe_);
    safe_.user_file = dir_.File("1001.dat");
    safe_.game_ini = dir_.File("wvbn.ini");
  }
  ~SafeBoxUiTest() override {
    // core_ belongs to the base and would outlive boxes_ and safe_, so the panels must go here
    // while both still exist.
    core_.reset();
    SetSafeBoxServices(nullptr);
  }
  template <class T>
  T* Add() {
    auto* o = new T;
    objects_->AddObject(o, nullptr);
    return o;
  }
  BoxServices boxes_;
  FakeSafeBox safe_;
  TempDir dir_;
};
