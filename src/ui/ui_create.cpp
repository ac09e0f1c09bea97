/*
 * Builds the interface's windows and panels on top of the started UI core and ties them to the
 * console and the game. ui_create stores the context in the file's one state object, starts the
 * game, installs hooks and panel sources, then posts the creations followed by the requests that
 * show, focus and select. From then on the console and the game call the hooks here, which mostly
 * turn into queue messages, while the status panel pulls its data through status_source.
 * ui_destroy takes the hooks and sources back before the state they read is cleared.
 */
#include "ui/ui_create.h"

#include <algorithm>
#include <array>

#include <cstdio>

#include "base/console_out.h"
#include "base/message_log.h"
#include "base/strings.h"
#include "base/ui_queue.h"
#include "console/config.h"
#include "console/cmd_game.h"
#include "console/game_start.h"
#include "console/keys.h"
#include "sim/game.h"
#include "sim/level_names.h"
#include "sim/playback.h"
#include "ui/complete_source.h"
#include "ui/dialogs.h"
#include "ui/menu_model.h"
#include "ui/panel_battle.h"
#include "ui/panel_connect.h"
#include "ui/panel_console.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/panel_lists.h"
#include "ui/panel_controls.h"
#include "ui/panel_graph.h"
#include "ui/panel_menu.h"
#include "ui/panel_nav.h"
#include "ui/panel_notify.h"
#include "ui/panel_online_empty.h"
#include "ui/panel_prompt.h"
#include "ui/panel_question.h"
#include "ui/panel_settings.h"
#include "ui/panel_status.h"
#include "ui/status_model.h"
#include "ui/ui_core.h"

