/*
 * Keeps one shared copy of the installed player and hands it each sound; a separate lookup maps
 * panel requests to sounds without playing them.
 */
#include "ui/ui_sounds.h"

#include <cstring>

#include "base/ui_queue.h"

namespace {

UiSoundPlayer player;

}  // namespace

void ui_sounds_set_player(const UiSoundPlayer* p) { player = p ? *p : UiSoundPlayer{}; }

void ui_sound(UiSound sound) {
    if (player.play) player.play(player.user, sound);
}

int ui_request_sound(int request, const char* panel_name) {
    // A null name skips the comparison and is treated like a menu or list panel.
    if (panel_name && (std::strcmp(panel_name, "con") == 0 || std::strcmp(panel_name, "chat") == 0)) return -1;
    switch (request) {
        case UI_REQ_SELECT_UP:
        case UI_REQ_SELECT_DOWN:
        case UI_REQ_SCROLL_UP:
        case UI_REQ_SCROLL_DOWN:
        case UI_REQ_CANCEL: return UI_SOUND_MOVE;
        case UI_REQ_RETURN:
        case UI_REQ_RETURNALT: return UI_SOUND_ACCEPT;
        default: return -1;
    }
}
