/*
 * Builds a panel head from one background picture and the child objects placed over it, then keeps
 * them in step with the table state model. OnCreate makes the children and ends in Layout; the
 * model is fetched afresh on each call rather than stored, so a missing model is handled where it
 * is used. RefreshStandings rebuilds the list rows and sends the two picture numbers to their new
 * values. The clock is a repeating event posted to this object: OnEvent hands it to TickClock,
 * which advances clock_seconds_ and redraws the status line. That line is shared with the sign-up
 * count, which gives way once the match has started.
 */
#include "frame/ui/match/match_list_bar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/core/util/format_text.h"
#include "engine/core/modules/game_core.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/match/match_list_view.h"
#include "frame/ui/match/match_services.h"
#include "frame/ui/side_panel/side_panel_commands.h"

namespace {

// Serves as the colour key of the three canvases made here and of the list view's face.
constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kStatusLinks = 0x1980A2;
constexpr int32_t kStatusWidth = 230, kStatusHeight = 20, kTitleHeight = 40, kPortraitSide = 48;
constexpr int32_t kListHeight = 168;
constexpr uint32_t kTitleColour = 0x95E273, kStatusColour = 0xFFFF;

CTableStateModel* Model() { return GetMatchServices().GetModel(); }

// The move comes before the show and refresh, so the object is redrawn at its new place.
void Place(GameObject* o, double x, double y, bool show) {
  if (o) o->MoveTo(x, y);
  ShowAndRefresh(o, show);
}

}  // namespace

// Each byte is reckoned as half the font size wide, with 30 pixels kept free. Width 230 and 20
// bytes leave 200 pixels against the 320 needed, so half is 10 and the size 20; width 350 leaves
// exactly 320 and keeps 32. The result can be zero or negative on a narrow canvas: width 40 with
// 20 bytes gives 10 / 20 = 0, which DrawTitle takes as nothing to draw.
int MatchListBar::TitleFontSize(int32_t width, size_t bytes) {
  int half = 16;
  if (bytes > 0 && static_cast<int64_t>(width) - 30 < 16 * static_cast<int64_t>(bytes))
    half = static_cast<int>((static_cast<int64_t>(width) - 30) / static_cast<int64_t>(bytes));
  return 2 * half;
}

// Expects a count of zero or more, since the unsigned conversion would turn a negative one into a
// huge number of hours. For example, 3725 seconds gives 1 hour, 2 minutes and 5 seconds. The
// second form opens with spaces in place of the round.
std::string MatchListBar::ClockText(int32_t seconds, int round) {
  const uint32_t s = static_cast<uint32_t>(seconds);
  const unsigned h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
  if (round > 0)
    return FormatText(" <rgb=115,226,149>总第<rgb=198,255,10> %02d <rgb=115,226,149>局   比赛进行:"
                      "<rgb=198,255,10>%02u小时%02u分%02u秒",
                      round, h, m, sec);
  return FormatText("           <rgb=115,226,149>比赛进行:<rgb=198,255,10>%02u小时%02u分%02u秒", h, m, sec);
}

