/*
 * Keeps bounded histories of log lines and announces each added line on the UI queue. A caller
 * builds a record, with its texts cut and zero-padded, then adds it to a log, which drops its
 * oldest line when full. The console's log is one shared instance with its own started flag.
 */
#include "base/message_log.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "base/ui_queue.h"

namespace {

MessageLog g_console_log;
bool g_console_log_started = false;

void copy_cut(char* destination, size_t size, const char* text) {
    // One byte is kept for the terminator, so a 30-character sender in a 20-byte field keeps 19; a
    // null text becomes an empty one.
    size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    if (n) std::memcpy(destination, text, n);
    std::memset(destination + n, 0, size - n);
}

}  // namespace

LogRecord log_record_make(int level, const char* sender, const char* text) {
    LogRecord record;
    record.timestamp = timestamp_now();
    record.level = level;
    copy_cut(record.sender, sizeof record.sender, sender);
    copy_cut(record.text, sizeof record.text, text);
    return record;
}

ErrorCode message_log_init(MessageLog* log, int id) {
    log->id = id;
    log->added = 0;
    return log->records.init(MESSAGE_LOG_LIMIT);
}

void message_log_free(MessageLog* log) { log->records.free(); }

void message_log_add(MessageLog* log, const LogRecord& record, int flag) {
    if (log->records.ready()) {
        if (log->records.size() >= MESSAGE_LOG_LIMIT) log->records.drop();
        // The queue was made with room for the limit, so this never grows it
        // and cannot fail.
        (void)log->records.push(record);
        ++log->added;
    }
    // Posted even when the log has no storage: the UI still gets the line, though it is neither
    // kept nor counted in added.
    UiMessage message = ui_message(flag, log->id, UI_IN_LOG_LINE);
    ui_payload_set(&message, record);
    ui_post(message);
}

int message_log_count(const MessageLog& log) {
    if (!log.records.ready()) return 0;
    return static_cast<int>(log.records.size());
}

const LogRecord* message_log_at(const MessageLog& log, int index) {
    // A log without storage counts 0, so every index gives null before records is touched.
    if (index < 0 || index >= message_log_count(log)) return nullptr;
    return &log.records[index];
}

MessageLog* console_log() { return &g_console_log; }
bool console_log_started() { return g_console_log_started; }

ErrorCode console_log_start() {
    TRY(message_log_init(&g_console_log, MESSAGE_LOG_CONSOLE));
    g_console_log_started = true;
    return ERR_OK;
}

void console_log_stop() {
    g_console_log_started = false;
    message_log_free(&g_console_log);
}
