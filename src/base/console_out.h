// The console output channels through which every module shows messages to
// the user. Each line (cut at 255 characters) becomes a record of the console
// message log, which posts it to the console panel, and is mirrored to the
// diagnostic log; the notify channels also show it as a notification through
// the hook the user interface installs. Tests install their own channel table
// with console_output_set to capture the lines instead.
#pragma once
#include <cstdarg>

struct ConsoleOutput {
    void* user;
    void (*info)(void* user, const char* text, bool notify);
    void (*error)(void* user, const char* text, bool notify);
};

// Installs a channel table (null restores the real channels).
void console_output_set(const ConsoleOutput* output);

// Shows a notification (error or not); installed by the user interface, null
// removes it. Without one the notify channels behave like the plain ones.
using ConsoleNotify = void (*)(const char* text, bool error);
void console_notify_set(ConsoleNotify notify);

void console_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error line that also goes, followed by a newline, to standard error.
void console_error_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_info_notify(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_error_notify(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The first error line shown while a watch is open, so a command can hand the
// reason of a failure to the window that asked for it (a list whose pick did
// not load says why in its own box). Watches do not nest: begin forgets what
// an earlier one saw.
void console_error_watch_begin();
// Ends the watch; the first error line since its begin, or "" when none came.
const char* console_error_watch_end();
