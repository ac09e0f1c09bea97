// The diagnostic log: every message goes, by level, to the sinks that accept
// it (standard error with colours and a short stamp, log files with a full
// date stamp). Guarded by one lock, so a call is safe from any thread.
#pragma once
#include <cstdarg>
#include <cstdio>
#include "base/errors.h"

enum : int {
    LOG_INFO = 0x1,
    LOG_ERROR = 0x2,
    LOG_WARNING = 0x4,
    LOG_DEBUG = 0x8,
    LOG_TIME = 0x10,       // "[%H:%M:%S] "
    LOG_DATE = 0x20,       // "[%Y/%m/%d %H:%M:%S] " (wins over LOG_TIME)
    LOG_NO_NEWLINE = 0x40,
    LOG_RED = 0x80,
    LOG_GREEN = 0x100,
    LOG_BLUE = 0x200,
    LOG_SINK_COLOUR = 0x1000,  // style only: use the sink's own colour bits
};

enum : int { LOG_SINK_STREAM = 1, LOG_SINK_PATH = 2, LOG_SINK_CALLBACK = 3 };
// How colour reaches the terminal: escape sequences, or the console's text
// attributes (chosen when TERM is unset). Where the platform has no attribute
// console, the attribute mode writes escape sequences as well.
enum : int { LOG_COLOUR_ESCAPES = 0, LOG_COLOUR_ATTRIBUTES = 1 };
constexpr int LOG_MAX_SINKS = 15;

// A callback sink receives every piece of a message's text (colour, stamp,
// message, line feed) in order.
using LogCallback = void (*)(void* user, const char* text);

// Registering a sink before log_init fails with ERR_LOCK; logging before it
// (or after log_free) is dropped and returns ERR_OK.
ErrorCode log_init();
ErrorCode log_add_console_sinks();
ErrorCode log_add_file_sinks();
ErrorCode log_add_file(int mask, const char* path);
ErrorCode log_add_stream(int mask, FILE* stream);  // the stream stays the caller's
ErrorCode log_add_callback(int mask, LogCallback callback, void* user);
int log_colour_mode();
void log_set_colour_mode(int mode);  // overrides what log_init chose from TERM
void log_free();
ErrorCode log_write(int level, int style, const char* format, ...) __attribute__((format(printf, 3, 4)));
ErrorCode log_vwrite(int level, int style, const char* format, va_list args);
ErrorCode log_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
ErrorCode log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
ErrorCode log_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
ErrorCode log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
ErrorCode log_info_styled(int style, const char* format, ...) __attribute__((format(printf, 2, 3)));
