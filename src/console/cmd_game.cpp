// The game's commands, in the command table's order.
#include "console/cmd_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console_out.h"
#include "base/files.h"
#include "console/config.h"
#include "sim/game.h"
#include "sim/level_load.h"
#include "sim/level_names.h"

namespace {

// The dialogs and lists of the user interface that these commands refresh.
constexpr int MENU_WINDOW = 2;
constexpr int EXTERNAL_LEVELS_PANEL = 8;
constexpr int OFFLINE_LEVELS_PANEL = 9;
constexpr int INTERNAL_LEVELS_PANEL = 10;
constexpr int REPLAYS_PANEL = 11;
constexpr int PACKS_PANEL = 12;

constexpr int LEVEL_PROMPT_LENGTH = 16;
// The longest name saving accepts, so the prompt never takes one that fails.
constexpr int REPLAY_PROMPT_LENGTH = REPLAY_NAME_SIZE - 1;
// What a replay's file name may hold, as the prompt is told: printable text
// with the space and the code page's letters (é, ü, ...; the file is named
// in UTF-8 on disk), but no separator (the name may not leave the folder)
// and no quote (it may not break the quoted command built from it).
constexpr auto replay_name_characters() {
    // An array cannot be returned by value, so it travels inside a struct. The codes 0x20 to 0xFF
    // are 224; 6 undefined ones and 3 forbidden ones leave 215, so the zeroed tail of the 256
    // bytes ends the text.
    struct List {
        char text[256] = {};
    } list;
    int n = 0;
    for (int c = 0x20; c < 0x100; ++c) {
        // 0x7F is the delete control character; the other five are codes that Windows-1252 assigns
        // to no character.
        const bool undefined = c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        // c stays an int until here, so the loop can reach 0xFF and stop at 0x100. A char counter
        // would wrap before the end.
        if (!undefined && c != '/' && c != '\\' && c != '"') list.text[n++] = char(c);
    }
    return list;
}
// Built at compile time with static storage, so the pointer to its text stays valid after the
// command that opened the prompt has returned.
constexpr auto REPLAY_NAME_CHARACTERS = replay_name_characters();
// Both ends are accepted by cmd_int. Starting at 1 also makes it refuse the 0 that text without
// digits parses to.
constexpr unsigned INTERNAL_FIRST = 1;
constexpr unsigned INTERNAL_LAST = INTERNAL_LEVEL_COUNT;

const ConsoleHooks& console_hooks(Csys* cs) { return console_of(cs)->hooks; }
Game* game_of(Csys* cs) { return console_of(cs)->game; }

// Only puts the question; the deletion or overwrite happens when yes_command is run as a command
// of its own. "No" carries no command. Without an ask_choice hook nothing is asked and nothing
// happens.
void ask_yes_no(Csys* cs, const char* question, const char* yes_command) {
    const ConsoleHooks& hooks = console_hooks(cs);
    // This array, and the question and command buffers of the callers, live on the stack. A hook
    // that needs them after it returns has to keep its own copy.
    const ChoiceOption options[] = {{"Yes", yes_command}, {"No", nullptr}};
    if (hooks.ask_choice) hooks.ask_choice(hooks.user, question, options, 2, 1);
}

void refresh_list(Csys* cs, int panel) {
    const ConsoleHooks& hooks = console_hooks(cs);
    if (hooks.post_refresh) hooks.post_refresh(hooks.user, MENU_WINDOW, panel);
}

// How a level or replay picked in a list of the menus went.
enum class Pick {
    failed,    // the list stays open and says why
    shown,     // on show: the list closes
    fetching,  // its level is on its way from the server: the list closes
};

// Tells the list the pick came from; the reason of a failure is the first
// error line shown since the pick began (console_error_watch_begin).
void tell_list(Csys* cs, int panel, Pick pick) {
    // Ends the watch before the hook is looked at, so a watch begun by a list command is closed
    // even when nobody listens for the result.
    const char* reason = console_error_watch_end();
    const ConsoleHooks& hooks = console_hooks(cs);
    if (!hooks.pick_result) return;
    // A null reason means the pick succeeded or is being fetched. A failure always carries text:
    // the watched error line, or the general one when that line is empty.
    hooks.pick_result(hooks.user, panel, pick != Pick::failed ? nullptr : reason[0] ? reason : "Failed to load");
}

// Chooses which list hears about a pick by the source it was loaded from. Anything but external
// and offline counts as internal.
int level_list_panel(int source) {
    switch (source) {
        case LEVEL_SOURCE_EXTERNAL: return EXTERNAL_LEVELS_PANEL;
        case LEVEL_SOURCE_OFFLINE: return OFFLINE_LEVELS_PANEL;
        default: return INTERNAL_LEVELS_PANEL;
    }
}

// A missing level is fetched from the server when `autodllev` is on and the
// online client takes the request; follow_up then runs once it is here.
bool download(Csys* cs, int kind, const char* name, uint32_t identity, const char* follow_up) {
    const GameCommandHooks& hooks = console_of(cs)->command_hooks;
    // False tells the caller that no request was made, so it reports the failure itself. True only
    // means that the request was taken, not that the level has arrived.
    if (!console_of(cs)->cvars.autodllev || !hooks.download) return false;
    return hooks.download(hooks.user, kind, name, identity, follow_up);
}

// A name that becomes "<folder>/<name>.<extension>": 1 to size - 1
// characters, no control character, no separator (it may not leave the
// folder) and no quote (it may not break the quoted commands built from it).
bool file_name_ok(const char* name, size_t size) {
    // The limit counts the terminator: a size of 32 admits names of 1 to 31 characters. The loop
    // below stops at the first character that is refused.
    size_t n = std::strlen(name);
    bool ok = n >= 1 && n < size;
    for (const char* p = name; ok && *p; ++p) {
        // Where char is signed, a letter such as é (0xE9) would be negative and fail the test
        // against 0x20. As unsigned it is 233 and passes.
        unsigned char c = static_cast<unsigned char>(*p);
        ok = c >= 0x20 && c != '/' && c != '\\' && c != '"';
    }
    return ok;
}

// A replay name becomes "<recdir>/<name>.rec".
bool replay_name_ok(Csys* cs, const char* name) {
    const bool ok = file_name_ok(name, REPLAY_NAME_SIZE);
    if (!ok) cs->error("invalid replay name: \"%s\"", name);
    return ok;
}

// True only when digits were read and nothing follows them. The value is written either way: "12x"
// stores 12 and "abc" stores 0, both returning false, so a caller that ignores the result still
// has a defined number.
bool parse_unsigned(const char* text, uint32_t* value) {
    char* end = nullptr;
    unsigned long parsed = std::strtoul(text, &end, 10);
    *value = static_cast<uint32_t>(parsed);
    return end != text && *end == '\0';
}

// ---- held inputs

struct InputRow {
    const char* name;
    // Returns a reference, so one row serves both the press and the release. A pointer to member
    // could not name a single element of the fast and slow arrays, which a function can.
    bool& (*flag)(GameKeys& keys);
};

// Captureless lambdas: one accessor per held key.
#define KEY(field) [](GameKeys& k) -> bool& { return k.field; }
// Each name here has to match the name of a cmd_input row in kCommands. A command without a row
// here would be accepted and change nothing, since cmd_input ends its search silently.
const InputRow kInputs[] = {
    {"throttle", KEY(throttle)}, {"brake", KEY(brake)},       {"turn", KEY(turn)},
    {"left", KEY(left)},         {"right", KEY(right)},       {"pause", KEY(pause)},
    {"rewind", KEY(rewind)},     {"fast2", KEY(fast[0])},     {"fast4", KEY(fast[1])},
    {"fast8", KEY(fast[2])},     {"fast16", KEY(fast[3])},    {"fast32", KEY(fast[4])},
    {"fast64", KEY(fast[5])},    {"fast128", KEY(fast[6])},   {"slow2", KEY(slow[0])},
    {"slow4", KEY(slow[1])},     {"slow8", KEY(slow[2])},     {"slow16", KEY(slow[3])},
    {"slow32", KEY(slow[4])},    {"slow64", KEY(slow[5])},    {"slow128", KEY(slow[6])},
    {"spyup", KEY(cam_up)},      {"spydown", KEY(cam_down)},  {"spyleft", KEY(cam_left)},
    {"spyright", KEY(cam_right)}, {"spyfast", KEY(cam_fast)}, {"zoomin", KEY(zoom_in)},
    {"zoomout", KEY(zoom_out)},
};
#undef KEY

// The interpreter counts the keys holding a command: the handler sees the
// first press and the last release only.
void cmd_input(Csys* cs, int, const char* const* argv) {
    if (!game_of(cs)) return;
    // Skips one leading sign by adding the comparison's 0 or 1 to the pointer: "+left", "-left"
    // and "left" all look up "left".
    const char* name = argv[0] + (argv[0][0] == '+' || argv[0][0] == '-');
    for (const InputRow& row : kInputs) {
        if (std::strcmp(row.name, name) == 0) {
            // One assignment covers both edges: pressed is true for the press and false for the
            // release.
            row.flag(game_of(cs)->keys) = cs->pressed;
            return;
        }
    }
}

// Both volts at once, as two keys would hold them.
void cmd_alo(Csys* cs, int, const char* const*) {
    // The text is the same for press and release; only the source argument tells the interpreter
    // which one it is. Going through the interpreter leads to cmd_input for both keys instead of
    // setting the flags here.
    csys_execute(cs, "+left;+right", true, cs->pressed ? CSYS_SOURCE_NORMAL : CSYS_SOURCE_RELEASE);
}

// ---- levels

// Also a notification: a level picked from a list that fails leaves the
// player looking at the game, not at the console.
void report_level_failure(const char* name) { console_error_notify("Failed to load level: \"%s.lev\"", name); }

// The common path of the level commands: check the name, try to load, then perhaps download. A
// null command rules the download out. With with_identity false, the download is asked for with
// identity 0, whatever identity holds. It reports its own failures, except when there is no game.
Pick load_named_level(Csys* cs, const char* name, uint32_t identity, bool with_identity, int source, bool spy,
                      const char* command) {
    if (!game_of(cs)) return Pick::failed;
    // Checked before the name is used for loading or placed in a quoted follow-up command.
    if (!level_name_allowed(name)) {
        report_level_failure(name);
        return Pick::failed;
    }
    ErrorCode result = game_load_level(game_of(cs), level_ref_make(name, identity), source, spy);
    // Results of zero or less count as success here and throughout these commands; errors are
    // positive.
    if (result <= 0) return Pick::shown;
    // Only a level that was not found is worth fetching. Other errors, and a request that was not
    // taken, fall through to the report below.
    if (result == ERR_NOT_FOUND && command) {
        char follow_up[CSYS_TEXT_SIZE];
        // The command to run once the level is here, such as lev "abc". It names the level without
        // its hash, so it comes back through lev_command with identity 0.
        std::snprintf(follow_up, sizeof follow_up, "%s \"%s\"", command, name);
        if (download(cs, GAME_DOWNLOAD_LEVEL, name, with_identity ? identity : 0, follow_up)) return Pick::fetching;
    }
    report_level_failure(name);
    return Pick::failed;
}

void lev_command(Csys* cs, int argc, const char* const* argv, bool spy) {
    if (argc == 1) {
        // The last argument limits what can be typed, and the quotes in the command keep a name
        // with spaces in one argument. The command then arrives with a name and skips this branch.
        console_ask_text(cs, "Enter level name:", "", "lev \"%s\"", LEVEL_PROMPT_LENGTH, LEVEL_NAME_CHARACTERS);
        return;
    }
    if (argc > 3) {
        cs->error("usage: %s [name [hash]]", argv[0]);
        return;
    }
    uint32_t identity = 0;
    if (argc == 3) parse_unsigned(argv[2], &identity);
    // Whether a hash was typed is passed separately from its value, and the last argument is the
    // command to repeat after a download, so a spylev is repeated as a spylev.
    load_named_level(cs, argv[1], identity, argc == 3, LEVEL_SOURCE_AUTO, spy, spy ? "spylev" : "lev");
}

void cmd_lev(Csys* cs, int argc, const char* const* argv) { lev_command(cs, argc, argv, false); }
void cmd_spylev(Csys* cs, int argc, const char* const* argv) { lev_command(cs, argc, argv, true); }

void lev2_command(Csys* cs, int argc, const char* const* argv, bool spy) {
    // The form used by the level lists: wrong arguments are dropped without a message, unlike in
    // lev_command.
    if (argc != 4) return;
    uint32_t identity = 0, source = 0;
    parse_unsigned(argv[2], &identity);
    if (!parse_unsigned(argv[3], &source) || source > LEVEL_SOURCE_OFFLINE) return;
    // Begun only after the argument checks, because their early returns would skip tell_list,
    // which ends the watch.
    console_error_watch_begin();
    // The null command means that a missing level is a plain failure here, never a download, so
    // the list stays open with the reason.
    const Pick pick = load_named_level(cs, argv[1], identity, true, int(source), spy, nullptr);
    tell_list(cs, level_list_panel(int(source)), pick);
}

void cmd_lev2(Csys* cs, int argc, const char* const* argv) { lev2_command(cs, argc, argv, false); }
void cmd_spylev2(Csys* cs, int argc, const char* const* argv) { lev2_command(cs, argc, argv, true); }

void cmd_int(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: int number");
        return;
    }
    uint32_t number = 0;
    // The result is not needed: text without digits gives 0, which the range check refuses.
    parse_unsigned(argv[1], &number);
    if (number < INTERNAL_FIRST || number > INTERNAL_LAST) {
        cs->error("invalid internal number: %u", number);
        return;
    }
    char name[LEVEL_NAME_SIZE];
    // Internal levels are loaded by name like the others, with the number padded to three digits:
    // 7 becomes QWQUU007.
    std::snprintf(name, sizeof name, "QWQUU%03u", number);
    load_named_level(cs, name, 0, false, LEVEL_SOURCE_INTERNAL, false, nullptr);
}

