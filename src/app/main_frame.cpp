// One frame of the main loop: pacing, input and UI dispatch, game update,
// network update, then (in front only) drawing, the frame dump and the swap.
#include <algorithm>

#include "base/app_state.h"
#include "base/clock.h"
#include "app/main_entry.h"
#include "app/redraw.h"
#include "base/ui_queue.h"
#include "console/config.h"
#include "net/net.h"
#include "platform/window_program.h"
#include "render/renderer.h"
#include "ui/ui_dispatch.h"

namespace {

// The frame rate while the window is in the background.
constexpr int BACKGROUND_RATE = 10;

RedrawState redraw;

// Whether this frame draws (app/redraw.h): a still menu is drawn again only
// when something changed, while the timers that follow a change run, and
// once a second.
bool frame_draws() {
    const StartSettings& start = entry_app()->start;
    if (app_test_mode(start) || start.dump_frames || app_constfps_on(start)) return true;
    const Window* window = window_program();
    const CvarValues* cvars = entry_console() ? &entry_console()->cvars : nullptr;
    RedrawInput in;
    in.now = double(entry_clock()->now.raw) / 4294967296.0;
    in.events = window ? window_events_seen(window) : 0;
    in.ui_messages = !ui_input_queue().empty();
    in.scene_moves = !entry_menu_over_still_run() || net_state(entry_online()) != NET_STATE_DISCONNECTED;
    in.hold = 0.5 + (cvars ? std::max({cvars->ui_notifytime, cvars->ui_contime, cvars->ui_searchtime}) : 10.0f);
    return redraw_needed(redraw, in);
}

}  // namespace

ErrorCode frame_step(bool poll_events, const AppEvent* event) {
    bool background = app_in_background(*entry_app());
    FrameClock* clock = entry_clock();
    if (pace_frame(clock, background ? BACKGROUND_RATE : 0) > 0) return ERR_GENERAL;
    if (ui_dispatch(poll_events, event, clock->frame_time) > 0) return ERR_GENERAL;
    if (entry_game_update() > 0) return ERR_GENERAL;
    net_update(entry_online(), clock->frame_time);
    entry_audio_update();
    if (background || !frame_draws()) return ERR_OK;
    // The scene, overlays and user interface; with -d the frame goes to
    // standard output as bottom-up RGB rows before the swap.
    if (render_frame() > 0) return ERR_GENERAL;
    if (entry_app()->start.dump_frames && frame_dump() > 0) return ERR_GENERAL;
    if (Window* window = window_program()) window_swap(window);
    return ERR_OK;
}
