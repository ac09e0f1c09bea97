/*
 * Advances the game in steps of 0.002 s: game_update turns frame time into whole steps, and
 * step_mode hands each one to the live bike, the ghosts, the replays or the free camera according
 * to g->mode. Levels are kept as a pair of slots and replays as a pool of four; new data is read
 * into the spare one and swapped in once it has loaded and its level fits, so a failed load leaves
 * what is showing in place. The live run is recorded into g->a, so a run has to be ended before
 * g->a is swapped or the level changes. Resets and starts asked for between frames are flags that
 * the next game_update acts on, the reset first. Contacts with the outside go through optional
 * hooks and, while online, the eev queue.
 */
#include "sim/game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "base/console_out.h"
#include "base/files.h"
#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "sim/dstate.h"
#include "sim/game_eev.h"
#include "sim/level_load.h"
#include "sim/level_names.h"
#include "sim/playback.h"
#include "sim/rec_file.h"

namespace {


// ---- hooks: each does nothing until its module installs it

void refresh_status(Game* g) {
    if (g->hooks.refresh_status) g->hooks.refresh_status(g->hooks.user);
}
void set_play_text(Game* g, const char* text) {
    if (g->hooks.set_play_text) g->hooks.set_play_text(g->hooks.user, text);
}
void set_play_title(Game* g, const char* text) {
    if (g->hooks.set_play_title) g->hooks.set_play_title(g->hooks.user, text);
}
// Without the hook a lookup gives null, so a rider pointer kept in g may be null. ask_server is
// true where a replay is put on show and false for the own rider, the automatic ghost and
// refreshes.
const void* kuski_find(Game* g, int32_t id, bool ask_server) {
    return g->hooks.kuski_find ? g->hooks.kuski_find(g->hooks.user, id, ask_server) : nullptr;
}

// ---- eev

// Runs, inputs and their end are reported for levels the server can know.
bool reports_runs(const Game* g) { return g->online && g->level_source != LEVEL_SOURCE_OFFLINE; }

// The payload is copied to the address of e.join whatever the type is, so it must be laid out as
// that event's data and fit there. g->eev is null after game_online_end, so callers test g->online
// first, directly or through reports_runs.
void push_event(Game* g, int32_t type, const void* payload, size_t size) {
    EevEvent e{};
    e.type = type;
    if (size) std::memcpy(&e.join, payload, size);
    (void)eev_push(g->eev, e);  // a failure is logged there; the run goes on
}

// An offline level is announced with the zeroed record, so the event goes out without its name or
// identity.
void push_join(Game* g) {
    EevLevel level{};
    if (g->level_source != LEVEL_SOURCE_OFFLINE) {
        std::memcpy(level.name, g->level_ref.name, LEVEL_NAME_SIZE);
        level.identity = g->level_ref.identity;
    }
    push_event(g, EEV_JOIN, &level, sizeof level);
}

// The recorder calls this through a sink that is the same online and offline, so the test for
// reporting sits here and not at the callers. A block must fit into e.inputs.bytes.
void push_inputs(void* user, const uint8_t* bytes, size_t size) {
    const Game* g = static_cast<const Game*>(user);
    if (!reports_runs(g)) return;
    EevEvent e{};
    e.type = EEV_INPUTS;
    e.inputs.size = static_cast<int64_t>(size);
    std::memcpy(e.inputs.bytes, bytes, size);
    (void)eev_push(g->eev, e);  // a failure is logged there; the run goes on
}

// The recorder's blocks go onto the eev queue of the game at `user`.
RecorderSink eev_sink(Game* g) { return RecorderSink{g, push_inputs}; }

// ---- runs

const LevelCollision& collision(const Game* g) { return g->collisions[g->current]; }

// The far negative last_release lets the first press of a run count: at frame 0 the gap is already
// 10000 steps, which passes any turndebnc below that.
void reset_debounce(Game* g) {
    g->last_release = -10000;
    g->turn_pressed = false;
    g->turn_accepted = false;
}

// The turn key through the debouncer: a press counts only when more than
// turndebnc steps passed since the last release.
bool debounce_turn(Game* g, bool held) {
    if (held) {
        if (!g->turn_pressed) {
            g->turn_pressed = true;
            // Decided once at the press and kept while the key is held. With turndebnc 10 and a
            // release at frame 100, a press at frame 110 is refused (10 < 10 fails) and stays
            // refused until let go, while one at 111 is accepted.
            g->turn_accepted = g->settings->turndebnc < g->live.frame - g->last_release;
        }
        return g->turn_accepted;
    }
    if (g->turn_pressed) {
        g->last_release = g->live.frame;
        g->turn_pressed = false;
        g->turn_accepted = false;
    }
    return false;
}

void set_mode(Game* g, int mode);

// The finished run in replay A has become the personal best the automatic
// ghost rides: it takes B's place before A is cleared for the new run (and
// a level ridden without a ghost gets one after its first finish).
void renew_auto_ghost(Game* g) {
    if (!g->auto_ghost_stale) return;
    // Cleared before the tests, so one finished run is tried as the new ghost once, whatever the
    // outcome.
    g->auto_ghost_stale = false;
    const bool automatic =
        (g->mode == GAME_MODE_PLAY && !g->ghost_refused) || (g->mode == GAME_MODE_GHOST && g->auto_ghost);
    // The copy stands last in the condition, so B is touched only when an automatic ghost is
    // wanted and a level is loaded.
    if (!automatic || !g->level_loaded || replay_copy(g->b, g->a) > 0) return;
    replay_restart(g->b, collision(g));
    copy_bounded(g->replay_name_b, PERSONAL_BEST_NAME);
    g->kuski_b = g->kuski_own;
    g->auto_ghost = true;
    if (g->mode != GAME_MODE_GHOST) set_mode(g, GAME_MODE_GHOST);
}

// The ghost is renewed first because recorder_start takes g->a over for the new recording. Callers
// must have put the bike at the start already; nothing here resets it.
void run_start(Game* g) {
    renew_auto_ghost(g);
    uint8_t battle = g->battle_level ? 1 : 0;
    // The options are fixed for the whole run: step_play passes them to each bike_step and run_end
    // to recorder_finish. A battle level recomputed in mid-run therefore takes effect with the
    // next start.
    g->run_options = g->battle_level ? uint32_t{BIKE_OPTION_NO_FLOWER} : 0u;
    g->accumulator = 0.0f;
    g->ghost_running = true;
    g->playing = true;
    g->run_end_pending = RUN_END_NONE;
    recorder_start(&g->recorder, g->a);
    // g->a now holds the run being driven, so the name of a replay shown from it before no longer
    // applies.
    g->replay_name_a[0] = '\0';
    g->replay_from_list = false;
    set_play_text(g, "");
    if (reports_runs(g)) push_event(g, EEV_BEGIN, &battle, 1);
}

// Finishing the recorder comes first, since it can still send input blocks through the sink and
// those must reach the queue ahead of EEV_END. It also stores g->level_ref, which therefore must
// still name the level that was driven.
void run_end(Game* g) {
    const RecorderSink sink = eev_sink(g);
    recorder_finish(&g->recorder, g->a, g->live, g->level_ref, g->kuski_id, g->run_options, &sink);
    g->playing = false;
    if (reports_runs(g)) {
        uint8_t state = static_cast<uint8_t>(bike_run_state(g->live));
        push_event(g, EEV_END, &state, 1);
    }
    // The hook's true answer marks this run as the new personal best. Only a flag is set here; the
    // copy into B waits for renew_auto_ghost at the next run_start, so the old ghost stays in
    // place until then.
    if (bike_run_state(g->live) == RUN_FINISHED && g->hooks.run_finished &&
        g->hooks.run_finished(g->hooks.user, *g->a))
        g->auto_ghost_stale = g->settings->autoghost != 0;
}

void end_live_run(Game* g) {
    if (g->playing) run_end(g);
}

// Leaving play for a replay view or the free camera.
void leave_play(Game* g) {
    // The comparison relies on play and ghost being numbered below the other modes, as reset_run
    // and game_update do too. It looks at the mode being left, so this has to run before g->mode
    // is changed.
    if (g->mode <= GAME_MODE_GHOST) {
        // Callers are expected to have ended the run. One that is still going is logged and ended
        // here, so its recording and its end event are not lost.
        if (g->playing) {
            log_warning("playing == 1 while change to unplay");
            run_end(g);
        }
        g->merge_view = 0;
        set_play_text(g, "");
    }
}

// Both replays from their first step, the loop wait with them; the other
// ghosts start again with the first.
void rewind_replays(Game* g) {
    replay_restart(g->a, collision(g));
    replay_restart(g->b, collision(g));
    for (int i = 0; i < g->extra_count; ++i) replay_restart(&g->extra[i], collision(g));
    g->loop_count = 0;
}

// Unlike the bare rewind used by the replay loop, this also clears replay_finished. A looping
// replay thus goes on counting as finished after its first pass.
void restart_replays(Game* g) {
    if (!g->level_loaded) return;
    rewind_replays(g);
    g->replay_finished = false;
}

// A mode change leaves the free camera and shows the new mode.
void set_mode(Game* g, int mode) {
    g->mode = mode;
    g->settings->freespy = 0;
    refresh_status(g);
}

// The level from its start: replays from their first step, a fresh bike and
// no run going.
void reset_to_start(Game* g) {
    // playing is dropped below without run_end, so a live run must have been ended by the caller.
    // Otherwise its recording would stay unfinished and no end event would be sent.
    if (g->level_loaded) {
        restart_replays(g);
        bike_init(&g->live, collision(g));
    }
    reset_debounce(g);
    g->playing = false;
    g->ghost_running = false;
    g->run_end_pending = RUN_END_NONE;
}

// Step 2 of the update, shared with leaving the free camera.
void reset_run(Game* g, bool with_message) {
    // The message reads the final state from g->live, so it has to come after run_end and before
    // reset_to_start puts in a fresh bike. It is skipped when a start is also requested, which
    // keeps a quick restart from opening the menu.
    if (g->playing) run_end(g);
    if (with_message && !g->start_requested) game_end_message(g, true);
    if (g->mode >= GAME_MODE_REPLAY) set_mode(g, GAME_MODE_PLAY);
    reset_to_start(g);
}

// Play mode after a load or a ghost: a fresh bike and a new run.
void enter_play(Game* g, int mode) {
    set_mode(g, mode);
    reset_to_start(g);
    run_start(g);
}

// With autoghost on, a level started in play mode gets the rider's best
// run of it as the ghost, when there is one for this very level.
bool take_auto_ghost(Game* g) {
    // These flags belong to one level: a ghost the rider refused on the last level does not keep
    // the next one from getting its own.
    g->auto_ghost = false;
    g->auto_ghost_stale = false;
    g->ghost_refused = false;
    if (!g->settings->autoghost || !g->hooks.load_personal_best) return false;
    // Read into the spare, so B stays as it was when there is no best run or when the one
    // delivered belongs to another level.
    if (!g->hooks.load_personal_best(g->hooks.user, g->level_ref, g->spare_b)) return false;
    if (!level_ref_equal(g->spare_b->level, g->level_ref)) return false;
    std::swap(g->b, g->spare_b);
    copy_bounded(g->replay_name_b, PERSONAL_BEST_NAME);
    g->kuski_b = kuski_find(g, g->b->kuski, false);
    g->auto_ghost = true;
    return true;
}

void enter_after_load(Game* g, bool free_camera) {
    if (free_camera)
        game_set_free_camera(g, true);
    else
        enter_play(g, take_auto_ghost(g) ? GAME_MODE_GHOST : GAME_MODE_PLAY);
}

// ---- steps

void step_play(Game* g) {
    if (!g->playing) return;
    // The state is tested before stepping, so the end of a run is noticed one step after the
    // bike_step that caused it. The recorder has by then received that last step.
    if (bike_run_state(g->live) != RUN_RUNNING) {
        run_end(g);
        g->run_end_pending = RUN_END_JUST_ENDED;
        return;
    }
    const GameKeys& k = g->keys;
    InputFrame input;
    input.keys = static_cast<uint8_t>((k.throttle ? KEY_THROTTLE : 0) | (k.brake ? KEY_BRAKE : 0) |
                                      (k.left ? KEY_VOLT_CCW : 0) | (k.right ? KEY_VOLT_CW : 0));
    // The debouncer is fed even when turndebnc is 0 and the raw key is used, so its press and
    // release state is current if the setting is raised during a run.
    bool turn = debounce_turn(g, k.turn);
    if (g->settings->turndebnc > 0 ? turn : k.turn) input.keys |= KEY_TURN;
    input.seed = g->seed;
    // The recorder gets the same input frame that the bike was stepped with, and the state after
    // that step. Changing input between the two calls would make the replay differ from the run.
    bike_step(&g->live, collision(g), input, g->run_options);
    const RecorderSink sink = eev_sink(g);
    recorder_push(&g->recorder, g->a, input, g->live, &sink);
}

void step_replays(Game* g) {
    // Both replays are stepped in statements of their own. Joining the calls with || would leave
    // one standing while the other still runs.
    bool b_runs = g->mode == GAME_MODE_MERGE && replay_step(g->b, collision(g));
    bool a_runs = replay_step(g->a, collision(g));
    if (a_runs || b_runs) {
        g->loop_count = 0;
        return;
    }
    g->replay_finished = true;
    if (g->settings->recloop && g->normal_speed) {
        // Counts the steps since both replays ended. The rewind comes on the 1001st, about 2 s at
        // 0.002 s a step. Steps at another speed do not count, and a replay that moves again sets
        // the count back to 0.
        if (++g->loop_count >= 1001) rewind_replays(g);
    }
}

void step_free_camera(Game* g) {
    const GameKeys& k = g->keys;
    float s = k.cam_fast ? g->settings->spymulfast : g->settings->spymulslow;
    Fixed zoom = fixed_from_double(g->settings->zoom);
    // fixed_div must not get a zero divisor, and a tiny positive zoom also truncates to raw 0.
    if (zoom.raw <= 0) zoom = FIXED_ONE;
    // The distance per step shrinks as the zoom grows, so the view moves at an even pace on
    // screen. With s = 1 and zoom 1 it is 400000000 / 2^32, about 0.093 units a step or 47 a
    // second; at zoom 2 it is half that.
    Fixed d = fixed_div(Fixed{static_cast<int64_t>(s * 400000000.0f)}, zoom);
    // The free camera has no position of its own: it moves the body of the live bike. Leaving it
    // therefore needs a fresh bike_init before a run can start.
    RigidBody& body = g->live.body;
    if (k.cam_up) body.y += d;
    if (k.cam_down) body.y -= d;
    if (k.cam_right) body.x += d;
    if (k.cam_left) body.x -= d;
    const LevelCollision& c = collision(g);
    body.x = body.x < c.min_x ? c.min_x : (body.x > c.max_x ? c.max_x : body.x);
    body.y = body.y < c.min_y ? c.min_y : (body.y > c.max_y ? c.max_y : body.y);
    g->live.frame += 1;
}

void step_mode(Game* g) {
    switch (g->mode) {
        case GAME_MODE_GHOST:
            // Ghosts wait at their first step until run_start sets ghost_running. They ride on
            // after the live run has ended, until the next reset.
            if (g->ghost_running) {
                replay_step(g->b, collision(g));
                for (int i = 0; i < g->extra_count; ++i) replay_step(&g->extra[i], collision(g));
            }
            step_play(g);
            break;
        case GAME_MODE_PLAY:
            step_play(g);
            break;
        case GAME_MODE_REPLAY:
        case GAME_MODE_MERGE:
            step_replays(g);
            break;
        case GAME_MODE_FREE_CAMERA:
            step_free_camera(g);
            break;
        default:
            break;
    }
}

float speed_factor(const Game* g) { return game_keys_speed(g->keys); }

void rewind(Game* g, int64_t steps) {
    if (g->mode == GAME_MODE_REPLAY) {
        int64_t t = replay_frame(*g->a) - steps;
        replay_seek(g->a, collision(g), t < 0 ? 0 : t);
    } else if (g->mode == GAME_MODE_MERGE) {
        // The pair goes to one common time, counted from the replay that is further on. With
        // frames 900 and 1200 and 100 steps to go back, both are sent to 1100.
        int64_t t = std::max(replay_frame(*g->a), replay_frame(*g->b)) - steps;
        if (t < 0) t = 0;
        replay_seek(g->a, collision(g), t);
        replay_seek(g->b, collision(g), t);
    }
}

// ---- levels

void store_last_level(Game* g, int source, const char* name) {
    char* target = source == LEVEL_SOURCE_INTERNAL  ? g->settings->lastint
                   : source == LEVEL_SOURCE_OFFLINE ? g->settings->lastoff
                                                    : g->settings->lastext;
    // The bound is the size of lastext for all three targets, so lastint and lastoff must be at
    // least as large.
    copy_bounded(target, name, sizeof g->settings->lastext);
}

// Takes in the spare pair after a successful load. The live run is ended
// first, so its recording keeps the level it was driven on.
void swap_in_level(Game* g, const char* base_name, uint32_t identity) {
    end_live_run(g);
    g->extra_count = 0;  // ghosts of the old level
    // From here collision(g) and game_level(g) give the new level. The old pair stays intact in
    // the other slot until the next load writes over it.
    g->current = 1 - g->current;
    g->level_ref = level_ref_make(base_name, identity);
    g->level_loaded = true;
    g->level_changed = true;
}

// game_load_level up to and including the join event.
ErrorCode load_level_core(Game* g, const LevelRef& ref, int source) {
    // Loading writes only to the slot not in use, so after an error the current level and a run on
    // it carry on.
    int spare = 1 - g->current;
    char base[LEVEL_NAME_SIZE] = {};
    int used = source;
    ErrorCode err =
        level_load_by_ref(&g->collisions[spare], &g->levels[spare], ref, source, g->settings->level_dirs, base, &used);
    if (err > 0) return err;
    // This ends a live run, which is reported according to g->level_source. The new source is
    // therefore set only afterwards, and the join for the new level follows the end of the old run
    // in the queue.
    swap_in_level(g, base, g->levels[spare].identity);
    store_last_level(g, used, g->level_ref.name);
    g->level_source = used;
    g->settings->lastlevsrc = used;
    char title[LEVEL_TITLE_LINE_SIZE];
    level_title_line(title, g->level_ref, game_level(g));
    set_play_title(g, title);
    game_recompute_battle_level(g);
    if (g->online) push_join(g);
    return ERR_OK;
}

// The level of a replay read into a spare: loaded when it is not the current
// one, else the live run is ended.
ErrorCode take_replay_level(Game* g, const LevelRef& ref, LevelRef* missing) {
    if (g->level_loaded && level_ref_equal(ref, g->level_ref)) {
        end_live_run(g);
        return ERR_OK;
    }
    ErrorCode err = load_level_core(g, ref, LEVEL_SOURCE_AUTO);
    if (err == ERR_NOT_FOUND) {
        if (missing) *missing = ref;
        return GAME_LEVEL_MISSING;
    }
    return err;
}

void rec_path(const Game* g, char (&path)[PATH_SIZE], const char* name) { path_join(path, g->settings->recdir, name, ".rec"); }

ErrorCode load_rec_named(Game* g, Replay* replay, const char* name) {
    char path[PATH_SIZE];
    rec_path(g, path, name);
    return replay_load_file(replay, path);
}

void show_replays(Game* g, int mode) {
    // leave_play must see the old mode, so it comes before set_mode.
    leave_play(g);
    set_mode(g, mode);
    restart_replays(g);
    // leave_play resets the view only when coming from play or ghost mode. Going from a merge to a
    // single replay relies on this line, and the second refresh shows the result.
    g->merge_view = 0;
    refresh_status(g);
}

// Replay mode on g->a, shown under `name`.
void show_replay(Game* g, const char* name) {
    copy_bounded(g->replay_name_a, name);
    g->kuski_a = kuski_find(g, g->a->kuski, true);
    show_replays(g, GAME_MODE_REPLAY);
}

// Merge mode on g->a and g->b, shown under `name_a` and `name_b`.
void show_merge(Game* g, const char* name_a, const char* name_b) {
    copy_bounded(g->replay_name_a, name_a);
    copy_bounded(g->replay_name_b, name_b);
    g->kuski_a = kuski_find(g, g->a->kuski, true);
    g->kuski_b = kuski_find(g, g->b->kuski, true);
    show_replays(g, GAME_MODE_MERGE);
}

// A replay read into spare_a, named `name`: its level, then replay mode.
ErrorCode show_spare_a(Game* g, const char* name, LevelRef* missing) {
    // The level comes before the swap for two reasons: an error leaves g->a as it was, and a live
    // run is ended while g->a is still its recording.
    TRY(take_replay_level(g, g->spare_a->level, missing));
    std::swap(g->a, g->spare_a);
    show_replay(g, name);
    return ERR_OK;
}

// Two replays read into the spares: same level, then merge mode.
ErrorCode show_spares_merged(Game* g, const char* name_a, const char* name_b, LevelRef* missing) {
    // Compared before anything is changed, so two replays that do not match leave the game and a
    // live run alone.
    if (!level_ref_equal(g->spare_a->level, g->spare_b->level)) {
        console_error_notify("Replays are from different levels (%s.lev, %s.lev)", g->spare_a->level.name,
                             g->spare_b->level.name);
        return ERR_GENERAL;
    }
    TRY(take_replay_level(g, g->spare_a->level, missing));
    std::swap(g->a, g->spare_a);
    std::swap(g->b, g->spare_b);
    show_merge(g, name_a, name_b);
    return ERR_OK;
}

// A base name without directory and extension, for replays named by path.
void name_from_path(char (&out)[REPLAY_NAME_SIZE], const char* path) {
    char name[PATH_SIZE];
    // The extension is cut from the full name before it is shortened to REPLAY_NAME_SIZE. The
    // other way round, a long name could keep part of its extension.
    copy_bounded(name, path_file_name(path));
    path_cut_extension(name);
    copy_bounded(out, name);
}

// Characters that do not fit are dropped silently. The last byte is kept for the terminator, so
// out is a valid string after each call.
void append_char(char* out, size_t* len, char c) {
    if (*len + 1 < REPLAY_NAME_SIZE) {
        out[(*len)++] = c;
        out[*len] = '\0';
    }
}

void append_text(char* out, size_t* len, const char* text) {
    for (; *text; ++text) append_char(out, len, *text);
}

}  // namespace

