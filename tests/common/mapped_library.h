#pragma once
// Whether a library (a part of its file name) is mapped into this process
// (or the process `pid`).
#include <fstream>
#include <string>

inline bool Mapped(const std::string& library, int pid = 0) {
  std::ifstream maps(pid ? "/proc/" + std::to_string(pid) + "/maps" : std::string("/proc/self/maps"));
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}
