// The information box in the table's top-left corner: the base score of an
// ordinary room's game, or the rule, description and base score of a match
// (with the game's number in the round for the elimination rule). One canvas
// serves both: whichever is drawn first fixes its size.
#include <cstring>
#include <string>

#include "engine/core/util/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"

namespace {

// Draws the information box, creating it on first use and redrawing the same canvas afterwards.
// Both Show methods fetch the canvas from InfoBoxCanvas, fill it, then call PlaceInfoBox and last
// FadeInInfoBox. The box and its digit object live in m_pInfoBox and m_pInfoDigits, which stay
// null until they have been created. In replay mode the box appears at once instead of fading in.
constexpr uint32_t kInfoKey = 0xFF00FF;
constexpr uint32_t kMatchTextColour = 0x81C593;
// Kept as a plain integer because it is printed in decimal into the <color=%d> markup of the rule
// text.
constexpr int kRuleTextColour = 655045;
// Compared with the whole text of GetMatchRuleName, so it must match that name exactly or the game
// number is not drawn.
constexpr const char* kEliminationRule = "定局淘汰";

void DrawOwnSize(Canvas* canvas, const ImageDesc& d, int32_t x, int32_t y) {
  canvas->DrawImage(&d, x, y, -1, -1, 0, 1.0);
}

}  // namespace

Canvas* CCardGameView::InfoBoxCanvas(int32_t width, int32_t height, const ImageDesc* back) {
  // Once the box exists the size and picture passed in are ignored, so callers must clear and
  // redraw it themselves.
  if (m_pInfoBox) return dynamic_cast<Canvas*>(m_pInfoBox);
  auto* box = dynamic_cast<Canvas*>(NewCanvas(width, height, kInfoKey));
  if (!box) return nullptr;
  m_pInfoBox = box;
  box->SetTopLayer();
  if (back) DrawOwnSize(box, *back, 0, 0);
  box->Refresh();
  return box;
}

ImageNumberObject* CCardGameView::InfoBoxDigits(const char* digits_image, uint32_t style) {
  if (m_pInfoDigits) return m_pInfoDigits;
  auto* digits = new ImageNumberObject;
  Register(digits);
  // An object that failed to register still belongs to this method, so it is deleted here.
  // m_pInfoDigits stays null and the next call tries again.
  if (!digits->IsRegistered()) {
    delete digits;
    return nullptr;
  }
  m_pInfoDigits = digits;
  digits->BindDigits(digits_image, style);
  ImageDesc unit{};
  GetImageDesc(&unit, "str_分", 0);
  // The unit is no digit and needs its own glyph, since the base score is written as number and
  // unit in one text.
  digits->AddGlyph("分", &unit);
  digits->Refresh();
  return digits;
}

void CCardGameView::ShowGameInfoBox() {
  ImageDesc back{};
  GetImageDesc(&back, "游戏信息框", 0);
  Canvas* box = InfoBoxCanvas(back.width, back.height, &back);
  if (!box) return;
  // The null test comes first, so the minus glyph is added only once, when the digits are created.
  if (!m_pInfoDigits && InfoBoxDigits("digit_Pen", ImageTextObject::kCentred)) {
    // Frame 11 is the pen's minus: a negative base score keeps its sign.
    ImageDesc minus{};
    GetImageDesc(&minus, "digit_Pen", 11);
    m_pInfoDigits->AddGlyph("-", &minus);
  }
  CGameInfoBase* info = GetInfo();
  const int base = info ? info->GetStakeFactor1() : 0;
  box->Clear();
  ImageDesc d{};
  DrawOwnSize(box, *GetImageDesc(&d, "游戏信息框", 0), 0, 0);
  DrawOwnSize(box, *GetImageDesc(&d, "str_基础分", 0), 10, 10);
  if (m_pInfoDigits) m_pInfoDigits->DrawText(box, 80, 10, FormatText("%d分", base).c_str(), ImageTextObject::kPenAtX);
  DrawOwnSize(box, *GetImageDesc(&d, "str_翻牌", 0), 10, 40);
  DrawOwnSize(box, *GetImageDesc(&d, "牌角", 0), 85, 40);
  PlaceInfoBox(10);
  CGameFrameApp* app = GetApp();
  FadeInInfoBox(app && app->IsReplayMode());
}