// ---- ghost, replays, merges

// After a load that found the replay's level missing: a download that runs
// the command again, or the failure.
Pick replay_level_missing(Csys* cs, const LevelRef& missing, const char* follow_up) {
    // The replay load filled in missing, so the request carries the identity of the level the
    // replay belongs to, not only its name.
    if (download(cs, GAME_DOWNLOAD_LEVEL, missing.name, missing.identity, follow_up)) return Pick::fetching;
    report_level_failure(missing.name);
    return Pick::failed;
}

void cmd_ghost(Csys* cs, int argc, const char* const* argv) {
    if (argc > 2) {
        cs->error("usage: ghost [rec name]");
        return;
    }
    if (!game_of(cs)) return;
    // A null name stands for the last run and skips the name check, which would refuse an empty
    // name.
    const char* name = argc == 2 ? argv[1] : nullptr;
    if (name && !replay_name_ok(cs, name)) return;
    LevelRef missing;
    if (game_ghost(game_of(cs), name, &missing) == GAME_LEVEL_MISSING) {
        char follow_up[CSYS_TEXT_SIZE];
        std::snprintf(follow_up, sizeof follow_up, "ghost \"%s\"", name ? name : "");
        replay_level_missing(cs, missing, follow_up);
    }
}

void cmd_addghost(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: addghost <rec name>");
        return;
    }
    if (!game_of(cs) || !replay_name_ok(cs, argv[1])) return;
    if (game_add_ghost(game_of(cs), argv[1]) > 0) return;  // the reason is said where it was found
    const Game& g = *game_of(cs);
    // In ghost mode the first ghost is not part of extra_count, so 2 extras make 3 riding. In any
    // other mode the message shows 0.
    const int riding = g.mode == GAME_MODE_GHOST ? 1 + g.extra_count : 0;
    console_info_notify("Ghost added: %s (%d of %d)", argv[1], riding, GHOSTS_MAX);
}

