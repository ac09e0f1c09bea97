// The battle status window (WND_BATTLE, PNL_BATTLE_STATUS): two lines about the running
// battle, which the online client supplies through a source (it sits above
// the user interface), and the window's size and place. The panel asks the
// source again on every refresh and on every frame in which the whole
// number of seconds left has changed; with no battle the window hides.
#pragma once
#include <cstdint>

#include "ui/panel.h"

constexpr int BATTLE_STATUS_LINE_SIZE = 256;

struct BattleStatusLines {
    bool shown = false;
    int64_t seconds_left = 0;
    char line1[BATTLE_STATUS_LINE_SIZE] = {};
    char line2[BATTLE_STATUS_LINE_SIZE] = {};
};
using BattleStatusSource = void (*)(BattleStatusLines* out);
// Null: no battle is ever shown.
void panel_battle_status_set_source(BattleStatusSource source);

const PanelFamily* panel_battle_status_family();

struct BattleStatusRect {
    int32_t x = 0, y = 0, width = 0, height = 0;  // y down, in pixels
};
// Sized to the wider line plus 20 by two lines plus 20, centred; its bottom
// stands navheight + 10 above the screen's bottom with navcenter, else 60.
BattleStatusRect battle_status_rect(int32_t line1_width, int32_t line2_width, int32_t line_height,
                                    int32_t screen_width, int32_t screen_height, bool navcenter, int32_t navheight);