// Pause beats slow and slow beats fast. Within a row the highest index held wins: index 0 gives
// 1/2 or 2, index 1 gives 1/4 or 4.
float game_keys_speed(const GameKeys& k) {
    if (k.pause) return 0.0f;
    for (int i = SPEED_STEPS - 1; i >= 0; --i)
        if (k.slow[i]) return 1.0f / static_cast<float>(2 << i);
    for (int i = SPEED_STEPS - 1; i >= 0; --i)
        if (k.fast[i]) return static_cast<float>(2 << i);
    return 1.0f;
}

// ---------------------------------------------------------------- lifecycle

ErrorCode game_init(Game** out, GameSettings* settings) {
    *out = nullptr;
    Game* g = new (std::nothrow) Game;
    if (!g) return ERR_MEMORY;
    for (int i = 0; i < 4; ++i) {
        if (replay_init(&g->replays[i]) > 0) {
            // Undoes the replays made so far, leaving out the one whose init failed. *out stays
            // null on both error paths.
            for (int j = 0; j < i; ++j) replay_destroy(&g->replays[j]);
            delete g;
            return ERR_MEMORY;
        }
    }
    // The settings are borrowed: the game reads and writes them but does not free them, so they
    // must outlive it.
    g->settings = settings;
    g->a = &g->replays[0];
    g->b = &g->replays[1];
    g->spare_a = &g->replays[2];
    g->spare_b = &g->replays[3];
    *out = g;
    return ERR_OK;
}

