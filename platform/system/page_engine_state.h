#pragma once
// What the engine's views share with the engine, inside the platform layer.
#include <functional>
#include <string>

#include "platform/system/page_engine_api.h"

namespace plat::page_engine {

// The engine module's table, null when the engine does not run.
const QpPageEngineApi* Api();
// A live view: `after_pump` runs after each pump of the engine (takes the picture).
void AddView(void* key, std::function<void()> after_pump);
void RemoveView(void* key);
// A view waiting for a deferred engine: `attach` runs once the engine runs
// (Api() non-null) or failed to (null).
void AddWaitingView(void* key, std::function<void()> attach);
void RemoveWaitingView(void* key);

}  // namespace plat::page_engine
