// The two UI queues, the message logs and the real console output channels
// that fill the console log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/console_out.h"
#include "base/log.h"
#include "base/message_log.h"
#include "base/ui_queue.h"

namespace {

// Empties the input queue, oldest message first, so a later call returns just what was posted in
// between.
std::vector<UiMessage> drain_input() {
    std::vector<UiMessage> out;
    UiMessage message;
    while (ui_input_pop(&message)) out.push_back(message);
    return out;
}

// Each test gets freshly started queues. A test may stop the input queue itself, so the stop in
// TearDown has to tolerate a queue that is already stopped.
class UiQueues : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ui_input_start(), 0);
        ASSERT_EQ(ui_output_start(), 0);
    }
    void TearDown() override {
        ui_input_stop();
        ui_output_stop();
    }
};

// A global, because the release callback receives just the data pointer and has no room for a
// context. A test that counts releases resets it first.
int g_released = 0;
void count_release(void* data) {
    ++g_released;
    delete static_cast<int*>(data);
}

TEST_F(UiQueues, MessagesComeOutInOrderWithTheirPayloads) {
    // More than the initial capacity, so the queue grows in between.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ui_post_request(2, i, UI_REQ_SCROLL_DOWN, i * 3));
    // Both texts are longer than their fields. The title keeps 127 characters and the text 31, so
    // the limit depends on the kind of message.
    ASSERT_TRUE(ui_post_text(2, 8, UI_IN_TITLE, std::string(300, 't').c_str()));
    ASSERT_TRUE(ui_post_text(UI_ANY, UI_ANY, UI_IN_TEXT, std::string(40, 'a').c_str()));
    std::vector<UiMessage> got = drain_input();
    ASSERT_EQ(got.size(), 22u);
    // Panel and argument differ in each message (number 19 carries panel 19 and argument 57), so a
    // message lost or moved while the queue grew would show here.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(got[i].window, 2);
        EXPECT_EQ(got[i].panel, i);
        EXPECT_EQ(got[i].kind, UI_IN_REQUEST);
        UiRequestPayload request = ui_payload_get<UiRequestPayload>(got[i]);
        EXPECT_EQ(request.code, UI_REQ_SCROLL_DOWN);
        EXPECT_EQ(request.argument, i * 3);
    }
    // Text is cut to its field with a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[20].payload)), std::string(127, 't'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[21].payload)), std::string(31, 'a'));
    EXPECT_TRUE(ui_input_queue().empty());
}

TEST_F(UiQueues, OutputLinesCarryQuietFlagAndText) {
    // The quiet argument travels as the payload's flag and is read back below as 1.
    ui_post_console_line("zoom 2", true);
    ui_post_chat_line("hello");
    ui_post_output_request(3, 4, UI_REQ_FOCUS);
    UiMessage message;
    ASSERT_TRUE(ui_output_pop(&message));
    EXPECT_EQ(message.kind, UI_OUT_CONSOLE_LINE);
    UiLinePayload line = ui_payload_get<UiLinePayload>(message);
    EXPECT_EQ(line.flag, 1);
    EXPECT_STREQ(line.line, "zoom 2");
    ASSERT_TRUE(ui_output_pop(&message));
    EXPECT_EQ(message.kind, UI_OUT_CHAT_LINE);
    EXPECT_STREQ(ui_payload_get<UiLinePayload>(message).line, "hello");
    ASSERT_TRUE(ui_output_pop(&message));
    EXPECT_EQ(message.window, 3);
    EXPECT_EQ(message.panel, 4);
    EXPECT_EQ(ui_payload_get<UiRequestPayload>(message).code, UI_REQ_FOCUS);
    // Three posts, three pops: the next one reports an empty queue by returning false.
    EXPECT_FALSE(ui_output_pop(&message));
}

// Data handed to a panel is released exactly once by whoever ends up with it:
// the poster when it cannot be queued, the queue when it is stopped full.
TEST_F(UiQueues, DataIsReleasedOnceWhenNobodyTakesIt) {
    g_released = 0;
    ASSERT_TRUE(ui_post_data(5, 26, new int(1), count_release));
    ASSERT_TRUE(ui_post_data(5, 26, new int(2), count_release));
    UiMessage message;
    ASSERT_TRUE(ui_input_pop(&message));
    // Popping hands the data over to the test, so the test has to discard it. The second item is
    // still queued and is released by the stop below.
    ui_message_discard(message);
    EXPECT_EQ(g_released, 1);
    ui_input_stop();
    EXPECT_EQ(g_released, 2);
    // A refused post has already released its data when it returns false, so the caller must not
    // free it again.
    EXPECT_FALSE(ui_post_data(5, 26, new int(3), count_release));
    EXPECT_EQ(g_released, 3);
    EXPECT_FALSE(ui_post_request(1, 1, UI_REQ_CANCEL));
}

