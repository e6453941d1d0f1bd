// The game layer's plays: the check of the raised cards with the game's
// rules, the throw with the split choice of a bomb that reads two ways, the
// pass, and the hints over the free and the grouped hand cards.
#include <algorithm>
#include <utility>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/card_game_connect.h"
#include "game/app/game_rules.h"
#include "game/cards/game_card_view.h"
#include "game/view/main_game_view.h"
#include "game/view/view_commands.h"
#include "rules/card_functions.h"
#include "rules/rules_helpers.h"

namespace {

// Raised hand cards become a play by searching the rules against the table's last play, and a last
// chair of -1 means the user leads. The button check and the throw each run this search afresh, so
// neither relies on the other's result. A bomb whose value is still below kSplitValueLimit is not
// sent by ThrowCards: it opens the split board, and OnSplitChoice searches again, writes the final
// value and sends. Hints run the other way, from the hand lists to a suggested play.
constexpr int32_t kSplitBoardWidth = 200;
constexpr int32_t kSplitBoardHeight = 166;
// A bomb value below this reads two ways (3 + 5 or 4 + 4 cards).
constexpr uint32_t kSplitValueLimit = 10000;

}  // namespace

// ---- Hand lists

int CMainGameView::GetFreeHandCardIds(int32_t* ids) {
  if (!ids) return 0;
  // The buffer must hold kHandIds entries, since all of them are written whatever number is
  // returned.
  FillMinusOne(ids, kHandIds);
  int n = 0;
  for (int i = 0; i < kCardCount && n < kHandIds; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    // The cast gives null for an empty slot, so IsOwnHandCard has to be asked before group_number
    // is read.
    if (IsOwnHandCard(card) && card->group_number == 0) ids[n++] = card->card_id;
  }
  return n;
}

int CMainGameView::GetGroupedHandCardIds(int32_t* ids) {
  if (!ids) return 0;
  FillMinusOne(ids, kHandIds);
  std::pair<int32_t, int32_t> grouped[kHandIds];
  int n = 0;
  for (int i = 0; i < kCardCount && n < kHandIds; ++i) {
    auto* card = dynamic_cast<CGameCardView*>(m_apCardViews[i]);
    if (IsOwnHandCard(card) && card->group_number > 0) grouped[n++] = {card->group_number, card->card_id};
  }
  // Stable, so cards of one group keep their card-view order: groups 2, 1, 2 on cards a, b, c give
  // b, a, c.
  std::stable_sort(grouped, grouped + n, [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < n; ++i) ids[i] = grouped[i].second;
  return n;
}

// ---- Throw check, throw and pass

void CMainGameView::UpdateThrowButton() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  // A board left open would offer readings of a selection that has just changed.
  HideSplitChoice();
  int32_t ids[kHandIds];
  m_nSelectedCount = CollectRaisedIds(ids, kHandIds);
  // Disabled up front, so each early return below leaves the button off.
  EnableThrowButton(0);
  if (m_nSelectedCount == 0) {
    m_nSortKey = 0;
    return;
  }
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  CGameTable& rules = GetGameRules();
  CandidateList list{};
  if (!rules.FindHintPlays(MyChair(), ids, kHandIds, &list, last, kPlayAllTypes)) return;
  if (chair == -1) {
    // The pick must come before units[0] is read, as the bomb test below looks at that entry only.
    rules.PickLargestCandidate(&list);
    // A bomb is never led.
    if (list.units[0].type != kPlayBomb) EnableThrowButton(1);
  } else if (rules.PickBestPlay(last, &list)) {
    EnableThrowButton(1);
  }
}

uint32_t CMainGameView::ThrowCards(const int32_t* ids, int count) {
  if (!ids || count <= 0) return kReplyCardRequestFailed;
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  CGameTable& rules = GetGameRules();
  CandidateList list{};
  if (!rules.FindHintPlays(MyChair(), ids, std::min(count, kHandIds), &list, last, kPlayAllTypes))
    return kReplyCardRequestFailed;
  if (chair == -1) rules.PickLargestCandidate(&list);
  else rules.PickBestPlay(last, &list);
  const PlayUnit& play = list.units[0];
  // Values written by OnSplitChoice are in the millions, so they are never taken for an undecided
  // bomb.
  if (play.type == kPlayBomb && play.value < kSplitValueLimit) {
    ShowSplitChoiceBoard();
    // No request has gone out at this point; the throw waits for the user's choice on the board.
    return 0;
  }
  return SendThrowRequest(play);
}

