// Whether a frame draws. A menu over a run that stands still shows the same
// picture frame after frame; drawing it again costs a core or more with a
// software renderer for nothing. A frame draws when something may have
// changed: a window-system event (a key, the pointer, an expose), a message
// for the interface, a scene that moves (a run, a replay, players online),
// or while the timers that follow a change run (a notification, console
// lines fading, a list's search text); and once a second anyway, for what
// changes with the clock alone (ages in the online tables).
#pragma once
#include <cstdint>

constexpr double REDRAW_HEARTBEAT_SECONDS = 1.0;

struct RedrawState {
    uint64_t events = 0;       // window-system events seen at the last frame
    double last_change = -1e9;
    double last_draw = -1e9;
};

struct RedrawInput {
    double now = 0;            // seconds
    uint64_t events = 0;       // window-system events seen so far
    bool ui_messages = false;  // the interface has messages to handle
    bool scene_moves = false;
    double hold = 0;           // seconds a change keeps the frames coming
};

bool redraw_needed(RedrawState& state, const RedrawInput& input);