TEST_F(UiQueues, MessageLogKeepsTheLast128AndPostsEachLine) {
    MessageLog log;
    ASSERT_EQ(message_log_init(&log, MESSAGE_LOG_CHAT), 0);
    // Adds "0" to "128", one line more than the log holds. "0" is dropped, index 0 becomes "1" and
    // index 127 is "128". The last argument is the flag: 1 for the final line and 7 for the
    // others.
    for (int i = 0; i < 129; ++i) {
        message_log_add(&log, log_record_make(i % 2, "kuski", std::to_string(i).c_str()), i == 128 ? 1 : 7);
    }
    ASSERT_EQ(message_log_count(log), MESSAGE_LOG_LIMIT);
    EXPECT_STREQ(message_log_at(log, 0)->text, "1");
    EXPECT_STREQ(message_log_at(log, 127)->text, "128");
    EXPECT_STREQ(message_log_at(log, 127)->sender, "kuski");
    EXPECT_EQ(message_log_at(log, 128), nullptr);
    EXPECT_EQ(message_log_at(log, -1), nullptr);

    std::vector<UiMessage> posted = drain_input();
    // The log's limit does not apply to the queue: the line that the log dropped was posted too.
    ASSERT_EQ(posted.size(), 129u);
    const UiMessage& last = posted.back();
    EXPECT_EQ(last.kind, UI_IN_LOG_LINE);
    EXPECT_EQ(last.window, 1);  // the flag
    EXPECT_EQ(last.panel, MESSAGE_LOG_CHAT);
    LogRecord copy = ui_payload_get<LogRecord>(last);
    EXPECT_STREQ(copy.text, "128");
    // The level alternates with i, and 128 % 2 is 0.
    EXPECT_EQ(copy.level, 0);
    EXPECT_EQ(posted[127].window, 7);
    message_log_free(&log);
}

// A runaway config before the window exists: 200000 console lines with a
// few other messages among them. The queue keeps every other message in
// order and only the newest log lines, so it stays small.
TEST_F(UiQueues, LogLinesWaitingForTheInterfaceAreBounded) {
    MessageLog log;
    ASSERT_EQ(message_log_init(&log, MESSAGE_LOG_CONSOLE), 0);
    const int lines = 200000;
    for (int i = 0; i < lines; ++i) {
        if (i % 50000 == 0) {
            ASSERT_TRUE(ui_post_request(2, 3, UI_REQ_REFRESH, i));
        }
        message_log_add(&log, log_record_make(0, "", std::to_string(i).c_str()), 1);
        // Checked after every line, because a size taken at the end would miss a peak along the
        // way.
        ASSERT_LE(ui_input_queue().size(), 4 * UI_INPUT_LOG_LINES_HELD) << i;
    }
    // The capacity is checked as well as the size, since storage that once grew large could stay
    // large after messages are dropped.
    EXPECT_LE(ui_input_queue().raw.capacity, 4 * UI_INPUT_LOG_LINES_HELD);
    std::vector<int> requests;
    std::vector<int> texts;
    for (const UiMessage& m : drain_input()) {
        if (m.kind == UI_IN_REQUEST) requests.push_back(ui_payload_get<UiRequestPayload>(m).argument);
        if (m.kind == UI_IN_LOG_LINE) texts.push_back(std::stoi(ui_payload_get<LogRecord>(m).text));
    }
    EXPECT_EQ(requests, (std::vector<int>{0, 50000, 100000, 150000}));
    ASSERT_GE(texts.size(), size_t(UI_INPUT_LOG_LINES_HELD));
    EXPECT_EQ(texts.back(), lines - 1);
    // The last text is 199999 and each is one above its predecessor, so the lines kept are an
    // unbroken run of the newest.
    for (size_t i = 1; i < texts.size(); ++i) {
        ASSERT_EQ(texts[i], texts[i - 1] + 1) << i;  // the newest, in order
    }
    message_log_free(&log);
}

TEST(LogRecordMake, CutsSenderAndText) {
    // The sender keeps 19 characters and the text 255, each followed by a zero. The timestamp is
    // filled in by the call, as no argument supplies it.
    LogRecord record = log_record_make(1, std::string(30, 's').c_str(), std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(record.sender), std::string(19, 's'));
    EXPECT_EQ(std::string(record.text), std::string(255, 'x'));
    EXPECT_EQ(record.level, 1);
    EXPECT_GT(record.timestamp, 0u);
}