void cmd_unghost(Csys* cs, int, const char* const*) {
    if (game_of(cs)) game_unghost(game_of(cs));
}

// Shared by rec and rec2; a null name plays the last run. The returned Pick matters only to rec2,
// which passes it to the replay list.
Pick play_replay(Csys* cs, const char* name) {
    if (!game_of(cs)) return Pick::failed;
    if (name && !replay_name_ok(cs, name)) return Pick::failed;
    LevelRef missing;
    ErrorCode result = game_replay(game_of(cs), name, &missing);
    // Has to be caught before the success test at the end, which knows only shown and failed and
    // has no way to start a download.
    if (result == GAME_LEVEL_MISSING) {
        char follow_up[CSYS_TEXT_SIZE];
        std::snprintf(follow_up, sizeof follow_up, "rec \"%s\"", name ? name : "");
        return replay_level_missing(cs, missing, follow_up);
    }
    return result <= 0 ? Pick::shown : Pick::failed;
}

void cmd_rec(Csys* cs, int argc, const char* const* argv) {
    if (argc > 2) {
        cs->error("usage: rec [name]");
        return;
    }
    play_replay(cs, argc == 2 ? argv[1] : nullptr);
}

void cmd_rec2(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) return;
    console_error_watch_begin();
    const Pick pick = play_replay(cs, argv[1]);
    // Shown is returned only after the game pointer was found to be set, so it needs no second
    // check here.
    if (pick == Pick::shown) game_of(cs)->replay_from_list = true;
    tell_list(cs, REPLAYS_PANEL, pick);
}

