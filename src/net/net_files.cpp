// Files and kuskis in the online client.
#include "net/net_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console_out.h"
#include "base/ui_queue.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/csys.h"
#include "console/cvar_table.h"
#include "net/downloads.h"
#include "net/net.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"
#include "sim/level_names.h"
#include "ui/panel_ids.h"

namespace {

constexpr int LEVEL_PROMPT_LENGTH = 16;

// Gives null until the cache has been created, so callers test the result before they look up or
// add a kuski.
KuskiCache* cache(OnlineClient* client) { return client->kuskis.created ? &client->kuskis : nullptr; }

// Sends through here may happen deep inside the transfer module, so a failure is only noted in
// send_error and also returned. The first failure is kept: a later one does not replace it, and
// settle_send reports just that one.
ErrorCode queue(OnlineClient* client, uint8_t code, const void* record) {
    const ErrorCode r = net_queue(client, code, record);
    if (r > 0 && client->files.send_error <= 0) client->files.send_error = r;
    return r;
}

// The second half of queue(): call it after the transfer module has returned. It takes the noted
// error, prints its text and drops the connection; with nothing noted it does nothing.
void settle_send(OnlineClient* client) {
    const ErrorCode r = client->files.send_error;
    if (r <= 0) return;
    // Cleared before the drop, so that coming back here while the connection is being taken down
    // does not report the same error again.
    client->files.send_error = ERR_OK;
    console_error("%s", net_send_error_text(r));
    // The connection may already be down by now; the error is still printed, but there is nothing
    // left to drop.
    if (net_state(client) != NET_STATE_DISCONNECTED) net_drop(client);
}

// ---- messages to the server

ErrorCode send_request(void* user, uint16_t id, uint8_t type, int64_t key, const char* name) {
    OnlineClient* client = online_client_at(user);
    // Zeroed first, so the bytes of file after a short name are 0 and not leftovers from the
    // stack. A name too long for the field is cut and still terminated.
    MsgXReq m{};
    m.transfer_id = id;
    m.type = type;
    m.key = key;
    std::snprintf(m.file, sizeof m.file, "%s", name);
    return queue(client, MSG_XREQ, &m);
}

ErrorCode send_begin(void* user, uint16_t id, int32_t size, const char* name) {
    OnlineClient* client = online_client_at(user);
    MsgXBeg m{};
    m.transfer_id = id;
    m.size = size;
    std::snprintf(m.file, sizeof m.file, "%s", name);
    return queue(client, MSG_XBEG, &m);
}

// A chunk that does not fit now waits for the next step: no failure.
ErrorCode send_data(void* user, uint16_t id, const uint8_t* bytes, uint16_t count) {
    OnlineClient* client = online_client_at(user);
    static MsgXData m;  // 4 kB: kept off the stack
    // Being static, the record still holds the previous chunk, so every field must be set on each
    // call; chunk.size tells how many of the bytes belong to this one. count must fit chunk.bytes.
    m.transfer_id = id;
    m.chunk.size = count;
    // An empty chunk may come with a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (count) std::memcpy(m.chunk.bytes, bytes, count);
    // Goes past queue() on purpose: noting a full buffer in send_error would make the next
    // settle_send drop the connection. The result goes back to the transfer module alone.
    return net_queue(client, MSG_XDATA, &m);
}

ErrorCode send_fail(void* user, uint16_t id, uint8_t reason) {
    OnlineClient* client = online_client_at(user);
    MsgXFail m{};
    m.transfer_id = id;
    m.reason = reason;
    return queue(client, MSG_XFAIL, &m);
}

ErrorCode send_abort(void* user, uint16_t id, uint8_t reason) {
    OnlineClient* client = online_client_at(user);
    MsgXAbort m{};
    m.transfer_id = id;
    m.reason = reason;
    return queue(client, MSG_XABORT, &m);
}

uint32_t send_pending(void* user) {
    OnlineClient* client = online_client_at(user);
    return static_cast<uint32_t>(net_send_pending(client));
}

// ---- what arrived files do in the program

bool connected(void* user) {
    OnlineClient* client = online_client_at(user);
    return net_is_connected(client);
}
bool autodllev(void* user) {
    OnlineClient* client = online_client_at(user);
    // Without cvars the answer is false, so no automatic download is started on a guess.
    return net_cvars(client) && net_cvars(client)->autodllev;
}

void run_command(void* user, const char* text) {
    OnlineClient* client = online_client_at(user);
    // The console is set by net_files_register_commands; a follow-up command that comes before
    // that is dropped silently.
    if (client->files.console) csys_execute(client->files.console, text, false, CSYS_SOURCE_NORMAL);
}

void levels_changed(void*) { ui_post_request(WND_MENU, PNL_EXTERNAL, UI_REQ_REFRESH); }
void stop_spying(void* user) {
    OnlineClient* client = online_client_at(user);
    session_move_spy_cursor(client, 0);
}

ErrorCode play_replay(void* user, const void* bytes, size_t size, const char* name, LevelRef* missing) {
    Game* game = online_client_at(user)->game;
    // ERR_GENERAL when the client plays no game. missing is passed through for the game to fill in
    // when the replay's level is not found.
    return game ? game_replay_memory(game, bytes, size, name, missing) : ERR_GENERAL;
}

ErrorCode ride_ghost(void* user, const void* bytes, size_t size, const char* name) {
    Game* game = online_client_at(user)->game;
    return game ? game_add_ghost_memory(game, bytes, size, name) : ERR_GENERAL;
}

ErrorCode play_merge(void* user, const void* a, size_t a_size, const char* a_name, const void* b, size_t b_size,
                     const char* b_name, LevelRef* missing) {
    Game* game = online_client_at(user)->game;
    return game ? game_merge_memory(game, a, a_size, a_name, b, b_size, b_name, missing) : ERR_GENERAL;
}

// ---- handlers

Transfers* transfers(OnlineClient* client) { return &client->files.downloads.transfers; }

// The transfer handlers share one shape: hand the message's fields to the transfer module, then
// settle. The module may send answers during the call, and a failure among them may end the
// connection only after it has returned.
void on_xreq(OnlineClient* client, uint8_t, const NetMessage& m) {
    transfer_on_request(transfers(client), m.xreq.transfer_id, m.xreq.type, m.xreq.key, m.xreq.file);
    settle_send(client);
}

void on_xbeg(OnlineClient* client, uint8_t, const NetMessage& m) {
    transfer_on_begin(transfers(client), m.xbeg.transfer_id, m.xbeg.size, m.xbeg.file);
    settle_send(client);
}

void on_xdata(OnlineClient* client, uint8_t, const NetMessage& m) {
    transfer_on_data(transfers(client), m.xdata.transfer_id, m.xdata.chunk.bytes, m.xdata.chunk.size);
    settle_send(client);
}

void on_xfail(OnlineClient* client, uint8_t, const NetMessage& m) {
    transfer_on_fail(transfers(client), m.xfail.transfer_id, m.xfail.reason);
    settle_send(client);
}

void on_xabort(OnlineClient* client, uint8_t, const NetMessage& m) {
    transfer_on_abort(transfers(client), m.xabort.transfer_id, m.xabort.reason);
    settle_send(client);
}

// A kuski's name and shirt checksum, asked for or changed.
void on_skuski(OnlineClient* client, uint8_t, const NetMessage& m) {
    KuskiCache* c = cache(client);
    if (!c) return;
    KuskiEntry* entry = nullptr;
    // On failure entry is not to be used, so the message is ignored as a whole.
    if (kuski_cache_add(c, m.skuski.kuski_id, m.skuski.name, &entry) > 0) return;
    // Any difference asks for the shirt, also a server value of 0 against a cached one that is not
    // 0. Equal checksums mean the cached shirt is current and cost no transfer.
    if (entry->shirt_checksum != static_cast<uint32_t>(m.skuski.shirt_crc)) {
        download_shirt(&client->files.downloads, m.skuski.kuski_id);
        settle_send(client);
    }
    // Done even when no shirt was asked for, since the name alone may have changed.
    if (client->game) game_refresh_kuski(client->game);
}

// ---- commands

bool parse_id(const char* text, int64_t* id) {
    // strtoull leaves end at the first character it could not use. For "12" that is the terminator
    // and the id is taken; for "12x" it is the x, and for "" end stays at text, so both are
    // refused. id is written in every case, so use it only when the result is true.
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    *id = static_cast<int64_t>(value);
    return end != text && *end == '\0';
}

void cmd_dllev(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    if (argc == 1) {
        // argc counts the command's own name, so 1 means no level was given. The answer is put
        // into the pattern and comes back to this command with argc 2; the quotes keep it one
        // argument.
        console_ask_text(cs, "Download level:", "", "dllev \"%s\"", LEVEL_PROMPT_LENGTH, LEVEL_NAME_CHARACTERS);
        return;
    }
    if (argc != 2) {
        cs->error("usage: dllev [name]");
        return;
    }
    // No follow-up: the level is fetched and no command runs afterwards.
    download_level(&client->files.downloads, argv[1], nullptr);
    settle_send(client);
}

void cmd_dlrec(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    int64_t id = 0;
    if (argc != 2 || !parse_id(argv[1], &id)) {
        cs->error("usage: dlrec id");
        return;
    }
    download_replay(&client->files.downloads, id);
    settle_send(client);
}

void cmd_dlmerge(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    int64_t a = 0, b = 0;
    // Both ids are checked before anything is asked for, so a bad second id does not leave half a
    // merge downloading.
    if (argc != 3 || !parse_id(argv[1], &a) || !parse_id(argv[2], &b)) {
        cs->error("usage: dlmerge id1 id2");
        return;
    }
    download_merge(&client->files.downloads, a, b);
    settle_send(client);
}

// Race the record: the best time of the level as a ghost, when the server
// lets everybody (or the team) have its replay, or when it is the player's
// own. The server checks again and refuses what is not to be had.
void cmd_racerecord(Csys* cs, int, const char* const*) {
    OnlineClient* client = online_client_of(cs);
    const Session& s = client->session;
    if (!net_is_connected(client)) {
        console_error_notify("Need to be connected to race the record");
        return;
    }
    // The count must be tested before entries[0] is read below, and the table is used only once
    // the level is confirmed.
    if (!s.level_confirmed || s.best.count == 0) {
        console_error_notify("No record on this level yet");
        return;
    }
    const TimeRecord& record = s.best.entries[0];
    const bool own = record.kuski_id == s.own_kuski_id;
    // A replay id of 0 means there is nothing to fetch, even for the player's own time. For
    // another player's time one of the two bits in 0x0C is enough: flags 0x06 leave 0x04 and pass,
    // flags 0x02 leave 0 and are refused.
    if (record.replay_id == 0 || (!own && !(record.flags & 0x0C))) {
        console_error_notify("The record's replay is not public");
        return;
    }
    // Results above 0 are failures. The message appears when the download has been accepted, not
    // when the ghost is ready.
    if (download_ghost(&client->files.downloads, record.replay_id) <= 0) {
        char name[NET_USER_NAME + 1];
        std::snprintf(name, sizeof name, "%s", record.name);
        console_info_notify("Racing the record of %s", name);
    }
    settle_send(client);
}

// csys_add_commands takes the whole table, so a new command needs only its handler and a row here.
const CsysCommandRow kCommands[] = {
    {"dllev", cmd_dllev, CMD_ONLINE, "[name]", "downloads a level from the server (no name: asks for it)"},
    {"dlrec", cmd_dlrec, CMD_ONLINE, "id", "downloads the replay with that number"},
    {"dlmerge", cmd_dlmerge, CMD_ONLINE, "id1 id2", "downloads two replays and plays them together"},
    {"racerecord", cmd_racerecord, CMD_ONLINE, "", "rides against the level's best time as a ghost"},
};

// ---- the game's and the commands' ways in

// lev, spylev, rec, ghost and merge found a level missing.
bool download_missing(void* user, int kind, const char* name, uint32_t identity, const char* follow_up) {
    OnlineClient* client = online_client_at(user);
    // Only levels can be fetched on demand; false tells the caller that no download is on its way.
    if (kind != GAME_DOWNLOAD_LEVEL || !net_is_connected(client)) return false;
    // An identity other than 0 asks for exactly that version of the level; with 0 only the name is
    // known, and the name decides. follow_up is the command to run once the level is there.
    const ErrorCode r = identity ? download_level_ref(&client->files.downloads, level_ref_make(name, identity), follow_up)
                                 : download_level(&client->files.downloads, name, follow_up);
    settle_send(client);
    // This is the result of the download call itself, taken before settle_send, which may have
    // dropped the connection since.
    return r <= 0;
}

// The kuski of a replay or of the own account: its cache entry, and a
// question to the server about it when asked for.
const void* kuski_find(void* user, int32_t id, bool ask_server) {
    OnlineClient* client = online_client_at(user);
    KuskiCache* c = cache(client);
    // The answer arrives later as MSG_SKUSKI and reaches the cache through on_skuski, so this call
    // still returns what the cache knows now.
    if (ask_server && net_is_connected(client)) session_send_setting(client, CSET_ASK_KUSKI, id);
    return c ? kuski_cache_find(*c, id) : nullptr;
}

const char* kuski_name(void* user, int32_t id) {
    KuskiCache* c = cache(online_client_at(user));
    const KuskiEntry* e = c ? kuski_cache_find(*c, id) : nullptr;
    // The text belongs to the cache entry; null when the kuski is not known.
    return e ? e->name : nullptr;
}

}  // namespace