void game_destroy(Game* g) {
    if (!g) return;
    for (int i = 0; i < 2; ++i) {
        level_free(&g->levels[i]);
        collision_release(&g->collisions[i]);
    }
    // Freed through the array and not through a, b and the spares, because swaps reorder those
    // pointers among the same four replays.
    for (Replay& r : g->replays) replay_destroy(&r);
    if (g->extra_made)
        for (Replay& r : g->extra) replay_destroy(&r);
    delete g;
}

// The table is copied, so the caller's struct need not stay alive. Null takes all hooks out.
void game_set_hooks(Game* g, const GameHooks* hooks) { g->hooks = hooks ? *hooks : GameHooks{}; }
const LevelFile& game_level(const Game* g) { return g->levels[g->current]; }
const LevelCollision& game_collision(const Game* g) { return collision(g); }
const Replay& game_viewed_replay(const Game* g) {
    return g->mode == GAME_MODE_MERGE && g->merge_view == 1 ? *g->b : *g->a;
}

// ---------------------------------------------------------------- frame

void game_update(Game* g, float frame_time) {
    if (!g->level_loaded) return;

    const GameKeys& k = g->keys;
    if (k.zoom_in && !k.zoom_out) {
        // The zoom changes by a factor that depends on frame time, about 2.5 percent for a frame
        // of 1/60 s, and is held between 0.01 and 100.
        float z = (frame_time * 1.5f + 1.0f) * g->settings->zoom;
        g->settings->zoom = z > 100.0f ? 100.0f : z;
    } else if (k.zoom_out && !k.zoom_in) {
        float z = (frame_time * -1.5f + 1.0f) * g->settings->zoom;
        g->settings->zoom = z >= 0.01f ? z : 0.01f;
    }

    // reset_requested is handled ahead of start_requested, and the start flag is still set while
    // reset_run reads it. A restart thus ends the old run, puts a fresh bike in place and starts
    // the new run in the same frame.
    if (g->reset_requested) {
        reset_run(g, true);
        g->reset_requested = false;
    }
    if (g->start_requested) {
        g->start_requested = false;
        if (g->mode <= GAME_MODE_GHOST && !g->playing) run_start(g);
    }

    bool replaying = g->mode == GAME_MODE_REPLAY || g->mode == GAME_MODE_MERGE;
    // The speed keys apply to replays only; a live run is stepped at factor 1.
    float factor = 1.0f;
    if (replaying) {
        factor = speed_factor(g);
        // The exact comparison works because game_keys_speed returns the constant 1.0f when no
        // speed key is held.
        g->normal_speed = factor == 1.0f;
    }

    bool rewinding = replaying && k.rewind;
    int64_t counted = 0;
    float a = factor * frame_time + g->accumulator;
    // A frame of 0.0167 s gives 8 steps and leaves about 0.0007 s for the next one; in a replay at
    // double speed it gives 16. With pause the factor 0 adds no time, so nothing is stepped.
    while (static_cast<double>(a) > 0.002) {
        if (rewinding)
            ++counted;
        else
            step_mode(g);
        a = static_cast<float>(static_cast<double>(a) - 0.002);
    }
    g->accumulator = a;
    if (counted) rewind(g, counted);
}

