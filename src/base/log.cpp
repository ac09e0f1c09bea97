// The diagnostic logger: one lock, a fixed table of sinks, and a fan-out of
// every message to the sinks whose mask accepts its level.
#include "base/log.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <system_error>

#include "base/strings.h"

namespace {

struct LogSink {
    int mask;
    int kind;  // LOG_SINK_*
    FILE* stream;
    LogCallback callback;
    void* user;
    char path[256];
};
static_assert(sizeof(void*) != 8 || sizeof(LogSink) == 288, "sink record layout");

struct Logger {
    std::mutex* lock = nullptr;  // null until log_init: logging is then a no-op
    LogSink sinks[LOG_MAX_SINKS];
    int sink_count = 0;
    int colour_mode = LOG_COLOUR_ESCAPES;
    // The console whose text attributes colour the output in attribute mode,
    // with the attributes found at start. This platform has no such console,
    // so the handle stays null and colour always goes through escapes.
    void* console = nullptr;
    int console_attributes = 0;
};

Logger g_log;

constexpr int COLOUR_BITS = LOG_RED | LOG_GREEN | LOG_BLUE;

const char* colour_escape(int colour) {
    switch (colour) {
        case LOG_RED | LOG_GREEN | LOG_BLUE: return "\x1b[0m";
        case LOG_RED | LOG_GREEN: return "\x1b[0;33m";
        case LOG_GREEN | LOG_BLUE: return "\x1b[0;36m";
        case LOG_RED: return "\x1b[0;31m";
        case LOG_RED | LOG_BLUE: return "\x1b[0;35m";
        case LOG_GREEN: return "\x1b[0;32m";
        case LOG_BLUE: return "\x1b[0;34m";
        default: return nullptr;
    }
}

// Where one message for one sink goes: an open file (stream sinks and the
// per-message file of path sinks) or the sink's callback.
struct Target {
    FILE* file = nullptr;
    LogCallback callback = nullptr;
    void* user = nullptr;

    bool put(const char* text) const {
        if (callback) {
            callback(user, text);
            return true;
        }
        return std::fputs(text, file) >= 0;
    }
    void flush() const {
        if (file) std::fflush(file);
    }
};

ErrorCode add_sink(const LogSink& sink) {
    if (!g_log.lock) return ERR_LOCK;
    if (g_log.sink_count >= LOG_MAX_SINKS) return ERR_CAPACITY;
    g_log.sinks[g_log.sink_count++] = sink;
    return ERR_OK;
}

// Writes one message to one sink, with its colour and stamp.
void write_to_sink(const LogSink& sink, int style, const char* message, time_t now) {
    Target target;
    FILE* opened = nullptr;
    switch (sink.kind) {
        case LOG_SINK_STREAM: target.file = sink.stream; break;
        case LOG_SINK_PATH:
            // Opened for every message, so the file stays complete if the
            // program dies, and a deleted log is simply created again.
            opened = std::fopen(sink.path, "ab");
            if (!opened) return;
            target.file = opened;
            break;
        case LOG_SINK_CALLBACK:
            target.callback = sink.callback;
            target.user = sink.user;
            break;
        default: return;
    }
    if (!target.file && !target.callback) return;

    int colour = ((style & LOG_SINK_COLOUR) ? sink.mask : style) & COLOUR_BITS;
    // Attribute mode needs a console handle; without one (always here) the
    // escape sequences carry the colour.
    bool escapes = colour != 0;
    if (escapes) target.put(colour_escape(colour));

    bool stamp_ok = true;
    if (sink.mask & (LOG_DATE | LOG_TIME)) {
        const char* format = (sink.mask & LOG_DATE) ? "[%Y/%m/%d %H:%M:%S] " : "[%H:%M:%S] ";
        struct tm local;
        char stamp[64];
        stamp_ok = localtime_r(&now, &local) != nullptr &&
                   std::strftime(stamp, sizeof stamp, format, &local) > 0 && target.put(stamp);
    }
    if (stamp_ok) {
        target.put(message);
        if (!(sink.mask & LOG_NO_NEWLINE)) target.put("\n");
        target.flush();
    }

    if (escapes) {
        target.put("\x1b[0m");
        target.flush();
    }
    if (opened) std::fclose(opened);
}

}  // namespace

ErrorCode log_init() {
    if (!g_log.lock) {
        g_log.lock = new (std::nothrow) std::mutex;
        if (!g_log.lock) return ERR_LOCK;
    }
    g_log.sink_count = 0;
    std::memset(g_log.sinks, 0, sizeof g_log.sinks);
    g_log.colour_mode = std::getenv("TERM") ? LOG_COLOUR_ESCAPES : LOG_COLOUR_ATTRIBUTES;
    g_log.console = nullptr;
    g_log.console_attributes = 0;
    return ERR_OK;
}

