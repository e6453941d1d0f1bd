#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to close: the session, a terminal
// or a test asks the program to end, and it shuts down in order instead of
// dying where it stands.
#include <functional>

namespace plat {

// Once, early in main. `on_signal` runs on a thread of ours, once per
// signal, whichever thread the signal was delivered to.
bool HandleTerminationSignals(std::function<void(int signal)> on_signal);

}  // namespace plat