// ---------------------------------------------------------------- commands

void game_request_play(Game* g) {
    // With noescrestart off, a request during a run sets only the start flag, which game_update
    // then drops because the run is still playing. In a replay mode it is dropped as well.
    if (g->mode <= GAME_MODE_GHOST && (!g->playing || g->settings->noescrestart)) g->reset_requested = true;
    g->start_requested = true;
}

void game_request_reset(Game* g) { g->reset_requested = true; }

ErrorCode game_load_level(Game* g, const LevelRef& ref, int source, bool free_camera) {
    TRY(load_level_core(g, ref, source));
    enter_after_load(g, free_camera);
    return ERR_OK;
}

ErrorCode game_load_level_path(Game* g, const char* path, bool free_camera) {
    int spare = 1 - g->current;
    char base[LEVEL_NAME_SIZE] = {};
    TRY(level_load_by_path(&g->collisions[spare], &g->levels[spare], path, base));
    swap_in_level(g, base, g->levels[spare].identity);
    enter_after_load(g, free_camera);
    return ERR_OK;
}

void game_set_free_camera(Game* g, bool on) {
    if (on) {
        end_live_run(g);
        leave_play(g);
        // Set directly and not through set_mode, which would clear freespy.
        g->mode = GAME_MODE_FREE_CAMERA;
        g->settings->freespy = 1;
        refresh_status(g);
        if (g->level_loaded) bike_init(&g->live, collision(g));
        return;
    }
    if (g->playing) return;
    set_mode(g, GAME_MODE_PLAY);
    if (g->level_loaded) bike_init(&g->live, collision(g));
    reset_run(g, false);
    run_start(g);
}