std::vector<std::pair<std::string, bool>> g_notified;
// Stores a copy of the text, so the later comparison does not depend on how long the caller's
// pointer stays valid.
void record_notify(const char* text, bool error) { g_notified.emplace_back(text, error); }

// Captures what a piece of code writes to standard error.
template <typename F>
std::string capture_stderr(F&& body) {
    FILE* f = std::tmpfile();
    // Text still buffered from before must go to the real standard error, or it would end up in
    // the capture.
    std::fflush(stderr);
    int saved = dup(fileno(stderr));
    // Swaps the descriptor, not the stream, so direct writes to it are caught as well as those
    // through stderr.
    dup2(fileno(f), fileno(stderr));
    body();
    // Flushed before the old descriptor returns; otherwise buffered output of the body would miss
    // the file.
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    // The duplicated descriptor shares its file offset with f, which therefore stands at the end
    // of what was written.
    std::rewind(f);
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

size_t occurrences(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

class ConsoleChannels : public UiQueues {
protected:
    void SetUp() override {
        // The queues start first because lines added to the console log are posted to the input
        // queue. TearDown goes in the opposite order.
        UiQueues::SetUp();
        ASSERT_EQ(log_init(), 0);
        ASSERT_EQ(console_log_start(), 0);
        console_output_set(nullptr);
        g_notified.clear();
    }
    void TearDown() override {
        console_notify_set(nullptr);
        console_log_stop();
        log_free();
        UiQueues::TearDown();
    }
};

TEST_F(ConsoleChannels, EachChannelAddsARecordOfItsLevel) {
    console_notify_set(record_notify);
    struct Case {
        void (*channel)(const char*, ...);
        int level;
        bool notify;
    };
    const Case cases[] = {
        {console_info, 0, false},
        {console_error, 1, false},
        {console_info_notify, 0, true},
        {console_error_notify, 1, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) cases[i].channel("line %zu", i);
    console_info("%s", std::string(400, 'x').c_str());

    MessageLog* log = console_log();
    // Four lines from the table and the long one, which is cut to 255 characters like any record.
    ASSERT_EQ(message_log_count(*log), 5);
    std::vector<UiMessage> posted = drain_input();
    ASSERT_EQ(posted.size(), 5u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const LogRecord* record = message_log_at(*log, static_cast<int>(i));
        EXPECT_EQ(record->level, cases[i].level);
        EXPECT_EQ(std::string(record->text), "line " + std::to_string(i));
        EXPECT_STREQ(record->sender, "");
        EXPECT_EQ(posted[i].kind, UI_IN_LOG_LINE);
        EXPECT_EQ(posted[i].panel, MESSAGE_LOG_CONSOLE);
        EXPECT_EQ(posted[i].window, MESSAGE_LOG_WINDOW);
    }
    EXPECT_EQ(std::string(message_log_at(*log, 4)->text), std::string(255, 'x'));
    // Just the two notify channels reach the hook, and its error argument agrees with the record's
    // level.
    EXPECT_EQ(g_notified, (std::vector<std::pair<std::string, bool>>{{"line 2", false}, {"line 3", true}}));

    // Without a notification hook the notify channels are plain lines.
    console_notify_set(nullptr);
    console_error_notify("quiet");
    // The line is still logged as the sixth record, while the hook's count stays at two.
    EXPECT_EQ(message_log_count(*log), 6);
    EXPECT_EQ(g_notified.size(), 2u);
}

TEST_F(ConsoleChannels, StderrChannelReachesStandardErrorOnce) {
    // With the sinks in place an ordinary console_error reaches standard error as well. The stderr
    // channel must not add a second copy of its line, hence the exact counts below.
    ASSERT_EQ(log_add_console_sinks(), 0);
    std::string err = capture_stderr([] {
        console_error_stderr("missing resolution after %s", "-r");
        console_error("plain error");
    });
    EXPECT_EQ(occurrences(err, "missing resolution after -r"), 1u) << err;
    EXPECT_NE(err.find("missing resolution after -r\n"), std::string::npos);
    EXPECT_EQ(occurrences(err, "plain error"), 1u) << err;
    // Both lines are in the console log too, where the text has no newline; that is added just for
    // standard error.
    ASSERT_EQ(message_log_count(*console_log()), 2);
    EXPECT_EQ(message_log_at(*console_log(), 0)->level, 1);
    EXPECT_STREQ(message_log_at(*console_log(), 0)->text, "missing resolution after -r");
}

}  // namespace