namespace {

// The windows' style bits, by window id: the console and chat window is
// tabbed and focus-aware, the online window also shows its current panel's
// title while unfocused, the dialogs hold the focus while shown, the
// navigator is drawn straight onto the screen.
constexpr std::array<unsigned char, WND_COUNT> window_styles() {
    // All zero to begin with, so a window not named below, WND_MENU for one, has no style bits.
    std::array<unsigned char, WND_COUNT> styles{};
    styles[WND_CHAT] = WINDOW_TABBED | WINDOW_FOCUS_AWARE;
    styles[WND_NET] = WINDOW_TABBED | WINDOW_FOCUS_AWARE | WINDOW_TITLE_INACTIVE;
    styles[WND_PROMPT] = WINDOW_HOLDS_FOCUS;
    styles[WND_QUESTION] = WINDOW_HOLDS_FOCUS;
    styles[WND_NAV] = WINDOW_OVER_SCREEN;
    return styles;
}
constexpr std::array<unsigned char, WND_COUNT> kWindowStyles = window_styles();

// Tags for what a panel is set up with. kPanels is a fixed table, while the key maps, the command
// system and the logs are only known once a context is given, so setup_of swaps the tag for the
// real value.
enum PanelData : int {
    DATA_NONE,
    DATA_MENU_MAIN,
    DATA_MENU_PLAY,
    DATA_MENU_BATTLE,
    DATA_KEYMAPS,
    DATA_CSYS,
    DATA_SOURCE_INTERNAL,
    DATA_SOURCE_EXTERNAL,
    DATA_SOURCE_OFFLINE,
    DATA_CONSOLE_LOG,
    DATA_CHAT_LOG,
};

// A panel's name is what UI_IN_FOCUS_NAME messages refer to, so renaming a row also means changing
// the places that post that name. An empty name is used for panels that are not focused this way,
// and an empty short title means the full title serves for both.
struct PanelRow {
    int id;
    int window;
    const char* name;
    const char* title;
    const char* short_title;
    const PanelFamily* (*family)();
    int data;
};

// In creation order.
const PanelRow kPanels[] = {
    {PNL_NAV, WND_NAV, "nav", "Navigator", "", panel_nav_family, DATA_NONE},
    {PNL_GFX, WND_GFX, "gfx", "Graphics stats", "", panel_graph_family, DATA_NONE},
    {PNL_KUSKI, WND_NET, "kuski", "Players online", "Players", panel_online_empty_family, DATA_NONE},
    {PNL_BTIMES, WND_NET, "btimes", "Best times", "Best", panel_online_empty_family, DATA_NONE},
    {PNL_PTIMES, WND_NET, "ptimes", "Personal times", "Personal", panel_online_empty_family, DATA_NONE},
    {PNL_FTIMES, WND_NET, "ftimes", "Finished times", "Finished", panel_online_empty_family, DATA_NONE},
    {PNL_BATIMES, WND_NET, "batimes", "Battle results", "Battle", panel_online_empty_family, DATA_NONE},
    {PNL_QUEUE, WND_NET, "queue", "Battle queue", "Queue", panel_online_empty_family, DATA_NONE},
    {PNL_CONSOLE, WND_CHAT, "con", "Console", "", panel_console_family, DATA_CONSOLE_LOG},
    {PNL_CHAT, WND_CHAT, "chat", "#main", "", panel_chat_family, DATA_CHAT_LOG},
    {PNL_MAIN, WND_MENU, "main", "Main menu", "", panel_menu_family, DATA_MENU_MAIN},
    {PNL_PLAY, WND_MENU, "menu", "Play", "", panel_menu_family, DATA_MENU_PLAY},
    {PNL_BATTLE, WND_MENU, "battle", "Battle", "", panel_menu_family, DATA_MENU_BATTLE},
    {PNL_CONTROLS, WND_MENU, "ctrl", "Controls", "", panel_controls_family, DATA_KEYMAPS},
    {PNL_SETTINGS, WND_MENU, "sett", "Settings", "", panel_settings_family, DATA_CSYS},
    {PNL_INTERNAL, WND_MENU, "int", "Internal levels", "", panel_level_list_family, DATA_SOURCE_INTERNAL},
    {PNL_EXTERNAL, WND_MENU, "ext", "External levels", "", panel_level_list_family, DATA_SOURCE_EXTERNAL},
    {PNL_OFFLINE, WND_MENU, "offline", "Offline levels", "", panel_level_list_family, DATA_SOURCE_OFFLINE},
    {PNL_REPLAYS, WND_MENU, "rec", "Replays", "", panel_replay_list_family, DATA_KEYMAPS},
    {PNL_PACKS, WND_MENU, "lgr", "Select LGR", "", panel_pack_list_family, DATA_NONE},
    {PNL_KUSKI2, WND_MENU, "kuski2", "Players online", "Players", panel_online_empty_family, DATA_NONE},
    {PNL_BTIMES2, WND_MENU, "btimes2", "Best times", "Best", panel_online_empty_family, DATA_NONE},
    {PNL_PTIMES2, WND_MENU, "ptimes2", "Personal times", "Personal", panel_online_empty_family, DATA_NONE},
    {PNL_FTIMES2, WND_MENU, "ftimes2", "Finished times", "Finished", panel_online_empty_family, DATA_NONE},
    {PNL_BATIMES2, WND_MENU, "batimes2", "Battle results", "Battle", panel_online_empty_family, DATA_NONE},
    {PNL_QUEUE2, WND_MENU, "queue2", "Battle queue", "Queue", panel_online_empty_family, DATA_NONE},
    {PNL_NOTIFY, WND_NOTIFY, "", "Notification", "", panel_notify_family, DATA_NONE},
    {PNL_STATUS, WND_STATUS, "", "Status", "", panel_status_family, DATA_NONE},
    {PNL_BATTLE_STATUS, WND_BATTLE, "", "Battle status", "", panel_battle_status_family, DATA_NONE},
    {PNL_PROMPT, WND_PROMPT, "", "Select dialog", "", panel_prompt_family, DATA_NONE},
    {PNL_QUESTION, WND_QUESTION, "", "Input dialog", "", panel_question_family, DATA_NONE},
    {PNL_CONNECT, WND_MENU, "connect", "Online", "", panel_connect_family, DATA_NONE},
};
// Checks the number of rows only; it does not notice an id listed twice in place of another.
static_assert(sizeof kPanels / sizeof kPanels[0] == PNL_COUNT);

// The console and the callbacks are borrowed from the context and must outlive the interface. The
// chat log and the completion names are this state's own and are released in ui_destroy.
struct UiState {
    Console* console = nullptr;
    const char* (*kuski_name)(int32_t kuski_id) = nullptr;
    const char* (*spied_name)() = nullptr;
    MessageLog own_chat_log;
    // Set only when own_chat_log was initialised here, which is how ui_destroy knows whether there
    // is a log to free.
    bool own_chat_log_made = false;
    CompleteNames complete;  // Tab's names for the console
};
UiState ui;

// The game the interface shows: the console's.
Game* ui_game() { return ui.console ? ui.console->game : nullptr; }

// Fills at most one field and leaves the others at their defaults; DATA_NONE fills none. Key maps,
// command system and logs are handed over as pointers, so they must stay alive as long as the
// panels.
PanelSetup setup_of(int data, const UiCreateContext& context, const MessageLog* chat_log) {
    PanelSetup setup;
    switch (data) {
        case DATA_MENU_MAIN: setup.menu = MENU_MAIN; break;
        case DATA_MENU_PLAY: setup.menu = MENU_PLAY; break;
        case DATA_MENU_BATTLE: setup.menu = MENU_BATTLE; break;
        case DATA_KEYMAPS: setup.keymaps = &context.console->keymaps; break;
        case DATA_CSYS: setup.csys = &context.console->csys; break;
        case DATA_SOURCE_INTERNAL: setup.level_source = LEVEL_SOURCE_INTERNAL; break;
        case DATA_SOURCE_EXTERNAL: setup.level_source = LEVEL_SOURCE_EXTERNAL; break;
        case DATA_SOURCE_OFFLINE: setup.level_source = LEVEL_SOURCE_OFFLINE; break;
        case DATA_CONSOLE_LOG: setup.log = console_log(); break;
        case DATA_CHAT_LOG: setup.log = chat_log; break;
        default: break;
    }
    return setup;
}

void create_window(int id) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_IN_CREATE_WINDOW);
    // Starts at a size of 1 by 1; the layout sends the real size later as a message of its own.
    ui_payload_set(&message, UiCreateWindowPayload{id, 1, 1, kWindowStyles[id]});
    ui_post(message);
}

