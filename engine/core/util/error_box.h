#pragma once
// Message boxes the engine shows on failures. Until a display exists the
// default handler only writes the box to stderr; the display layer (and tests)
// install their own.
#include <string>

struct ErrorBoxRequest {
  std::string caption;  // empty: the application's title
  std::string text;     // GBK
  bool owned_by_main_window = false;
  bool stop_icon = false;
};

using ErrorBoxHandler = void (*)(const ErrorBoxRequest& request);

// nullptr restores the default handler.
void SetErrorBoxHandler(ErrorBoxHandler handler);
ErrorBoxHandler GetErrorBoxHandler();
// Shows the box; returns when it has been closed.
void ShowErrorBox(const ErrorBoxRequest& request);
// The handler the program installs once it has a display: the platform's
// message box, whose nested loop keeps the engine ticking while it is open.
void ShowErrorBoxOnScreen(const ErrorBoxRequest& request);
