#pragma once
// The board of the frame's right-hand side panel ("SubSystem"): it makes the
// side-panel bars, stacks them from top to bottom, draws the backdrop behind
// the advert and user-list bars, and receives every frame command about the
// side panel: player, table, money, lottery and match notices, chat, and the
// clicks of its buttons. The bars are found by their names, never kept.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/board.h"

class Canvas;
class ChatBox;
class ChatRichText;
class InputBar;
struct PlayerRecord;

class SystemBarLayer : public Board {
 public:
  static constexpr const char* kObjectName = "SubSystem";
  static constexpr const char* kOperateBarName = "OpereateBar";
  static constexpr const char* kAdvertBarName = "AdvertBar";
  static constexpr const char* kMatchListBarName = "MatchListBar";
  static constexpr const char* kUserListBarName = "UserListBar";
  static constexpr const char* kInputBarName = "InputBar";
  static constexpr uint32_t kChatGapMs = 2000;
  static constexpr size_t kChatBytes = 60;
  static constexpr size_t kMemberChatBytes = 250;
  // Where the records' texts start and the record sizes read.

  SystemBarLayer();
  ~SystemBarLayer() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;
  void OnLayout() override;
  void OnBoardHook() override;

  virtual void OnReservedHook1() {}
  virtual void ResumeMatchClock();
  virtual void ClearChat();
  virtual void SaveScreenshot();
  virtual void OpenComplaintPage();
  virtual void ToggleFacePicker();
  virtual void OnFacePicked(const char* code, uintptr_t second, int send);
  virtual void SendChat(const char* text);
  // Record bodies come with their length; a short one shows nothing.
  virtual void ShowPlayerChat(const void* record, size_t length);
  virtual void ShowChatNotice(const void* record, size_t length);
  virtual void AppendChatLong(const char* markup);
  virtual void OnReservedHook2() {}
  // The other bars are made by their own classes; the frame makes the chat box.
  virtual void CreateAdvertBar();
  virtual void CreateOperateBar();
  virtual void CreateUserListBar();
  virtual void CreateMatchListBar();
  virtual void CreateChatBox();
  virtual void CreateInputBar();
  virtual int GetAdvertBarHeight();
  virtual int GetOperateBarHeight();
  virtual int GetMatchListBarHeight();
  virtual int GetUserListBarHeight();
  virtual int GetUserRowHeight();
  virtual int GetChatBoxHeight();
  virtual int GetInputBarHeight();
  virtual void FillQuickChat() {}
  virtual void ShowSafeBoxEntry();
  virtual void InitSafeBoxQuickSet();
  virtual void ShowAmuletNotice(const void* record, size_t length);
  virtual void OnExtraNotice(const void* /*record*/) {}
  virtual void ShowEnterNotice(PlayerRecord* player);
  virtual void ShowLeaveNotice(PlayerRecord* player);
  virtual void ShowWatchNotice(PlayerRecord* player);
  virtual void ShowUnwatchNotice(PlayerRecord* player);
  virtual void ShowTableAssigned();
  virtual void ShowTableChanged();
  virtual void ShowSafeBoxNotice(const void* record, size_t length);
  virtual void ShowRechargeNotice(const void* record, size_t length);
  virtual void ShowLotteryStatus(const void* record, size_t length);
  virtual void ShowLotteryStatus2(const void* record, size_t length);
  virtual void ShowLotteryResult(const void* record, size_t length);
  virtual void ShowLotteryBroadcast(const void* record, size_t length);
  virtual void ShowServerNotice(const void* record, size_t length);
  virtual void ShowTaskAwardFailure(const void* record, size_t length);

  // The welcome line of the start hook.
  std::string WelcomeLine();
  // The side-panel buttons the input bar will lay out, in their order.
  const uint32_t* GetButtonIds() const { return button_ids_; }
  // The hint of the side-panel button at that slot, 0 when it has none.
  uint32_t GetButtonHintId(int slot) const { return slot >= 0 && slot < kMaxButtons ? hint_ids_[slot] : 0; }
  int GetButtonCount() const { return button_count_; }
  uint32_t GetLastChatTime() const { return last_chat_time_; }
  Canvas* GetBackdrop() const;
  ChatBox* GetChatBox();
  InputBar* GetInputBar();
  ChatRichText* GetChatView();

 protected:
  // A bar by name, as the class asked for, or null.
  template <class T>
  T* FindBar(const char* name) {
    return FindObjectByNameAs<T>(name);
  }
  // Height of frame 0 of a skin picture, 0 when it is missing.
  int PictureHeight(const char* name);
  void MakeButton(const char* picture, uint32_t code, const char* name, const char* hint);
  void ShowMessage(const std::string& markup);
  // A player line: the record's user and table, the table shown when it matters.
  bool ShowsTableNumbers();

 private:
  // The score grid after players came or went; `clear` starts a new history.
  void RefreshHistory(bool clear);
  // The chat line takes no more than a chat may send, so nothing typed is
  // dropped unseen.
  void LimitChatInput();
  size_t ChatLimit();

  static constexpr int kMaxButtons = 20;
  uint32_t last_chat_time_ = 0;
  uint32_t backdrop_id_ = 0;
  uint32_t button_ids_[kMaxButtons] = {};
  uint32_t hint_ids_[kMaxButtons] = {};
  int button_count_ = 0;
};
