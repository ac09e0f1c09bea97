// What the box under a playing replay says: the replay and its rider, its
// state (playing, paused, fast or slow by a factor, rewinding, at its end),
// the time of the total and how far that is, and at the end what the keys
// do. Pure: the caller hands in the game's view and the key names, and
// draws the texts (panel_status.cpp).
#pragma once
#include <cstdint>

#include "sim/game.h"

constexpr int REPLAY_TEXT_SIZE = 160;

struct ReplayStateInput {
    bool replaying = false;  // replay or merge mode
    int64_t time = 0;        // steps of 1/500 s shown
    int64_t total = 0;       // steps of the longest replay shown
    bool finished = false;   // every replay shown has stopped
    GameKeys keys;           // pause, rewind and the speed keys held
    bool timerms = false;    // thousandths
    const char* play_key = "Return";   // what runs `play`
    const char* reset_key = "Escape";  // what runs `reset`
    bool from_list = false;  // Escape goes back to the replay list
};

struct ReplayState {
    char state[32] = {};                 // "Playing", "Paused", "Fast \xD716", ...
    char time[48] = {};                  // "00:12:34 / 00:45:67"
    char keys[REPLAY_TEXT_SIZE] = {};    // at the end: what Return and Escape do, else ""
    float progress = 0;                  // 0 to 1
    bool ended = false;
};

// The speed the held keys ask for, as the game plays it (game_keys_speed).
float replay_speed(const GameKeys& keys);

ReplayState replay_state(const ReplayStateInput& in);
