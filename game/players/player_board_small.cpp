/*
 * Runs one seat's board in the game: face, score, rank, figure, status mark and chat canvases.
 * Create builds the objects once, Layout places them again from the current table rectangle, and
 * the player and deal calls change what they show. Score counting and the chat wait end through
 * OnEvent, which clears the state that AddScore and ShowChat consult. Optional objects may be
 * null, so methods test them before use.
 */
#include "game/players/player_board_small.h"

#include <algorithm>
#include <string>

#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/board/game_frame_board.h"
#include "rules/table_records.h"

namespace {

// The chair's points taken in this game, from the game data's table state.
int32_t PointsTaken(int chair) {
  // Gives 0 when there is no app, the chair is outside 0 to 3, or the state buffer is too small to
  // hold the record read here.
  CGameFrameApp* app = GetApp();
  if (!app || chair < 0 || chair >= 4 || app->GetStateBufferSize() < sizeof(CardTableState)) return 0;
  const auto* state = static_cast<const CardTableState*>(app->GetStateBuffer());
  return state ? state->time[chair].pointsWon : 0;
}

}  // namespace

PlayerBoardSmall::~PlayerBoardSmall() { emoticons_.clear(); }

// The face comes first because the figure and the score take their depth from it and the score is
// linked to it.
void PlayerBoardSmall::Create(int seat) {
  seat_ = seat;
  MakeFace();
  const double face_z = face_ ? face_->GetZ() : 0;
  game_figure_ = dynamic_cast<Canvas*>(NewCanvas(kFigureWidth, kFigureHeight, kColourKey));
  if (game_figure_) {
    game_figure_->SetZ(face_z + 0.1);
    game_figure_->SetAngle(0);
  }
  bubble_ = dynamic_cast<Canvas*>(NewCanvas(kBubbleWidth, kBubbleHeight, kColourKey));
  if (bubble_) {
    bubble_->SetTopLayer();
    bubble_->SetZ(2000);
    bubble_->SetAngle(0);
    bubble_text_ = dynamic_cast<Canvas*>(NewCanvas(kBubbleTextWidth, kBubbleTextHeight, kColourKey));
    if (bubble_text_) {
      // The text is set against the bubble's centre before it is linked: 20 lower for seat 2, 5
      // higher for the others.
      bubble_text_->MoveTo(bubble_->GetX(), bubble_->GetY() + (seat == 2 ? 20 : -5));
      bubble_text_->SetZ(bubble_->GetZ() + 0.1);
      bubble_->AddChild(bubble_text_, LINK_FACE_DEFAULT);
    }
  }
  CGameFrameApp* app = GetApp();
  const bool match = app && app->IsMatchRoom();
  score_number_ = new ImageNumberObject;
  Register(score_number_);
  if (score_number_->IsRegistered()) {
    score_number_->BindDigits(match ? "ScoreDigitMatch" : "ScoreDigit", ImageTextObject::kCentred);
    const ImageDesc unit = ImageOf(match ? "ScoreUniteMatch" : "ScoreUnite", 0);
    score_number_->AddGlyph("分", &unit);
    score_number_->SetSuffix("分");
    score_number_->SetZ(face_z + 0.1);
    if (face_) face_->AddChild(score_number_, kLinkFollow);
  } else {
    // An unregistered number is deleted and the pointer cleared, which is why the score methods
    // test it.
    delete score_number_;
    score_number_ = nullptr;
  }
  MakeRestCount(ImageTextObject::kRightAligned);
  MakeStatePicture();
  FinishFace();
}

void PlayerBoardSmall::RedrawFace() {
  if (chair_ < 0 || !face_) return;
  face_->Clear();
  // The frame index combines both states: 0 plain, 1 hover, 2 side mark, 3 both.
  const ImageDesc frame = ImageOf(kBoardImage, (side_mark ? 2 : 0) + (hover_ ? 1 : 0));
  face_->DrawImage(&frame, 0, 0, 0, 0, 0, 1.0);
  DrawPortrait();
  face_->SetTextColour(0x22D6F4, 1.0);
  const int32_t fw = face_->GetWidth(), fh = face_->GetHeight();
  // MoveScoreBesideName reads this offset, so the face has to be drawn before the score is placed.
  name_anchor_ = fw / 2 + 56;
  face_->SetFont(14, 400, "宋体");
  const PlayerRecord* player = Player();
  face_->DrawPlainTextCentred(fw / 2, fh / 2, player ? player->name : "");
  face_->Refresh();
}

