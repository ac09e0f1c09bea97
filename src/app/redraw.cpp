/*
 * Decides from times kept in the caller's state; last_draw moves only when a frame draws, so the
 * heartbeat counts from the last picture.
 */
#include "app/redraw.h"

bool redraw_needed(RedrawState& state, const RedrawInput& input) {
    const bool changed = input.events != state.events || input.ui_messages || input.scene_moves;
    state.events = input.events;
    if (changed) state.last_change = input.now;
    const bool draw = input.now - state.last_change <= input.hold ||
                      input.now - state.last_draw >= REDRAW_HEARTBEAT_SECONDS;
    if (draw) state.last_draw = input.now;
    return draw;
}
