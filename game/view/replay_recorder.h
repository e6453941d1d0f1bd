#pragma once
// The recorder the table view drives (the replay board), and where it says a
// saved replay went.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/core/replay/replay_recorder.h"

// The folder of a saved replay: the path before its last separator; a path
// without one, or whose only one is its first character, stays whole.
std::string ReplayFolder(const std::string& path);
