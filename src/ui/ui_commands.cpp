/*
 * Puts the interface's console commands into four tables and registers them; nearly all handlers
 * only translate a call into messages on the UI queue. Commands meant for the focused window go
 * through request, which names no receiver, while the online and console commands address their
 * window by id. A few handlers first read shared state, such as the connection, the game or a
 * cvar, to decide what to post or whether to post at all. Nothing changes on screen while such a
 * handler runs: messages are handled in queue order at the next drain, so the order of posting
 * matters.
 */
#include "ui/ui_commands.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/ui_queue.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/csys.h"
#include "sim/game.h"
#include "ui/ui_net.h"
#include "ui/ui_notify.h"

namespace {

// UI_ANY for both window and panel leaves the receiver open until the message is handled, so the
// request goes to what has the focus at the drain, not at the time the command ran.
void request(int code, int argument = 0) { ui_post_request(UI_ANY, UI_ANY, code, argument); }

// A count argument: decimal, 1 when not given.
int count_argument(int argc, const char* const* argv) { return argc > 1 ? std::atoi(argv[1]) : 1; }

void cmd_notify(Csys* cs, int argc, const char* const* argv) {
    // argc includes the command's own name, so 2 means exactly one argument. Text that arrives as
    // two words gives 3 and gets the usage line instead of a half-shown message.
    if (argc != 2) {
        cs->error("usage: notify string");
        return;
    }
    ui_notify(argv[1], false);
}

void cmd_error(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: error string");
        return;
    }
    // The flag is the only difference from cmd_notify: true makes it an error notification.
    ui_notify(argv[1], true);
}

void cmd_cancel(Csys*, int, const char* const*) { request(UI_REQ_CANCEL); }
void cmd_return(Csys*, int, const char* const*) { request(UI_REQ_RETURN); }
void cmd_returnalt(Csys*, int, const char* const*) { request(UI_REQ_RETURNALT); }
void cmd_backspace(Csys*, int, const char* const*) { request(UI_REQ_BACKSPACE); }
// "selectup 3" posts 3 and a bare "selectup" posts 1. atoi gives 0 for text that is no number, so
// such a count is posted as 0 rather than rejected.
void cmd_selectup(Csys*, int argc, const char* const* argv) { request(UI_REQ_SELECT_UP, count_argument(argc, argv)); }
void cmd_selectdn(Csys*, int argc, const char* const* argv) {
    request(UI_REQ_SELECT_DOWN, count_argument(argc, argv));
}
void cmd_scrollup(Csys*, int, const char* const*) { request(UI_REQ_SCROLL_UP, 1); }
void cmd_scrolldn(Csys*, int, const char* const*) { request(UI_REQ_SCROLL_DOWN, 1); }
// The page commands share the request codes of the row commands; the UI_SCROLL_PAGE argument is
// what tells a page from a single row, so a row count must not take that value.
void cmd_pageup(Csys*, int, const char* const*) { request(UI_REQ_SCROLL_UP, UI_SCROLL_PAGE); }
void cmd_pagedn(Csys*, int, const char* const*) { request(UI_REQ_SCROLL_DOWN, UI_SCROLL_PAGE); }
void cmd_tabnext(Csys*, int, const char* const*) { request(UI_REQ_TAB_NEXT); }
void cmd_tabprev(Csys*, int, const char* const*) { request(UI_REQ_TAB_PREV); }
void cmd_refresh(Csys*, int, const char* const*) { request(UI_REQ_REFRESH); }
void cmd_delete(Csys*, int, const char* const*) { request(UI_REQ_DELETE); }
void cmd_copy(Csys*, int, const char* const*) { request(UI_REQ_COPY); }
void cmd_cut(Csys*, int, const char* const*) { request(UI_REQ_CUT); }
void cmd_paste(Csys*, int, const char* const*) { request(UI_REQ_PASTE); }
void cmd_listghost(Csys*, int, const char* const*) { request(UI_REQ_GHOST); }
void cmd_complete(Csys*, int, const char* const*) { request(UI_REQ_COMPLETE); }

