#pragma once
// The executable's file name, without its folder. Tests may set another.
#include <string>

namespace plat {
std::string ProgramFileName();
// An empty name restores the executable's own.
void SetProgramFileName(std::string name);
}  // namespace plat
