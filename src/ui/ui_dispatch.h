// The per-frame input dispatch of the program: the events and key maps of
// platform/input_dispatch.h, then every message the panels left on the UI
// output queue (console lines to run, chat lines, focus requests, the key
// capture of the controls panel).
#pragma once
#include "base/errors.h"
#include "base/ui_queue.h"

struct AppEvent;
struct Csys;

[[nodiscard]] ErrorCode ui_dispatch(bool poll_events, const AppEvent* event, float frame_time);
// One UI output message, run in the interpreter.
void ui_handle_output(Csys* cs, const UiMessage& message);
// Pops and handles every UI output message.
void ui_drain_output(Csys* cs);
