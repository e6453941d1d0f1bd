/*
 * Draws one seat's player on a face canvas and manages the pictures, count and figure around it.
 * Create builds the objects for a seat, and SetPlayer then ties the board to a chair; chair_ is -1
 * while there is no player. The player's record is fetched anew through chair_ for each drawing
 * instead of being kept. Changes of the active, hover or score state end in RedrawFace, which
 * repaints the whole face. Layout derives positions from the table's rectangle, the seat and the
 * chair count.
 */
#include "game/players/card_player_board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/util/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/game_frame_board.h"
#include "platform/messages/clock.h"

namespace {

ImageDesc Image(EngineObject* owner, const char* name, int32_t frame) {
  ImageDesc d{};
  owner->GetImageDesc(&d, name, frame);
  return d;
}

}  // namespace

CCardPlayerBoard::~CCardPlayerBoard() = default;

// The leading :: calls the free function; without it this method would call itself for ever.
CGameFrameApp* CCardPlayerBoard::GetApp() { return ::GetApp(); }

ImageDesc CCardPlayerBoard::ImageOf(const char* name, int32_t frame) { return Image(this, name, frame); }

// Taken from the image's frame 0 and not from the canvas, so it also works when there is no face.
int32_t CCardPlayerBoard::BoardHeight() { return Image(this, kBoardImage, 0).height; }

int32_t CCardPlayerBoard::ChairCount() {
  CGameFrameApp* app = GetApp();
  return app ? app->GetChairCount() : 0;
}

// Null without an app or a chair, and whenever the app has no record for the chair, so callers
// check the result at each use.
const PlayerRecord* CCardPlayerBoard::Player() {
  CGameFrameApp* app = GetApp();
  return app && chair_ >= 0 ? app->GetChairPlayer(chair_) : nullptr;
}

void CCardPlayerBoard::MakeFace() {
  const ImageDesc d = Image(this, kBoardImage, 0);
  face_ = dynamic_cast<Canvas*>(NewCanvas(d.width, d.height, kColourKey));
}

void CCardPlayerBoard::MakeStatePicture() {
  const ImageDesc d = Image(this, "animation_AutoPlay", 0);
  state_picture_ = NewPicture(&d);
  // Needs MakeFace to have run: the position, z and link all come from the face. Without a face
  // the picture exists but is neither placed nor linked.
  if (!state_picture_ || !face_) return;
  state_picture_->MoveTo(face_->GetLeft() + 40, face_->GetY() + 3);
  state_picture_->SetZ(face_->GetZ() + 0.1);
  face_->AddChild(state_picture_, kLinkFollow);
}

void CCardPlayerBoard::MakeRestCount(uint32_t align) {
  rest_count_ = new ImageNumberObject;
  Register(rest_count_);
  // An unregistered count is still owned here, so it is deleted and the pointer cleared; the other
  // methods then skip it.
  if (!rest_count_->IsRegistered()) {
    delete rest_count_;
    rest_count_ = nullptr;
    return;
  }
  rest_count_->BindDigits("digit_restcard", align);
  const ImageDesc zhang = Image(this, "word_zhang", 0);
  // The suffix character gets its own picture, since the digit images alone could not draw it.
  rest_count_->AddGlyph("张", &zhang);
  rest_count_->SetSuffix("张");
  if (face_) rest_count_->SetZ(face_->GetZ() + 0.1);
}

void CCardPlayerBoard::FinishFace() {
  if (face_) {
    face_->SetTopLayer();
    face_->SetZ(1000);
    face_->SetTextColour(0xFFFFFF, 1.0);
    SetFace(face_, LINK_FACE_DEFAULT);
  }
  SetName(FormatText("玩家姓名板%d", seat_).c_str());
}

// The face is made first because the figure, the state picture and the rest count read its z or
// position. FinishFace comes last and makes the canvas the control's face.
void CCardPlayerBoard::Create(int seat) {
  seat_ = seat;
  MakeFace();
  figure_ = dynamic_cast<Canvas*>(NewCanvas(kFigureWidth, kFigureHeight, kColourKey));
  if (figure_) {
    // Lower seats get a higher z and so overlap later ones: seat 1 adds 0.7 to the face's z, seat
    // 3 adds 0.5.
    figure_->SetZ((face_ ? face_->GetZ() : 0) + (8 - seat) * 0.1);
    figure_->SetAngle(0);
  }
  MakeStatePicture();
  MakeRestCount(ImageTextObject::kCentred);
  FinishFace();
}

