// The console module as a whole: the interpreter, the key maps and the
// application event queue in one record, the order in which they come into
// being, the configuration files (the startup configuration, `exec` files)
// and autosave.cfg, which keeps cvars, aliases and key bindings between runs.
#pragma once
#include <cstddef>
#include <type_traits>

#include "base/app_event.h"
#include "base/errors.h"
#include "base/queue.h"
#include "console/csys.h"
#include "console/cvar_table.h"
#include "console/game_command_hooks.h"
#include "console/keys.h"

constexpr const char* CONSOLE_KEYMAP_IDS = "prfue";
constexpr const char* CONSOLE_CFG_DIRECTORY = "cfg";  // where the default files are copied
constexpr const char* AUTOSAVE_NAME = "autosave";

// One option of a question dialog: its label and the command it runs (null
// for none).
struct AppState;
struct FrameClock;
struct Game;
struct GameSettings;

struct ChoiceOption {
    const char* label;
    const char* command;
};

// What the console asks of the layers above it (user interface, network),
// which it cannot link. Each hook may be null: the action is then skipped.
struct ConsoleHooks {
    void* user = nullptr;
    // Opens the question dialog with `selected` as the initial option.
    void (*ask_choice)(void* user, const char* question, const ChoiceOption* options, int count,
                       int selected) = nullptr;
    // Opens the text prompt: return runs command_template with the typed text
    // for "%s"; at most max_length characters, each from accepted (null: any).
    // A secret prompt (the password) shows a star for each character typed.
    void (*ask_text)(void* user, const char* prompt, const char* default_text, const char* command_template,
                     int max_length, const char* accepted, bool secret) = nullptr;
    // Opens the connect form of the Online entry (host, port, name and
    // password in one box); without one, `online` asks in three prompts.
    void (*ask_connect)(void* user) = nullptr;
    // Posts a refresh request for (window, panel).
    void (*post_refresh)(void* user, int window, int panel) = nullptr;
    // Tells the list panel of the menus window a pick came from how it went:
    // failure null when the level or replay is on show (the list closes),
    // else why it is not (the list stays open and says so).
    void (*pick_result)(void* user, int panel, const char* failure) = nullptr;
    // Closes the network connection of the console's online client (its
    // `online` record, not the hooks' user).
    void (*disconnect)(void* online) = nullptr;
    // Asked before the program quits (`exit`, the window closed): true
    // keeps it running, when the hook asks the player first (the level
    // editor's unsaved changes).
    bool (*hold_quit)(void* user) = nullptr;
    // Clears the key capture of the controls panel (end of start-up).
    void (*clear_key_capture)(void* user) = nullptr;
    // The cvars' change reactions (null: the no-ops used until their owners run).
    const CvarHooks* cvar_hooks = nullptr;
};

// Registers a set of commands after the cvars: the program passes its whole
// command table, the headless tool the part that works without a window.
using ConsoleRegisterFn = ErrorCode (*)(Csys* cs);

struct Console {
    // First, so the interpreter's user pointer, which is this record, is the
    // interpreter's own address as well.
    Csys csys;
    KeyMaps keymaps;
    Queue<AppEvent> app_events;  // raw keyboard events, drained every frame
    CvarValues cvars;      // the variables every cvar is bound to
    ConsoleHooks hooks;
    // The online client whose commands this console runs (net/online_client.h;
    // null without one). Like the hooks, set before console_create and kept.
    void* online = nullptr;
    // The game its commands drive (null until there is one) and the game's
    // settings, which settings_bind binds to their cvars. The program sets
    // the game once it is made; the record stays the program's. Like
    // `online`, both are kept by console_create.
    Game* game = nullptr;
    GameSettings* game_settings = nullptr;
    // The program's start settings and run flags (base/app_state.h): the
    // startup configuration and the commands ignored come from it, `exit`
    // and the window's events set its flags. Null (tools, most tests) is an
    // ordinary start whose flags nobody reads. Kept by console_create too.
    AppState* app = nullptr;
    // The frame clock whose rate limit the `fps` cvar is (null: the cvar
    // keeps its own value). Kept by console_create too.
    FrameClock* clock = nullptr;
    // The online client's side of the game's commands (downloads, the spy
    // cursor); set before console_create or after it, kept by it.
    GameCommandHooks command_hooks;
    const char* startup_config = nullptr;  // the path executed at start (and by `autoexec`)
    bool ui_focus = false;  // a user-interface window has the keyboard focus
    bool created = false;
};
static_assert(std::is_standard_layout_v<Console> && offsetof(Console, csys) == 0);

// The console a command handler runs in.
inline Console* console_of(Csys* cs) { return static_cast<Console*>(cs->user); }

// Test mode of the console's program (false without one).
bool console_test_mode(const Console* console);
// Ends the main loop of the console's program (nothing without one).
void console_stop_running(Console* console);

// Interpreter, output channels, key maps, event queue, every cvar, then the
// commands of register_commands (may be null). Touches no files. On failure
// everything created is released and the code returned.
[[nodiscard]] ErrorCode console_create(Console* console, ConsoleRegisterFn register_commands);
// Releases what console_create made; writes nothing.
void console_destroy(Console* console);

// The program's console start-up: console_create, then the "cfg" directory
// and its default files from the resources, the startup configuration
// (the app's startup_config), the working directories, and the focus state.
[[nodiscard]] ErrorCode console_start(Console* console, ConsoleRegisterFn register_commands);
// Writes autosave.cfg after an ordinary start with the default startup
// configuration, then console_destroy.
void console_stop(Console* console);

// Runs the startup configuration again; quiet as given. ERR_GENERAL on failure, after
// "failed to execute".
ErrorCode console_autoexec(Console* console, bool quiet);
// Writes cfgdir/autosave.cfg: saved cvars, aliases, "unbindall" and every
// binding. The file is written beside the old one under a temporary name and
// renamed over it, so a failed write leaves the old settings intact, and it is
// readable by its owner only because it holds the stored password hash.
ErrorCode console_autosave(Console* console);
// The text of autosave.cfg into a stream (the part console_autosave writes).
[[nodiscard]] ErrorCode console_write_config(Console* console, Stream* stream);
// Runs cfgdir/<name>.cfg; reports "PATH: no such file" for a missing one and
// "failed to execute" with the path for one that fails.
ErrorCode console_exec(Console* console, const char* name, bool quiet);
// The binding lines of the default key set, executed by "defaultbinds y".
ErrorCode console_default_binds(Console* console);

// Opens the text prompt through the console's ask_text hook; nothing
// happens when no user interface has installed one.
void console_ask_text(Csys* cs, const char* prompt, const char* default_text, const char* command_template,
                      int max_length, const char* accepted, bool secret = false);

// The directory cvar value (cfgdir and friends), "" when there is none.
const char* console_cvar_text(const Csys* cs, const char* name);
