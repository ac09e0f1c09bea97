/*
 * Drives the input lines of the console and the chat: each event edits the line, sends it or
 * clears it, and the answer says whether the panel keeps the focus. Console lines go to panel_run
 * and into a history that Up and Down walk through, while chat lines go to the chat_line callback
 * and are not remembered. console_input_init must run before the first event, as it sets up both
 * the field and the history. Sending a line also raises follow_end.
 */
#include "ui/console_model.h"

#include <cstring>

#include "base/console_out.h"
#include "base/log.h"
#include "base/strings.h"

namespace {

// Room is made before the push, so the history stays within CONSOLE_HISTORY_LINES. A failed push
// is only logged, and the line still runs.
void remember(ConsoleInput& input, const char* line) {
    if (console_history_count(input) >= CONSOLE_HISTORY_LINES) input.history.drop();
    ConsoleHistoryLine entry{};
    copy_bounded(entry.text, line);
    if (input.history.push(entry) > 0) log_error("memory");
}

// The answer after a line was sent: the focus goes back to the game unless
// returnalt and `ui_altsend` keep it.
PanelAnswer sent_answer(int event, bool alt_send) {
    return event == PANEL_EV_RETURNALT && alt_send ? PANEL_STAY : PANEL_RELEASE_FOCUS;
}

// Tab: the completed line, or, when it stays as the last Tab left it and
// several names fit, the names in the console.
void complete(ConsoleInput& input) {
    // Without a completer Tab does nothing.
    if (!input.completer) return;
    Completion done = console_complete(input.field.text, *input.completer);
    bool again = input.tab_pending && std::strcmp(input.tab_line, input.field.text) == 0;
    if (done.line != input.field.text) {
        dialog_field_set(input.field, done.line.c_str());
    } else if (again && done.candidates.size() > 1) {
        for (const std::string& line : completion_lines(done.candidates, size_t(input.list_width), CONSOLE_LIST_LINES))
            console_info("%s", line.c_str());
        input.follow_end = true;
    }
    // Taken from the field after its update, so the next Tab compares with what is really there.
    // If the line was edited to something else in between, that Tab completes afresh and prints no
    // list.
    copy_bounded(input.tab_line, input.field.text);
    input.tab_pending = done.candidates.size() > 1 || done.line != input.field.text;
}

}  // namespace

ErrorCode console_input_init(ConsoleInput& input) {
    // -1 stands for the line being typed and 0 for the newest history entry; higher positions are
    // older.
    input.position = -1;
    input.follow_end = false;
    dialog_field_setup(input.field, CONSOLE_LINE_SIZE - 1, nullptr);
    return input.history.init(CONSOLE_HISTORY_LINES);
}

void console_input_free(ConsoleInput& input) { input.history.free(); }

int console_history_count(const ConsoleInput& input) { return int(input.history.size()); }

// n counts back from the newest: with five lines, 0 reads index 4 and 4 reads index 0. Any other n
// gives an empty string.
const char* console_history_entry(const ConsoleInput& input, int n) {
    int count = console_history_count(input);
    if (n < 0 || n >= count) return "";
    return input.history[count - 1 - n].text;
}

void console_input_type(ConsoleInput& input, const char* text) { dialog_field_insert(input.field, text); }

PanelAnswer console_input_event(ConsoleInput& input, int event, bool alt_send, const PanelOut& out) {
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            // An empty line is neither run nor remembered: plain Return leaves the console and the
            // alternative one stays, whatever alt_send says.
            if (input.field.text[0] == '\0') return event == PANEL_EV_RETURN ? PANEL_RELEASE_FOCUS : PANEL_STAY;
            // Both calls read the field's own buffer, so it is emptied only after them.
            remember(input, input.field.text);
            panel_run(out, input.field.text);
            input.position = -1;
            input.field.text[0] = '\0';
            input.follow_end = true;
            return sent_answer(event, alt_send);
        case PANEL_EV_SELECTUP:
            // Stops at the oldest line: with two lines the position goes from -1 to 0 to 1 and
            // stays there. Text typed before the first Up is overwritten, not saved.
            if (input.position + 1 < console_history_count(input)) {
                input.position++;
                dialog_field_set(input.field, console_history_entry(input, input.position));
            }
            return PANEL_STAY;
        case PANEL_EV_SELECTDN:
            if (input.position > 0) {
                input.position--;
                dialog_field_set(input.field, console_history_entry(input, input.position));
            } else if (input.position == 0) {
                // Down from the newest entry returns to an empty line.
                input.position = -1;
                input.field.text[0] = '\0';
            }
            return PANEL_STAY;
        case PANEL_EV_CANCEL:
            input.position = -1;
            input.field.text[0] = '\0';
            input.follow_end = true;
            return PANEL_RELEASE_FOCUS;
        case PANEL_EV_DEACTIVATED:
            input.field.text[0] = '\0';
            input.follow_end = true;
            return PANEL_STAY;
        case PANEL_EV_ACTIVATED: input.field.text[0] = '\0'; return PANEL_STAY;
        case PANEL_EV_COMPLETE: complete(input); return PANEL_STAY;
        default: dialog_field_edit(input.field, event, out); return PANEL_STAY;
    }
}

void chat_input_init(ChatInput& input) {
    dialog_field_setup(input.field, CONSOLE_LINE_SIZE - 1, nullptr);
    input.follow_end = false;
}

// There is no history here, so Up and Down go to the field's editing like other events.
PanelAnswer chat_input_event(ChatInput& input, int event, bool alt_send, const PanelOut& out) {
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            if (input.field.text[0] == '\0') return event == PANEL_EV_RETURN ? PANEL_RELEASE_FOCUS : PANEL_STAY;
            // Without a callback the line goes nowhere, but the field is still emptied and the
            // answer is the same.
            if (out.chat_line) out.chat_line(out.user, input.field.text);
            input.field.text[0] = '\0';
            input.follow_end = true;
            return sent_answer(event, alt_send);
        case PANEL_EV_CANCEL: input.field.text[0] = '\0'; return PANEL_RELEASE_FOCUS;
        default: dialog_field_edit(input.field, event, out); return PANEL_STAY;
    }
}