void create_panel(const PanelRow& row, const PanelFamily* family, const PanelSetup& setup) {
    UiCreatePanelPayload payload{};
    payload.window = row.window;
    payload.panel = row.id;
    payload.family = family;
    payload.setup = setup;
    copy_bounded(payload.name, row.name);
    copy_bounded(payload.title, row.title);
    // "Best times" gets its short title "Best", while "Console" has none and uses "Console" for
    // both.
    copy_bounded(payload.short_title, row.short_title[0] ? row.short_title : row.title);
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_IN_CREATE_PANEL);
    ui_payload_set(&message, payload);
    ui_post(message);
}

void show_window(int id, bool shown) { ui_post_request(id, UI_ANY, UI_REQ_SHOW_WINDOW, shown ? 1 : 0); }

// ---- the console's and the game's hooks

void hook_ask_choice(void*, const char* question, const ChoiceOption* options, int count, int selected) {
    ask_choice(question, options, count, selected);
}

void hook_ask_text(void*, const char* prompt, const char* default_text, const char* command_template,
                   int max_length, const char* accepted, bool secret) {
    ask_text(prompt, default_text, command_template, max_length, accepted, secret);
}

void hook_post_refresh(void*, int window, int panel) { ui_post_request(window, panel, UI_REQ_REFRESH); }

// The connect form in the menu window, focused by its name.
void hook_ask_connect(void*) { ui_post_text(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, "connect"); }

void hook_pick_result(void*, int panel, const char* failure) {
    UiMessage message = ui_message(WND_MENU, panel, UI_IN_PICK_RESULT);
    UiLinePayload result{};
    // The flag tells failure from success, and the line stays empty on success, so a receiver must
    // test the flag and not the text.
    result.flag = failure ? 1 : 0;
    if (failure) copy_bounded(result.line, failure);
    ui_payload_set(&message, result);
    ui_post(message);
}

void hook_set_play_text(void*, const char* text) {
    // The release function travels with the data, so the block can be freed wherever the message
    // ends up. When panel_text_data returns null nothing is posted and the panel keeps its old
    // text.
    if (void* data = panel_text_data(text)) ui_post_data(WND_MENU, PNL_PLAY, data, panel_text_data_release);
}

void hook_set_play_title(void*, const char* text) { ui_post_text(WND_MENU, PNL_PLAY, UI_IN_TITLE, text); }

