#pragma once
// What a file holds, or nothing when it cannot be read: for tests that look
// at the logs and outputs of what they ran.
#include <string>

#include "platform/files/files.h"

namespace qp_test {

inline std::string Read(const std::string& path) { return plat::ReadWholeFile(path).value_or(""); }

}  // namespace qp_test
