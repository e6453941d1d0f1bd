#pragma once
// An X server that goes away (a session ending, a crashed server) is told
// to Xlib as a fatal error, after which Xlib's own handler calls exit() from
// whichever thread spoke to it while the others still run: the program's
// objects were torn down under them. Neither may the thread go back into
// Xlib, whose call was cut off halfway. Instead the loss is reported once,
// the program is asked to end as at a hang-up, and the display thread goes
// on serving (refusing every call) until the program's work has ended.
#include <functional>

namespace plat {

// On each thread that speaks to the server: takes every connection's fatal
// error from now on (Xlib's one handler is the process's), and a write to a
// server that has gone no longer raises SIGPIPE on this thread, which would
// end the process without a word. Idempotent.
void WatchForDisplayLoss();

// What runs once in the process when a connection is lost, on the thread that
// found it (inside Xlib: it must only post or signal). Without one, the
// process is sent SIGHUP, which a program that handles termination signals
// ends on.
void SetDisplayLostAction(std::function<void()> action);

bool DisplayLost();

}  // namespace plat
