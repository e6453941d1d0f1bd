#pragma once
// Whether a library (a part of its file name) is mapped into this process.
#include <fstream>
#include <string>

inline bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}
