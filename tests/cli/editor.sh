#!/usr/bin/env bash
# The level editor by mouse and keys, as a player makes a level: from the
# main menu a new level; a ramp drawn vertex by vertex, the flower dragged
# near the start and an apple placed before it; saved under a name asked
# for; ridden from its start, where the apple is taken and the flower
# reached, back in the editor; the apple undone and the level saved under a
# second name. vurix-tool then reads both files, the rider's run of the
# first replays to a finish, and vurix-levelbot finds a ride that finishes
# it as well.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/lib/display.sh"
source "$(dirname "$0")/lib/xtest.sh"
xtest_prologue editor "$@"
xtest_start
# Level editor is the ninth entry of the main menu.
events sleep:0.5 Down Down Down Down Down Down Down Down Return
wait_log "Level editor on screen: a new level" || fail "the Level editor entry did not open a new level"
events sleep:0.5

# The new level fills the 800x600 window at 18.18 pixels a unit, the world
# point (x, y) at (400 + 18.18 x, 436.4 - 18.18 y); the grid snaps to half
# units. The ramp: (-6, 0.5), (4, 0.5), (4, 3), closed with return.
events p move:291:427 click:1 move:473:427 click:1 move:473:382 click:1 Return sleep:0.2
# The flower, at (15, 0.5), dragged to (-11, 0.5); an apple at (-13.5, 0.5)
# between it and the start at (-15, 0.4).
events s move:673:427 drag:200:427 sleep:0.2
events a move:155:427 click:1 sleep:0.2
# Saved: a new level asks its name.
events ctrl+s sleep:0.5 type:edlev1 Return
wait_file "$work/lev/edlev1.lev" || fail "ctrl+s and a name did not save lev/edlev1.lev"

# The test ride: the bike starts facing left, so space turns it; up then
# rides into the apple and the flower, and the finished run brings the
# editor back.
events t sleep:0.5 space sleep:0.3 hold:Up:2.5 sleep:2.0
# The finished run is the level's first time: its replay is kept as the
# personal best.
wait_file "$work/rec/pb/edlev1.rec" || fail "the test ride did not finish: no rec/pb/edlev1.rec"
# The apple undone, the level saved under a second name.
events ctrl+z sleep:0.2 ctrl+shift+s sleep:0.5 type:edlev2 Return
wait_file "$work/lev/edlev2.lev" || fail "save as did not write lev/edlev2.lev"
# Saving as the first name again asks before it replaces the file: the
# question's default is Cancel, so return leaves edlev1 as it was.
cp "$work/lev/edlev1.lev" "$work/edlev1.saved"
events ctrl+shift+s sleep:0.5 type:edlev1 Return sleep:0.5 Return sleep:0.3
cmp -s "$work/lev/edlev1.lev" "$work/edlev1.saved" || fail "save as replaced edlev1.lev without asking"
# The console ends the game (the level has no unsaved change).
events grave sleep:0.3 type:exit Return
wait_exit 10 "exit from the editor"
[[ $code -eq 0 ]] || fail "exit code $code, expected 0 ($(cat "$work/err"))"

tool=$run_dir/vurix-tool
if [[ -x $tool ]]; then
  one=$(cd "$work" && "$tool" level lev/edlev1.lev 2>&1)
  two=$(cd "$work" && "$tool" level lev/edlev2.lev 2>&1)
  [[ $one == *'"polygons":2'* && $one == *'"apples":1'* ]] || fail "edlev1: $one"
  [[ $two == *'"polygons":2'* && $two == *'"apples":0'* ]] || fail "edlev2: $two"
  ride=$(cd "$work" && "$tool" replay rec/pb/edlev1.rec 2>&1)
  [[ $ride == *'"apples":1'* && $ride == *'"state":2'* ]] || fail "the test ride did not take the apple and finish: $ride"
fi
bot=$run_dir/vurix-levelbot
if [[ -x $bot && -x $tool ]]; then
  out=$("$bot" "$work/lev/edlev1.lev" "$work/edlev1.inputs" --beam 16 2>&1) || fail "vurix-levelbot: $out"
  sim=$("$tool" sim "$work/lev/edlev1.lev" "$work/edlev1.inputs" 2>&1)
  [[ $sim == *'"state":2,"apples":1,'* ]] || fail "the proof ride of edlev1 does not finish: ${sim:0:160}"
fi

xtest_finish "editor: the walk made, rode and saved both levels"
