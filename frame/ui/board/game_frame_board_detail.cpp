// The frame board's player detail board: a player's portrait and figures,
// from a match detail record or a game room's player record, placed next
// to the pointer or beside the user list, faded out and hidden.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/frame_records.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/match/match_services.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr uint32_t kDetailKey = 0xFF00FF;
constexpr uint32_t kDetailLinks = 0x1BC0EB;
constexpr double kDetailZ = 70000;
constexpr uint32_t kNameColour = 0x38D8E6;
constexpr uint32_t kTextColour = 0xCDECD1;
constexpr uint32_t kHeadColour = 0x5BE8D6;
constexpr uint32_t kWinColour = 255, kLossColour = 65280, kDrawColour = 1892862;

// The match figures of a player's result, in the detail record's places.
PlayerDetailRecord DetailFromResult(const ResultRecord& r) {
  PlayerDetailRecord d{};
  d.user_id = r.user_id;
  d.words4[0] = static_cast<int32_t>(r.flags);
  d.words4[1] = r.value8;
  d.words4[2] = r.value12;
  d.character_id = r.value16;
  std::memcpy(d.name, r.name, sizeof(d.name));
  std::memcpy(d.text, r.nickname, sizeof(d.text));
  d.rank_level = r.result_value;
  d.rank_points = r.rank_points;
  d.next_level_points = r.value264;
  // The record's games_* places take the overall totals and its match_* places take this match's
  // counts, although ResultRecord calls the latter games_*. Swapping the two would exchange the
  // big win/loss list and the single match line on the board.
  d.games_won = r.total_won;
  d.games_lost = r.total_lost;
  d.games_drawn = r.total_drawn;
  std::memcpy(d.words92, r.reserved120, sizeof(d.words92));
  d.words104[0] = r.rank;
  d.words104[1] = r.match_score;
  d.words104[2] = r.match_silver;
  d.match_won = r.games_won;
  d.match_lost = r.games_lost;
  d.match_drawn = r.games_drawn;
  d.words128[0] = r.games_played;
  d.words128[1] = r.value212;
  return d;
}

}  // namespace

// Drawn games count in the divisor but not as wins: 3 won, 1 lost and 2 drawn give 3 / 6, shown as
// "50.00%". With no games at all the answer is "100%", which also keeps the division from meeting
// a zero.
std::string GameFrameBoard::WinRateText(int32_t won, int32_t lost, int32_t drawn) {
  // Widening the first operand makes the whole sum 64-bit, so three large counts cannot overflow
  // an int.
  const int64_t games = int64_t(won) + lost + drawn;
  if (games == 0) return "100%";
  return FormatText("%.2f%%", double(won) / double(games) * 100.0);
}

// The caller passes the sum of games already widened to 64 bits. 1 disconnection in 8 games gives
// "12.50%"; no games gives "0.00%" before any division.
std::string GameFrameBoard::LossRateText(int32_t disconnections, int64_t games) {
  if (games == 0) return "0.00%";
  return FormatText("%.2f%%", double(disconnections) / double(games) * 100.0);
}

// Draws nothing when the canvas is null, when no portrait name comes back or when that name yields
// no image, so callers need no check of their own.
void GameFrameBoard::DrawPortrait(Canvas* canvas, int character_id, int size_type, int32_t x, int32_t y, int32_t w,
                                  int32_t h) {
  const std::string portrait = LoadPortraitImage(character_id, size_type);
  if (!canvas || portrait.empty()) return;
  ImageDesc face;
  GetImageDesc(&face, portrait.c_str(), 0);
  if (face.image) canvas->DrawImage(&face, x, y, w, h, 0, 1.0);
}

// Lifts the button dz above its parent and links it as a child, but leaves the placing to the
// caller. With a null parent the button is returned unattached, and a null result means it could
// not be made.
Button* GameFrameBoard::MakeChildButton(const char* image, uint32_t code, GameObject* parent, double dz) {
  Button* b = MakeTitleButton(image, code);
  if (!b || !parent) return b;
  b->SetZ(parent->GetZ() + dz);
  parent->AddChild(b, kDetailLinks);
  return b;
}

