// The local times in the program: the store row of the start-up table, what
// a finished run does (its time stored, a new personal best's replay kept,
// the lists and tables told), and the own best the timer shows offline.
#include <cstdio>
#include <cstring>

#include "app/main_entry.h"
#include "base/app_state.h"
#include "base/console_out.h"
#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "base/ui_queue.h"
#include "console/cvar_table.h"
#include "console/config.h"
#include "net/session.h"
#include "sim/bike.h"
#include "sim/game.h"
#include "times/level_progress.h"
#include "render/timer.h"
#include "sim/rec_file.h"
#include "times/personal_best.h"
#include "times/splits.h"
#include "ui/panel_ids.h"

namespace {

TimeStore program_times;

// The timer asks every frame: the answer is kept until the level or the
// store changes.
struct BestCache {
    bool valid = false;
    LevelRef level;
    char rider[TIME_STORE_NAME_SIZE] = {};
    bool found = false;
    int32_t time = 0;
};
BestCache best_cache;

// The splits of the personal best on the loaded level, and the ride being
// timed against them. A new best is taken only when the next ride starts,
// so the finish that set it is still compared with the one before.
struct SplitState {
    bool made = false;
    bool loaded = false;
    bool stale = false;
    LevelRef level;
    Splits best;
    SplitTracker tracker;
    Replay scratch;
};
SplitState split_state;

void load_splits() {
    SplitState& s = split_state;
    s.loaded = true;
    s.stale = false;
    s.level = entry_game()->level_ref;
    s.best = Splits{};
    s.tracker = SplitTracker{};
    if (!s.made) s.made = replay_init(&s.scratch) <= 0;
    char path[PATH_SIZE];
    pb_replay_path(path, entry_game_settings()->recdir, s.level);
    if (!s.made || !file_exists(path) || replay_load_file(&s.scratch, path) > 0) return;
    if (!level_ref_equal(s.scratch.level, s.level)) return;
    Replay run;
    if (replay_init(&run) > 0) return;
    if (replay_copy(&run, &s.scratch) <= 0) (void)splits_of_replay(run, game_collision(entry_game()), &s.scratch, &s.best);
    replay_destroy(&run);
}

// The live ride only: a replay or another player is not the rider's run.
bool timer_split(void*, const BikeState& ride, int64_t* diff) {
    if (!entry_times() || !entry_game() || !entry_game()->level_loaded) return false;
    const Game& g = *entry_game();
    if (g.mode > GAME_MODE_GHOST || &ride != &g.live) return false;
    SplitState& s = split_state;
    const bool new_ride = ride.frame < s.tracker.frame;
    if (!s.loaded || !level_ref_equal(s.level, g.level_ref) || (s.stale && new_ride)) load_splits();
    split_tracker_update(&s.tracker, s.best, ride);
    return split_tracker_shown(s.tracker, ride.frame, diff, entry_game_settings()->timerms != 0);
}

const char* rider() { return times_rider(entry_console()->cvars.name); }

void refresh_time_panels() {
    for (int panel : {PNL_INTERNAL, PNL_EXTERNAL, PNL_OFFLINE}) ui_post_request(WND_MENU, panel, UI_REQ_REFRESH);
    for (int panel : {PNL_BTIMES, PNL_PTIMES}) {
        ui_post_request(WND_NET, panel, UI_REQ_REFRESH);
        ui_post_request(WND_MENU, panel + 1, UI_REQ_REFRESH);
    }
}

}  // namespace

TimeStore* entry_times() { return time_store_is_open(program_times) ? &program_times : nullptr; }

// Test mode (a level or replay from the command line) keeps no times.
ErrorCode entry_times_start() {
    if (entry_app()->start.start_mode != START_MODE_NONE) return ERR_OK;
    if (time_store_open(&program_times, TIME_STORE_FILE) > 0)
        log_error("no local times this session: \"%s\" cannot be opened", TIME_STORE_FILE);
    return ERR_OK;
}

void entry_times_stop() {
    time_store_close(&program_times);
    if (split_state.made) replay_destroy(&split_state.scratch);
    split_state = SplitState{};
}

void entry_times_timer_install() { timer_sources.split = timer_split; }

bool entry_load_personal_best(void*, const LevelRef& level, Replay* ghost) {
    if (!entry_times()) return false;
    char path[PATH_SIZE];
    pb_replay_path(path, entry_game_settings()->recdir, level);
    return file_exists(path) && replay_load_file(ghost, path) <= 0;
}

// Battle runs (no flower to reach) are not times of the level.
bool entry_run_finished(void*, const Replay& run) {
    TimeStore* store = entry_times();
    if (!store || (run.options & BIKE_OPTION_NO_FLOWER)) return false;
    TimeAdded added;
    if (pb_record_run(store, run, rider(), entry_game_settings()->recdir, timestamp_now(), &added) > 0) return false;
    if (added.personal_best && added.previous_personal >= 0) {
        char now[32], before[32];
        const bool ms = entry_game_settings()->timerms != 0;
        format_race_time(now, sizeof now, run.result, ms);
        format_race_time(before, sizeof before, added.previous_personal, ms);
        console_info_notify("New personal best: %s (was %s)", now, before);
    }
    best_cache.valid = false;
    if (added.personal_best) split_state.stale = true;
    refresh_time_panels();
    return added.personal_best;
}

bool entry_local_personal_best(int32_t* time) {
    TimeStore* store = entry_times();
    if (!store || !entry_game() || !entry_game()->level_loaded) return false;
    const LevelRef& level = entry_game()->level_ref;
    if (!best_cache.valid || !level_ref_equal(best_cache.level, level) || std::strcmp(best_cache.rider, rider()) != 0) {
        const std::vector<StoredTime> mine = time_store_personal(store, level, rider());
        best_cache.valid = true;
        best_cache.level = level;
        copy_bounded(best_cache.rider, rider());
        best_cache.found = !mine.empty();
        best_cache.time = mine.empty() ? 0 : mine[0].time;
    }
    *time = best_cache.time;
    return best_cache.found;
}
