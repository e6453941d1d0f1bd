#pragma once
// The program-wide log: one printf-style line at a time, stamped with the
// local date and time, appended under one lock to a daily file in the program
// folder ("<name>YYYYMMDD.log").
#include <cstdint>
#include <string>

constexpr uint32_t kQrxLogLineEnd = 0x8;      // end every line with CR LF
constexpr uint32_t kQrxLogToFile = 0x80000;   // append every line to the daily file
constexpr uint32_t kQrxLogDefaultFlags = kQrxLogLineEnd | kQrxLogToFile;
constexpr int kQrxLogMaxText = 3999;

// A non-null name replaces the log name (at most 259 characters); a non-zero
// flag word replaces the flags.
void QrxLogInit(const char* name, uint32_t flags);
void QrxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one formatted text as a line; called by QrxLog under the lock.
void QrxLogWrite(const char* text);
// Whether a line goes anywhere: flags without the file drop every line.
bool QrxLogWritten();
// Back to the defaults ("QRXLog", the two default flags).
void QrxLogTerm();

// The daily file that a line stamped today would go to.
std::string QrxLogFilePath();
