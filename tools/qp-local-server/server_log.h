#pragma once
// One line of the local server's log: to standard error, so that whoever
// started the server sees it, and to the program log. The lines of each play,
// entry and connection are details: on standard error only when verbose.
#include <cstdarg>

void ServerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ServerDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard error is left out while quiet (the in-process tests).
void SetServerLogQuiet(bool quiet);
void SetServerLogVerbose(bool verbose);
