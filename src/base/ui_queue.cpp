/*
 * Holds the program's two message queues and builds, posts and takes the fixed-size messages that
 * pass through them. The posting helpers fill in a UiMessage and hand it to push, which copies it
 * into the input or output ring; the pop functions copy it out again. Each queue has to be started
 * before use, and until then posting and popping just return false. Data messages also carry
 * ownership of a pointer, so a failed post and the stopping of the input queue both release what
 * was not delivered.
 */
#include "base/ui_queue.h"

#include <algorithm>

#include "base/log.h"

namespace {

constexpr uint64_t INITIAL_CAPACITY = 8;

RingQueue g_input;
RingQueue g_output;

// The element size is checked too, because push and pop work on whole UiMessage records.
bool started(const RingQueue& queue) {
    return queue.data != nullptr && queue.element_size == sizeof(UiMessage);
}

// Tools and tests without the queues drop messages quietly; the program has
// them from its first start-up steps to the end of the process.
bool push(RingQueue* queue, const UiMessage& message, const char* failure) {
    if (!started(*queue)) return false;
    // A result above zero is a failure; zero or less means the message was queued.
    if (ringqueue_push(queue, &message) <= 0) return true;
    log_error("%s", failure);
    return false;
}

bool pop(RingQueue* queue, UiMessage* message) {
    if (!started(*queue) || ringqueue_empty(*queue)) return false;
    ringqueue_pop_copy(queue, message);
    return true;
}

// size must be at least 1, since size - 1 would wrap at 0. Null text gives an empty string, and 40
// characters into 32 bytes keep 31.
void copy_text(char* destination, size_t size, const char* text) {
    size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    if (n) std::memcpy(destination, text, n);
    destination[n] = '\0';
}

// Gives the room for text by kind, so the cut falls where the receiver's field ends. Other kinds
// may use the whole payload.
size_t text_size_of(int kind) {
    switch (kind) {
        case UI_IN_TEXT: return UI_TEXT_SIZE;
        case UI_IN_FOCUS_NAME: return UI_NAME_SIZE;
        case UI_IN_TITLE: return UI_TITLE_SIZE;
        default: return UI_PAYLOAD_SIZE;
    }
}

}  // namespace

UiMessage ui_message(int window, int panel, int kind) {
    UiMessage message;
    message.window = window;
    message.panel = panel;
    message.kind = kind;
    return message;
}

UiMessage ui_request(int window, int panel, int code, int argument) {
    UiMessage message = ui_message(window, panel, UI_IN_REQUEST);
    ui_payload_set(&message, UiRequestPayload{code, argument});
    return message;
}

ErrorCode ui_input_start() { return ringqueue_init(&g_input, sizeof(UiMessage), INITIAL_CAPACITY, nullptr); }
void ui_input_stop() {
    // Messages still waiting may own data, so they are drained before the ring is freed; otherwise
    // their release functions would not run.
    UiMessage message;
    while (pop(&g_input, &message)) ui_message_discard(message);
    ringqueue_free(&g_input);
    g_input = RingQueue{};
}
ErrorCode ui_output_start() { return ringqueue_init(&g_output, sizeof(UiMessage), INITIAL_CAPACITY, nullptr); }
// The output kinds carry requests and text lines by value, so there is nothing to release first.
void ui_output_stop() {
    ringqueue_free(&g_output);
    g_output = RingQueue{};
}
RingQueue* ui_input_queue() { return &g_input; }
RingQueue* ui_output_queue() { return &g_output; }

bool ui_post(const UiMessage& message) { return push(&g_input, message, "failed to push ui input queue"); }
bool ui_post_output(const UiMessage& message) {
    return push(&g_output, message, "failed to push ui output queue");
}
bool ui_post_request(int window, int panel, int code, int argument) {
    return ui_post(ui_request(window, panel, code, argument));
}
bool ui_post_output_request(int window, int panel, int code, int argument) {
    return ui_post_output(ui_request(window, panel, code, argument));
}

bool ui_post_text(int window, int panel, int kind, const char* text) {
    UiMessage message = ui_message(window, panel, kind);
    copy_text(reinterpret_cast<char*>(message.payload), text_size_of(kind), text);
    return ui_post(message);
}

bool ui_post_console_line(const char* line, bool quiet) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_OUT_CONSOLE_LINE);
    // Zeroed first because the whole struct is copied into the message, including the bytes behind
    // a short line.
    UiLinePayload payload{};
    payload.flag = quiet ? 1 : 0;
    copy_text(payload.line, sizeof payload.line, line);
    ui_payload_set(&message, payload);
    return ui_post_output(message);
}

bool ui_post_chat_line(const char* line) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_OUT_CHAT_LINE);
    UiLinePayload payload{};
    copy_text(payload.line, sizeof payload.line, line);
    ui_payload_set(&message, payload);
    return ui_post_output(message);
}

// Takes over data whatever the result: after false it has already been released, so the caller
// must not touch or free it.
bool ui_post_data(int window, int panel, void* data, void (*release)(void*)) {
    UiMessage message = ui_message(window, panel, UI_IN_DATA);
    ui_payload_set(&message, UiDataPayload{data, release});
    if (ui_post(message)) return true;
    ui_message_discard(message);
    return false;
}

void ui_message_discard(const UiMessage& message) {
    // Other kinds hold plain values, and reading their payload as a pointer pair would call a
    // garbage address.
    if (message.kind != UI_IN_DATA) return;
    UiDataPayload payload = ui_payload_get<UiDataPayload>(message);
    if (payload.release && payload.data) payload.release(payload.data);
}

bool ui_input_pop(UiMessage* message) { return pop(&g_input, message); }
bool ui_output_pop(UiMessage* message) { return pop(&g_output, message); }
