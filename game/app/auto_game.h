#pragma once
// The automatic game the stand-ins ask for (./run.sh play without a display,
// the end-to-end tests): with QP_AUTO_GAME naming a screenshot file, the
// client presses start once seated, puts the user on auto-play, and at the
// end of the game prints the score lines, saves its back buffer there as a
// JPEG file and closes. A replay named on the command line plays to its end
// the same way. QP_AUTO_GAME_CLICKS=1 leaves the start and the first turn to
// pointer clicks and prints where they go. Recording follows the hall's
// recording option only in this mode, or when the local stand-ins ask for it
// with QP_LOCAL_RECORDING=1 (./run.sh play); a real hall's rooms never record.
#include <string>

// QP_AUTO_GAME_ACTIONS, a comma-separated list, adds to it: "agree" (every
// ask to see the hand or to leave is agreed to), "ask-cards" (a looker-on
// asks to see the watched hand), "leave" (at the first own turn the user
// closes the window and asks the others to let it go), "safe-box" (before
// the start, the safe box opened by its button, 309 typed on the numeric
// keypad into its deposit dialog and put away with the dialog's and the
// confirmation's buttons, then 209 typed into the take-out dialog and taken
// out).
struct AutoGameSetting {
  bool on = false;
  std::string shot_path;
  bool wait_for_clicks = false;
  bool agree = false;
  bool ask_cards = false;
  bool leave = false;
  bool safe_box = false;
  bool chat = false;  // "chat": a line with mark-up in it is said once seated
  bool chat_faces = false;  // "chat-faces": lines with faces and numbers, one after another
  // "buttons": the user's first turns are clicks on the turn buttons, a pass
  // and a hint's play with the throw button, and a sort button at the first.
  bool buttons = false;
  // "seek-back": a replay played to its end seeks back to its middle step and
  // waits there a moment before it finishes, or before QP_AUTO_GAME_NEXT_REPLAY,
  // a second file, is opened in the same window and played to its end.
  bool seek_back = false;
  std::string next_replay;
  // "play-on": after the first game the result box is closed and the next
  // game started; the client finishes after that one.
  bool play_on = false;
  // Any action list (even "observe" alone) also prints every notice, system
  // line and chat line the user is shown.
  bool observe = false;
};

// Read from the environment at each call.
AutoGameSetting ReadAutoGameSetting();
// Whether the stand-ins asked for the hall's recording option to hold.
bool LocalRecordingAsked();

// One line on standard output, "wvbn: " first, in the terminal's UTF-8.
void PrintAutoGameLine(const std::string& gbk_text);