// name_a null: the last run and name_b.
Pick play_merge(Csys* cs, const char* name_a, const char* name_b) {
    if (!game_of(cs)) return Pick::failed;
    // Only the first name may be null; the second is always checked and has to be real text. Both
    // are checked before the game is asked to load either replay.
    if ((name_a && !replay_name_ok(cs, name_a)) || !replay_name_ok(cs, name_b)) return Pick::failed;
    LevelRef missing;
    ErrorCode result = game_merge(game_of(cs), name_a, name_b, &missing);
    if (result == GAME_LEVEL_MISSING) {
        char follow_up[CSYS_TEXT_SIZE];
        std::snprintf(follow_up, sizeof follow_up, "merge \"%s\" \"%s\"", name_a ? name_a : "", name_b);
        return replay_level_missing(cs, missing, follow_up);
    }
    return result <= 0 ? Pick::shown : Pick::failed;
}

void cmd_merge(Csys* cs, int argc, const char* const* argv) {
    if (argc < 2 || argc > 3) {
        cs->error("usage: merge [rec a [rec b]]");
        return;
    }
    if (argc == 2)
        play_merge(cs, nullptr, argv[1]);
    else
        play_merge(cs, argv[1], argv[2]);
}

void cmd_merge2(Csys* cs, int argc, const char* const* argv) {
    if (argc != 3) return;
    // Covers the name checks and the load inside play_merge, so an error line from either can
    // become the reason shown in the list.
    console_error_watch_begin();
    const Pick pick = play_merge(cs, argv[1], argv[2]);
    if (pick == Pick::shown) game_of(cs)->replay_from_list = true;
    tell_list(cs, REPLAYS_PANEL, pick);
}

