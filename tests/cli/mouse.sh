#!/usr/bin/env bash
# The menus by mouse alone, with real pointer events: a click on Internal
# levels opens the level list, the wheel scrolls it, a click on a level plays
# it, right clicks go back through the play menu and the list to the main
# menu, and a click on Quit game ends the program. The level played (saved
# in autosave.cfg) shows that the wheel scrolled the list: without it the
# click would land on the first level.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/lib/display.sh"
source "$(dirname "$0")/lib/xtest.sh"
xtest_prologue mouse "$@"
xtest_start
# A right click in the main menu does nothing (as Escape there).
events sleep:0.5 move:400:300 click:3 sleep:0.3

# At 800x600 the menus' window starts at y 114 (under the timer's band) and
# a box's rows are 21 pixels from y 161: row r is at 171 + 21 r.
events move:400:172 sleep:0.2 click:1 sleep:0.5
# The wheel, with the pointer beside the rows (hovering would select one):
# 8 steps of 3 rows move the selection from the first level down to row 24,
# and the list of 13 visible rows scrolls to show rows 12 to 24.
events move:50:300 click:5 click:5 click:5 click:5 click:5 click:5 click:5 click:5 sleep:0.3
# A click on the first row shown plays that level.
events move:400:172 sleep:0.2 click:1 sleep:1.0
# Escape ends the run: the play menu; a right click goes back to the level
# list (its cancel), another to the main menu; the back button does nothing
# more there.
events Escape sleep:0.5 click:3 sleep:0.3 click:3 sleep:0.3 click:8 sleep:0.3
# Quit game is the twelfth row.
events move:400:402 sleep:0.2 click:1
wait_exit 10 "Quit game"
[[ $code -eq 0 ]] || fail "exit code $code, expected 0 ($(cat "$work/err"))"

save=$work/cfg/autosave.cfg
lastint=$(grep -E '^lastint ' "$save" | grep -oE 'QWQUU[0-9]+')
[[ -n $lastint && $lastint != QWQUU001 ]] || fail "the wheel did not scroll: the level played is ${lastint:-none}"
[[ $lastint == QWQUU013 ]] || fail "the click played $lastint, not the first level shown after the wheel (QWQUU013)"

xtest_finish "mouse: all passed"