ErrorCode net_files_init(OnlineClient* client) {
    if (client->files.started) return ERR_OK;
    // Filled by position: the client comes first, as the user pointer that each send function
    // turns back into its client.
    const TransferPeer peer = {client, send_request, send_begin, send_data, send_fail, send_abort, send_pending};
    // A failure returns from here with started still false, so the other functions that test it
    // stay idle and init can be called again.
    TRY(downloads_init(&client->files.downloads, &peer, &client->kuskis));
    DownloadHooks hooks;
    hooks.user = client;
    hooks.connected = connected;
    hooks.autodllev = autodllev;
    hooks.run_command = run_command;
    hooks.levels_changed = levels_changed;
    hooks.stop_spying = stop_spying;
    hooks.play_replay = play_replay;
    hooks.play_merge = play_merge;
    hooks.ride_ghost = ride_ghost;
    downloads_set_hooks(&client->files.downloads, &hooks);
    // The directories come from the game's settings, so the game has to be set in the client
    // before this runs; a later one is not picked up, because a second init returns at once.
    if (client->game) {
        client->files.downloads.external_dir = client->game->settings->level_dirs.extdir;
        client->files.downloads.offline_dir = client->game->settings->level_dirs.offlinedir;
    }
    client->files.started = true;
    return ERR_OK;
}

