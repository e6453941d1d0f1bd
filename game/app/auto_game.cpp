/*
 * Turns environment variables into the settings of an automatic game and prints that game's lines.
 * QP_AUTO_GAME gates the rest: when it is unset or empty, ReadAutoGameSetting returns the defaults
 * and looks at no other variable. LocalRecordingAsked reads a variable of its own, whatever the
 * mode.
 */
#include "game/app/auto_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/text_codec.h"

AutoGameSetting ReadAutoGameSetting() {
  AutoGameSetting s;
  const char* shot = std::getenv("QP_AUTO_GAME");
  if (!shot || !*shot) return s;
  s.on = true;
  // The environment speaks the system's UTF-8; the program's file names are GBK.
  s.shot_path = plat::IsAscii(shot) ? std::string(shot) : plat::Utf8ToGbk(shot);
  const char* clicks = std::getenv("QP_AUTO_GAME_CLICKS");
  s.wait_for_clicks = clicks && std::strcmp(clicks, "1") == 0;
  const char* listed = std::getenv("QP_AUTO_GAME_ACTIONS");
  // The commas put round the list let each find match a whole word: ",chat," is not found in
  // ",chat-faces,". A blank beside a word keeps it from matching.
  const std::string actions = "," + std::string(listed ? listed : "") + ",";
  s.observe = listed && *listed;
  s.agree = actions.find(",agree,") != std::string::npos;
  s.ask_cards = actions.find(",ask-cards,") != std::string::npos;
  s.leave = actions.find(",leave,") != std::string::npos;
  s.safe_box = actions.find(",safe-box,") != std::string::npos;
  s.chat = actions.find(",chat,") != std::string::npos;
  s.chat_faces = actions.find(",chat-faces,") != std::string::npos;
  s.buttons = actions.find(",buttons,") != std::string::npos;
  s.seek_back = actions.find(",seek-back,") != std::string::npos;
  s.play_on = actions.find(",play-on,") != std::string::npos;
  if (const char* next = std::getenv("QP_AUTO_GAME_NEXT_REPLAY"); next && *next)
    s.next_replay = plat::IsAscii(next) ? std::string(next) : plat::Utf8ToGbk(next);
  return s;
}

bool LocalRecordingAsked() {
  const char* v = std::getenv("QP_LOCAL_RECORDING");
  return v && std::strcmp(v, "1") == 0;
}

void PrintAutoGameLine(const std::string& gbk_text) {
  const std::string text = plat::IsAscii(gbk_text) ? gbk_text : plat::GbkToUtf8(gbk_text);
  std::printf("wvbn: %s\n", text.c_str());
  // Flushed at each line, so that a program reading through a pipe gets it at once.
  std::fflush(stdout);
}
