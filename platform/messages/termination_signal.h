#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to close: the session, a terminal
// or a test asks the program to end, and it shuts down in order instead of
// dying where it stands.
#include <functional>

namespace plat {

// Call before any other thread starts (the signals are blocked in every
// thread and taken by one of ours). `on_signal` runs on that thread, once per
// signal.
bool HandleTerminationSignals(std::function<void(int signal)> on_signal);

}  // namespace plat
