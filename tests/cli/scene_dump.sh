#!/usr/bin/env bash
# Replay to raw frames: -r 320x240 -c 30 -d -o draws a recorded run at 30
# frames per second of game time and writes each frame to standard output
# as 320 x 240 RGB triples; the program ends with the replay. The frames show
# the level (not the grey of a frame without one) and change as the bike
# rides. Without a display the test says so and passes.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
need_display scene_dump
copy_game "$run_dir"
mkdir -p "$work/lev"
cp "$2/tests/cli/data/shortflat.lev" "$work/lev/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 500 steps (one second) of throttle on every other step.
for ((i = 0; i < 250; i++)); do printf '\x01\x00\x00\x00'; done >"$work/throttle.bin"
"$run_dir/vurix-tool" record "$work/lev/shortflat.lev" "$work/throttle.bin" "$work/run.rec" >"$work/rec.json" ||
  fail "could not record the replay"
steps=$(sed -n 's/.*"frames":\([0-9]*\).*/\1/p' "$work/rec.json")

(cd "$work" && timeout 60 ./vurix -r 320x240 -w -c 30 -d -o run.rec >"$work/frames.raw" 2>"$work/err")
code=$?
[[ $code -eq 0 ]] || fail "exit code $code: $(tail -3 "$work/err")"
frame=$((320 * 240 * 3))
bytes=$(stat -c %s "$work/frames.raw")
((bytes % frame == 0)) || fail "$bytes bytes is not a whole number of 320x240 frames"
frames=$((bytes / frame))
expected=$((steps * 30 / 500))
((frames >= expected && frames <= expected + 3)) ||
  fail "$frames frames for a replay of $steps steps at 30 frames a second (expected about $expected)"

# The first frame is a drawn level, not the one grey of a frame without
# one; the last frame differs from it.
head -c "$frame" "$work/frames.raw" >"$work/first.raw"
tail -c "$frame" "$work/frames.raw" >"$work/last.raw"
cmp -s "$work/first.raw" "$work/last.raw" && fail "the first and last frames are the same: nothing moved"
colours=$(od -An -v -tx1 -w3 "$work/first.raw" | sort -u | wc -l)
((colours > 20)) || fail "the first frame has only $colours colours"

if ((failures)); then
  echo "scene_dump: $failures failure(s)"
  exit 1
fi
echo "scene_dump: ok ($frames frames)"
