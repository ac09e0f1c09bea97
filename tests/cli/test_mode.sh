#!/usr/bin/env bash
# Test mode in a real window: a replay named on the command line plays on its
# level from the level folder and, with -o, the program ends once it has
# played; a replay whose level is missing cannot start, so the program ends at
# once; a level plays until the window system quits.
# Without a display there is no window to test, and the test says so.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
need_display test_mode
copy_game "$run_dir"
mkdir -p "$work/lev"
cp "$2/tests/cli/data/shortflat.lev" "$work/lev/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 300 steps of throttle, recorded on the level.
for ((i = 0; i < 300; i++)); do printf '\x01\x00'; done >"$work/throttle.bin"
"$run_dir/vurix-tool" record "$work/lev/shortflat.lev" "$work/throttle.bin" "$work/run.rec" >/dev/null ||
  fail "could not record the replay"

start() {
  (cd "$work" && exec ./vurix "$@") >"$work/out" 2>"$work/err" &
  pid=$!
}

# -o: the replay plays to its end, then the program quits by itself.
start -w -o -c 100 run.rec
wait_exit 20 "rec mode with -o"
[[ $code -eq 0 ]] || fail "rec mode with -o: exit code $code: $(cat "$work/err")"
grep -q "window up" "$work/log.txt" || fail "rec mode with -o: the window never came up"

# Without -o the replay loops until the window system quits.
rm -f "$work/log.txt"
start -w run.rec
sleep 2
kill -0 "$pid" 2>/dev/null || fail "rec mode without -o ended on its own"
kill -TERM "$pid" 2>/dev/null
wait_exit 20 "rec mode without -o"
[[ $code -eq 0 ]] || fail "rec mode without -o: exit code $code"

# A level by its path plays until the window system quits.
start -w lev/shortflat.lev
sleep 2
kill -0 "$pid" 2>/dev/null || fail "lev mode ended on its own: $(cat "$work/err")"
kill -TERM "$pid" 2>/dev/null
wait_exit 20 "lev mode"
[[ $code -eq 0 ]] || fail "lev mode: exit code $code"

# The replay's level is gone: play cannot start and the program ends at once.
rm "$work/lev/shortflat.lev"
start -w run.rec
wait_exit 20 "rec mode without its level"
[[ $code -eq 0 ]] || fail "rec mode without its level: exit code $code"
grep -qF 'Failed to load level: "shortflat.lev"' "$work/err" ||
  fail "rec mode without its level: not reported: $(cat "$work/err")"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "test_mode: all passed"