// Works in up to three rounds, each a new command: without a name it prompts, with the name of an
// existing file it asks, and with a final y it saves. A new name is saved in the second round.
void cmd_saverec(Csys* cs, int argc, const char* const* argv) {
    if (argc > 3) {
        cs->error("usage: saverec [name [y]]");
        return;
    }
    if (!game_of(cs)) return;
    if (argc == 1) {
        char name[REPLAY_NAME_SIZE];
        replay_default_name(game_of(cs), name);
        console_ask_text(cs, "Enter replay name:", name, "saverec \"%s\"", REPLAY_PROMPT_LENGTH,
                         REPLAY_NAME_CHARACTERS.text);
        return;
    }
    if (!replay_name_ok(cs, argv[1])) return;
    char path[PATH_SIZE];
    // This path serves the existence check, the question and the closing message; the save itself
    // is given only the name.
    path_join(path, console_cvar_text(cs, "recdir"), argv[1], ".rec");
    // An existing replay is replaced only when the player says so.
    if (argc == 2 && file_exists(path) && !game_of(cs)->playing) {
        // The 16 extra characters make room for "Replace ", the question mark and the terminator
        // around a path of full length.
        char question[PATH_SIZE + 16];
        std::snprintf(question, sizeof question, "Replace %s?", path);
        char yes[CSYS_TEXT_SIZE];
        // The added y makes argc 3, so the repeated command passes by the question instead of
        // asking again.
        std::snprintf(yes, sizeof yes, "saverec \"%s\" y", argv[1]);
        ask_yes_no(cs, question, yes);
        return;
    }
    // Only the first letter counts, so "yes" works like "y". Any other word ends the command
    // without saving.
    if (argc == 3 && argv[2][0] != 'y') return;
    if (game_save_replay(game_of(cs), argv[1]) > 0) return;
    // While a run is being driven, neither this line nor the question above appears, but the
    // replay list is still refreshed.
    if (!game_of(cs)->playing) console_info_notify("Saved %s", path);
    refresh_list(cs, REPLAYS_PANEL);
}