// Builds the board on the first call and returns that same board afterwards. The match flag
// therefore counts only on the first call: it settles the pointer events and the place of the
// clothes button for as long as the board is kept.
Canvas* GameFrameBoard::MakeDetailBoard(bool match) {
  if (player_detail_board_) return player_detail_board_;
  ImageDesc back;
  GetImageDesc(&back, "bit_playerdetail", 0);
  // A missing background image has no usable size, so each side is raised to at least 1 before the
  // canvas is made.
  auto* board = dynamic_cast<Canvas*>(NewCanvas(std::max(back.width, 1), std::max(back.height, 1), kDetailKey));
  if (!board) return nullptr;
  player_detail_board_ = board;
  board->SetTopLayer();
  board->SetZ(kDetailZ);
  board->SetInputEnabled(1);
  board->SetDraggable(1);
  const uint32_t self = GetID();
  // A right click sends the same command as the cross button, so both ways of closing run through
  // one handler.
  board->RouteEvent(EVENT_RBUTTON_CLICK, self, CMD_DETAIL_CLOSE, 0, 0);
  if (match) {
    board->RouteEvent(EVENT_MOUSE_ENTER, self, CMD_DETAIL_POINTER_ENTERED, 0, 0);
    board->RouteEvent(EVENT_MOUSE_LEAVE, self, CMD_DETAIL_POINTER_CHECK, 0, 0);
  }
  // MoveTo takes the centre of an object, so half the button's width plus 10 leaves a 10 pixel gap
  // between its right edge and the board's.
  if (Button* close = MakeChildButton("btn_redcrossEx", CMD_DETAIL_CLOSE, board, 0.1))
    close->MoveTo(board->GetRight() - close->GetWidth() / 2 - 10, board->GetTop() + 19);
  if (Button* buy = MakeChildButton("btn_buycharacter", CMD_DETAIL_BUY_CLOTHES, board, 0.1))
    buy->MoveTo(match ? board->GetLeft() + 75 : board->GetX(), board->GetTop() + 290);
  return board;
}

// ---- Drawing

Canvas* GameFrameBoard::BeginDetail(bool match, int user_id, int character_id) {
  Canvas* board = MakeDetailBoard(match);
  if (!board) return nullptr;
  // From here on the board belongs to this user: HidePlayerDetail and the refresh methods compare
  // against this id. It is set only once a board exists, so a failed creation leaves the old ids
  // alone.
  detail_user_id_ = user_id;
  detail_clothes_id_ = character_id;
  ImageDesc back;
  GetImageDesc(&back, "bit_playerdetail", 0);
  // The board is reused from one player to the next, so the old text must be wiped and the
  // background laid down before anything new is drawn.
  board->Clear();
  if (back.image) board->DrawImage(&back, 0, 0, back.width, back.height, 0, 1.0);
  return board;
}

// Returns 1 once the board is drawn, and 0 when the record is too short or no board can be made.
// It only draws; showing and placing are left to the caller, who should do so only after a 1.
int GameFrameBoard::DrawMatchPlayerDetail(const void* record, size_t length) {
  // A null record is read as zero bytes, so it ends in the short-record branch below.
  plat::WireReader in(record, record ? length : 0);
  PlayerDetailRecord r{};
  in.Record(r);
  // Tested before BeginDetail, so a short record leaves the board and its remembered user as they
  // were.
  if (in.Short()) {
    WriteGameLog("GameFrameBoard::DrawMatchPlayerDetail---->a detail record of %u bytes, dropped", unsigned(length));
    return 0;
  }
  Canvas* board = BeginDetail(true, r.user_id, r.character_id);
  if (!board) return 0;
  DrawPortrait(board, r.character_id, 3, 10, 10, 135, 270);
  board->SetFont(14, 700, "宋体");
  board->SetTextColour(kNameColour, 1.0);
  board->DrawPlainTextCentred(190, 45, FieldText(r.name).c_str());
  board->SetFont(12, 400, "宋体");
  board->SetTextColour(kTextColour, 1.0);
  board->DrawText(155, 70, "段位");
  // A negative level has no badge; otherwise the level itself selects the picture within
  // "bit_Duan".
  if (r.rank_level >= 0) {
    ImageDesc badge;
    GetImageDesc(&badge, "bit_Duan", r.rank_level);
    if (badge.image) board->DrawImage(&badge, 205, 65, badge.width, badge.height, 0, 1.0);
  }
  board->DrawText(155, 100, "段位分");
  board->DrawText(205, 100, FormatText("%d/%d", r.rank_points, r.next_level_points).c_str());
  board->DrawText(155, 130, "赢");
  board->DrawText(205, 130, FormatText("%d", r.games_won).c_str());
  board->DrawText(155, 150, "输");
  board->DrawText(205, 150, FormatText("%d", r.games_lost).c_str());
  board->DrawText(155, 170, "和");
  board->DrawText(205, 170, FormatText("%d", r.games_drawn).c_str());
  board->DrawText(155, 190, "胜率");
  board->DrawText(205, 190, WinRateText(r.games_won, r.games_lost, r.games_drawn).c_str());
  board->DrawText(155, 220, "本场");
  // Each colour tag stands before its count and colours it along with the character after it. For
  // 2 won, 1 lost and 0 drawn the text is "<c=255>2胜<c=65280>1负<c=1892862>0平".
  board->DrawText(205, 220,
                  FormatText("<c=%d>%d胜<c=%d>%d负<c=%d>%d平", kWinColour, r.match_won, kLossColour, r.match_lost,
                             kDrawColour, r.match_drawn)
                      .c_str());
  board->Refresh();
  return 1;
}

