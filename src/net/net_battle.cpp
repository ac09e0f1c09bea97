// Battles in the online client: state, handlers, commands and status data.
#include "net/net_battle.h"

#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/console_out.h"
#include "base/ui_queue.h"
#include "console/config.h"
#include "console/csys.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/net_files.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"
#include "sim/level_load.h"
#include "ui/panel_ids.h"

namespace {


// The result can be null, so bigname and net_battle_status test it before they read a setting and
// fall back to off.
const CvarValues* cvars(OnlineClient* client) { return net_cvars(client); }

// ---- what the battle messages change

Fixed now(void* user) { return online_now(online_client_at(user)); }

// Takes entry 0 of the session's battle table as the leader, so the table has to be kept best
// result first. With an empty table it returns false and leaves *out untouched.
bool leader(void* user, BattleResult* out) {
    OnlineClient* client = online_client_at(user);
    const TimeTable& t = client->session.battle;
    if (t.count == 0) return false;
    const TimeRecord& first = t.entries[0];
    std::snprintf(out->name, sizeof out->name, "%s", first.name);
    out->value = first.time;
    out->replay_id = first.replay_id;
    return true;
}

// Only the count is reset and the old entries stay in memory, so readers such as leader and
// cmd_dlwinrec must check count before they use entries[0].
void clear_results(void* user) {
    OnlineClient* client = online_client_at(user);
    client->session.battle.count = 0;
    client->session.battle.changed = true;
}

void clear_apples(void* user) {
    OnlineClient* client = online_client_at(user);
    for (size_t i = 0; i < session_user_count(client); ++i) {
        std::memset(session_user_at(client, i)->sim.battle_apples, 0, sizeof session_user_at(client, i)->sim.battle_apples);
    }
}

// The text is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void notify(void*, const char* text) { console_info_notify("%s", text); }

// The results appear in two panels, one in the online window and one in the menu. Both have to be
// told of a change, here and in refresh_results; the queue panels work the same way.
void set_results_title(void*, const char* text) {
    ui_post_text(WND_NET, PNL_BATIMES, UI_IN_TITLE, text);
    ui_post_text(WND_MENU, PNL_BATIMES2, UI_IN_TITLE, text);
}

void refresh_results(void*) {
    ui_post_request(WND_NET, PNL_BATIMES, UI_REQ_REFRESH);
    ui_post_request(WND_MENU, PNL_BATIMES2, UI_REQ_REFRESH);
}

void refresh_status(void*) { ui_post_request(WND_BATTLE, PNL_BATTLE_STATUS, UI_REQ_REFRESH); }

void refresh_queue(void*) {
    ui_post_request(WND_NET, PNL_QUEUE, UI_REQ_REFRESH);
    ui_post_request(WND_MENU, PNL_QUEUE2, UI_REQ_REFRESH);
}

// Runs as a battle hook and also straight from net_battle_clear, which passes the client itself as
// user. Without a game there is nothing to recompute.
void battle_level_changed(void* user) {
    OnlineClient* client = online_client_at(user);
    if (client->game) game_recompute_battle_level(client->game);
}

bool bigname(void* user) {
    OnlineClient* client = online_client_at(user);
    return cvars(client) && cvars(client)->bigname;
}

// The four handlers ignore the code argument and read the one message member that belongs to them,
// so each must be registered for its own code only, as net_battle_register_handlers does.
void on_sbtlbeg(OnlineClient* client, uint8_t, const NetMessage& m) {
    battle_on_begin(&client->battles, m.sbtlbeg);
}
void on_sbtlend(OnlineClient* client, uint8_t, const NetMessage& m) {
    battle_on_end(&client->battles, m.sbtlend);
}
void on_sbtl(OnlineClient* client, uint8_t, const NetMessage& m) {
    battle_on_time(&client->battles, m.sbtl);
}
void on_squeue(OnlineClient* client, uint8_t, const NetMessage& m) {
    battle_on_queue(&client->battles, m.squeue);
}

bool apple_battle_level(void* user, LevelRef* level) {
    OnlineClient* client = online_client_at(user);
    return battle_apple_level(client->battles, level);
}

// ---- commands

void ask_yes_no(Csys* cs, const char* question, const char* yes_command) {
    // The chosen option's command is what acts; No carries none. Without an ask_choice hook
    // nothing is asked and nothing runs, but the command typed with y still works.
    const ConsoleHooks& hooks = console_of(cs)->hooks;
    const ChoiceOption options[] = {{"Yes", yes_command}, {"No", nullptr}};
    if (hooks.ask_choice) hooks.ask_choice(hooks.user, question, options, 2, 1);
}

// Arguments are checked before the connection, so a mistyped command gets its usage or flag
// message even offline. Nothing is sent until every check has passed.
void cmd_start(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    MsgCBtl request{};
    char bad = 0;
    const LevelRef level = client->game ? client->game->level_ref : LevelRef{};
    // Fills the request from the arguments and the level now loaded. ERR_GENERAL stands for wrong
    // usage; any other positive code is a refused flag, whose character is left in bad for the
    // message.
    const ErrorCode parsed = battle_parse_start(argc, argv, level, &request, &bad);
    if (parsed == ERR_GENERAL) {
        cs->error("usage: start duration [flags]");
        return;
    }
    if (parsed > 0) {
        cs->error("Invalid battle flag: '%c'", bad);
        return;
    }
    if (!net_is_connected(client)) {
        console_error_notify("Need to be connected to start battle");
        return;
    }
    if (client->game && client->game->level_source == LEVEL_SOURCE_INTERNAL) {
        console_error_notify("Can't start battle in internal levels");
        return;
    }
    net_send(client, MSG_CBTL, &request);
}

// stop, abort, abortq: a question first, then the battle control setting.
// The battle menu's entries offline: say what is missing and where to get it.
bool say_not_connected(OnlineClient* client) {
    if (net_is_connected(client)) return false;
    console_error_notify("Not connected: Online in the main menu connects to a server");
    return true;
}

// Works in two passes. Typed bare, "stop" asks its question with "stop y" as the Yes command; that
// line comes back here with argc 2 and sends the setting. The value tells the server which action
// is meant: 0 stop, 1 abort, 2 abort queued.
void battle_control(Csys* cs, int argc, const char* const* argv, const char* question, int64_t value) {
    OnlineClient* client = online_client_of(cs);
    if (say_not_connected(client)) return;
    if (argc < 2) {
        // Room for the command's name, a space, the y and the terminator.
        char yes[CSYS_NAME_SIZE + 4];
        std::snprintf(yes, sizeof yes, "%s y", argv[0]);
        ask_yes_no(cs, question, yes);
        return;
    }
    // Only the first letter counts, so "yes" confirms as well as "y"; anything else ends without a
    // message.
    if (argv[1][0] != 'y' || !net_is_connected(client)) return;
    session_send_setting(client, CSET_BATTLE, value);
}

void cmd_stop(Csys* cs, int argc, const char* const* argv) {
    battle_control(cs, argc, argv, "Stop current battle?", 0);
}
void cmd_abort(Csys* cs, int argc, const char* const* argv) {
    battle_control(cs, argc, argv, "Abort current battle?", 1);
}
void cmd_abortq(Csys* cs, int argc, const char* const* argv) {
    battle_control(cs, argc, argv, "Abort queued battle?", 2);
}

// Tries the local copy of the battle's level first and downloads it only when it is not found.
// With spy set the level is opened for watching.
void join_battle(Csys* cs, bool spy) {
    OnlineClient* client = online_client_of(cs);
    const OnlineBattle& b = client->battles.state;
    if (say_not_connected(client)) return;
    if (!b.running) {
        console_info_notify("No battle is running");
        return;
    }
    if (!client->game) return;
    const Game& g = *client->game;
    // Already on this external level: loading it again would throw away the run in progress, so
    // both battle and spybattle do nothing here.
    if (g.level_loaded && g.level_source == LEVEL_SOURCE_EXTERNAL && level_ref_equal(g.level_ref, b.level)) return;
    const ErrorCode loaded = game_load_level(client->game, b.level, LEVEL_SOURCE_EXTERNAL, spy);
    if (loaded == ERR_NOT_FOUND) {
        // The follow-up names the level itself and does not repeat "battle", so it opens this
        // level even if another battle has begun by the time the download ends. Example: spybattle
        // on level abc with identity 12 gives spylev "abc" 12.
        char follow_up[CSYS_TEXT_SIZE];
        std::snprintf(follow_up, sizeof follow_up, "%s \"%s\" %d", spy ? "spylev" : "lev", b.level.name,
                      static_cast<int>(b.level.identity));
        net_files_download_level_ref(client, b.level, follow_up);
        return;
    }
    if (loaded > 0) return;  // reported by the loader
    // A level the starter kept offline leaves the offline folder once its
    // battle is joined.
    if (b.starter_kuski_id == client->session.own_kuski_id &&
        level_remove_offline_copy(b.level, g.settings->level_dirs) <= 0) {
        const ConsoleHooks& hooks = console_of(cs)->hooks;
        if (hooks.post_refresh) hooks.post_refresh(hooks.user, WND_MENU, PNL_OFFLINE);
    }
}

void cmd_battle(Csys* cs, int, const char* const*) { join_battle(cs, false); }
void cmd_spybattle(Csys* cs, int, const char* const*) { join_battle(cs, true); }

// The winning replay of the last battle, else (while none runs) the replay
// of the first battle result.
void cmd_dlwinrec(Csys* cs, int, const char* const*) {
    OnlineClient* client = online_client_of(cs);
    if (say_not_connected(client)) return;
    // An id of 0 means there is no replay, whether it comes from the last winner or from the first
    // result; the command then ends silently.
    int64_t id = client->battles.state.winner_replay_id;
    if (id == 0 && !client->battles.state.running && client->session.battle.count > 0) id = client->session.battle.entries[0].replay_id;
    if (id == 0) return;
    net_files_download_replay(client, id);
}

const CsysCommandRow kCommands[] = {
    {"dlwinrec", cmd_dlwinrec, CMD_ONLINE, "", "downloads the winning replay of the last battle"},
    {"battle", cmd_battle, CMD_ONLINE, "", "plays the level of the current battle"},
    {"spybattle", cmd_spybattle, CMD_ONLINE, "", "watches the level of the current battle"},
    {"start", cmd_start, CMD_ONLINE, "duration [flags]", "asks for a battle of that many minutes on this level (flags: s, f first finish, a apples)"},
    {"stop", cmd_stop, CMD_ONLINE, "[y]", "stops the current battle (asks first)"},
    {"abort", cmd_abort, CMD_ONLINE, "[y]", "aborts the current battle (asks first)"},
    {"abortq", cmd_abortq, CMD_ONLINE, "[y]", "aborts the queued battle (asks first)"},
};

}  // namespace

