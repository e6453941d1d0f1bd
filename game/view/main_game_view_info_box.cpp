// The game's own information box: the base score alone on a blank canvas,
// faded in even in replays.
#include <string>

#include "engine/core/util/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/core/app/game_info_base.h"
#include "game/view/main_game_view.h"

namespace {

constexpr int32_t kInfoWidth = 143, kInfoHeight = 66;
constexpr uint32_t kDigitStyle = 18;

}  // namespace

void CMainGameView::ShowGameInfoBox() {
  Canvas* box = InfoBoxCanvas(kInfoWidth, kInfoHeight, nullptr);
  if (!box) return;
  InfoBoxDigits("digit_basescore", kDigitStyle);
  CGameInfoBase* info = GetInfo();
  const int base = info ? info->GetStakeFactor1() : 0;
  box->Clear();
  ImageDesc label{};
  GetImageDesc(&label, "str_基础分", 0);
  box->DrawImage(&label, 10, 10, -1, -1, 0, 1.0);
  if (m_pInfoDigits) m_pInfoDigits->DrawText(box, 80, 11, FormatText("%d分", base).c_str(), ImageTextObject::kPenAtX);
  PlaceInfoBox(10);
  FadeInInfoBox(false);
}
