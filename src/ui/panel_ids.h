// The windows and panels of this program's user interface, by id.
#pragma once

enum UiWindowId : int {
    WND_NAV = 0,
    WND_CHAT = 1,   // console and chat
    WND_MENU = 2,   // menus, lists, settings, second instances of the online panels
    WND_NET = 3,    // online panels
    WND_GFX = 4,    // graphics statistics
    WND_NOTIFY = 5,
    WND_STATUS = 6,
    WND_BATTLE = 7,  // battle status
    WND_PROMPT = 8,  // text prompt dialog
    WND_QUESTION = 9,
    WND_COUNT = 10,
};

enum UiPanelId : int {
    PNL_CONSOLE = 0,
    PNL_CHAT = 1,
    PNL_NAV = 2,
    PNL_MAIN = 3,
    PNL_PLAY = 4,
    PNL_BATTLE = 5,
    PNL_CONTROLS = 6,
    PNL_SETTINGS = 7,
    PNL_EXTERNAL = 8,
    PNL_OFFLINE = 9,
    PNL_INTERNAL = 10,
    PNL_REPLAYS = 11,
    PNL_PACKS = 12,
    PNL_KUSKI = 13,
    PNL_KUSKI2 = 14,
    PNL_QUEUE = 15,
    PNL_QUEUE2 = 16,
    PNL_BTIMES = 17,
    PNL_BTIMES2 = 18,
    PNL_PTIMES = 19,
    PNL_PTIMES2 = 20,
    PNL_BATIMES = 21,
    PNL_BATIMES2 = 22,
    PNL_FTIMES = 23,
    PNL_FTIMES2 = 24,
    PNL_GFX = 25,
    PNL_NOTIFY = 26,
    PNL_STATUS = 27,
    PNL_BATTLE_STATUS = 28,
    PNL_PROMPT = 29,
    PNL_QUESTION = 30,
    PNL_CONNECT = 31,  // the Online entry's connect form, in the menu window
    PNL_COUNT = 32,
};
