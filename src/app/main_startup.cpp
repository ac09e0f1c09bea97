// The start-up table of the vurix executable: every module in the order it
// starts. A failed start stops the modules before it in reverse order; at the
// ordinary end only the rows marked "at exit" are shut down (window, saved
// settings, cache files, sockets), newest first, and the process exit
// reclaims the rest. Logging has no stop here so it works to the very end.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/app_state.h"
#include "base/clock.h"
#include "app/cmdline.h"
#include "base/console_out.h"
#include "base/files.h"
#include "base/log.h"
#include "base/message_log.h"
#include "base/ui_queue.h"
#include "base/program_dirs.h"
#include "app/main_entry.h"
#include "app/work_place.h"
#include "base/resources.h"
#include "console/config.h"
#include "net/kuski_cache.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/session.h"
#include "platform/input_dispatch.h"
#include "platform/window_program.h"
#include "render/fonts.h"
#include "render/grass.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/shirt_texture.h"
#include "render/timer.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/rec_file.h"
#include "sim/replay.h"
#include "ui/panel_battle.h"
#include "ui/panel_online.h"
#include "ui/text_style.h"
#include "ui/ui_core.h"
#include "ui/ui_create.h"

namespace {

// Where the game works (app/work_place.h): beside the executable for a
// portable copy, so resources, configuration, logs and caches are found there
// wherever the program is started from; in the player's data folder for an
// installed one. The line saying which is logged with the resources, after
// the command line, so that -h prints nothing but the usage.
WorkPlace work_place;

ErrorCode working_directory_start() {
    char program[PATH_SIZE];
    if (!program_directory(program, entry_args.argc > 0 ? entry_args.argv[0] : nullptr)) {
        log_error("failed to change working directory");
        return ERR_OK;
    }
    char data[PATH_SIZE];
    const bool have_data = user_data_directory_from_environment(data, "vurix");
    work_place = work_place_choose(program, have_data ? data : nullptr);
    if (work_place.mode == WorkMode::fallback) {
        if (have_data) {
            log_error("failed to make the data folder \"%s\"", data);
        } else {
            log_error("no data folder: neither XDG_DATA_HOME nor a home folder is known");
        }
    }
    static char start_path[PATH_SIZE];
    char launch[PATH_SIZE] = {};
    if (getcwd(launch, sizeof launch) &&
        work_place_start_path(work_place, entry_args.argc, entry_args.argv, launch, start_path)) {
        entry_args.argv[entry_args.argc - 1] = start_path;
    }
    // The level of --edit, like the one played, is named from where the
    // game was started.
    static char edit_path[PATH_SIZE];
    for (int i = 1; i + 1 < entry_args.argc; ++i) {
        const char* level = entry_args.argv[i + 1];
        if (std::strcmp(entry_args.argv[i], "--edit") != 0 || level[0] == '/' || !launch[0]) continue;
        const int n = std::snprintf(edit_path, sizeof edit_path, "%s/%s", launch, level);
        if (n > 0 && n < int(sizeof edit_path)) entry_args.argv[i + 1] = edit_path;
        break;
    }
    if (chdir(work_place.directory) != 0) {
        log_error("failed to change working directory");
        work_place = WorkPlace{};  // say so, not where the game would have worked
        return ERR_OK;
    }
    (void)resources_set_archive_path(work_place.archive);  // a PATH_SIZE path always fits
    return ERR_OK;
}

ErrorCode resources_row_start() {
    if (work_place.directory[0]) {
        char line[2 * PATH_SIZE + 96];
        work_place_describe(work_place, line, sizeof line);
        log_info("%s", line);
    }
    // The block decodes while the window opens; the shaders are the first to wait for it.
    return resources_start_in_background();
}

// Test mode's file is read once before anything else starts, so a file
// that is not a level or replay ends the program with the reason on
// standard error instead of a window that shows nothing. (The replay's
// level is looked up later, with the level folders the console sets.)
bool start_file_readable(const StartSettings& start) {
    if (start.start_mode == START_MODE_LEV) {
        LevelFile level;
        LevelCollision collision;
        Stream stream;
        if (stream_open(&stream, start.start_path, STREAM_READ) > 0) {
            console_error_stderr("cannot open \"%s\"", start.start_path);
            return false;
        }
        ErrorCode err = level_init(&level);
        if (err <= 0) err = level_load(&collision, &level, &stream, start.start_path);
        stream_close(&stream);
        collision_release(&collision);
        level_free(&level);
        return err <= 0;
    }
    if (start.start_mode == START_MODE_REC) {
        Replay replay;
        ErrorCode err = replay_init(&replay);
        if (err <= 0) err = replay_load_file(&replay, start.start_path);
        replay_destroy(&replay);
        return err <= 0;
    }
    return true;
}

ErrorCode command_line_start() {
    StartSettings& start = entry_app()->start;
    const CmdlineResult parsed = cmdline_parse(entry_args.argc, entry_args.argv, &start, file_exists, stdout, stderr);
    if (parsed != CMDLINE_CONTINUE) {
        entry_args.quit = true;
        entry_args.exit_code = cmdline_exit_code(parsed);
        return ERR_OK;
    }
    console_info("%s %s", VURIX_NAME, VURIX_VERSION);
    if (start.start_mode == START_MODE_LEV) {
        console_info("lev mode enabled (%s)", start.start_path);
    } else if (start.start_mode == START_MODE_REC) {
        console_info("rec mode enabled (%s)", start.start_path);
    }
    if (start.constfps > 0) console_info("constfps enabled (%d fps)", start.constfps);
    if (!start_file_readable(start)) {
        entry_args.quit = true;
        entry_args.exit_code = 1;
    }
    return ERR_OK;
}

// -c sets a constant rate of game time.
ErrorCode frame_clock_start() { return clock_start(entry_clock(), entry_app()->start.constfps); }
void frame_clock_stop() { clock_stop(entry_clock()); }

ErrorCode window_row_start() { return window_start(entry_console(), entry_clock()); }

// Shirt textures live in the GL context: the kuski cache drops them before
// the window (and the context with it) goes, keeping the bytes.
void window_row_stop() {
    KuskiCache* cache = &entry_online()->kuskis;
    if (cache->created) {
        kuski_cache_drop_textures(cache);
        kuski_cache_set_hooks(cache, nullptr);
    }
    window_stop();
}

// The renderer draws at the drawable's pixels, which differ from the
// window's size on high-density displays.
void resize_renderer_to_drawable() {
    if (Window* window = window_program()) {
        int width = 0, height = 0;
        window_drawable_size(window, &width, &height);
        renderer_resize(width, height);
    }
}

// The renderer reads `ui_visible` from the program's console and starts
// at the window's drawable size.
ErrorCode shaders_start() {
    renderer_set_cvars(&entry_console()->cvars);
    renderer_set_dump_frames(entry_app()->start.dump_frames);
    TRY(renderer_init());
    resize_renderer_to_drawable();
    const ShirtHooks shirts = {nullptr, shirt_texture_make, shirt_texture_destroy};
    KuskiCache* cache = &entry_online()->kuskis;
    if (cache->created) kuski_cache_set_hooks(cache, &shirts);
    return ERR_OK;
}

// The graphics packs: the built-in one, then the pack `lgr` names.
ErrorCode textures_start() {
    pack_set_cvars(&entry_console()->cvars);
    return pack_init();
}

// The scene reads its settings (zoom, colours, switches) from the console;
// grass edges and the run timer are its overlays.
ErrorCode scene_start() {
    SceneState* scene = entry_scene();
    scene_set_cvars(scene, &entry_console()->cvars);
    TRY(scene_init(scene));
    scene->game = entry_game();
    grass_hooks_install(scene);
    timer_hooks_install(scene);
    entry_times_timer_install();
    entry_scene_online_install();
    return ERR_OK;
}

void scene_stop() {
    SceneState* scene = entry_scene();
    scene->overlays = SceneOverlays{};
    scene->online = SceneOnline{};
    timer_sources = TimerSources{};
    grass_shutdown();
    scene_shutdown(scene);
}

// The battle status window shows the online client's battle.
void battle_status_source(BattleStatusLines* out) {
    out->shown = net_battle_status(entry_online(), out->line1, out->line2, &out->seconds_left);
}

// The online client reads host, port and the session's settings from the
// program's console (whose variables exist before the console starts).
ErrorCode network_start() {
    net_set_cvars(entry_online(), &entry_console()->cvars);
    entry_online()->clock = entry_clock();
    TRY(net_init(entry_online()));
    panel_battle_status_set_source(battle_status_source);
    return ERR_OK;
}

void network_stop() {
    panel_battle_status_set_source(nullptr);
    net_shutdown(entry_online());
}

void resize_viewport(void*, int, int) { resize_renderer_to_drawable(); }

// The status line's names: a replay's driver from the kuski cache, and the
// online player spied on.
const char* status_kuski_name(int32_t kuski_id) {
    KuskiCache* cache = &entry_online()->kuskis;
    const KuskiEntry* entry = cache && cache->created ? kuski_cache_find(*cache, kuski_id) : nullptr;
    return entry && entry->name[0] ? entry->name : nullptr;
}

const char* status_spied_name() {
    const Session& s = entry_online()->session;
    if (s.spy_cursor < 0 || uint64_t(s.spy_cursor) >= s.spy.size()) return nullptr;
    return s.spy[uint64_t(s.spy_cursor)]->name;
}

// The user interface: the window manager, the input dispatch and the queues'
// drains, then its windows and panels (ui_create), which also start play. It
// ends its creation by setting `running`: a test-mode level or replay that
// cannot be started leaves it false, so start-up goes straight to shut-down.
ErrorCode user_interface_start() {
    Window* window = window_program();
    DispatchHooks hooks;
    entry_game_dispatch_hooks(&hooks);
    hooks.viewport_resized = resize_viewport;
    UiStart start;
    start.console = entry_console();
    start.program_window = window;
    start.game_hooks = &hooks;
    // The text styles need the fonts, which exist only with a window.
    if (font_manager.started) {
        ui_styles_set_screen_height(renderer.height);
        ui_styles_start(&entry_console()->cvars);
        start.rebuild_styles = ui_styles_rebuild;
        start.tab_style = &ui_styles.inactive_tab;
        start.active_tab_style = &ui_styles.active_tab;
    }
    TRY(ui_start(start));
    UiCreateContext context;
    context.console = entry_console();
    context.chat_log = &entry_online()->session.chat;  // the kuski cache has its own row
    context.kuski_name = status_kuski_name;
    context.spied_name = status_spied_name;
    context.online_family = panel_online_family();
    context.times = entry_times();
    context.scene = entry_scene();
    context.clock = entry_clock();
    AppState* app = entry_app();
    const StartSettings& settings = app->start;
    bool playing = ui_create(settings, context);
    ui_layout();
    // --edit: the editor opens once the windows it hides are made.
    if (settings.edit_path && settings.start_mode == START_MODE_NONE) {
        char line[UI_LINE_SIZE];
        const int n = std::snprintf(line, sizeof line, "edit \"%s\"", settings.edit_path);
        if (n > 0 && n < int(sizeof line) && !std::strchr(settings.edit_path, '"')) ui_post_console_line(line, false);
    }
    window_enable_mode_switching(window != nullptr);
    app->run.running = window != nullptr && playing && !app->run.exit_requested;
    return ERR_OK;
}

void user_interface_stop() {
    ui_destroy();
    ui_stop();
    ui_styles_stop();
}

// ---------------------------------------------------------------------------

// The program's scene: the editor screen shows its document there from the
// console's start on, the scene row starts it.
SceneState program_scene;

const StartupStep kStartup[] = {
    {"log core", log_init, nullptr},
    {"log terminal sinks", log_add_console_sinks, nullptr},
    {"log file sinks", log_add_file_sinks, nullptr},
    {"working directory", working_directory_start, nullptr},
    {"ui input queue", ui_input_start, ui_input_stop},
    {"ui output queue", ui_output_start, ui_output_stop},
    {"console message log", console_log_start, console_log_stop},
    {"command line", command_line_start, nullptr},
    {"resources", resources_row_start, resources_stop},
    {"frame clock", frame_clock_start, frame_clock_stop, true},
    {"online lists", entry_online_lists_start, entry_online_lists_stop},
    {"simulation state", entry_game_start, entry_game_stop},
    {"network", network_start, network_stop, true},
    {"kuski cache", entry_kuski_cache_start, entry_kuski_cache_stop, true},
    {"console", entry_console_start, entry_console_stop, true},
    {"times store", entry_times_start, entry_times_stop, true},
    {"window", window_row_start, window_row_stop, true},
    {"sound", entry_audio_start, entry_audio_stop, true},
    {"shaders", shaders_start, renderer_shutdown},
    {"textures", textures_start, pack_shutdown},
    {"fonts", fonts_init, fonts_shutdown},
    {"scene", scene_start, scene_stop},
    {"user interface", user_interface_start, user_interface_stop},
    {"event filter", window_filter_start, nullptr},
};

}  // namespace

std::span<const StartupStep> startup_table() { return kStartup; }

SceneState* entry_scene() { return &program_scene; }
