// The two UI queues: the input queue carries requests and data from the
// program to the windows and their panels, the output queue carries what the
// panels want done (console lines, focus and key-capture requests) back to
// the program. Both hold fixed-size messages, so posting copies a record and
// allocates only when a queue grows. Everything runs on the main thread.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/errors.h"
#include "base/queue.h"

constexpr int UI_PAYLOAD_SIZE = 336;
constexpr int UI_ANY = -1;  // window or panel: whatever has the focus, or global

struct UiMessage {
    int window = UI_ANY;
    int panel = UI_ANY;
    int kind = 0;
    int reserved = 0;
    alignas(8) unsigned char payload[UI_PAYLOAD_SIZE] = {};
};
static_assert(sizeof(UiMessage) == 352);

// Kinds of the input queue (program -> user interface).
enum : int {
    UI_IN_REQUEST = 0,        // UiRequestPayload
    UI_IN_LOG_LINE = 1,       // window = flag, panel = log id, LogRecord at offset 0
    UI_IN_TEXT = 2,           // 32 bytes of typed text, 8-bit character set
    UI_IN_CREATE_WINDOW = 5,  // UiCreateWindowPayload
    UI_IN_CREATE_PANEL = 6,   // UiCreatePanelPayload (ui/panel.h)
    UI_IN_TITLE = 7,          // 128 bytes of title text for (window, panel)
    UI_IN_SCREEN_SIZE = 8,    // two ints: drawable width and height
    UI_IN_WINDOW_SIZE = 9,    // UiWindowRectPayload: window, width, height
    UI_IN_WINDOW_POS = 10,    // UiWindowRectPayload: window, x, y
    UI_IN_DATA = 11,          // UiDataPayload, owned by the receiver
    UI_IN_CAPTURED_KEY = 12,  // UiCapturedKeyPayload
    UI_IN_FOCUS_NAME = 13,    // 32 bytes: the name of the panel to focus
    UI_IN_PICK_RESULT = 14,   // UiLinePayload: flag 1 the pick failed, line why
};

// Kinds of the output queue (user interface -> program).
enum : int {
    UI_OUT_REQUEST = 0,       // UiRequestPayload: UI_REQ_FOCUS or UI_REQ_KEY_CAPTURE
    UI_OUT_CONSOLE_LINE = 3,  // UiLinePayload: quiet flag, console line to execute
    UI_OUT_CHAT_LINE = 4,     // UiLinePayload: chat line typed in the chat panel
};

// Request codes of kind 0.
enum : int {
    UI_REQ_CANCEL = 1,
    UI_REQ_RETURN = 2,
    UI_REQ_RETURNALT = 3,
    UI_REQ_BACKSPACE = 4,
    UI_REQ_SELECT_ROW = 5,     // argument: row
    UI_REQ_SELECT_UP = 6,      // argument: count
    UI_REQ_SELECT_DOWN = 7,    // argument: count
    UI_REQ_SCROLL_UP = 8,      // argument: count or UI_SCROLL_PAGE
    UI_REQ_SCROLL_DOWN = 9,    // argument: count or UI_SCROLL_PAGE
    UI_REQ_FOCUS = 10,         // (window, panel); panel -1: the window's current one.
                               // To a panel: it became current.
    UI_REQ_DEACTIVATED = 11,   // to a panel: it is no longer current
    UI_REQ_TAB_NEXT = 12,
    UI_REQ_TAB_PREV = 13,
    UI_REQ_RELAYOUT = 14,      // fonts or colours changed
    UI_REQ_REFRESH = 15,       // (window, panel); -1 for the focused one
    UI_REQ_SHOW_WINDOW = 16,   // argument: 1 show, 0 hide
    UI_REQ_TOGGLE_PANEL = 17,
    UI_REQ_WINDOW_FOCUS = 18,  // to a panel: argument 1 its window lost the focus, 0 gained it
    UI_REQ_DELETE = 19,
    UI_REQ_COPY = 20,
    UI_REQ_CUT = 21,
    UI_REQ_PASTE = 22,
    UI_REQ_KEY_CAPTURE = 23,   // output only; argument: 1 on, 0 off
    UI_REQ_GHOST = 24,         // the replay list: the selected replay rides as one more ghost
    UI_REQ_COMPLETE = 25,      // Tab: complete the word the input line ends with
    UI_REQ_HIDE_WINDOW = 26,   // hides the window; focused, it gives the keys up too
};
constexpr int UI_SCROLL_PAGE = -1;

constexpr int UI_TEXT_SIZE = 32;
constexpr int UI_NAME_SIZE = 32;
constexpr int UI_TITLE_SIZE = 128;
constexpr int UI_LINE_SIZE = 256;

struct UiRequestPayload {
    int code;
    int argument;
};
struct UiCreateWindowPayload {
    int window;
    int one_a;  // both 1, as every creator sends them
    int one_b;
    unsigned char flags;
};
struct UiSizePayload {
    int width;
    int height;
};
struct UiWindowRectPayload {
    int window;
    int a;  // width or x
    int b;  // height or y
};
// Data handed to a panel. The receiver owns it and frees it with `release`;
// a message that reaches no panel is released by whoever drops it.
struct UiDataPayload {
    void* data;
    void (*release)(void* data);
};
struct UiCapturedKeyPayload {
    int scancode;
    int modifiers;
    int pressed;  // 1 press, 0 release
};
struct UiLinePayload {
    int flag;  // console line: quiet; chat line: unused
    char line[UI_LINE_SIZE];
};

template <typename T>
void ui_payload_set(UiMessage* message, const T& value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= UI_PAYLOAD_SIZE);
    std::memcpy(message->payload, &value, sizeof value);
}
template <typename T>
T ui_payload_get(const UiMessage& message) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= UI_PAYLOAD_SIZE);
    T value;
    std::memcpy(&value, message.payload, sizeof value);
    return value;
}

UiMessage ui_message(int window, int panel, int kind);
UiMessage ui_request(int window, int panel, int code, int argument = 0);

// Console log lines the input queue holds at most once it has grown past
// twice as many messages: older ones are dropped first.
constexpr int64_t UI_INPUT_LOG_LINES_HELD = 1024;

// Start-up and shut-down of each queue (initial capacity 8, growing as
// needed; log lines bounded as above). A message posted to a queue that is not started (tools,
// tests) is dropped without a word.
[[nodiscard]] ErrorCode ui_input_start();
void ui_input_stop();
[[nodiscard]] ErrorCode ui_output_start();
void ui_output_stop();
// The queues themselves, to look at (empty until started).
const Queue<UiMessage>& ui_input_queue();
const Queue<UiMessage>& ui_output_queue();

// A failed push logs "failed to push ui input queue" (or output) and the
// message is lost; the result says whether it was queued.
bool ui_post(const UiMessage& message);
bool ui_post_output(const UiMessage& message);
bool ui_post_request(int window, int panel, int code, int argument = 0);
bool ui_post_output_request(int window, int panel, int code, int argument = 0);
// Text messages (title, typed text, focus by name, console and chat lines)
// copy the text, cut to fit with a terminating zero.
bool ui_post_text(int window, int panel, int kind, const char* text);
bool ui_post_console_line(const char* line, bool quiet);
bool ui_post_chat_line(const char* line);
// Hands `data` to (window, panel); when it cannot be queued it is released.
bool ui_post_data(int window, int panel, void* data, void (*release)(void*));
// Releases the data a dropped data message carries.
void ui_message_discard(const UiMessage& message);

bool ui_input_pop(UiMessage* message);
bool ui_output_pop(UiMessage* message);
