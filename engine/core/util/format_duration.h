#pragma once
// The clock text of the replay boards: "mm:ss" up to one hour inclusive,
// "hh:mm:ss" above.
#include <cstdint>
#include <string>

std::string FormatDuration(uint32_t ms);