// ---- play, reset, replay position

void cmd_reset(Csys* cs, int, const char* const*) {
    if (!game_of(cs)) return;
    // Escape in test mode: quits once nothing is being driven.
    if (console_test_mode(console_of(cs)) && !game_of(cs)->playing) {
        console_stop_running(console_of(cs));
        return;
    }
    // Only a request, so a play later in the same command line can still find the game in replay
    // mode; that is why cmd_play also looks at reset_requested.
    game_request_reset(game_of(cs));
}

// Return: in a replay, it starts again from the beginning (the box under
// a replay that has ended says so); else a run starts.
void cmd_play(Csys* cs, int, const char* const*) {
    Game* game = game_of(cs);
    if (!game) return;
    // "reset;play" leaves the replay first: that play starts a run.
    if (game_is_replay_mode(game) && !game->reset_requested)
        game_replay_restart(game);
    else
        game_request_play(game);
}

void cmd_beg(Csys* cs, int, const char* const*) {
    // The same restart as in cmd_play, but without a look at the mode or at a pending reset.
    if (game_of(cs)) game_replay_restart(game_of(cs));
}

void cmd_end(Csys* cs, int, const char* const*) {
    if (game_of(cs)) game_replay_to_end(game_of(cs));
}

// ---- spy selection: the merge's followed replay while replays are shown,
// else the online spy cursor.

void move_spy(Csys* cs, int step) {
    if (game_of(cs) && game_is_replay_mode(game_of(cs))) {
        // Replays give the direction no meaning: a step of 1 and of -1 both toggle the view, and 0
        // resets it.
        if (step == 0)
            game_merge_view_reset(game_of(cs));
        else
            game_merge_view_toggle(game_of(cs));
        return;
    }
    const GameCommandHooks& hooks = console_of(cs)->command_hooks;
    // The hook gets the raw step: 0 to watch nobody, 1 for the next player and -1 for the previous
    // one.
    if (hooks.move_spy_cursor) hooks.move_spy_cursor(hooks.user, step);
}

void cmd_spynone(Csys* cs, int, const char* const*) { move_spy(cs, 0); }
void cmd_spynext(Csys* cs, int, const char* const*) { move_spy(cs, 1); }
void cmd_spyprev(Csys* cs, int, const char* const*) { move_spy(cs, -1); }

// ---- deleting files

void cmd_deletelev(Csys* cs, int argc, const char* const* argv) {
    if (argc != 3 && argc != 4) return;
    uint32_t source = 0;
    // Internal levels are refused along with unknown numbers; only external and offline levels can
    // be deleted.
    if (!parse_unsigned(argv[2], &source) || (source != LEVEL_SOURCE_EXTERNAL && source != LEVEL_SOURCE_OFFLINE))
        return;
    const char* name = argv[1];
    if (!level_name_allowed(name)) return;
    if (argc == 3) {
        char question[CSYS_TEXT_SIZE], command[CSYS_TEXT_SIZE];
        std::snprintf(question, sizeof question, "Delete level: %s?", name);
        // Repeats the source as well as the name, so the confirmed command looks in the same place
        // the question was about.
        std::snprintf(command, sizeof command, "deletelev \"%s\" %u y", name, source);
        ask_yes_no(cs, question, command);
        return;
    }
    const GameSettings* settings = console_of(cs)->game_settings;
    // Settings can be null, and without them there are no level folders to build a path from, so
    // nothing is deleted.
    if (argv[3][0] != 'y' || !settings) return;
    char path[PATH_SIZE];
    level_source_path(path, settings->level_dirs, int(source), name);
    if (remove_file(path) > 0) console_error("Failed to delete level: \"%s\"", path);
    // The list is refreshed even when the removal failed.
    refresh_list(cs, source == LEVEL_SOURCE_OFFLINE ? OFFLINE_LEVELS_PANEL : EXTERNAL_LEVELS_PANEL);
}

