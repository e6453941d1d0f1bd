/*
 * Makes the table's buttons and check boxes in two steps: an empty object is registered under its
 * owner, and only a registered one is then created from its image.
 */
#include "game/app/game_button.h"

#include "engine/objects/button.h"
#include "engine/objects/check_box.h"
#include "engine/objects/engine_object.h"

namespace {

// Null, and nothing left behind, when `owner` could not register it.
template <class T>
T* NewRegistered(EngineObject* owner) {
  if (!owner) return nullptr;
  auto* object = new T;
  owner->Register(object);
  // The object itself tells whether Register took it. If not, it still belongs to this function,
  // which has to delete it.
  if (object->IsRegistered()) return object;
  delete object;
  return nullptr;
}

}  // namespace

Button* MakeGameButton(EngineObject* owner, const char* image, const EngineEvent* click, uint32_t style,
                       uint32_t face_flags) {
  auto* button = NewRegistered<Button>(owner);
  if (!button) return nullptr;
  ImageDesc d{};
  // `owner` cannot be null here, as NewRegistered would have returned null.
  owner->GetImageDesc(&d, image, 0);
  button->Create(&d, click, style, face_flags);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  return button;
}

CheckBox* MakeGameCheckBox(EngineObject* owner, const ImageDesc* image, int checked) {
  auto* box = NewRegistered<CheckBox>(owner);
  if (box) box->Create(image, checked);
  return box;
}
