// The console and chat panels of the chat window (WND_CHAT): the console message log (or the
// chat log) with a time column, and an input field under it. Typing and
// history are console_model.h's; this shows the log, follows its end while
// the view is at the end, and scrolls it.
#pragma once
#include "console/complete.h"
#include "ui/panel.h"

// Setup: log, the message log each shows.
const PanelFamily* panel_console_family();
const PanelFamily* panel_chat_family();
// Where Tab finds its names (null: Tab does nothing); console panels made
// later take it.
void panel_console_set_completer(const CompleteSource* source);
