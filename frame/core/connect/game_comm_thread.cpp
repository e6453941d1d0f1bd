/*
 * Runs a worker thread whose message loop passes network packets and events on to a target window
 * and shows or hides a wait tip. Start and the thread work on one Shared block: Start waits for
 * ready and then reads started, while Stop posts kQuitThread and waits for ended. The thread
 * itself creates and destroys the hidden window and the tip. Packets and tip texts travel as raw
 * pointers in message parameters, so each one must be handed on or freed once.
 */
#include "frame/core/connect/game_comm_thread.h"

#include <atomic>
#include <cstring>

#include "frame/core/wait/wait_tip_dlg.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "platform/images/image_decoder.h"
#include "platform/messages/sync.h"

// Owner and thread each hold a shared_ptr to this, so it stays valid for a thread that Stop has
// detached.
struct CGameCommThread::Shared {
  std::string skin_ini;
  std::atomic<plat::ThreadId> id{0};
  std::atomic<plat::HWND> target{0};
  std::atomic<bool> started{false};
  plat::Event ready{true, false};
  plat::Event ended{true, false};
  plat::Window hidden;
  WaitTipDlg tip;
};

namespace {

void FreePacket(plat::WPARAM wParam, plat::LPARAM lParam) {
  FreeReceived(reinterpret_cast<QrxPeerHead*>(wParam), reinterpret_cast<QrxMessage*>(lParam));
}

}  // namespace

CGameCommThread::CGameCommThread(std::string skin_ini_path) : skin_ini_(std::move(skin_ini_path)) {}

CGameCommThread::~CGameCommThread() {
  if (running()) Stop();
}

char* CGameCommThread::NewTipText(std::string_view text) {
  // The trailing () zeroes the block, so the copy is terminated: a 3-byte text gets 5 bytes, the
  // last two 0.
  char* copy = new char[text.size() + 2]();
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

void CGameCommThread::FreeTipText(char* text) { delete[] text; }

bool CGameCommThread::Start() {
  if (running()) return true;
  auto shared = std::make_shared<Shared>();
  shared->skin_ini = skin_ini_;
  shared_ = shared;
  thread_ = std::thread(&CGameCommThread::Main, shared);
  shared->ready.Wait(plat::kInfinite);
  if (!shared->started.load()) {
    thread_.join();
    return false;
  }
  return true;
}

void CGameCommThread::Main(std::shared_ptr<Shared> s) {
  plat::MessageQueue::Current();
  s->id = plat::GetCurrentThreadId();
  bool ok = s->hidden.CreateMessageOnly() && s->tip.Create(s->skin_ini);
  // Stored before ready is signalled, because Start reads it as soon as its wait returns.
  s->started = ok;
  s->ready.Set();
  if (!ok) {
    s->tip.Destroy();
    s->hidden.Destroy();
    s->ended.Set();
    return;
  }

  plat::Msg m;
  bool quit = false;
  while (!quit && plat::GetMessage(m)) {
    if (m.hwnd != 0) {
      plat::DispatchMessage(m);
      continue;
    }
    switch (m.message) {
      case kSetTargetWnd:
        s->target = static_cast<plat::HWND>(m.wParam);
        s->tip.SetOwnerWindow(s->target);
        break;
      case WM_QRX_PACKET:
      case WM_QRX_EVENT: {
        plat::HWND target = s->target.load();
        // A successful post hands both pointers to the target window; without a target, or when
        // the post fails, they are still owned here and must be freed.
        if (!target || !plat::PostMessage(target, m.message, m.wParam, m.lParam)) FreePacket(m.wParam, m.lParam);
        break;
      }
      case kShowWaitTip: {
        char* text = reinterpret_cast<char*>(m.wParam);
        // A null text is the request to hide the tip.
        if (text) {
          std::string copy = text;
          FreeTipText(text);
          s->tip.ShowTip(copy, static_cast<uint32_t>(m.lParam));
        } else {
          s->tip.HideTip();
        }
        break;
      }
      case kQuitThread:
        quit = true;
        break;
      default:
        break;
    }
  }
  s->tip.Destroy();
  s->hidden.Destroy();
  // What is still queued for us is ours to free.
  while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
    if (m.hwnd != 0) continue;
    if (m.message == WM_QRX_PACKET || m.message == WM_QRX_EVENT) FreePacket(m.wParam, m.lParam);
    if (m.message == kShowWaitTip) FreeTipText(reinterpret_cast<char*>(m.wParam));
  }
  // The tip's skin picture was decoded on this thread.
  plat::EndImageDecodingOnThisThread();
  s->ended.Set();
}

bool CGameCommThread::Stop(uint32_t wait_ms) {
  if (!running()) return true;
  plat::PostThreadMessage(shared_->id.load(), kQuitThread, 0, 0);
  if (shared_->ended.Wait(wait_ms) == plat::WaitResult::kSignaled) {
    thread_.join();
    return true;
  }
  QrxLog("通讯线程没有在%u毫秒内结束", wait_ms);
  // Destroying a std::thread that is still joinable ends the process, so a thread that missed the
  // deadline is let go.
  thread_.detach();
  return false;
}

plat::ThreadId CGameCommThread::thread_id() const { return shared_ ? shared_->id.load() : 0; }

plat::HWND CGameCommThread::tip_window() const { return shared_ ? shared_->tip.handle() : 0; }

const WaitTipDlg* CGameCommThread::tip() const { return shared_ ? &shared_->tip : nullptr; }

plat::HWND CGameCommThread::target_window() const { return shared_ ? shared_->target.load() : 0; }
