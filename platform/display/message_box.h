#pragma once
// The platform's message box. It runs a nested message loop while it is open,
// so the calling thread's timers (the engine tick among them) keep firing.
#include <functional>
#include <string>
#include <string_view>

#include "platform/messages/win_messages.h"

namespace plat {

// Button sets and icons, with the values callers pass on Windows.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0;
// Answers; 0 means the box could not be shown.
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct MessageBoxRequest {
  HWND owner = 0;
  std::string text;     // GBK
  std::string caption;  // GBK
  UINT type = MB_OK;
};

// Shows the box and calls `answer` exactly once, from any thread, with the
// button chosen (0 when it could not be shown). It may answer before it returns.
using MessageBoxPresenter =
    std::function<void(const MessageBoxRequest& request, std::function<void(int)> answer)>;

// Replaces how boxes are shown (tests answer them; nullptr restores the
// default: the toolkit's box (GTK's, which draws Chinese), else a plain box
// through SDL, on a thread of its own).
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Blocks the caller in a nested loop until the box is answered. A WM_QUIT that
// arrives meanwhile ends the wait with 0 and is posted again.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// The buttons of a type, in order, and the answer Escape gives.
struct MessageBoxButtons {
  int ids[3] = {0, 0, 0};
  int count = 0;
  int escape = 0;
};
MessageBoxButtons ButtonsFor(UINT type);

}  // namespace plat
