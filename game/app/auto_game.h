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
  // "buttons": the user's first turns are clicks on the turn buttons, a pass
  // and a hint's play with the throw button, and a sort button at the first.
  bool buttons = false;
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