// This face shows the side mark, not the turn: nothing to draw again.
void PlayerBoardSmall::SetActive(int flag) { active_ = flag; }

void PlayerBoardSmall::SetPlayer(int chair) {
  side_mark = 0;
  CCardPlayerBoard::SetPlayer(chair);
}

void PlayerBoardSmall::ClearPlayer() {
  CCardPlayerBoard::ClearPlayer();
  if (score_number_) score_number_->Hide();
  HideRank();
  side_mark = 0;
}

// Counting is stopped before the number is set to 0, so no running count goes on from the old
// deal. side_mark is kept, and the redrawn face still shows it.
void PlayerBoardSmall::ResetForDeal() {
  if (score_number_) {
    score_number_->StopCounting();
    score_counting_ = false;
    score_number_->SetNumber(0);
    score_number_->Hide();
  }
  active_ = 0;
  if (rest_count_) rest_count_->Hide();
  RedrawFace();
  HideReady();
  HideRank();
}

int PlayerBoardSmall::OnEvent(const EngineEvent* event) {
  // With the flag down, the next AddScore starts from the number itself instead of the stored
  // target.
  if (event && event->code == CMD_BOARD_SCORE_COUNTED) {
    score_counting_ = false;
    PlaceScore();
    return 1;
  }
  if (event && event->code == CMD_BOARD_CHAT_TIMEOUT) {
    // The wait is over, so its id is forgotten and ShowChat will not try to cancel it.
    chat_timeout_ = 0;
    if (bubble_) {
      bubble_->Hide();
      bubble_->Refresh();
    }
    ClearChatBubble();
    return 1;
  }
  return CCardPlayerBoard::OnEvent(event);
}

// The board is moved unturned and turned afterwards. RedrawFace runs before PlaceScore because it
// sets name_anchor_, and the score is placed only for a taken chair.
void PlayerBoardSmall::Layout() {
  SetAngle(0);
  const Rect table = GetTableBoardRect();
  const int32_t h = BoardHeight();
  const BoardPlace place = GameBoardPlace(table, h, seat_);
  if (game_figure_) {
    const SeatPoint f = GameFigurePlace(table, h, seat_, static_cast<int32_t>(game_figure_->GameObject::GetWidth()),
                                        static_cast<int32_t>(game_figure_->GameObject::GetHeight()));
    game_figure_->MoveTo(f.x, f.y);
    game_figure_->Refresh();
  }
  MoveTo(place.x, place.y);
  if (place.angle != 0) SetAngle(place.angle);
  Refresh();
  PlaceStatusPicture();
  RedrawFace();
  PlaceRank();
  if (chair_ >= 0) PlaceScore();
}

void PlayerBoardSmall::PlaceStatusPicture() {
  if (!status_picture_) return;
  const Rect t = GetTableBoardRect();
  // The figure's visibility changes the place for seats 0 and 2, so the mark has to be placed
  // again after the figure is shown or hidden.
  SeatPoint p = GameStatusPlace(t, BoardHeight(), seat_, IsFigureShown() != 0, GetIntParam(kParamCardHeight));
  // On a table narrowed by the side panel the side seats' marks keep off the
  // logo and the undealt cards at the middle.
  if (seat_ == 1 || seat_ == 3) {
    ImageDesc logo{}, pile{};
    GetImageDesc(&logo, "logo", 0);
    GetImageDesc(&pile, "牌背面50x68", 0);
    const int32_t middle = t.left + (t.right - t.left) / 2;
    // Half the wider obstacle plus half the mark plus one pixel. A logo 200 wide, a pile 50 wide
    // and a mark 60 wide give 100 + 30 + 1 = 131; on a table 600 wide from x = 0, seat 1 is then
    // held at 300 - 131 = 169 instead of 200 or 222.
    const int32_t clear = std::max(logo.width / 2, pile.width + 4) + int32_t(status_picture_->GetWidth() / 2) + 1;
    p.x = seat_ == 1 ? std::min(p.x, middle - clear) : std::max(p.x, middle + clear);
  }
  status_picture_->MoveTo(p.x, p.y);
  status_picture_->Refresh();
}