void cmd_focus(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: focus panel");
        return;
    }
    // The name is only matched when the message is handled, so an unknown panel name gives no
    // error here. Known names are the ones panels are created with, such as "int" or "rec".
    ui_post_text(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, argv[1]);
}

// The list the last level or replay came from.
void cmd_focuslast(Csys* cs, int, const char* const*) {
    // The fallback for every level source without a case of its own below.
    const char* list = "int";
    // A replay started from the list wins over the level source: with replay_from_list set and
    // lastlevsrc 0 the result is "rec", not "ext". Without a game only the cvar decides.
    if (const Game* game = console_of(cs)->game; game && game->replay_from_list) {
        list = "rec";
    } else {
        switch (console_of(cs)->cvars.lastlevsrc) {
        case 0: list = "ext"; break;
        case 2: list = "offline"; break;
        default: break;
        }
    }
    // Focusing the list by name shows the menus window with the list current.
    ui_post_text(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, list);
}

void cmd_focusnet(Csys*, int, const char* const*) {
    // Not connected means the command does nothing and prints nothing.
    if (!ui_net_connected()) return;
    // Shown before it is focused; the queue keeps this order, so the focus request meets a window
    // that has already been told to show.
    ui_post_request(UI_WINDOW_ONLINE, UI_ANY, UI_REQ_SHOW_WINDOW, 1);
    ui_post_request(UI_WINDOW_ONLINE, UI_ANY, UI_REQ_FOCUS);
}

// The console window shows while the `chat` cvar is on.
void focus_console_window(Csys* cs, int panel) {
    // Showing the window alone would leave the cvar at 0, and the next show-window reaction, which
    // a change of `nav` or `ftime` also sets off, would hide it again.
    if (!console_of(cs)->cvars.chat) csys_execute(cs, "chat 1", true, CSYS_SOURCE_NORMAL);
    ui_post_request(UI_WINDOW_CONSOLE, UI_ANY, UI_REQ_SHOW_WINDOW, 1);
    ui_post_request(UI_WINDOW_CONSOLE, panel, UI_REQ_FOCUS);
}
void cmd_focuscon(Csys* cs, int, const char* const*) { focus_console_window(cs, UI_PANEL_CONSOLE); }
void cmd_focuschat(Csys* cs, int, const char* const*) { focus_console_window(cs, UI_PANEL_CHAT); }

// The toggles of the online window's panels, by command name.
struct Toggle {
    const char* name;
    int panel;
};
// Looked up by name, so each row needs a command of exactly the same name in TOGGLE_COMMANDS. The
// panel is the id the toggle request is addressed to in the online window.
constexpr Toggle TOGGLES[] = {
    {"togplayers", 13}, {"togqueue", 15}, {"togbtimes", 17}, {"togptimes", 19}, {"togbatimes", 21}, {"togftimes", 23},
};

// One handler serves all the toggle commands and tells them apart by argv[0], the name it was
// called by: "togqueue" matches the second row and posts to panel 15.
void cmd_toggle_panel(Csys*, int, const char* const* argv) {
    if (!ui_net_connected()) return;
    for (const Toggle& toggle : TOGGLES) {
        if (std::strcmp(toggle.name, argv[0]) == 0) {
            ui_post_request(UI_WINDOW_ONLINE, toggle.panel, UI_REQ_TOGGLE_PANEL);
        }
    }
}

constexpr CsysCommandRow NOTIFY_COMMANDS[] = {
    {"notify", cmd_notify, 0, "string", "shows the string as a notification"},
    {"error", cmd_error, 0, "string", "shows the string as an error notification"},
};