void cmd_deleterec(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2 && argc != 3) return;
    const char* name = argv[1];
    // Runs in both rounds, so the name is checked before it is quoted into the question's command
    // and again before it becomes part of a path.
    if (!replay_name_ok(cs, name)) return;
    if (argc == 2) {
        char question[CSYS_TEXT_SIZE], command[CSYS_TEXT_SIZE];
        std::snprintf(question, sizeof question, "Delete replay: %s?", name);
        std::snprintf(command, sizeof command, "deleterec \"%s\" y", name);
        ask_yes_no(cs, question, command);
        return;
    }
    const GameSettings* settings = console_of(cs)->game_settings;
    if (argv[2][0] != 'y' || !settings) return;
    char path[PATH_SIZE];
    path_join(path, settings->recdir, name, ".rec");
    if (remove_file(path) > 0) console_error("Failed to delete replay: \"%s\"", path);
    refresh_list(cs, REPLAYS_PANEL);
}

// A pack name becomes "<lgrdir>/<name>.lgr": one file inside the folder, and
// not the built-in pack, which has the empty name and no file.
bool pack_name_ok(const char* name) { return file_name_ok(name, 32); }

void cmd_deletelgr(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2 && argc != 3) return;
    const char* name = argv[1];
    if (!pack_name_ok(name)) return;
    if (argc == 2) {
        char question[CSYS_TEXT_SIZE], command[CSYS_TEXT_SIZE];
        std::snprintf(question, sizeof question, "Delete LGR: %s?", name);
        std::snprintf(command, sizeof command, "deletelgr \"%s\" y", name);
        ask_yes_no(cs, question, command);
        return;
    }
    if (argv[2][0] != 'y') return;
    char path[PATH_SIZE];
    // The folder is read from its setting by name, so this command, unlike the other two
    // deletions, needs no game settings to be present.
    path_join(path, console_cvar_text(cs, "lgrdir"), name, ".lgr");
    if (remove_file(path) > 0) console_error("Failed to delete LGR: \"%s\"", path);
    refresh_list(cs, PACKS_PANEL);
}

constexpr uint32_t HOLD = CMD_HOLD;
constexpr uint32_t UI = CMD_UI;