ErrorCode log_add_console_sinks() {
    static constexpr int masks[] = {
        LOG_INFO | LOG_TIME,
        LOG_ERROR | LOG_TIME | LOG_RED,
        LOG_WARNING | LOG_TIME | LOG_RED | LOG_GREEN,
        LOG_DEBUG | LOG_TIME | LOG_RED | LOG_BLUE,
    };
    for (int mask : masks) TRY(log_add_stream(mask, stderr));
    return ERR_OK;
}

ErrorCode log_add_file_sinks() {
    TRY(log_add_file(LOG_INFO | LOG_DATE, "log.txt"));
    TRY(log_add_file(LOG_ERROR | LOG_DATE, "err.txt"));
    TRY(log_add_file(LOG_WARNING | LOG_DATE, "err.txt"));
    TRY(log_add_file(LOG_DEBUG | LOG_DATE, "debug.txt"));
    return ERR_OK;
}

ErrorCode log_add_file(int mask, const char* path) {
    LogSink sink{};
    sink.mask = mask;
    sink.kind = LOG_SINK_PATH;
    std::snprintf(sink.path, sizeof sink.path, "%s", path);
    return add_sink(sink);
}

ErrorCode log_add_stream(int mask, FILE* stream) {
    LogSink sink{};
    sink.mask = mask;
    sink.kind = LOG_SINK_STREAM;
    sink.stream = stream;
    return add_sink(sink);
}

ErrorCode log_add_callback(int mask, LogCallback callback, void* user) {
    LogSink sink{};
    sink.mask = mask;
    sink.kind = LOG_SINK_CALLBACK;
    sink.callback = callback;
    sink.user = user;
    return add_sink(sink);
}

int log_colour_mode() { return g_log.colour_mode; }

void log_set_colour_mode(int mode) { g_log.colour_mode = mode; }

void log_free() {
    delete g_log.lock;
    g_log.lock = nullptr;
    g_log.sink_count = 0;
}

ErrorCode log_vwrite(int level, int style, const char* format, va_list args) {
    if (!g_log.lock) return ERR_OK;

    // Format once; long messages get a heap buffer rather than being cut.
    char small[1024];
    char* message = small;
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return ERR_SYSTEM;
    if (static_cast<size_t>(length) >= sizeof small) {
        message = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
        if (!message) return ERR_MEMORY;
        std::vsnprintf(message, static_cast<size_t>(length) + 1, format, args);
    }

    // Outside text (file names, names from the network) must not reach a
    // terminal or the log file with its control characters.
    bool controls = false;
    for (const char* c = message; *c && !controls; ++c) controls = (static_cast<unsigned char>(*c) < 0x20 && *c != '\t') || *c == 0x7F;
    if (controls) {
        const size_t escaped_size = 4 * static_cast<size_t>(length) + 1;
        char* escaped = static_cast<char*>(std::malloc(escaped_size));
        if (!escaped) {
            if (message != small) std::free(message);
            return ERR_MEMORY;
        }
        copy_escaped(escaped, message, escaped_size);
        if (message != small) std::free(message);
        message = escaped;
    }

    ErrorCode result = ERR_OK;
    try {
        std::lock_guard<std::mutex> guard(*g_log.lock);
        time_t now = std::time(nullptr);
        for (int i = 0; i < g_log.sink_count; ++i) {
            const LogSink& sink = g_log.sinks[i];
            if (sink.mask & level) write_to_sink(sink, style, message, now);
        }
    } catch (const std::system_error&) {
        result = ERR_LOCK;
    }
    if (message != small) std::free(message);
    return result;
}

ErrorCode log_write(int level, int style, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorCode r = log_vwrite(level, style, format, args);
    va_end(args);
    return r;
}

#define LOG_ENTRY(name, level, style)                            \
    ErrorCode name(const char* format, ...) {                    \
        va_list args;                                            \
        va_start(args, format);                                  \
        ErrorCode r = log_vwrite(level, style, format, args);    \
        va_end(args);                                            \
        return r;                                                \
    }
LOG_ENTRY(log_info, LOG_INFO, LOG_SINK_COLOUR)
LOG_ENTRY(log_error, LOG_ERROR, LOG_SINK_COLOUR)
LOG_ENTRY(log_warning, LOG_WARNING, LOG_SINK_COLOUR)
LOG_ENTRY(log_debug, LOG_DEBUG, LOG_SINK_COLOUR)
#undef LOG_ENTRY

ErrorCode log_info_styled(int style, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorCode r = log_vwrite(LOG_INFO, style, format, args);
    va_end(args);
    return r;
}