void GameFrameBoard::DrawPlayerDetail(const PlayerRecord& p) {
  Canvas* board = BeginDetail(false, p.user_id, p.character_id);
  if (!board) return;
  board->SetFont(14, 700, "宋体");
  board->SetTextColour(kNameColour, 1.0);
  board->DrawPlainTextCentred(195, 46, FieldText(p.name).c_str());
  const std::string silver = FormatText("   银 子 ： %d 两", p.silver);
  const std::string wealth = FormatText("财富等级 ： %s", GetWealthTitle(p.silver).c_str());
  const std::string score = FormatText("   积 分 ： %d", p.score);
  const std::string level = FormatText("   级 别 ： %s", FieldText(p.level_name).c_str());
  // The counts come from the hall or a replay file: their sum may not fit an int.
  const int64_t games = int64_t{p.games_won} + p.games_lost + p.games_drawn;
  std::vector<std::string> lines;
  // The first two lines are painted in the heading colour further down, so this order decides what
  // stands out: silver and wealth in a silver room, score and level elsewhere.
  if (GetFrameServices().IsSilverRoom())
    lines = {silver, wealth, score, level};
  else
    lines = {score, level, silver, wealth};
  lines.push_back(FormatText("   经 验 ： %d", p.value108));
  lines.push_back(FormatText("断 线 率 ： %s", LossRateText(p.value112, games).c_str()));
  lines.push_back(FormatText("   网 速 ： %d", p.value116));
  lines.push_back(FormatText("   赢 局 ： %d", p.games_won));
  lines.push_back(FormatText("   输 局 ： %d", p.games_lost));
  lines.push_back(FormatText("   和 局 ： %d", p.games_drawn));
  lines.push_back(FormatText("   胜 率 ： %s", WinRateText(p.games_won, p.games_lost, p.games_drawn).c_str()));
  board->SetFont(12, 400, "宋体");
  // Lines are 18 pixels apart from y = 70. The eleven lines end at 70 + 18 * 10 = 250.
  for (size_t i = 0; i < lines.size(); ++i) {
    board->SetTextColour(i < 2 ? kHeadColour : kTextColour, 1.0);
    board->DrawText(145, static_cast<int32_t>(70 + 18 * i), lines[i].c_str());
  }
  DrawPortrait(board, p.character_id, 3, 10, 10, 135, 270);
  board->Refresh();
}

// ---- Showing, placing, hiding

void GameFrameBoard::ShowPlayerDetail(int user_id, int /*x*/, int /*y*/) {
  FrameServices& services = GetFrameServices();
  CTableStateModel* m = GetMatchServices().GetModel();
  const int me = m ? m->GetMyUserId() : 0;
  // In a random-table room a seated player may open only their own details; onlookers are not held
  // to this. Without a model, me is 0.
  if ((services.GetRoomTypeFlags() & kRoomTypeRandomTables) && !services.IsLookOn() && user_id != me) return;
  if (services.IsMatchRoom()) {
    const ResultRecord* result = m ? m->FindResult(user_id) : nullptr;
    if (!result) {
      // An id of -1 keeps RefreshPlayerDetail from bringing the board back, since it acts only on
      // ids of 0 and above.
      detail_user_id_ = detail_clothes_id_ = -1;
      ShowAndRefresh(player_detail_board_, false);
      return;
    }
    // The result is turned into a detail record and passed on as plain bytes, so it takes the same
    // drawing path as a record that arrives through OnPlayerDetailNotice.
    const PlayerDetailRecord detail = DetailFromResult(*result);
    DrawMatchPlayerDetail(&detail, sizeof(detail));
    return;
  }
  GameFrameBoard* board = services.GetFrameBoard();
  (board ? board : this)->ShowUserDetails(user_id, 1);
}