ErrorCode game_ghost(Game* g, const char* name, LevelRef* missing) {
    // Marks the ghost as the rider's own choice, so renew_auto_ghost will not replace it after a
    // new best run.
    g->auto_ghost = false;
    g->auto_ghost_stale = false;
    if (name) {
        TRY(load_rec_named(g, g->spare_b, name));
        TRY(take_replay_level(g, g->spare_b->level, missing));
        std::swap(g->b, g->spare_b);
        copy_bounded(g->replay_name_b, name);
    } else {
        end_live_run(g);
        // Copied and not swapped: enter_play starts a run that records into g->a, while the ghost
        // has to keep the last run.
        TRY(replay_copy(g->b, g->a));
        copy_bounded(g->replay_name_b, LAST_RUN_NAME);
    }
    g->kuski_b = kuski_find(g, g->b->kuski, true);
    enter_play(g, GAME_MODE_GHOST);
    return ERR_OK;
}

void game_unghost(Game* g) {
    if (g->mode != GAME_MODE_GHOST) return;
    // The run goes on without a ghost. The flag stops renew_auto_ghost from bringing one back
    // after a finish, until take_auto_ghost clears it.
    g->ghost_refused = true;
    g->extra_count = 0;
    set_mode(g, GAME_MODE_PLAY);
}

