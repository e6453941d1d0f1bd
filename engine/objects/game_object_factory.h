#pragma once
// How ObjectModule makes the objects it is asked for. Pictures and canvases
// (and the mark-up renderer the canvases borrow) join when those classes
// exist; until then the module answers null for them.
#include "engine/core/scene_object.h"

class GameObjectFactory : public SceneObjectFactory {
 public:
  SceneObject* NewObject() override;
};