// A second call does nothing, so the hooks are set once. The session's lists should be ready
// beforehand, because the shared queue is connected only in that case.
ErrorCode net_battle_init(OnlineClient* client) {
    if (client->battles.created) return ERR_OK;
    TRY(battles_init(&client->battles));
    BattleHooks hooks;
    hooks.user = client;
    hooks.now = now;
    hooks.leader = leader;
    hooks.clear_results = clear_results;
    hooks.clear_apples = clear_apples;
    hooks.notify = notify;
    hooks.set_results_title = set_results_title;
    hooks.refresh_results = refresh_results;
    hooks.refresh_status = refresh_status;
    hooks.refresh_queue = refresh_queue;
    hooks.battle_level_changed = battle_level_changed;
    hooks.bigname = bigname;
    battles_set_hooks(&client->battles, &hooks);
    // The session keeps the battle queue with its lists (the queue panels read it).
    if (client->session.lists_ready) battles_use_queue(&client->battles, &client->session.battle_queue);
    return ERR_OK;
}

void net_battle_free(OnlineClient* client) { battles_free(&client->battles); }

Battles& net_battles(OnlineClient* client) { return client->battles; }

void net_battle_register_handlers(OnlineClient* client) {
    net_set_handler(client, MSG_SBTLBEG, on_sbtlbeg);
    net_set_handler(client, MSG_SBTLEND, on_sbtlend);
    net_set_handler(client, MSG_SBTL, on_sbtl);
    net_set_handler(client, MSG_SQUEUE, on_squeue);
}