void CCardPlayerBoard::DrawPortrait() {
  const PlayerRecord* player = Player();
  if (!player || !face_) return;
  const std::string name = GetPortraitImage(player->character_id, 1);
  if (name.empty()) return;
  const ImageDesc d = Image(this, name.c_str(), 0);
  face_->DrawImage(&d, 80, BoardHeight() - 33, -1, -1, 0, 1.0);
}

// Without a chair or face the canvas keeps its old content. Otherwise everything is painted again
// from the bottom up: frame, portrait, then name and score.
void CCardPlayerBoard::RedrawFace() {
  if (chair_ < 0 || !face_) return;
  face_->Clear();
  // Active wins over hover: frame 1 for the active board, frame 2 for a hovered one, frame 0
  // otherwise.
  const ImageDesc frame = Image(this, kBoardImage, active_ ? 1 : hover_ ? 2 : 0);
  face_->DrawImage(&frame, 0, 0, 0, 0, 0, 1.0);
  DrawPortrait();
  face_->SetTextColour(0x00FAE5, 1.0);
  const PlayerRecord* player = Player();
  const char* name = player ? player->name : "";
  const int32_t fw = face_->GetWidth(), fh = face_->GetHeight();
  CGameFrameApp* app = GetApp();
  if (app && app->IsMatchRoom()) {
    const int32_t x = fw / 2;
    name_anchor_ = x + 56;
    face_->SetFont(14, 400, "宋体");
    face_->DrawPlainTextCentred(x, 11, name);
    // The active flag serves directly as the frame number of the score plate.
    const ImageDesc plate = Image(this, "Player_MatchScore", active_);
    face_->DrawImage(&plate, x - plate.width / 2, fh - plate.height - 3, -1, -1, 0, 1.0);
    const ResultRecord* result = player ? app->FindResult(player->user_id) : nullptr;
    face_->SetTextColour(0xC7E0D0, 1.0);
    face_->SetFont(12, 400, "宋体");
    // The text sits at the plate's middle: with a face 60 high and a plate of 20, the plate starts
    // at 37 and the text is centred on 47. A player without a result shows 0.
    face_->DrawTextCentred(x, fh - plate.height / 2 - 3,
                           FormatText("积分:%d", result ? result->match_score : 0).c_str());
  } else {
    name_anchor_ = fw / 2 + 56;
    face_->SetFont(14, 400, "宋体");
    face_->DrawPlainTextCentred(fw / 2, fh / 2, name);
  }
  face_->Refresh();
}

void CCardPlayerBoard::RouteFaceInput() {
  if (!face_) return;
  // SetPlayer runs again for each new player, so the old routes go first; the click routes carry a
  // user id and would otherwise still name the previous player.
  for (uint32_t code : {EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE, EVENT_LBUTTON_DOWN, EVENT_RBUTTON_DOWN})
    face_->RemoveEventRoutes(code);
  face_->RouteEvent(EVENT_MOUSE_ENTER, GetID(), CMD_BOARD_HOVER_ON, 0, 0);
  face_->RouteEvent(EVENT_MOUSE_LEAVE, GetID(), CMD_BOARD_HOVER_OFF, 0, 0);
  GameFrameBoard* frame = GameFrameBoard::Instance();
  CGameFrameApp* app = GetApp();
  // Without a frame board or app only the hover routes are set. Clicks go to the frame board and
  // not to this one, with the user's id as parameter.
  if (!frame || !app) return;
  const uint32_t user = static_cast<uint32_t>(app->GetChairUserId(chair_));
  face_->RouteEvent(EVENT_LBUTTON_DOWN, frame->GetID(), CMD_DETAIL_SHOW, user, 0);
  face_->RouteEvent(EVENT_RBUTTON_DOWN, frame->GetID(), CMD_DETAIL_HIDE, user, 0);
}

