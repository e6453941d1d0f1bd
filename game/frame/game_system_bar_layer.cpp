/*
 * Adapts the frame's side panel to this game: it supplies the quick-chat phrases, stretches the
 * input bar across the panel and redraws the cards after a face enters the chat edit. The
 * overrides of OnLayout and OnFacePicked run the base version first and then add their own step.
 */
#include "game/frame/game_system_bar_layer.h"

#include "frame/ui/chat/input_bar.h"
#include "game/cards/card_view_base.h"
#include "game/view/main_game_view.h"
#include "game/view/voice_line_keys.h"

void GameSystemBarLayer::FillQuickChat() {
  InputBar* bar = GetInputBar();
  if (!bar) return;
  for (const char* phrase : QuickChatPhrases) bar->AddQuickChat(phrase);
}

void GameSystemBarLayer::RedrawCards() {
  auto* view = dynamic_cast<CMainGameView*>(FindObjectByName("MainGame"));
  if (!view) return;
  // Empty card slots are skipped.
  for (int i = 0; i < CMainGameView::kCardCount; ++i)
    if (CCardViewBase* card = view->GetCardView(i)) card->UpdateView();
}

void GameSystemBarLayer::OnFacePicked(const char* code, uintptr_t second, int send) {
  InputBar* bar = GetInputBar();
  // The base's test for a face going into the edit, asked before it goes in.
  const bool into_edit = bar && code && (send || bar->GetEditState());
  SystemBarLayer::OnFacePicked(code, second, send);
  if (into_edit) RedrawCards();
}

void GameSystemBarLayer::OnLayout() {
  // The base goes first; the size and place set below would otherwise be overwritten by its own
  // layout.
  SystemBarLayer::OnLayout();
  InputBar* bar = GetInputBar();
  const int height = GetInputBarHeight();
  if (!bar || height <= 0) return;
  Rect r;
  GetRect(&r);
  const int width = r.right - r.left;
  bar->SetSize(width, height);
  if (GameObject* face = bar->GetFace(); face != bar) face->SetSize(width, height);
  // The centre that rests the bar on the panel's bottom edge: bottom 600 and height 30 give 585.
  bar->MoveTo(r.left + width / 2.0, r.bottom - height / 2);
  bar->Refresh();
  bar->Layout();
}