void net_battle_clear(OnlineClient* client) {
    if (!client->battles.created) return;
    // Read before battles_clear wipes the state, since the status window and the game's battle
    // level need an update only if a battle was running.
    const bool was_running = client->battles.state.running;
    battles_clear(&client->battles);
    refresh_queue(nullptr);
    if (was_running) {
        refresh_status(nullptr);
        battle_level_changed(client);
    }
}

ErrorCode net_battle_register_commands(Csys* cs) {
    TRY(csys_add_commands(cs, kCommands));
    return ERR_OK;
}

// Sets the function alone. The user pointer of these hooks must be one that online_client_at
// accepts, because apple_battle_level turns it back into the client.
void net_battle_fill_game_hooks(GameHooks* hooks) { hooks->apple_battle_level = apple_battle_level; }

bool net_battle_status(OnlineClient* client, char (&line1)[BATTLE_LINE_SIZE], char (&line2)[BATTLE_LINE_SIZE], int64_t* seconds_left) {
    const Fixed time = online_now(client);
    // Times are fixed point with the whole seconds in the upper 32 bits, so the shift rounds down:
    // 90.5 seconds left gives 90. Once the end has passed, the negative difference becomes 0.
    const int64_t left = client->battles.state.end_time.raw - time.raw;
    *seconds_left = left > 0 ? (left >> 32) : 0;
    return battle_status_lines(client->battles, time, cvars(client) && cvars(client)->timerms, line1, line2);
}