// A negative chair is ignored; ClearPlayer is the way to empty the board. chair_ is set before
// anything else because the drawing, the routes and the figure all look the player up through it.
void CCardPlayerBoard::SetPlayer(int chair) {
  if (chair < 0) return;
  chair_ = chair;
  RedrawFace();
  CGameFrameApp* app = GetApp();
  const int grade = app ? app->GetMatchResultValue(chair) : -1;
  if (state_picture_) {
    // Grade 0 is a real grade and selects frame 0; only a negative value hides the picture.
    if (grade >= 0) {
      const ImageDesc d = Image(this, "bit_Duan", grade);
      state_picture_->SetImageDesc(&d, 1);
      state_picture_->Show();
    } else {
      state_picture_->Hide();
    }
  }
  if (app && app->IsMatchRoom()) {
    std::srand(static_cast<unsigned>(plat::GetTickCount()));
    const PlayerRecord* player = Player();
    const ResultRecord* result = player ? app->FindResult(player->user_id) : nullptr;
    SetMatchScore(result ? result->match_score : 0, app->GetMatchStateBlock().word0);
  }
  RouteFaceInput();
  Show();
  Refresh();
  ShowFigure();
}

void CCardPlayerBoard::ClearPlayer() {
  if (face_) face_->RemoveEventRoutes(EVENT_MOUSE_ENTER);
  HideReady();
  HideStatusPicture();
  if (rest_count_) rest_count_->Hide();
  // Must be cleared before SetAutoPlayMark(0): that ends in StopMarker, which would bring the
  // grade picture back for a valid chair but hides it for -1.
  chair_ = -1;
  active_ = 0;
  SetAutoPlayMark(0);
  Hide();
  Refresh();
  HideFigure();
}

void CCardPlayerBoard::ResetForDeal() {
  // Set directly and not through SetActive, because the face is redrawn below whether or not the
  // flag changed.
  active_ = 0;
  if (rest_count_) rest_count_->Hide();
  RedrawFace();
}

void CCardPlayerBoard::SetActive(int flag) {
  // Every board hears this on every turn, and a seek replays hundreds of turns.
  if (flag == active_) return;
  active_ = flag;
  RedrawFace();
}

// Both arguments are unused: RedrawFace reads the score from the app's result record, so the
// record has to be up to date before this call.
void CCardPlayerBoard::SetMatchScore(int /*score*/, int /*match_word*/) { RedrawFace(); }

void CCardPlayerBoard::UpdateBoard(int redraw_face, int show_figure) {
  if (redraw_face) RedrawFace();
  if (show_figure) DrawFigure();
}

// The destination needs room for 11 bytes: 8 of the name, two dots and the terminator. Nine bytes
// are copied whole, while "abcdefghij" becomes "abcdefgh..". A null on either side leaves the
// destination as it was.
void CCardPlayerBoard::TruncateName(const char* source, char* destination) {
  if (!source || !destination) return;
  const size_t n = std::strlen(source);
  if (n < 10) {
    std::memcpy(destination, source, n + 1);
    return;
  }
  std::memcpy(destination, source, 8);
  std::memcpy(destination + 8, "..", 3);
}

int CCardPlayerBoard::OnEvent(const EngineEvent* event) {
  if (event && (event->code == CMD_BOARD_HOVER_ON || event->code == CMD_BOARD_HOVER_OFF)) {
    hover_ = event->code == CMD_BOARD_HOVER_ON;
    RedrawFace();
  }
  // Hover commands are passed on as well, and the base's answer is returned for every event.
  return GameObject::OnEvent(event);
}

// ---- Markers

void CCardPlayerBoard::StartMarker(const char* image, int32_t blinks) {
  if (!state_picture_) return;
  // Ends a blink still running on the picture, so that two of them never work on it at once.
  CancelObjectActions(state_picture_->GetID());
  const ImageDesc d = Image(this, image, 0);
  state_picture_->SetImageDesc(&d, 1);
  state_picture_->Show();
  state_picture_->Refresh();
  StartBlink(state_picture_, 0.1, blinks, 200, 1.0, 0.3, nullptr);
}

