#include "engine/objects/engine_object.h"

InputModule* EngineObject::GetInputModule() const { return nullptr; }