SeatPoint* PlayerBoardSmall::GetPlayAnchor(SeatPoint* out, int mode) {
  CGameFrameApp* app = GetApp();
  const int32_t p = GetIntParam(kParamBoardHeight) + GetIntParam(kParamCardHeight);
  *out = GamePlayAnchor(GetTableBoardRect(), p, seat_, ChairCount(), mode, app && app->IsLookOn());
  return out;
}

void PlayerBoardSmall::SetAutoPlayMark(int on) { CCardPlayerBoard::SetAutoPlayMark(on); }

void PlayerBoardSmall::SetOfflineMark(int on) { CCardPlayerBoard::SetOfflineMark(on); }

// ---- Score and rank

void PlayerBoardSmall::SetScore(int score) {
  // A score of 0 changes nothing, neither the number nor its visibility; ResetForDeal is what
  // brings it back to 0.
  if (score == 0 || !score_number_) return;
  score_number_->StopCounting();
  score_counting_ = false;
  score_number_->SetNumber(score);
  MoveScoreBesideName();
  score_number_->Show();
  score_number_->Refresh();
}

void PlayerBoardSmall::AddScore(int delta) {
  if (delta == 0 || !score_number_) return;
  score_number_->Show();
  score_number_->Refresh();
  // Points that arrive while an earlier count runs add to where it was going.
  const int32_t from = score_counting_ ? score_target_ : score_number_->GetNumber();
  // The start value is read before this stop, since a halted count may stand anywhere on its way.
  // If a count from 10 to 30 is showing 18 when 5 more arrive, the new target is 35, not 23.
  score_number_->StopCounting();
  score_target_ = from + delta;
  const EngineEvent done{GetID(), CMD_BOARD_SCORE_COUNTED, 0, 0};
  // When CountTo reports 0 no count is taken as running, and the next call starts from the number
  // again.
  score_counting_ = score_number_->CountTo(score_target_, delta / 5 + 1, 100, &done) != 0;
}

void PlayerBoardSmall::PlaceScore() {
  if (!score_number_) return;
  // Both must be non-zero: the points in the table state and the number held by the display.
  if (PointsTaken(chair_) != 0 && score_number_->GetNumber() != 0) score_number_->Show();
  else score_number_->Hide();
  MoveScoreBesideName();
}

// Needs score_number_ to be set; the callers test it.
void PlayerBoardSmall::MoveScoreBesideName() {
  // Placed on the unturned board, then turned with it.
  const double angle = GetAngle();
  SetAngle(0);
  // The number's left edge lands 10 right of name_anchor_. With an anchor of 156 and a number 40
  // wide, its centre goes to left + 20 + 156 + 10 = left + 186.
  score_number_->MoveTo(static_cast<int32_t>(GetLeft() + score_number_->GetWidth() / 2 + name_anchor_ + 10), GetY());
  SetAngle(angle);
  Refresh();
}

void PlayerBoardSmall::ShowRank(int rank) {
  // Ranks count from 1 and the picture's frames from 0.
  if (!ShowOnTopLayer(&rank_picture_, "名次", rank - 1)) return;
  PlaceRank();
  rank_picture_->Show();
  rank_picture_->Refresh();
}

void PlayerBoardSmall::HideRank() { HideAndRefresh(rank_picture_); }

void PlayerBoardSmall::PlaceRank() {
  if (!rank_picture_) return;
  const SeatPoint p = GameRankPlace(GetTableBoardRect(), seat_);
  rank_picture_->MoveTo(p.x, p.y);
  rank_picture_->Refresh();
}

int PlayerBoardSmall::GetRestCountWidth() {
  return rest_count_ ? static_cast<int>(rest_count_->GetWidth()) : 0;
}

// ---- Figure

void PlayerBoardSmall::ShowFigure() {
  const PlayerRecord* player = Player();
  // Character ids 0 and 1 get no figure, and neither does an empty seat.
  if (!GameFrameBoard::Instance() || !player || player->character_id == 0 || player->character_id == 1 ||
      !game_figure_)
    return;
  DrawFigureImage(false);
}

void PlayerBoardSmall::HideFigure() { HideAndRefresh(game_figure_); }

int PlayerBoardSmall::IsFigureShown() { return game_figure_ && game_figure_->IsShown() ? 1 : 0; }