// Does not simply hide the picture: it is shared with the grade, which comes back when the chair
// has one.
void CCardPlayerBoard::StopMarker() {
  if (!state_picture_) return;
  CancelObjectActions(state_picture_->GetID());
  CGameFrameApp* app = GetApp();
  const int grade = app && chair_ >= 0 ? app->GetMatchResultValue(chair_) : -1;
  // A cancelled blink can leave the picture half faded, so full opacity is restored before the
  // grade is shown.
  state_picture_->SetAlpha(1.0);
  if (grade >= 0) {
    const ImageDesc d = Image(this, "bit_Duan", grade);
    state_picture_->SetImageDesc(&d, 1);
    state_picture_->Show();
  } else {
    state_picture_->Hide();
  }
  state_picture_->Refresh();
}

void CCardPlayerBoard::SetAutoPlayMark(int on) {
  if (on) StartMarker("animation_AutoPlay", MarkerBlinks());
  else StopMarker();
}

void CCardPlayerBoard::SetOfflineMark(int on) {
  // Auto-play and offline marks share one picture and the later call decides what it shows;
  // offline_ remembers the offline state apart from that.
  offline_ = on ? 1 : 0;
  if (on) StartMarker("animation_Offline", MarkerBlinks());
  else StopMarker();
}

void CCardPlayerBoard::HideStatePicture() { HideAndRefresh(state_picture_); }

// Creates the picture through the member pointer on first use and afterwards only swaps its image.
// It does not make the picture visible; the caller places and shows it.
Picture* CCardPlayerBoard::ShowOnTopLayer(Picture** member, const char* image, int32_t frame) {
  const ImageDesc d = Image(this, image, frame);
  if (!*member) {
    *member = NewPicture(&d);
    if (!*member) return nullptr;
    (*member)->SetTopLayer();
    (*member)->SetZ(10000);
  } else {
    (*member)->SetImageDesc(&d, 1);
  }
  return *member;
}

void CCardPlayerBoard::HideAndRefresh(GameObject* object) {
  if (!object) return;
  object->Hide();
  object->Refresh();
}

void CCardPlayerBoard::ShowStatusPicture(const char* image) {
  if (!ShowOnTopLayer(&status_picture_, image, 0)) return;
  // Placed after the image is set, because the position depends on the picture's width, and before
  // it is shown, so that it does not appear at the old spot.
  PlaceStatusPicture();
  status_picture_->Show();
  status_picture_->Refresh();
}

void CCardPlayerBoard::HideStatusPicture() { HideAndRefresh(status_picture_); }

void CCardPlayerBoard::ShowReady() { ShowStatusPicture("animation_Ready"); }

// Ready shares its picture with the other status images, so this hides whichever of them is
// showing.
void CCardPlayerBoard::HideReady() { HideStatusPicture(); }

void CCardPlayerBoard::SetRestCount(int count) {
  if (!rest_count_) return;
  // Zero or less hides the count. A positive number is only stored in the object; making it
  // visible is left to ShowRestCountAt.
  if (count <= 0) rest_count_->Hide();
  else rest_count_->SetNumber(count);
  rest_count_->Refresh();
}

void CCardPlayerBoard::ShowRestCountAt(int x, int y) {
  if (!rest_count_) return;
  rest_count_->MoveTo(x, y);
  rest_count_->Show();
  rest_count_->Refresh();
}

int CCardPlayerBoard::GetRestCountHeight() { return rest_count_ ? static_cast<int>(rest_count_->GetHeight()) : 0; }

// ---- Figure

void CCardPlayerBoard::DrawFigureImage(bool mirror) {
  Canvas* figure = GetFigure();
  const PlayerRecord* player = Player();
  if (!figure || !player) return;
  figure->Clear();
  const std::string name = GetPortraitImage(player->character_id, 3);
  const ImageDesc d = Image(this, name.c_str(), 0);
  figure->DrawImage(&d, 0, 0, kFigureWidth, kFigureHeight, 0, 1.0);
  if (mirror) {
    // Only the left half is walked, as each step swaps a pair of columns; going across the full
    // width would swap them back. With a width of 135, x runs from 0 to 66, column 0 trades with
    // 134 and 66 with 68, and the middle column 67 stays.
    for (int32_t y = 0; y < kFigureHeight; ++y)
      for (int32_t x = 0; x < kFigureWidth / 2; ++x) {
        const int32_t other = kFigureWidth - 1 - x;
        // Both pixels and both alphas are read before the first write, or one side would be lost.
        // Alpha is read as a byte but set as a fraction, hence the division: 51 becomes 0.2.
        const uint32_t a = figure->GetPixel(x, y), b = figure->GetPixel(other, y);
        const uint8_t aa = figure->GetPixelAlpha(x, y), ba = figure->GetPixelAlpha(other, y);
        figure->SetPixel(x, y, b);
        figure->SetPixelAlpha(x, y, ba / 255.0);
        figure->SetPixel(other, y, a);
        figure->SetPixelAlpha(other, y, aa / 255.0);
      }
  }
  figure->Show();
  figure->Refresh();
}

