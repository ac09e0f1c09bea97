// The user interface's sounds: a soft tick when a menu's or list's selection
// moves, a chime when a choice is made, a bell with a notification. The
// interface only says which moment it is; the program plays it (or nothing,
// until a player is installed).
#pragma once

enum UiSound : int { UI_SOUND_MOVE = 0, UI_SOUND_ACCEPT, UI_SOUND_NOTIFY };

struct UiSoundPlayer {
    void* user = nullptr;
    void (*play)(void* user, UiSound sound) = nullptr;
};

// Null removes the player.
void ui_sounds_set_player(const UiSoundPlayer* player);
void ui_sound(UiSound sound);
// The sound a request to a panel makes, if any: moves and choices in the
// menus and lists, nothing in the panels that edit text (the console and
// the chat, whose up and down walk their history). -1 for none.
int ui_request_sound(int request, const char* panel_name);
