// What the game's commands (console/cmd_game.h) ask of the online client
// above the console: downloads of missing files and the spy cursor. The
// console record holds the table, so it has a header of its own.
#pragma once
#include <cstdint>

enum : int { GAME_DOWNLOAD_LEVEL = 0, GAME_DOWNLOAD_REPLAY = 1 };

// The online client's side of the commands. Every pointer may be null.
struct GameCommandHooks {
    void* user = nullptr;
    // Asks the server for a missing level (by name, and identity when not 0)
    // or replay (by name), and runs follow_up once it has arrived. False when
    // nothing was requested (not connected).
    bool (*download)(void* user, int kind, const char* name, uint32_t identity, const char* follow_up) = nullptr;
    // Moves the spy cursor over the online players: 0 none, +1 next, -1 previous.
    void (*move_spy_cursor)(void* user, int step) = nullptr;
};
