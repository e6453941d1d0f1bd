#pragma once
// The leak checker's settings for a program a test starts, naming a
// suppressions file of the tree: the build gives its path as a literal (the
// program's GBK text), the checker takes it as the disk names it, quoted, as
// a space would else end the value.
#include <string>

#include "platform/files/files.h"

namespace qp_test {

inline std::string LsanSuppressions(const char* file) {
  return "LSAN_OPTIONS=suppressions='" + plat::ToNativePath(file) + "'";
}

}  // namespace qp_test
