// What the transfers mean to the client: asking the server for levels,
// replays and shirts, and what happens when one has arrived; and answering
// the server's requests for the player's own levels.
//
// A downloaded level is saved only when its name is a level name, its bytes
// read as a level (with the identity asked for, if any), and then through a
// temporary file renamed into place, so a bad or partial download never
// reaches the level folder. Replays are played from memory and never saved;
// two replays asked for together (dlmerge) wait for each other in a pair
// record. Shirts go to the kuski cache.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "net/kuski_cache.h"
#include "net/transfer.h"
#include "sim/level_file.h"

constexpr int DOWNLOAD_COMMAND_SIZE = 256;

// The two halves of a dlmerge, attached to their transfers and pointing at
// each other.
enum : int32_t { PAIR_WAITING = 0, PAIR_ARRIVED = 1, PAIR_FAILED = 2 };
struct ReplayPair {
    int64_t replay_id = 0;
    int32_t state = PAIR_WAITING;
    ReplayPair* other = nullptr;
    char name[TRANSFER_NAME_SIZE] = {};
    uint8_t* data = nullptr;
    int64_t size = 0;
};

// The program around the downloads. Every pointer may be null.
struct DownloadHooks {
    void* user = nullptr;
    bool (*connected)(void* user) = nullptr;
    bool (*autodllev)(void* user) = nullptr;
    void (*run_command)(void* user, const char* text) = nullptr;
    void (*levels_changed)(void* user) = nullptr;  // refresh the external levels panel
    void (*stop_spying)(void* user) = nullptr;     // the spy cursor to none
    // The game: a replay (or two merged) from memory; GAME_LEVEL_MISSING
    // with *missing when its level is not here.
    ErrorCode (*play_replay)(void* user, const void* bytes, size_t size, const char* name, LevelRef* missing) = nullptr;
    ErrorCode (*play_merge)(void* user, const void* a, size_t a_size, const char* a_name, const void* b,
                            size_t b_size, const char* b_name, LevelRef* missing) = nullptr;
    // A replay asked for as a ghost to race (download_ghost).
    ErrorCode (*ride_ghost)(void* user, const void* bytes, size_t size, const char* name) = nullptr;
    // A new shirt for a kuski is in the cache.
    void (*shirt_changed)(void* user, int32_t kuski_id) = nullptr;
};

constexpr int DOWNLOAD_GHOSTS = 8;

struct Downloads {
    Transfers transfers;
    // Replays under way that become ghosts when they arrive (0: a free slot).
    int64_t ghost_ids[DOWNLOAD_GHOSTS] = {};
    DownloadHooks hooks;
    KuskiCache* cache = nullptr;
    const char* external_dir = "lev";         // levels are saved here
    const char* offline_dir = "lev/offline";  // and sent from here or there
};

// Sets up the transfers with the given peer and this module's handlers.
[[nodiscard]] ErrorCode downloads_init(Downloads* d, const TransferPeer* peer, KuskiCache* cache);
void downloads_free(Downloads* d);  // cancels whatever is under way
void downloads_set_hooks(Downloads* d, const DownloadHooks* hooks);

// Each returns ERR_OK when the request went out. Without a connection: "Need
// to be connected to download levels" (or replays) and ERR_GENERAL; the shirt
// request is silent then. They report their own failures, so a caller may
// leave the result alone. follow_up (may be null) runs once the level is saved.
ErrorCode download_level(Downloads* d, const char* name, const char* follow_up);
[[nodiscard]] ErrorCode download_level_ref(Downloads* d, const LevelRef& ref, const char* follow_up);
ErrorCode download_replay(Downloads* d, int64_t replay_id);
ErrorCode download_merge(Downloads* d, int64_t first_id, int64_t second_id);
ErrorCode download_shirt(Downloads* d, int32_t kuski_id);
// A replay to ride against: when it arrives it joins the ghosts instead of
// being played. ERR_CAPACITY when DOWNLOAD_GHOSTS are under way already.
[[nodiscard]] ErrorCode download_ghost(Downloads* d, int64_t replay_id);

// Checks a downloaded level and saves it as <dir>/<name>.lev through a
// temporary file. ERR_NAME for a name that is not a level name, ERR_INVALID for bytes that
// are not a level or whose identity differs from a non-zero `identity`, ERR_IO
// when it cannot be written; the first two are reported here.
[[nodiscard]] ErrorCode download_save_level(const char* dir, const char* name, const uint8_t* bytes, size_t size,
                              uint32_t identity);
