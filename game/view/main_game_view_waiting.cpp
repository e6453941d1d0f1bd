// Between games: the waiting picture while the table fills, the start
// button with the slogan under it, placed by the own board's figure.
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"

namespace {

constexpr double kWaitPictureZ = 52000;

}  // namespace

bool CMainGameView::IsOwnFigureShown() {
  PlayerBoardSmall* board = GameBoardOfChair(MyChair());
  return board && board->IsFigureShown();
}

void CMainGameView::ShowStartButton() {
  if (m_pBtnStart) {
    Rect r{};
    GetRect(&r);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const int32_t board_h = ImageHeight("PlayerBoardSmall");
    const double slogan_h = m_pSlogan ? m_pSlogan->GetHeight() : 0;
    if (IsOwnFigureShown()) {
      const int32_t y = h - board_h - 135;
      m_pBtnStart->MoveTo(r.left + w / 2 + 127, r.top + y);
      if (m_pSlogan) MoveAndRefresh(m_pSlogan, r.left + w / 2 + 135, r.top + y + slogan_h / 2);
    } else {
      const int32_t y = 3 * h / 4;
      m_pBtnStart->MoveTo(r.left + w / 2, r.top + y);
      if (m_pSlogan) MoveAndRefresh(m_pSlogan, r.left + w / 2, r.top + y + slogan_h / 2);
    }
  }
  ShowAndRefresh(m_pBtnStart, true);
  StartIdleTimer();
}

void CMainGameView::PlaceStartButtonAndSlogan() {
  if (!m_pBtnStart) return;
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const double y = r.top + 3 * h / 4;
  const double slogan_y = y + (m_pSlogan ? m_pSlogan->GetHeight() / 2 : 0) + 25;
  if (IsOwnFigureShown()) {
    MoveAndRefresh(m_pBtnStart, r.left + w / 2 + 127, y);
    if (m_pSlogan) MoveAndRefresh(m_pSlogan, r.left + w / 2 + 135, slogan_y);
  } else {
    MoveAndRefresh(m_pBtnStart, r.left + w / 2, y);
    if (m_pSlogan) MoveAndRefresh(m_pSlogan, r.left + w / 2, slogan_y);
  }
}

void CMainGameView::ShowWaitPicture() {
  CGameFrameApp* app = GetApp();
  if (app && app->IsGamePlaying()) return;
  if (!m_pWaitPicture) {
    ImageDesc d{};
    GetImageDesc(&d, "waitsolo", 0);
    m_pWaitPicture = NewPicture(&d);
    if (!m_pWaitPicture) return;
    m_pWaitPicture->SetZ(kWaitPictureZ);
  }
  PlaceWaitPicture();
  StartFrameAnimation(m_pWaitPicture, 0, -1, 0, 0, nullptr);
  ShowAndRefresh(m_pWaitPicture, true);
}

void CMainGameView::HideWaitPicture() {
  if (!m_pWaitPicture) return;
  CancelObjectActions(m_pWaitPicture->GetID());
  ShowAndRefresh(m_pWaitPicture, false);
}

void CMainGameView::PlaceWaitPicture() {
  if (!m_pWaitPicture) return;
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  double y = r.top + 3 * h / 4;
  if (IsOwnFigureShown()) {
    const double offset = h - ImageHeight("PlayerBoardSmall") - 270 - m_pWaitPicture->GetHeight() / 2;
    y = offset <= h / 2 ? r.top + offset : r.top + h / 2;
  }
  MoveAndRefresh(m_pWaitPicture, r.left + w / 2, y);
}
