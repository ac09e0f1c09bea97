#!/usr/bin/env bash
# The game with a game controller alone: an SDL virtual pad (plugged in by
# the game for VURIX_TEST_PAD, its buttons and axes moved by the script
# below) goes from the main menu into Internal levels, picks the second
# level with the D-pad, rides it on the right trigger, ends the run with
# Start and saves the replay from the play menu, goes back with B and quits.
# The level played and the replay saved from the run show the walk went
# where it should.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
own_display 800x600x24
need_display gamepad
copy_game "$run_dir"
cp "$run_dir/vurix-tool" "$work/" 2>/dev/null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# B in the main menu does nothing (nothing is open over it at start). Quit
# game is the twelfth row of the main menu.
cat >"$work/pad.txt" <<'EOF'
wait Main menu on screen
sleep 0.5
tap b
sleep 0.3
tap a
sleep 0.5
tap dpdown
tap a
sleep 0.5
axis triggerright 32767
sleep 1.5
axis triggerright 0
tap start
sleep 0.5
tap dpdown
tap dpdown
tap a
sleep 0.5
tap a
sleep 0.5
tap b
sleep 0.3
tap b
sleep 0.3
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap dpdown
tap a
EOF
(cd "$work" && VURIX_TEST_PAD="$work/pad.txt" exec ./vurix -w -r 800x600 >"$work/out" 2>"$work/err") &
pid=$!
if ! wait_window_up; then
  fail "the window did not come up: $(cat "$work/err")"
  exit 1
fi
wait_exit 40 "Quit game with the pad"
[[ $code -eq 0 ]] || fail "exit code $code, expected 0 ($(cat "$work/err"))"
grep -q "game controller plugged in" "$work/log.txt" || fail "the virtual pad was not opened as a game controller"

save=$work/cfg/autosave.cfg
grep -Eq '^lastint +"QWQUU002"' "$save" || fail "the D-pad did not pick the second level: $(grep lastint "$save")"
rec=$(ls "$work"/rec/*.rec 2>/dev/null | head -n 1)
if [[ -z $rec ]]; then
  fail "the play menu saved no replay"
elif [[ -x $work/vurix-tool ]]; then
  # The run lasted from the level's start to Start: well over the 200
  # steps of 0.4 s.
  info=$(cd "$work" && ./vurix-tool replay "$rec" 2>&1)
  frames=$(grep -oE '"frames":[0-9]+' <<<"$info" | grep -oE '[0-9]+' | head -n 1)
  [[ -n $frames && $frames -gt 200 ]] || fail "the replay is too short for a ride: $info"
fi

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "gamepad: all passed"
