// One frame of the main loop: pacing, input and UI dispatch, game update,
// network update, then (in front only) drawing, the frame dump and the swap.
#include "base/app_state.h"
#include "base/clock.h"
#include "app/main_entry.h"
#include "console/config.h"
#include "net/net.h"
#include "platform/window_program.h"
#include "render/renderer.h"
#include "ui/ui_dispatch.h"

namespace {

// The frame rate while the window is in the background.
constexpr int BACKGROUND_RATE = 10;

}  // namespace

ErrorCode frame_step(bool poll_events, const AppEvent* event) {
    bool background = app_in_background();
    if (pace_frame(background ? BACKGROUND_RATE : 0) > 0) return ERR_GENERAL;
    if (ui_dispatch(poll_events, event, frame_clock.frame_time) > 0) return ERR_GENERAL;
    if (entry_game_update() > 0) return ERR_GENERAL;
    net_update(entry_online(), frame_clock.frame_time);
    entry_audio_update();
    if (background) return ERR_OK;
    // The scene, overlays and user interface; with -d the frame goes to
    // standard output as bottom-up RGB rows before the swap.
    if (render_frame() > 0) return ERR_GENERAL;
    if (app_start.dump_frames && frame_dump() > 0) return ERR_GENERAL;
    if (Window* window = window_program()) window_swap(window);
    return ERR_OK;
}
