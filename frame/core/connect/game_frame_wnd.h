#pragma once
// The frame's main window: the engine's host window that takes everything
// coming from outside the UI thread's own code: the server's messages that
// the communication thread relays, the hall's records, the start message,
// the notice download, the timers, and the close request with its leave
// checks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/modules/quill_moss_wnd.h"

class CGameFrameApp;
struct HallLeaveRecord;
struct QrxMessage;
struct QrxPeerHead;

// Private messages of the frame window beside the start and URL ones.
constexpr plat::UINT WM_FRAME_CHAT_LINE = 0x85B5;     // wParam: a mark-up text, valid during the call
constexpr plat::UINT WM_FRAME_NOTICE_READY = 0x8617;  // wParam: the notice download's number

// Frame-board command of the notice text (parameter 1 the text, 2 its length).
constexpr uint32_t CMD_NOTICE_TEXT = 80000072;
// Frame-board command by which a confirmed forced exit leaves.
constexpr uint32_t CMD_FRAME_LEAVE = 80000090;

class CGameFrameWnd : public CQuillMossWnd {
 public:
  // The window style the application creates the main window with.
  static constexpr uint32_t kMainStyle = 0x23080000;
  static constexpr uintptr_t kNoticeTimer = 2;
  static constexpr uintptr_t kCloseTimer = 3;
  static constexpr uintptr_t kStatsTimer = 5;
  static constexpr uintptr_t kLaterCloseTimer = 6;
  // Once this many bytes of messages were handled, the heap's freed pages go
  // back to the system a moment later: a burst of long texts, each freed when
  // shown, would otherwise keep its peak for good.
  static constexpr uintptr_t kTrimTimer = 7;
  static constexpr int64_t kTrimAfterBytes = 1 << 20;
  static constexpr uint32_t kTrimDelayMs = 500;
  static constexpr uint32_t kCloseDelayMs = 3000;
  // How long a forced-exit request waits for the others' answers.
  static constexpr uint32_t kForcedExitWaitMs = 30000;
  // The notice is a short text: anything longer is not one.
  static constexpr size_t kNoticeMaxBytes = 64 * 1024;
  static constexpr uint32_t kNoticeConnectTimeoutMs = 5000;
  static constexpr uint32_t kNoticeTimeoutMs = 10000;

  explicit CGameFrameWnd(CGameFrameApp* app);
  ~CGameFrameWnd() override;

  // The game's main frame answers one of its members.
  virtual void* GetFrameExtra() { return nullptr; }
  virtual void StartStatsTimer(int seconds);
  // Closes the window `ms` from now, the wait tip hidden first when asked;
  // the screen thread goes on meanwhile.
  void CloseLater(uint32_t ms, bool hide_tip);
  // The table is entered: the statistics timer starts.
  virtual void OnTableEntered() { StartStatsTimer(60); }
  virtual void OnDisconnected();
  // The frame board left the table (and told the hall): the next close
  // asks nothing more.
  void MarkLeftTable() { left_table_ = true; }
  // The hall says a player of the table left: the game ends in 3 s.
  virtual void OnPlayerLeftByHall(const HallLeaveRecord& record);
  // Closes through the normal close path a moment from now (the user's leave
  // was agreed; the notice is read first).
  void CloseSoon();
  // Received server messages; the records are ours to free.
  virtual void OnServerPacket(plat::WPARAM head, plat::LPARAM message);
  // The connection's closed or error event (WM_QRX_EVENT).
  virtual void OnConnectionEvent(plat::WPARAM head, plat::LPARAM message);
  // Fetches the notice file of the game on a worker thread.
  void StartNoticeDownload();
  // The URL the notice comes from; empty when the host is not a plain host name.
  static std::string NoticeUrl(const std::string& host, int game_id);
  // Whether a downloaded page is a notice.
  static bool IsNoticeText(const std::string& page);

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnDestroy() override;
  // The leave checks; the window closes only when they allow it.
  virtual void OnClose();
  // A signal or the session ends the program: out at once, as a drop.
  virtual void OnEndSession();
  virtual void OnStart();
  virtual void OnTimer(uintptr_t id);
  virtual void OnChatLine(const char* markup);
  virtual void OnNoticeReady(uint32_t number);
  // Records the hall link delivers (from the hall window only).
  plat::LRESULT OnCopyData(plat::WPARAM from, plat::LPARAM data) override;

  // The server requests the window makes; tests answer them.
  // Request 201130: 1 when a game runs at the table.
  virtual int QueryGameRunning();
  // Request 201125: 1 when the server refused, with its text.
  [[nodiscard]] virtual int RequestLeaveChecked(std::string* error);
  virtual void ReportNotifyError(uint32_t id, const void* body, int32_t length);
  virtual void ReportNetworkStats();
  // The connection whose messages are taken; 0 for none.
  virtual uint32_t CurrentConnectionId();
  // The forced-exit and quit-match boards of the frame board.
  virtual void ShowQuitBoard();
  virtual void ShowForcedExitRequest();

  CGameFrameApp* app() const { return app_; }
  uint32_t last_packet_tick() const { return last_packet_tick_; }
  size_t notice_downloads() const { return notices_.size(); }

 private:
  struct NoticeDownload {
    uint32_t number = 0;
    plat::HWND window = 0;
    std::string url;
    std::string local_file;
    std::atomic<bool> done{false};
    std::thread worker;
  };
  static void DownloadNotice(NoticeDownload* download);
  void KillTimers();
  void Dispatch(uint32_t id, const QrxMessage& message);

  CGameFrameApp* app_;
  uintptr_t notice_timer_ = 0;
  uintptr_t close_timer_ = 0;
  uintptr_t later_close_timer_ = 0;
  bool hide_tip_on_close_ = false;
  uintptr_t stats_timer_ = 0;
  uintptr_t trim_timer_ = 0;
  int64_t bytes_since_trim_ = 0;
  std::vector<std::unique_ptr<NoticeDownload>> notices_;
  uint32_t next_notice_ = 0;
  uint32_t last_packet_tick_ = 0;
  bool left_table_ = false;
};