void net_files_shutdown(OnlineClient* client) {
    if (!client->files.started) return;
    downloads_free(&client->files.downloads);
    // Reset after the transfers have been freed, so an error noted while they ended does not carry
    // over into the next init.
    client->files.send_error = ERR_OK;
    client->files.started = false;
}

void net_files_register_handlers(OnlineClient* client) {
    net_set_handler(client, MSG_XREQ, on_xreq);
    net_set_handler(client, MSG_XBEG, on_xbeg);
    net_set_handler(client, MSG_XDATA, on_xdata);
    net_set_handler(client, MSG_XFAIL, on_xfail);
    net_set_handler(client, MSG_XABORT, on_xabort);
    net_set_handler(client, MSG_SKUSKI, on_skuski);
}

void net_files_cancel_all(OnlineClient* client) {
    if (!client->files.started) return;
    // Cancel first, clear after: a send that fails during the cancelling would otherwise be left
    // in send_error and end the next connection.
    transfers_cancel_all(transfers(client));
    client->files.send_error = ERR_OK;  // the connection is going anyway
}

void net_files_step(OnlineClient* client) {
    if (!client->files.started) return;
    // A failed pump is only reported here. The connection ends only if a message sent through
    // queue() noted an error, which settle_send then handles.
    if (transfer_pump(transfers(client)) > 0) console_error("Failed to transfer data");
    settle_send(client);
}

