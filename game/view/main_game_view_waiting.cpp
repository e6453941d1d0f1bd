// Between games: the start button with the slogan under it, placed by the
// own board's figure.
#include "engine/objects/button.h"
#include "frame/core/app/game_frame_app.h"
#include "game/players/player_board_small.h"
#include "game/view/main_game_view.h"

bool CMainGameView::IsOwnFigureShown() { return IsOwnBoardFigureShown(); }

// MoveTo is enough for the button because ShowAndRefresh follows; the slogan is moved and
// refreshed here, but not shown.
void CMainGameView::ShowStartButton() {
  // A replay is watched: nothing to start, and no wait for a start to time out.
  if (CGameFrameApp* app = GetApp(); app && app->IsReplayMode()) {
    ShowAndRefresh(m_pBtnStart, false);
    return;
  }
  if (m_pBtnStart) {
    Rect r{};
    GetRect(&r);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const int32_t board_h = ImageHeight("PlayerBoardSmall");
    const double slogan_h = m_pSlogan ? m_pSlogan->GetHeight() : 0;
    if (IsOwnFigureShown()) {
      // Measured up from the bottom by the board's height: with a view height of 768 and a board
      // image of 200, y is 768 - 200 - 135 = 433.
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

// Moves button and slogan without changing whether they are shown. The height is three quarters
// down in both cases; only x depends on the figure.
void CMainGameView::PlaceStartButtonAndSlogan() {
  if (!m_pBtnStart) return;
  Rect r{};
  GetRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  // 3 * h / 4 is integer arithmetic: a height of 770 gives 2310 / 4 = 577, not 577.5.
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
