#pragma once
// One line of the local server's log: to standard error, so that whoever
// started the server sees it, and to the program log.
#include <cstdarg>

void ServerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard error is left out while quiet (the in-process tests).
void SetServerLogQuiet(bool quiet);