// The held rows point to cmd_input or cmd_alo, which act on both press and release. A new
// cmd_input row also needs its entry in kInputs. The help texts are what help and find print, so
// they have to follow any change of behaviour.
const CsysCommandRow kCommands[] = {
    {"throttle", cmd_input, HOLD, "", "accelerates while held"},
    {"brake", cmd_input, HOLD, "", "brakes while held"},
    {"turn", cmd_input, HOLD, "", "turns the rider around"},
    {"left", cmd_input, HOLD, "", "rotates the bike to the left (left volt) while held"},
    {"right", cmd_input, HOLD, "", "rotates the bike to the right (right volt) while held"},
    {"alo", cmd_alo, HOLD, "", "holds left and right together (alovolt)"},
    {"lev", cmd_lev, UI, "[name [hash]]", "plays the level lev/NAME.lev (no name: asks for it)", CSYS_ARG_LEVEL},
    {"spylev", cmd_spylev, UI, "[name [hash]]", "loads a level for watching another player", CSYS_ARG_LEVEL},
    {"lev2", cmd_lev2, UI, "name hash source", "plays a level from source 0 external, 1 internal, 2 offline"},
    {"spylev2", cmd_spylev2, UI, "name hash source", "loads a level from a source for watching another player"},
    {"int", cmd_int, UI, "number", "plays internal level 1 to 55"},
    {"ghost", cmd_ghost, 0, "[rec name]", "rides with a replay as a ghost bike (no name: the last run)", CSYS_ARG_REPLAY},
    {"addghost", cmd_addghost, 0, "rec name", "rides with one more replay as a ghost, up to 8 at once", CSYS_ARG_REPLAY},
    {"unghost", cmd_unghost, 0, "", "removes the ghost bikes"},
    {"rec", cmd_rec, UI, "[name]", "plays the replay rec/NAME.rec (no name: the last run)", CSYS_ARG_REPLAY},
    {"rec2", cmd_rec2, UI, "name", "plays a replay picked in the replay list"},
    {"merge", cmd_merge, UI, "[rec a [rec b]]", "plays two replays together (one name: the last run and that replay)", CSYS_ARG_REPLAY, 2},
    {"merge2", cmd_merge2, UI, "rec a rec b", "plays two replays picked in the replay list together"},
    {"saverec", cmd_saverec, 0, "[name [y]]", "saves the last run as rec/NAME.rec (no name: asks for it; y replaces without asking)", CSYS_ARG_REPLAY},
    {"reset", cmd_reset, 0, "", "restarts the run"},
    {"play", cmd_play, 0, "", "starts playing; restarts when no run is in progress; in a replay, watches it again"},
    {"pause", cmd_input, HOLD, "", "pauses the replay while held"},
    {"rewind", cmd_input, HOLD, "", "plays the replay backwards while held"},
    {"fast2", cmd_input, HOLD, "", "plays the replay 2 times as fast while held"},
    {"fast4", cmd_input, HOLD, "", "plays the replay 4 times as fast while held"},
    {"fast8", cmd_input, HOLD, "", "plays the replay 8 times as fast while held"},
    {"fast16", cmd_input, HOLD, "", "plays the replay 16 times as fast while held"},
    {"fast32", cmd_input, HOLD, "", "plays the replay 32 times as fast while held"},
    {"fast64", cmd_input, HOLD, "", "plays the replay 64 times as fast while held"},
    {"fast128", cmd_input, HOLD, "", "plays the replay 128 times as fast while held"},
    {"slow2", cmd_input, HOLD, "", "plays the replay at 1/2 speed while held"},
    {"slow4", cmd_input, HOLD, "", "plays the replay at 1/4 speed while held"},
    {"slow8", cmd_input, HOLD, "", "plays the replay at 1/8 speed while held"},
    {"slow16", cmd_input, HOLD, "", "plays the replay at 1/16 speed while held"},
    {"slow32", cmd_input, HOLD, "", "plays the replay at 1/32 speed while held"},
    {"slow64", cmd_input, HOLD, "", "plays the replay at 1/64 speed while held"},
    {"slow128", cmd_input, HOLD, "", "plays the replay at 1/128 speed while held"},
    {"beg", cmd_beg, 0, "", "jumps to the beginning of the replay"},
    {"end", cmd_end, 0, "", "jumps to the end of the replay"},
    {"spyup", cmd_input, HOLD, "", "moves the free camera up while held"},
    {"spydown", cmd_input, HOLD, "", "moves the free camera down while held"},
    {"spyleft", cmd_input, HOLD, "", "moves the free camera left while held"},
    {"spyright", cmd_input, HOLD, "", "moves the free camera right while held"},
    {"spyfast", cmd_input, HOLD, "", "moves the free camera at speed spymulfast while held"},
    {"zoomin", cmd_input, HOLD, "", "zooms in while held"},
    {"zoomout", cmd_input, HOLD, "", "zooms out while held"},
    {"spynone", cmd_spynone, 0, "", "stops watching a player"},
    {"spynext", cmd_spynext, 0, "", "watches the next player"},
    {"spyprev", cmd_spyprev, 0, "", "watches the previous player"},
    {"deletelev", cmd_deletelev, UI, "name source [y]", "deletes a level file (asks first)", CSYS_ARG_LEVEL},
    {"deleterec", cmd_deleterec, UI, "name [y]", "deletes a replay file (asks first)", CSYS_ARG_REPLAY},
    {"deletelgr", cmd_deletelgr, UI, "name [y]", "deletes a graphics pack (asks first)", CSYS_ARG_PACK},
};

}  // namespace

void game_commands_set_hooks(Console* console, const GameCommandHooks* hooks) {
    // The struct is copied, so the caller's own may go away afterwards, but whatever its user
    // pointer refers to has to outlive the hooks.
    console->command_hooks = hooks ? *hooks : GameCommandHooks{};
}

ErrorCode game_register_commands(Csys* cs) {
    TRY(csys_add_commands(cs, kCommands));
    return ERR_OK;
}