// Any child can fail to be made and then stays null, which is why the other methods test the
// pointers before using them.
void MatchListBar::OnCreate() {
  SetName(kObjectName);
  ImageDesc face;
  GetImageDesc(&face, "SystemMatchListBar", 0);
  if (!face.image) {
    // No module answers the report; the bar stays without face and children.
    if (GameCore* core = GetCore()) core->SendModuleMessage(kErrorModule, kErrorMissingFace, 0, 0);
    return;
  }
  if (Picture* picture = NewPicture(&face)) SetFace(picture, LINK_FACE_DEFAULT);
  // The portrait's input is routed to this object's id; the id is 0 when no object of that name is
  // found.
  GameObject* layer = FindObjectByName("SubSystem");
  const uint32_t layer_id = layer ? layer->GetID() : 0;
  auto make_digits = [this](const char* image, uint32_t option) -> ImageNumberObject* {
    auto* digits = new ImageNumberObject;
    Register(digits);
    // An object that did not get registered still belongs to this code and is deleted here. The
    // caller then stores null.
    if (!digits->IsRegistered()) {
      delete digits;
      return nullptr;
    }
    digits->BindDigits(image, option);
    return digits;
  };
  rank_digits_ = make_digits("digitUserRank", 4);
  rest_digits_ = make_digits("digitUserRest", 1);
  ImageDesc division;
  GetImageDesc(&division, "bitDivision", 0);
  divider_ = NewPicture(&division);
  portrait_canvas_ = dynamic_cast<Canvas*>(NewCanvas(kPortraitSide, kPortraitSide, kKey));
  if (portrait_canvas_) {
    const CTableStateModel* m = Model();
    // Going through uint32_t keeps a negative id from being sign-extended when uintptr_t is 64
    // bits wide. The id is read once, at creation, and travels with each routed event.
    const uintptr_t me = static_cast<uint32_t>(m ? m->GetMyUserId() : 0);
    portrait_canvas_->SetInputEnabled(1);
    for (uint32_t input : {EVENT_LBUTTON_DOWN, EVENT_RBUTTON_DOWN, EVENT_MOUSE_REST})
      portrait_canvas_->RouteEvent(input, layer_id, CMD_SIDE_PORTRAIT, me, 0);
  }
  auto* view = new MatchListView;
  Register(view);
  if (view->IsRegistered()) {
    // This size is provisional: Layout sets the real one from the bar's width.
    view->Create(100, 50, 0x409, 512);
    view->CreatePopupMenu();
    if (Canvas* surface = view->GetFaceCanvas()) surface->SetColourKey(kKey);
    view->Show();
    view->SetMaxFontSize(30);
    view->SetFontSize(12);
    view->SetTextColour(0);
    // Stored only after registration succeeded, so a non-null list_view_ is a registered one.
    list_view_ = view;
  } else {
    delete view;
  }
  // The title canvas takes the width of the background picture, with 1 as the floor for a picture
  // reporting no width.
  title_canvas_ = dynamic_cast<Canvas*>(NewCanvas(face.width > 0 ? face.width : 1, kTitleHeight, kKey));
  if (title_canvas_) title_canvas_->Show();
  status_canvas_ = dynamic_cast<Canvas*>(NewCanvas(kStatusWidth, kStatusHeight, kKey));
  if (status_canvas_) {
    status_canvas_->SetFont(12, 400, "宋体");
    status_canvas_->SetTextColour(kStatusColour, 1.0);
    // The small step in Z puts the status line just apart from the title canvas instead of level
    // with it.
    if (title_canvas_) status_canvas_->SetZ(title_canvas_->GetZ() + 0.0001);
    status_canvas_->Show();
    if (title_canvas_) title_canvas_->AddChild(status_canvas_, kStatusLinks);
  }
  // Must come last, because it positions the children created above.
  Layout();
}

int MatchListBar::OnEvent(const EngineEvent* event) {
  if (event && event->code == kClockTick) {
    TickClock();
    return 1;
  }
  return GameObject::OnEvent(event);
}

// Positions are absolute and derived from the bar's present edges, so this has to run again after
// the bar moves or changes size. The list is left as it was when the bar is 12 pixels wide or
// less, as no positive text width would remain.
void MatchListBar::Layout() {
  const double X = GetX(), T = GetTop(), B = GetBottom(), W = GetWidth();
  Place(title_canvas_, X, T + 30, true);
  Place(status_canvas_, X, T + 67, true);
  Place(portrait_canvas_, GetLeft() + 36, T + 120, true);
  PlaceRankDigits();
  const int32_t text_width = static_cast<int32_t>(W) - 12;
  if (list_view_ && text_width > 0) {
    list_view_->MoveTo(X, B - 90);
    list_view_->SetFaceSize(text_width, kListHeight);
    list_view_->ResizeView(text_width, kListHeight);
    list_view_->SetZ(GetZ() + 10);
    list_view_->SetLineSpacingPixels(0);
    list_view_->Refresh();
  }
}

void MatchListBar::HideRankDigits() {
  // The casts give the list one common element type, which the braces need in order to deduce it.
  for (GameObject* o : {static_cast<GameObject*>(rank_digits_), static_cast<GameObject*>(rest_digits_), divider_})
    ShowAndRefresh(o, false);
}