namespace {

// A replay read into the next extra slot joins the ghosts, in step with the
// first one.
ErrorCode take_extra_ghost(Game* g, const char* name) {
    Replay* r = &g->extra[g->extra_count];
    if (!level_ref_equal(r->level, g->level_ref)) {
        console_error_notify("Replay is from a different level (%s.lev)", r->level.name);
        return ERR_GENERAL;
    }
    replay_restart(r, collision(g));
    // A ghost added in mid-run is taken to the frame the first ghost has reached, so from then on
    // one step each keeps them together.
    replay_seek(r, collision(g), replay_frame(*g->b));
    copy_bounded(g->extra_names[g->extra_count], name);
    g->kuski_extra[g->extra_count] = kuski_find(g, r->kuski, true);
    // The slot is counted last. A replay that failed to load or did not match leaves extra_count
    // alone, and its slot is read into again next time.
    g->extra_count += 1;
    return ERR_OK;
}

// ERR_OK when an extra slot is ready for a replay to be read into.
ErrorCode extra_slot(Game* g) {
    if (g->extra_count >= GHOSTS_EXTRA) {
        console_error_notify("At most %d ghosts ride at once", GHOSTS_MAX);
        return ERR_CAPACITY;
    }
    // The extra replays are made on first use, all or none. After a failure extra_made stays
    // false, so game_destroy leaves them alone and the next call tries again.
    if (!g->extra_made) {
        for (int i = 0; i < GHOSTS_EXTRA; ++i) {
            if (replay_init(&g->extra[i]) > 0) {
                for (int j = 0; j < i; ++j) replay_destroy(&g->extra[j]);
                return ERR_MEMORY;
            }
        }
        g->extra_made = true;
    }
    return ERR_OK;
}

}  // namespace