// The started check comes first so that the window manager is not asked before ui_start or after
// ui_stop.
bool hook_window_has_focus(void*) { return ui_started() && wm_focused_window(*ui_window_manager()) >= 0; }

void hook_refresh_status(void*) { ui_post_request(WND_STATUS, PNL_STATUS, UI_REQ_REFRESH); }

void hook_show_menu_window(void*, bool replay_list) {
    // The names must be those of PNL_REPLAYS and PNL_PLAY in kPanels, as the next request goes to
    // the same panel by id and puts its selection on the first row.
    ui_post_text(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, replay_list ? "rec" : "menu");
    ui_post_request(WND_MENU, replay_list ? PNL_REPLAYS : PNL_PLAY, UI_REQ_SELECT_ROW, 0);
}

// The status line's view of the game.
// The riding keys as the play map binds them now ("up throttle, ...").
const char* ride_hint() {
    // Static because the caller keeps the pointer after the return; the next call overwrites the
    // text, so it is not to be held across calls.
    static char text[STATUS_TEXT_SIZE];
    const KeyMaps* maps = ui.console ? &ui.console->keymaps : nullptr;
    auto key = [&](const char* command, char (&out)[KEY_COMBO_SIZE]) {
        int scancode = 0, modifiers = 0;
        // Looked up anew on each call, so a key bound again while the game runs shows in the next
        // hint.
        if (maps && keymaps_find_binding(maps, 'p', command, 0, &scancode, &modifiers)) {
            key_combo_format(out, sizeof out, scancode, modifiers);
        } else {
            copy_bounded(out, "(no key)");
        }
    };
    char throttle[KEY_COMBO_SIZE], brake[KEY_COMBO_SIZE], left[KEY_COMBO_SIZE], right[KEY_COMBO_SIZE],
        turn[KEY_COMBO_SIZE], reset[KEY_COMBO_SIZE];
    key("+throttle", throttle);
    key("+brake", brake);
    key("+left", left);
    key("+right", right);
    key("+turn", turn);
    key("reset", reset);
    // Room for six key names and the fixed words around them, which take 55 characters, so the
    // line is complete here and is cut only by the copy into the status text below.
    char full[6 * KEY_COMBO_SIZE + 96];
    std::snprintf(full, sizeof full, "Keys: %s throttle, %s brake, %s / %s volt, %s turn, %s ends the run", throttle,
                  brake, left, right, turn, reset);
    copy_bounded(text, full);
    return text;
}

// The key of map r bound to a command, as a player reads it ("Return").
void replay_key(const char* command, const char* fallback, char (&out)[KEY_COMBO_SIZE]) {
    int scancode = 0, modifiers = 0;
    const KeyMaps* maps = ui.console ? &ui.console->keymaps : nullptr;
    if (maps && keymaps_find_binding(maps, 'r', command, 0, &scancode, &modifiers))
        key_combo_format(out, sizeof out, scancode, modifiers);
    else
        copy_bounded(out, fallback);
    // Only a small ASCII letter is changed: "return" becomes "Return", while "(no key)" starts
    // with a bracket and stays as it is.
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = char(out[0] - 'a' + 'A');
}

void replay_source(const Game& g, ReplayStateInput* in) {
    in->replaying = g.mode == GAME_MODE_REPLAY || g.mode == GAME_MODE_MERGE;
    // replaying is already set when this returns early, so it can be true while the times and keys
    // still hold the caller's defaults.
    if (!in->replaying || !g.a) return;
    in->time = replay_frame(*g.a);
    in->total = g.a->frames;
    if (g.mode == GAME_MODE_MERGE && g.b) {
        // A merge lasts as long as its longer replay. With one at 300 of 300 and the other at 300
        // of 450 the result is 300 of 450, so the view is not yet finished.
        in->time = std::max(in->time, replay_frame(*g.b));
        in->total = std::max(in->total, g.b->frames);
    }
    // At the end once the longest replay has played to its last step (the
    // game's own finished flag stays set through a loop).
    in->finished = in->time >= in->total;
    in->keys = g.keys;
    in->timerms = ui.console && ui.console->cvars.timerms;
    // Static since in keeps pointers to them after the return; each call writes them again.
    static char play[KEY_COMBO_SIZE], reset[KEY_COMBO_SIZE];
    replay_key("play", "(no key)", play);
    replay_key("reset", "(no key)", reset);
    in->play_key = play;
    in->reset_key = reset;
    in->from_list = g.replay_from_list;
}

