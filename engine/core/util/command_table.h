#pragma once
// A table from command codes (single codes or ranges) to the handlers of one
// object class, where a switch would hide which codes an object takes: the
// rows can be listed, looked up and tested one by one.
#include <cstdint>
#include <span>

#include "engine/core/modules/engine_event.h"

template <class Owner>
struct CommandRow {
  uint32_t first;
  uint32_t last;     // inclusive; equal to `first` for a single code
  const char* name;  // what the row does, for tests and logs
  void (*handle)(Owner& owner, const EngineEvent& event);
};

// The first row whose codes hold `code`, or null.
template <class Owner>
const CommandRow<Owner>* FindCommand(std::span<const CommandRow<Owner>> rows, uint32_t code) {
  for (const CommandRow<Owner>& row : rows)
    if (code >= row.first && code <= row.last) return &row;
  return nullptr;
}
