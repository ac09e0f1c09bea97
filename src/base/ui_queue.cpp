#include "base/ui_queue.h"

#include <algorithm>

#include "base/log.h"

namespace {

constexpr uint64_t INITIAL_CAPACITY = 8;

Queue<UiMessage> g_input;
Queue<UiMessage> g_output;
int64_t g_compact_at = UI_INPUT_LOG_LINES_HELD * 2;  // input count that triggers a compaction

// Drops the oldest log lines of the input queue until at most
// UI_INPUT_LOG_LINES_HELD are left; every other message keeps its place.
// Log lines carry no owned data, so dropping one releases nothing.
void compact_log_lines(Queue<UiMessage>* queue) {
    const int64_t count = queue->size();
    int64_t lines = 0;
    for (int64_t i = 0; i < count; ++i) lines += (*queue)[i].kind == UI_IN_LOG_LINE;
    int64_t drop = lines - UI_INPUT_LOG_LINES_HELD;
    if (drop <= 0) return;
    // Kept messages move towards the oldest end in order; the queue then
    // ends after the last one kept.
    int64_t kept = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (drop > 0 && (*queue)[i].kind == UI_IN_LOG_LINE) {
            --drop;
            continue;
        }
        if (kept != i) (*queue)[kept] = (*queue)[i];
        ++kept;
    }
    RingQueue& raw = queue->raw;
    if (kept == 0) {
        raw.head = 0;
        raw.tail = -1;
    } else {
        raw.tail = (raw.head + kept - 1) & (raw.capacity - 1);
    }
}

// Tools and tests without the queues drop messages quietly; the program has
// them from its first start-up steps to the end of the process.
bool push(Queue<UiMessage>* queue, const UiMessage& message, const char* failure) {
    if (!queue->ready()) return false;
    if (queue->push(message) <= 0) return true;
    log_error("%s", failure);
    return false;
}

bool pop(Queue<UiMessage>* queue, UiMessage* message) { return queue->ready() && queue->pop(message); }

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

ErrorCode ui_input_start() { return g_input.init(INITIAL_CAPACITY); }
void ui_input_stop() {
    UiMessage message;
    while (pop(&g_input, &message)) ui_message_discard(message);
    g_input.free();
    g_input = Queue<UiMessage>{};
}
ErrorCode ui_output_start() { return g_output.init(INITIAL_CAPACITY); }
void ui_output_stop() {
    g_output.free();
    g_output = Queue<UiMessage>{};
}
const Queue<UiMessage>& ui_input_queue() { return g_input; }
const Queue<UiMessage>& ui_output_queue() { return g_output; }

bool ui_post(const UiMessage& message) {
    // Until the user interface drains the queue (before its window exists,
    // or while a huge config runs) console lines would pile up without end;
    // the panel shows only the last ones anyway. The trigger moves up with
    // the other messages so a compaction stays rare.
    if (message.kind == UI_IN_LOG_LINE && g_input.ready()) {
        const int64_t count = g_input.size();
        if (count < UI_INPUT_LOG_LINES_HELD * 2) {
            g_compact_at = UI_INPUT_LOG_LINES_HELD * 2;
        } else if (count >= g_compact_at) {
            compact_log_lines(&g_input);
            g_compact_at = std::max<int64_t>(UI_INPUT_LOG_LINES_HELD * 2, g_input.size() * 2);
        }
    }
    return push(&g_input, message, "failed to push ui input queue");
}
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
