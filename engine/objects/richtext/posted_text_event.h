#pragma once
// Posting a text with an event without handing out a pointer that its owner
// may free before delivery: the event carries its own copy, which lives until
// the receiver has handled it (or the receiver is gone) and is then freed.
#include <cstdint>
#include <string_view>

class GameObject;

// {target, code, pointer to a NUL-terminated copy of `text`, param2}, delivered
// on the next ObjectModule run. Nothing for an unregistered sender or target 0.
void PostTextEvent(GameObject* sender, uint32_t target, uint32_t code, std::string_view text, uintptr_t param2);