// Chooses between two arrangements by the state of the first standings row, the one
// RefreshStandings styles as the own row. With state -4, -2 or -1 the rank stands alone, shifted
// towards the middle; otherwise it moves up and left to make room for the divider and the players
// left. Without standings all three are hidden.
void MatchListBar::PlaceRankDigits() {
  const CTableStateModel* m = Model();
  const double L = GetLeft(), T = GetTop();
  if (!m || m->GetStandings().empty()) {
    HideRankDigits();
    return;
  }
  const int32_t state = m->GetStandings()[0].state;
  if (state == -4 || state == -2 || state == -1) {
    Place(rank_digits_, L + 180, T + 125, true);
    Place(divider_, L + 178, T + 125, false);
    Place(rest_digits_, L + 185, T + 127, false);
    return;
  }
  Place(rank_digits_, L + 170, T + 115, true);
  Place(divider_, L + 178, T + 125, true);
  Place(rest_digits_, L + 185, T + 127, true);
}

// Rebuilds the list from scratch. The old rows go before the model is looked at, so without a
// model the list ends up empty while the digits stay as they were.
void MatchListBar::RefreshStandings() {
  if (!list_view_) return;
  list_view_->Clear();
  ImageDesc block;
  GetImageDesc(&block, "MatchListBlock", 0);
  // With no block picture the height is 0, which the row's Init raises to 1.
  const int32_t row_height = block.image ? block.height : 0;
  const CTableStateModel* m = Model();
  if (!m) return;
  const MatchStandingsHead& head = m->GetStandingsHead();
  const std::vector<MatchStandingRow>& rows = m->GetStandings();
  const int32_t left = head.players_left;
  if (left > 0 && !rows.empty()) {
    auto count = [](ImageNumberObject* digits, int32_t target) {
      if (!digits) return;
      // The running count is stopped before the number is read, so the distance is measured from a
      // settled value.
      digits->StopCounting();
      // The subtraction is done in 64 bits because two int32_t values can lie further apart than
      // an int32_t holds; a fifth of the largest distance fits again. Going from 40 to 25 passes
      // 15 / 5 = 3.
      const int64_t diff = std::llabs(int64_t(target) - digits->GetNumber());
      digits->CountTo(target, static_cast<int32_t>(diff / 5), 0, nullptr);
    };
    count(rank_digits_, rows[0].rank);
    count(rest_digits_, left);
    PlaceRankDigits();
  } else {
    HideRankDigits();
  }
  const bool top_group = head.top_group != 0;
  const size_t top_size = head.top_size > 0 ? static_cast<size_t>(head.top_size) : 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* row = new MatchListBlock;
    // The rows are registered with the list view, not with the bar, and its Clear destroys them at
    // the next refresh. Registration comes before Init, which routes events by the row's id.
    list_view_->Register(row);
    if (!row->IsRegistered()) {
      delete row;
      continue;
    }
    // With a top group of 3, rows 0 to 4 get styles 5, 2, 1, 4 and 3: the own row first, then
    // alternating stripes whose pair changes at index 3.
    const int style = i == 0 ? MatchListBlock::kStyleOwn
                      : top_group && i < top_size ? 1 + static_cast<int>(i % 2)
                                                  : 3 + static_cast<int>(i % 2);
    row->Init(list_view_->GetID(), list_view_->GetViewWidth(), row_height, rows[i], style);
    list_view_->AppendObject(row);
  }
  list_view_->UpdateScrollBars();
  list_view_->RequestRedraw();
  if (Canvas* surface = list_view_->GetSurface()) surface->DrawBorder(0, 5);
}

void MatchListBar::StartClockAction() {
  // Cancelling the earlier action keeps a single one running; two would each advance the clock and
  // make it run at double speed.
  if (clock_action_) CancelAction(clock_action_);
  EngineEvent tick{GetID(), kClockTick, 0, 0};
  clock_action_ = StartRepeatEvent(1000, -1, &tick);
}

void MatchListBar::StartClock() {
  clock_seconds_ = 0;
  StartClockAction();
}