ErrorCode net_files_download_level_ref(OnlineClient* client, const LevelRef& ref, const char* follow_up) {
    // The caller gets the download's own result; a send error is dealt with by settle_send, so the
    // connection may be gone when this returns.
    const ErrorCode r = download_level_ref(&client->files.downloads, ref, follow_up);
    settle_send(client);
    return r;
}

ErrorCode net_files_download_replay(OnlineClient* client, int64_t replay_id) {
    const ErrorCode r = download_replay(&client->files.downloads, replay_id);
    settle_send(client);
    return r;
}

void net_files_user_seen(OnlineClient* client, const NetUser& user) {
    KuskiCache* c = cache(client);
    KuskiEntry* entry = nullptr;
    // The cache is tested first because the entry can only be made in an existing one; without an
    // entry there is nothing to compare the shirt with.
    if (!c || kuski_cache_add(c, user.kuski_id, user.name, &entry) > 0) return;
    const uint32_t checksum = static_cast<uint32_t>(user.shirt_crc);
    // A checksum of 0 never asks. Otherwise the cache must hold the shirt with this very checksum,
    // so a kuski who changed shirts is asked about again.
    if (checksum != 0 && !kuski_has_shirt(entry, checksum)) {
        download_shirt(&client->files.downloads, user.kuski_id);
        settle_send(client);
    }
}

ErrorCode net_files_register_commands(OnlineClient* client, Csys* cs) {
    // Kept for run_command, so follow-ups run in the same console that holds these commands.
    client->files.console = cs;
    TRY(csys_add_commands(cs, kCommands));
    return ERR_OK;
}

// Sets only its own hook. hooks->user must be the client, since download_missing casts it back.
void net_files_fill_command_hooks(GameCommandHooks* hooks) { hooks->download = download_missing; }

void net_files_fill_game_hooks(GameHooks* hooks) {
    hooks->kuski_find = kuski_find;
    hooks->kuski_name = kuski_name;
}

const void* net_kuski_shirt(OnlineClient* client, int32_t kuski_id) {
    KuskiCache* c = cache(client);
    // Null while there is no cache; the texture comes from the cache, not from a download started
    // here.
    return c ? kuski_shirt_texture(c, kuski_cache_find(*c, kuski_id)) : nullptr;
}
