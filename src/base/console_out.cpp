// The console output channels. Each message is formatted (cut at 255
// characters) and handed to the installed channel table; the default table,
// used until the console message log exists, writes to the log.
#include "base/console_out.h"

#include <cstdio>

#include "base/log.h"

namespace {

constexpr int CONSOLE_TEXT_SIZE = 256;

void default_info(void*, const char* text, bool) { log_info("%s", text); }
void default_error(void*, const char* text, bool) { log_error("%s", text); }

constexpr ConsoleOutput DEFAULT_OUTPUT = {nullptr, default_info, default_error};
ConsoleOutput g_output = DEFAULT_OUTPUT;

enum class Channel { info, error };

__attribute__((format(printf, 3, 0))) void emit(Channel channel, bool notify, const char* format,
                                                 va_list args, bool to_stderr = false) {
    char text[CONSOLE_TEXT_SIZE];
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    if (to_stderr) {
        std::fputs(text, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    // The default error channel logs, which writes to standard error as
    // well; the line is shown there once.
    if (to_stderr && g_output.error == default_error) return;
    if (channel == Channel::info) {
        if (g_output.info) g_output.info(g_output.user, text, notify);
    } else {
        if (g_output.error) g_output.error(g_output.user, text, notify);
    }
}

}  // namespace

void console_output_set(const ConsoleOutput* output) { g_output = output ? *output : DEFAULT_OUTPUT; }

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