void CMainGameView::OnThrow() { ThrowRaisedCards(false); }

void CMainGameView::OnPass() {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return;
  // The game passes while its throw button is up, whatever the pass button shows.
  if (!m_pBtnThrow || !m_pBtnThrow->IsShown()) return;
  SendPassRequest();
}

// ---- The split choice

void CMainGameView::HideSplitChoice() {
  if (!m_pSplitChoiceBoard) return;
  m_pSplitChoiceBoard->Hide();
  m_pSplitChoiceBoard->Refresh();
}

void CMainGameView::ShowSplitChoiceBoard() {
  // Built on the first use and kept; later calls only redraw and move it.
  if (!m_pSplitChoiceBoard) {
    GameObject* board = NewCanvas(kSplitBoardWidth, kSplitBoardHeight, 0xFF00FF);
    if (!board) return;
    board->SetTopLayer();
    board->SetZ(10001);
    board->Refresh();
    m_pSplitChoiceBoard = board;
    struct Row {
      const char* name;
      uint32_t command;
      // Card count of the smaller part, carried in the click event: 3 for 3 + 5, 4 for 4 + 4. The
      // close button has no reading and sends 0.
      uintptr_t reading;
      double x, y;
    } rows[] = {
        {"bt_35", CMD_SPLIT_CHOICE, 3, board->GetLeft() + 100, board->GetTop() + 71},
        {"bt_44", CMD_SPLIT_CHOICE, 4, board->GetLeft() + 100, board->GetTop() + 121},
        {"bt_x", CMD_SPLIT_CLOSE, 0, board->GetRight() - 25, board->GetTop() + 28},
    };
    for (const Row& row : rows) {
      EngineEvent click{GetID(), row.command, row.reading, 0};
      Button* button = CreateButton(row.name, &click, nullptr, 1, 0, 0);
      if (!button) continue;
      button->MoveTo(row.x, row.y);
      // The step survives only in double precision: near 10001 a float moves by about 0.001 and
      // would round it away.
      button->SetZ(board->GetZ() + 0.0000001);
      board->AddChild(button, LINK_FACE_DEFAULT);
    }
  }
  if (auto* canvas = dynamic_cast<Canvas*>(m_pSplitChoiceBoard)) {
    canvas->Clear();
    ImageDesc d{};
    GetImageDesc(&d, "select_top", 0);
    canvas->DrawImage(&d, 0, 0, -1, -1, 0, 1.0);
    GetImageDesc(&d, "select_mid", 0);
    canvas->DrawImage(&d, 0, 50, kSplitBoardWidth, 100, 0, 1.0);
    GetImageDesc(&d, "select_bottom", 0);
    canvas->DrawImage(&d, 0, 136, -1, -1, 0, 1.0);
  }
  if (!m_pBtnThrow || !m_pBtnThrow->IsShown()) return;
  // Right-aligned with the throw button, 8 pixels above it.
  const double w = m_pSplitChoiceBoard->GetWidth(), h = m_pSplitChoiceBoard->GetHeight();
  // MoveTo takes the centre. With a 200 x 166 board and a button whose right is 500 and top 400,
  // the centre is (400, 309), so the board ends at 500 and 392.
  m_pSplitChoiceBoard->MoveTo(m_pBtnThrow->GetRight() - w / 2, m_pBtnThrow->GetTop() - h / 2 - 8);
  m_pSplitChoiceBoard->Show();
  m_pSplitChoiceBoard->Refresh();
}

