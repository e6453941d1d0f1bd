#pragma once
// An X server that goes away (a session ending, a crashed server) is told
// to Xlib as a fatal error, after which Xlib's own handler calls exit() from
// whichever thread spoke to it, while the others still run: the program's
// objects were torn down under them. A watched connection instead reports the
// loss once and lets the program end as it does at a hang-up; Xlib's calls on
// the dead connection return without doing anything from then on.
#include <functional>

typedef struct _XDisplay Display;

namespace plat {

// Idempotent per connection.
void WatchForDisplayLoss(::Display* display);

// What runs once in the process when a watched connection is lost, on the thread that found
// it (inside Xlib: it must only post or signal). Without one, the process is
// sent SIGHUP, which a program that handles termination signals ends on.
void SetDisplayLostAction(std::function<void()> action);

bool DisplayLost(::Display* display);

}  // namespace plat
