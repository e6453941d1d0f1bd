#pragma once
// The game's own request on top of the card game's: the user's name for
// the server's records.
#include "game/app/card_game_connect.h"

class CGameConnect : public CCardGameConnect {
 public:
  explicit CGameConnect(const plat::Secrets& secrets);
  ~CGameConnect() override;

  // Request 400003 without waiting: seat words and the own name (at most 31
  // bytes, never half a character).
  virtual int SendUserInfo();
};