// A negative value is taken as time already played: -90 resumes at 90, and the next tick shows 91.
// Zero or more leaves both the counter and any running action untouched.
void MatchListBar::ResumeClock() {
  const CTableStateModel* m = Model();
  const int32_t left = m ? m->GetMatchSecondsLeft() : 0;
  if (left >= 0) return;
  // INT32_MIN has no positive counterpart in 32 bits, so it is replaced by the largest value
  // before negation could overflow.
  clock_seconds_ = left == INT32_MIN ? INT32_MAX : -left;
  StartClockAction();
}

// The counted seconds are kept; only the ticking ends. Zeroing the id lets a second call do
// nothing.
void MatchListBar::StopClock() {
  if (clock_action_) CancelAction(clock_action_);
  clock_action_ = 0;
}

// Records the text even when there is no canvas. It leaves the refresh to the caller, so that
// TickClock can add its lines first and show everything at once.
void MatchListBar::DrawStatus(const std::string& markup) {
  status_shown_ = markup;
  if (!status_canvas_) return;
  status_canvas_->Clear();
  status_canvas_->DrawText(0, 4, markup.c_str());
}

void MatchListBar::TickClock() {
  // The clock may resume from any time the server gives; it stops at the top.
  if (clock_seconds_ < INT32_MAX) ++clock_seconds_;
  const CTableStateModel* m = Model();
  const ResultRecord* own = m ? m->FindResult(m->GetMyUserId()) : nullptr;
  // The round is the one after those already played, so 3 finished games show round 4. Widening
  // before adding 1 avoids overflow, and without an own result the 0 makes ClockText leave the
  // round out.
  const int round = own ? static_cast<int>(std::min<int64_t>(int64_t(own->games_played) + 1, INT32_MAX)) : 0;
  DrawStatus(ClockText(clock_seconds_, round));
  if (!status_canvas_) return;
  status_canvas_->SetTextColour(0x426E11, 1.0);
  status_canvas_->DrawLine(74, 0, 74, 20);
  status_canvas_->SetTextColour(0x2C4D09, 1.0);
  status_canvas_->DrawLine(75, 0, 75, 20);
  // The line colours were set through the text colour, so the normal one is put back for the next
  // text drawn.
  status_canvas_->SetTextColour(kStatusColour, 1.0);
  status_canvas_->Refresh();
}

void MatchListBar::ShowSignUpCount(int count) {
  const CTableStateModel* m = Model();
  // Once the match runs, the status line belongs to the clock, and a late count must not overwrite
  // it.
  if (m && m->IsMatchStarted()) return;
  DrawStatus(FormatText("    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> %d <rgb=115,226,149>人报名。", count));
  if (status_canvas_) status_canvas_->Refresh();
}

void MatchListBar::DrawTitle() {
  if (!title_canvas_) return;
  title_canvas_->Clear();
  title_canvas_->SetTextColour(kTitleColour, 1.0);
  const CTableStateModel* m = Model();
  const std::string title = m ? m->GetMatchTitle() : std::string();
  const int32_t width = title_canvas_->GetWidth();
  // The size is computed from the byte length, not the number of characters, in line with how
  // TitleFontSize reckons width.
  title_size_shown_ = TitleFontSize(width, title.size());
  if (title_size_shown_ > 0) {
    title_canvas_->SetFont(title_size_shown_, 700, "宋体");
    // The match's name as the hall has it: never mark-up.
    title_canvas_->DrawPlainTextCentred(width / 2, 15, title.c_str());
  }
  title_canvas_->Refresh();
}

void MatchListBar::DrawPortrait() {
  if (!portrait_canvas_) return;
  const CTableStateModel* m = Model();
  // Without an own player record the portrait is looked up for character 0.
  const PlayerRecord* own = m ? m->FindPlayer(m->GetMyUserId()) : nullptr;
  const std::string name = GetPortraitImage(own ? own->character_id : 0, 2);
  // Clearing first means an old portrait does not linger when no name or picture is found.
  portrait_canvas_->Clear();
  if (!name.empty()) {
    ImageDesc d;
    GetImageDesc(&d, name.c_str(), 0);
    if (d.image) portrait_canvas_->DrawImage(&d, 0, 0, kPortraitSide, kPortraitSide, 0, 1.0);
  }
  portrait_canvas_->Refresh();
}
