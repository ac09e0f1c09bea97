// The start of the user interface: the windows 0 to 9 with their style bits
// and the 31 panels in their table order, created through the UI input
// queue; which windows show at start; the start of play; and the hooks
// through which the console and the game reach the dialogs, the play menu
// and the status line.
#pragma once
#include <cstdint>

#include "base/app_state.h"
#include "base/errors.h"

struct Console;
struct FrameClock;
struct GameHooks;
struct MessageLog;
struct PanelFamily;

struct SceneState;
struct TimeStore;

struct UiCreateContext {
    Console* console = nullptr;
    // The chat's message log (the online state's); null: an empty one of the
    // user interface's own.
    MessageLog* chat_log = nullptr;
    // Loads the kuski cache, for a program whose start-up does not do it
    // itself (null: nothing to load). A missing file is not a failure.
    ErrorCode (*load_kuski_cache)() = nullptr;
    // For the status line: a kuski's name from the kuski cache (null when
    // unknown) and the online player spied on (null for none).
    const char* (*kuski_name)(int32_t kuski_id) = nullptr;
    const char* (*spied_name)() = nullptr;
    // The online panels' family, which the online client above supplies
    // (null: the panels stay empty); each knows its table by its panel id.
    const PanelFamily* online_family = nullptr;
    // The local store of finished runs the level lists and the offline time
    // tables read (null: no times shown).
    TimeStore* times = nullptr;
    // The scene the map window draws from (null: an empty map).
    const SceneState* scene = nullptr;
    // The frame clock the panels' timers read (null: time stands at 0).
    const FrameClock* clock = nullptr;
};

// Returns false when test mode could not start its level or replay (the
// program then does not run).
[[nodiscard]] bool ui_create(const StartSettings& start, const UiCreateContext& context);
void ui_destroy();
// True while the menu window (menus, lists, settings) is on screen: the
// frame holds a run in progress then, so its time does not run behind them.
bool ui_menu_open();
// The first ride of a fresh install (`ridehint` on) is going on with no menu
// over it: the status line shows the riding keys of the current bindings.
bool ui_ride_hint_wanted();
// Asks the status line to look again at what it shows.
void ui_refresh_status();

// The game's ways into the user interface: the play menu's text and title,
// showing the menu window after a run or a replay, the status line.
void ui_fill_game_hooks(GameHooks* hooks);