void CCardPlayerBoard::DrawFigure() {
  Canvas* figure = GetFigure();
  const PlayerRecord* player = Player();
  if (!figure) return;
  // Character ids 0 and 1 get no figure. The canvas is cleared as well as hidden, so no earlier
  // player's figure remains in it.
  if (!player || player->character_id == 0 || player->character_id == 1) {
    figure->Clear();
    figure->Hide();
    figure->Refresh();
    return;
  }
  const int chairs = ChairCount();
  // Mirrored are seats 2 and 3 at a table of four and seat 2 at a table of three; with any other
  // chair count nothing is mirrored.
  DrawFigureImage((chairs == 4 && (seat_ == 2 || seat_ == 3)) || (chairs == 3 && seat_ == 2));
}

void CCardPlayerBoard::ShowFigure() { DrawFigure(); }

void CCardPlayerBoard::HideFigure() { HideAndRefresh(GetFigure()); }

int CCardPlayerBoard::IsFigureShown() {
  Canvas* figure = GetFigure();
  return figure && figure->IsShown() ? 1 : 0;
}

// ---- Placement

void CCardPlayerBoard::Layout() {
  const BoardPlace place = CardBoardPlace(GetTableBoardRect(), BoardHeight(), seat_, ChairCount());
  MoveTo(place.x, place.y);
  if (place.angle != 0) SetAngle(place.angle);
  Refresh();
  // The figure moves before the status picture, whose place is worked out from the figure's new
  // edges.
  PlaceFigure();
  PlaceStatusPicture();
}

void CCardPlayerBoard::PlaceFigure() {
  if (!figure_) return;
  // The qualified calls take GameObject's own width and height, whatever Canvas defines under
  // those names.
  const SeatPoint p = CardFigurePlace(GetTableBoardRect(), BoardHeight(), seat_, ChairCount(),
                                      static_cast<int32_t>(figure_->GameObject::GetWidth()),
                                      static_cast<int32_t>(figure_->GameObject::GetHeight()));
  figure_->MoveTo(p.x, p.y);
  figure_->Refresh();
}

void CCardPlayerBoard::PlaceStatusPicture() {
  if (!status_picture_) return;
  // Without a figure the box keeps its default values and is still passed on, together with
  // whether a figure is shown.
  FigureBox box;
  if (figure_) {
    box.x = static_cast<int32_t>(figure_->GetX());
    box.y = static_cast<int32_t>(figure_->GetY());
    box.left = static_cast<int32_t>(figure_->GetLeft());
    box.right = static_cast<int32_t>(figure_->GetRight());
  }
  const SeatPoint p = CardStatusPlace(GetTableBoardRect(), seat_, ChairCount(), IsFigureShown() != 0, box,
                                      static_cast<int32_t>(status_picture_->GetWidth()));
  status_picture_->MoveTo(p.x, p.y);
  status_picture_->Refresh();
}

// Writes the result to out, which must not be null, and returns the same pointer. The two heights
// come from engine parameters, so they must be published before the anchor is asked for.
SeatPoint* CCardPlayerBoard::GetPlayAnchor(SeatPoint* out, int mode) {
  CGameFrameApp* app = GetApp();
  const int32_t p = GetIntParam(kParamBoardHeight) + GetIntParam(kParamCardHeight);
  *out = CardPlayAnchor(GetTableBoardRect(), p, seat_, ChairCount(), mode, app && app->IsLookOn());
  return out;
}
