// The console output channels. Each message is formatted (cut at 255
// characters) and handed to the installed channel table; the real table adds
// it to the console message log and mirrors it to the diagnostic log.
#include "base/console_out.h"

#include <cstdio>

#include "base/log.h"
#include "base/message_log.h"
#include "base/strings.h"

namespace {

constexpr int CONSOLE_TEXT_SIZE = 256;

ConsoleNotify g_notify = nullptr;

struct ErrorWatch {
    bool open = false;
    char first[CONSOLE_TEXT_SIZE] = {};
};
ErrorWatch g_watch;

void watch_error(const char* text) {
    if (g_watch.open && !g_watch.first[0]) copy_bounded(g_watch.first, text);
}

// `mirror` is false for lines already written to standard error, whose
// terminal log sink would show them a second time.
void record_line(int level, const char* text, bool notify, bool mirror) {
    if (mirror) {
        if (level == LOG_LEVEL_ERROR) {
            log_error("%s", text);
        } else {
            log_info("%s", text);
        }
    }
    bool notified = notify && g_notify;
    if (console_log_started()) {
        message_log_add(console_log(), log_record_make(level, "", text), MESSAGE_LOG_WINDOW);
    }
    if (notified) g_notify(text, level == LOG_LEVEL_ERROR);
}

void real_info(void*, const char* text, bool notify) { record_line(LOG_LEVEL_INFO, text, notify, true); }
void real_error(void*, const char* text, bool notify) { record_line(LOG_LEVEL_ERROR, text, notify, true); }

constexpr ConsoleOutput REAL_OUTPUT = {nullptr, real_info, real_error};
ConsoleOutput g_output = REAL_OUTPUT;

enum class Channel { info, error };

__attribute__((format(printf, 3, 0))) void emit(Channel channel, bool notify, const char* format,
                                                 va_list args, bool to_stderr = false) {
    char raw[CONSOLE_TEXT_SIZE];
    if (std::vsnprintf(raw, sizeof raw, format, args) < 0) raw[0] = '\0';
    // Messages carry file names and names from the network.
    char text[CONSOLE_TEXT_SIZE];
    copy_escaped(text, raw, sizeof text);
    if (channel == Channel::error) watch_error(text);
    if (to_stderr) {
        std::fputs(text, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        if (g_output.error == real_error) {
            record_line(LOG_LEVEL_ERROR, text, notify, false);
            return;
        }
    }
    if (channel == Channel::info) {
        if (g_output.info) g_output.info(g_output.user, text, notify);
    } else {
        if (g_output.error) g_output.error(g_output.user, text, notify);
    }
}

}  // namespace

void console_error_watch_begin() {
    g_watch.open = true;
    g_watch.first[0] = '\0';
}

const char* console_error_watch_end() {
    g_watch.open = false;
    return g_watch.first;
}

void console_output_set(const ConsoleOutput* output) { g_output = output ? *output : REAL_OUTPUT; }
void console_notify_set(ConsoleNotify notify) { g_notify = notify; }

#define CONSOLE_CHANNEL(name, channel, notify, to_stderr) \
    void name(const char* format, ...) {                  \
        va_list args;                                     \
        va_start(args, format);                           \
        emit(channel, notify, format, args, to_stderr);   \
        va_end(args);                                     \
    }
CONSOLE_CHANNEL(console_info, Channel::info, false, false)
CONSOLE_CHANNEL(console_error, Channel::error, false, false)
CONSOLE_CHANNEL(console_error_stderr, Channel::error, false, true)
CONSOLE_CHANNEL(console_info_notify, Channel::info, true, false)
CONSOLE_CHANNEL(console_error_notify, Channel::error, true, false)
#undef CONSOLE_CHANNEL