void CCardGameView::ShowMatchInfoBox() {
  ImageDesc back{};
  GetImageDesc(&back, "比赛信息框", 0);
  Canvas* box = InfoBoxCanvas(back.width, back.height, &back);
  if (!box) return;
  box->Clear();
  DrawOwnSize(box, back, 0, 0);
  box->SetTextColour(kMatchTextColour, 1.0);
  CGameFrameApp* app = GetApp();
  // Without a result for this user the method ends here, before any text is drawn and before the
  // box is placed or faded in.
  if (!app || !app->FindResult(app->GetMyUserId())) return;

  CGameInfoBase* info = GetInfo();
  const int base = info ? info->GetStakeFactor1() : 0;
  const std::string rule = app->GetMatchRuleName(), text = app->GetMatchRuleText();
  const int32_t cx = static_cast<int32_t>(box->GetWidth() * 0.5);
  // Top of the first of three lines set 20 apart: 40, 60 and 80 under the elimination rule,
  // otherwise 30, 50 and 70.
  int32_t top = 0;
  box->SetFont(20, 400, "宋体");
  if (rule == kEliminationRule) {
    box->DrawTextCentred(cx, 25, FormatText("本轮第%d局", info ? info->GetTableStateWord8() : 0).c_str());
    box->SetFont(12, 400, "宋体");
    box->SetMargins(20, 20);
    top = 40;
  } else {
    box->DrawTextCentred(cx, 25, "");
    box->SetFont(12, 400, "宋体");
    box->SetMargins(20, 10);
    top = 30;
  }
  box->SetSpacing(0, 6);
  box->DrawText(20, top, FormatText("基础分  : %d分", base).c_str());
  box->DrawText(20, top + 20, FormatText("赛制    : %s", rule.c_str()).c_str());
  box->DrawText(20, top + 40, FormatText("赛制说明: <color=%d>%s", kRuleTextColour, text.c_str()).c_str());
  PlaceInfoBox(0);
  FadeInInfoBox(app->IsReplayMode());
}

void CCardGameView::PlaceInfoBox(int inset) {
  if (!m_pInfoBox) return;
  Rect r{};
  GetRect(&r);
  const double w = m_pInfoBox->GetWidth(), h = m_pInfoBox->GetHeight();
  double top = r.top + inset;
  // On a table narrowed by the side panel the corner reaches under the top
  // seat's board (centred, its top edge on the table's): the box stands below it.
  ImageDesc board{};
  GetImageDesc(&board, CCardPlayerBoard::kBoardImage, 0);
  // r.left cancels out. A box 250 wide with inset 10 reaches 260; on a table 800 wide a board 200
  // wide begins at 300, so the box stays on top. On a table 600 wide the board begins at 200, and
  // the box moves down by the board's height plus 2.
  if (r.left + inset + w > r.left + (r.right - r.left) / 2 - board.width / 2) top = r.top + board.height + 2 + inset;
  // The position is the box's centre, hence the added halves: left edge 0, width 250 and inset 10
  // give x = 135.
  MoveAndRefresh(m_pInfoBox, r.left + w * 0.5 + inset, top + h * 0.5);
}

void CCardGameView::FadeInInfoBox(bool at_once) {
  if (!m_pInfoBox) return;
  if (at_once) {
    m_pInfoBox->SetAlpha(1.0);
    ShowAndRefresh(m_pInfoBox, true);
    return;
  }
  // Alpha drops to zero before the box is shown, or it would flash at full strength ahead of the
  // fade.
  m_pInfoBox->SetAlpha(0.0);
  ShowAndRefresh(m_pInfoBox, true);
  StartFade(m_pInfoBox, 0.1, 1.0, 0, nullptr);
}
