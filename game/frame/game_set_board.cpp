#include "game/frame/game_set_board.h"

#include <algorithm>
#include <utility>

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

GameSettings* Settings() {
  CGameApp* app = GetGameApp();
  return app ? &app->settings() : nullptr;
}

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
  const GameSettings none;
  if (!s) s = &none;
  struct Row {
    CheckBox** box;
    int32_t value;
    const char* label;
    uint32_t command;
  } rows[] = {
      {&music_, s->music, "打开背景音乐", CMD_SET_TOGGLE_MUSIC},
      {&effects_, s->sound_effect, "打开游戏音效", CMD_SET_TOGGLE_EFFECTS},
      {&dialect_, s->dialect, "播放方言", CMD_SET_TOGGLE_DIALECT},
      {&pass_sound_, s->reject_pass_sound, "屏蔽放弃敲桌声", CMD_SET_TOGGLE_PASS_SOUND},
      {&reject_ask_, s->reject_card_view, "不接受看牌请求", CMD_SET_TOGGLE_REJECT_ASK},
  };
  const int32_t x = static_cast<int32_t>(face->GetLeft() + 40);
  int32_t y = static_cast<int32_t>(face->GetTop() + 45);
  for (const Row& row : rows) {
    CheckBox* box = MakeGameCheckBox(this, &box_image, BoxState(row.value));
    if (!box) continue;
    box->MoveTo(x, y);
    box->SetZ(face->GetZ() + 0.01);
    box->Refresh();
    *row.box = box;
    auto* label = dynamic_cast<Canvas*>(NewCanvas(kLabelWidth, std::max(box_image.height, 1), 0xFF00FF));
    if (label) {
      label->SetTextColour(0, 1.0);
      label->SetFont(12, 400, "宋体");
      label->MoveTo(face->GetX(), y);
      // Above the draggable face, which would take the presses at an equal z.
      label->SetZ(face->GetZ() + 0.01);
      label->SetInputEnabled(1);
      label->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), row.command, 0, 0);
      label->DrawText(15, 4, row.label);
    }
    face->AddChild(box, LINK_FACE_DEFAULT);
    if (label) face->AddChild(label, LINK_FACE_DEFAULT);
    y += kRowStep;
  }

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
  CheckBox* toggled = nullptr;
  switch (event->code) {
    case EVENT_SETBOARD_OK:
      Apply();
      Hide();
      Refresh();
      return 1;
    case EVENT_SETBOARD_CANCEL: {
      const GameSettings none;
      const GameSettings* s = Settings();
      if (!s) s = &none;
      const std::pair<CheckBox*, int32_t> stored[] = {
          {effects_, s->sound_effect},     {music_, s->music},  {pass_sound_, s->reject_pass_sound},
          {reject_ask_, s->reject_card_view}, {dialect_, s->dialect},
      };
      for (const auto& [box, value] : stored)
        if (box) box->SetChecked(BoxState(value));
      Hide();
      Refresh();
      return 1;
    }
    case CMD_SET_TOGGLE_EFFECTS: toggled = effects_; break;
    case CMD_SET_TOGGLE_MUSIC: toggled = music_; break;
    case CMD_SET_TOGGLE_PASS_SOUND: toggled = pass_sound_; break;
    case CMD_SET_TOGGLE_REJECT_ASK: toggled = reject_ask_; break;
    case CMD_SET_TOGGLE_DIALECT: toggled = dialect_; break;
    default: return GameObject::OnEvent(event);
  }
  if (toggled) toggled->SetChecked(toggled->GetChecked() ? 0 : 1);
  return 1;
}

void CGameSetBoard::Apply() {
  if (GameSettings* s = Settings()) {
    auto state = [](const CheckBox* box, int32_t old) { return box ? (box->GetChecked() ? 1 : 0) : old; };
    s->sound_effect = state(effects_, s->sound_effect);
    s->music = state(music_, s->music);
    s->reject_card_view = state(reject_ask_, s->reject_card_view);
    s->reject_pass_sound = state(pass_sound_, s->reject_pass_sound);
    s->dialect = state(dialect_, s->dialect);
  }
  if (GameObject* view = FindObjectByName("MainGame")) {
    EngineEvent changed{0, CMD_SOUND_SETTINGS_CHANGED, 0, 0};
    view->OnEvent(&changed);
  }
}