ErrorCode game_add_ghost(Game* g, const char* name) {
    if (!g->level_loaded || g->mode != GAME_MODE_GHOST) return game_ghost(g, name, nullptr);
    TRY(extra_slot(g));
    TRY(load_rec_named(g, &g->extra[g->extra_count], name));
    return take_extra_ghost(g, name);
}

ErrorCode game_add_ghost_memory(Game* g, const void* bytes, size_t size, const char* name) {
    if (!g->level_loaded) return ERR_NAME;
    if (g->mode != GAME_MODE_GHOST) {
        // The first ghost: read as game_ghost reads a file, on this level only.
        TRY(replay_load_memory(g->spare_b, bytes, size));
        if (!level_ref_equal(g->spare_b->level, g->level_ref)) {
            console_error_notify("Replay is from a different level (%s.lev)", g->spare_b->level.name);
            return ERR_GENERAL;
        }
        // Reached only once the replay is known to fit the level, so a bad one does not cut the
        // live run short.
        end_live_run(g);
        std::swap(g->b, g->spare_b);
        copy_bounded(g->replay_name_b, name);
        g->kuski_b = kuski_find(g, g->b->kuski, true);
        g->auto_ghost = false;
        g->auto_ghost_stale = false;
        enter_play(g, GAME_MODE_GHOST);
        return ERR_OK;
    }
    TRY(extra_slot(g));
    TRY(replay_load_memory(&g->extra[g->extra_count], bytes, size));
    return take_extra_ghost(g, name);
}

ErrorCode game_replay(Game* g, const char* name, LevelRef* missing) {
    if (name) {
        TRY(load_rec_named(g, g->spare_a, name));
        return show_spare_a(g, name, missing);
    }
    end_live_run(g);
    show_replay(g, LAST_RUN_NAME);
    return ERR_OK;
}

ErrorCode game_replay_path(Game* g, const char* path, LevelRef* missing) {
    TRY(replay_load_file(g->spare_a, path));
    char name[REPLAY_NAME_SIZE];
    name_from_path(name, path);
    return show_spare_a(g, name, missing);
}

ErrorCode game_replay_memory(Game* g, const void* bytes, size_t size, const char* name, LevelRef* missing) {
    TRY(replay_load_memory(g->spare_a, bytes, size));
    return show_spare_a(g, name, missing);
}

ErrorCode game_merge(Game* g, const char* name_a, const char* name_b, LevelRef* missing) {
    if (name_a) {
        TRY(load_rec_named(g, g->spare_a, name_a));
        TRY(load_rec_named(g, g->spare_b, name_b));
        return show_spares_merged(g, name_a, name_b, missing);
    }
    TRY(load_rec_named(g, g->spare_b, name_b));
    if (!g->level_loaded || !level_ref_equal(g->spare_b->level, g->level_ref)) {
        console_error_notify("Replay is from a different level (%s.lev)", g->spare_b->level.name);
        return ERR_GENERAL;
    }
    // The live run ends only after the second replay has loaded and matched the level. Its
    // recording in g->a then becomes the first half of the merge.
    end_live_run(g);
    std::swap(g->b, g->spare_b);
    show_merge(g, LAST_RUN_NAME, name_b);
    return ERR_OK;
}

ErrorCode game_merge_memory(Game* g, const void* bytes_a, size_t size_a, const char* name_a, const void* bytes_b,
                            size_t size_b, const char* name_b, LevelRef* missing) {
    TRY(replay_load_memory(g->spare_a, bytes_a, size_a));
    TRY(replay_load_memory(g->spare_b, bytes_b, size_b));
    return show_spares_merged(g, name_a, name_b, missing);
}

void game_replay_restart(Game* g) {
    if (!game_is_replay_mode(g) || !g->level_loaded) return;
    replay_restart(g->a, collision(g));
    replay_restart(g->b, collision(g));
}

void game_replay_to_end(Game* g) {
    if (!game_is_replay_mode(g) || !g->level_loaded) return;
    replay_to_end(g->a, collision(g));
    replay_to_end(g->b, collision(g));
}

void game_merge_view_toggle(Game* g) {
    g->merge_view = 1 - g->merge_view;
    refresh_status(g);
}

void game_merge_view_reset(Game* g) {
    g->merge_view = 0;
    refresh_status(g);
}

ErrorCode game_save_replay(Game* g, const char* name) {
    // During a run g->a is still being written and recorder_finish has not completed it yet.
    if (g->playing) {
        console_error_notify("Run must end before replay can be saved");
        return ERR_OK;
    }
    char path[PATH_SIZE];
    rec_path(g, path, name);
    ErrorCode err = replay_save_file(g->a, path);
    if (err > 0) console_error_notify("Failed to save replay: \"%s.rec\"", name);
    return err;
}

