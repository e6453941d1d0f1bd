// The sounds of plays and passes and the voice lines: the effect of each
// play type, the spoken line in the player's own voice (woman's or man's)
// with the dialect voices on, and the voices of quick-chat phrases.
#include <cstring>
#include <string>

#include "frame/core/app/frame_records.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/game_app.h"
#include "game/view/main_game_view.h"
#include "game/view/voice_lines.h"
#include "rules/card_functions.h"
#include "rules/play_types.h"
#include "rules/rules_random.h"
#include "rules/table_records.h"

int CMainGameView::IsDialectVoiceOn() {
  CGameApp* app = GetGameApp();
  return app && app->IsDialectOn() ? 1 : 0;
}

int CMainGameView::IsPassSoundRejected() {
  CGameApp* app = GetGameApp();
  return app && app->IsRejectPassSound() ? 1 : 0;
}

void CMainGameView::PlayVoice(int chair, const char* key, int dialect) {
  if (!IsValidChair(chair) || !key || !*key) return;
  CGameFrameApp* app = GetApp();
  const PlayerRecord* player = app ? app->GetChairPlayer(chair) : nullptr;
  PlaySound(VoiceFileName(player ? player->sex : 0, dialect, key).c_str(), 1, nullptr);
}

void CMainGameView::PlayThrowSounds(const void* body) {
  if (!body) return;
  ThrowRecord record;
  std::memcpy(&record, body, sizeof(record));
  const PlayUnit& play = record.play;
  PlaySound(PlaySoundEffect(play.type), 1, nullptr);
  if (!IsDialectVoiceOn()) return;
  const int32_t first = play.ids[0];
  const int32_t value = IsValidCardId(first) ? GetCardValue(first) : 0;
  // Only the bomb lines draw a number.
  const int coin = play.type == kPlayBomb || play.type == kPlayGroup ? RandomBelow(2) : 0;
  const std::string key = PlayVoiceKey(play.type, play.value, value, coin);
  if (!key.empty()) PlayVoice(record.chair, key.c_str(), 1);
}

void CMainGameView::PlayPassSounds(int chair) {
  if (!IsPassSoundRejected()) PlaySound(kPassSound, 1, nullptr);
  if (IsDialectVoiceOn()) PlayVoice(chair, PassVoiceKey(RandomBelow(3)).c_str(), 1);
}

void CMainGameView::SpeakQuickChatPhrase(int chair, const std::string& phrase) {
  if (FindQuickChatPhrase(phrase) >= 0 && IsDialectVoiceOn()) PlayVoice(chair, phrase.c_str(), 1);
}
