#pragma once
// Where the program finds the browser engine's files, its module and its
// page host, and how the module is opened (by the host, and by the program
// for a toolkit box shown before the engine runs).
#include <string>

#include "platform/system/page_engine_api.h"

namespace plat::page_engine {

// Opens the engine's module at `path` and answers its table, or null after a
// log line saying why. Never closed: GTK cannot be unloaded once started.
const QpPageEngineApi* OpenModule(const std::string& path);
// Beside the program's executable, else the build's (a test's executable is
// not in the program's folder).
std::string ModulePath();
std::string HostPath();

}  // namespace plat::page_engine