void replay_default_name(Game* g, char (&out)[REPLAY_NAME_SIZE]) {
    const Replay& r = *g->a;
    size_t len = 0;
    out[0] = '\0';
    for (const char* p = g->settings->recfmt; *p && len + 1 < REPLAY_NAME_SIZE; ++p) {
        if (*p != '%') {
            append_char(out, &len, *p);
            continue;
        }
        // Takes the letter after the percent sign. A lone percent sign at the end stops the loop
        // before it can step past the terminator, and an unknown letter adds nothing.
        char c = *++p;
        if (c == '\0') break;
        if (c == '%') {
            append_char(out, &len, '%');
        } else if (c == 'l') {
            if (level_is_internal(r.level)) {
                append_char(out, &len, r.level.name[6]);
                append_char(out, &len, r.level.name[7]);
            } else {
                char name[LEVEL_NAME_SIZE];
                copy_bounded(name, r.level.name);
                append_text(out, &len, name);
            }
        } else if (c == 'n') {
            const char* kuski = g->hooks.kuski_name ? g->hooks.kuski_name(g->hooks.user, r.kuski) : nullptr;
            append_char(out, &len, kuski && kuski[0] ? kuski[0] : '_');
        } else if (c == 't') {
            int32_t result = r.result;
            if (result >= 0 && result <= RUN_RESULT_MAX_TIME) {
                // A step is 2 ms, so 500 make a second and 30000 a minute. The result 32750 gives
                // m 1, s 65 - 60 = 5 and h (5500 - 5000) / 10 = 50, written as 10550. Without full
                // minutes 6005 becomes 1201. A result outside the range adds no text.
                int m = result / 30000;
                int s = result / 500 - 60 * m;
                int h = (2 * (result % 30000) - 1000 * s) / 10;
                char digits[32];
                if (m)
                    std::snprintf(digits, sizeof digits, "%d%02d%02d", m, s, h);
                else
                    std::snprintf(digits, sizeof digits, "%d%02d", s, h);
                append_text(out, &len, digits);
            }
        }
    }
}

void game_set_seed(Game* g, uint8_t seed) {
    // Input blocks carry 7 bits of seed; a run must use the seed its
    // recording will replay with.
    g->seed = static_cast<uint8_t>(seed & 0x7F);
}

void game_set_kuski_id(Game* g, int32_t id) {
    g->kuski_id = id;
    g->kuski_own = id ? kuski_find(g, id, false) : nullptr;
}

void game_refresh_kuski(Game* g) {
    // Looks the riders up again without asking the server, so a refresh does not itself cause new
    // requests. Id 0 stands for no rider.
    g->kuski_own = g->kuski_id ? kuski_find(g, g->kuski_id, false) : nullptr;
    if (game_is_replay_mode(g)) {
        g->kuski_a = kuski_find(g, g->a->kuski, false);
        g->kuski_b = kuski_find(g, g->b->kuski, false);
    }
    refresh_status(g);
}

void game_online_begin(Game* g, EevQueue* eev) {
    g->online = true;
    g->eev = eev;
    game_recompute_battle_level(g);
    // A level loaded before going online has not been announced yet, so the join is sent now. An
    // offline level is left out here.
    if (g->level_loaded && g->level_source != LEVEL_SOURCE_OFFLINE) push_join(g);
}

void game_online_end(Game* g) {
    g->online = false;
    g->eev = nullptr;
}

void game_recompute_battle_level(Game* g) {
    LevelRef battle;
    g->battle_level = g->hooks.apple_battle_level && g->hooks.apple_battle_level(g->hooks.user, &battle) &&
                      level_ref_equal(battle, g->level_ref);
}

bool game_is_replay_mode(const Game* g) { return g->mode == GAME_MODE_REPLAY || g->mode == GAME_MODE_MERGE; }

int game_run_end_pending(const Game* g) { return g->run_end_pending; }
void game_set_run_end_pending(Game* g, int state) { g->run_end_pending = state; }

void game_run_end_ack(Game* g) {
    // Cleared before the message, whose hooks may call back into the game and should find the run
    // end already dealt with.
    g->run_end_pending = RUN_END_NONE;
    game_end_message(g, false);
}

void game_end_message(Game* g, bool from_reset) {
    char text[96];
    if (bike_run_state(g->live) == RUN_FINISHED) {
        char time[32];
        int64_t frame = g->live.frame;
        // The frame counter is wider than the formatter's argument, so it is capped and not
        // allowed to wrap to a negative time.
        format_race_time(time, sizeof time, frame > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frame),
                         g->settings->timerms != 0);
        std::snprintf(text, sizeof text, "You finished! Time: %s", time);
    } else {
        std::snprintf(text, sizeof text, "You failed to finish! Apples: %u/%zu", g->live.apples_taken,
                      static_cast<size_t>(game_level(g).apple_count));
    }
    set_play_text(g, text);
    // After a run that ended by itself, a focused window or active spying leaves it at the text. A
    // reset by the rider skips this test and goes on to stop spying and open the menu, which test
    // mode suppresses.
    if (!from_reset) {
        bool focus = g->hooks.window_has_focus && g->hooks.window_has_focus(g->hooks.user);
        bool spying = g->hooks.spying && g->hooks.spying(g->hooks.user);
        if (focus || spying) return;
    }
    if (g->hooks.stop_spying) g->hooks.stop_spying(g->hooks.user);
    if (!g->test_mode && g->hooks.show_menu_window) {
        g->hooks.show_menu_window(g->hooks.user, g->replay_from_list);
    }
}

// swap_in_level sets the flag on each level change, and it stays set until the code that watches
// it calls this.
void game_clear_level_changed(Game* g) { g->level_changed = false; }
bool game_replay_finished(const Game* g) { return g->replay_finished; }