constexpr CsysCommandRow REQUEST_COMMANDS[] = {
    {"cancel", cmd_cancel, 0, "", "closes or leaves the focused window (escape)"},
    {"return", cmd_return, 0, "", "picks the selected row of the focused window (enter)"},
    {"returnalt", cmd_returnalt, 0, "", "the focused window's second action (shift+enter)"},
    {"backspace", cmd_backspace, CMD_REPEAT, "", "deletes the character before the cursor"},
    {"selectup", cmd_selectup, CMD_REPEAT, "[n]", "moves the selection up n rows (1)"},
    {"selectdn", cmd_selectdn, CMD_REPEAT, "[n]", "moves the selection down n rows (1)"},
    {"scrollup", cmd_scrollup, CMD_REPEAT, "", "scrolls up a row"},
    {"scrolldn", cmd_scrolldn, CMD_REPEAT, "", "scrolls down a row"},
    {"pageup", cmd_pageup, CMD_REPEAT, "", "scrolls up a page"},
    {"pagedn", cmd_pagedn, CMD_REPEAT, "", "scrolls down a page"},
    {"tabnext", cmd_tabnext, 0, "", "shows the focused window's next tab"},
    {"tabprev", cmd_tabprev, 0, "", "shows the focused window's previous tab"},
    {"refresh", cmd_refresh, 0, "", "reloads the focused list"},
    {"delete", cmd_delete, 0, "", "deletes the selected file, or the character after the cursor"},
    {"copy", cmd_copy, CMD_REPEAT, "", "copies the input line to the clipboard"},
    {"cut", cmd_cut, CMD_REPEAT, "", "moves the input line to the clipboard"},
    {"paste", cmd_paste, CMD_REPEAT, "", "types the clipboard's text"},
    {"listghost", cmd_listghost, 0, "", "rides with the replay selected in the replay list as one more ghost"},
    {"complete", cmd_complete, 0, "", "completes the console's last word (a name, a file); again lists the choices"},
};

constexpr CsysCommandRow FOCUS_COMMANDS[] = {
    {"focus", cmd_focus, CMD_UI, "panel", "focuses the window with that name"},
    {"focuslast", cmd_focuslast, CMD_UI, "", "shows the list the last level or replay came from"},
    {"focusnet", cmd_focusnet, CMD_UI, "", "shows the online window (when connected)"},
    {"focuscon", cmd_focuscon, 0, "", "opens the console"},
    {"focuschat", cmd_focuschat, 0, "", "opens the chat"},
};

// Rows for the toggles above, in the same order.
constexpr CsysCommandRow TOGGLE_COMMANDS[] = {
    {"togplayers", cmd_toggle_panel, CMD_UI, "", "shows or hides the players online (when connected)"},
    {"togqueue", cmd_toggle_panel, CMD_UI, "", "shows or hides the battle queue (when connected)"},
    {"togbtimes", cmd_toggle_panel, CMD_UI, "", "shows or hides the best times (when connected)"},
    {"togptimes", cmd_toggle_panel, CMD_UI, "", "shows or hides your personal times (when connected)"},
    {"togbatimes", cmd_toggle_panel, CMD_UI, "", "shows or hides the battle results (when connected)"},
    {"togftimes", cmd_toggle_panel, CMD_UI, "", "shows or hides the finished times (when connected)"},
};
// Compares only the number of rows, not the names. A name spelt differently in the two tables
// still compiles, but its command then finds no toggle and posts nothing.
static_assert(std::size(TOGGLE_COMMANDS) == std::size(TOGGLES));

}  // namespace

// The tables are added in turn and the first failure is returned at once, so the tables after it
// are not added.
ErrorCode ui_register_commands(Csys* cs) {
    TRY(csys_add_commands(cs, NOTIFY_COMMANDS));
    TRY(csys_add_commands(cs, REQUEST_COMMANDS));
    TRY(csys_add_commands(cs, FOCUS_COMMANDS));
    return csys_add_commands(cs, TOGGLE_COMMANDS);
}
