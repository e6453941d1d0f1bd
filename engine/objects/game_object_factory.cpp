#include "engine/objects/game_object_factory.h"

#include "engine/objects/game_object.h"
#include "engine/objects/picture.h"

SceneObject* GameObjectFactory::NewObject() { return new GameObject; }

SceneObject* GameObjectFactory::NewPicture(const ImageDesc& desc) {
  auto* picture = new Picture;
  picture->SetImageDesc(&desc, 1);
  return picture;
}
