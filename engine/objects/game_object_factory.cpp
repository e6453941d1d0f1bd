#include "engine/objects/game_object_factory.h"

#include "engine/objects/game_object.h"

SceneObject* GameObjectFactory::NewObject() { return new GameObject; }
