#pragma once
// For LLVMFuzzerInitialize of targets whose inputs each reach a great many
// features (a whole scene drawn, a whole table played): libFuzzer's entropic
// schedule books every feature an input reaches, and for these the booking
// costs more than the input. The plain schedule is their default; a command
// line that names -entropic still decides.
#include <vector>

inline void UsePlainSchedule(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char flag[] = "-entropic=0";
  if (!argc || !argv || *argc < 1) return;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}