void CMainGameView::OnSplitChoice(int reading) {
  int32_t chair = -1;
  PlayUnit last{};
  // Read again, because the choice arrives as a later event than the throw that opened the board.
  ReadLastPlay(&chair, &last);
  // Only the two readings the board offers.
  if (chair == -1 || (reading != 3 && reading != 4)) {
    HideSplitChoice();
    return;
  }
  int32_t selected[kMaxIds];
  FillMinusOne(selected, kMaxIds);
  // The selection list can be longer than the search takes, hence the larger buffer, the clamp and
  // the copy.
  const int count = std::min(GetSelectedCardIds(selected), kHandIds);
  int32_t ids[kHandIds];
  FillMinusOne(ids, kHandIds);
  std::copy(selected, selected + count, ids);
  CGameTable& rules = GetGameRules();
  CandidateList list{};
  if (!rules.FindHintPlays(MyChair(), ids, count, &list, last, kPlayAllTypes)) {
    HideSplitChoice();
    return;
  }
  rules.PickBestPlay(last, &list);
  PlayUnit play = list.units[0];
  // Only a bomb still undecided may have its value rewritten; any other selection closes the board
  // and sends nothing.
  if (play.type != kPlayBomb || play.value >= kSplitValueLimit) {
    HideSplitChoice();
    return;
  }
  // The larger part's count x 100 + order over the smaller part's.
  const uint32_t order = static_cast<uint32_t>(GetCardOrder(play.ids[0], rules.GetHighValue()));
  // Multiplying by 10001 adds the order to both halves at once. Eight cards of order 7 give
  // 5070307 for reading 3 (507 over 0307) and 4070407 for reading 4, so 3 + 5 has the higher
  // value.
  play.value = static_cast<uint32_t>(play.count - reading) * 1000000u + static_cast<uint32_t>(reading) * 100u +
               order * 10001u;
  HideTurnButtons();
  SendThrowRequest(play);
}

// ---- Hints

int CMainGameView::FindHintPlay(const int32_t* /*hand*/, int /*hand_count*/, int32_t* out, int out_size,
                                PlayUnit compare, PlayUnit* out_play, uint32_t mask) {
  // On either failure return, out is left untouched.
  if (!out_play) return 0;
  static_assert(kHandIds == kHandMax, "the search takes hand lists");
  int32_t free_ids[kHandIds], grouped[kHandIds];
  // The hand arguments are ignored; both lists are rebuilt from the card views, so grouped cards
  // reach the search separately from free ones.
  GetFreeHandCardIds(free_ids);
  GetGroupedHandCardIds(grouped);
  int32_t chair = -1;
  ReadLastPlay(&chair, nullptr);
  if (!GetGameRules().FindBeatingPlay(free_ids, grouped, compare, chair != -1, mask, out_play)) return 0;
  CopyPlayIds(*out_play, out, out_size);
  return 1;
}

// Writes through a size of kMaxIds, so out must have that much room.
int CMainGameView::FindNextHint(PlayUnit compare, PlayUnit* out_play, int32_t* out, int /*apart*/) {
  return FindHintPlay(nullptr, 0, out, kMaxIds, compare, out_play, kPlayAllTypes);
}

int CMainGameView::HintKeepingGroups() {
  int32_t hand[kMaxIds];
  // The search below is given all kHandIds slots rather than a count, so the unused ones must hold
  // -1.
  FillMinusOne(hand, kMaxIds);
  GetHandCardIds(hand);
  int32_t chair = -1;
  PlayUnit last{};
  ReadLastPlay(&chair, &last);
  // The whole hand first, when it is one play that beats the last.
  {
    std::unique_ptr<CGameTable> whole = NewGameRules();
    CandidateList list{};
    if (whole->FindHintPlays(MyChair(), hand, kHandIds, &list, last, kPlayAllTypes) && whole->PickBestPlay(last, &list)) {
      SelectCards(hand, kHandIds);
      // Raising the cards does not settle the button; this repeats the check on what is now
      // raised.
      UpdateThrowButton();
      PlaySound("Snd_HitCard", 1, nullptr);
      return 1;
    }
  }
  return CCardGameView::HintKeepingGroups();
}

void CMainGameView::OnHint() {
  // Asking for a hint takes the turn back from auto-play.
  if (m_bAutoPlay) ToggleAutoPlay();
  if (RunHintCycle() == 2) UpdateArrangeButtons();
}

void CMainGameView::SuggestPlay() {
  // One value is enough as far as FindNextHint goes, since it ignores its apart argument.
  static constexpr int kApart[] = {1};
  SuggestPlayWith(kApart, 1);
}
