#pragma once
// The sign the local hall gives a user for the platform's pages and the
// check the local page server makes of it: an HMAC-SHA256 of the user id
// under the hall key the two share, in hex. Only the stand-ins use it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::string StandInSign(const std::array<uint8_t, 128>& key, int32_t user_id);
// Compared in constant time.
bool IsStandInSign(const std::array<uint8_t, 128>& key, int32_t user_id, std::string_view sign);
