/*
 * Runs one frame of input, then empties the queue of messages left by the panels, using the
 * interpreter of the console in the dispatch state. A typed line is executed as a command or
 * handed to the network hook, depending on its kind and on a leading slash. Requests either switch
 * the key capture or are posted back to the window and panel named in the message.
 */
#include "ui/ui_dispatch.h"

#include "base/console_out.h"
#include "console/config.h"
#include "console/csys.h"
#include "platform/input_dispatch.h"
#include "ui/ui_net.h"

namespace {

constexpr const char* MAIN_CHANNEL = "#main";

// A chat line starting with "/" is a command; its answers show as
// notifications, since the chat panel may be all the user is looking at.
void run_chat_command(Csys* cs, const char* command) {
    // The printers are swapped just for this command and put back after it; otherwise later
    // console output would keep showing as notifications.
    CsysPrintFn print = cs->print;
    CsysPrintFn error = cs->error;
    csys_set_print(cs, console_info_notify);
    csys_set_error(cs, console_error_notify);
    csys_execute(cs, command, false, CSYS_SOURCE_NORMAL);
    csys_set_print(cs, print);
    csys_set_error(cs, error);
}

}  // namespace

void ui_handle_output(Csys* cs, const UiMessage& message) {
    switch (message.kind) {
    case UI_OUT_CHAT_LINE: {
        UiLinePayload line = ui_payload_get<UiLinePayload>(message);
        // The payload is a local copy, and ending it here bounds the string even when the sender
        // filled the whole buffer.
        line.line[UI_LINE_SIZE - 1] = '\0';
        if (line.line[0] == '\0') return;
        if (line.line[0] == '/') {
            run_chat_command(cs, line.line + 1);
        } else {
            ui_net_say(line.line, MAIN_CHANNEL);
        }
        return;
    }
    case UI_OUT_CONSOLE_LINE: {
        UiLinePayload line = ui_payload_get<UiLinePayload>(message);
        line.line[UI_LINE_SIZE - 1] = '\0';
        if (line.line[0] == '\0') return;
        // The slash is optional in the console, so "/quit" and "quit" run the same text.
        const char* text = line.line[0] == '/' ? line.line + 1 : line.line;
        csys_execute(cs, text, line.flag != 0, CSYS_SOURCE_NORMAL);
        return;
    }
    case UI_OUT_REQUEST: {
        UiRequestPayload request = ui_payload_get<UiRequestPayload>(message);
        if (request.code == UI_REQ_KEY_CAPTURE) {
            dispatch_set_key_capture(request.argument == 1);
        } else if (request.code == UI_REQ_FOCUS) {
            ui_post_request(message.window, message.panel, UI_REQ_FOCUS);
        }
        return;
    }
    default: ui_message_discard(message); return;
    }
}

void ui_drain_output(Csys* cs) {
    UiMessage message;
    while (ui_output_pop(&message)) ui_handle_output(cs, message);
}

ErrorCode ui_dispatch(bool poll_events, const AppEvent* event, float frame_time) {
    TRY(dispatch_frame(poll_events, event, frame_time));
    const DispatchState& state = dispatch_state();
    // Without a console there is no interpreter to run lines in, so the queue is left as it is.
    if (state.console) ui_drain_output(&state.console->csys);
    return ERR_OK;
}
