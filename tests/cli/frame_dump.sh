#!/usr/bin/env bash
# -d from the outside: every frame the game draws reaches standard output as
# width x height x 3 bytes of RGB, nothing else, until the game ends. The
# game is ended by the termination signal, which the window system turns
# into a quit between two frames, so the output holds whole frames only.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
own_display 320x240x24
need_display frame_dump
copy_game "$run_dir"
mkdir -p "$work/cfg"
# A modest frame rate keeps the dump small; with bgchill off the game draws
# even when another window on the display has the focus.
printf "fps 30\nbgchill 0\n" >"$work/cfg/dump.cfg"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

width=160
height=120
frame=$((width * height * 3))
"$work/vurix" -d -w -r ${width}x${height} -a cfg/dump.cfg >"$work/frames.raw" 2>"$work/err" &
pid=$!
wait_window_up
# Until a few frames are out (a loaded machine may take a while).
for _ in $(seq 200); do
  [[ $(stat -c %s "$work/frames.raw") -ge $((3 * frame)) ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
wait_exit 10 "the termination signal"

[[ $code -eq 0 ]] || fail "exit code $code (stderr: $(cat "$work/err"))"
size=$(stat -c %s "$work/frames.raw")
frames=$((size / frame))
[[ $frames -ge 2 ]] || fail "only $size bytes of frames"
[[ $((size % frame)) -eq 0 ]] || fail "$size bytes are not whole ${width}x${height} frames"
# Something was read back: a frame is never all zero bytes (no level draws grey).
if [[ $frames -ge 1 && $(head -c "$frame" "$work/frames.raw" | tr -d '\000' | wc -c) -eq 0 ]]; then
  fail "the first frame is all zero"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "frame_dump: $frames frames of ${width}x${height}"
