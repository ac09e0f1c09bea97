// The typing side of the console and chat panels. The console keeps the
// last 64 lines entered; up and down walk through them (newest first) into
// the input field. Return runs the line as console text and gives the
// keyboard back to the game; returnalt does the same unless `ui_altsend` is
// on, when the console keeps the focus for the next line. The chat panel
// hands its line to the chat sender the same way and keeps no history.
//
// Tab completes the line's last word (console/complete.h); when it can add
// nothing more and several names fit, the next Tab lists them in the
// console.
#pragma once
#include "base/queue.h"
#include "console/complete.h"
#include "ui/dialog_model.h"

constexpr int CONSOLE_HISTORY_LINES = 64;
constexpr int CONSOLE_LINE_SIZE = 256;

struct ConsoleHistoryLine {
    char text[CONSOLE_LINE_SIZE];
};

struct ConsoleInput {
    Queue<ConsoleHistoryLine> history;  // oldest first
    int position = -1;  // history entry in the field, counted from the newest; -1 not browsing
    DialogField field;
    bool follow_end = false;  // the log view should jump to its end
    const CompleteSource* completer = nullptr;  // null: Tab does nothing
    int list_width = 60;  // characters a line of listed names may take
    // The field as the last Tab left it, when a further Tab lists the names.
    char tab_line[CONSOLE_LINE_SIZE] = {};
    bool tab_pending = false;
};
// At most this many lines list the names of one Tab.
constexpr int CONSOLE_LIST_LINES = 12;

[[nodiscard]] ErrorCode console_input_init(ConsoleInput& input);
void console_input_free(ConsoleInput& input);
int console_history_count(const ConsoleInput& input);
// Entry n counted from the newest (0).
const char* console_history_entry(const ConsoleInput& input, int n);
void console_input_type(ConsoleInput& input, const char* text);
// Return, returnalt, cancel, the history keys, activation and the field
// editing; scrolling is the log view's.
PanelAnswer console_input_event(ConsoleInput& input, int event, bool alt_send, const PanelOut& out);

struct ChatInput {
    DialogField field;
    bool follow_end = false;
};

void chat_input_init(ChatInput& input);
PanelAnswer chat_input_event(ChatInput& input, int event, bool alt_send, const PanelOut& out);
