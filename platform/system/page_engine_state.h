#pragma once
// What the engine's views share with the engine, inside the platform layer.
#include <functional>

namespace plat::page_engine {

// The engine's web context (a WebKitWebContext), null when it does not run.
void* Context();
// A live view: `after_pump` runs after each pump of the engine (takes the picture).
void AddView(void* key, std::function<void()> after_pump);
void RemoveView(void* key);

}  // namespace plat::page_engine
