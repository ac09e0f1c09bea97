// Message logs: the last 128 lines of the console and of the chat. Adding a
// line also tells the user interface (a log-line message on the UI input
// queue), so the console and chat panels show it.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/queue.h"

constexpr int MESSAGE_LOG_LIMIT = 128;
constexpr int LOG_SENDER_SIZE = 20;
constexpr int LOG_TEXT_SIZE = 256;

// The identifiers of the two logs are also the ids of the panels that show
// them, in the window MESSAGE_LOG_WINDOW.
enum : int { MESSAGE_LOG_CONSOLE = 0, MESSAGE_LOG_CHAT = 1 };
constexpr int MESSAGE_LOG_WINDOW = 1;
enum : int { LOG_LEVEL_INFO = 0, LOG_LEVEL_ERROR = 1 };

struct LogRecord {
    uint32_t timestamp;  // seconds since 2010-01-01
    int level;           // LOG_LEVEL_INFO or LOG_LEVEL_ERROR
    char sender[LOG_SENDER_SIZE];  // empty for console lines
    char text[LOG_TEXT_SIZE];
};
static_assert(sizeof(LogRecord) == 284);

struct MessageLog {
    int id = MESSAGE_LOG_CONSOLE;
    Queue<LogRecord> records;
    uint64_t added = 0;  // records added since init, to notice a new line when the log is full
};

// A record stamped now; sender and text are cut to fit.
LogRecord log_record_make(int level, const char* sender, const char* text);

[[nodiscard]] ErrorCode message_log_init(MessageLog* log, int id);
void message_log_free(MessageLog* log);
// Adds the record, first dropping the oldest when 128 are held, and posts a
// log-line message with the flag in its window field, the log's id in its
// panel field and a copy of the record: the flag names the window that shows
// the line (MESSAGE_LOG_WINDOW), so the message reaches the log's panel.
void message_log_add(MessageLog* log, const LogRecord& record, int flag);
int message_log_count(const MessageLog& log);
// The index-th record held, 0 being the oldest; null past the end.
const LogRecord* message_log_at(const MessageLog& log, int index);

// The console's log, created at start-up before the command line is read.
MessageLog* console_log();
bool console_log_started();
[[nodiscard]] ErrorCode console_log_start();
void console_log_stop();
