/*
 * Shows the sound and request settings as rows of check boxes and stores them only on OK. One
 * table, kRows, drives everything: OnCreate builds a box and a label from each row, OnEvent
 * matches a label's command to its row, and Cancel and Apply copy between boxes_ and the settings.
 * Until OK is pressed the boxes hold the user's unsaved choices. A row whose box could not be made
 * has a null entry in boxes_ and is passed over.
 */
#include "game/frame/game_set_board.h"

#include <algorithm>
#include <iterator>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/check_box.h"
#include "engine/objects/picture.h"
#include "game/app/game_app.h"
#include "game/app/game_button.h"
#include "game/view/view_commands.h"

namespace {

constexpr int32_t kLabelWidth = 170;
constexpr int32_t kRowStep = 25;

// The stored values as box states: any nonzero setting is ticked, so a
// hand-edited ini cannot leave a box in a state that ignores presses.
int BoxState(int32_t value) { return value ? 1 : 0; }

// Null when there is no application; readers then fall back to a default GameSettings, and Apply
// stores nothing.
GameSettings* Settings() {
  CGameApp* app = GetGameApp();
  return app ? &app->settings() : nullptr;
}

// Each row's setting, label and the command a press on the label sends, top
// to bottom.
struct RowSpec {
  // A pointer to member, so one loop can read or write a different setting for each row.
  int32_t GameSettings::*value;
  const char* label;
  uint32_t command;
};
// Must stay in the order of enum Row, since the getters index boxes_ by that enum while the loops
// use the position here. The static_assert in OnCreate checks only the count.
constexpr RowSpec kRows[] = {
    {&GameSettings::music, "打开背景音乐", CMD_SET_TOGGLE_MUSIC},
    {&GameSettings::sound_effect, "打开游戏音效", CMD_SET_TOGGLE_EFFECTS},
    {&GameSettings::dialect, "播放方言", CMD_SET_TOGGLE_DIALECT},
    {&GameSettings::reject_pass_sound, "屏蔽放弃敲桌声", CMD_SET_TOGGLE_PASS_SOUND},
    {&GameSettings::reject_card_view, "不接受看牌请求", CMD_SET_TOGGLE_REJECT_ASK},
};

}  // namespace

void CGameSetBoard::OnCreate() {
  ImageDesc d{};
  GetImageDesc(&d, "bit_gamesetboard", 0);
  Picture* face = NewPicture(&d);
  if (!face) return;
  // The control and its face on one z, so that the table view's own z for
  // the board moves nothing.
  GameObject::SetZ(kFaceZ);
  face->SetZ(kFaceZ);
  face->SetTopLayer();
  face->SetInputEnabled(1);
  face->SetDraggable(1);
  face->Refresh();
  SetFace(face, LINK_FACE_DEFAULT);

  ImageDesc box_image{};
  GetImageDesc(&box_image, "复选框", 0);
  const GameSettings* s = Settings();
  // Declared at function scope because s may point to it throughout the row loop.
  const GameSettings none;
  if (!s) s = &none;
  static_assert(std::size(kRows) == kRowCount);
  const int32_t x = static_cast<int32_t>(face->GetLeft() + 40);
  // Rows sit at 45, 70, 95, 120 and 145 below the face's top, clear of the buttons at 187.
  int32_t y = static_cast<int32_t>(face->GetTop() + 45);
  for (int i = 0; i < kRowCount; ++i) {
    const RowSpec& row = kRows[i];
    CheckBox* box = MakeGameCheckBox(this, &box_image, BoxState(s->*row.value));
    // Skips the step in y as well, so later rows move up and leave no gap, while their index in
    // boxes_ stays the same.
    if (!box) continue;
    box->MoveTo(x, y);
    box->SetZ(face->GetZ() + 0.01);
    box->Refresh();
    boxes_[i] = box;
    auto* label = dynamic_cast<Canvas*>(NewCanvas(kLabelWidth, std::max(box_image.height, 1), 0xFF00FF));
    if (label) {
      label->SetTextColour(0, 1.0);
      label->SetFont(12, 400, "宋体");
      label->MoveTo(face->GetX(), y);
      // Above the draggable face, which would take the presses at an equal z.
      label->SetZ(face->GetZ() + 0.01);
      label->SetInputEnabled(1);
      // A press on the label reaches OnEvent as the row's command and flips the box there.
      label->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), row.command, 0, 0);
      label->DrawText(15, 4, row.label);
    }
    face->AddChild(box, LINK_FACE_DEFAULT);
    if (label) face->AddChild(label, LINK_FACE_DEFAULT);
    y += kRowStep;
  }

  // Captures by reference, which is fine because it is called only within OnCreate.
  auto button = [&](const char* image, uint32_t code, double dx) {
    const EngineEvent click{GetID(), code, 0, 0};
    Button* b = MakeGameButton(this, image, &click, 0);
    if (!b) return;
    b->SetInputEnabled(1);
    b->MoveTo(face->GetLeft() + dx, face->GetTop() + 187);
    b->SetZ(face->GetZ() + 0.1);
    b->Refresh();
    face->AddChild(b, LINK_FACE_DEFAULT);
  };
  button("btn_gameset_ok", EVENT_SETBOARD_OK, 84);
  button("btn_gameset_cancel", EVENT_SETBOARD_CANCEL, 176);

  face->Refresh();
}

int CGameSetBoard::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case EVENT_SETBOARD_OK:
      Apply();
      Hide();
      Refresh();
      return 1;
    case EVENT_SETBOARD_CANCEL: {
      // Puts every box back to its stored value, so the next opening does not start with abandoned
      // choices.
      const GameSettings none;
      const GameSettings* s = Settings();
      if (!s) s = &none;
      for (int i = 0; i < kRowCount; ++i)
        if (boxes_[i]) boxes_[i]->SetChecked(BoxState(s->*kRows[i].value));
      Hide();
      Refresh();
      return 1;
    }
    default: break;
  }
  // Only the box changes here. For example, 80000107 matches row 0 and flips the music box; the
  // setting waits for Apply.
  for (int i = 0; i < kRowCount; ++i) {
    if (event->code != kRows[i].command) continue;
    if (CheckBox* box = boxes_[i]) box->SetChecked(box->GetChecked() ? 0 : 1);
    return 1;
  }
  return GameObject::OnEvent(event);
}

// Writes plain 0 or 1, so a stored 5 becomes 1 after OK. A missing box leaves its setting alone.
void CGameSetBoard::Apply() {
  if (GameSettings* s = Settings()) {
    for (int i = 0; i < kRowCount; ++i)
      if (boxes_[i]) s->*kRows[i].value = boxes_[i]->GetChecked() ? 1 : 0;
  }
  // Told after all values are stored, because the view's handler runs within this call and must
  // find the new ones.
  if (GameObject* view = FindObjectByName("MainGame")) {
    EngineEvent changed{0, CMD_SOUND_SETTINGS_CHANGED, 0, 0};
    view->OnEvent(&changed);
  }
}
