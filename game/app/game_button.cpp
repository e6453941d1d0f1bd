#include "game/app/game_button.h"

#include "engine/objects/button.h"
#include "engine/objects/check_box.h"
#include "engine/objects/engine_object.h"

Button* MakeGameButton(EngineObject* owner, const char* image, const EngineEvent* click, uint32_t style,
                       uint32_t face_flags) {
  if (!owner) return nullptr;
  auto* button = new Button;
  owner->Register(button);
  if (!button->IsRegistered()) {
    delete button;
    return nullptr;
  }
  ImageDesc d{};
  owner->GetImageDesc(&d, image, 0);
  button->Create(&d, click, style, face_flags);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  return button;
}

CheckBox* MakeGameCheckBox(EngineObject* owner, const ImageDesc* image, int checked) {
  if (!owner) return nullptr;
  auto* box = new CheckBox;
  owner->Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return nullptr;
  }
  box->Create(image, checked);
  return box;
}