void status_source(StatusInput* input) {
    // Without a game the input is left as the caller made it.
    if (!ui_game()) return;
    const Game& g = *ui_game();
    replay_source(g, &input->replay);
    input->menu_open = ui_menu_open();
    input->game_mode = g.mode;
    input->replay_a = g.replay_name_a;
    input->replay_b = g.replay_name_b;
    input->merge_view = g.merge_view;
    if (g.a && ui.kuski_name) input->kuski = ui.kuski_name(g.a->kuski);
    if (ui.spied_name) input->spied = ui.spied_name();
    // The hint is put together only when it is wanted; otherwise the field keeps its default.
    if (ui_ride_hint_wanted()) input->hint = ride_hint();
}

}  // namespace

// Needs ui_start to have run: the creations posted here wait in the queue for its drain. The
// result tells only whether the game started as asked; the interface is built either way.
bool ui_create(const StartSettings& start, const UiCreateContext& context) {
    // Stored before anything else because ui_game and the hooks read it, and the game start below
    // already needs ui_game.
    ui.console = context.console;
    ui.kuski_name = context.kuski_name;
    ui.spied_name = context.spied_name;
    if (context.load_kuski_cache) {
        ErrorCode err = context.load_kuski_cache();
        // A cache that is not there is no error, as on a first run. Any other failure is reported
        // and the start goes on without it.
        if (err > 0 && err != ERR_NOT_FOUND) console_error("Kuski cache corrupt");
    }
    bool playing = game_start_play(ui_game(), start) <= 0;

    MessageLog* chat_log = context.chat_log;
    // Makes a log only when the context brings none. If that fails chat_log stays null, and the
    // chat panel is created with a null log.
    if (!chat_log && message_log_init(&ui.own_chat_log, MESSAGE_LOG_CHAT) <= 0) {
        ui.own_chat_log_made = true;
        chat_log = &ui.own_chat_log;
    }
    if (context.console) {
        ConsoleHooks& hooks = context.console->hooks;
        hooks.ask_choice = hook_ask_choice;
        hooks.ask_text = hook_ask_text;
        // ui_start installs a hook of its own that does the same; this one fills in only when none
        // is set.
        if (!hooks.post_refresh) hooks.post_refresh = hook_post_refresh;
        hooks.pick_result = hook_pick_result;
        hooks.ask_connect = hook_ask_connect;
        panels_set_cvars(&context.console->cvars);
        // Out of memory Tab completes nothing.
        if (complete_names_start(ui.complete, context.console) <= 0) panel_console_set_completer(&ui.complete.source);
    }
    panels_set_times(context.times);
    panels_set_game(ui_game());
    panels_set_scene(context.scene);
    panels_set_clock(context.clock);
    panel_status_set_source(status_source);
    // The status starts as shown only when the program was not started straight into something;
    // ui_destroy sets it back to true for the next creation.
    panel_status_set_shown(start.start_mode == START_MODE_NONE);

    // All windows come before the panels: each panel names the window it belongs to, and the drain
    // throws away everything but window creations until a first window exists.
    for (int id = 0; id < WND_COUNT; ++id) create_window(id);
    for (const PanelRow& row : kPanels) {
        // A given online family replaces the empty one in both sets of online panels, those of the
        // online window and those of the menu window, and they get a default setup.
        if (row.family == panel_online_empty_family && context.online_family)
            create_panel(row, context.online_family, PanelSetup{});
        else
            create_panel(row, row.family(), setup_of(row.data, context, chat_log));
    }

    // The level was loaded above, before the play menu was there to hear its
    // title line.
    if (ui_game() && ui_game()->level_loaded) {
        char title[LEVEL_TITLE_LINE_SIZE];
        level_title_line(title, ui_game()->level_ref, game_level(ui_game()));
        // Posted behind the panel creations, so the play panel exists by the time the title
        // reaches it.
        hook_set_play_title(nullptr, title);
    }

    // The chat is the current panel of its window (the window shows from
    // its creation, so this only switches the panel).
    ui_post_request(WND_CHAT, PNL_CHAT, UI_REQ_TOGGLE_PANEL);
    const CvarValues* cvars = context.console ? &context.console->cvars : nullptr;
    // These three follow their cvars, as they do later whenever one of the cvars changes. Without
    // a console they are hidden.
    show_window(WND_NAV, cvars && cvars->nav);
    show_window(WND_CHAT, cvars && cvars->chat);
    show_window(WND_GFX, cvars && cvars->ftime);
    // A window shows from its creation, so these have to be hidden explicitly; they stay hidden
    // until something asks for them.
    for (int id : {WND_NET, WND_NOTIFY, WND_STATUS, WND_BATTLE, WND_PROMPT, WND_QUESTION}) show_window(id, false);

    bool normal = start.start_mode == START_MODE_NONE;
    // A start straight into a level or replay leaves the menu hidden so that it does not cover the
    // game.
    show_window(WND_MENU, normal);
    if (normal) {
        ui_post_text(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, "main");
        // Puts the main menu's selection on the row of the level source used last, or on the
        // internal levels when there is no game.
        int source = ui_game() ? ui_game()->settings->lastlevsrc : LEVEL_SOURCE_INTERNAL;
        ui_post_request(WND_MENU, PNL_MAIN, UI_REQ_SELECT_ROW, menu_main_row_for_source(source));
        // Until the online client registers `connect` there is nothing to run.
        if (cvars && cvars->autoconnect && csys_find_command(&context.console->csys, "connect"))
            ui_post_console_line("connect", true);
    }
    // Last in the queue on purpose: the status depends on whether the menu is open, and by then
    // the show requests above have been handled.
    ui_post_request(WND_STATUS, PNL_STATUS, UI_REQ_REFRESH);
    return playing;
}

