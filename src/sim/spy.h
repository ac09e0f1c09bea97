// Live simulation of spied online players: every other player on the local
// level is replayed from the inputs the server relays, at a speed that
// catches up when inputs pile up. The player records and their event queues
// belong to the online client; this module reaches them through SpyHooks.
#pragma once
#include <cstdint>

#include "sim/bike.h"
#include "sim/input_block.h"

struct LevelCollision;

// The simulation part of an online player record.
struct SpyPlayer {
    uint16_t id = 0;  // for log lines
    bool active = false;
    BikeState state;
    InputFrame inputs[INPUT_BLOCK_FRAMES];
    uint64_t input_count = 0;
    uint64_t input_pos = 0;
    InputFrame prev_input;
    int32_t options = 0;
    bool battle_counts = false;     // the run counts for an apple battle
    uint8_t battle_apples[32] = {};  // union of every apple bit seen
    float lag = 0.0f;
    float lag_threshold = 1.3f;
    float accumulator = 0.0f;
};

// Kinds of a player's received events: those of the eev queue plus a mid-run
// state snapshot.
enum : int {
    SPY_EVENT_LEVEL = 0,
    SPY_EVENT_BEGIN = 1,
    SPY_EVENT_END = 2,
    SPY_EVENT_DSTATE = 3,
    SPY_EVENT_INPUTS = 4,
};

// New runs are held back this long (raw Fixed seconds, about 1.012 s) so
// that a second of inputs is buffered before playback starts.
constexpr int64_t SPY_HOLD_RAW = 4346506604;

struct SpyHooks {
    void* user;
    uint64_t (*player_count)(void* user);
    SpyPlayer* (*player)(void* user, uint64_t index);
    // The kind and arrival time (Fixed clock, raw) of the next event; false
    // when the player's queue is empty.
    bool (*peek_event)(void* user, uint64_t index, int* kind, int64_t* arrival);
    // Takes and applies the next event (the online client's rules; it may
    // start or stop the playback and refills the inputs).
    void (*take_event)(void* user, uint64_t index);
    // A level was loaded: stop every player, empty the spy list, spy cursor
    // none, refresh the status line.
    void (*stop_all)(void* user);
};

// Speed of a player's playback from its lag, with the catch-up hysteresis.
float spy_speed(SpyPlayer* player);

// Once per frame after the frame's events arrived. level_changed: a level was
// loaded since the scene last drew; battle_level: the current level is that
// of a running apple battle; now: the frame clock (raw Fixed seconds).
void spy_update(const SpyHooks& hooks, const LevelCollision& collision, float frame_time, int64_t now,
                bool level_changed, bool battle_level);
