// Files and kuskis in the online client: the program's transfers over the
// connection (net/downloads.h), their messages and commands (dllev, dlrec,
// dlmerge, and the download on demand of lev, spylev, rec, ghost and merge),
// and the kuski cache's side of the session (names and shirts of the users
// online, the kuskis of replays).
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "sim/level_file.h"

struct OnlineClient;
struct Csys;
struct GameCommandHooks;
struct GameHooks;
struct NetUser;
struct KuskiEntry;

// With the network layer: the transfers (ERR_MEMORY when memory runs out).
[[nodiscard]] ErrorCode net_files_init(OnlineClient* client);
// Every transfer ends as cancelled.
void net_files_shutdown(OnlineClient* client);
void net_files_register_handlers(OnlineClient* client);
// The connection dropped: every transfer ends as cancelled.
void net_files_cancel_all(OnlineClient* client);
// Once per connected network step, after the received messages: upload
// chunks. A failure reports "Failed to transfer data".
void net_files_step(OnlineClient* client);

// Downloads for other modules (they report "Need to be connected ..." themselves).
ErrorCode net_files_download_level_ref(OnlineClient* client, const LevelRef& ref, const char* follow_up);
ErrorCode net_files_download_replay(OnlineClient* client, int64_t replay_id);

// A user appeared or changed: the cache learns its kuski's name, and a shirt
// the cache lacks is asked for.
void net_files_user_seen(OnlineClient* client, const NetUser& user);

[[nodiscard]] ErrorCode net_files_register_commands(OnlineClient* client, Csys* cs);
void net_files_fill_command_hooks(GameCommandHooks* hooks);
void net_files_fill_game_hooks(GameHooks* hooks);

// The shirt texture to draw for a kuski (a render Texture), or null.
const void* net_kuski_shirt(OnlineClient* client, int32_t kuski_id);
