// The console output channels through which every module shows messages to
// the user. Until the console message log exists they go to the log; the UI
// installs its own channel table with console_output_set.
#pragma once
#include <cstdarg>

struct ConsoleOutput {
    void* user;
    void (*info)(void* user, const char* text, bool notify);
    void (*error)(void* user, const char* text, bool notify);
};

// Installs a channel table (null restores the default, which logs).
void console_output_set(const ConsoleOutput* output);

void console_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error line that also goes, followed by a newline, to standard error.
void console_error_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_info_notify(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_error_notify(const char* format, ...) __attribute__((format(printf, 1, 2)));
