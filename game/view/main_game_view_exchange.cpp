// The table view's side of the prize exchange and of the QR-code board: the
// exchange dialog the button opens and closes, and the server's QR-code
// notice handed to the board.
#include <cstdio>

#include "engine/core/paint/paint_module.h"
#include "frame/core/app/game_frame_app.h"
#include "game/frame/exchange_act_dlg.h"
#include "game/frame/qr_code_module.h"
#include "game/share/share_links.h"
#include "game/view/main_game_view.h"
#include "net/qrx_log.h"
#include "platform/input/window_input.h"
#include "platform/messages/clock.h"

namespace {

constexpr size_t kExchangeUrlSize = 1024;

}  // namespace

bool CMainGameView::ShowQRCode(const void* body, size_t size) {
  auto* board = dynamic_cast<CQRCodeModule*>(FindQRCodeModule());
  if (!board) return false;
  board->ShowQRCode(body, size);
  return true;
}

void CMainGameView::ShowExchangeActivity() {
  CGameFrameApp* app = GetApp();
  if (m_nExchangeActId < 0) {
    if (app) app->ShowMessageBox("兑换活动已失效！", nullptr, nullptr, 10, 52, "qzf抱歉");
    return;
  }
  if (m_pExchangeDlg) {
    // A press while the dialog shows closes it; after its own close the next press opens a new one.
    const bool was_visible = m_pExchangeDlg->handle() && m_pExchangeDlg->IsWindowVisible();
    delete m_pExchangeDlg;
    m_pExchangeDlg = nullptr;
    if (was_visible) return;
  }
  PaintModule* painter = GetPaintModule();
  int main_width = painter ? painter->GetScreenWidth() : 0, main_height = painter ? painter->GetScreenHeight() : 0;
  plat::RECT main{};
  if (app && app->GetMainWindowHandle() && plat::GetWindowRect(app->GetMainWindowHandle(), &main)) {
    main_width = main.right - main.left;
    main_height = main.bottom - main.top;
  }
  m_pExchangeDlg = new CExchangeActDlg;
  if (!m_pExchangeDlg->Create(main_width, main_height)) {
    QrxLog("兑奖窗口无法打开");
    return;
  }
  m_pExchangeDlg->ShowAndRedraw();

  const ShareHosts hosts = app ? ShareHosts::Read(app->GetGameIniPath()) : ShareHosts{};
  char url[kExchangeUrlSize];
  const int n = std::snprintf(url, sizeof(url), "%sActivity/Index?activityId=%d&_t=%ld", hosts.exchange_base.c_str(),
                              m_nExchangeActId, static_cast<long>(plat::GetTickCount()));
  if (n < 0 || size_t(n) >= sizeof(url)) {
    QrxLog("兑奖网址太长");
    return;
  }
  std::string page = url;
  // Signed over https only (the signing says so otherwise).
  if (app) page = app->MakeSignedUrl(page, 1);
  // The page control is made once the dialog's window has taken its first messages.
  m_pExchangeDlg->SetPendingUrl(std::move(page));
  plat::PostMessage(m_pExchangeDlg->handle(), WM_EXCHANGE_NAVIGATE, 0, 0);
}
