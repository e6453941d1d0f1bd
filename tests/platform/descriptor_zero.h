#pragma once
// Frees descriptor 0 for a test, as for a program started without standard
// input, so that the next descriptor opened is 0; and gives it back.
#include <unistd.h>

namespace plat::test {

// The saved standard input, or -1 when descriptor 0 was not open.
inline int TakeDescriptorZero() {
  int saved = dup(0);
  close(0);
  return saved;
}

inline void GiveBackDescriptorZero(int saved) {
  if (saved < 0) return;
  dup2(saved, 0);
  close(saved);
}

}  // namespace plat::test
