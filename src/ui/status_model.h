// The status line at the top of the screen: which replay is on show and who
// drove it, which two replays a merge shows (the followed one in brackets),
// or which online player is being spied on; empty otherwise. The window is
// shown exactly while the text is not empty.
#pragma once
#include "ui/replay_state.h"

constexpr int STATUS_TEXT_SIZE = 256;

struct StatusInput {
    int game_mode = 0;           // GAME_MODE_*
    const char* replay_a = "";   // names of the replays shown
    const char* replay_b = "";
    int merge_view = 0;          // 0 follows replay A, 1 replay B
    const char* kuski = nullptr; // the driver of replay A, null when unknown
    const char* spied = nullptr; // the online player spied on, null for none
    const char* hint = nullptr;  // the riding keys on the first ride, null for none
    ReplayStateInput replay{};   // the replay on show, for its box
    bool menu_open = false;      // the menus' window is up: the replay box waits
};

// The text for the situation ("" for none).
void status_text(char (&out)[STATUS_TEXT_SIZE], const StatusInput& in);
