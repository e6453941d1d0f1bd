#pragma once
// A seated player or a looker-on as the table sees it. The server side makes
// these; once a table accepts one it owns it and deletes it.
#include <cstdint>

class CTableUser {
 public:
  virtual ~CTableUser() = default;
  // Whether the player has said it is ready; the server side answers.
  virtual int IsReady() const { return 0; }

  int32_t userId = 0;
  int32_t flags = 0;        // bit 1: a robot
  int32_t chair = -1;
  int32_t isLooker = 0;     // 1 for a looker-on, 0 for a player
  int32_t absent = 0;       // 1 while the player counts as absent
  int32_t score = 0;
  int32_t silver = 0;
  int32_t levelKey = 0;
  int32_t accumulated = 0;
  int32_t gamesCounted = 0;
  int32_t word11 = 0;
  int32_t dealSeedA = 0;    // the two words that seed dealing
  int32_t dealSeedB = 0;
};

constexpr int32_t kUserRobot = 0x1;  // CTableUser::flags
