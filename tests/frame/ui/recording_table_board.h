#pragma once
// A table board that only hears: the codes of the commands the frame board
// sends it, in order.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/objects/board.h"

class RecordingTable : public Board {
 public:
  int OnEvent(const EngineEvent* e) override {
    if (e) codes.push_back(e->code);
    return 1;
  }
  int Count(uint32_t code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  std::vector<uint32_t> codes;
};