// Opens the board from the point towards the table's centre, then keeps it inside the table. With
// a table of 800 by 600 at 0,0, a board of 280 by 320 and a small board 60 high, the point 700,500
// gives a centre of 560,340; the vertical limits there are 220 and 380.
void GameFrameBoard::PlaceDetailNearPoint(int /*user_id*/, int x, int y) {
  Canvas* board = player_detail_board_;
  if (!board) return;
  const Rect r = GetTableRect();
  const double cx = r.left + RectWidth(r) / 2.0, cy = r.top + RectHeight(r) / 2.0;
  const double W = board->GameObject::GetWidth(), H = board->GameObject::GetHeight();
  ImageDesc small;
  GetImageDesc(&small, "PlayerBoardSmall", 0);
  const double m = small.image ? small.height : 0;
  double px = x > cx ? x - W / 2 : x + W / 2;
  double py = y > cy ? y - H / 2 : y + H / 2;
  py = std::min(py, r.bottom - H / 2 - m);
  // Applied after the bottom limit, so on a table too short for both the top limit wins.
  py = std::max(py, r.top + H / 2 + m);
  px = std::max(px, r.left + W / 2 + m);
  board->SetZ(kDetailZ);
  board->Show();
  // A fade started by HidePlayerDetail lowers the alpha, so showing the board again has to restore
  // it.
  board->SetAlpha(1.0);
  board->MoveTo(px, py);
  board->Refresh();
}

// Sets the board flush with the table's right edge. Its top lines up with the top of the user list
// unless that would push it past the table's bottom: list top 100, board height 320 and table
// bottom 600 give min(260, 440) = 260. Without a list its centre sits a third of the way down.
void GameFrameBoard::PlaceDetailByUserList(int /*user_id*/, int pinned) {
  Canvas* board = player_detail_board_;
  if (!board) return;
  detail_pinned_ = pinned;
  board->SetZ(kDetailZ);
  board->Show();
  board->SetAlpha(1.0);
  const Rect r = GetTableRect();
  const double W = board->GameObject::GetWidth(), H = board->GameObject::GetHeight();
  const double x = r.right - W / 2;
  double y = r.top + RectHeight(r) / 3.0;
  if (GameObject* list = FindObjectByName("UserListBar")) y = std::min(list->GetTop() + H / 2, r.bottom - H / 2);
  board->MoveTo(x, y);
  board->Refresh();
}

// A request for a user other than the one on the board is ignored, so a late hide cannot close
// details opened since for someone else.
void GameFrameBoard::HidePlayerDetail(int user_id) {
  if (!player_detail_board_ || user_id != detail_user_id_) return;
  // Clears actions still running on the board first, so that the new fade does not compete with
  // them.
  CancelObjectActions(player_detail_board_->GetID());
  EngineEvent hide{player_detail_board_->GetID(), EVENT_HIDE, 0, 0};
  StartFade(player_detail_board_, -0.2, 0.0, 0, &hide);
}

// Asks for the details again only while the board is on screen with a user, so a refresh never
// opens a hidden board.
void GameFrameBoard::RefreshPlayerDetail() {
  if (player_detail_board_ && player_detail_board_->IsShown() && detail_user_id_ >= 0)
    ShowUserDetails(detail_user_id_, 0);
}

// -1 stands for whoever is on the board; any other id refreshes only if it is that user.
void GameFrameBoard::RefreshPlayerDetailOf(int user_id) {
  if (user_id == -1 || user_id == detail_user_id_) RefreshPlayerDetail();
}

void GameFrameBoard::OnPlayerDetailNotice(const void* record, size_t length) {
  if (!DrawMatchPlayerDetail(record, length)) return;
  // detail_user_id_ was just set from the record by the draw above, so the placing has to come
  // second.
  PlaceDetailByUserList(detail_user_id_, 1);
}

void GameFrameBoard::ShowHallPlayerDetail(const PlayerRecord& player) {
  // Must be worked out before DrawPlayerDetail, which sets detail_user_id_ to this player and
  // would make the comparison true each time. A board already open for the player is redrawn where
  // it stands, even if it was dragged there.
  const bool shown_for_user =
      player_detail_board_ && player_detail_board_->IsShown() && detail_user_id_ == player.user_id;
  DrawPlayerDetail(player);
  if (shown_for_user) return;
  FrameServices& services = GetFrameServices();
  plat::POINT cursor{};
  plat::RECT window{};
  services.GetCursorPos(&cursor);
  services.GetMainWindowRect(&window);
  // The cursor is in screen coordinates, so the window's corner is taken off: cursor x 900 with
  // the window's left at 300 gives 600.
  PlaceDetailNearPoint(player.user_id, cursor.x - window.left, cursor.y - window.top);
}
