#!/usr/bin/env bash
# The game's sound as a player's copy makes it: a proof replay played in
# test mode through SDL's disk driver sounds its apple and its flower; with
# `sound 0` the file holds nothing but zeros; with no sound device at all
# the log says so once and the replay still plays to its end.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
need_display sound
copy_game "$run_dir"
mkdir -p "$work/cfg" "$work/rec"
cp "$run_dir/rec/QWQUU023.rec" "$work/rec/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# play CONFIG-LINE DRIVER: the replay at a constant 200 frames per second
# (faster than it lasts; the sound does not need real time to be counted).
play() {
  printf 'mutefocus 0\n%s\n' "$1" >"$work/cfg/autoexec.cfg"
  rm -f "$work/debug.txt" "$work/log.txt" "$work/sound.raw" "$work/autosave.cfg" "$work/cfg/autosave.cfg"
  (cd "$work" && exec env SDL_AUDIODRIVER="$2" SDL_DISKAUDIOFILE="$work/sound.raw" ./vurix -w -c 200 -o \
    rec/QWQUU023.rec) >"$work/out" 2>"$work/err" &
  pid=$!
  wait_exit 60 "$2 with \"$1\""
  [[ $code -eq 0 ]] || fail "$2 with \"$1\": exit code $code: $(tail -3 "$work/err")"
}

play "sound 1" disk
line=$(grep "sound: .* frames" "$work/debug.txt" | tail -1)
[[ $line =~ apple\ 1\  ]] || fail "one apple sound expected: $line"
[[ $line =~ flower\ 1\  ]] || fail "one flower sound expected: $line"
size=$(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0)
((size > 48000 * 8)) || fail "less than a second of sound written ($size bytes)"
cmp -s -n "$size" "$work/sound.raw" /dev/zero && fail "sound 1 wrote only silence"

play "sound 0" disk
size=$(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0)
((size > 48000 * 8)) || fail "sound 0: less than a second written ($size bytes)"
cmp -s -n "$size" "$work/sound.raw" /dev/zero || fail "sound 0 wrote something other than silence"

play "sound 1" no_such_driver
count=$(grep -c "no sound:" "$work/log.txt")
[[ $count -eq 1 ]] || fail "no device: $count \"no sound\" lines in the log"
grep -q "rec mode enabled" "$work/log.txt" || fail "no device: the replay did not start"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "sound: all passed"