// Sources and shared pointers are cleared first, then the objects they lead to are released. The
// chat panel may still hold a pointer to the own chat log, so it must not be drawn or sent
// messages after this.
void ui_destroy() {
    panel_status_set_source(nullptr);
    panel_status_set_shown(true);
    panels_set_cvars(nullptr);
    panels_set_times(nullptr);
    panels_set_game(nullptr);
    panels_set_scene(nullptr);
    panels_set_clock(nullptr);
    // Takes back only the hooks that ui_create sets without a condition; post_refresh is left
    // alone here, and ui_stop clears it.
    if (ui.console) {
        ui.console->hooks.ask_choice = nullptr;
        ui.console->hooks.ask_text = nullptr;
        ui.console->hooks.pick_result = nullptr;
        ui.console->hooks.ask_connect = nullptr;
    }
    if (ui.own_chat_log_made) message_log_free(&ui.own_chat_log);
    // The completer points into ui.complete, so it is withdrawn before the names are released.
    panel_console_set_completer(nullptr);
    complete_names_stop(ui.complete);
    // Also clears own_chat_log_made, so the log cannot be freed a second time, and makes ui_game
    // return null for any hook still called.
    ui = UiState{};
}

// Stores function addresses only, so it can run before ui_create; the hooks look at the shared
// state when they are called.
void ui_fill_game_hooks(GameHooks* hooks) {
    hooks->set_play_text = hook_set_play_text;
    hooks->set_play_title = hook_set_play_title;
    hooks->refresh_status = hook_refresh_status;
    hooks->show_menu_window = hook_show_menu_window;
    hooks->window_has_focus = hook_window_has_focus;
}

// Tells the state as of the last drain: a show or hide request still waiting in the queue does not
// count yet. False while the interface is not started.
bool ui_menu_open() {
    WindowManager* wm = ui_started() ? ui_window_manager() : nullptr;
    const UiWindow* menu = wm ? wm_find_window(*wm, WND_MENU) : nullptr;
    return menu && (menu->state & WINDOW_VISIBLE);
}

// True only during a run, in play or ghost mode, with the `ridehint` cvar on, the menu closed and
// the level editor not editing. Replays never get the hint, since the riding keys do nothing for
// them.
bool ui_ride_hint_wanted() {
    if (!ui.console || !ui.console->cvars.ridehint || !ui_game()) return false;
    const Game& g = *ui_game();
    return g.playing && (g.mode == GAME_MODE_PLAY || g.mode == GAME_MODE_GHOST) && !ui_menu_open() &&
           !ui_editor_editing();
}

void ui_refresh_status() { hook_refresh_status(nullptr); }
