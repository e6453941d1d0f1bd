/*
 * Makes bare objects, pictures and canvases with new and returns them unregistered, so the caller
 * owns each until ObjectModule takes it.
 */
#include "engine/objects/game_object_factory.h"

#include "engine/objects/canvas.h"
#include "engine/objects/game_object.h"
#include "engine/objects/picture.h"

SceneObject* GameObjectFactory::NewObject() { return new GameObject; }

SceneObject* GameObjectFactory::NewPicture(const ImageDesc& desc) {
  auto* picture = new Picture;
  picture->SetImageDesc(&desc, 1);
  return picture;
}

// Every canvas gets the same renderer_ by address, so none may outlive this factory.
SceneObject* GameObjectFactory::NewCanvas(int32_t width, int32_t height, uint32_t background) {
  auto* canvas = new Canvas;
  canvas->Create(width, height, background, &renderer_);
  return canvas;
}
